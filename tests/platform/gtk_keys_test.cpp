// The GTK backend's key table, without a display: which virtual key each key gives on the
// layouts as xkbcommon reads them from the system's layout files (the X server's), how a held
// key keeps the code of its press, and how AltGr holds Ctrl and Alt.
#include "platform/backends/gtk_keys.h"

#include "platform/window/win_input.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// X key codes of the main block: the digit row, the three letter rows with their marks, the key
// beside the left Shift, and the space, Tab, Return and BackSpace keys.
std::vector<unsigned> main_block() {
    std::vector<unsigned> codes;
    for (unsigned c = 10; c <= 61; ++c) {
        if (c != 37 && c != 50) codes.push_back(c); // the left Ctrl and Shift sit among them
    }
    for (unsigned c : {65u, 94u}) codes.push_back(c);
    return codes;
}

// One keyboard layout (with options) as xkbcommon builds it, and the keys as X gives them: each
// key event's key value comes from the state before the event.
class xkb_keyboard {
public:
    explicit xkb_keyboard(const char* layout, const char* options = "") : label_(layout) {
        context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        const xkb_rule_names names{"evdev", "pc105", layout, "", options};
        if (context_) keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (keymap_) state_.reset(xkb_state_new(keymap_.get()));
        for (unsigned code = 8; code < 256 && keymap_; ++code) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap_.get(), code, 0, 0, &syms) > 0) base_[code] = syms[0];
        }
        layout_ = gtk_layout_of(base_);
    }
    bool ready() const { return state_ != nullptr; }
    const std::string& label() const { return label_; }
    unsigned base(unsigned code) const { return code < 256 ? base_[code] : 0; }
    // What the key gives now, as the backend names it.
    int vk(unsigned code) const {
        return gtk_virtual_key(xkb_state_key_get_one_sym(state_.get(), code), base(code), code, layout_);
    }
    // What the key gives with Shift held (and nothing else).
    int shifted_vk(unsigned code) const {
        std::unique_ptr<xkb_state, state_free> shifted(xkb_state_new(keymap_.get()));
        const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap_.get(), XKB_MOD_NAME_SHIFT);
        xkb_state_update_mask(shifted.get(), 1u << shift, 0, 0, 0, 0, 0);
        return gtk_virtual_key(xkb_state_key_get_one_sym(shifted.get(), code), base(code), code, layout_);
    }
    // The key whose first group gives this key value alone (0 when none does).
    unsigned key_of(unsigned keyval) const {
        for (unsigned code = 8; code < 256; ++code) {
            if (base_[code] == keyval) return code;
        }
        return 0;
    }
    void update(unsigned code, bool down) {
        xkb_state_update_key(state_.get(), code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    }

private:
    struct context_free {
        void operator()(xkb_context* c) const { xkb_context_unref(c); }
    };
    struct keymap_free {
        void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
    };
    struct state_free {
        void operator()(xkb_state* s) const { xkb_state_unref(s); }
    };
    std::string label_;
    std::unique_ptr<xkb_context, context_free> context_;
    std::unique_ptr<xkb_keymap, keymap_free> keymap_;
    std::unique_ptr<xkb_state, state_free> state_;
    unsigned base_[256] = {};
    gtk_layout layout_;
};

using step = std::pair<int, bool>;

// The presses and releases the layer is told of for key events (hardware code, down) played on
// the keyboard, the way the backend tells them: each event's code fixed at its key's press, and
// AltGr turned into Ctrl and Alt.
std::vector<step> told(xkb_keyboard& k, const std::vector<std::pair<unsigned, bool>>& events) {
    gtk_pressed_keys pressed;
    gtk_modifier_keys modifiers;
    std::vector<step> out;
    for (const auto& [code, down] : events) {
        const int vk = pressed.code(code, k.vk(code), down);
        k.update(code, down);
        gtk_modifier_keys::change changes[2];
        const int n = vk ? modifiers.key(vk, down, changes) : 0;
        for (int i = 0; i < n; ++i) out.push_back({changes[i].vk, changes[i].down});
    }
    return out;
}

// Every key of the main block has a code, the same with Shift as without; every letter and digit
// and both bracket keys (the pen size and the layer step) are on some key.
TEST(gtk_keys, every_layout_reaches_every_bound_key) {
    for (const char* layout : {"us", "de", "fr", "se", "ru", "gr", "il", "ara", "it", "ch", "pt", "tr", "bg", "ca"}) {
        xkb_keyboard k(layout);
        ASSERT_TRUE(k.ready()) << layout;
        std::set<int> codes;
        for (unsigned code : main_block()) {
            if (!k.base(code)) continue; // a key the layout leaves out
            const int vk = k.vk(code);
            EXPECT_NE(vk, 0) << layout << " key " << code;
            EXPECT_EQ(k.shifted_vk(code), vk) << layout << " key " << code << " with Shift";
            codes.insert(vk);
        }
        for (int c = 'A'; c <= 'Z'; ++c) EXPECT_TRUE(codes.count(c)) << layout << " has no key " << char(c);
        for (int c = '0'; c <= '9'; ++c) EXPECT_TRUE(codes.count(c)) << layout << " has no key " << char(c);
        EXPECT_TRUE(codes.count(VK_OEM_4)) << layout << " has no key 0xDB ([)";
        EXPECT_TRUE(codes.count(VK_OEM_6)) << layout << " has no key 0xDD (])";
    }
}

// The German and French keys the keyboard model gives codes of their own, the digit row of
// French keyboards, and the letters of layouts without Latin letters, by the key a layout puts
// the key value on alone.
TEST(gtk_keys, keys_get_the_codes_of_the_keyboard_model) {
    struct key_case {
        const char* layout;
        unsigned keyval; // what the key gives alone
        int vk;
    };
    const key_case cases[] = {
        {"de", GDK_KEY_ssharp, VK_OEM_4},
        {"de", GDK_KEY_dead_acute, VK_OEM_6},
        {"de", GDK_KEY_udiaeresis, VK_OEM_1},
        {"de", GDK_KEY_odiaeresis, VK_OEM_3},
        {"de", GDK_KEY_adiaeresis, VK_OEM_7},
        {"de", GDK_KEY_numbersign, VK_OEM_2},
        {"de", GDK_KEY_dead_circumflex, VK_OEM_5},
        {"de", GDK_KEY_less, VK_OEM_102},
        {"de", GDK_KEY_plus, VK_OEM_PLUS},
        {"de", GDK_KEY_minus, VK_OEM_MINUS},
        {"de", GDK_KEY_z, 'Z'},
        {"fr", GDK_KEY_parenright, VK_OEM_4},
        {"fr", GDK_KEY_dead_circumflex, VK_OEM_6},
        {"fr", GDK_KEY_dollar, VK_OEM_1},
        {"fr", GDK_KEY_ugrave, VK_OEM_3},
        {"fr", GDK_KEY_twosuperior, VK_OEM_7},
        {"fr", GDK_KEY_asterisk, VK_OEM_5},
        {"fr", GDK_KEY_exclam, VK_OEM_8},
        {"fr", GDK_KEY_less, VK_OEM_102},
        {"fr", GDK_KEY_comma, VK_OEM_COMMA},
        {"fr", GDK_KEY_m, 'M'},
        {"fr", GDK_KEY_ampersand, '1'},
        {"fr", GDK_KEY_quotedbl, '3'},
        {"fr", GDK_KEY_apostrophe, '4'},
        {"fr", GDK_KEY_minus, '6'},
        {"gr", GDK_KEY_semicolon, 'Q'},
        {"il", GDK_KEY_slash, 'Q'},
        {"il", GDK_KEY_apostrophe, 'W'},
        {"ru", GDK_KEY_Cyrillic_ya, 'Z'},
        {"ru", GDK_KEY_Cyrillic_ha, VK_OEM_4},
        {"ru", GDK_KEY_Cyrillic_yu, VK_OEM_PERIOD},
        {"ara", GDK_KEY_Arabic_ra, 'V'},
        {"bg", GDK_KEY_comma, 'Q'},
    };
    std::map<std::string, std::unique_ptr<xkb_keyboard>> keyboards;
    for (const key_case& c : cases) {
        std::unique_ptr<xkb_keyboard>& made = keyboards[c.layout];
        if (!made) made = std::make_unique<xkb_keyboard>(c.layout);
        const xkb_keyboard& k = *made;
        ASSERT_TRUE(k.ready()) << c.layout;
        const unsigned code = k.key_of(c.keyval);
        ASSERT_NE(code, 0u) << c.layout << " has no key " << std::hex << c.keyval;
        EXPECT_EQ(k.vk(code), c.vk) << c.layout << " key " << code;
        EXPECT_EQ(k.shifted_vk(code), c.vk) << c.layout << " key " << code << " with Shift";
    }
}

// Every character key of the main block on de and fr, whose own keys name both brackets' codes,
// and on layouts whose own marks leave one of them on no key: the codes the keys' letters,
// digits and marks give them (one word a key: a letter or digit, or a mark's code in hex), and
// the two keys that give [ and ] instead, every other key keeping its code. By rows: 1 to the key
// right of 0 (codes 10-21), Q to the second key right of P (24-35), A to the US grave's place
// (38-49), the US backslash's place with Z to / (51-61), the key beside the left Shift (94).
TEST(gtk_keys, a_layout_without_both_brackets_gets_them_on_two_keys_and_keeps_the_rest) {
    struct layout_case {
        const char* layout;
        const char* codes;
        unsigned left, right; // the keys that give [ and ] (0 where their own marks serve)
    };
    const layout_case cases[] = {
        {"de",
         "1 2 3 4 5 6 7 8 9 0 DB DD  Q W E R T Z U I O P BA BB  A S D F G H J K L C0 DE DC  BF Y X C V B N M BC BE BD  E2",
         0, 0},
        {"fr",
         "1 2 3 4 5 6 7 8 9 0 DB BB  A Z E R T Y U I O P DD BA  Q S D F G H J K L M C0 DE  DC W X C V B N BC BA BA DF  E2",
         0, 0},
        // The keys right of 0 hold marks of the layout's own, as on de: ' and ì, ' and ^, ' and «.
        {"it",
         "1 2 3 4 5 6 7 8 9 0 DE BB  Q W E R T Y U I O P DB BB  A S D F G H J K L BA DE DC  C0 Z X C V B N M BC BE BD  E2",
         20, 21},
        {"ch",
         "1 2 3 4 5 6 7 8 9 0 DE BB  Q W E R T Z U I O P BA DD  A S D F G H J K L C0 DE C0  BA Y X C V B N M BC BE BD  E2",
         20, 21},
        {"pt",
         "1 2 3 4 5 6 7 8 9 0 DE BB  Q W E R T Y U I O P BB DD  A S D F G H J K L BA DE DC  DC Z X C V B N M BC BE BD  E2",
         20, 21},
        // The keys right of 0 keep - or =; the keys right of P take the brackets, as on a US
        // keyboard: ğ and ü, ц and ;, ^ and ¸.
        {"tr",
         "1 2 3 4 5 6 7 8 9 0 DC BD  Q W E R T Y U I O P DB BA  A S D F G H J K L BA I DE  BC Z X C V B N M C0 BE BE  E2",
         34, 35},
        {"bg",
         "1 2 3 4 5 6 7 8 9 0 BD BE  Q W E R T Y U I O P DB BA  A S D F G H J K L BA DE C0  DC Z X C V B N M BC BE BF  E2",
         34, 35},
        {"ca",
         "1 2 3 4 5 6 7 8 9 0 BD BB  Q W E R T Y U I O P DD DD  A S D F G H J K L BA DE BF  E2 Z X C V B N M BC BE BF  E2",
         34, 35},
    };
    std::vector<unsigned> keys;
    for (unsigned c = 10; c <= 61; ++c) {
        // Not BackSpace, Tab, Return, the left Ctrl or the left Shift.
        if (c != 22 && c != 23 && c != 36 && c != 37 && c != 50) keys.push_back(c);
    }
    keys.push_back(94);
    for (const layout_case& c : cases) {
        xkb_keyboard k(c.layout);
        ASSERT_TRUE(k.ready()) << c.layout;
        std::istringstream words(c.codes);
        for (unsigned code : keys) {
            std::string word;
            ASSERT_TRUE(words >> word) << c.layout << ": no code for key " << code;
            int vk = word.size() == 1 ? word[0] : std::stoi(word, nullptr, 16);
            if (code == c.left) vk = VK_OEM_4;
            if (code == c.right) vk = VK_OEM_6;
            EXPECT_EQ(k.vk(code), vk) << c.layout << " key " << code << " (" << word << ")";
        }
        std::string rest;
        EXPECT_FALSE(words >> rest) << c.layout << ": more codes than keys";
    }
}

// Key values no layout file gives alone: a key typed on a second group, the keypad with and
// without Num Lock, and AltGr.
TEST(gtk_keys, keys_typed_on_another_group_or_level) {
    struct key_case {
        const char* what;
        unsigned keyval, base, keycode;
        bool latin;
        int vk;
    };
    const key_case cases[] = {
        {"ru typed on a second, Latin group", GDK_KEY_s, GDK_KEY_Cyrillic_yeru, 39, false, 'S'},
        {"de AltGr+q gives @", GDK_KEY_at, GDK_KEY_q, 24, true, 'Q'},
        {"de AltGr+8 gives [", GDK_KEY_bracketleft, GDK_KEY_8, 17, true, '8'},
        {"keypad 7 with Num Lock", GDK_KEY_KP_7, GDK_KEY_KP_Home, 79, true, VK_NUMPAD0 + 7},
        {"keypad 7 without", GDK_KEY_KP_Home, GDK_KEY_KP_Home, 79, true, VK_HOME},
        {"Tab with Shift", GDK_KEY_ISO_Left_Tab, GDK_KEY_Tab, 23, true, VK_TAB},
        {"left Alt", GDK_KEY_Alt_L, GDK_KEY_Alt_L, 64, true, VK_MENU},
        {"right Alt", GDK_KEY_Alt_R, GDK_KEY_Alt_R, 108, true, VK_MENU},
        {"AltGr", GDK_KEY_ISO_Level3_Shift, GDK_KEY_ISO_Level3_Shift, 108, true, GTK_KEY_ALTGR},
        {"AltGr under Shift as Compose", GDK_KEY_Multi_key, GDK_KEY_ISO_Level3_Shift, 108, true, GTK_KEY_ALTGR},
    };
    for (const key_case& c : cases) {
        gtk_layout layout;
        layout.latin = c.latin;
        EXPECT_EQ(gtk_virtual_key(c.keyval, c.base, c.keycode, layout), c.vk) << c.what;
    }
}

// A key's release is told with the code of its press, whatever Shift or AltGr did meanwhile, and
// shortcuts with Ctrl keep their letters on layouts whose letter keys give marks.
TEST(gtk_keys, a_release_gets_the_code_of_its_press) {
    struct sequence_case {
        const char* what;
        const char* layout;
        const char* options;
        std::vector<std::pair<unsigned, bool>> events;
        std::vector<step> told;
    };
    const unsigned shift = 50, ctrl = 37, altgr = 108;
    const sequence_case cases[] = {
        {"de: AltGr let go after Shift (as Compose) lets go of Ctrl and Alt",
         "de",
         "lv3:ralt_switch_multikey",
         {{altgr, true}, {shift, true}, {altgr, false}, {shift, false}},
         {{VK_CONTROL, true}, {VK_MENU, true}, {VK_SHIFT, true}, {VK_MENU, false}, {VK_CONTROL, false}, {VK_SHIFT, false}}},
        {"de: ß let go after Shift",
         "de",
         "",
         {{20, true}, {shift, true}, {20, false}, {shift, false}},
         {{VK_OEM_4, true}, {VK_SHIFT, true}, {VK_OEM_4, false}, {VK_SHIFT, false}}},
        {"de: Shift+ß, Shift let go first",
         "de",
         "",
         {{shift, true}, {20, true}, {shift, false}, {20, false}},
         {{VK_SHIFT, true}, {VK_OEM_4, true}, {VK_SHIFT, false}, {VK_OEM_4, false}}},
        {"fr: Shift+) (the degree sign)",
         "fr",
         "",
         {{shift, true}, {20, true}, {shift, false}, {20, false}},
         {{VK_SHIFT, true}, {VK_OEM_4, true}, {VK_SHIFT, false}, {VK_OEM_4, false}}},
        {"ara: Shift+V pastes the clipboard's picture",
         "ara",
         "",
         {{shift, true}, {55, true}, {55, false}, {shift, false}},
         {{VK_SHIFT, true}, {'V', true}, {'V', false}, {VK_SHIFT, false}}},
        {"gr: Ctrl+Q quits",
         "gr",
         "",
         {{ctrl, true}, {24, true}, {24, false}, {ctrl, false}},
         {{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}}},
        {"il: Ctrl+W",
         "il",
         "",
         {{ctrl, true}, {25, true}, {25, false}, {ctrl, false}},
         {{VK_CONTROL, true}, {'W', true}, {'W', false}, {VK_CONTROL, false}}},
    };
    for (const sequence_case& c : cases) {
        xkb_keyboard k(c.layout, c.options);
        ASSERT_TRUE(k.ready()) << c.layout;
        EXPECT_EQ(told(k, c.events), c.told) << c.what;
    }
}

// A key held while the layout changes comes up with the code it went down with, and auto-repeat
// keeps it; once let go, the key's next press is named anew.
TEST(gtk_keys, a_held_key_keeps_its_code_across_a_layout_change) {
    xkb_keyboard de("de"), us("us");
    ASSERT_TRUE(de.ready() && us.ready());
    gtk_pressed_keys pressed;
    EXPECT_EQ(pressed.code(20, de.vk(20), true), VK_OEM_4);
    EXPECT_EQ(pressed.code(20, us.vk(20), true), VK_OEM_4) << "auto-repeat";
    EXPECT_EQ(pressed.code(20, us.vk(20), false), VK_OEM_4);
    EXPECT_EQ(pressed.code(20, us.vk(20), true), VK_OEM_MINUS);
    pressed.forget();
    EXPECT_EQ(pressed.code(20, us.vk(20), false), VK_OEM_MINUS) << "a release whose press went elsewhere";
}

// A shortcut's press goes past a pending dead key; Shift and AltGr stay part of it, and text
// ends it.
TEST(gtk_keys, a_dead_key_keeps_no_shortcut) {
    struct press_case {
        const char* what;
        unsigned keyval;
        bool ctrl, alt, altgr;
        bool shortcut;
    };
    const press_case presses[] = {
        {"the Ctrl key", GDK_KEY_Control_L, false, false, false, true},
        {"the Alt key", GDK_KEY_Alt_L, false, false, false, true},
        {"the Super key", GDK_KEY_Super_L, false, false, false, true},
        {"Ctrl+Z", GDK_KEY_z, true, false, false, true},
        {"Alt+F", GDK_KEY_f, false, true, false, true},
        {"Shift", GDK_KEY_Shift_L, false, false, false, false},
        {"AltGr", GDK_KEY_ISO_Level3_Shift, false, false, false, false},
        {"a letter", GDK_KEY_a, false, false, false, false},
        {"a letter with AltGr and Ctrl", GDK_KEY_at, true, false, true, false},
    };
    for (const press_case& p : presses)
        EXPECT_EQ(gtk_shortcut_press(p.keyval, p.ctrl, p.alt, p.altgr), p.shortcut) << p.what;

    struct sequence_case {
        const char* what;
        std::vector<std::pair<unsigned, bool>> presses; // key value, kept by the input method
        bool pending;
    };
    const sequence_case sequences[] = {
        {"a dead key kept", {{GDK_KEY_dead_circumflex, true}}, true},
        {"the Compose key kept", {{GDK_KEY_Multi_key, true}}, true},
        {"Shift kept after a dead key", {{GDK_KEY_dead_acute, true}, {GDK_KEY_Shift_L, true}}, true},
        {"a letter ends it with text", {{GDK_KEY_dead_circumflex, true}, {GDK_KEY_a, false}}, false},
        {"a letter kept by a desktop input method", {{GDK_KEY_n, true}}, false},
        {"a dead key the input method passes", {{GDK_KEY_dead_acute, false}}, false},
    };
    for (const sequence_case& s : sequences) {
        gtk_compose_sequence sequence;
        for (const auto& [keyval, kept] : s.presses) sequence.press(keyval, kept);
        EXPECT_EQ(sequence.pending(), s.pending) << s.what;
    }
    EXPECT_TRUE(gtk_dead_key(GDK_KEY_dead_acute) && gtk_dead_key(GDK_KEY_dead_belowdot) && gtk_dead_key(GDK_KEY_dead_a));
    EXPECT_FALSE(gtk_dead_key(GDK_KEY_AccessX_Enable) || gtk_dead_key(GDK_KEY_asciicircum));
}

TEST(gtk_keys, altgr_holds_ctrl_and_alt_until_no_key_holds_them) {
    const int altgr = GTK_KEY_ALTGR;
    struct sequence_case {
        const char* what;
        std::vector<step> keys;
        std::vector<step> told;
    };
    const sequence_case cases[] = {
        {"AltGr alone",
         {{altgr, true}, {altgr, false}},
         {{VK_CONTROL, true}, {VK_MENU, true}, {VK_MENU, false}, {VK_CONTROL, false}}},
        {"AltGr with a letter",
         {{altgr, true}, {'Q', true}, {'Q', false}, {altgr, false}},
         {{VK_CONTROL, true}, {VK_MENU, true}, {'Q', true}, {'Q', false}, {VK_MENU, false}, {VK_CONTROL, false}}},
        {"Ctrl held over AltGr",
         {{VK_CONTROL, true}, {altgr, true}, {altgr, false}, {VK_CONTROL, false}},
         {{VK_CONTROL, true}, {VK_CONTROL, true}, {VK_MENU, true}, {VK_MENU, false}, {VK_CONTROL, false}}},
        {"Ctrl let go while AltGr holds it",
         {{VK_CONTROL, true}, {altgr, true}, {VK_CONTROL, false}, {altgr, false}},
         {{VK_CONTROL, true}, {VK_CONTROL, true}, {VK_MENU, true}, {VK_MENU, false}, {VK_CONTROL, false}}},
        {"Alt held over AltGr",
         {{VK_MENU, true}, {altgr, true}, {altgr, false}, {VK_MENU, false}},
         {{VK_MENU, true}, {VK_CONTROL, true}, {VK_MENU, true}, {VK_CONTROL, false}, {VK_MENU, false}}},
    };
    for (const sequence_case& c : cases) {
        gtk_modifier_keys modifiers;
        std::vector<step> told;
        for (const step& k : c.keys) {
            gtk_modifier_keys::change out[2];
            const int n = modifiers.key(k.first, k.second, out);
            for (int i = 0; i < n; ++i) told.push_back({out[i].vk, out[i].down});
        }
        EXPECT_EQ(told, c.told) << c.what;
    }
}

} // namespace

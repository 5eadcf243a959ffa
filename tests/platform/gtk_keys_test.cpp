// The GTK backend's key table, without a display: which virtual key each key gives on Latin
// layouts and on one without Latin letters, and how AltGr holds Ctrl and Alt.
#include "platform/backends/gtk_keys.h"
#include "platform/window/win_input.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(gtk_keys, every_layout_names_its_keys) {
    struct key_case {
        const char* what;
        unsigned keyval, base, keycode;
        int vk;
    };
    const key_case cases[] = {
        {"us z", GDK_KEY_z, GDK_KEY_z, 52, 'Z'},
        {"de z (at the US y)", GDK_KEY_z, GDK_KEY_z, 29, 'Z'},
        {"de AltGr+q gives @", GDK_KEY_at, GDK_KEY_q, 24, 'Q'},
        {"de AltGr+8 gives [", GDK_KEY_bracketleft, GDK_KEY_8, 17, '8'},
        {"fr comma (at the US m) stays a comma", GDK_KEY_comma, GDK_KEY_comma, 58, VK_OEM_COMMA},
        {"fr & (at the US 1)", GDK_KEY_ampersand, GDK_KEY_ampersand, 10, '1'},
        {"ru ya (at the US z)", GDK_KEY_Cyrillic_ya, GDK_KEY_Cyrillic_ya, 52, 'Z'},
        {"ru ze (at the US p)", GDK_KEY_Cyrillic_ze, GDK_KEY_Cyrillic_ze, 33, 'P'},
        {"ru yu (at the US period) is no letter", GDK_KEY_Cyrillic_yu, GDK_KEY_Cyrillic_yu, 60, 0},
        {"ru period (at the US slash)", GDK_KEY_period, GDK_KEY_period, 61, VK_OEM_PERIOD},
        {"ru typed on a second, Latin group", GDK_KEY_s, GDK_KEY_Cyrillic_yeru, 39, 'S'},
        {"left Alt", GDK_KEY_Alt_L, GDK_KEY_Alt_L, 64, VK_MENU},
        {"right Alt", GDK_KEY_Alt_R, GDK_KEY_Alt_R, 108, VK_MENU},
        {"AltGr", GDK_KEY_ISO_Level3_Shift, GDK_KEY_ISO_Level3_Shift, 108, GTK_KEY_ALTGR},
    };
    for (const key_case& c : cases) EXPECT_EQ(gtk_virtual_key(c.keyval, c.base, c.keycode), c.vk) << c.what;
}

TEST(gtk_keys, altgr_holds_ctrl_and_alt_until_no_key_holds_them) {
    using step = std::pair<int, bool>;
    struct sequence_case {
        const char* what;
        std::vector<step> keys;
        std::vector<step> told;
    };
    const int altgr = GTK_KEY_ALTGR;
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

#include "platform/backends/gtk_keys.h"

#include "platform/window/win_input.h"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace {

// Keys named by what they give whatever the modifiers do (the keypad, the function keys, the
// editing and moving keys, the modifiers themselves).
int fixed_key(guint k) {
    switch (k) {
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R: return VK_MENU;
    case GDK_KEY_ISO_Level3_Shift: return GTK_KEY_ALTGR;
    case GDK_KEY_Pause: return VK_PAUSE;
    case GDK_KEY_Caps_Lock: return VK_CAPITAL;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space: return VK_SPACE;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert: return VK_INSERT;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
    case GDK_KEY_KP_Add: return VK_ADD;
    case GDK_KEY_KP_Separator: return VK_SEPARATOR;
    case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
    case GDK_KEY_KP_Decimal: return VK_DECIMAL;
    case GDK_KEY_KP_Divide: return VK_DIVIDE;
    case GDK_KEY_Num_Lock: return VK_NUMLOCK;
    default: break;
    }
    if (k >= GDK_KEY_F1 && k <= GDK_KEY_F24) return VK_F1 + static_cast<int>(k - GDK_KEY_F1);
    if (k >= GDK_KEY_KP_0 && k <= GDK_KEY_KP_9) return VK_NUMPAD0 + static_cast<int>(k - GDK_KEY_KP_0);
    return 0;
}

// The marks a key's first group names, by what the key gives alone: the US marks, and the
// German and French keys the keyboard model gives codes of their own (^ sits at two places, the
// US ` on de and the US [ on fr; another layout with ^ at the US [ gets its brackets from
// gtk_layout_of when that leaves it no [). 0 for any other key value.
int named_mark(guint base, unsigned keycode) {
    switch (base) {
    case GDK_KEY_semicolon:
    case GDK_KEY_colon: return VK_OEM_1;
    case GDK_KEY_equal:
    case GDK_KEY_plus: return VK_OEM_PLUS;
    case GDK_KEY_comma: return VK_OEM_COMMA;
    case GDK_KEY_minus: return VK_OEM_MINUS;
    case GDK_KEY_period: return VK_OEM_PERIOD;
    case GDK_KEY_slash:
    case GDK_KEY_question: return VK_OEM_2;
    case GDK_KEY_grave:
    case GDK_KEY_asciitilde: return VK_OEM_3;
    case GDK_KEY_bracketleft:
    case GDK_KEY_braceleft: return VK_OEM_4;
    case GDK_KEY_backslash:
    case GDK_KEY_bar: return VK_OEM_5;
    case GDK_KEY_bracketright:
    case GDK_KEY_braceright: return VK_OEM_6;
    case GDK_KEY_apostrophe:
    case GDK_KEY_quotedbl: return VK_OEM_7;
    case GDK_KEY_less:
    case GDK_KEY_greater: return VK_OEM_102;
    // de
    case GDK_KEY_ssharp: return VK_OEM_4;
    case GDK_KEY_dead_acute: return VK_OEM_6;
    case GDK_KEY_udiaeresis: return VK_OEM_1;
    case GDK_KEY_odiaeresis: return VK_OEM_3;
    case GDK_KEY_adiaeresis: return VK_OEM_7;
    case GDK_KEY_numbersign: return VK_OEM_2;
    // fr
    case GDK_KEY_parenright: return VK_OEM_4;
    case GDK_KEY_dollar: return VK_OEM_1;
    case GDK_KEY_ugrave: return VK_OEM_3;
    case GDK_KEY_twosuperior: return VK_OEM_7;
    case GDK_KEY_asterisk: return VK_OEM_5;
    case GDK_KEY_exclam: return VK_OEM_8;
    case GDK_KEY_dead_circumflex: return keycode == 49 ? VK_OEM_5 : keycode == 34 ? VK_OEM_6 : 0;
    default: return 0;
    }
}

// X key codes (the kernel's key numbers plus 8) of the main block's keys at the US letters.
bool us_letter_place(unsigned keycode) {
    return (keycode >= 24 && keycode <= 33) || (keycode >= 38 && keycode <= 46) || (keycode >= 52 && keycode <= 58);
}

// The code of the key at the same place on a US keyboard; 0 off the main block's characters.
int us_key_at(unsigned keycode) {
    if (keycode >= 10 && keycode <= 19) return "1234567890"[keycode - 10];
    if (keycode >= 24 && keycode <= 33) return "QWERTYUIOP"[keycode - 24];
    if (keycode >= 38 && keycode <= 46) return "ASDFGHJKL"[keycode - 38];
    if (keycode >= 52 && keycode <= 58) return "ZXCVBNM"[keycode - 52];
    switch (keycode) {
    case 20: return VK_OEM_MINUS;
    case 21: return VK_OEM_PLUS;
    case 34: return VK_OEM_4;
    case 35: return VK_OEM_6;
    case 47: return VK_OEM_1;
    case 48: return VK_OEM_7;
    case 49: return VK_OEM_3;
    case 51: return VK_OEM_5;
    case 59: return VK_OEM_COMMA;
    case 60: return VK_OEM_PERIOD;
    case 61: return VK_OEM_2;
    case 94: return VK_OEM_102;
    default: return 0;
    }
}

bool latin_letter(guint keyval) {
    const guint upper = gdk_keyval_to_upper(keyval);
    return upper >= 'A' && upper <= 'Z';
}

// Whether most keys at the US letters' places give Latin letters alone.
bool latin_letters(const unsigned base[256]) {
    int letters = 0, places = 0;
    for (unsigned code = 24; code <= 58; ++code) {
        if (!us_letter_place(code)) continue;
        ++places;
        if (latin_letter(base[code])) ++letters;
    }
    return 2 * letters > places;
}

// The keys right of 0 (the US - and =) and right of P (the US [ and ]), by X key code.
constexpr unsigned right_of_0 = 20, right_of_p = 34;

// Whether a key right of 0 holds a mark of the layout's own (de's ß and ´): no letter or digit,
// and not the - or = a layout that keeps the US marks there has.
bool own_mark(guint base, unsigned keycode) {
    if (!base || fixed_key(base) || latin_letter(base) || (base >= '0' && base <= '9')) return false;
    const int vk = named_mark(base, keycode);
    return vk != VK_OEM_MINUS && vk != VK_OEM_PLUS;
}

} // namespace

int gtk_virtual_key(unsigned keyval, unsigned base, unsigned keycode, const gtk_layout& layout) {
    // A key the first group leaves empty is named by what it gives now.
    if (!base) base = keyval;
    if (int alone = fixed_key(base)) {
        const int now = fixed_key(keyval);
        return now ? now : alone;
    }
    if (keycode >= 10 && keycode <= 19) return us_key_at(keycode);
    if (layout.bracket_left && keycode == layout.bracket_left) return VK_OEM_4;
    if (layout.bracket_right && keycode == layout.bracket_right) return VK_OEM_6;
    // A layout without Latin letters keeps the shortcuts at the US letters' places.
    if (!layout.latin && us_letter_place(keycode)) return us_key_at(keycode);
    if (latin_letter(base)) return static_cast<int>(gdk_keyval_to_upper(base));
    if (base >= '0' && base <= '9') return static_cast<int>(base);
    if (int vk = named_mark(base, keycode)) return vk;
    return us_key_at(keycode);
}

gtk_layout gtk_layout_of(const unsigned base[256]) {
    gtk_layout layout;
    layout.latin = latin_letters(base);
    bool left = false, right = false;
    for (unsigned code = 8; code < 256; ++code) {
        if (!base[code] || !us_key_at(code)) continue; // only the main block's character keys
        const int vk = gtk_virtual_key(base[code], base[code], code, layout);
        left = left || vk == VK_OEM_4;
        right = right || vk == VK_OEM_6;
    }
    if (left && right) return layout;
    // Only these two keys change: another key that gives a bracket's code too keeps it (it's è).
    const bool own = own_mark(base[right_of_0], right_of_0) && own_mark(base[right_of_0 + 1], right_of_0 + 1);
    layout.bracket_left = own ? right_of_0 : right_of_p;
    layout.bracket_right = layout.bracket_left + 1;
    return layout;
}

unsigned gtk_base_keyval(unsigned hardware_keycode) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 0;
    guint base = 0;
    gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), hardware_keycode,
                                        static_cast<GdkModifierType>(0), 0, &base, nullptr, nullptr, nullptr);
    return base;
}

gtk_layout gtk_current_layout() {
    // Read again at each use: setxkbmap or the desktop may change the layout at any time, and
    // some fifty lookups are cheap next to a key event.
    unsigned base[256] = {};
    for (unsigned code = 8; code < 256; ++code) {
        if (us_key_at(code)) base[code] = gtk_base_keyval(code);
    }
    return gtk_layout_of(base);
}

bool gtk_held_keys(bool held[256], bool* altgr) {
    for (int vk = 0; vk < 256; ++vk) held[vk] = false;
    *altgr = false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    char keys[32] = {};
    XQueryKeymap(gdk_x11_display_get_xdisplay(display), keys);
    const gtk_layout layout = gtk_current_layout();
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        const guint base = gtk_base_keyval(static_cast<guint>(code));
        const int vk = gtk_virtual_key(base, base, static_cast<unsigned>(code), layout);
        if (vk == GTK_KEY_ALTGR) {
            *altgr = true;
        } else if (vk) {
            held[vk & 0xFF] = true;
        }
    }
    return true;
}

bool gtk_shortcut_press(unsigned keyval, bool ctrl, bool alt, bool altgr) {
    switch (keyval) {
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R: return true;
    default: return (ctrl || alt) && !altgr;
    }
}

bool gtk_dead_key(unsigned keyval) {
    // Two runs of key values, with the AccessX switches between them.
    return (keyval >= GDK_KEY_dead_grave && keyval <= GDK_KEY_dead_currency) ||
           (keyval >= GDK_KEY_dead_a && keyval <= GDK_KEY_dead_longsolidusoverlay);
}

void gtk_compose_sequence::press(unsigned keyval, bool kept) {
    pending_ = kept && (pending_ || gtk_dead_key(keyval) || keyval == GDK_KEY_Multi_key);
}

int gtk_pressed_keys::code(unsigned keycode, int code, bool down) {
    if (keycode >= 256) return code;
    int& kept = codes_[keycode];
    if (down) {
        if (!kept) kept = code;
        return kept ? kept : code;
    }
    const int pressed = kept ? kept : code;
    kept = 0;
    return pressed;
}

void gtk_pressed_keys::forget() {
    for (int& c : codes_) c = 0;
}

int gtk_modifier_keys::key(int vk, bool down, change out[2]) {
    if (vk == GTK_KEY_ALTGR) {
        altgr_ = down;
        if (down) {
            out[0] = {VK_CONTROL, true};
            out[1] = {VK_MENU, true};
            return 2;
        }
        int n = 0;
        if (!alt_key_) out[n++] = {VK_MENU, false};
        if (!ctrl_key_) out[n++] = {VK_CONTROL, false};
        return n;
    }
    if (vk == VK_CONTROL) ctrl_key_ = down;
    if (vk == VK_MENU) alt_key_ = down;
    // A Ctrl or Alt key let go while AltGr still holds it.
    if (!down && altgr_ && (vk == VK_CONTROL || vk == VK_MENU)) return 0;
    out[0] = {vk, down};
    return 1;
}

void gtk_modifier_keys::resync(bool ctrl_key, bool alt_key, bool altgr) {
    ctrl_key_ = ctrl_key;
    alt_key_ = alt_key;
    altgr_ = altgr;
}

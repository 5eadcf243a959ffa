#include "platform/backends/gtk_keys.h"

#include "platform/window/win_input.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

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

// Letters, digits and the punctuation keys, by what the key gives alone.
int placed_key(guint base) {
    base = gdk_keyval_to_upper(base);
    if ((base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9')) return static_cast<int>(base);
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
    default: return 0;
    }
}

// The letter or digit at the key's place on a US keyboard (X key codes, the kernel's key
// numbers plus 8); 0 for the other keys.
int us_letter_or_digit(unsigned keycode) {
    if (keycode >= 10 && keycode <= 19) return "1234567890"[keycode - 10];
    if (keycode >= 24 && keycode <= 33) return "QWERTYUIOP"[keycode - 24];
    if (keycode >= 38 && keycode <= 46) return "ASDFGHJKL"[keycode - 38];
    if (keycode >= 52 && keycode <= 58) return "ZXCVBNM"[keycode - 52];
    return 0;
}

} // namespace

int gtk_virtual_key(unsigned keyval, unsigned base, unsigned keycode) {
    if (int vk = fixed_key(keyval)) return vk;
    if (int vk = placed_key(base ? base : keyval)) return vk;
    // A key whose first layout gives nothing the program names, typed on another layout.
    if (base) {
        if (int vk = placed_key(keyval)) return vk;
    }
    // Neither gives a Latin letter, a digit or a mark: a layout without Latin letters, whose
    // shortcuts are the keys at the US letters' places.
    return us_letter_or_digit(keycode);
}

unsigned gtk_base_keyval(unsigned hardware_keycode) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 0;
    guint base = 0;
    gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), hardware_keycode,
                                        static_cast<GdkModifierType>(0), 0, &base, nullptr, nullptr, nullptr);
    return base;
}

bool gtk_held_keys(bool held[256], bool* altgr) {
    for (int vk = 0; vk < 256; ++vk) held[vk] = false;
    *altgr = false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    char keys[32] = {};
    XQueryKeymap(gdk_x11_display_get_xdisplay(display), keys);
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        const guint base = gtk_base_keyval(static_cast<guint>(code));
        const int vk = gtk_virtual_key(base, base, static_cast<unsigned>(code));
        if (vk == GTK_KEY_ALTGR) {
            *altgr = true;
        } else if (vk) {
            held[vk & 0xFF] = true;
        }
    }
    return true;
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

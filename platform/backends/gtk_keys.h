#pragma once
// The GTK backend's key table: hardware key codes and GDK key values turned into the program's
// virtual-key codes, the code each held key went down with, the keys the display holds down now,
// how AltGr holds Ctrl and Alt, and which presses the input method may keep.

// AltGr (ISO_Level3_Shift) has no virtual key of its own: the program's keyboard model gives it
// as Ctrl and Alt held together, so that a key typed with it gives its character and matches no
// Ctrl shortcut and no Alt action (gtk_modifier_keys tells the layer so).
constexpr int GTK_KEY_ALTGR = 0x100;

// What a layout's first group decides for all its keys together: whether its letter block (the
// keys at the US letters' places) gives Latin letters, and, when no key's own mark gives one of
// the brackets' codes (VK_OEM_4 and VK_OEM_6: the pen size's [ and ], with Alt the layer step),
// the two keys that give them: the keys right of 0 where the layout puts marks of its own there,
// as de does, else the keys right of P, where a US keyboard has them.
struct gtk_layout {
    bool latin = true;
    unsigned bracket_left = 0, bracket_right = 0; // hardware codes; 0 while the keys' marks serve
};
// The layout whose first group gives base[keycode] on each key alone.
gtk_layout gtk_layout_of(const unsigned base[256]);
// The display's layout now (its first group): read again at each call, so that setxkbmap or the
// desktop's layout switch counts from the next key on.
gtk_layout gtk_current_layout();

// The virtual-key code of a key, fixed by the key and not by the modifiers: keycode is its
// hardware code, base what it gives alone on the first group of the layout, keyval what it gives
// now (consulted only where base is no character: the keypad gives digits with Num Lock, and
// AltGr let go after Shift may give Multi_key). The digit row gives the digits; the letter block
// of a layout without Latin letters the US letters at their places; the layout's two bracket
// keys, when it has them, the brackets' codes; elsewhere the Latin letter or mark that base
// names, the German and French keys the codes of their own that the keyboard model gives them
// (ß and ´ the brackets' on de, ) and ^ on fr), and any other key of the main block the code of
// the key at its place on a US keyboard. 0 for a key the program has no code for;
// GTK_KEY_ALTGR for AltGr.
int gtk_virtual_key(unsigned keyval, unsigned base, unsigned keycode, const gtk_layout& layout);
// What the key with this hardware code gives alone on the display's first group (0 when nothing).
unsigned gtk_base_keyval(unsigned hardware_keycode);
// The virtual keys the display holds down now (held[vk], the Ctrl and Alt keys themselves
// without AltGr) and whether AltGr is held; false when it cannot tell.
bool gtk_held_keys(bool held[256], bool* altgr);

// Whether a press is a shortcut's, never text: the Ctrl, Alt and Super keys themselves, and a
// key pressed with Ctrl or Alt held without AltGr. Shift and AltGr stay part of composing.
bool gtk_shortcut_press(unsigned keyval, bool ctrl, bool alt, bool altgr);
// Whether the key value is a dead key (it starts a sequence that types an accented character).
bool gtk_dead_key(unsigned keyval);

// Whether the input method is in the middle of a sequence that a dead key or the Compose key
// started, during which it keeps every press it is shown (Ctrl and Alt ones too) until the
// sequence ends. A shortcut's press then goes past it, and the sequence is dropped.
class gtk_compose_sequence {
public:
    // The input method was shown a press: kept when it took it without giving text.
    void press(unsigned keyval, bool kept);
    // The sequence ended otherwise: text came, or the input method was reset.
    void end() { pending_ = false; }
    bool pending() const { return pending_; }

private:
    bool pending_ = false;
};

// The code each held key went down with, by hardware code: its release gives that same code,
// whatever Shift, AltGr or the layout did while it was held.
class gtk_pressed_keys {
public:
    // The code of a key event; code is what the key maps to now. A press keeps the code of the
    // key's first press while it is held (auto-repeat); a release gives the press's code and
    // forgets it, or code when its press was not seen.
    int code(unsigned keycode, int code, bool down);
    // The keyboard went elsewhere: no press is remembered.
    void forget();

private:
    int codes_[256] = {};
};

// Which of Ctrl and Alt the program is told are held: a Ctrl key or AltGr holds Ctrl, an Alt key
// or AltGr holds Alt, and each is let go when the last key that holds it is.
class gtk_modifier_keys {
public:
    struct change {
        int vk;
        bool down;
    };
    // The presses and releases the layer is told of for this key (a virtual key or
    // GTK_KEY_ALTGR), in order: AltGr goes down as Ctrl then Alt and up as Alt then Ctrl, each
    // only when no key of its own still holds it. Returns how many of out it filled (0..2).
    int key(int vk, bool down, change out[2]);
    // What the display holds now (after the keyboard was elsewhere).
    void resync(bool ctrl_key, bool alt_key, bool altgr);
    bool altgr() const { return altgr_; }

private:
    bool ctrl_key_ = false;
    bool alt_key_ = false;
    bool altgr_ = false;
};

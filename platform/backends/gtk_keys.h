#pragma once
// The GTK backend's key table: GDK key values turned into the program's virtual-key codes, the
// keys the display holds down now, and how AltGr holds Ctrl and Alt.

// AltGr (ISO_Level3_Shift) has no virtual key of its own: the program's keyboard model gives it
// as Ctrl and Alt held together, so that a key typed with it gives its character and matches no
// Ctrl shortcut and no Alt action (gtk_modifier_keys tells the layer so).
constexpr int GTK_KEY_ALTGR = 0x100;

// The virtual-key code of a key: keyval is what the key gives with its modifiers, base what it
// gives alone on the first layout, keycode the key's hardware code. Letters, digits and
// punctuation are named by the key's place, so that Ctrl+V and Alt+] are the same keys whatever
// Shift or the active layout do to them; on a layout without Latin letters (Cyrillic, Greek) a
// key that gives no letter or digit the program names in either is named by the letter or digit
// at its place on a US keyboard. 0 for a key the program has no code for; GTK_KEY_ALTGR for
// AltGr.
int gtk_virtual_key(unsigned keyval, unsigned base, unsigned keycode);
// What the key with this hardware code gives alone on the first layout (0 when nothing).
unsigned gtk_base_keyval(unsigned hardware_keycode);
// The virtual keys the display holds down now (held[vk], the Ctrl and Alt keys themselves
// without AltGr) and whether AltGr is held; false when it cannot tell.
bool gtk_held_keys(bool held[256], bool* altgr);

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

private:
    bool ctrl_key_ = false;
    bool alt_key_ = false;
    bool altgr_ = false;
};

#pragma once
// The GTK backend's key table: GDK key values turned into the program's virtual-key codes, and
// the keys the display holds down now.

// The virtual-key code of a key: keyval is what the key gives with its modifiers, base what it
// gives alone on the first layout (letters, digits and punctuation are named by the key's place,
// so that Ctrl+V and Alt+] are the same keys whatever Shift or the active layout do to them).
// 0 for a key the program has no code for.
int gtk_virtual_key(unsigned keyval, unsigned base);
// What the key with this hardware code gives alone on the first layout (0 when nothing).
unsigned gtk_base_keyval(unsigned hardware_keycode);
// The virtual keys the display holds down now (held[vk]); false when it cannot tell.
bool gtk_held_keys(bool held[256]);

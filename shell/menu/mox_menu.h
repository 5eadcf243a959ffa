#pragma once
#include "framework/menu/app_menu.h"

// The program's main menu: the menu bar of the tool strip. It fills the bar and its popups from
// the language's menu file, gives known commands their icons and keyboard shortcuts, works out
// which items are enabled or checked from the state of the document, the panels and the machine
// each time a popup opens or a shortcut is looked up, and carries out every command (the
// commands live in menu_commands.cpp). The tool strip creates and owns the one instance.
//
// The menu file ("menu.xml" of the language folder) is a settings file: section "root" lists the
// bar items under "i0", "i1", ... until the first missing key, each "caption,command[,section]";
// a named section lists that item's popup rows the same way, and a row's section its
// second-level popup. A popup row with an empty caption is a separator; a second-level row
// captioned "NULL" is skipped. A field "&K" after the command gives a bar item its Alt access
// key K (without one, the caption's first letter or digit is the key).

struct dib;
struct dib_strip;

// A command's keyboard shortcut and icon.
struct menu_icon_row {
    int32_t id;
    uint16_t modifier; // virtual key held with the key: 0 none, 16 Shift, 17 Ctrl
    uint16_t key;      // virtual key, 0 none
    char icon[64];     // "Rdesktop\menu\<icon>.jpg" with "<icon>a.bmp", empty for none
};
constexpr int MENU_ICON_ROWS = 21;
extern const menu_icon_row menu_icon_table[MENU_ICON_ROWS];

class mox_menu : public app_menu {
public:
    mox_menu();
    ~mox_menu() override;

    void get_origin(POINT* out) override;
    const dib* get_item_icon(int id) override;
    const dib_strip* get_item_icon_mask(int id) override;
    void update_items() override;
    int run_command(HWND window, int id) override;

    // Loads the icons of the table; a row whose picture or mask fails has none.
    void load_icons();
    void free_icons();
    // Reads the menu file; 0 when it cannot be loaded or a popup cannot be made (what was added
    // stays).
    int build();
    // 1 when the menu is built and, with the states refreshed, the item exists and is enabled.
    int is_command_available(int id);

    int32_t built = 0;

private:
    dib* icons_[MENU_ICON_ROWS] = {};
    dib_strip* icon_masks_[MENU_ICON_ROWS] = {};
};

// The tool strip's menu, or null while the tool strip or its menu is missing.
mox_menu* get_main_menu();

#pragma once

// The ids of the main menu's items, as the menu files (LAN\<lang>\menu.xml, one per language)
// give them: the menu runs a command by its id (shell/menu/menu_commands.cpp), and a service or
// dialog that runs only while its item is enabled asks the menu by the id. The ids of the
// painting tools (65, 73 and 1000 up) are the tool-id table's (panels/tabs/tool_id_table.cpp).
enum menu_command : int {
    // Popups: each opens a list and runs nothing.
    MENU_POPUP_FILE = 1,         // the bar's File
    MENU_POPUP_EDIT = 2,         // the bar's Edit
    MENU_POPUP_LAYER = 3,        // the bar's Layer
    MENU_POPUP_SETUP = 4,        // the bar's Setup
    MENU_POPUP_HELP = 5,         // the bar's Help
    MENU_POPUP_RECENT = 6,       // File, Recent pictures
    MENU_POPUP_BACKGROUND = 17,  // Setup, Desktop background (its row carries the setup icon)
    MENU_POPUP_TOOLS_FIRST = 81, // Setup, Pens to Animations: the tool groups' lists, 81 to 93
    MENU_POPUP_TOOLS_LAST = 93,  // the last of them (Animations)

    // File
    MENU_NEW = 11,           // a new canvas after offering to save; the new-canvas box asks it
    MENU_OPEN = 12,          // a document or picture chosen in the open dialog
    MENU_SAVE = 13,          // the document under its name (enabled while it is modified)
    MENU_SAVE_AS = 14,       // the document under a name the user chooses
    MENU_QUIT = 19,          // closes the root window, which offers to save first
    MENU_EXPORT_MOVIE = 20,  // the layers as a movie, an animated GIF or numbered PNG files
    MENU_OPEN_ADDRESS = 101, // a picture downloaded from an internet address
    MENU_SCAN = 102,         // a scanned picture as a new document
    MENU_PRINT = 103,        // prints the picture
    MENU_MAIL = 104,         // mails a copy of the picture
    MENU_WALLPAPER = 105,    // the picture as the desktop wallpaper
    MENU_RECENT_FIRST = 130, // the documents opened or saved last, newest first, 130 to 134
    MENU_RECENT_LAST = 134,  // the oldest of the five

    // Edit
    MENU_UNDO = 21,              // takes the last step back
    MENU_REDO = 22,              // brings the step taken back again
    MENU_CUT = 23,               // the selection into the copy buffer, left in the background colour
    MENU_COPY = 24,              // the selection into the copy buffer
    MENU_PASTE = 25,             // the copy buffer as a floating paste on the tool strip
    MENU_PASTE_CLIPBOARD = 1025, // the system clipboard's picture into the current layer
    MENU_SELECT_ALL = 26,        // selects what the current layer holds
    MENU_INVERT_SELECTION = 27,  // selects what was not selected
    MENU_DESELECT = 28,          // drops the selection
    MENU_FILL_BACKGROUND = 29,   // fills the selection with the background colour
    MENU_CANVAS_SIZE = 30,       // the canvas-size box, then the canvas resized
    MENU_RESET_TOOL = 51,        // the open tool page's settings back to their defaults

    // Layer (each runs only while the layer panel is ready)
    MENU_LAYER_NEW = 31,           // an empty layer above the current one (up to 20)
    MENU_LAYER_DELETE = 32,        // deletes the current layer
    MENU_LAYER_UP = 33,            // moves the current layer one up
    MENU_LAYER_DOWN = 34,          // moves it one down
    MENU_LAYER_DUPLICATE = 35,     // a copy of the current layer
    MENU_LAYER_MERGE_DOWN = 36,    // the current layer merged into the one below
    MENU_LAYER_PLACE_PICTURE = 37, // a picture file placed on the current layer
    MENU_LAYER_SAVE_PICTURE = 38,  // the current layer saved as a picture file
    MENU_LAYER_SCAN = 39,          // a scanned picture placed on the current layer

    // Setup
    MENU_BACKGROUND_FIRST = 111, // the stock desktop backgrounds, 111 to 120 (checked: the one shown)
    MENU_BACKGROUND_OWN = 121,   // a picture of the user's own as the desktop background
    MENU_SOUND = 110,            // the sound recording box

    // Help
    MENU_HELP = 41,  // the help pages of the interface language
    MENU_ABOUT = 40, // the about box
};

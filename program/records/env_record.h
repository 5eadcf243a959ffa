#pragma once
#include "adapters/device/mm_device.h"
#include "platform/win_types.h"
#include "program/paths.h"

#include <cstddef>

class app_xmlobj;

// The environment record: where the program and its two folder trees are, which language it
// speaks with its parsed language file, the shared fonts, the window defaults, the input state
// flags of the root window, and the tablet and scanner records.
//
// On Linux the install base (H) is the user's writable tree "$XDG_DATA_HOME/mox/", made on the
// first run with "cd.lst" and the empty folders the program writes into; the CD base (C) is the
// read-only stock tree beside the program ("<folder of the program>/../share/mox/"). Both end
// with '/'; names below them are built with '\' and turned into native paths where files are
// opened.

constexpr int ENV_FONT_COUNT = 9;

struct app_environment {
    app_xmlobj* config; // the language file, null when it cannot be parsed
    int32_t ready;
    HINSTANCE instance;
    char language[128];     // lower-case letters only
    char web_host[116];     // the maker's web host: a setting, empty unless configured
    char module_path[512];  // the program's folder, with a trailing separator
    char install_path[512]; // H
    char cd_path[512];      // C
    int32_t version;
    char version_text[64];
    char update_text[128];
    char path_buffer[512];  // shared output of resource lookups; used at once by each caller
    char command_path[512]; // document path from the command line
    int32_t full_screen;
    int32_t window_width, window_height;
    int32_t default_doc_width, default_doc_height;
    int32_t max_doc_width, max_doc_height;
    int32_t panels_visible;
    HWND main_hwnd;
    int32_t app_active, window_active;
    int32_t modal_open, cursor_clipped, panel_pressed, menu_open;
    int32_t mouse_x, mouse_y;
    int32_t system_cursor_shown;
    int32_t nudge_step;   // pixels per Ctrl+arrow
    int32_t page_default; // size of the point handles of the Bezier pages
    int32_t handle_width, handle_height;
    char title[128];
    char font_face[256];
    int32_t hint_delay;
    int32_t single_char_font;
    HFONT fonts[ENV_FONT_COUNT];
    int32_t tablet_driver_ok;
    int32_t tablet_attached;
    wacom_tablet tablet;
    char tablet_device[512];
    tw_scanner scanner;
    int32_t scanning;
    int32_t scan_mode;
    int32_t rebuild_masks; // handed to every strip load; 0
    char product_key[512]; // "SOFTWARE\Varno Software\<name>", "" when vn_conf.ini names none
};

extern app_environment g_env;

// The readers of the record that every room uses (the shell sets the record up:
// shell/startup/env_init.h).

// A resource name resolved into g_env.path_buffer (install tree first, then the stock tree),
// with the interface language folder when with_language is set; returns the buffer.
const char* resource_path(const char* short_name, int with_language);
// The stock tree's copy of a resource name into out (512 bytes), whether it exists or not: the
// fallback for a file of the user's tree that cannot be read.
void stock_resource_path(const char* short_name, int with_language, char* out);

// Texts of the language file: zero the text and copy the value of section/key (empty when the
// file or the key is missing).
void config_text(size_t size, char* out, const char* section, const char* key);
// The text of a key of the section "board"; 1 when it exists.
int board_text(char* out, const char* key); // 128 bytes

// "oururl": the web host's address; "adurl": the ad page's address on it; anything else, or
// no configured host, gives an empty text. out holds 512 bytes.
void web_address(char* out, const char* kind);

// The shared fonts by role: "normal", "menu", "info", "number", "title" (ignoring case).
HFONT get_font_by_role(const char* role);

// 1 when the screen has at least 16 bits per pixel and at least that size (also 1 when no
// screen can be asked).
int display_is_capable(int min_width, int min_height);

// Deletes every plain file of the user's own temporary folder (H\TEMP). Nothing happens unless
// that folder is a real folder (not a link) owned by this user inside the install tree.
void delete_temporary_files();

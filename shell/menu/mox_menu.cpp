// The main menu: its icons and shortcuts, reading the menu file, where the bar sits, and which
// items are enabled or checked.
#include "shell/menu/mox_menu.h"

#include "document/file/mox_file_recent.h"
#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "framework/app_list.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "image/dib_strip.h"
#include "platform/text_format.h"
#include "platform/utf8_text.h"
#include "platform/window/win_input.h"
#include "program/menu_commands.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "xml/app_xmlobj.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// A row's position here is also its index into icons_ and icon_masks_, which icon_row() finds from
// the command id; for a repeated id the first row wins. A key of 0 means no shortcut and an empty
// icon name means no picture, so a row may have either alone: MENU_SOUND has only an icon,
// MENU_QUIT only Ctrl+Q.
const menu_icon_row menu_icon_table[MENU_ICON_ROWS] = {
    {MENU_NEW, VK_CONTROL, 'N', "i-new"},     {MENU_OPEN, VK_CONTROL, 'O', "i-open"},
    {MENU_SAVE, VK_CONTROL, 'S', "i-save"},   {MENU_POPUP_BACKGROUND, 0, 0, "i-set"},
    {MENU_PRINT, VK_CONTROL, 'P', ""},        {MENU_QUIT, VK_CONTROL, 'Q', ""},
    {MENU_UNDO, VK_CONTROL, 'Z', "i-undo"},   {MENU_REDO, VK_CONTROL, 'Y', "i-redo"},
    {MENU_CUT, VK_CONTROL, 'X', "i-cut"},     {MENU_COPY, VK_CONTROL, 'C', "i-copy"},
    {MENU_PASTE, VK_CONTROL, 'V', "i-paste"}, {MENU_PASTE_CLIPBOARD, VK_SHIFT, 'V', ""},
    {MENU_SELECT_ALL, VK_CONTROL, 'A', ""},   {MENU_INVERT_SELECTION, VK_CONTROL, 'I', ""},
    {MENU_DESELECT, VK_CONTROL, 'D', ""},     {MENU_FILL_BACKGROUND, VK_CONTROL, VK_DELETE, ""},
    {MENU_CANVAS_SIZE, VK_CONTROL, 'M', ""},  {MENU_SOUND, 0, 0, "i-audio"},
    {MENU_RESET_TOOL, VK_CONTROL, 'R', ""},   {MENU_ABOUT, 0, 0, "i-about"},
    {MENU_HELP, 0, VK_F1, "i-help"},
};

namespace {

// MENU_LAYER_NEW is enabled below this count: at 19 layers one more may be added, at 20 none.
constexpr int max_layers = 20;
constexpr size_t entry_size = 1024;

// Gives -1 for a command outside the table, so callers must test the result before they index with
// it.
int icon_row(int id) {
    for (int i = 0; i < MENU_ICON_ROWS; ++i) {
        if (menu_icon_table[i].id == id) return i;
    }
    return -1;
}

// One "caption,command[,section][,&key]" entry of the menu file.
struct menu_entry {
    char caption[MENU_TEXT_SIZE] = {};
    int id = 0;
    char section[64] = {};
    uint16_t access_key = 0;
    bool separator = false;
};

// Windows virtual key codes for letters and digits equal their uppercase ASCII codes, so 'f' and
// 'F' both give 'F'. Other bytes, including those of accented UTF-8 letters, give 0, which means
// no key.
uint16_t key_of(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint16_t>(c);
    return 0;
}

// Reads key "i<index>" of the section; false when it is missing.
bool read_entry(const app_xmlobj& file, const char* section, int index, menu_entry* out) {
    char key[16];
    text_format(key, sizeof key, "i%d", {index});
    auto value = std::make_unique<char[]>(entry_size);
    // The first missing index ends the caller's loop, so a gap in the numbering hides the entries
    // after it.
    if (!file.get_value(section, key, value.get(), static_cast<int>(entry_size))) return false;
    app_para fields;
    fields.split(value.get());
    *out = menu_entry{};
    out->separator = fields.count == 0 || !fields.field[0][0];
    if (fields.count >= 1) utf8_copy_bounded(out->caption, fields.field[0], sizeof out->caption);
    // Text that is not a number gives command 0.
    if (fields.count >= 2) out->id = static_cast<int>(std::strtol(fields.field[1], nullptr, 10));
    // After the command the order of fields is free: "File,10,file,&F" and "File,10,&F,file" both
    // give section "file" and key 'F'. The first non-empty field without '&' becomes the section
    // and later ones are ignored.
    for (int f = 2; f < fields.count; ++f) {
        if (fields.field[f][0] == '&') {
            out->access_key = key_of(fields.field[f][1]);
        } else if (!out->section[0]) {
            utf8_copy_bounded(out->section, fields.field[f], sizeof out->section);
        }
    }
    // Also reached when the '&' field held no usable character. The caption is scanned for its
    // first ASCII letter or digit, so "(2) View" gives '2'.
    if (!out->access_key) {
        for (const char* p = out->caption; *p && !out->access_key; ++p) out->access_key = key_of(*p);
    }
    return true;
}

// Adds the rows of a popup section; a second level skips rows captioned "NULL".
template <class Popup> void add_row(Popup* popup, const menu_entry& e) {
    if (e.separator) {
        popup->add_separator();
        return;
    }
    // Shortcuts come from the icon table, not from the menu file. A command that is not in the
    // table, or whose row has key 0, is added without one, and the row's modifier is then ignored.
    const int row = icon_row(e.id);
    if (row >= 0 && menu_icon_table[row].key)
        popup->add_item(e.id, e.caption, menu_icon_table[row].key, menu_icon_table[row].modifier);
    else
        popup->add_item(e.id, e.caption, 0, 0);
}

// Folds three conditions into one pointer: the document exists, is open and has layers.
// update_items() can then test for null alone before it reads layer data.
mox_file* document_with_layers() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->has_layers() ? doc : nullptr;
}

} // namespace

mox_menu::mox_menu() = default;

mox_menu::~mox_menu() {
    free_icons();
    built = 0;
}

void mox_menu::load_icons() {
    // Frees the previous set first, so a repeated load does not leak it and every slot starts out
    // null.
    free_icons();
    for (int i = 0; i < MENU_ICON_ROWS; ++i) {
        const char* name = menu_icon_table[i].icon;
        if (!name[0]) continue;
        char picture[128], mask[128];
        text_format(picture, sizeof picture, "Rdesktop\\menu\\%s.jpg", {name});
        text_format(mask, sizeof mask, "Rdesktop\\menu\\%sa.bmp", {name});
        icons_[i] = load_skin_picture(picture, 0);
        if (icons_[i]) icon_masks_[i] = load_skin_mask(mask, 0, 2, icons_[i]);
        // Also taken when the picture itself failed, because the mask is then never loaded. A row
        // thus ends with both picture and mask or with neither.
        if (!icon_masks_[i]) {
            dib_free(icons_[i]);
            icons_[i] = nullptr;
        }
    }
}

void mox_menu::free_icons() {
    for (int i = 0; i < MENU_ICON_ROWS; ++i) {
        dib_free(icons_[i]);
        dib_strip_free(icon_masks_[i]);
        // Clearing the slots lets load_icons() and the destructor both call this without freeing a
        // picture twice.
        icons_[i] = nullptr;
        icon_masks_[i] = nullptr;
    }
}

// Three nested loops follow the file: bar items in "root", the rows of each bar item's section,
// and the second-level rows of a row's section. The built flag is not set here, and while it is 0
// the icon getters, update_items() and is_command_available() do nothing or answer with none.
int mox_menu::build() {
    app_xmlobj file;
    char path[512];
    copy_bounded(path, sizeof path, resource_path(".menu.xml", 1));
    if (!path[0] || !file.load_file(path)) return 0;
    menu_entry bar;
    for (int i = 0; read_entry(file, "root", i, &bar); ++i) {
        // An id that is already in the menu is not appended a second time, but its section is
        // still read below.
        if (!find_item(bar.id, nullptr)) append_bar_item(bar.id, bar.caption, bar.access_key);
        if (!bar.section[0]) continue;
        app_menu_popup0* popup = create_popup(bar.id);
        if (!popup) return 0;
        menu_entry row;
        for (int j = 0; read_entry(file, bar.section, j, &row); ++j) {
            add_row(popup, row);
            // A row that names a section has already been added as an ordinary item; its
            // second-level popup is then created under the same command id.
            if (row.separator || !row.section[0]) continue;
            app_menu_popup1* sub = popup->create_popup(row.id);
            if (!sub) return 0;
            menu_entry leaf;
            for (int k = 0; read_entry(file, row.section, k, &leaf); ++k) {
                // The skipped row still uses up its index, so a "NULL" entry at i3 keeps i4 and
                // later ones reachable. The comparison ignores case.
                if (!leaf.separator && equals_nocase(leaf.caption, "NULL")) continue;
                add_row(sub, leaf);
            }
        }
    }
    return 1;
}

void mox_menu::get_origin(POINT* out) {
    if (!out) return;
    *out = POINT{0, 0};
    // Without the tool panel the body rectangle stays zero and the origin becomes (60, 7). With a
    // body at (200, 100) it is (260, 107).
    app_win* tool = g_core.win_manager ? g_core.win_manager->find(PANEL_TOOL) : nullptr;
    RECT body{0, 0, 0, 0};
    if (tool) tool->get_body_rect(&body);
    *out = POINT{body.left + 60, body.top + 7};
}

const dib* mox_menu::get_item_icon(int id) {
    // Before the menu is built the answer is null even if the icons are loaded.
    const int row = built ? icon_row(id) : -1;
    return row >= 0 ? icons_[row] : nullptr;
}

const dib_strip* mox_menu::get_item_icon_mask(int id) {
    const int row = built ? icon_row(id) : -1;
    return row >= 0 ? icon_masks_[row] : nullptr;
}

// Recomputes the states from the document, the layer panel and g_params, keeping nothing from the
// previous call. Missing pieces become null pointers or a layer count of 0 at the top, so the
// lines below need no further checks that the document is open.
void mox_menu::update_items() {
    if (!built) return;
    mox_file* doc = g_core.document;
    mox_file* layered = document_with_layers();
    const undo_ring* ring = layered ? layered->undo_steps : nullptr;
    mox_layer* layer_panel = get_layer_panel();
    const bool panel_ready = layer_panel && layer_panel->created;
    const mox_file_data* data = layered ? layered->data : nullptr;
    const LONG layers = data ? data->count : 0;

    // Saving depends on the open document and its modified flag alone, so this tests doc and not
    // layered.
    set_item_enabled(MENU_SAVE, doc && doc->is_open && doc->modified);
    for (int id : {MENU_SAVE_AS, MENU_EXPORT_MOVIE, MENU_MAIL, MENU_WALLPAPER, MENU_HELP}) set_item_enabled(id, 1);
    set_item_enabled(MENU_OPEN_ADDRESS, g_params.internet_connected);
    set_item_enabled(MENU_SCAN, g_params.scanner_present);
    set_item_enabled(MENU_PRINT, g_params.printer_present);
    set_item_enabled(MENU_SOUND, g_params.audio_input_present);
    // At most one background is checked: with background_index 2 it is MENU_BACKGROUND_FIRST + 2.
    for (int id = MENU_BACKGROUND_FIRST; id <= MENU_BACKGROUND_OWN; ++id)
        set_item_checked(id, id - MENU_BACKGROUND_FIRST == g_params.background_index);
    static_assert(MENU_RECENT_LAST - MENU_RECENT_FIRST + 1 == RECENT_DOCUMENTS, "a command for each recent document");
    if (doc && doc->recent) doc->recent->fill_menu(this, MENU_RECENT_FIRST);
    set_item_enabled(MENU_UNDO, ring && ring->oldest >= 0);
    // A redo_limit of -1 means there is nothing to redo. Otherwise redo is possible until the
    // cursor reaches the limit: cursor 3 with limit 5 enables it, 5 with 5 does not. When oldest
    // is -1 the cursor is not compared, so redo stays enabled even if the two are equal.
    set_item_enabled(MENU_REDO,
                     ring && ring->redo_limit != -1 && (ring->oldest == -1 || ring->cursor != ring->redo_limit));
    set_item_enabled(MENU_COPY, layered && layered->copy_buffer);
    set_item_enabled(MENU_CUT, layered && layered->copy_buffer);
    // The copy buffer can exist without usable content, so Paste also needs its valid flag, while
    // Copy and Cut need only the buffer.
    set_item_enabled(MENU_PASTE, layered && layered->copy_buffer && layered->copy_buffer->valid);
    set_item_enabled(MENU_PASTE_CLIPBOARD, 1);
    set_item_enabled(MENU_SELECT_ALL, layered != nullptr);
    set_item_enabled(MENU_FILL_BACKGROUND, layered != nullptr);
    set_item_enabled(MENU_INVERT_SELECTION, layered && layered->selection());
    set_item_enabled(MENU_DESELECT, layered && layered->selection());
    set_item_enabled(MENU_LAYER_NEW, panel_ready && layers < max_layers);
    set_item_enabled(MENU_LAYER_DELETE, panel_ready && data && data->can_delete_or_merge());
    set_item_enabled(MENU_LAYER_MERGE_DOWN, panel_ready && data && data->can_delete_or_merge());
    set_item_enabled(MENU_LAYER_DUPLICATE, panel_ready && data && data->can_clone());
    set_item_enabled(MENU_LAYER_PLACE_PICTURE, panel_ready && layers >= 1);
    set_item_enabled(MENU_LAYER_SAVE_PICTURE, panel_ready && layers >= 1);
    set_item_enabled(MENU_LAYER_UP, panel_ready && data && data->can_move_up());
    set_item_enabled(MENU_LAYER_DOWN, panel_ready && data && data->can_move_down());
    set_item_enabled(MENU_LAYER_SCAN, panel_ready && g_params.scanner_present && layers >= 1);
    snapshot_board_selection();
    set_item_enabled(MENU_RESET_TOOL, g_params.board_selection.sub_item >= 0);
    const layer_bitmap* current = layered ? layered->current_layer_bitmap() : nullptr;
    // Without a current layer alpha is false, so tools with rule 1 are enabled and those with rule
    // 2 are not.
    const bool alpha = current && current->kind == LAYER_KIND_ALPHA;
    // Rule 0 enables a tool on every layer, 1 only off an alpha layer and 2 only on one; another
    // value disables it. Rows without a positive command id have no menu item to update.
    for (const tool_id_row& row : tool_id_table) {
        if (row.command_id <= 0) continue;
        set_item_enabled(row.command_id,
                         row.layer_rule == 0 || (row.layer_rule == 1 && !alpha) || (row.layer_rule == 2 && alpha));
    }
}

int mox_menu::is_command_available(int id) {
    if (!built) return 0;
    // Refreshing first makes the answer fit the present state, not the state when a popup last
    // opened.
    update_items();
    app_menu_request request{};
    request.type = MENU_GET_ENABLED;
    request.id = id;
    return query_item(&request) && request.enabled ? 1 : 0;
}

mox_menu* get_main_menu() {
    mox_tool* tool = get_tool_panel();
    // The menu pointer can still be null on a created panel, so callers must check the result.
    return tool && tool->created ? tool->menu : nullptr;
}

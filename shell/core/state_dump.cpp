/*
 * Builds a snapshot of the running program as JSON text and writes pictures of the document as PNG
 * files. Small helpers each turn one object into JSON, mostly giving null where the object does
 * not exist, and shell_state_json joins their results under fixed names. The values are read
 * straight from the global records, without a lock here. The two picture functions share
 * dumped_document as their entry test and report failure by returning false with a reason in
 * *error.
 */
#include "shell/core/state_dump.h"

#include "dialogs/dialog_services.h"
#include "document/mox_file.h"
#include "framework/widgets/g_common_button.h"
#include "framework/windows/app_win.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/gif_read.h"
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"
#include "panels/family/mox_item_pages.h"
#include "platform/backends/backend.h"
#include "platform/json_text.h"
#include "platform/system/win_file.h"
#include "platform/system/win_time.h"
#include "platform/window/win_message.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/chrome/mox_info.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/menu/mox_menu.h"
#include "shell/services/ad_fetch.h"
#include "shell/services/services_library.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/startup/shell_entry.h"
#include "shell/strip/strip_state.h"

#include <cstdio>
#include <vector>

#include <zlib.h>

namespace {

// The result goes into the output as a complete JSON value, so callers add no quotes of their own.
std::string text(const char* t) { return json_text(t); }

// The wide parameter lets signed and unsigned 32-bit fields through without a change of value.
std::string number(long long v) { return std::to_string(v); }

std::string colour(const colour_record& c) {
    char hex[16];
    // The mask drops the top byte, so there are exactly six digits: 0x1200FF34 gives "00FF34". The
    // quotes are part of the result because JSON has no hexadecimal numbers.
    std::snprintf(hex, sizeof hex, "\"%06X\"", static_cast<unsigned>(c.colour & 0xFFFFFF));
    return hex;
}

// One menu item and, nested, the rows of its popup: id, caption, states, shortcut.
std::string menu_item(const app_menu_item& item, int depth) {
    char shortcut[16];
    menu_shortcut_text(item.key, item.modifier, shortcut, sizeof shortcut);
    std::string j = "{\"id\": " + number(item.id) + ", \"text\": " + text(item.text) +
                    ", \"enabled\": " + number(item.enabled) + ", \"checked\": " + number(item.checked);
    // Items on the bar (depth 0) report their key as a single character; rows inside popups report
    // the formatted shortcut instead, so a reader finds one name or the other, never both.
    if (depth == 0) {
        // A key outside 0x20 to 0x7E becomes the terminator and gives an empty string: 0x41 gives
        // "A", 0 gives "".
        const char key[2] = {static_cast<char>(item.key >= 0x20 && item.key < 0x7F ? item.key : 0), 0};
        j += ", \"access_key\": " + text(key);
    } else {
        j += ", \"shortcut\": " + text(shortcut);
    }
    if (item.popup) {
        j += ", \"rows\": [";
        // Goes one level down for each popup and ends at items without one, so the popups must not
        // form a cycle.
        for (int r = 0; r < item.popup->row_count(); ++r)
            j += (r ? ", " : "") + menu_item(*item.popup->row(r), depth + 1);
        j += "]";
    }
    return j + "}";
}

std::string menu_state() {
    mox_menu* menu = get_main_menu();
    if (!menu) return "null";
    std::string bar = "[";
    for (int i = 0; i < menu->bar_count(); ++i) bar += (i ? ", " : "") + menu_item(*menu->bar_item(i), 0);
    // The array opened in bar is still open here; the closing bracket comes with the final brace.
    return "{\"built\": " + number(menu->built) + ", \"tracking\": " + number(menu->tracking) +
           ", \"open\": " + number(menu->open_id) + ", \"hot1\": " + number(menu->hot1_id) +
           ", \"hot2\": " + number(menu->hot2_id) + ", \"bar\": " + bar + "]}";
}

std::string cursor_state() {
    mox_cursor* cursor = g_core.cursor;
    std::string j = "{\"system_cursor_shown\": " + number(g_env.system_cursor_shown) +
                    ", \"current\": " + number(cursor ? cursor->current : -1);
    // The part's values are added only when there is a current part, so these names can be absent
    // from the object, while "current" is there in either case, as -1 without a cursor.
    if (const mox_cursor_part* part = cursor ? cursor->current_part() : nullptr) {
        j += ", \"loaded\": " + number(part->loaded) + ", \"shown\": " + number(part->shown) +
             ", \"x\": " + number(part->x) + ", \"y\": " + number(part->y) + ", \"frame\": " + number(part->frame());
    }
    return j + "}";
}

std::string tooltip_state() {
    const mox_hotspot* tip = g_core.hotspot;
    if (!tip) return "null";
    return "{\"text\": " + text(tip->text) + ", \"shown\": " + number(tip->shown) +
           ", \"owner\": " + number(tip->owner) + ", \"x\": " + number(tip->x) + ", \"y\": " + number(tip->y) +
           ", \"width\": " + number(tip->width) + ", \"height\": " + number(tip->height) + "}";
}

std::string info_state() {
    const mox_info* info = get_info_line();
    if (!info) return "null";
    return "{\"top\": " + text(info->top()) + ", \"text\": " + text(info->shown_text()) +
           ", \"scroll\": " + number(info->scroll) + ", \"text_width\": " + number(info->text_width) +
           ", \"width\": " + number(info->width) + "}";
}

std::string rect_array(const RECT& r) {
    return "[" + number(r.left) + ", " + number(r.top) + ", " + number(r.right) + ", " + number(r.bottom) + "]";
}

// The document's attached sound as it stands in its file: its size and CRC-32, or -1 and 0.
std::string sound_state(const mox_file_data* data) {
    // The size tells a file that is missing or cannot be opened (-1) from an empty one (0); the
    // checksum is 0 for both.
    long bytes = -1;
    uLong crc = 0;
    if (data->has_sound && data->sound_path[0]) {
        if (FILE* f = crt_fopen(data->sound_path, "rb")) {
            // Reading in pieces of 64 KB keeps the memory needed the same however long the sound
            // is.
            std::vector<unsigned char> chunk(65536);
            bytes = 0;
            crc = crc32(0L, Z_NULL, 0);
            // Each call continues from the previous checksum, so the result equals that of the
            // whole file taken at once. A file of 70000 bytes takes two pieces, 65536 and 4464,
            // and the next read of 0 ends the loop.
            for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0; bytes += long(n))
                crc = crc32(crc, chunk.data(), uInt(n));
            std::fclose(f);
        }
    }
    // Returns two members without braces, for document_state to place inside its own object.
    return "\"sound_bytes\": " + number(bytes) + ", \"sound_crc32\": " + std::to_string(crc);
}

std::string document_state() {
    const mox_file* doc = g_core.document;
    if (!doc || !doc->is_open || !doc->data) return "null";
    const undo_ring* ring = doc->undo_steps;
    // The steps undo can still take: from the oldest slot round to the newest.
    long steps = 0;
    // A negative oldest leaves the count at 0, and the capacity test keeps the modulo from
    // dividing by zero. Adding the capacity covers a cursor that has wrapped below oldest: with
    // capacity 10, oldest 7 and cursor 2, (2 - 7 + 10) % 10 + 1 gives 6, the slots 7, 8, 9, 0, 1
    // and 2.
    if (ring && ring->oldest >= 0 && ring->capacity > 0)
        steps = (ring->cursor - ring->oldest + ring->capacity) % ring->capacity + 1;
    // Zeroed first, so that the dump shows defined numbers even if selection_rect writes nothing.
    RECT selection{0, 0, 0, 0};
    doc->selection_rect(&selection);
    return "{\"modified\": " + number(doc->modified) + ", \"layers\": " + number(doc->data->count) +
           ", \"current_layer\": " + number(doc->data->current) +
           ", \"selection\": " + (doc->selection() ? "true" : "false") +
           ", \"selection_rect\": " + rect_array(selection) +
           ", \"working_layer\": " + number(doc->working_layer_index()) +
           ", \"undo_oldest\": " + number(ring ? ring->oldest : -1) + ", \"undo_steps\": " + number(steps) + ", " +
           sound_state(doc->data) + "}";
}

} // namespace

std::string shell_state_json() {
    std::string j = "{\n  \"program\": \"moxmain\",\n";
    // Values are inserted as they are, so each must already be valid JSON. Only the final call may
    // pass last, which leaves out the comma; a comma before the closing brace would make the text
    // invalid.
    auto field = [&](const char* name, const std::string& value, bool last = false) {
        j += std::string("  \"") + name + "\": " + value + (last ? "\n" : ",\n");
    };
    field("running", number(g_core.running));
    field("main_mode", number(g_core.main_mode));
    field("tool_mode", number(g_core.tool_mode));
    // The clock, so that a test can replay a stroke with the randomness it was painted with.
    field("tick", number(static_cast<long long>(GetTickCount())));
    std::string panels = "[";
    if (g_core.win_manager) {
        int ids[16] = {};
        int n = g_core.win_manager->ids_top_down(ids, 16);
        // The second bound keeps the loop inside ids should the returned count be larger than the
        // array.
        for (int i = 0; i < n && i < 16; ++i) panels += (i ? ", " : "") + number(ids[i]);
    }
    field("panels_top_down", panels + "]");
    // Each panel's body, bottom of the z-order first: where it sits, its state and whether it
    // is shown.
    std::string bodies = "[";
    if (g_core.win_manager) {
        // Counts the bodies written, not the nodes visited. Nodes without a window or body are
        // skipped, so a comma based on the node's position could end up before the first entry.
        int i = 0;
        for (app_win_manager::node* n = g_core.win_manager->head; n; n = n->next) {
            const app_win_body* b = n->win ? n->win->body : nullptr;
            if (!b) continue;
            bodies += std::string(i++ ? ", " : "") + "{\"id\": " + number(b->id) + ", \"state\": " + number(b->state) +
                      ", \"x\": " + number(b->x) + ", \"y\": " + number(b->y) + ", \"width\": " + number(b->width) +
                      ", \"height\": " + number(b->height) + ", \"visible\": " + number(n->win->visible) +
                      ", \"enabled\": " + number(n->enabled) + "}";
        }
    }
    field("bodies", bodies + "]");
    field("panels_visible", number(g_env.panels_visible));
    field("language", text(g_env.language));
    field("title", text(g_env.title));
    field("install_path", text(g_env.install_path));
    field("cd_path", text(g_env.cd_path));
    // Tells only whether the window exists, as the handle's value would differ from run to run.
    field("window", g_env.main_hwnd ? "true" : "false");
    field("notify_queued", number(notify_queue.count));
    field("background_index", number(g_params.background_index));
    field("first_run", number(g_params.first_run));
    field("ads_enabled", number(g_params.ads_enabled));
    std::string recent = "[";
    // Both limits apply, so a stored count above RECENT_DOCUMENTS reads no entry beyond that
    // number.
    for (int i = 0; i < g_params.recent_count && i < RECENT_DOCUMENTS; ++i)
        recent += (i ? ", " : "") + text(g_params.recent_paths[i]);
    field("recent", recent + "]");
    field("fore_colour", colour(g_params.fore_colour));
    field("back_colour", colour(g_params.back_colour));
    char opacity[32];
    // Goes in as a bare JSON number with four decimals, 0.5 as 0.5000. This relies on a numeric
    // locale whose decimal sign is a point.
    std::snprintf(opacity, sizeof opacity, "%.4f", static_cast<double>(g_params.opacity));
    field("opacity", opacity);
    char document_path[512];
    int width = 0, height = 0;
    // document_path is not initialised, so it may be read only in the branch where
    // document_summary has succeeded.
    if (document_summary(g_core.document, document_path, &width, &height)) {
        field("document", "{\"path\": " + text(document_path) + ", \"width\": " + number(width) +
                              ", \"height\": " + number(height) + "}");
    } else {
        field("document", "null");
    }
    document_view_state view;
    // Like the path above, view is read only after success; otherwise the field is null, so the
    // name is present in every dump.
    if (document_view_summary(g_core.document, &view)) {
        field("view", "{\"zoom\": " + number(view.zoom) + ", \"scroll_x\": " + number(view.scroll_x) +
                          ", \"scroll_y\": " + number(view.scroll_y) + ", \"rotation\": " + number(view.rotation) + "}");
    } else {
        field("view", "null");
    }
    field("document_state", document_state());
    field("board", board_state_json());
    field("macro", macro_panel_state_json());
    field("menu_open", number(g_env.menu_open));
    field("menu", menu_state());
    field("cursor", cursor_state());
    field("tooltip", tooltip_state());
    field("info", info_state());
    field("strip", strip_state_json());
    field("layer_panel", layer_panel_state_json());
    field("dialogs", dialogs_state_json());
    field("ads", ads_state_json());
    field("tool_ids", tool_ids_json());
    // The image core's bytes: live now, and the most there have been since the start.
    field("image_bytes", "{\"live\": " + number(static_cast<long long>(mem_live_bytes())) +
                             ", \"peak\": " + number(static_cast<long long>(mem_peak_bytes())) + "}");
    // The indices the GIF reader's LZW expansions have produced since the start: the work its
    // files have cost.
    field("gif_indices", number(static_cast<long long>(gif_expanded_indices())));
    std::string launched = "[";
    // Held in one local list, so the size and the elements used in the loop belong together.
    const std::vector<std::string> launches = platform_headless_launches();
    for (size_t i = 0; i < launches.size(); ++i) launched += (i ? ", " : "") + text(launches[i].c_str());
    field("launched", launched + "]");
    std::string opened = "[";
    for (int i = 0; i < outside_path_count(); ++i) opened += (i ? ", " : "") + text(outside_path(i));
    // The last field, marked so to end without a comma; a new field belongs above this one.
    field("opened", opened + "]", true);
    return j + "}\n";
}

namespace {

// Returns the open document when it has layers; otherwise it sets the reason and returns null, so
// callers need only return false. The string is written without a null test, so error must point
// to a real one.
const mox_file* dumped_document(std::string* error) {
    const mox_file* doc = g_core.document;
    if (doc && doc->is_open && doc->has_layers()) return doc;
    *error = "no document is open";
    return nullptr;
}

} // namespace

bool shell_selection_picture(const char* path, std::string* error) {
    const mox_file* doc = dumped_document(error);
    if (!doc) return false;
    // This picture belongs to the function, so every return after a successful creation has to
    // come after dib_free.
    dib* picture = dib_create(doc->width(), doc->height(), true, 0);
    if (!picture) {
        *error = "the picture is too large";
        return false;
    }
    if (const rgn* selection = doc->selection()) {
        for (LONG y = 0; y < doc->height(); ++y)
            for (LONG x = 0; x < doc->width(); ++x) {
                DWORD cell = 0;
                // A cell that yields no value keeps the colour the picture was created with, which
                // is how the area outside the selection stays black.
                if (!rgn_get_cell(selection, x, y, &cell)) continue;
                BYTE* p = dib_pixel_ptr(picture, x, y);
                // Equal bytes in all three channels give white or grey whatever the channel order.
                // Any reported cell other than RGN_CELL_INSIDE counts as border and gets 128.
                p[0] = p[1] = p[2] = cell == RGN_CELL_INSIDE ? 255 : 128;
            }
    }
    const bool ok = dib_save_png(path, picture, nullptr) != 0;
    // Freed before the result is examined, so success and failure both release it.
    dib_free(picture);
    if (!ok) *error = std::string("cannot write ") + path;
    return ok;
}

bool shell_layer_picture(int index, const char* path, std::string* error) {
    const mox_file* doc = dumped_document(error);
    if (!doc) return false;
    // The index is passed on as the caller gave it; a null result is what marks it as not naming a
    // layer.
    const layer_bitmap* layer = doc->data->layer_bitmap(index);
    if (!layer) {
        *error = "no layer " + std::to_string(index);
        return false;
    }
    // Saves straight from the layer's own image and alpha, with no copy made, so there is nothing
    // to free on either path.
    if (!dib_save_png(path, layer->image, layer->alpha)) {
        *error = std::string("cannot write ") + path;
        return false;
    }
    return true;
}

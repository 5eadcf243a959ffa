/*
 * Builds one JSON object that describes the running program. shell_state_json adds the fields in a
 * fixed order through its local helper, and the small functions above it turn single values into
 * JSON text. Lists and nested objects are first put together as strings and then added whole. What
 * does not exist is written as null or an empty list, so the keys stay the same in every dump.
 */
#include "shell/state_dump.h"
#include "framework/app_win.h"
#include "platform/window/win_message.h"
#include "shell/app_core.h"
#include "shell/app_environment.h"
#include "shell/app_parameters.h"
#include "shell/notify_queue.h"
#include "shell/shell_entry.h"

#include <cstdio>

namespace {

// A null text gives an empty JSON string. Bytes are read as unsigned so that those from 0x80 up
// are not mistaken for control characters; they pass through unchanged.
std::string text(const char* t) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t ? t : ""); *p; ++p) {
        unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            out += u;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string number(long long v) { return std::to_string(v); }

// Only the low 24 bits are written, in the order they are stored: 0x12FF8000 gives "FF8000".
std::string colour(const colour_record& c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "\"%06X\"", static_cast<unsigned>(c.colour & 0xFFFFFF));
    return hex;
}

} // namespace

std::string shell_state_json() {
    std::string j = "{\n  \"program\": \"moxmain\",\n";
    // The value must already be JSON text, since it is added without quotes or escaping. The last
    // field leaves out the comma, which JSON does not allow before the closing brace.
    auto field = [&](const char* name, const std::string& value, bool last = false) {
        j += std::string("  \"") + name + "\": " + value + (last ? "\n" : ",\n");
    };
    field("running", number(g_core.running));
    field("main_mode", number(g_core.main_mode));
    field("tool_mode", number(g_core.tool_mode));
    std::string panels = "[";
    if (g_core.win_manager) {
        int ids[16] = {};
        int n = g_core.win_manager->ids_top_down(ids, 16);
        // Bounded by the array as well as by n, so a larger count still reads only the 16 ids
        // there is room for.
        for (int i = 0; i < n && i < 16; ++i) panels += (i ? ", " : "") + number(ids[i]);
    }
    field("panels_top_down", panels + "]");
    // Each panel's body, bottom of the z-order first: where it sits, its state and whether it
    // is shown.
    std::string bodies = "[";
    if (g_core.win_manager) {
        int i = 0;
        // Follows the list itself, so the limit of 16 does not apply here. Nodes without a window
        // or body are left out, and i counts only the entries written, which keeps the commas
        // right.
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
    field("window", g_env.main_hwnd ? "true" : "false");
    field("notify_queued", number(notify_queue.count));
    field("background_index", number(g_params.background_index));
    field("first_run", number(g_params.first_run));
    field("ads_enabled", number(g_params.ads_enabled));
    std::string recent = "[";
    // Both limits are needed: the stored count may be lower than the array's size, and a higher
    // one must not read past it.
    for (int i = 0; i < g_params.recent_count && i < RECENT_DOCUMENTS; ++i) recent += (i ? ", " : "") + text(g_params.recent_paths[i]);
    field("recent", recent + "]");
    field("fore_colour", colour(g_params.fore_colour));
    field("back_colour", colour(g_params.back_colour));
    char opacity[32];
    std::snprintf(opacity, sizeof opacity, "%.4f", static_cast<double>(g_params.opacity));
    field("opacity", opacity);
    char document_path[512];
    int width = 0, height = 0;
    // The path and the sizes are used only when the call reports a document; document_path is not
    // initialised before it.
    if (document_summary(g_core.document, document_path, &width, &height)) {
        field("document", "{\"path\": " + text(document_path) + ", \"width\": " + number(width) + ", \"height\": " +
                              number(height) + "}");
    } else {
        field("document", "null");
    }
    document_view_state view;
    if (document_view_summary(g_core.document, &view)) {
        field("view", "{\"zoom\": " + number(view.zoom) + ", \"scroll_x\": " + number(view.scroll_x) +
                          ", \"scroll_y\": " + number(view.scroll_y) + ", \"rotation\": " + number(view.rotation) + "}");
    } else {
        field("view", "null");
    }
    std::string opened = "[";
    for (int i = 0; i < outside_path_count(); ++i) opened += (i ? ", " : "") + text(outside_path(i));
    field("opened", opened + "]", true);
    return j + "}\n";
}

// The board and the layer panel as the state dump reports them.
#include "panels/family/panel_dump.h"

#include "document/mox_file.h"
#include "framework/widgets/g_common_button.h"
#include "image/dib_core.h"
#include "panels/board/mox_board.h"
#include "panels/board/tool_page_dump.h"
#include "panels/family/mox_enum_class.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_item_pages.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/shell_links.h"
#include "panels/layer/mox_layer.h"
#include "panels/tabs/board_tabs.h"
#include "panels/tabs/tool_id_table.h"
#include "panels/widgets/mox_enum_tex.h"
#include "platform/json_text.h"
#include "program/records/core_record.h"
#include "program/services.h"

#include <cstdio>
#include <string>

namespace {

// Builds JSON text by hand from the live board, layer panel and tool table, reading their state
// without changing it. The small helpers each return a finished JSON value, and the larger
// functions join them. A missing panel, group or leaf becomes null, and a missing button becomes
// -1 so that array positions still match row numbers. The board's report goes down from tab to
// group to leaf, and gives both button states and the rectangles of buttons on show.
std::string number(long long v) { return std::to_string(v); }

// The quotes are part of the result. A COLORREF holds red in its low byte, so the digits read
// blue, green, red: RGB(255, 0, 0) gives "0000FF". The mask drops the top byte and keeps the text
// at six digits.
std::string hex_colour(COLORREF c) {
    char t[16];
    std::snprintf(t, sizeof t, "\"%06X\"", unsigned(c & 0xFFFFFF));
    return t;
}

// Fixed at four decimals, so 0.5 is written as 0.5000 and smaller differences are lost.
std::string real(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.4f", v);
    return t;
}

std::string button_states(const app_common_button* const* buttons, int count) {
    std::string j = "[";
    // The separator goes before every element but the first, so a count of 0 gives a plain [].
    for (int i = 0; i < count; ++i) j += (i ? ", " : "") + number(buttons[i] ? buttons[i]->state : -1);
    return j + "]";
}

std::string leaf_json(mox_enum_class* leaf) {
    if (!leaf) return "null";
    std::string j = "{\"item\": " + number(leaf->item_index) + ", \"created\": " + number(leaf->created) +
                    ", \"name\": " + json_text(leaf->display_name) + ", \"cursor_row\": " + number(leaf->cursor_row()) +
                    ", \"shows_window\": " + number(leaf->shows_window());
    int key = -1;
    float size = 0;
    // The pen keys appear only when the leaf reports a pen; a reader has to allow for their
    // absence.
    if (leaf->current_pen(&key, &size)) j += ", \"pen\": " + number(key) + ", \"size\": " + real(size);
    if (const mox_enum_tex* t = leaf->texture_chooser(); t && t->built) {
        // The chooser: its choice (0 none, then the stock textures, then the user's), how many
        // of each it lists, and the size of the texture it hands to the page.
        j += ", \"texture\": {\"choice\": " + number(t->current) + ", \"stock\": " + number(t->stock_count) +
             ", \"user\": " + number(t->user_count) + ", \"width\": " + number(t->texture ? dib_width(t->texture) : 0) +
             ", \"height\": " + number(t->texture ? dib_height(t->texture) : 0) + "}";
    }
    int values[8];
    const int shown = leaf->shown_values(values, 8);
    if (shown > 0) {
        j += ", \"values\": [";
        // Bounded by 8 as well as by shown, so a leaf that answers with a larger count cannot make
        // the loop read past the array.
        for (int i = 0; i < shown && i < 8; ++i) j += (i ? ", " : "") + number(values[i]);
        j += "]";
    }
    return j + "}";
}

std::string group_json(const mox_fun_class* group) {
    if (!group) return "null";
    // The bracket opened here is closed in the return below, so a group without a page still
    // reports an empty array.
    std::string rows = "[";
    if (group->page)
        for (int i = 0; i < group->page->row_count; ++i) {
            // Covers the rows of all pages, not just the current one, so the position in the array
            // is the row number.
            const g_common_button_enum* b = group->page->rows[i].button;
            rows += (i ? ", " : "") + number(b ? b->state : -1);
        }
    return "{\"index\": " + number(group->group_index) + ", \"created\": " + number(group->created) +
           ", \"selected_item\": " + number(group->selected_item) +
           ", \"page\": " + number(group->page ? group->page->current_page : -1) + ", \"rows\": " + rows +
           "], \"leaf\": " + leaf_json(group->open_leaf) + "}";
}

// A button's rectangle on the screen as {"row", "x", "y", "width", "height"}.
std::string button_row(int row, const app_common_button& b) {
    // Size is the difference of the edges: left 120 and right 152 give x 120 and width 32.
    RECT r;
    b.get_rect(&r);
    return "{\"row\": " + number(row) + ", \"x\": " + number(r.left) + ", \"y\": " + number(r.top) +
           ", \"width\": " + number(r.right - r.left) + ", \"height\": " + number(r.bottom - r.top) + "}";
}

} // namespace

// The board's open tab, group and leaf with the group and item buttons that can be clicked (so
// that scripts find a tool the way a user does), the states of every button, the leaf's pen,
// the hint line, the colour part and the leaf's cursor.
std::string board_state_json() {
    // Until the board is created the whole answer is null, so nothing below has to test it again.
    mox_board* board = get_board_panel();
    if (!board || !board->created) return "null";
    const mox_list_class* list = board->list;
    // From here on list and group may each be null; the values taken from them then fall back to
    // -1, 0 or an empty array.
    const mox_fun_class* group = list ? list->open_group : nullptr;
    std::string j = "{\"tab\": " + number(board->current_tab);
    j += ", \"group\": " + number(list ? list->selected_group : -1);
    j += ", \"item\": " + number(group ? group->selected_item : -1);
    // Is 1 only for a leaf that was also created; one that is merely attached counts as 0.
    j += ", \"leaf\": " + number(group && group->open_leaf && group->open_leaf->created ? 1 : 0);
    std::string groups = "[", items = "[", scroll = "[";
    if (list && list->page && list->page->alive) {
        // The list page's scroll buttons (row 0 up, 1 down) while they can be pressed.
        int shown = 0;
        // shown only places the commas, while the row comes from which button it is. With up
        // disabled and down live, the array holds a single entry with row 1.
        for (const app_common_button* b : {&list->page->up, &list->page->down}) {
            if (!b->live || b->state == BUTTON_DISABLED) continue;
            scroll += std::string(shown++ ? ", " : "") + button_row(b == &list->page->up ? 0 : 1, *b);
        }
        // Counts the entries written, as i cannot tell whether a comma is due once rows are
        // skipped.
        int n = 0;
        for (int i = 0; i < list->page->row_count; ++i) {
            const g_common_button_function* b = list->page->rows[i].button;
            // A live button in another mode gets no rectangle here, though its state is still
            // listed under "list" below.
            if (b && b->live && b->mode == g_common_button_function::mode_hover)
                groups += std::string(n++ ? ", " : "") + button_row(i, *b);
        }
    }
    // A group with a single row shows no buttons, so its items array stays empty.
    if (group && group->page && group->page->shows_buttons()) {
        const mox_fun_page* page = group->page;
        int n = 0;
        for (int i = 0; i < page->row_count; ++i) {
            const g_common_button_enum* b = page->rows[i].button;
            // The row's page must be the current one. With rows 0 to 3 on page 0 and 4 to 6 on
            // page 1, page 1 lists rows 4, 5 and 6.
            if (b && b->live && page->rows[i].page == page->current_page)
                items += std::string(n++ ? ", " : "") + button_row(i, *b);
        }
    }
    // Closes the three arrays opened above, whether or not anything was added to them.
    j += ", \"group_page\": " + number(list && list->page ? list->page->current_page : -1) +
         ", \"group_scroll\": " + scroll + "], \"groups\": " + groups + "], \"items\": " + items + "]";
    // button_states takes an array of pointers, so the addresses of the board's buttons are
    // gathered first.
    const app_common_button* tabs[mox_board::tab_count] = {&board->tab_buttons[0], &board->tab_buttons[1],
                                                           &board->tab_buttons[2]};
    j += ", \"tab_buttons\": " + button_states(tabs, mox_board::tab_count);
    if (list) {
        std::string rows = "[";
        if (list->page)
            for (int i = 0; i < list->page->row_count; ++i) {
                const g_common_button_function* b = list->page->rows[i].button;
                rows += (i ? ", " : "") + number(b ? b->state : -1);
            }
        j += ", \"list\": {\"alive\": " + number(list->alive) + ", \"rows\": " + rows +
             "], \"open_group\": " + group_json(list->open_group) + "}";
    } else {
        // The key is written without a tab too, unlike "hint_line" and "swatches", which are left
        // out when their part is missing.
        j += ", \"list\": null";
    }
    if (board->display) j += ", \"hint_line\": " + json_text(board->display->shown_text());
    // The foreground comes first, then the background.
    if (board->color)
        j += ", \"swatches\": [" + hex_colour(board->color->foreground) + ", " + hex_colour(board->color->background) +
             "], \"opacity_roll\": " + number(board->color->roll.get_first());
    j += ", \"cursor_row\": " + number(panel_cursor_row()) + ", \"status_texts\": " + number(panel_status_depth());
    // A leaf that is not created is passed on as null, in line with the "leaf" flag above.
    mox_enum_class* leaf = group && group->open_leaf && group->open_leaf->created ? group->open_leaf : nullptr;
    j += ", \"page\": " + tool_page_state_json(leaf);
    return j + "}";
}

std::string layer_panel_state_json() {
    mox_layer* panel = get_layer_panel();
    if (!panel) return "null";
    std::string j = "{\"created\": " + number(panel->created);
    // Before the panel is built only "created" is reported, and its buttons and rolls are not
    // read.
    if (!panel->built) return j + "}";
    const app_common_button* buttons[mox_layer::button_count];
    for (int i = 0; i < mox_layer::button_count; ++i) buttons[i] = &panel->buttons[i];
    j += ", \"buttons\": " + button_states(buttons, mox_layer::button_count);
    // A missing roll reports 0, the same as one standing at its start.
    j += ", \"first_visible\": " + number(panel->list_roll ? panel->list_roll->get_first() : 0);
    j += ", \"opacity_roll\": " + number(panel->opacity_roll ? panel->opacity_roll->get_first() : 0) +
         ", \"opacity_roll_enabled\": " + number(panel->opacity_roll ? panel->opacity_roll->enabled : 0);
    if (panel->opacity_roll) {
        RECT t;
        panel->opacity_roll->get_thumb_rect(&t);
        // Written as the four edges left, top, right and bottom, not as a position and size like
        // the board's buttons.
        j += ", \"opacity_thumb\": [" + number(t.left) + ", " + number(t.top) + ", " + number(t.right) + ", " +
             number(t.bottom) + "]";
    }
    const mox_file* doc = g_core.document;
    // Is -1 without a document, without data or with no layers. Slots with a negative layer are
    // skipped below, so -1 never marks one as current.
    const int current = doc && doc->data && doc->data->count > 0 ? int(doc->data->current_index()) : -1;
    std::string slots = "[";
    bool first = true;
    for (int s = 0; s < mox_layer::slot_count; ++s) {
        const int layer = panel->slot_layer(s);
        // Skipped slots leave gaps in the "slot" numbers, so a reader should go by that key and
        // not by the position in the array.
        if (layer < 0 || !doc) continue;
        slots += std::string(first ? "" : ", ") + "{\"slot\": " + number(s) + ", \"layer\": " + number(layer) +
                 ", \"name\": " + json_text(doc->data->layer_name(layer)) +
                 ", \"visible\": " + number(doc->data->layer_visible(layer)) +
                 ", \"opacity\": " + real(doc->data->layer_opacity(layer)) +
                 ", \"current\": " + (layer == current ? "true" : "false") + "}";
        // Cleared only after a slot was written, so skipped slots at the start leave no stray
        // comma.
        first = false;
    }
    return j + ", \"slots\": " + slots + "]}";
}

std::string tool_ids_json() {
    std::string j = "[";
    for (int i = 0; i < TOOL_ID_ROWS; ++i) {
        const tool_id_row& r = tool_id_table[i];
        // Each row is a bare array read by position: command id, tab, group, item, layer rule.
        // Changing the order here breaks its readers without any key to show it.
        j += std::string(i ? ", " : "") + "[" + number(r.command_id) + ", " + number(r.tab) + ", " + number(r.group) +
             ", " + number(r.item) + ", " + number(r.layer_rule) + "]";
    }
    return j + "]";
}

// The tool strip's parts in the running program (headless): the dial's arithmetic, the order of
// the recent tools, the undo buttons following the undo ring, and the floating paste's guards
// (nothing to paste, a copy buffer replaced during the paste, the current layer changed, twenty
// layers, a save while it is open, running out of memory, and the keys that end it).
#include "document/mox_file.h"
#include "document/view/mox_file_canvas.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/widgets/g_common_button.h"
#include "image/dib_core.h"
#include "image/regions/rgn_shape.h"
#include "panels/board/mox_board.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/panel_rows.h"
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/strip/tool_buttons.h"
#include "shell/strip/tool_canvas.h"
#include "shell/strip/tool_paste.h"
#include "shell/strip/tool_recent.h"
#include "tests/support/running_program.h"

#include <string>
#include <vector>

namespace {

// The dial's slider positions, the view's rotation and the signed angle the dial shows.
struct dial_row {
    int position, rotation, shown;
};
const dial_row dial_rows[] = {{0, 180, -180}, {1, 195, -165}, {11, 345, -15}, {12, 0, 0},
                              {13, 15, 15},   {18, 90, 90},   {6, 270, -90},  {24, 180, 180}};

TEST(view_dial, positions_and_rotations_correspond) {
    for (const dial_row& r : dial_rows) {
        SCOPED_TRACE(r.position);
        EXPECT_EQ(dial_rotation_of(r.position), r.rotation);
        if (r.position != 24) {
            EXPECT_EQ(dial_position_of(r.rotation), r.position);
        }
    }
    EXPECT_EQ(DIAL_POSITIONS, 25);
    EXPECT_EQ(dial_position_of(-15), 11);
    EXPECT_EQ(dial_position_of(374), 12);
}

void press_key(int vk) {
    platform_input_key(vk, true, "");
    platform_input_key(vk, false, "");
    running_shell_test::pump();
}

void chord(int held, int vk) {
    platform_input_key(held, true, "");
    platform_input_key(vk, true, "");
    platform_input_key(vk, false, "");
    platform_input_key(held, false, "");
    running_shell_test::pump();
}

class strip_parts : public running_shell_test {
protected:
    void SetUp() override {
        running_shell_test::SetUp();
        tool = get_tool_panel();
        doc = g_core.document;
        ASSERT_NE(tool, nullptr);
        ASSERT_EQ(tool->created, 1);
        ASSERT_NE(doc, nullptr);
    }
    void click(const app_common_button* b) {
        RECT r;
        b->get_rect(&r);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        platform_input_move(x, y);
        platform_input_button(x, y, 0, true);
        platform_input_button(x, y, 0, false);
        pump();
        // The next press is no double click.
        platform_clock_advance(600);
    }
    // A red square on a transparent second layer, selected and copied.
    void copy_red_square() {
        ASSERT_EQ(doc->data->add_layer(false), 1);
        rgn* r = rgn_create_rect(100, 140, 50, 90);
        doc->set_selection(r);
        rgn_free(r);
        g_params.fore_colour.colour = RGB(220, 0, 0);
        doc->fill_selection(RGB(220, 0, 0), 1.0f);
        ASSERT_EQ(doc->copy(), 1);
    }
    DWORD argb(int layer, int x, int y) { return layer_bitmap_get_argb(doc->data->layer_bitmap(layer), x, y); }
    // Drags the open paste's move button by (dx, dy) screen pixels, as a user moves the pasted
    // pixels; where they went in the document (the offset of the pasted region) comes back.
    POINT drag_paste(int dx, int dy) {
        mox_tool_paste* paste = tool->paste;
        if (!paste || !paste->region) return POINT{0, 0};
        const LONG region_x = paste->region->x, region_y = paste->region->y;
        RECT r;
        paste->buttons[0]->get_rect(&r);
        LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        canvas_area_to_screen(&x, &y);
        platform_input_move(x, y);
        platform_input_button(x, y, 0, true);
        pump();
        for (int step = 1; step <= 4; ++step) {
            platform_input_move(x + dx * step / 4, y + dy * step / 4);
            pump();
        }
        platform_input_button(x + dx, y + dy, 0, false);
        pump();
        platform_clock_advance(600);
        return tool->paste && tool->paste->region
                   ? POINT{tool->paste->region->x - region_x, tool->paste->region->y - region_y}
                   : POINT{0, 0};
    }

    mox_tool* tool = nullptr;
    mox_file* doc = nullptr;
};

// The angle the open dial shows, asked of the dial: after its slider is set, and after the view
// is turned elsewhere (180 degrees puts the slider at its left end, -180).
TEST_F(strip_parts, the_dial_shows_the_angle_of_its_slider_and_of_the_view) {
    ASSERT_NE(tool->canvas, nullptr);
    tool->canvas->select_tool(mox_tool_canvas::ROTATE, g_env.main_hwnd);
    pump();
    auto* dial = dynamic_cast<mox_tool_canvas_rotate*>(tool->canvas->tool);
    ASSERT_NE(dial, nullptr);
    ASSERT_NE(dial->roll, nullptr);
    EXPECT_EQ(dial->shown_angle(), 0);
    for (const dial_row& r : dial_rows) {
        SCOPED_TRACE(r.position);
        dial->roll->set_position(r.position);
        EXPECT_EQ(dial->shown_angle(), r.shown);
        doc->view->set_rotation(r.rotation == 0 ? 90 : 0);
        dial->on_notify(g_env.main_hwnd, NOTIFY_VIEW, 0);
        doc->view->set_rotation(r.rotation);
        dial->on_notify(g_env.main_hwnd, NOTIFY_VIEW, 0);
        EXPECT_EQ(dial->shown_angle(), r.rotation == 180 ? -180 : r.shown);
    }
    doc->view->set_rotation(0);
    tool->canvas->select_tool(-1, g_env.main_hwnd);
}

TEST_F(strip_parts, the_recent_tools_keep_the_last_three_in_order) {
    mox_tool_recent* strip = get_recent_strip();
    ASSERT_NE(strip, nullptr);
    struct step {
        int item;                  // paint tab, group 0 (the pens)
        std::vector<int> expected; // items, most recent first
    };
    const std::vector<step> steps = {{0, {0}},       {1, {1, 0}},    {2, {2, 1, 0}}, {3, {3, 2, 1}},
                                     {2, {2, 3, 1}}, {2, {2, 3, 1}}, {1, {1, 2, 3}}, {5, {5, 1, 2}}};
    for (size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE(n);
        add_recent_tool("PAINT_PEN_BUT0", 0, 0, steps[n].item);
        ASSERT_EQ(strip->count, static_cast<int>(steps[n].expected.size()));
        for (int i = 0; i < strip->count; ++i) {
            EXPECT_EQ(strip->entries[i].item, steps[n].expected[i]);
            ASSERT_NE(strip->entries[i].button, nullptr);
            RECT r, body;
            strip->entries[i].button->get_rect(&r);
            strip->get_rect(&body);
            EXPECT_EQ(r.left - body.left, 4 + 27 * i);
        }
    }
    // The icon names of the three tabs.
    char name[64];
    mox_tool_recent::icon_name(0, 3, 7, name);
    EXPECT_STREQ(name, "Renum\\recent\\p0307.jpg");
    mox_tool_recent::icon_name(1, 2, 4, name);
    EXPECT_STREQ(name, "Renum\\recent\\d0204.jpg");
    mox_tool_recent::icon_name(2, 1, 11, name);
    EXPECT_STREQ(name, "Renum\\recent\\l0100.jpg");
    mox_tool_recent::icon_name(2, 4, 11, name);
    EXPECT_STREQ(name, "Renum\\recent\\l0401.jpg");
    // Pressing an entry opens its page on the board.
    click(strip->entries[1].button);
    mox_board* board = get_board_panel();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->list, nullptr);
    ASSERT_NE(board->list->open_group, nullptr);
    EXPECT_EQ(board->list->open_group->selected_item, 1);
}

// Every page the board offers has the icon its recent-tools entry shows: each group of each tab
// is opened and each of its shown items' icons loads from the stock tree.
TEST_F(strip_parts, every_page_of_the_board_has_its_recent_tools_icon) {
    mox_board* board = get_board_panel();
    ASSERT_NE(board, nullptr);
    int checked = 0;
    for (int tab = 0; tab < mox_board::tab_count; ++tab) {
        board->select_tab(tab, -1, -1);
        ASSERT_NE(board->list, nullptr) << tab;
        const int groups = board->list->item_count();
        EXPECT_GT(groups, 0) << tab;
        for (int group = 0; group < groups; ++group) {
            board->select_tab(tab, group, -1);
            mox_fun_class* open = board->list ? board->list->open_group : nullptr;
            std::vector<int> items;
            if (open && open->item_count() > 0) {
                const fun_item* rows = open->item_table();
                for (int item = 0; item < open->item_count(); ++item)
                    if (!rows || rows[item].state != -1) items.push_back(item);
            } else {
                items.push_back(0); // a group without items stands for its one page
            }
            for (const int item : items) {
                char name[64];
                mox_tool_recent::icon_name(tab, group, item, name);
                dib* icon = load_skin_picture(name, 0);
                EXPECT_NE(icon, nullptr) << name;
                if (icon) {
                    EXPECT_EQ(dib_width(icon), 24) << name;
                    EXPECT_EQ(dib_height(icon), 18) << name;
                    dib_free(icon);
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 40);
}

TEST_F(strip_parts, the_undo_buttons_follow_the_undo_ring) {
    mox_tool_shortcut* shortcut = tool->shortcut;
    auto states = [&] {
        return std::to_string(shortcut->buttons[0]->state) + std::to_string(shortcut->buttons[1]->state);
    };
    EXPECT_EQ(states(), "22");
    // Two changes: undo on, redo off.
    const DWORD white = layer_bitmap_get_argb(doc->current_layer_bitmap(), 10, 10);
    doc->push_undo(UNDO_CURRENT_LAYER);
    doc->fill_selection(RGB(0, 0, 200), 1.0f);
    const DWORD filled = layer_bitmap_get_argb(doc->current_layer_bitmap(), 10, 10);
    ASSERT_NE(filled, white);
    doc->push_undo(UNDO_CURRENT_LAYER);
    doc->fill_selection(RGB(0, 200, 0), 1.0f);
    notify_dispatch(window);
    EXPECT_EQ(states(), "02");
    // The undo button undoes one: both on.
    click(shortcut->buttons[0]);
    EXPECT_EQ(states(), "00");
    EXPECT_EQ(layer_bitmap_get_argb(doc->current_layer_bitmap(), 10, 10), filled);
    // Undone to the start: undo off, redo on; the redo button redoes.
    click(shortcut->buttons[0]);
    EXPECT_EQ(states(), "20");
    EXPECT_EQ(layer_bitmap_get_argb(doc->current_layer_bitmap(), 10, 10), white);
    click(shortcut->buttons[1]);
    EXPECT_EQ(states(), "00");
    EXPECT_EQ(layer_bitmap_get_argb(doc->current_layer_bitmap(), 10, 10), filled);
    click(shortcut->buttons[0]);
    EXPECT_EQ(states(), "20");
    // A disabled button does nothing.
    click(shortcut->buttons[0]);
    EXPECT_EQ(states(), "20");
}

TEST_F(strip_parts, nothing_to_paste_changes_nothing) {
    const LONG cursor = doc->undo_steps->cursor, oldest = doc->undo_steps->oldest;
    const int layers = doc->data->count;
    EXPECT_EQ(tool->start_paste(), 0);
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
    EXPECT_EQ(doc->data->count, layers);
    EXPECT_EQ(doc->undo_steps->cursor, cursor);
    EXPECT_EQ(doc->undo_steps->oldest, oldest);
}

TEST_F(strip_parts, the_paste_keeps_its_own_copy_and_its_own_layer) {
    copy_red_square();
    const int layers = doc->data->count;
    const DWORD before = argb(1, 150, 60);
    ASSERT_EQ(tool->start_paste(), 1);
    ASSERT_EQ(g_core.tool_mode, TOOL_MODE_PASTE);
    ASSERT_EQ(doc->data->count, layers + 1);
    // The copy buffer is replaced by other pixels (the white bottom layer's) and the current
    // layer changed: dragging the paste's move button still draws the red copy where it went,
    // and nothing stays where it was; cancel removes the working layer, not the current one.
    doc->data->current = 0;
    ASSERT_EQ(doc->copy(), 1);
    const POINT moved = drag_paste(60, 16);
    ASSERT_GE(moved.x, 45); // clear of where the square was
    ASSERT_NE(tool->paste, nullptr);
    const int working = doc->working_layer_index();
    ASSERT_GE(working, 0);
    EXPECT_EQ(argb(working, 100 + moved.x + 5, 50 + moved.y + 5) & 0xFFFFFF, 0x0000DCu);
    EXPECT_EQ(argb(working, 100 + moved.x + 35, 50 + moved.y + 35) & 0xFFFFFF, 0x0000DCu);
    EXPECT_EQ(argb(working, 120, 70) >> 24, 0u);
    press_key(VK_ESCAPE);
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
    EXPECT_EQ(tool->paste, nullptr);
    EXPECT_EQ(doc->data->count, layers);
    EXPECT_EQ(argb(1, 150, 60), before);
    // Cancel with the copy buffer emptied meanwhile still removes the working layer.
    doc->data->current = 1;
    ASSERT_EQ(doc->copy(), 1);
    ASSERT_EQ(tool->start_paste(), 1);
    copy_buffer_clear(doc->copy_buffer);
    press_key(VK_DELETE);
    EXPECT_EQ(doc->data->count, layers);
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
}

TEST_F(strip_parts, only_the_keys_meant_end_a_paste) {
    copy_red_square();
    const int layers = doc->data->count;
    struct row {
        int held, key;
        int ends; // 0 stays, 1 commits, 2 cancels
    };
    for (const row& r :
         {row{VK_CONTROL, 0x64, 0}, row{VK_CONTROL, 0x78, 0}, row{0, 'D', 0}, row{0, 'X', 0}, row{VK_CONTROL, 'D', 1},
          row{VK_CONTROL, 'X', 2}, row{0, VK_RETURN, 1}, row{0, VK_ESCAPE, 2}, row{0, VK_DELETE, 2}}) {
        SCOPED_TRACE(r.key);
        if (!tool->paste) {
            ASSERT_EQ(tool->start_paste(), 1);
        }
        ASSERT_EQ(doc->data->count, layers + 1);
        if (r.held) {
            chord(r.held, r.key);
        } else {
            press_key(r.key);
        }
        EXPECT_EQ(g_core.tool_mode, r.ends ? TOOL_MODE_NORMAL : TOOL_MODE_PASTE);
        EXPECT_EQ(doc->data->count, r.ends ? layers : layers + 1);
    }
}

// Every file written while a paste is open at twenty layers holds twenty: the working layer
// is never written. Each file is read by a reader of its own.
TEST_F(strip_parts, a_paste_at_twenty_layers_uses_a_twenty_first_and_every_save_writes_twenty) {
    copy_red_square();
    while (doc->data->count < DOCUMENT_MAX_LAYERS) ASSERT_EQ(doc->data->add_layer(false), 1);
    doc->data->current = 1;
    ASSERT_EQ(tool->start_paste(), 1);
    EXPECT_EQ(doc->data->count, DOCUMENT_MAX_LAYERS + 1);
    const std::string moxtool = "'" + build_dir() + "/bin/moxtool' ";
    struct row {
        const char* file;
        std::string reader;   // the file's path is appended
        const char* expected; // in the reader's output
    };
    for (const row& r : {row{"during.mox", moxtool + "mox info", "layers 20\n"},
                         row{"during.psd", moxtool + "psd info", "layers 20\n"},
                         // ImageMagick: the merged picture and then one image per layer.
                         row{"during.psd", "identify -format '%n\\n'", "21\n"}}) {
        SCOPED_TRACE(r.reader);
        const std::string path = folder_.file(r.file);
        const bool is_mox = std::string(r.file).ends_with(".mox");
        ASSERT_EQ(is_mox ? doc->save(path.c_str()) : doc->export_document(path.c_str(), false), 1) << doc->last_error();
        EXPECT_EQ(doc->data->count, DOCUMENT_MAX_LAYERS + 1);
        EXPECT_EQ(g_core.tool_mode, TOOL_MODE_PASTE);
        std::string info;
        ASSERT_EQ(run_command(r.reader + " '" + path + "'", &info), 0) << info;
        EXPECT_NE(info.find(r.expected), std::string::npos) << info;
    }
    // Moved clear of the square it was copied from and committed: the copy is merged into the
    // layer below where it went (a working layer dropped instead would leave only the square).
    const POINT moved = drag_paste(60, 16);
    ASSERT_GE(moved.x, 45);
    EXPECT_EQ(argb(1, 100 + moved.x + 20, 50 + moved.y + 20) >> 24, 0u) << "not yet merged";
    press_key(VK_RETURN);
    EXPECT_EQ(doc->data->count, DOCUMENT_MAX_LAYERS);
    EXPECT_EQ(doc->working_layer_index(), -1);
    EXPECT_EQ(argb(1, 120, 70) & 0xFFFFFF, 0x0000DCu);
    EXPECT_EQ(argb(1, 100 + moved.x + 20, 50 + moved.y + 20) & 0xFFFFFF, 0x0000DCu);
}

// A paste whose allocations run out at any point, before or after its undo step was pushed
// (the working layer cannot be made), leaves the document as it was: no working layer, the
// same layers, pixels and selection, and an undo step (when one was pushed) that gives back
// that same state.
TEST_F(strip_parts, a_paste_that_runs_out_of_memory_anywhere_leaves_the_document_as_it_was) {
    copy_red_square();
    const int layers = doc->data->count, current = doc->data->current;
    auto pixels = [&] {
        std::string all;
        for (int i = 0; i < doc->data->count; ++i) {
            const layer_bitmap* b = doc->data->layer_bitmap(i);
            all.append(reinterpret_cast<const char*>(b->image_bits), dib_stride_for(b->width, 24) * size_t(b->height));
            if (b->alpha_bits)
                all.append(reinterpret_cast<const char*>(b->alpha_bits),
                           dib_stride_for(b->width, 8) * size_t(b->height));
        }
        return all;
    };
    auto selected = [&] {
        RECT r{};
        if (!doc->selection()) return std::string("none");
        doc->selection_rect(&r);
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    const std::string before = pixels(), selection = selected();
    ASSERT_EQ(selection, "100,50,140,90");
    auto expect_as_before = [&] {
        EXPECT_EQ(doc->data->count, layers);
        EXPECT_EQ(doc->data->current, current);
        EXPECT_EQ(doc->working_layer_index(), -1);
        EXPECT_EQ(selected(), selection);
        EXPECT_TRUE(pixels() == before);
    };
    int failed_after_the_push = 0, failures = 0;
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        ASSERT_LT(allowed, 1000) << "the paste never succeeded";
        const LONG cursor = doc->undo_steps->cursor;
        mem_fail_after(allowed);
        const int started = tool->start_paste();
        mem_fail_after(-1);
        if (started) break;
        ++failures;
        EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
        EXPECT_EQ(tool->paste, nullptr);
        expect_as_before();
        if (doc->undo_steps->cursor != cursor) {
            ++failed_after_the_push;
            EXPECT_EQ(doc->undo(), 1);
            expect_as_before();
        }
    }
    // Both branches ran: failures before anything was pushed and failures of the working layer.
    EXPECT_GT(failures, failed_after_the_push);
    EXPECT_GT(failed_after_the_push, 0);
    // With memory the same paste works.
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_PASTE);
    EXPECT_EQ(doc->data->count, layers + 1);
    press_key(VK_ESCAPE);
    EXPECT_EQ(doc->data->count, layers);
    EXPECT_TRUE(pixels() == before);
}

TEST_F(strip_parts, the_colour_picker_steps_layers_with_the_bracket_keys_only) {
    ASSERT_EQ(doc->data->add_layer(false), 1);
    ASSERT_EQ(doc->data->add_layer(false), 1);
    doc->data->current = 2;
    tool->start_colour_pick();
    ASSERT_EQ(g_core.tool_mode, TOOL_MODE_PICK_COLOUR);
    platform_input_key(VK_MENU, true, "");
    press_key(0x5D); // the Apps key is no bracket
    EXPECT_EQ(doc->data->current, 2);
    press_key(0xDD); // ] wraps past the top
    EXPECT_EQ(doc->data->current, 0);
    press_key(0xDB); // [ wraps below the bottom
    EXPECT_EQ(doc->data->current, 2);
    press_key(0xDB);
    EXPECT_EQ(doc->data->current, 1);
    platform_input_key(VK_MENU, false, "");
    pump();
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
    EXPECT_EQ(tool->colour, nullptr);
}

// The logo opens the maker's web address only when the settings name one, through the desktop.
TEST_F(strip_parts, the_logo_opens_only_a_configured_web_address) {
    ASSERT_EQ(tool->logo->created, 1);
    click(tool->logo->button);
    EXPECT_TRUE(platform_headless_launches().empty());
    copy_bounded(g_env.web_host, sizeof g_env.web_host, "www.example.org");
    click(tool->logo->button);
    ASSERT_EQ(platform_headless_launches().size(), 1u);
    EXPECT_EQ(platform_headless_launches()[0], "http://www.example.org");
    // Its hint, and the hints of the other buttons with their keys.
    char key[64] = {};
    int hx = 0, hy = 0, greyed = 0;
    RECT r;
    tool->logo->button->get_rect(&r);
    ASSERT_EQ(tool->hint_hit_test(r.left + 2, r.top + 2, &hx, &hy, key, &greyed, nullptr), 1);
    EXPECT_STREQ(key, "tool_logo");
    EXPECT_EQ(hy, r.bottom + 2);
    tool->hwnd->buttons[2]->get_rect(&r);
    ASSERT_EQ(tool->hint_hit_test(r.left + 2, r.top + 2, &hx, &hy, key, &greyed, nullptr), 1);
    EXPECT_STREQ(key, "tool_hwnd_but2");
    tool->shortcut->buttons[1]->get_rect(&r);
    ASSERT_EQ(tool->hint_hit_test(r.left + 2, r.top + 2, &hx, &hy, key, &greyed, nullptr), 1);
    EXPECT_STREQ(key, "tool_shortcut_but1");
    EXPECT_EQ(greyed, 1);
    tool->canvas->buttons[3]->get_rect(&r);
    ASSERT_EQ(tool->hint_hit_test(r.left + 2, r.top + 2, &hx, &hy, key, &greyed, nullptr), 1);
    EXPECT_STREQ(key, "tool_canvas_but3");
}

} // namespace

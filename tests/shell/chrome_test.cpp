// The image cursor, the tooltip and the info bar in the running program (headless): the cursor
// drawn into the frame over the document with the system cursor hidden there and shown again in
// balance, the tooltip's delay and its place inside the window, the info bar's stack and
// scrolling.
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "image/dib_core.h"
#include "image/dib_strip.h"
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/chrome/mox_info.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/startup/shell_entry.h"
#include "tests/support/running_program.h"

#include <string>

namespace {

constexpr int screen_w = 1280, screen_h = 800;
// The 800 x 600 document lies centred at zoom 1.
constexpr int doc_x = 240, doc_y = 100;

// Lets the virtual clock run, firing the timers on the way.
void wait_ms(int ms) {
    for (int t = 0; t < ms; t += 10) {
        platform_clock_advance(10);
        running_shell_test::pump();
    }
}

class chrome : public running_shell_test {
protected:
    void SetUp() override {
        running_shell_test::SetUp();
        ASSERT_NE(g_core.cursor, nullptr);
    }
    void move(int x, int y) {
        platform_input_move(x, y);
        pump();
    }
    uint32_t pixel(int x, int y) {
        UpdateWindow(window);
        int w = 0, h = 0;
        const uint32_t* pixels = nullptr;
        if (!platform_window_pixels(window, &w, &h, &pixels) || x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
        return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
    }
    // Pixels of the rectangle that are not the document's white.
    int coloured(const RECT& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += pixel(x, y) != 0xFFFFFF ? 1 : 0;
        return n;
    }
    // The system cursor's display count: 0 while shown, -1 while hidden (read without changing it).
    int display_count() {
        const int count = ShowCursor(TRUE) - 1;
        ShowCursor(FALSE);
        return count;
    }
};

TEST_F(chrome, the_image_cursor_is_drawn_over_the_document_and_the_system_cursor_hidden_there) {
    mox_cursor* cursor = g_core.cursor;
    cursor->select_board_cursor(window, 4); // pen0: hot spot (1, 28)
    ASSERT_EQ(cursor->current, 0);
    ASSERT_EQ(cursor->board->loaded, 1);
    const int px = doc_x + 400, py = doc_y + 300;
    move(px, py);
    EXPECT_EQ(cursor->board->shown, 1);
    EXPECT_EQ(g_env.system_cursor_shown, 0);
    EXPECT_EQ(platform_headless_cursor_shape(), 0);
    EXPECT_EQ(display_count(), -1);
    RECT r;
    cursor->current_rect(&r);
    EXPECT_EQ(r.left, px - 1 + cursor->board->mask->box_left);
    EXPECT_GT(coloured(r), 60);
    // The hot spot is where the pointer is: the cursor lies above and right of it.
    EXPECT_LE(r.bottom, py - 28 + 32);
    // Onto a panel (the tool strip): the system cursor at once, and the document white again
    // where the image cursor was.
    move(screen_w / 2, 12);
    EXPECT_EQ(cursor->board->shown, 0);
    EXPECT_EQ(g_env.system_cursor_shown, 1);
    EXPECT_NE(platform_headless_cursor_shape(), 0);
    EXPECT_EQ(coloured(r), 0);
    // Back and forth many times: the display count never drifts.
    for (int i = 0; i < 7; ++i) {
        move(px + i, py);
        move(screen_w / 2, 12);
    }
    EXPECT_EQ(display_count(), 0);
    move(px, py);
    EXPECT_EQ(display_count(), -1);
    // While a button is held the second frame shows.
    EXPECT_EQ(cursor->board->frame(), 0);
    g_env.cursor_clipped = 1;
    EXPECT_EQ(cursor->board->frame(), 1);
    g_env.cursor_clipped = 0;
    // A page without a cursor keeps the system cursor; another tool mode hides the image.
    cursor->select_board_cursor(window, -1);
    move(px + 5, py);
    EXPECT_EQ(g_env.system_cursor_shown, 1);
    cursor->select_board_cursor(window, 4);
    move(px, py);
    EXPECT_EQ(g_env.system_cursor_shown, 0);
    g_core.tool_mode = TOOL_MODE_PASTE;
    move(px + 3, py);
    EXPECT_EQ(g_env.system_cursor_shown, 1);
    EXPECT_EQ(cursor->board->shown, 0);
    g_core.tool_mode = TOOL_MODE_NORMAL;
    // A menu popup open over the document shows the system cursor.
    g_env.menu_open = 1;
    move(px + 4, py);
    EXPECT_EQ(g_env.system_cursor_shown, 1);
    g_env.menu_open = 0;
    EXPECT_EQ(display_count(), 0);
}

TEST_F(chrome, the_scale_cursor_shows_its_ctrl_frames_while_ctrl_is_held) {
    mox_cursor* cursor = g_core.cursor;
    cursor->select_tool(window, 2); // scale: four frames
    ASSERT_EQ(cursor->current, 1);
    ASSERT_EQ(cursor->tool->frames, 4);
    move(doc_x + 300, doc_y + 200);
    ASSERT_EQ(cursor->tool->shown, 1);
    EXPECT_EQ(cursor->tool->frame(), 0);
    platform_input_key(VK_CONTROL, true, "");
    pump();
    EXPECT_EQ(cursor->tool->frame(), 2);
    g_env.cursor_clipped = 1;
    EXPECT_EQ(cursor->tool->frame(), 3);
    g_env.cursor_clipped = 0;
    platform_input_key(VK_CONTROL, false, "");
    pump();
    EXPECT_EQ(cursor->tool->frame(), 0);
    // Ending the tool gives the board's cursor back at once, where the pointer is: the open
    // page's cursor over the document, or the system cursor when the page has none.
    cursor->clear_tool(window);
    EXPECT_EQ(cursor->current, 0);
    EXPECT_EQ(cursor->board->shown, cursor->board->loaded);
    EXPECT_EQ(g_env.system_cursor_shown, cursor->board->shown ? 0 : 1);
    EXPECT_EQ(display_count(), cursor->board->shown ? -1 : 0);
    cursor->select_board_cursor(window, -1);
    move(doc_x + 301, doc_y + 200);
    EXPECT_EQ(g_env.system_cursor_shown, 1);
    EXPECT_EQ(display_count(), 0);
}

TEST_F(chrome, the_tooltip_waits_half_a_second_and_stays_inside_the_window) {
    mox_hotspot* tip = g_core.hotspot;
    app_win* layer = g_core.win_manager->find(PANEL_LAYER);
    ASSERT_NE(layer, nullptr);
    RECT hide{};
    layer->body->hide_button->get_rect(&hide);
    const int hx = (hide.left + hide.right) / 2, hy = (hide.top + hide.bottom) / 2;
    move(hx, hy);
    EXPECT_STREQ(tip->text, "Hide this panel");
    EXPECT_EQ(tip->owner, PANEL_LAYER);
    EXPECT_EQ(tip->shown, 0);
    wait_ms(300);
    EXPECT_EQ(tip->shown, 0);
    // Resting on the same button does not start the delay again.
    move(hx + 1, hy);
    wait_ms(250);
    EXPECT_EQ(tip->shown, 1);
    RECT box;
    tip->box_rect(&box);
    // The box is on the frame: its pale fill inside the raised edges.
    EXPECT_EQ(pixel(box.left + 3, box.bottom - 4), 0xF6F1CFu);
    // A press hides it (and here closes the panel, which slides to the right edge).
    platform_input_button(hx, hy, 0, true);
    pump();
    EXPECT_EQ(tip->text[0], 0);
    platform_input_button(hx, hy, 0, false);
    pump();
    wait_ms(600);
    // The layer panel slid away to the right edge: its button's hint is pushed inside.
    layer->body->hide_button->get_rect(&hide);
    ASSERT_GT(hide.right, screen_w - 20);
    move(screen_w - 4, (hide.top + hide.bottom) / 2);
    EXPECT_STREQ(tip->text, "Show this panel");
    wait_ms(600);
    EXPECT_EQ(tip->shown, 1);
    tip->box_rect(&box);
    EXPECT_EQ(box.right, screen_w);
    EXPECT_GE(box.left, 0);
    // A hint at the bottom edge: the leaf panel's button; the box is pushed up inside.
    app_win* leaf = g_core.win_manager->find(PANEL_ENUM);
    ASSERT_NE(leaf, nullptr);
    leaf->body->hide_button->get_rect(&hide);
    move((hide.left + hide.right) / 2, hide.bottom - 2);
    wait_ms(600);
    ASSERT_EQ(tip->shown, 1);
    tip->box_rect(&box);
    EXPECT_LE(box.bottom, screen_h);
    EXPECT_GE(box.top, 0);
    EXPECT_EQ(box.bottom, screen_h);
    // Off every hint it goes; while a menu is open none is taken.
    move(doc_x + 400, doc_y + 300);
    EXPECT_EQ(tip->text[0], 0);
    g_env.menu_open = 1;
    move(hx, hy);
    EXPECT_EQ(tip->text[0], 0);
    g_env.menu_open = 0;
}

TEST_F(chrome, the_info_bar_stacks_messages_and_scrolls_a_long_name) {
    mox_info* info = get_info_line();
    ASSERT_NE(info, nullptr);
    // The tool page open at start (the pen page) has its own text on top: it goes with the page.
    mox_board* board = get_board_panel();
    if (board && board->list && board->list->open_group) board->list->open_group->attach_leaf(nullptr, 1);
    EXPECT_STREQ(info->top(), "MOX_INFO_DEFAULT");
    EXPECT_EQ(std::string(info->shown_text()), "Untitled — 800 × 600 pixels — zoom 100%");
    set_status_text("canvas_scale");
    EXPECT_EQ(std::string(info->shown_text()), "Click to zoom in; hold Ctrl and click to zoom out");
    // A change to the document is not shown while another message is on top.
    g_core.document->set_path("/tmp/elsewhere.mox");
    notify_post(NOTIFY_DOC_INFO, 0);
    notify_dispatch(window);
    EXPECT_EQ(std::string(info->shown_text()), "Click to zoom in; hold Ctrl and click to zoom out");
    set_status_text("no_such_key");
    EXPECT_EQ(std::string(info->shown_text()), "");
    set_status_text(nullptr);
    set_status_text(nullptr);
    EXPECT_EQ(std::string(info->shown_text()), "elsewhere — 800 × 600 pixels — zoom 100%");
    // The document's line is never popped.
    EXPECT_EQ(info->pop(), 0);
    EXPECT_STREQ(info->top(), "MOX_INFO_DEFAULT");
    // A short line does not scroll.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(info->on_timer(window), 0);
    EXPECT_EQ(info->scroll, 0);
    // A long name scrolls 20 pixels every tenth tick and comes back in from the right edge.
    g_core.document->set_path("/tmp/a_document_whose_name_is_far_too_long_for_the_strip_of_the_info_bar.mox");
    notify_post(NOTIFY_DOC_INFO, 0);
    notify_dispatch(window);
    ASSERT_GT(info->text_width, info->width);
    int moved = 0;
    for (int i = 0; i < 9; ++i) moved += info->on_timer(window);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(info->on_timer(window), 1);
    EXPECT_EQ(info->scroll, 20);
    int steps = 1;
    while (info->scroll > 0 && steps < 1000) {
        for (int i = 0; i < 10; ++i) info->on_timer(window);
        ++steps;
    }
    EXPECT_EQ(info->scroll, -info->width);
    EXPECT_EQ(steps, (info->text_width + 20) / 20 + 1);
    // Through the timer of the running program: half a second is one step.
    const int before = info->scroll;
    wait_ms(500);
    EXPECT_EQ(info->scroll, before + 20);
}

// A change too large to keep its undo step goes on without one, and the user is told once per
// document by a message box, after the pointer is let go; a new document may tell again.
TEST_F(chrome, a_change_too_large_to_undo_is_told_once_per_document) {
    mox_file* doc = g_core.document;
    int left = 0;
    while (platform_take_dialog_answer(&left)) {
    }
    // A machine of 4 MB keeps at most 1 MB of undo steps: a change of every pixel of an 800 x
    // 600 layer does not fit once it is finished.
    mem_pretend_machine(4u << 20, 4u << 20);
    ASSERT_EQ(doc->new_document(800, 600), 1);
    auto told = [&] {
        // The answer is taken when the box is shown; an answer left over means no box.
        platform_queue_dialog_answer(IDOK);
        platform_input_key(VK_SHIFT, true, nullptr);
        platform_input_key(VK_SHIFT, false, nullptr);
        pump();
        const bool shown = !platform_take_dialog_answer(&left);
        while (platform_take_dialog_answer(&left)) {
        }
        return shown;
    };
    BYTE shade = 10;
    auto change_every_pixel = [&] {
        EXPECT_EQ(doc->push_undo(UNDO_CURRENT_LAYER), 1);
        layer_bitmap_clear(doc->current_layer_bitmap(), shade, 20, 30);
        shade += 10;
        doc->settle_changes();
        EXPECT_EQ(doc->undo_steps->oldest, -1) << "the change keeps no step";
    };
    EXPECT_FALSE(told()) << "nothing was dropped yet";
    change_every_pixel();
    EXPECT_TRUE(told());
    change_every_pixel();
    EXPECT_FALSE(told()) << "once per document";
    ASSERT_EQ(doc->new_document(800, 600), 1);
    change_every_pixel();
    EXPECT_TRUE(told()) << "a new document tells again";
    mem_pretend_machine(0, 0);
}

} // namespace

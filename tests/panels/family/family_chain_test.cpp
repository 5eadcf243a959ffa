// The canvas event chain in the running program: first takers and broadcasts, the tool-mode
// gate, timers, notifications that close groups and leaves, close requests, and panels deleted
// while an event runs.
#include "document/mox_file.h"
#include "framework/widgets/g_common_button.h"
#include "panels/board/mox_board.h"
#include "panels/family/mox_item_pages.h"
#include "panels/family/shell_links.h"
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "tests/panels/panel_fixture.h"

namespace {

using chain = panel_test;

TEST_F(chain, a_press_stops_at_the_first_level_that_takes_it_and_moves_reach_every_level) {
    test_tab::remember(0, 0);
    test_tab* tab = install_test_tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->open_group, nullptr);
    ASSERT_NE(tab->open_group->open_leaf, nullptr);
    const POINT p = canvas_point();
    struct row {
        chain_takers takers;
        bool group_sees, leaf_sees;
    };
    for (const row& r : {row{{0, 0, 0}, true, true}, row{{0, 1, 0}, true, false}, row{{1, 0, 0}, false, false}}) {
        g_takers = r.takers;
        g_panel_log.clear();
        press(p.x, p.y);
        move(p.x + 5, p.y + 5);
        release(p.x + 5, p.y + 5);
        wait(1000); // the next press is not a double click
        EXPECT_TRUE(logged("tab down"));
        EXPECT_EQ(logged("group down"), r.group_sees);
        EXPECT_EQ(logged("leaf down"), r.leaf_sees);
        // The tab reports a change on every move, and the move still reaches the levels below.
        EXPECT_TRUE(logged("tab move"));
        EXPECT_TRUE(logged("group move"));
        EXPECT_TRUE(logged("leaf move"));
    }
}

TEST_F(chain, other_tool_modes_keep_canvas_input_away_but_not_notifications_or_the_canvas_paint) {
    test_tab::remember(0, 0);
    ASSERT_NE(install_test_tab(), nullptr);
    const POINT p = canvas_point();
    for (int mode : {TOOL_MODE_VIEW, TOOL_MODE_PASTE, TOOL_MODE_PICK_COLOUR, TOOL_MODE_MACRO_PLAY}) {
        SCOPED_TRACE(mode);
        g_core.tool_mode = mode;
        g_panel_log.clear();
        // The colour picker lives only while Alt is held.
        if (mode == TOOL_MODE_PICK_COLOUR) platform_input_key(VK_MENU, true, "");
        click(p.x, p.y);
        move(p.x + 3, p.y + 3);
        key(VK_F2);
        wait(120);
        notify_post(NOTIFY_BACK_COLOUR, 0);
        drain();
        InvalidateRect(g_env.main_hwnd, nullptr, FALSE);
        pump();
        for (const char* line : {"tab down", "tab move", "leaf down", "leaf move", "leaf key 113", "leaf timer 1"})
            EXPECT_FALSE(logged(line)) << line;
        EXPECT_TRUE(logged("leaf notify 0x20"));
        EXPECT_TRUE(logged("leaf paint"));
        if (mode == TOOL_MODE_PICK_COLOUR) platform_input_key(VK_MENU, false, "");
    }
    g_core.tool_mode = TOOL_MODE_NORMAL;
}

TEST_F(chain, only_timer_1_reaches_the_chain) {
    test_tab::remember(0, 0);
    ASSERT_NE(install_test_tab(), nullptr);
    wait(1100);
    EXPECT_TRUE(logged("group timer 1"));
    EXPECT_TRUE(logged("leaf timer 1"));
    for (const char* line : {"leaf timer 2", "leaf timer 3", "leaf timer 4", "group timer 3"})
        EXPECT_FALSE(logged(line)) << line;
    EXPECT_EQ(board()->on_canvas_timer(TIMER_SELECTION, g_env.main_hwnd), 0);
}

TEST_F(chain, a_close_request_closes_the_leaf_or_a_one_item_group) {
    // Group 0 shows three items: only the leaf closes, the group page stays.
    test_tab::remember(0, 1);
    test_tab* tab = install_test_tab();
    ASSERT_NE(tab->open_group, nullptr);
    ASSERT_NE(tab->open_group->open_leaf, nullptr);
    tab->open_group->open_leaf->request_close();
    drain();
    ASSERT_NE(tab->open_group, nullptr);
    EXPECT_EQ(tab->open_group->open_leaf, nullptr);
    EXPECT_EQ(tab->open_group->selected_item, -1);
    EXPECT_EQ(window_of(PANEL_ENUM)->body->state, BODY_STATE_CLOSED);
    // Group 1 has one item: the whole group closes.
    ASSERT_EQ(tab->select_item(1), 1);
    ASSERT_NE(tab->open_group, nullptr);
    ASSERT_EQ(tab->open_group->select_item(0), 1);
    ASSERT_NE(tab->open_group->open_leaf, nullptr);
    tab->open_group->open_leaf->request_close();
    drain();
    EXPECT_EQ(tab->open_group, nullptr);
    EXPECT_EQ(tab->selected_group, -1);
}

TEST_F(chain, selecting_the_selected_item_again_only_closes_its_leaf) {
    test_tab::remember(0, 1);
    test_tab* tab = install_test_tab();
    mox_fun_class* group = tab->open_group;
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->selected_item, 1);
    g_panel_log.clear();
    EXPECT_EQ(group->select_item(1), 0);
    EXPECT_EQ(group->open_leaf, nullptr);
    EXPECT_FALSE(logged("leaf build 1"));
}

TEST_F(chain, a_group_without_items_shows_its_default_button_and_names_its_leaf_after_the_tab_row) {
    test_tab::remember(2, 0);
    test_tab* tab = install_test_tab();
    mox_fun_class* group = tab->open_group;
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->page, nullptr);
    EXPECT_EQ(group->page->row_count, 1);
    EXPECT_STREQ(group->page->rows[0].image, "Renum\\dbut.jpg");
    EXPECT_EQ(group->page->rows[0].frames, 6);
    ASSERT_NE(group->page->rows[0].button, nullptr);
    EXPECT_EQ(group->page->shows_buttons(), 0);
    ASSERT_NE(group->open_leaf, nullptr);
    EXPECT_STREQ(group->open_leaf->display_name, "PAINT_BUT2");
}

TEST_F(chain, a_change_of_layers_closes_a_group_or_leaf_whose_row_became_unavailable) {
    // Group 7 plays the effects: item 1 is not for a layer with alpha.
    test_tab::remember(7, 1);
    test_tab* tab = install_test_tab();
    ASSERT_NE(tab->open_group, nullptr);
    ASSERT_NE(tab->open_group->open_leaf, nullptr);
    ASSERT_EQ(doc->data->count, 1);
    doc->data->add_layer(false); // posts NOTIFY_LAYERS; the new layer has alpha
    drain();
    ASSERT_NE(tab->open_group, nullptr);
    EXPECT_EQ(tab->open_group->open_leaf, nullptr);
    const g_common_button_enum* b = tab->open_group->page->rows[1].button;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, BUTTON_DISABLED);
}

TEST_F(chain, a_leaf_released_without_a_status_text_pops_nothing) {
    test_leaf::status_key = "paint_rgn_normal";
    test_tab::remember(0, 0);
    test_tab* tab = install_test_tab();
    EXPECT_EQ(panel_status_depth(), 1);
    test_leaf::status_key = nullptr;
    ASSERT_EQ(tab->open_group->select_item(1), 1); // the first leaf pops its text
    EXPECT_EQ(panel_status_depth(), 0);
    // Another page's text stays while a leaf without one is released.
    panel_status_text("other");
    ASSERT_EQ(tab->open_group->select_item(0), 1);
    EXPECT_EQ(panel_status_depth(), 1);
    panel_status_text(nullptr);
}

TEST_F(chain, a_leaf_shows_its_cursor_and_gives_its_tool_to_the_recent_tools_when_it_goes) {
    test_tab::remember(0, 2, -1);
    test_tab* tab = install_test_tab();
    EXPECT_EQ(panel_cursor_row(), 6);
    ASSERT_EQ(tab->open_group->select_item(0), 1);
    char name[128];
    int t = -1, g = -1, i = -1;
    panel_last_recent_tool(name, &t, &g, &i);
    EXPECT_STREQ(name, "T0_2");
    EXPECT_EQ(t, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(panel_cursor_row(), 4);
}

TEST_F(chain, a_panel_deleted_while_a_notification_runs_is_never_touched_again) {
    // The leaf's notification closes the whole tab (and so the leaf itself and its group);
    // the rest of the drain finds nothing of them. The sanitizer watches every access.
    test_tab::remember(0, 0);
    ASSERT_NE(install_test_tab(), nullptr);
    test_leaf::on_next_notify = [] { get_board_panel()->open_tab(1); };
    notify_post(NOTIFY_BACK_COLOUR, 0);
    notify_post(NOTIFY_FORE_COLOUR, 0);
    drain();
    EXPECT_EQ(board()->current_tab, 1);
    EXPECT_EQ(logged_count("leaf notify 0x20"), 1);
    EXPECT_FALSE(logged("leaf notify 0x10"));
    // A leaf that closes its own group from its notification: the group's dispatch stops.
    test_tab::remember(0, 0);
    test_tab* tab = install_test_tab();
    test_leaf::on_next_notify = [] { get_board_panel()->list->attach_group(nullptr); };
    g_panel_log.clear();
    notify_post(NOTIFY_BACK_COLOUR, 0);
    drain();
    EXPECT_EQ(tab->open_group, nullptr);
    ASSERT_EQ(tab->select_item(0), 1);
    EXPECT_NE(tab->open_group, nullptr);
}

TEST_F(chain, a_layer_change_during_a_canvas_drag_reaches_the_leaf_before_the_next_move) {
    test_tab::remember(0, 0);
    ASSERT_NE(install_test_tab(), nullptr);
    doc->data->add_layer(false);
    drain();
    const LONG before = doc->data->current_index();
    const POINT p = canvas_point();
    press(p.x, p.y);
    // Alt+] with the button held on the canvas changes nothing: the pointer is confined.
    platform_input_key(VK_MENU, true, "");
    key(0xDD);
    platform_input_key(VK_MENU, false, "");
    pump();
    EXPECT_EQ(doc->data->current_index(), before);
    // A command deletes the layer during the drag: its notification comes before any move.
    g_panel_log.clear();
    doc->push_undo(0);
    doc->data->delete_current_layer();
    drain(); // as at the end of the command's message
    move(p.x + 10, p.y);
    release(p.x + 10, p.y);
    ASSERT_TRUE(logged("leaf notify 0x200"));
    ASSERT_TRUE(logged("leaf move"));
    size_t notify_at = 0, move_at = 0;
    for (size_t i = 0; i < g_panel_log.size(); ++i) {
        if (g_panel_log[i] == "leaf notify 0x200" && !notify_at) notify_at = i + 1;
        if (g_panel_log[i] == "leaf move" && !move_at) move_at = i + 1;
    }
    EXPECT_LT(notify_at, move_at);
}

} // namespace

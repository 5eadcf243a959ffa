// The board in the running program: tab selection and its buttons, the colour part (swatches,
// swap, opacity roller), the special buttons and the hint line.
#include "document/mox_file.h"
#include "panels/board/mox_board.h"
#include "panels/family/mox_item_pages.h"
#include "panels/tabs/board_tabs.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "tests/panels/panel_fixture.h"

namespace {

// Runs the board inside the program's window, sending it mouse input at the centres of its own
// buttons and reading back its fields, the shared parameters and the hint line. A receiver
// installed for the length of each test counts the opacity and colour notifications, which the
// tests compare with exact numbers. Values written straight into the parameters reach the board
// once a notification is posted and drained, so the tests do both before they look or click.
int g_opacity_posts = 0;
int g_fore_posts = 0, g_back_posts = 0;
// Keys other than these three are let through uncounted, and the result is 0 for all of them.
int count_posts(HWND, DWORD key, DWORD) {
    if (key == NOTIFY_OPACITY) ++g_opacity_posts;
    if (key == NOTIFY_FORE_COLOUR) ++g_fore_posts;
    if (key == NOTIFY_BACK_COLOUR) ++g_back_posts;
    return 0;
}

// The fixture installs the counting receiver after the program is up and takes it out before the
// program goes down.
class board_test : public panel_test {
protected:
    void SetUp() override {
        panel_test::SetUp();
        // The counters are globals and would otherwise carry over from the test before. They are
        // cleared before the receiver starts counting.
        g_opacity_posts = g_fore_posts = g_back_posts = 0;
        notify_set_test_receiver(count_posts);
    }
    void TearDown() override {
        // Removed first, so that whatever the teardown posts no longer reaches the counters.
        notify_set_test_receiver(nullptr);
        panel_test::TearDown();
    }
    // A point of the board body in root-window coordinates.
    POINT on_board(int x, int y) const {
        POINT c = body_corner(PANEL_BOARD);
        return POINT{c.x + x, c.y + y};
    }
    // The button's rectangle is already in the coordinates click and move take, so no panel corner
    // is added.
    POINT centre(const app_common_button& b) const {
        RECT r;
        b.get_rect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

TEST_F(board_test, select_tab_clamps_the_tab_and_remembers_the_group) {
    mox_board* b = board();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->created, 1);
    // Tabs run from 0 to 2: 5 is brought down to 2, and -3 below is brought up to 0.
    b->select_tab(5, 0, 0);
    EXPECT_EQ(b->current_tab, 2);
    b->select_tab(-3, 0, 0);
    EXPECT_EQ(b->current_tab, 0);
    // Group -1 means no group. A page has no meaning without one, so the 4 is dropped and the
    // table remembers page 0.
    b->select_tab(1, -1, 4);
    EXPECT_EQ(b->current_tab, 1);
    ASSERT_NE(b->list, nullptr);
    EXPECT_EQ(tab_selection_table[1].item, -1);
    EXPECT_EQ(tab_selection_table[1].page, 0);
    EXPECT_EQ(b->list->selected_group, -1);
    EXPECT_EQ(b->tab_buttons[1].state, BUTTON_SELECTED);
    EXPECT_EQ(b->tab_buttons[0].state, BUTTON_NORMAL);
}

TEST_F(board_test, a_tab_button_opens_its_tab_and_the_selected_one_does_nothing) {
    mox_board* b = board();
    b->select_tab(0, 0, 0);
    // Kept to compare after the click: the same pointer shows that the tab was not opened anew.
    mox_list_class* paint = b->list;
    ASSERT_NE(paint, nullptr);
    POINT p = centre(b->tab_buttons[0]);
    click(p.x, p.y);
    EXPECT_EQ(b->list, paint); // the selected button refuses the press
    p = centre(b->tab_buttons[2]);
    click(p.x, p.y);
    EXPECT_EQ(b->current_tab, 2);
    EXPECT_EQ(b->tab_buttons[2].state, BUTTON_SELECTED);
    EXPECT_EQ(b->tab_buttons[0].state, BUTTON_NORMAL);
}

TEST_F(board_test, the_tab_buttons_work_after_a_tab_failed_to_open) {
    mox_board* b = board();
    // As after a tab whose page could not be built: no tab object, no current tab.
    b->open_tab(-1);
    ASSERT_EQ(b->list, nullptr);
    // Brings the buttons in line with there being no current tab. One left selected would refuse
    // the press, as the test above shows.
    b->update_tab_buttons();
    const POINT p = centre(b->tab_buttons[1]);
    click(p.x, p.y);
    EXPECT_EQ(b->current_tab, 1);
    EXPECT_NE(b->list, nullptr);
}

TEST_F(board_test, during_a_library_placement_tabs_work_but_the_colour_and_special_parts_do_not) {
    mox_board* b = board();
    b->select_tab(0, 0, 0);
    // Set directly, without starting a placement, since the mode is what this test varies. It is
    // put back at the end.
    g_core.tool_mode = TOOL_MODE_LIBRARY_OP;
    POINT p = centre(b->tab_buttons[1]);
    click(p.x, p.y);
    EXPECT_EQ(b->current_tab, 1);
    const COLORREF fore = g_params.fore_colour.colour;
    // Gives the background a colour of its own, so that a swap going through would show in the
    // foreground.
    g_params.back_colour.colour = 0x123456;
    notify_post(NOTIFY_BACK_COLOUR, 0);
    drain();
    p = centre(b->color->swap);
    click(p.x, p.y);
    EXPECT_EQ(g_params.fore_colour.colour, fore);
    p = centre(b->special->buttons[1]);
    // Looked at while the mouse is still down, when an accepted press would show as the selected
    // state.
    press(p.x, p.y);
    EXPECT_NE(b->special->buttons[1].state, BUTTON_SELECTED);
    release(p.x, p.y);
    // The mode is global and would block the colour and special parts for later tests. The checks
    // above are EXPECTs, so a failure still gets here.
    g_core.tool_mode = TOOL_MODE_NORMAL;
}

TEST_F(board_test, the_swap_button_exchanges_the_colours_and_announces_both_even_when_equal) {
    mox_board* b = board();
    // Four picker values go with the colour. The swap has to move the whole record, which the
    // check for picker value 5 in the foreground shows.
    g_params.fore_colour = colour_record{{1, 2, 3, 4}, RGB(10, 20, 30)};
    g_params.back_colour = colour_record{{5, 6, 7, 8}, RGB(200, 210, 220)};
    notify_post(NOTIFY_FORE_COLOUR, 0);
    notify_post(NOTIFY_BACK_COLOUR, 0);
    drain();
    EXPECT_EQ(b->color->foreground, RGB(10, 20, 30));
    // The two notifications posted above were counted too; from here on the counts are the swap's
    // own.
    g_fore_posts = g_back_posts = 0;
    const POINT p = centre(b->color->swap);
    click(p.x, p.y);
    EXPECT_EQ(g_params.fore_colour.colour, RGB(200, 210, 220));
    EXPECT_EQ(g_params.fore_colour.picker[0], 5);
    EXPECT_EQ(g_params.back_colour.colour, RGB(10, 20, 30));
    EXPECT_EQ(b->color->foreground, RGB(200, 210, 220));
    EXPECT_EQ(b->color->background, RGB(10, 20, 30));
    EXPECT_EQ(g_fore_posts, 1);
    EXPECT_EQ(g_back_posts, 1);
    // Equal colours: both announced all the same.
    g_params.back_colour = g_params.fore_colour;
    // The pause keeps a second click at the same point from being paired with the first as a
    // double click.
    wait(600);
    click(p.x, p.y);
    // The counts were not cleared in between: one from the first swap and one from this.
    EXPECT_EQ(g_fore_posts, 2);
    EXPECT_EQ(g_back_posts, 2);
}

TEST_F(board_test, dragging_the_opacity_roller_announces_every_stored_change_and_the_release) {
    mox_board* b = board();
    ASSERT_FLOAT_EQ(g_params.opacity, 1.0f);
    RECT thumb;
    b->color->roll.get_thumb_rect(&thumb);
    const int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
    press(x, y);
    EXPECT_EQ(g_opacity_posts, 0); // grabbing the thumb changes nothing
    move(x - 20, y);
    move(x - 40, y);
    // Repeats the last position, so the stored opacity stays the same and nothing is posted: three
    // moves, two notifications.
    move(x - 40, y);
    EXPECT_EQ(g_opacity_posts, 2);
    release(x - 40, y);
    // The release posts once more although the value has not changed since the last move, making 2
    // + 1 = 3.
    EXPECT_EQ(g_opacity_posts, 3);
    EXPECT_LT(g_params.opacity, 0.7f);
    // The roller holds the opacity as a whole number in 0..255, rounded to the nearest: 0.5 x 255
    // + 0.5 = 128.
    EXPECT_EQ(b->color->roll.get_first(), int(g_params.opacity * 255.0f + 0.5f));
}

TEST_F(board_test, without_a_sound_input_the_recording_button_is_disabled_with_a_greyed_hint) {
    mox_board* b = board();
    ASSERT_EQ(g_params.audio_input_present, 0);
    app_common_button& record = b->special->buttons[0];
    EXPECT_EQ(record.state, BUTTON_DISABLED);
    // A disabled button shows the last of its frames.
    EXPECT_EQ(record.frame, record.frames - 1);
    const POINT p = centre(record);
    press(p.x, p.y);
    EXPECT_EQ(record.state, BUTTON_DISABLED);
    release(p.x, p.y);
    // Style starts at -1, a value neither hint gives, so a hint that failed to set it would be
    // noticed. 1 is the greyed style and 0 the ordinary one.
    int hx = 0, hy = 0, style = -1;
    char text[HINT_TEXT_SIZE] = {};
    ASSERT_EQ(b->hint_hit_test(p.x, p.y, &hx, &hy, text, &style, b->win), 1);
    EXPECT_STREQ(text, "board_spec_but0");
    EXPECT_EQ(style, 1);
    ASSERT_EQ(b->hint_hit_test(centre(b->special->buttons[1]).x, centre(b->special->buttons[1]).y, &hx, &hy, text,
                               &style, b->win),
              1);
    EXPECT_EQ(style, 0);
}

TEST_F(board_test, hovering_a_tab_button_names_it_and_leaving_names_the_open_tool_again) {
    mox_board* b = board();
    // Takes a key and shows the text belonging to it, here "Transform".
    b->display->set_current("PAINT_BUT3");
    EXPECT_STREQ(b->display->shown_text(), "Transform");
    POINT p = centre(b->tab_buttons[2]);
    move(p.x, p.y);
    EXPECT_STREQ(b->display->shown_text(), "Library");
    EXPECT_EQ(b->display->colour, mox_board_display::other_colour);
    // A point away from the tab buttons, so the hover ends and the open tool's name returns.
    move(640, 400);
    EXPECT_STREQ(b->display->shown_text(), "Transform");
    EXPECT_EQ(b->display->colour, mox_board_display::current_colour);
    // Hovering the open tool's own name shows it in the current colour.
    b->display->set_current("BUT0");
    p = centre(b->tab_buttons[0]);
    move(p.x, p.y);
    EXPECT_EQ(b->display->colour, mox_board_display::current_colour);
}

TEST_F(board_test, the_swatch_hints_show_the_colour_values_as_text) {
    mox_board* b = board();
    g_params.fore_colour.colour = RGB(1, 2, 3);
    notify_post(NOTIFY_FORE_COLOUR, 0);
    drain();
    // A point of swatch area 0.
    const RECT s = b->color->swatch_rect;
    const POINT corner = body_corner(PANEL_BOARD);
    bool found = false;
    // The area need not fill the rectangle, so its points are searched row by row; found ends both
    // loops at the first hit.
    for (int y = s.top; y < s.bottom && !found; ++y)
        for (int x = s.left; x < s.right && !found; ++x) {
            if (!b->color->swatch_hit(corner.x + x, corner.y + y, 0)) continue;
            int hx = 0, hy = 0, style = 0;
            char text[HINT_TEXT_SIZE] = {};
            ASSERT_EQ(b->color->hint(corner.x + x, corner.y + y, &hx, &hy, text, &style), 1);
            EXPECT_STREQ(text, "Foreground colour: red 1, green 2, blue 3");
            EXPECT_EQ(style, 10);
            // The hint's place is fixed on the board, 230 right and 182 down from the corner,
            // wherever in the swatch the mouse is.
            EXPECT_EQ(hx, corner.x + 230);
            EXPECT_EQ(hy, corner.y + 182);
            found = true;
        }
    // Without this, a swatch that was never hit would pass with none of the checks in the loop
    // having run.
    EXPECT_TRUE(found);
}

} // namespace

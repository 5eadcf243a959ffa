// The pages of group buttons and item buttons: the start page, scrolling, the gliding group
// buttons, selected and disabled rows, one-item groups and the hovered row's name.
#include "document/mox_file.h"
#include "framework/widgets/g_common_button.h"
#include "panels/board/mox_board.h"
#include "panels/family/mox_item_pages.h"
#include "panels/tabs/board_tabs.h"
#include "program/constants.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "tests/panels/panel_fixture.h"

namespace {

// Pages of buttons are checked in two ways: the start-page rule as a plain calculation on an
// array, and live pages on the fixture's board through pointer input and waits. A test picks a tab
// or installs the test tab, reads the page through the tab's fields, then compares button modes,
// button states and page numbers after a click. With the test tab, remember comes before
// install_test_tab, because the remembered group decides what the tab opens with. Glides take
// time, so arriving or leaving modes are read right after the action and resting modes after a
// wait.
TEST(item_pages, the_start_page_follows_the_remembered_item_and_stays_within_the_pages) {
    struct row {
        int page;
    };
    const row rows[] = {{0}, {0}, {1}, {1}};
    EXPECT_EQ(start_page_of(rows, 4, 2, 2, -1), 1); // page -1: the item's page
    EXPECT_EQ(start_page_of(rows, 4, 2, 0, 5), 1);  // beyond the last page
    EXPECT_EQ(start_page_of(rows, 4, 2, -1, -1), 0);
    EXPECT_EQ(start_page_of(rows, 0, 0, 2, 3), 0);  // no rows
    EXPECT_EQ(start_page_of(rows, 4, 2, 9, -1), 0); // an item that is not a row
}

using pages = panel_test;

// Integer midpoint of the rectangle the button reports at the time of the call; the point does not
// follow a button that moves afterwards.
POINT centre(const app_common_button& b) {
    RECT r;
    b.get_rect(&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(pages, the_paint_tab_glides_its_first_page_in_and_scrolls_to_the_second) {
    mox_board* b = board();
    b->select_tab(0, 0, 0);
    mox_list_page* page = b->list->page;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->page_count, 2);
    EXPECT_EQ(page->current_page, 0);
    // On the first page there is no way up.
    EXPECT_EQ(page->up.state, BUTTON_DISABLED);
    EXPECT_EQ(page->down.state, BUTTON_NORMAL);
    // Rows of both pages have their buttons from the start: 0 to 3 belong to page 0 and glide in,
    // 4 to 7 belong to page 1 and stay parked.
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(page->rows[i].button, nullptr) << i;
        EXPECT_EQ(page->rows[i].button->mode,
                  i < 4 ? g_common_button_function::mode_arriving : g_common_button_function::mode_parked);
    }
    wait(1000);
    // Hover is the resting mode of a shown row, not a sign of the pointer: four rows have it at
    // once.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page->rows[i].button->mode, g_common_button_function::mode_hover) << i;
    const POINT d = centre(page->down);
    click(d.x, d.y);
    EXPECT_EQ(page->current_page, 1);
    EXPECT_EQ(page->up.state, BUTTON_NORMAL);
    EXPECT_EQ(page->down.state, BUTTON_DISABLED);
    // Read before the next wait, while both glides are under way: the old page's rows leave as the
    // new page's arrive.
    EXPECT_EQ(page->rows[0].button->mode, g_common_button_function::mode_leaving);
    EXPECT_EQ(page->rows[4].button->mode, g_common_button_function::mode_arriving);
    wait(1000);
    EXPECT_EQ(page->rows[0].button->mode, g_common_button_function::mode_parked);
    EXPECT_EQ(page->rows[4].button->mode, g_common_button_function::mode_hover);
    // The dark tab's rows all sit on page 0: no scroll buttons.
    b->select_tab(1, 0, 0);
    // The page is fetched through the list again; the local pointer was taken before the tab
    // changed and is not used after it.
    EXPECT_EQ(b->list->page->page_count, 1);
    EXPECT_EQ(b->list->page->up.state, BUTTON_DISABLED);
    EXPECT_EQ(b->list->page->down.state, BUTTON_DISABLED);
}

TEST_F(pages, the_shade_row_greys_out_on_an_opaque_layer_and_cannot_be_chosen) {
    mox_board* b = board();
    b->select_tab(1, -1, 0);
    mox_list_page* page = b->list->page;
    g_common_button_function* shade = page->rows[3].button;
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->state, BUTTON_DISABLED);
    // The greyed look is the last frame of the button's images, so the index is frames - 1
    // whatever the count.
    EXPECT_EQ(shade->frame, shade->frames - 1);
    EXPECT_EQ(b->list->row_disabled(3), 1);
    wait(1000);
    const POINT p = centre(*shade);
    click(p.x, p.y);
    EXPECT_EQ(shade->state, BUTTON_DISABLED);
    // On a layer with alpha it is usable again.
    doc->data->add_layer(false);
    drain();
    // The state is read after the drain, so that what add_layer queued has been handled by then.
    EXPECT_EQ(shade->state, BUTTON_NORMAL);
}

TEST_F(pages, a_group_button_opens_its_group_and_the_hovered_one_is_named) {
    // Starting on group 0 leaves row 3 unselected, so the click below has a real change to make.
    test_tab::remember(0, 0);
    test_tab* tab = install_test_tab();
    wait(1000);
    mox_list_page* page = tab->page;
    g_common_button_function* fourth = page->rows[3].button;
    ASSERT_NE(fourth, nullptr);
    const POINT p = centre(*fourth);
    move(p.x, p.y);
    EXPECT_STREQ(board()->display->shown_text(), "Transform");
    click(p.x, p.y);
    ASSERT_NE(tab->open_group, nullptr);
    EXPECT_EQ(tab->open_group->group_index, 3);
    EXPECT_EQ(fourth->state, BUTTON_SELECTED);
    // Row 0 belonged to the group that was open before; opening group 3 has to release it.
    EXPECT_EQ(page->rows[0].button->state, BUTTON_NORMAL);
    // The selected row refuses another press.
    wait(600);
    click(p.x, p.y);
    ASSERT_NE(tab->open_group, nullptr);
    EXPECT_EQ(tab->open_group->group_index, 3);
    EXPECT_EQ(fourth->state, BUTTON_SELECTED);
}

TEST_F(pages, an_item_page_selects_items_frames_the_selected_one_and_scrolls_with_inert_arrows) {
    test_tab::remember(0, 0);
    test_tab* tab = install_test_tab();
    wait(1000);
    mox_fun_class* group = tab->open_group;
    ASSERT_NE(group, nullptr);
    mox_fun_page* page = group->page;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->page_count, 2);
    EXPECT_EQ(page->current_page, 0);
    // The first page's up arrow is inert: pressed state in its third frame.
    EXPECT_EQ(page->up.state, BUTTON_PRESSED);
    EXPECT_EQ(page->up.frame, 2);
    EXPECT_EQ(page->down.state, BUTTON_NORMAL);
    g_common_button_enum* item1 = page->rows[1].button;
    ASSERT_NE(item1, nullptr);
    const POINT p = centre(*item1);
    click(p.x, p.y);
    EXPECT_EQ(group->selected_item, 1);
    ASSERT_NE(group->open_leaf, nullptr);
    EXPECT_EQ(group->open_leaf->item_index, 1);
    EXPECT_EQ(item1->state, BUTTON_SELECTED);
    EXPECT_EQ(page->rows[0].button->state, BUTTON_NORMAL);
    const POINT d = centre(page->down);
    click(d.x, d.y);
    EXPECT_EQ(page->current_page, 1);
    // An item page marks a dead arrow BUTTON_PRESSED, where the group list above uses
    // BUTTON_DISABLED. Code that asks whether an arrow is usable must not test one state for both.
    EXPECT_EQ(page->down.state, BUTTON_PRESSED);
    // The group remembers the item and its page when it is replaced.
    ASSERT_EQ(tab->select_item(3), 1);
    // The selections are read from the tab, so they outlast the replaced group. Item and page are
    // kept separately: item 1 was clicked on page 0, but the page had been scrolled to 1 since,
    // and 1 is what is remembered.
    EXPECT_EQ(tab->group_selections()[0].item, 1);
    EXPECT_EQ(tab->group_selections()[0].page, 1);
}

TEST_F(pages, a_one_item_group_shows_no_buttons_and_no_hints) {
    test_tab::remember(1, 0);
    test_tab* tab = install_test_tab();
    mox_fun_class* group = tab->open_group;
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->open_leaf, nullptr);
    EXPECT_EQ(group->page->shows_buttons(), 0);
    // The row's button exists and has a rectangle even though it is not shown, so this is the spot
    // where a stray hint or press would be caught.
    const POINT p = centre(*group->page->rows[0].button);
    int hx, hy, style;
    char text[HINT_TEXT_SIZE] = {};
    EXPECT_EQ(group->page->tooltip(p.x, p.y, &hx, &hy, text), 0);
    // Zero means the press was not taken by the page.
    EXPECT_EQ(group->page->on_mouse_down(g_env.main_hwnd, p.x, p.y), 0);
    EXPECT_EQ(group->hint_hit_test(p.x, p.y, &hx, &hy, text, &style, group->win), 0);
}

} // namespace

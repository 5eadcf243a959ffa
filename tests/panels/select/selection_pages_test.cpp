// The selection pages in the running program: the combine modes, the shape, wand and Bezier
// pages, what they remember, and one undo step per change of the selection.
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "panels/board/mox_board.h"
#include "panels/family/shell_links.h"
#include "panels/select/mox_paint_rgn.h"
#include "panels/select/mox_paint_rgn_enum0.h"
#include "panels/select/mox_paint_rgn_enum1.h"
#include "panels/select/mox_paint_rgn_enum2.h"
#include "panels/select/mox_paint_rgn_kind.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_delta.h"
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "tests/panels/panel_fixture.h"

namespace {

class select_pages : public panel_test {
protected:
    void SetUp() override {
        panel_test::SetUp();
        selection_page_memory_reset();
    }

    // Opens the paint tab's selection group on an item; the open page.
    template <class Page> Page* open(int item) {
        board()->select_tab(0, 2, item);
        drain();
        mox_list_class* tab = board()->list;
        if (!tab || !tab->open_group || !tab->open_group->open_leaf) return nullptr;
        return dynamic_cast<Page*>(tab->open_group->open_leaf);
    }
    // A document point on the screen.
    POINT at(LONG x, LONG y) const { return POINT{doc->doc_to_screen_x(x, y), doc->doc_to_screen_y(x, y)}; }
    void drag(POINT a, POINT b) {
        press(a.x, a.y);
        move((a.x + b.x) / 2, (a.y + b.y) / 2);
        move(b.x, b.y);
        release(b.x, b.y);
    }
    // The selection's rectangle.
    RECT selected() const {
        RECT r;
        doc->selection_rect(&r);
        return r;
    }
    bool selected_at(LONG x, LONG y) const { return doc->selection() && rgn_get_cell(doc->selection(), x, y, nullptr); }
    void select_rect(LONG l, LONG t, LONG r, LONG b) {
        rgn* region = rgn_create_rect(l, r, t, b);
        doc->set_selection(region);
        rgn_free(region);
    }
    int undo_kind() const { return doc->undo_steps->slots[doc->undo_steps->cursor].kind; }
};

TEST_F(select_pages, the_group_makes_the_page_of_each_item_with_its_background_and_status) {
    mox_paint_rgn_enum2* wand = open<mox_paint_rgn_enum2>(0);
    ASSERT_NE(wand, nullptr);
    EXPECT_EQ(wand->built, 1);
    EXPECT_EQ(wand->background->loaded, 1);
    EXPECT_EQ(panel_status_depth(), 0); // the wand page keeps the status line as it is
    for (int item : {1, 2, 3, 4, 5, 6, 8}) {
        mox_paint_rgn_enum0* shapes = open<mox_paint_rgn_enum0>(item);
        ASSERT_NE(shapes, nullptr) << item;
        EXPECT_EQ(shapes->built, 1);
        EXPECT_EQ(panel_cursor_row(), 0);
        EXPECT_EQ(g_params.board_selection.uses_ctrl, 1);
    }
    mox_paint_rgn_enum1* bezier = open<mox_paint_rgn_enum1>(7);
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(g_params.board_selection.lock_layout, 1);
    // Releasing the page gives the leaf options back.
    board()->select_tab(0, 0, 0);
    drain();
    EXPECT_EQ(g_params.board_selection.uses_ctrl, 0);
    EXPECT_EQ(g_params.board_selection.lock_layout, 0);
}

TEST_F(select_pages, replace_drops_the_old_selection_at_the_press_and_a_click_leaves_none) {
    mox_paint_rgn_enum0* page = open<mox_paint_rgn_enum0>(SELECTION_RECT);
    ASSERT_NE(page, nullptr);
    select_rect(10, 10, 50, 50);
    POINT p = at(200, 150);
    click(p.x, p.y);
    EXPECT_EQ(doc->selection(), nullptr);
    EXPECT_EQ(undo_kind(), UNDO_SELECTION);
    ASSERT_EQ(doc->undo(), 1);
    ASSERT_NE(doc->selection(), nullptr); // one undo brings it back

    drag(at(100, 100), at(160, 130));
    const RECT r = selected();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 160);
    EXPECT_EQ(r.bottom, 130);
    // With Ctrl the rectangle is a square of the smaller span, each keeping its sign.
    key(VK_CONTROL);
    platform_input_key(VK_CONTROL, true, "");
    pump();
    drag(at(100, 100), at(70, 110));
    platform_input_key(VK_CONTROL, false, "");
    pump();
    EXPECT_EQ(selected().left, 90);
    EXPECT_EQ(selected().right, 100);
    EXPECT_EQ(selected().bottom, 110);
}

TEST_F(select_pages, the_modes_add_subtract_and_intersect_over_the_selection_and_replace_without_one) {
    mox_paint_rgn_enum0* page = open<mox_paint_rgn_enum0>(SELECTION_RECT);
    ASSERT_NE(page, nullptr);
    mox_paint_rgn_kind* kind = page->kind;
    ASSERT_NE(kind, nullptr);
    struct mode_case {
        int mode;
        bool with_selection;
        RECT drawn;
        bool inside_old, inside_new, inside_both;
        bool none;
    };
    // The old selection is (100, 100)-(200, 200); the drawn rectangle overlaps it or not.
    const mode_case cases[] = {
        {1, true, {150, 150, 260, 260}, true, true, true, false},
        {2, true, {150, 150, 260, 260}, true, false, false, false},
        {3, true, {150, 150, 260, 260}, false, false, true, false},
        {2, true, {90, 90, 210, 210}, false, false, false, true},   // covers it all: nothing left
        {3, true, {300, 300, 360, 360}, false, false, false, true}, // disjoint: nothing in common
        {1, false, {150, 150, 260, 260}, false, true, true, false}, // no selection: as replace
        {2, false, {150, 150, 260, 260}, false, true, true, false},
        {3, false, {150, 150, 260, 260}, false, true, true, false},
    };
    for (const mode_case& c : cases) {
        if (c.with_selection)
            select_rect(100, 100, 200, 200);
        else
            doc->set_selection(nullptr);
        kind->mode = c.mode;
        drag(at(c.drawn.left, c.drawn.top), at(c.drawn.right, c.drawn.bottom));
        const std::string what = "mode " + std::to_string(c.mode) + (c.with_selection ? " over" : " alone");
        EXPECT_EQ(undo_kind(), UNDO_SELECTION) << what;
        if (c.none) {
            EXPECT_EQ(doc->selection(), nullptr) << what;
            continue;
        }
        EXPECT_EQ(selected_at(120, 120), c.inside_old) << what;
        EXPECT_EQ(selected_at(240, 240), c.inside_new) << what;
        EXPECT_EQ(selected_at(175, 175), c.inside_both) << what;
    }
}

TEST_F(select_pages, the_mode_buttons_choose_once_and_the_next_page_starts_with_the_choice) {
    mox_paint_rgn_enum0* page = open<mox_paint_rgn_enum0>(SELECTION_ELLIPSE);
    ASSERT_NE(page, nullptr);
    mox_paint_rgn_kind* kind = page->kind;
    wait(1000); // the page's panel opens
    auto centre = [](const app_common_button* b) {
        RECT r;
        b->get_rect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    EXPECT_EQ(kind->buttons[0]->frame, 1);
    POINT p = centre(kind->buttons[2]);
    click(p.x, p.y);
    EXPECT_EQ(kind->mode, 2);
    EXPECT_EQ(kind->buttons[2]->frame, 1);
    EXPECT_EQ(kind->buttons[0]->frame, 0);
    EXPECT_EQ(kind->click(p.x, p.y, nullptr), 0); // the chosen button again changes nothing
    mox_paint_rgn_enum2* wand = open<mox_paint_rgn_enum2>(0);
    ASSERT_NE(wand, nullptr);
    EXPECT_EQ(wand->kind->mode, 2);
    // The reset command puts replace and tolerance 0 back.
    wand->kind->mode = 3;
    wand->tolerance_roller->roll->set_position(99);
    notify_post(NOTIFY_RESET_PANEL, 0);
    drain();
    EXPECT_EQ(wand->kind->mode, 0);
    EXPECT_EQ(wand->tolerance(), 0);
}

TEST_F(select_pages, the_wand_selects_alike_pixels_and_a_press_inside_the_selection_drops_it) {
    layer_bitmap* bottom = doc->data->layer_bitmap(0);
    for (LONG y = 100; y < 150; ++y)
        for (LONG x = 100; x < 180; ++x) layer_bitmap_set_pixel(bottom, x, y, 0x3050C0, 1.0f);
    layer_bitmap_set_pixel(bottom, 300, 300, 0x000000, 1.0f);
    mox_paint_rgn_enum2* wand = open<mox_paint_rgn_enum2>(0);
    ASSERT_NE(wand, nullptr);
    POINT p = at(120, 120);
    click(p.x, p.y);
    ASSERT_NE(doc->selection(), nullptr);
    EXPECT_EQ(selected().left, 100);
    EXPECT_EQ(selected().right, 180);
    EXPECT_EQ(selected().bottom, 150);
    // Add mode: a press inside the selection drops it all the same.
    wand->kind->mode = 1;
    click(p.x, p.y);
    EXPECT_EQ(doc->selection(), nullptr);
    // A pixel with no qualifying neighbour gives no region: the selection goes.
    select_rect(10, 10, 50, 50);
    p = at(300, 300);
    click(p.x, p.y);
    EXPECT_EQ(doc->selection(), nullptr);
    // Tolerance 255 takes every difference.
    wand->kind->mode = 0;
    wand->tolerance_roller->roll->set_position(255);
    p = at(120, 120);
    click(p.x, p.y);
    ASSERT_NE(doc->selection(), nullptr);
    EXPECT_EQ(selected().right - selected().left, doc->width());
}

TEST_F(select_pages, a_lasso_keeps_its_pointer_path_and_becomes_a_polygon) {
    mox_paint_rgn_enum0* page = open<mox_paint_rgn_enum0>(SELECTION_LASSO);
    ASSERT_NE(page, nullptr);
    const POINT a = at(100, 100);
    press(a.x, a.y);
    for (POINT q : {at(200, 100), at(200, 200), at(100, 200)}) move(q.x, q.y);
    EXPECT_EQ(page->point_count, 3);
    release(a.x, a.y);
    ASSERT_NE(doc->selection(), nullptr);
    EXPECT_TRUE(selected_at(150, 150));
    EXPECT_FALSE(selected_at(150, 90));
    // Only the first 1999 positions are kept.
    press(a.x, a.y);
    for (int i = 0; i < 2100; ++i) page->canvas_mouse_move(nullptr, a.x + i % 50, a.y + i % 37);
    EXPECT_EQ(page->point_count, mox_paint_rgn_enum0::lasso_limit);
    release(a.x, a.y);
}

TEST_F(select_pages, the_bezier_page_adds_closes_bends_nudges_and_makes_the_selection) {
    mox_paint_rgn_enum1* page = open<mox_paint_rgn_enum1>(7);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->buttons[mox_paint_rgn_enum1::button_ok]->state, BUTTON_DISABLED);
    const POINT a = at(100, 100), b = at(200, 100), c = at(200, 200);
    for (POINT p : {a, b, c}) click(p.x, p.y);
    EXPECT_EQ(page->outline.mode, mox_paint_rgn_enum1::mode_adding);
    EXPECT_EQ(page->outline.count, 7);
    EXPECT_EQ(page->buttons[mox_paint_rgn_enum1::button_close]->state, BUTTON_NORMAL);
    // A press within the first anchor's square closes the outline.
    click(a.x + 3, a.y - 4);
    EXPECT_EQ(page->outline.mode, mox_paint_rgn_enum1::mode_closed);
    EXPECT_EQ(page->outline.count, 10);
    EXPECT_EQ(page->buttons[mox_paint_rgn_enum1::button_close]->state, BUTTON_DISABLED);
    // Ctrl+Right moves every point by the nudge step.
    const LONG before = page->outline.points[4].x;
    platform_input_key(VK_CONTROL, true, "");
    pump();
    key(VK_RIGHT);
    platform_input_key(VK_CONTROL, false, "");
    pump();
    EXPECT_EQ(page->outline.points[4].x, before + g_env.nudge_step);
    // A node's handle drag bends its segment, and the release returns to the closed mode.
    const POINT node = page->outline.points[6];
    click(node.x, node.y);
    EXPECT_EQ(page->outline.mode, mox_paint_rgn_enum1::mode_node);
    EXPECT_EQ(page->outline.current, 2);
    const POINT handle = bezier_handle_point(&page->outline, 1);
    press(handle.x, handle.y);
    EXPECT_EQ(page->outline.mode, mox_paint_rgn_enum1::mode_dragging);
    move(handle.x + 30, handle.y);
    release(handle.x + 30, handle.y);
    EXPECT_EQ(page->outline.mode, mox_paint_rgn_enum1::mode_closed);
    EXPECT_EQ(page->outline.points[5].x, handle.x + 30);
    // A double click makes the selection from the closed outline.
    page->canvas_lbutton_dblclk(g_env.main_hwnd, a.x, a.y);
    EXPECT_EQ(page->outline.mode, mox_paint_rgn_enum1::mode_empty);
    ASSERT_NE(doc->selection(), nullptr);
    EXPECT_TRUE(selected_at(170, 130));
    EXPECT_EQ(undo_kind(), UNDO_SELECTION);

    // OK after one anchor makes no region, and the outline is gone all the same.
    doc->set_selection(nullptr);
    click(a.x, a.y);
    page->apply_selection();
    EXPECT_EQ(doc->selection(), nullptr);
    EXPECT_EQ(page->outline.count, 0);
    EXPECT_EQ(page->outline.mode, mox_paint_rgn_enum1::mode_empty);
}

TEST_F(select_pages, without_a_document_layer_the_pages_do_nothing) {
    mox_paint_rgn_enum0* page = open<mox_paint_rgn_enum0>(SELECTION_RECT);
    ASSERT_NE(page, nullptr);
    // A press off the document starts nothing.
    EXPECT_EQ(page->canvas_lbutton_down(g_env.main_hwnd, 5, 5), 0);
    EXPECT_EQ(page->dragging, 0);
}

} // namespace

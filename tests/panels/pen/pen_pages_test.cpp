// The pen group and its pages in the running program on the headless backend: each page opens
// from its item button; strokes of the brush pages follow the tablet's pressure, land where
// the pointer went and are one undo step; presses off the document or under a panel do
// nothing; the eraser's tips and line mode, the clone source and the colour picker's Ctrl; a
// page's choices survive switching pages; and a change of the layer list ends a stroke.
#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/widgets/g_common_button.h"
#include "image/dib_core.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_table.h"
#include "paint/pen/pen_type.h"
#include "panels/board/mox_board.h"
#include "panels/family/mox_item_pages.h"
#include "panels/pen/mox_paint_pen.h"
#include "panels/pen/mox_paint_pen_clone.h"
#include "panels/pen/mox_paint_pen_color.h"
#include "panels/pen/mox_paint_pen_engine.h"
#include "panels/pen/mox_paint_pen_rub.h"
#include "panels/widgets/mox_enum_tex.h"
#include "panels/widgets/mox_pen_size.h"
#include "platform/backends/backend.h"
#include "platform/system/win_time.h"
#include "platform/window/win_input.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "shell/core/core_startup.h"
#include "shell/startup/parameter_store.h"
#include "tests/panels/panel_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class pen_pages : public panel_test {
protected:
    void SetUp() override {
        // A pen tablet is there from the start, so that the program attaches it.
        platform_input_pen_device("test pen");
        // No pen sample of an earlier test is left waiting.
        platform_pen_sample stale[64];
        while (platform_pen_take(stale, 64) > 0) {
        }
        // Every category starts from its defaults, whatever an earlier test chose.
        for (pen_category& c : pen_categories) pen_category_set_defaults(&c);
        panel_test::SetUp();
        // A document of its own size, shown at zoom 1 in the middle of the canvas.
        ASSERT_EQ(doc->new_document(400, 300), 1);
        drain();
        ASSERT_NE(group(), nullptr);
    }

    mox_paint_pen* group() const {
        mox_board* b = board();
        return b && b->list ? dynamic_cast<mox_paint_pen*>(b->list->open_group) : nullptr;
    }
    mox_enum_class* leaf() const { return group() ? group()->open_leaf : nullptr; }
    template <class page> page* leaf_as() const { return dynamic_cast<page*>(leaf()); }

    // Clicks an item's button of the pen group; the page that opened, or null.
    mox_enum_class* open_page(int item) {
        mox_paint_pen* g = group();
        if (!g || !g->page || item >= g->page->row_count || !g->page->rows[item].button) return nullptr;
        RECT r;
        g->page->rows[item].button->get_rect(&r);
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Until the leaf window has slid open (or, for a page without one, a little while).
        app_win* w = window_of(PANEL_ENUM);
        for (int t = 0; t < 40 && w && w->body && w->body->state != BODY_STATE_OPEN; ++t) wait(50);
        wait(100);
        return leaf();
    }

    // The screen point of a document point.
    POINT at(int x, int y) const { return POINT{doc->doc_to_screen_x(x, y), doc->doc_to_screen_y(x, y)}; }

    // A drag with the tablet's pen from a to b in steps of 4 pixels, 12 ms apart, at the
    // pressure (the eraser end when asked).
    void pen_stroke(POINT a, POINT b, float pressure, bool eraser = false) {
        platform_input_pen(a.x, a.y, pressure, eraser, true);
        platform_input_button(a.x, a.y, 0, true);
        pump();
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 4;
        for (int i = 1; i <= steps; ++i) {
            Sleep(12);
            const int x = a.x + (b.x - a.x) * i / steps, y = a.y + (b.y - a.y) * i / steps;
            platform_input_pen(x, y, pressure, eraser, true);
            platform_input_move(x, y);
            pump();
        }
        platform_input_pen(b.x, b.y, 0.0f, eraser, false);
        platform_input_button(b.x, b.y, 0, false);
        pump();
        drain();
    }
    // The same with the mouse alone (no pressure).
    void mouse_stroke(POINT a, POINT b) {
        press(a.x, a.y);
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 4;
        for (int i = 1; i <= steps; ++i) {
            Sleep(12);
            move(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
        }
        release(b.x, b.y);
        drain();
    }

    // The current layer's pixels (and alpha), to compare.
    std::vector<BYTE> pixels() const {
        const layer_bitmap* l = doc->current_layer_bitmap();
        std::vector<BYTE> out(dib_bits(l->image), dib_bits(l->image) + dib_row_stride(l->image) * size_t(l->height));
        if (l->alpha)
            out.insert(out.end(), dib_bits(l->alpha), dib_bits(l->alpha) + dib_row_stride(l->alpha) * size_t(l->height));
        return out;
    }
    static int changed(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n;
    }
    // A document pixel's colour (COLORREF).
    COLORREF pixel(int x, int y) const {
        const BYTE* p = dib_pixel_ptr(doc->current_layer_bitmap()->image, x, y);
        return COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16;
    }
    long undo_mark() const {
        return doc->undo_steps
                   ? doc->undo_steps->cursor * 10000L + doc->undo_steps->oldest * 100L + doc->undo_steps->redo_limit
                   : -1;
    }
};

TEST_F(pen_pages, every_item_opens_its_page_in_its_window) {
    mox_paint_pen* g = group();
    EXPECT_EQ(g->item_count(), 13);
    EXPECT_EQ(g->shows_window(), 1);
    EXPECT_EQ(g->create_panel(13), nullptr);
    EXPECT_EQ(g->create_panel(-1), nullptr);
    for (int item = 0; item < 13; ++item) {
        SCOPED_TRACE(item);
        // A page already open closes when its item is chosen again.
        if (g->selected_item == item) open_page(item);
        mox_enum_class* page = open_page(item);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->created, 1);
        EXPECT_EQ(page->cursor_row(), item + 4);
        const bool brush = item <= 8 || item == 12;
        EXPECT_EQ(dynamic_cast<mox_paint_pen_engine*>(page) != nullptr, brush);
        EXPECT_EQ(dynamic_cast<mox_paint_pen_rub*>(page) != nullptr, item == 9);
        EXPECT_EQ(dynamic_cast<mox_paint_pen_clone*>(page) != nullptr, item == 10);
        EXPECT_EQ(dynamic_cast<mox_paint_pen_color*>(page) != nullptr, item == 11);
        app_win* w = window_of(PANEL_ENUM);
        ASSERT_NE(w, nullptr);
        // The colour picker keeps the leaf window closed; every other page opens it.
        if (item == 11)
            EXPECT_NE(w->body->state, BODY_STATE_OPEN);
        else
            EXPECT_EQ(w->body->state, BODY_STATE_OPEN);
        if (auto* b = dynamic_cast<mox_paint_pen_engine*>(page)) {
            ASSERT_EQ(b->built, 1);
            EXPECT_GT(b->picker->count, 0);
            EXPECT_EQ(b->picker->current_key(), b->picker->keys[0]);
            EXPECT_FLOAT_EQ(b->slider->get_value(), 0.5f);
        }
    }
}

TEST_F(pen_pages, a_pen_stroke_lands_under_the_pointer_and_is_one_undo_step) {
    auto* page = dynamic_cast<mox_paint_pen_engine*>(open_page(7)); // the ink brush page: mao_0 first
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->picker->current_key(), 61);
    const std::vector<BYTE> before = pixels();
    const long mark = undo_mark();
    pen_stroke(at(100, 150), at(300, 150), 1.0f);
    const std::vector<BYTE> after = pixels();
    EXPECT_GT(changed(before, after), 500);
    // The stroke runs along y 150 from x 100 to 300, and nowhere else.
    EXPECT_NE(pixel(200, 150), 0xFFFFFFu);
    EXPECT_EQ(pixel(200, 100), 0xFFFFFFu);
    EXPECT_EQ(pixel(50, 150), 0xFFFFFFu);
    EXPECT_EQ(doc->modified, 1);
    EXPECT_NE(undo_mark(), mark);
    // One undo step takes the whole stroke away.
    ASSERT_EQ(doc->undo(), 1);
    drain();
    EXPECT_EQ(pixels(), before);
}

TEST_F(pen_pages, pressure_widens_the_ink_brush_and_the_mouse_paints_too) {
    auto* page = dynamic_cast<mox_paint_pen_engine*>(open_page(7));
    ASSERT_NE(page, nullptr);
    const std::vector<BYTE> blank = pixels();
    // The mouse alone paints at full pressure.
    mouse_stroke(at(50, 200), at(350, 200));
    EXPECT_GT(changed(blank, pixels()), 200);
    doc->undo();
    drain();
    pen_stroke(at(50, 80), at(350, 80), 1.0f);
    const int heavy = changed(blank, pixels());
    doc->undo();
    drain();
    pen_stroke(at(50, 80), at(350, 80), 0.2f);
    const int light = changed(blank, pixels());
    EXPECT_GT(heavy, light * 3 / 2);
    // Straight after the pen, the mouse paints as well.
    doc->undo();
    drain();
    mouse_stroke(at(50, 200), at(350, 200));
    EXPECT_GT(changed(blank, pixels()), 200);
}

TEST_F(pen_pages, presses_off_the_document_or_under_a_panel_start_nothing) {
    ASSERT_NE(open_page(7), nullptr);
    std::vector<BYTE> before = pixels();
    long mark = undo_mark();
    // Beside the document.
    const POINT corner = at(0, 0);
    pen_stroke(POINT{corner.x - 30, corner.y + 50}, POINT{corner.x - 30, corner.y + 150}, 1.0f);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(undo_mark(), mark);
    EXPECT_EQ(doc->modified, 0);
    // A document as large as the screen lies under the panels too: a press on the macro
    // panel's body is the panel's, never a stroke.
    ASSERT_EQ(doc->new_document(1280, 800), 1);
    drain();
    before = pixels();
    mark = undo_mark();
    RECT body;
    window_of(PANEL_MACRO)->get_body_rect(&body);
    const POINT under{(body.left + body.right) / 2, (body.top + body.bottom) / 2};
    ASSERT_TRUE(doc->view->hit_test(under.x, under.y));
    pen_stroke(under, POINT{under.x, under.y + 40}, 1.0f);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(undo_mark(), mark);
    EXPECT_EQ(doc->modified, 0);
}

TEST_F(pen_pages, the_eraser_end_of_the_pen_erases_with_the_pages_own_pen) {
    // A transparent layer with ink on it.
    ASSERT_EQ(doc->data->add_layer(true), 1);
    drain();
    auto* page = dynamic_cast<mox_paint_pen_engine*>(open_page(7));
    ASSERT_NE(page, nullptr);
    pen_stroke(at(50, 150), at(350, 150), 1.0f);
    const layer_bitmap* l = doc->current_layer_bitmap();
    ASSERT_NE(l->alpha, nullptr);
    EXPECT_GT(*dib_pixel_ptr(l->alpha, 200, 150), 240);
    pen_stroke(at(150, 150), at(250, 150), 1.0f, true);
    EXPECT_EQ(page->engine->pen_row->key, 61);
    EXPECT_EQ(page->engine->erasing, 1);
    EXPECT_LT(*dib_pixel_ptr(l->alpha, 200, 150), 50);
    EXPECT_GT(*dib_pixel_ptr(l->alpha, 100, 150), 240);
}

TEST_F(pen_pages, the_eraser_follows_its_tips_and_erases_straight_lines) {
    ASSERT_EQ(doc->data->add_layer(true), 1);
    drain();
    ASSERT_NE(open_page(7), nullptr);
    for (int y : {100, 200}) pen_stroke(at(50, y), at(350, y), 1.0f);
    auto* rub = dynamic_cast<mox_paint_pen_rub*>(open_page(9));
    ASSERT_NE(rub, nullptr);
    const layer_bitmap* l = doc->current_layer_bitmap();
    EXPECT_EQ(rub->pen_key(), 2);
    // Freehand: the stroke takes the ink away along its path.
    pen_stroke(at(100, 100), at(200, 100), 1.0f);
    EXPECT_LT(*dib_pixel_ptr(l->alpha, 150, 100), 128);
    EXPECT_GT(*dib_pixel_ptr(l->alpha, 300, 100), 240);
    // The tip toggle picks the hard tip, the line toggle straight lines.
    RECT r;
    rub->tip_toggle->get_rect(&r);
    click(r.left + 5, r.top + 5);
    rub->line_toggle->get_rect(&r);
    click(r.left + 5, r.top + 5);
    EXPECT_EQ(rub->pen_key(), 11);
    EXPECT_EQ(rub->line_mode(), 1);
    // A release without a press on the document erases nothing.
    const std::vector<BYTE> before = pixels();
    const long mark = undo_mark();
    release(at(200, 200).x, at(200, 200).y);
    drain();
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(undo_mark(), mark);
    // A drag in line mode erases nothing until the release, then the whole line at once.
    const POINT a = at(100, 200), b = at(250, 200);
    press(a.x, a.y);
    for (int x = a.x; x <= b.x; x += 10) move(x, a.y);
    EXPECT_EQ(pixels(), before);
    release(b.x, b.y);
    drain();
    EXPECT_LT(*dib_pixel_ptr(l->alpha, 120, 200), 128);
    EXPECT_LT(*dib_pixel_ptr(l->alpha, 230, 200), 128);
    EXPECT_GT(*dib_pixel_ptr(l->alpha, 300, 200), 240);
    EXPECT_NE(undo_mark(), mark);
    ASSERT_EQ(doc->undo(), 1);
    drain();
    EXPECT_EQ(pixels(), before);
}

TEST_F(pen_pages, the_first_clone_press_sets_the_source_and_later_strokes_copy_from_it) {
    ASSERT_NE(open_page(7), nullptr);
    pen_stroke(at(50, 100), at(150, 100), 1.0f);
    auto* clone = dynamic_cast<mox_paint_pen_clone*>(open_page(10));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->clear_button->state, BUTTON_DISABLED);
    const std::vector<BYTE> before = pixels();
    const long mark = undo_mark();
    const POINT source = at(50, 100);
    click(source.x, source.y);
    drain();
    EXPECT_EQ(clone->source_set, 1);
    EXPECT_EQ(clone->source_x, 50);
    EXPECT_EQ(clone->source_y, 100);
    EXPECT_EQ(clone->clear_button->state, BUTTON_NORMAL);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(undo_mark(), mark);
    // The second press paints: the stroke 100 pixels lower repeats the ink.
    pen_stroke(at(50, 200), at(150, 200), 1.0f);
    EXPECT_NE(pixels(), before);
    EXPECT_NE(undo_mark(), mark);
    EXPECT_EQ(pixel(100, 200), pixel(100, 100));
    EXPECT_NE(pixel(100, 200), 0xFFFFFFu);
    // The clear button forgets the source.
    RECT r;
    clone->clear_button->get_rect(&r);
    click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(clone->source_set, 0);
    EXPECT_EQ(clone->clear_button->state, BUTTON_DISABLED);
}

TEST_F(pen_pages, the_colour_picker_takes_the_foreground_or_with_ctrl_the_background) {
    ASSERT_NE(open_page(7), nullptr);
    g_params.fore_colour.colour = 0x00C05020; // RGB(32, 80, 192)
    pen_stroke(at(50, 100), at(350, 100), 1.0f);
    const COLORREF ink = pixel(200, 100);
    ASSERT_NE(ink, 0xFFFFFFu);
    g_params.fore_colour.colour = 0;
    auto* picker = dynamic_cast<mox_paint_pen_color*>(open_page(11));
    ASSERT_NE(picker, nullptr);
    const POINT p = at(200, 100);
    click(p.x, p.y);
    drain();
    EXPECT_EQ(g_params.fore_colour.colour, ink);
    // With Ctrl held the background colour; the foreground stays.
    platform_input_key(VK_CONTROL, true, "");
    pump();
    const POINT w = at(200, 250);
    click(w.x, w.y);
    platform_input_key(VK_CONTROL, false, "");
    pump();
    drain();
    EXPECT_EQ(g_params.back_colour.colour, 0xFFFFFFu);
    EXPECT_EQ(g_params.fore_colour.colour, ink);
    // A press beside the document changes nothing.
    click(at(0, 0).x - 20, p.y);
    EXPECT_EQ(g_params.fore_colour.colour, ink);
}

TEST_F(pen_pages, switching_pages_keeps_each_categorys_pen_texture_and_size) {
    auto* page = dynamic_cast<mox_paint_pen_engine*>(open_page(3)); // water
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->picker->count, 3);
    page->picker->choose(2);
    for (int i = 0; i < 5; ++i) key(221); // ']': five steps larger
    const int chosen_key = page->picker->current_key();
    const float size = page->slider->get_value();
    EXPECT_NEAR(size, 0.55f, 0.001f);
    ASSERT_NE(open_page(0), nullptr);
    page = dynamic_cast<mox_paint_pen_engine*>(open_page(3));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->picker->current_key(), chosen_key);
    EXPECT_FLOAT_EQ(page->slider->get_value(), size);
    // The reset of the panel puts the category back to its defaults.
    notify_post(NOTIFY_RESET_PANEL, 0);
    drain();
    page = leaf_as<mox_paint_pen_engine>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->picker->chosen, 0);
    EXPECT_FLOAT_EQ(page->slider->get_value(), 0.5f);
}

TEST_F(pen_pages, a_change_of_the_layer_list_during_a_stroke_ends_it) {
    ASSERT_EQ(doc->data->add_layer(true), 1);
    drain();
    auto* page = dynamic_cast<mox_paint_pen_engine*>(open_page(7));
    ASSERT_NE(page, nullptr);
    const POINT a = at(50, 150);
    platform_input_pen(a.x, a.y, 1.0f, false, true);
    platform_input_button(a.x, a.y, 0, true);
    pump();
    for (int i = 1; i <= 10; ++i) {
        Sleep(12);
        platform_input_pen(a.x + 4 * i, a.y, 1.0f, false, true);
        platform_input_move(a.x + 4 * i, a.y);
        pump();
    }
    EXPECT_EQ(page->stroke_active, 1);
    // The layer the stroke paints on goes away in the middle of the drag.
    const std::vector<BYTE> lower = [&] {
        const layer_bitmap* l = doc->data->layer_bitmap(0);
        return std::vector<BYTE>(dib_bits(l->image), dib_bits(l->image) + dib_row_stride(l->image) * size_t(l->height));
    }();
    ASSERT_EQ(doc->data->delete_current_layer(), 1);
    drain();
    EXPECT_EQ(page->stroke_active, 0);
    EXPECT_EQ(doc->modified, 1);
    // The drag goes on over the layer below: nothing lands there.
    for (int i = 11; i <= 30; ++i) {
        Sleep(12);
        platform_input_pen(a.x + 4 * i, a.y, 1.0f, false, true);
        platform_input_move(a.x + 4 * i, a.y);
        pump();
    }
    platform_input_pen(a.x + 120, a.y, 0.0f, false, false);
    platform_input_button(a.x + 120, a.y, 0, false);
    pump();
    drain();
    const layer_bitmap* l = doc->data->layer_bitmap(0);
    EXPECT_EQ(std::vector<BYTE>(dib_bits(l->image), dib_bits(l->image) + dib_row_stride(l->image) * size_t(l->height)),
              lower);
}

} // namespace

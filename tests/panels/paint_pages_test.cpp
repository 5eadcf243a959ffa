// The paint tool pages: the shapes' geometry, the bezier point operations, the effect sliders'
// scales, the typed text and the font list as tables of cases; and the pages in the running
// program (headless) for what they must and must not do to the document.
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "image/dib_core.h"
#include "macro/mox_macro.h"
#include "macro_records/macro_record.h"
#include "macro_records/macro_recorder.h"
#include "macro_records/mox_macro_data.h"
#include "paint/effects/fill.h"
#include "paint/pen/pen_type.h"
#include "panels/board/mox_board.h"
#include "panels/draw/bezier_points.h"
#include "panels/draw/draw_common.h"
#include "panels/draw/draw_shape.h"
#include "panels/draw/mox_paint_draw_enum0.h"
#include "panels/draw/mox_paint_draw_enum12.h"
#include "panels/draw/mox_paint_draw_enum2.h"
#include "panels/effect/effect_page.h"
#include "panels/effect/effect_scales.h"
#include "panels/fill/fill_page.h"
#include "panels/fill/mox_paint_fill_enum1.h"
#include "panels/fill/mox_paint_fill_enum4.h"
#include "panels/pen/pen_page.h"
#include "panels/select/selection_shapes.h"
#include "panels/text/font_list.h"
#include "panels/text/mox_paint_font_enum.h"
#include "panels/text/text_entry.h"
#include "panels/widgets/mox_enum_delta.h"
#include "panels/widgets/mox_pen_size.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "tests/panels/panel_fixture.h"
#include "xml/app_xmlobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <strings.h>

namespace {

// ---- shapes ----

struct shape_case {
    const char* name;
    int shape;
    POINT press, pointer;
    int constrain;
    std::vector<POINT> points;
};

TEST(draw_shape, geometry_from_the_press_and_the_pointer) {
    const shape_case cases[] = {
        {"a click on the line page is a line of zero length", DRAW_SHAPE_LINE, {50, 60}, {50, 60}, 0, {{50, 60}, {50, 60}}},
        {"Ctrl keeps a line level on a tie", DRAW_SHAPE_LINE, {0, 0}, {20, -20}, 1, {{0, 0}, {20, 0}}},
        {"Ctrl keeps a steep line upright", DRAW_SHAPE_LINE, {0, 0}, {5, -20}, 1, {{0, 0}, {0, -20}}},
        {"a rectangle has a corner at the press",
         DRAW_SHAPE_RECTANGLE,
         {10, 10},
         {40, 30},
         0,
         {{10, 10}, {40, 10}, {40, 30}, {10, 30}, {10, 10}}},
        {"Ctrl with (+40, -10) is a 10 x 10 square going right and up",
         DRAW_SHAPE_RECTANGLE,
         {100, 100},
         {140, 90},
         1,
         {{100, 100}, {110, 100}, {110, 90}, {100, 90}, {100, 100}}},
        {"an ellipse: its centre and radii", DRAW_SHAPE_ELLIPSE, {100, 100}, {70, 140}, 0, {{100, 100}, {30, 40}}},
        {"Ctrl makes a circle", DRAW_SHAPE_ELLIPSE, {100, 100}, {70, 140}, 1, {{100, 100}, {30, 30}}},
        {"a click on the ellipse page has radii 0", DRAW_SHAPE_ELLIPSE, {5, 5}, {5, 5}, 0, {{5, 5}, {0, 0}}},
        {"a rounded rectangle of (+10, +40) has corner radius 2",
         DRAW_SHAPE_ROUND_RECT,
         {0, 0},
         {10, 40},
         0,
         {{0, 0}, {10, 40}, {2, 2}}},
        // The regular figures step by 2.0943949222564697, 0.6283184885978699 and
        // 1.0471974611282349 radians (2 pi / 3, pi / 5 and pi / 3 in single precision with pi
        // taken as 3.1415925), summed from the pointer's direction, and truncate toward zero: a
        // coordinate that lands a hair short of a whole number drops to the one below.
        {"the star's first vertex lies under the pointer, the second at half the radius",
         DRAW_SHAPE_STAR,
         {100, 100},
         {130, 100},
         0,
         {{130, 100},
          {112, 91},
          {109, 71},
          {95, 85},
          {75, 82},
          {85, 99},
          {75, 117},
          {95, 114},
          {109, 128},
          {112, 108},
          {130, 100}}},
        {"the triangle of a drag from (100, 100) to (110, 100)",
         DRAW_SHAPE_TRIANGLE,
         {100, 100},
         {110, 100},
         0,
         {{110, 100}, {95, 91}, {94, 108}, {110, 100}}},
        {"the hexagon of the same drag",
         DRAW_SHAPE_HEXAGON,
         {100, 100},
         {110, 100},
         0,
         {{110, 100}, {105, 91}, {95, 91}, {90, 99}, {94, 108}, {104, 108}, {110, 100}}},
        {"a triangle up from the press",
         DRAW_SHAPE_TRIANGLE,
         {0, 0},
         {0, -60},
         0,
         {{0, -59}, {-51, 29}, {51, 30}, {0, -59}}},
        {"a hexagon",
         DRAW_SHAPE_HEXAGON,
         {0, 0},
         {40, 0},
         0,
         {{40, 0}, {20, -34}, {-19, -34}, {-39, 0}, {-20, 34}, {19, 34}, {40, 0}}},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_shape s;
        ASSERT_EQ(draw_shape_compute(c.shape, c.press, c.pointer, c.constrain, &s), 1);
        ASSERT_EQ(size_t(s.count), c.points.size());
        for (int i = 0; i < s.count; ++i) {
            EXPECT_EQ(s.points[i].x, c.points[i].x) << i;
            EXPECT_EQ(s.points[i].y, c.points[i].y) << i;
        }
    }
    draw_shape s;
    EXPECT_EQ(draw_shape_compute(DRAW_SHAPE_COUNT, {0, 0}, {1, 1}, 0, &s), 0);
    EXPECT_EQ(s.count, 0);
}

// The draw page's triangle, star and hexagon are the selection page's figures for the same
// drag, closed on their first vertex, over drags in every direction.
TEST(draw_shape, the_regular_figures_are_the_selection_pages_for_the_same_drag) {
    const struct {
        int shape, item;
    } figures[] = {{DRAW_SHAPE_TRIANGLE, SELECTION_TRIANGLE},
                   {DRAW_SHAPE_STAR, SELECTION_STAR},
                   {DRAW_SHAPE_HEXAGON, SELECTION_HEXAGON}};
    auto* selection = new selection_shape;
    int differing = 0, compared = 0;
    for (const auto& f : figures)
        for (int dx = -61; dx <= 61; dx += 4)
            for (int dy = -61; dy <= 61; dy += 4) {
                const POINT press{100, 100}, pointer{100 + dx, 100 + dy};
                draw_shape drawn;
                ASSERT_EQ(draw_shape_compute(f.shape, press, pointer, 0, &drawn), 1);
                selection_shape_points(f.item, press, pointer, false, nullptr, 0, selection);
                ASSERT_EQ(drawn.count, selection->count + 1);
                ++compared;
                bool same = drawn.points[selection->count].x == drawn.points[0].x &&
                            drawn.points[selection->count].y == drawn.points[0].y;
                for (int i = 0; i < selection->count; ++i)
                    same = same && drawn.points[i].x == selection->points[i].x &&
                           drawn.points[i].y == selection->points[i].y;
                differing += same ? 0 : 1;
            }
    delete selection;
    EXPECT_EQ(differing, 0) << "of " << compared << " drags";
}

TEST(draw_shape, the_rubber_band_rectangle_holds_the_shape_and_two_pixels) {
    draw_shape s;
    draw_shape_compute(DRAW_SHAPE_ELLIPSE, {100, 100}, {130, 90}, 0, &s);
    RECT r = draw_shape_rect(DRAW_SHAPE_ELLIPSE, s);
    EXPECT_EQ(r.left, 68);
    EXPECT_EQ(r.top, 88);
    EXPECT_EQ(r.right, 132);
    EXPECT_EQ(r.bottom, 112);
    draw_shape_compute(DRAW_SHAPE_ROUND_RECT, {0, 0}, {20, 40}, 0, &s);
    r = draw_shape_rect(DRAW_SHAPE_ROUND_RECT, s);
    EXPECT_EQ(r.left, -27); // half width 20, radius 5, 2 more
    EXPECT_EQ(r.bottom, 47);
    r = draw_shape_rect(DRAW_SHAPE_LINE, draw_shape{});
    EXPECT_TRUE(r.left == 0 && r.right == 0);
}

// ---- bezier points ----

TEST(bezier_points_ops, anchors_handles_and_the_storage_limit) {
    bezier_points b;
    bezier_add_point(&b, 0, 1, 1);
    EXPECT_EQ(b.count, 0) << "nothing while the page is not built";
    bezier_add_point(&b, 1, 0, 0);
    bezier_add_point(&b, 1, 30, 60);
    ASSERT_EQ(b.count, 4);
    const POINT expected[4] = {{0, 0}, {10, 20}, {20, 40}, {30, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.points[i].x, expected[i].x);
        EXPECT_EQ(b.points[i].y, expected[i].y);
    }
    // Divisions truncate toward zero.
    bezier_add_point(&b, 1, -31, 61);
    EXPECT_EQ(b.points[4].x, (-31 + 60) / 3);
    EXPECT_EQ(b.points[5].x, (30 - 62) / 3);
    b.count = 4;

    EXPECT_EQ(bezier_handle_point(&b, 0).x, 0) << "no anchor selected";
    b.current = 1;
    EXPECT_EQ(bezier_handle_point(&b, 0).x, 40);
    EXPECT_EQ(bezier_handle_point(&b, 0).y, 80);
    EXPECT_EQ(bezier_handle_point(&b, 1).x, 20);
    EXPECT_EQ(bezier_handle_point(&b, 1).y, 40);
    const RECT h = bezier_handle_rect(&b, 1, 0);
    EXPECT_TRUE(h.left == 36 && h.top == 76 && h.right == 44 && h.bottom == 84);
    EXPECT_EQ(bezier_handle_hit(&b, 1, 0, 36, 76), 1);
    EXPECT_EQ(bezier_handle_hit(&b, 1, 0, 44, 80), 0) << "right edge excluded";
    EXPECT_EQ(bezier_handle_hit(&b, 0, 0, 40, 80), 0) << "nothing while not built";
    EXPECT_EQ(bezier_hit_point(&b, 1, 3, 33, 63), 1);
    EXPECT_EQ(bezier_hit_point(&b, 1, 3, 34, 64), 0);

    // The outline grows by half a handle and a pixel; from the selected mode on it holds both
    // handles.
    b.mode = BEZIER_EDITING;
    RECT r = bezier_outline_rect(&b, 1);
    EXPECT_TRUE(r.left == -5 && r.top == -5 && r.right == 35 && r.bottom == 65);
    b.mode = BEZIER_SELECTED;
    r = bezier_outline_rect(&b, 1);
    EXPECT_EQ(r.bottom, 84);

    // More than 1,994 points stored: no anchor is added.
    b.count = 1994;
    bezier_add_point(&b, 1, 5, 5);
    EXPECT_EQ(b.count, 1997);
    bezier_add_point(&b, 1, 5, 5);
    EXPECT_EQ(b.count, 1997);
    bezier_clear_points(&b, 1);
    EXPECT_EQ(b.count, 0);
}

// ---- effect scales ----

TEST(effect_scales, values_at_positions_and_back_without_drift) {
    struct value_case {
        const char* name;
        double value;
        double expected;
    } values[] = {
        {"push rate at 0", plug_rate_value(0), 0.1},
        {"push rate at 1", plug_rate_value(1), 0.1},
        {"push rate at 25", plug_rate_value(25), 2.5},
        {"lens rate at 5", zoom_rate_value(5), 0.2},
        {"lens rate at 100", zoom_rate_value(100), 1.8},
        {"water radius at 0", double(water_radius_value(0)), 2},
        {"water radius at 49", double(water_radius_value(49)), 51},
        {"mesh at 0", double(wrap_strength_value(0)), 8},
        {"mesh at 1", double(wrap_strength_value(1)), 8},
        {"mesh at 32", double(wrap_strength_value(32)), 256},
        {"radius at 1", double(effect_radius_value(1)), 1},
        {"intensity at 0", light_intensity_value(0), 0.5},
        {"spread at 90", spread_value(90), 1.5707963},
    };
    for (const value_case& v : values) EXPECT_NEAR(v.value, v.expected, 1e-6) << v.name;
    EXPECT_EQ(plug_rate_position(2.0f), 20);
    EXPECT_EQ(zoom_rate_position(0.6f), 30);
    EXPECT_EQ(water_radius_position(16), 14);
    EXPECT_EQ(light_intensity_position(1.0f), 50);
    EXPECT_EQ(spread_position(1.5707963f), 90);
    EXPECT_EQ(light_intensity_position(0.2f), 0) << "below 0.5 counts as 0.5";
    EXPECT_EQ(water_radius_position(500), EFFECT_WATER_POSITIONS - 1) << "kept on the slider";
    // A value stored from a position gives that position back: reopening never moves a slider.
    for (int p = 0; p < EFFECT_PERCENT_POSITIONS; ++p) {
        EXPECT_EQ(light_intensity_position(light_intensity_value(p)), p) << p;
        if (p >= 1) {
            EXPECT_EQ(plug_rate_position(plug_rate_value(p)), p) << p;
            EXPECT_EQ(effect_radius_position(effect_radius_value(p)), p) << p;
        }
        if (p >= 10 && p <= 90) {
            EXPECT_EQ(zoom_rate_position(zoom_rate_value(p)), p) << p;
        }
    }
    for (int p = 0; p < EFFECT_WATER_POSITIONS; ++p) EXPECT_EQ(water_radius_position(water_radius_value(p)), p);
    for (int p = 0; p < EFFECT_SPREAD_POSITIONS; ++p) EXPECT_EQ(spread_position(spread_value(p)), p) << p;
}

// ---- the typed text ----

void type(text_entry& e, const char* utf8) {
    for (const char* c = utf8; *c; ++c) e.type_byte(static_cast<unsigned char>(*c));
}

TEST(text_entry_bytes, whole_characters_only) {
    text_entry e;
    e.start();
    type(e, "Mox 画");
    EXPECT_STREQ(e.text, "Mox 画");
    EXPECT_EQ(e.backspace(), 1);
    EXPECT_STREQ(e.text, "Mox ") << "Backspace takes the whole character";
    EXPECT_EQ(e.type_byte(0x07), 0) << "a control byte is not text";
    EXPECT_EQ(e.type_byte(0x09), 0);
    // A sequence broken off leaves nothing of itself; a stray continuation byte is dropped.
    e.type_byte(0xE7);
    e.type_byte(0x94);
    type(e, "a");
    e.type_byte(0x80);
    EXPECT_STREQ(e.text, "Mox a");
    // At the limit: 254 bytes take one more byte but never a character of three.
    e.empty();
    for (int i = 0; i < 254; ++i) e.type_byte('x');
    type(e, "画");
    EXPECT_EQ(e.length, 254);
    type(e, "y");
    EXPECT_EQ(e.length, 255);
    EXPECT_EQ(e.type_byte('z'), 1) << "ignored at the limit, but taken";
    EXPECT_EQ(e.length, 255);
    e.empty();
    for (int i = 0; i < 253; ++i) e.type_byte('x');
    type(e, "é画");
    EXPECT_EQ(e.length, 255);
    EXPECT_EQ(std::strcmp(e.text + 253, "é"), 0);
    char chars[TEXT_ENTRY_MAX_BYTES][TEXT_ENTRY_CHARACTER_SIZE];
    e.empty();
    type(e, "A画b");
    ASSERT_EQ(e.characters(chars, TEXT_ENTRY_MAX_BYTES), 3);
    EXPECT_STREQ(chars[1], "画");
}

// ---- the font list ----

LOGFONTA face(const char* name) {
    LOGFONTA lf{};
    std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
    return lf;
}

TEST(font_list_order, sorted_by_bytes_without_pua_faces_and_at_most_200) {
    font_list list;
    for (const char* name : {"b face", "B face", "Noto-PUA Sans", "a face", "A face", "Sans PUA"})
        list.insert(face(name));
    ASSERT_EQ(list.count, 5) << "a face with -PUA in its name is never listed";
    const char* order[] = {"A face", "B face", "Sans PUA", "a face", "b face"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(list.name(i), order[i]);
    EXPECT_EQ(list.find("b FACE"), 1) << "the first name that matches, ignoring case";
    EXPECT_EQ(list.find("a face"), 0);
    EXPECT_EQ(list.find("b fac"), -1);
    EXPECT_TRUE(font_list::accepts(&list.entries[0], TRUETYPE_FONTTYPE));
    EXPECT_FALSE(font_list::accepts(&list.entries[0], RASTER_FONTTYPE));
    EXPECT_FALSE(font_list::accepts(&list.entries[0], DEVICE_FONTTYPE)) << "a name that stands for another face";
    LOGFONTA symbol = face("Symbols");
    symbol.lfCharSet = SYMBOL_CHARSET;
    EXPECT_FALSE(font_list::accepts(&symbol, TRUETYPE_FONTTYPE));
    font_list full;
    for (int i = 0; i < 201; ++i) full.insert(face(("F" + std::to_string(1000 + i)).c_str()));
    EXPECT_EQ(full.count, 200);
    EXPECT_EQ(full.find("F1200"), -1) << "the 201st face is dropped";
}

// ---- the pages in the running program ----

class paint_pages : public panel_test {
protected:
    void SetUp() override {
        panel_test::SetUp();
        draw_settings = draw_settings_record{};
        fill_settings = fill_settings_record{};
        for (effect_settings_row& row : effect_settings) row = effect_settings_row{};
        text_settings = text_settings_record{};
    }
    // Opens an item of a paint-tab group; its page.
    template <class Page> Page* open(int group, int item) {
        board()->select_tab(0, group, item);
        pump();
        mox_list_class* list = board()->list;
        if (!list || !list->open_group || !list->open_group->open_leaf) return nullptr;
        return dynamic_cast<Page*>(list->open_group->open_leaf);
    }
    undo_ring* ring() const { return doc->undo_steps; }
    // Where the ring stands: it changes with every step pushed.
    std::pair<LONG, LONG> history() const { return {ring()->oldest, ring()->cursor}; }
    BYTE pixel(LONG x, LONG y) const {
        BYTE rgba[4] = {};
        layer_bitmap_get_pixel(doc->current_layer_bitmap(), x, y, rgba);
        return rgba[0];
    }
    // Document pixels darker than white.
    long ink() const {
        long n = 0;
        for (LONG y = 0; y < doc->height(); ++y)
            for (LONG x = 0; x < doc->width(); ++x) n += pixel(x, y) < 250 ? 1 : 0;
        return n;
    }
    void double_click(int x, int y) {
        for (int i = 0; i < 2; ++i) {
            platform_input_button(x, y, 0, true);
            platform_input_button(x, y, 0, false);
        }
        pump();
    }
    void type_text(const char* utf8) {
        platform_input_text(utf8);
        pump();
    }
};

TEST_F(paint_pages, a_polygon_of_one_point_leaves_the_layer_and_the_history_alone) {
    auto* page = open<mox_paint_draw_enum2>(4, 8);
    ASSERT_NE(page, nullptr);
    const auto before = history();
    // One point clicked three times over (the last click a double click): no outline.
    click(640, 400);
    wait(600);
    double_click(640, 400);
    EXPECT_EQ(page->state, 0);
    EXPECT_EQ(page->count, 0);
    EXPECT_EQ(history(), before);
    EXPECT_EQ(ink(), 0);
    // Two points make a line, drawn in one step.
    wait(600);
    click(600, 380);
    wait(600);
    double_click(700, 420);
    EXPECT_EQ(page->state, 0);
    EXPECT_NE(history(), before);
    EXPECT_GT(ink(), 50);
}

TEST_F(paint_pages, ctrl_turns_the_ellipse_being_dragged_into_a_circle_and_back) {
    auto* page = open<mox_paint_draw_enum0>(4, 2);
    ASSERT_NE(page, nullptr);
    press(640, 400);
    move(700, 420);
    EXPECT_EQ(page->current_shape().points[1].x, 60);
    EXPECT_EQ(page->current_shape().points[1].y, 20);
    platform_input_key(VK_CONTROL, true, "");
    pump();
    EXPECT_EQ(page->current_shape().points[1].x, 20);
    platform_input_key(VK_CONTROL, false, "");
    pump();
    EXPECT_EQ(page->current_shape().points[1].x, 60);
    release(700, 420);
}

// Size slider positions to carry between pages: the ends and the two whose fraction times 100
// falls a hair short of the whole number in single precision (the widget's own test takes all).
constexpr int size_positions[] = {0, 53, 59, 100};

TEST_F(paint_pages, pen_texture_and_size_carry_over_between_draw_pages) {
    auto* rectangle = open<mox_paint_draw_enum0>(4, 1);
    ASSERT_NE(rectangle, nullptr);
    rectangle->common->size->roll->set_position(23);
    rectangle->common->picker->chosen = 2;
    auto* star = open<mox_paint_draw_enum0>(4, 4);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->common->size->roll->get_first(), 23);
    EXPECT_EQ(star->common->picker->chosen, 2);
    EXPECT_EQ(draw_settings.pen_type, 2);
    // A position comes back as it was on the next page.
    std::string lost;
    for (int position : size_positions) {
        auto* from = open<mox_paint_draw_enum0>(4, position % 2 ? 1 : 4);
        ASSERT_NE(from, nullptr);
        from->common->size->roll->set_position(position);
        auto* to = open<mox_paint_draw_enum0>(4, position % 2 ? 4 : 1);
        ASSERT_NE(to, nullptr);
        const int back = to->common->size->roll->get_first();
        if (back != position) lost += " " + std::to_string(position) + "->" + std::to_string(back);
    }
    EXPECT_EQ(lost, "");
}

// The pen pages keep their sizes through the same slider: a position comes back when the page
// opens again.
TEST_F(paint_pages, a_pen_page_size_comes_back_when_the_page_opens_again) {
    std::string lost;
    for (int position : size_positions) {
        auto* page = open<mox_paint_pen_page>(0, 1);
        ASSERT_NE(page, nullptr);
        page->slider->roll->set_position(position);
        ASSERT_NE(open<mox_paint_pen_page>(0, 2), nullptr);
        page = open<mox_paint_pen_page>(0, 1);
        ASSERT_NE(page, nullptr);
        const int back = page->slider->roll->get_first();
        if (back != position) lost += " " + std::to_string(position) + "->" + std::to_string(back);
    }
    EXPECT_EQ(lost, "");
}

// The bezier and polygon pages take the size of their point handles from the environment's
// square for them, 8 pixels: a press 3 pixels from an anchor takes it, 20 pixels away does not.
TEST_F(paint_pages, the_point_handles_of_the_bezier_and_polygon_pages_are_eight_pixels) {
    auto* polygon = open<mox_paint_draw_enum2>(4, 8);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->handle_width, 8);
    EXPECT_EQ(polygon->handle_height, 8);
    auto* bezier = open<mox_paint_draw_enum12>(4, 7);
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->curve.handle_width, 8);
    click(500, 400);
    wait(600);
    double_click(600, 420);
    ASSERT_EQ(bezier->curve.mode, BEZIER_EDITING);
    wait(600);
    click(620, 420);
    EXPECT_EQ(bezier->curve.mode, BEZIER_EDITING) << "20 pixels from the anchor";
    wait(600);
    click(603, 418);
    EXPECT_EQ(bezier->curve.mode, BEZIER_SELECTED) << "3 pixels from the anchor";
    EXPECT_EQ(bezier->curve.current, 1);
}

// The options each page gives the tool strip while it is open, in the one record the strip
// reads: Ctrl (with the arrows and a press) belongs to the line, rectangle, ellipse, polygon,
// bezier and text pages; the polygon, bezier and text pages hold the layout; Alt picks a colour
// on a brush page. Closing the page clears them.
TEST_F(paint_pages, each_page_sets_the_strip_options_it_needs) {
    struct case_row {
        const char* page;
        int group, item;
        int uses_ctrl, lock_layout, pen_page;
    } const rows[] = {
        {"line", 4, 0, 1, 0, 0},       {"rectangle", 4, 1, 1, 0, 0}, {"ellipse", 4, 2, 1, 0, 0},
        {"star", 4, 4, 0, 0, 0},       {"bezier", 4, 7, 1, 1, 0},    {"polygon", 4, 8, 1, 1, 0},
        {"recognised", 4, 9, 0, 0, 0}, {"text", 5, 0, 1, 1, 0},      {"brush", 0, 1, 0, 0, 1},
    };
    for (const case_row& r : rows) {
        SCOPED_TRACE(r.page);
        ASSERT_NE(open<mox_enum_class>(r.group, r.item), nullptr);
        EXPECT_EQ(g_params.board_selection.uses_ctrl, r.uses_ctrl);
        EXPECT_EQ(g_params.board_selection.lock_layout, r.lock_layout);
        EXPECT_EQ(g_params.board_selection.pen_page, r.pen_page);
    }
}

TEST_F(paint_pages, a_zero_length_gradient_drag_is_one_harmless_step) {
    auto* page = open<mox_paint_fill_page>(1, 4);
    ASSERT_NE(page, nullptr);
    const auto before = history();
    press(640, 400);
    release(640, 400);
    EXPECT_NE(history(), before) << "the step is pushed before the fill";
    EXPECT_EQ(ink(), 0) << "a zero vector paints nothing";
    EXPECT_EQ(page->dragging, 0);
    // The radial gradient takes a zero vector to the far corner instead.
    auto* radial = open<mox_paint_fill_page>(1, 5);
    ASSERT_NE(radial, nullptr);
    wait(600); // not a double click
    press(640, 400);
    release(640, 400);
    EXPECT_GT(ink(), 1000);
}

TEST_F(paint_pages, the_tolerance_is_shared_by_the_flood_pages_and_reset_by_the_flood_page) {
    auto* flood = open<mox_paint_fill_enum1>(1, 1);
    ASSERT_NE(flood, nullptr);
    flood->roller->roll->set_position(200);
    auto* gradient = open<mox_paint_fill_enum4>(1, 2);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->tolerance(), 200);
    auto* solid = open<mox_paint_fill_page>(1, 0);
    ASSERT_NE(solid, nullptr);
    solid->reset_defaults(window_of(PANEL_ENUM)->body);
    EXPECT_EQ(fill_settings.tolerance, 200) << "resetting the solid page keeps the tolerance";
    flood = open<mox_paint_fill_enum1>(1, 1);
    ASSERT_NE(flood, nullptr);
    flood->reset_defaults(window_of(PANEL_ENUM)->body);
    EXPECT_EQ(flood->tolerance(), 0);
}

TEST_F(paint_pages, reopening_an_effect_page_keeps_its_sliders_where_they_were) {
    for (int item : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(item);
        auto* page = open<mox_paint_effect_page>(7, item);
        ASSERT_NE(page, nullptr);
        int wanted[3] = {};
        for (int i = 0; i < page->roll_count; ++i) {
            wanted[i] = 7 + 11 * i;
            page->rolls[i]->set_position(wanted[i]);
        }
        open<mox_paint_effect_page>(7, item == 0 ? 1 : 0);
        page = open<mox_paint_effect_page>(7, item);
        ASSERT_NE(page, nullptr);
        for (int i = 0; i < page->roll_count; ++i) EXPECT_EQ(page->rolls[i]->position(), wanted[i]) << i;
    }
}

// A language text of the program's configuration replaced for one test and put back after it.
class language_text_swap {
public:
    language_text_swap(const char* section, const char* key, const char* text) {
        for (xml_element* e = g_env.config ? g_env.config->first_element : nullptr; e && !found; e = e->next)
            for (xml_section* s = strcasecmp(e->name, "mox") == 0 ? e->first_section : nullptr; s && !found; s = s->next)
                for (xml_key* k = strcasecmp(s->name, section) == 0 ? s->first_key : nullptr; k && !found; k = k->next)
                    if (strcasecmp(k->name, key) == 0) found = k;
        if (!found) return;
        old = found->value ? found->value : "";
        g_env.config->set_key_value(found, text);
    }
    ~language_text_swap() {
        if (found) g_env.config->set_key_value(found, old.c_str());
    }
    xml_key* found = nullptr;
    std::string old;
};

// The hint over a slider's thumb.
std::string thumb_hint(mox_enum_class* page, mox_value_roll* roll) {
    RECT thumb;
    roll->roll->get_thumb_rect(&thumb);
    int hx = 0, hy = 0, style = 0;
    char text[HINT_TEXT_SIZE] = {};
    if (!page->panel_tooltip(thumb.left + 1, thumb.top + 1, &hx, &hy, text, &style, nullptr)) return "(none)";
    return text;
}

// The sliders' hints fill their numbers into texts of the language files; a text holding
// conversions that do not fit (or that would write, as %n) shows them as they stand.
TEST_F(paint_pages, slider_hints_show_odd_language_texts_as_they_stand) {
    language_text_swap whole("hotspot", "enum_val0", "%s %n %d px %x");
    language_text_swap decimal("hotspot", "enum_val1", "%d%s %n");
    language_text_swap size("hotspot", "paint_font_size", "%n%s %d pt");
    ASSERT_TRUE(whole.found && decimal.found && size.found);
    auto* push = open<mox_paint_effect_page>(7, 0);
    ASSERT_NE(push, nullptr);
    ASSERT_EQ(push->roll_count, 2);
    EXPECT_EQ(thumb_hint(push, push->rolls[0]), "%s %n 20 px %x");
    EXPECT_EQ(thumb_hint(push, push->rolls[1]), "%d2.0 %n");
    auto* text = open<mox_paint_font_enum>(5, 0);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->size_roll, nullptr);
    EXPECT_EQ(thumb_hint(text, text->size_roll), "%n%s 60 pt");
}

TEST_F(paint_pages, an_empty_pending_text_pushes_no_step_and_keeps_redo) {
    // A step to redo: a pixel painted and undone.
    doc->push_undo(UNDO_CURRENT_LAYER);
    layer_bitmap_set_pixel(doc->current_layer_bitmap(), 3, 3, 0, 1.0f);
    ASSERT_EQ(doc->undo(), 1);
    const LONG cursor = ring()->cursor, redo = ring()->redo_limit;
    auto* page = open<mox_paint_font_enum>(5, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->entry.active, 1);
    click(640, 400);
    click(500, 300);
    EXPECT_EQ(ring()->cursor, cursor);
    EXPECT_EQ(ring()->redo_limit, redo);
    EXPECT_EQ(doc->redo(), 1) << "the redo step is still there";
}

TEST_F(paint_pages, typing_keeps_whole_characters_up_to_the_limit) {
    auto* page = open<mox_paint_font_enum>(5, 0);
    ASSERT_NE(page, nullptr);
    click(400, 300);
    for (int i = 0; i < 254; ++i) page->entry.type_byte('a');
    type_text("画");
    EXPECT_EQ(page->entry.length, 254);
    type_text("é");
    EXPECT_EQ(page->entry.length, 254);
    type_text("b");
    EXPECT_EQ(page->entry.length, 255);
    EXPECT_EQ(page->entry.text[254], 'b');
}

TEST_F(paint_pages, pending_text_goes_into_the_document_before_the_question_to_save) {
    auto* page = open<mox_paint_font_enum>(5, 0);
    ASSERT_NE(page, nullptr);
    click(400, 300);
    type_text("Hi");
    ASSERT_STREQ(page->entry.text, "Hi");
    doc->modified = 0;
    const auto before = history();
    // The question is cancelled: the program stays, with the text on the layer.
    save_document_checked(g_env.main_hwnd, 1);
    EXPECT_TRUE(page->entry.is_empty());
    EXPECT_EQ(doc->modified, 1);
    EXPECT_NE(history(), before);
    EXPECT_GT(ink(), 20);
}

// While the macro panel records, each action of the pages is one step of the macro: a shape,
// a fill, an effect and a committed text, in that order, with their kinds.
TEST_F(paint_pages, each_action_is_one_macro_step_while_recording) {
    mox_macro* macro = get_macro_panel();
    ASSERT_TRUE(macro && macro->created);
    macro->run_button(g_env.main_hwnd, mox_macro::record);
    mox_macro_data* store = get_macro_data();
    ASSERT_TRUE(store && store->is_recording());
    ASSERT_NE(open<mox_paint_draw_enum0>(4, 1), nullptr);
    press(600, 380);
    move(650, 420);
    move(700, 450);
    release(700, 450);
    wait(600);
    ASSERT_NE(open<mox_paint_fill_enum1>(1, 1), nullptr);
    click(640, 400);
    wait(600);
    ASSERT_NE(open<mox_paint_effect_page>(7, 1), nullptr);
    click(500, 300);
    wait(600);
    auto* text = open<mox_paint_font_enum>(5, 0);
    ASSERT_NE(text, nullptr);
    click(400, 300);
    type_text("Hi");
    wait(600);
    click(450, 500);
    macro->run_button(g_env.main_hwnd, mox_macro::stop);
    struct step {
        uint8_t kind, sub_kind;
    } const wanted[] = {{MACRO_KIND_DRAW, MACRO_DRAW_POLYLINE},
                        {MACRO_KIND_FILL, uint8_t(FILL_FLOOD)},
                        {MACRO_KIND_EFFECT, MACRO_EFFECT_ZOOM},
                        {MACRO_KIND_FONT, 0}};
    ASSERT_EQ(store->count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(store->records[i].kind(), wanted[i].kind) << i;
        if (wanted[i].sub_kind) {
            EXPECT_EQ(store->records[i].sub_kind(), wanted[i].sub_kind) << i;
        }
    }
}

} // namespace

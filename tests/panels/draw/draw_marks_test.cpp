// A click of a thick line on the draw tool's straight shapes, and a drag of two pixels, in the
// running program (headless, in this process): the mark is the line of length 0 the same pen
// draws at the same setting. A click is as wide as the pen's vertical line is thick and as high
// as its horizontal line is; a two-pixel drag is as thick across and at most two pixels longer
// along (a triangle, a star or a hexagon of radius 2 spans its own few pixels more). Every pen of
// the draw page's chooser, at its thinnest thick width and at its widest, on Line, Rectangle,
// Triangle, Star and Hexagon; the marks are measured on the layer's pixels. A pen whose dabs
// fall at random is held to its lines in the mean, as its lines themselves vary along them.
#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "framework/widgets/app_common.h"
#include "paint/brush/mp_engine.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_type.h"
#include "panels/board/mox_board.h"
#include "panels/draw/draw_common.h"
#include "panels/draw/draw_shape.h"
#include "panels/draw/mox_paint_draw_enum0.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_list_class.h"
#include "panels/widgets/mox_pen_size.h"
#include "platform/backends/backend.h"
#include "platform/system/win_time.h"
#include "program/records/parameter_record.h"
#include "tests/panels/panel_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int draw_group = 4;
constexpr int straight_shapes[] = {DRAW_SHAPE_LINE, DRAW_SHAPE_RECTANGLE, DRAW_SHAPE_TRIANGLE, DRAW_SHAPE_STAR,
                                   DRAW_SHAPE_HEXAGON};
const char* const shape_names[] = {"line", "rectangle", "ellipse", "triangle", "star", "hexagon"};
// Clicks and vertical lines are made through this screen point, drags and horizontal lines
// through the other, apart so that one frame takes one of each; marks are measured within this
// many pixels of their point.
constexpr POINT click_point{520, 400};
constexpr POINT drag_point{760, 400};
constexpr LONG mark_reach = 48;
// The lines run this far each way from their point; their thickness is read on the rows
// (columns) within this many pixels of it, away from their ends.
constexpr LONG line_half_length = 150;
constexpr LONG line_middle = 100;
// A pen whose brush scatters its dabs at random (their offsets, radii or opacities follow its
// random input) makes marks that vary as its lines do: they are held to its lines taken
// together, their mean size within a pixel and 15% of the lines' mean thickness, and no mark
// thinner than half their median thickness, less a pixel. When its lines vary by more than a
// few pixels, more lines each way and more clicks of each shape make the means.
constexpr int scattered_spread = 2;
constexpr int scattered_lines = 3;
constexpr int scattered_clicks = 3;
constexpr double scattered_share = 0.15;

// How thick lines are across: one value a row of a vertical line or a column of a horizontal one.
struct thickness {
    std::vector<int> values; // sorted
    void add(const thickness& more) {
        values.insert(values.end(), more.values.begin(), more.values.end());
        std::sort(values.begin(), values.end());
    }
    int low() const { return values.front(); }
    int high() const { return values.back(); }
    int median() const { return values[values.size() / 2]; }
    double mean() const { return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size()); }
};

struct pen_setting {
    int pen = 0;      // entry of the page's chooser
    int position = 0; // of the size slider
    int width = 0;    // the page's line width there
    int key = -1;
    // A steady pen's marks are held to its vertical line across x and to its horizontal line
    // across y. A scattering pen lays its dabs at random as much in any direction: both hold
    // all its lines.
    bool scatters = false;
    int clicks = 1; // of each shape
    thickness across_x, across_y;
    std::string name() const {
        return "pen " + std::to_string(pen) + " (key " + std::to_string(key) + ") at width " + std::to_string(width);
    }
};

struct extent {
    LONG left = 0, top = 0, right = 0, bottom = 0;
    LONG width() const { return right - left; }
    LONG height() const { return bottom - top; }
    bool empty() const { return right <= left; }
    std::string text() const { return std::to_string(width()) + "x" + std::to_string(height()); }
};

// The pixels a shape's own points span along each axis for a drag from the press by (dx, dy).
POINT figure_span(int shape, int dx, int dy) {
    draw_shape s;
    draw_shape_compute(shape, POINT{0, 0}, POINT{dx, dy}, 0, &s);
    LONG left = 0, right = 0, top = 0, bottom = 0;
    for (int i = 0; i < s.count; ++i) {
        left = std::min(left, s.points[i].x), right = std::max(right, s.points[i].x);
        top = std::min(top, s.points[i].y), bottom = std::max(bottom, s.points[i].y);
    }
    return POINT{right - left, bottom - top};
}

// A press at a screen point, a move by (dx, dy) when there is one, and the release.
struct stroke_input {
    POINT from;
    int dx, dy;
};
constexpr stroke_input a_click{click_point, 0, 0};
constexpr stroke_input a_drag{drag_point, 2, 0};
constexpr stroke_input a_vertical_line{{click_point.x, click_point.y - line_half_length}, 0, 2 * line_half_length};
constexpr stroke_input a_horizontal_line{{drag_point.x - line_half_length, drag_point.y}, 2 * line_half_length, 0};

// Whether the pen's marks follow chance: its raster brush offsets, sizes or shades its dabs by
// its random input. (The chooser's tip pen lays the same tip every time.)
bool pen_scatters(const mox_pen_engine& engine) {
    if (!engine.raster || !engine.raster->brush) return false;
    const mp_brush& b = *engine.raster->brush;
    if (b.base(MP_OFFSET_BY_RANDOM) > 0 || b.base(MP_RADIUS_BY_RANDOM) > 0 || b.base(MP_TRACKING_NOISE) > 0)
        return true;
    for (const mp_mapping& m : b.mappings)
        if (m.n[MP_INPUT_RANDOM] > 0) return true;
    return false;
}

class draw_marks : public panel_test {
protected:
    void SetUp() override {
        panel_test::SetUp();
        draw_settings = draw_settings_record{};
        g_params.fore_colour.colour = 0;
        g_params.opacity = 1.0f;
    }

    mox_paint_draw_enum0* open_shape(int shape) {
        board()->select_tab(0, draw_group, shape);
        pump();
        mox_list_class* list = board()->list;
        if (!list || !list->open_group || !list->open_group->open_leaf) return nullptr;
        return dynamic_cast<mox_paint_draw_enum0*>(list->open_group->open_leaf);
    }
    static void choose(mox_paint_draw_enum0* page, int pen, int position) {
        page->common->picker->chosen = pen;
        page->common->size->roll->set_position(position);
        page->common->select_pen();
    }

    POINT on_document(POINT screen) const {
        return POINT{doc->screen_to_doc_x(screen.x, screen.y), doc->screen_to_doc_y(screen.x, screen.y)};
    }
    bool ink(LONG x, LONG y) const {
        BYTE rgba[4] = {};
        layer_bitmap_get_pixel(doc->current_layer_bitmap(), x, y, rgba);
        return rgba[0] < 255 || rgba[1] < 255 || rgba[2] < 255;
    }
    // The box of the ink near a screen point, in document pixels (empty: none).
    extent ink_box(POINT screen) const {
        const POINT c = on_document(screen);
        extent e;
        for (LONG y = c.y - mark_reach; y <= c.y + mark_reach; ++y)
            for (LONG x = c.x - mark_reach; x <= c.x + mark_reach; ++x) {
                if (!ink(x, y)) continue;
                if (e.empty()) e = extent{x, y, x + 1, y + 1};
                e.left = std::min(e.left, x), e.top = std::min(e.top, y);
                e.right = std::max(e.right, x + 1), e.bottom = std::max(e.bottom, y + 1);
            }
        return e;
    }
    // The strokes as quick input that the program then takes in order, in one frame; on the
    // clock's next tick, where the brush's random numbers start afresh.
    void strokes(std::initializer_list<stroke_input> inputs) {
        Sleep(50);
        for (const stroke_input& s : inputs) {
            platform_input_move(s.from.x, s.from.y);
            platform_input_button(s.from.x, s.from.y, 0, true);
            if (s.dx || s.dy) platform_input_move(s.from.x + s.dx, s.from.y + s.dy);
            platform_input_button(s.from.x + s.dx, s.from.y + s.dy, 0, false);
        }
        pump();
    }
    // The marks of the strokes just made at these points, each of which must be one undo step:
    // undoing the last one leaves no ink at its point and keeps the one before.
    std::vector<extent> take_marks(std::initializer_list<POINT> points) {
        std::vector<extent> marks;
        for (POINT p : points) marks.push_back(ink_box(p));
        for (auto p = std::rbegin(points); p != std::rend(points); ++p) {
            doc->undo();
            EXPECT_TRUE(ink_box(*p).empty()) << "ink left after one undo";
            if (p + 1 != std::rend(points)) {
                EXPECT_FALSE(ink_box(*(p + 1)).empty()) << "one undo took two marks";
            }
        }
        return marks;
    }
    // The ink's extent across a line through a screen point on each row (column) of its middle.
    thickness across_line(POINT screen, bool vertical) const {
        const POINT c = on_document(screen);
        thickness t;
        for (LONG along = -line_middle; along <= line_middle; ++along) {
            LONG first = 0, last = -1;
            for (LONG across = -mark_reach; across <= mark_reach; ++across) {
                if (!(vertical ? ink(c.x + across, c.y + along) : ink(c.x + along, c.y + across))) continue;
                if (last < first) first = across;
                last = across;
            }
            t.values.push_back(int(last - first + 1));
        }
        std::sort(t.values.begin(), t.values.end());
        return t;
    }
    // The pen at the slider's position, with the thickness of its lines there: a vertical and a
    // horizontal line in one frame, and for a pen whose scattered dabs make them vary widely more
    // of each, one a frame, so that each takes random numbers of its own.
    pen_setting measure(mox_paint_draw_enum0* line_page, int pen, int position) {
        choose(line_page, pen, position);
        pen_setting s;
        s.pen = pen, s.position = position;
        s.width = line_page->common->line_width(), s.key = line_page->common->pen_key();
        s.scatters = pen_scatters(*line_page->common->engine);
        strokes({a_vertical_line, a_horizontal_line});
        s.across_x = across_line(click_point, true);
        s.across_y = across_line(drag_point, false);
        take_marks({click_point, drag_point});
        if (!s.scatters) return s;
        thickness all = s.across_x;
        all.add(s.across_y);
        s.across_x = s.across_y = all;
        if (all.high() - all.low() <= scattered_spread) return s;
        s.clicks = scattered_clicks;
        for (int more = 1; more < scattered_lines; ++more) {
            strokes({a_vertical_line});
            all.add(across_line(click_point, true));
            take_marks({click_point});
            strokes({a_horizontal_line});
            all.add(across_line(drag_point, false));
            take_marks({drag_point});
        }
        s.across_x = s.across_y = all;
        return s;
    }
};

// A steady pen's click: as wide as its vertical line is thick and as high as its horizontal one,
// within a pixel, centred on the press.
void expect_steady_click(const pen_setting& s, const extent& e, POINT centre) {
    EXPECT_NEAR(e.width(), s.across_x.median(), 1) << "click " << e.text();
    EXPECT_NEAR(e.height(), s.across_y.median(), 1) << "click " << e.text();
    EXPECT_LE(std::abs(e.left + e.right - 2 * centre.x), 2) << "click from x " << e.left << " to " << e.right;
    EXPECT_LE(std::abs(e.top + e.bottom - 2 * centre.y), 2) << "click from y " << e.top << " to " << e.bottom;
}

// A steady pen's drag to the right: across as thick as its horizontal line, along at least as
// long as its vertical line is thick and at most what the figure spans longer, within a pixel.
void expect_steady_drag(const pen_setting& s, const extent& e, POINT span) {
    EXPECT_GE(e.width(), s.across_x.low() - 1) << "drag " << e.text();
    EXPECT_LE(e.width(), s.across_x.high() + span.x + 1) << "drag " << e.text();
    EXPECT_GE(e.height(), s.across_y.low() - 1) << "drag " << e.text();
    EXPECT_LE(e.height(), s.across_y.high() + span.y + 1) << "drag " << e.text();
}

// A scattering pen's mark is never thinner than half what its lines mostly are, less a pixel.
void expect_scattered_mark(const pen_setting& s, const extent& e, const char* what) {
    EXPECT_GE(double(e.width()), s.across_x.median() / 2.0 - 1) << what << " " << e.text();
    EXPECT_GE(double(e.height()), s.across_y.median() / 2.0 - 1) << what << " " << e.text();
}

TEST_F(draw_marks, a_click_is_the_line_of_length_0_and_a_short_drag_a_short_line_for_every_pen_and_straight_shape) {
    mox_paint_draw_enum0* page = open_shape(DRAW_SHAPE_LINE);
    ASSERT_NE(page, nullptr);
    const int pens = page->common->picker->count;
    ASSERT_GT(pens, 0);
    // Each pen of the chooser at the first slider position where its line is thicker than a
    // pixel, and at the top.
    std::vector<pen_setting> table;
    for (int pen = 0; pen < pens; ++pen) {
        int thin = 1;
        for (; thin < 100; ++thin) {
            choose(page, pen, thin);
            if (page->common->line_width() >= 2) break;
        }
        for (int position : {thin, 100}) {
            table.push_back(measure(page, pen, position));
            ASSERT_GE(table.back().width, 2) << table.back().name();
        }
    }
    // The clicks of each scattering setting, both ways.
    std::vector<std::vector<int>> scattered(table.size());
    for (int shape : straight_shapes) {
        page = open_shape(shape);
        ASSERT_NE(page, nullptr);
        const POINT span = figure_span(shape, a_drag.dx, a_drag.dy);
        for (size_t i = 0; i < table.size(); ++i) {
            const pen_setting& s = table[i];
            SCOPED_TRACE(std::string(shape_names[shape]) + ", " + s.name());
            choose(page, s.pen, s.position);
            // A scattering pen's clicks one a frame, each with random numbers of its own; the
            // last click with the drag.
            for (int more = 1; more < s.clicks; ++more) {
                strokes({a_click});
                const extent e = take_marks({click_point})[0];
                ASSERT_FALSE(e.empty()) << "no mark of a click";
                expect_scattered_mark(s, e, "click");
                scattered[i].insert(scattered[i].end(), {int(e.width()), int(e.height())});
            }
            strokes({a_click, a_drag});
            const std::vector<extent> marks = take_marks({click_point, drag_point});
            ASSERT_FALSE(marks[0].empty()) << "no mark of a click";
            ASSERT_FALSE(marks[1].empty()) << "no mark of a drag";
            if (s.scatters) {
                expect_scattered_mark(s, marks[0], "click");
                expect_scattered_mark(s, marks[1], "drag");
                scattered[i].insert(scattered[i].end(), {int(marks[0].width()), int(marks[0].height())});
            } else {
                expect_steady_click(s, marks[0], on_document(click_point));
                expect_steady_drag(s, marks[1], span);
            }
        }
    }
    for (size_t i = 0; i < table.size(); ++i) {
        if (scattered[i].empty()) continue;
        const pen_setting& s = table[i];
        const double mean = std::accumulate(scattered[i].begin(), scattered[i].end(), 0.0) / double(scattered[i].size());
        EXPECT_NEAR(mean, s.across_x.mean(), 1 + scattered_share * s.across_x.mean())
            << s.name() << ": the clicks' mean size against the lines' mean thickness";
    }
}

} // namespace

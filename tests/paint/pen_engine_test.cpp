// The pen engine: selecting pens and sizes, the pressure rules of a stroke, the erasing state,
// and what every raster pen paints (visible, inside its reported rectangles, answering to
// pressure as its brush says, erasing when asked); the pen path of lines and outlines.
#include "paint/pen/pen_engine.h"

#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "paint/brush/mp_engine.h"
#include "paint/pen/pen_resources.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_window.h"
#include "tests/paint/pen_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class PenEngine : public stock_pen_test {};

struct layer_holder {
    layer_holder(int w, int h, bool alpha)
        : layer(alpha ? layer_bitmap_create_alpha(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                      : layer_bitmap_create(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)) {}
    ~layer_holder() { layer_bitmap_free(layer); }
    // The amount of paint: the sum over pixels of how far each is from white (opaque layers) or
    // of its alpha (layers with alpha), in units of a full pixel.
    double ink() const {
        double sum = 0;
        for (int y = 0; y < layer->height; ++y)
            for (int x = 0; x < layer->width; ++x) {
                if (layer->alpha) {
                    sum += *dib_pixel_ptr(layer->alpha, x, y) / 255.0;
                } else {
                    const BYTE* p = dib_pixel_ptr(layer->image, x, y);
                    sum += (765 - p[0] - p[1] - p[2]) / 765.0;
                }
            }
        return sum;
    }
    std::vector<BYTE> pixels() const {
        std::vector<BYTE> all;
        for (int y = 0; y < layer->height; ++y)
            for (int x = 0; x < layer->width; ++x) {
                const BYTE* p = dib_pixel_ptr(layer->image, x, y);
                all.insert(all.end(), p, p + 3);
                all.push_back(layer->alpha ? *dib_pixel_ptr(layer->alpha, x, y) : 255);
            }
        return all;
    }
    layer_bitmap* layer;
};

// A wavy stroke across the layer at 60 events a second; every changed pixel must lie in the
// union of the rectangles the segments returned.
struct stroke_result {
    int painted_segments = 0;
    bool outside_dirty = false;
};

stroke_result paint_stroke(mox_pen_engine& engine, layer_bitmap* layer, float pressure, bool with_pressure,
                           COLORREF colour = 0x00C04020) {
    stroke_result result;
    const int w = layer->width, h = layer->height;
    std::vector<BYTE> before(static_cast<size_t>(w * h * 4));
    auto snapshot = [&](std::vector<BYTE>& out) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const BYTE* p = dib_pixel_ptr(layer->image, x, y);
                BYTE* o = &out[static_cast<size_t>((y * w + x) * 4)];
                o[0] = p[0], o[1] = p[1], o[2] = p[2];
                o[3] = layer->alpha ? *dib_pixel_ptr(layer->alpha, x, y) : 255;
            }
    };
    snapshot(before);
    RECT all{0, 0, 0, 0};
    const int steps = 40;
    auto point = [&](int i, float* x, float* y) {
        const float t = static_cast<float>(i) / steps;
        *x = 15.0f + t * (w - 30.0f);
        *y = h / 2.0f + h / 5.0f * std::sin(t * 6.283f);
    };
    float x, y;
    point(0, &x, &y);
    engine.begin_stroke(layer, x, y, with_pressure ? 1 : 0, pressure);
    for (int i = 1; i <= steps; ++i) {
        platform_clock_advance(16);
        point(i, &x, &y);
        RECT d;
        if (engine.stroke_segment(with_pressure ? 1 : 0, layer, x, y, colour, 1.0f, pressure, 0, 0, nullptr, nullptr,
                                  &d)) {
            ++result.painted_segments;
            rect_union_into(&all, &d);
        }
    }
    engine.end_stroke();
    std::vector<BYTE> after(before.size());
    snapshot(after);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            const size_t i = static_cast<size_t>((yy * w + xx) * 4);
            if (std::memcmp(&before[i], &after[i], 4) != 0 &&
                !(xx >= all.left && xx < all.right && yy >= all.top && yy < all.bottom))
                result.outside_dirty = true;
        }
    return result;
}

bool brush_uses_pressure(const mox_pen_engine& engine) {
    for (int s : {MP_OPAQUE, MP_OPAQUE_MULTIPLY, MP_RADIUS_LOGARITHMIC})
        if (engine.raster->brush->mappings[s].n[MP_INPUT_PRESSURE] > 0) return true;
    return false;
}

// Every raster pen: a visible stroke inside its rectangles, the same pixels for the same seed,
// more (or, for an inverted pen, less) paint at full pressure when its brush follows pressure
// and the same paint when it does not, and lower alpha when erasing.
TEST_F(PenEngine, EveryRasterPenPaintsAsItsBrushSays) {
    int pens = 0;
    for (const pen_table_row& row : pen_table) {
        if (row.engine != PEN_ENGINE_RASTER) continue;
        ++pens;
        SCOPED_TRACE(row.name);
        mox_pen_engine engine;
        ASSERT_EQ(engine.select_pen(row.key, 0), 1);
        ASSERT_EQ(engine.set_size(0.6f), 1);

        auto run = [&](float pressure, DWORD seed, std::vector<BYTE>* pixels) {
            platform_clock_set_virtual(seed);
            layer_holder l(160, 80, true);
            const stroke_result r = paint_stroke(engine, l.layer, pressure, true);
            EXPECT_GT(r.painted_segments, 10);
            EXPECT_FALSE(r.outside_dirty);
            if (pixels) *pixels = l.pixels();
            return l.ink();
        };
        std::vector<BYTE> first, again;
        const double full = run(1.0f, 77, &first);
        run(1.0f, 77, &again);
        EXPECT_EQ(first, again);
        EXPECT_GT(full, 20.0) << "no visible stroke";
        const double light = run(0.2f, 77, nullptr);
        if (!brush_uses_pressure(engine)) {
            EXPECT_NEAR(light, full, full * 0.02);
        } else if (row.invert_pressure) {
            EXPECT_GT(light, full * 1.15);
        } else {
            EXPECT_GT(full, light * 1.15);
        }

        // The eraser end on a fully opaque layer lowers alpha.
        ASSERT_EQ(engine.select_pen(row.key, 1), 1);
        layer_holder l(160, 80, true);
        std::memset(dib_bits(l.layer->alpha), 255, dib_row_stride(l.layer->alpha) * 80);
        RECT whole{0, 0, 160, 80};
        layer_bitmap_set_box(l.layer, &whole);
        const double opaque = l.ink();
        const stroke_result r = paint_stroke(engine, l.layer, 1.0f, true);
        EXPECT_FALSE(r.outside_dirty);
        EXPECT_LT(l.ink(), opaque - 10.0) << "erasing left the alpha";
    }
    EXPECT_EQ(pens, 31);
}

TEST_F(PenEngine, SelectingPensAndSizes) {
    mox_pen_engine engine;
    EXPECT_EQ(engine.select_pen(99, 0), 0);
    EXPECT_EQ(engine.pen_row, nullptr);
    EXPECT_EQ(engine.set_size(0.5f), 0);
    EXPECT_EQ(engine.size_fraction(), 0.0f);
    EXPECT_EQ(engine.map_size(0.5f), 0.0f);
    EXPECT_EQ(engine.scaled_opacity(0.7f), 0.7f);
    EXPECT_EQ(engine.begin_stroke(nullptr, 0, 0, 0, 1), 0);

    struct row {
        int key;
        float value;
        float size;
    };
    const row rows[] = {
        {0, 0.55f, 8.0f}, // 2..16: 9.7, made even by truncation
        {0, 1.0f, 16.0f},   {0, 0.0f, 2.0f},  {0, 7.0f, 16.0f},
        {0, -3.0f, 2.0f},   {40, 0.5f, 1.9f}, // raster sizes stay unrounded
        {66, 0.25f, 15.0f},
    };
    for (const row& r : rows) {
        ASSERT_EQ(engine.select_pen(r.key, 0), 1) << r.key;
        EXPECT_FLOAT_EQ(engine.map_size(r.value), r.size) << r.key << " at " << r.value;
    }
    // A textured-tip pen builds its tip when it gets a size; a value that maps to the same size
    // keeps it.
    ASSERT_EQ(engine.select_pen(0, 0), 1);
    EXPECT_TRUE(pen_engine_available(PEN_ENGINE_TEXTURED_TIP));
    ASSERT_EQ(engine.set_size(0.5f), 1);
    EXPECT_EQ(engine.tex_state.tips.size, 8);
    engine.tex_state.tips.tips[0][0] = 77;
    ASSERT_EQ(engine.set_size(0.51f), 1);
    EXPECT_EQ(engine.tex_state.tips.tips[0][0], 77);
    // A bitmap-tip pen counts its size steps in the stock tree and loads the step's tip.
    ASSERT_EQ(engine.select_pen(20, 0), 1);
    EXPECT_FLOAT_EQ(engine.pen_row->size_max, 19.0f);
    ASSERT_EQ(engine.set_size(0.5f), 1);
    EXPECT_EQ(engine.tip_state.size, 19);

    ASSERT_EQ(engine.select_pen(41, 0), 1);
    ASSERT_EQ(engine.set_size_px(1.4f), 1);
    EXPECT_FLOAT_EQ(engine.size, 1.4f);
    EXPECT_FLOAT_EQ(engine.size_fraction(), 0.5f);
    ASSERT_EQ(engine.set_size_px(0.1f), 1);
    EXPECT_FLOAT_EQ(engine.size, 1.0f);
    ASSERT_EQ(engine.set_size_px(9.0f), 1);
    EXPECT_FLOAT_EQ(engine.size_fraction(), 1.0f);

    struct opacity_row {
        int key;
        float in, out;
    };
    for (const opacity_row& r : {opacity_row{59, 1.0f, 0.2f}, opacity_row{59, 3.0f, 0.6f}, opacity_row{58, 4.0f, 1.0f},
                                 opacity_row{58, -1.0f, 0.0f}, opacity_row{40, 0.5f, 0.5f}}) {
        ASSERT_EQ(engine.select_pen(r.key, 0), 1);
        EXPECT_FLOAT_EQ(engine.scaled_opacity(r.in), r.out) << r.key;
    }
}

TEST_F(PenEngine, StrokePressureRules) {
    mox_pen_engine engine;
    ASSERT_EQ(engine.select_pen(44, 0), 1);
    ASSERT_EQ(engine.set_size(0.5f), 1);
    layer_holder l(100, 60, false);
    RECT d;
    // Begun without pressure: the brush starts at pressure 0 and continues at 1.
    ASSERT_EQ(engine.begin_stroke(l.layer, 10, 30, 0, 0.7f), 1);
    EXPECT_EQ(engine.raster->brush->state.pressure, 0.0f);
    platform_clock_advance(16);
    engine.stroke_segment(0, l.layer, 40, 30, 0, 1, 0.3f, 0, 0, nullptr, nullptr, &d);
    EXPECT_EQ(engine.raster->brush->state.pressure, 1.0f);
    // A segment claiming pressure in a stroke without it is refused.
    EXPECT_EQ(engine.stroke_segment(1, l.layer, 60, 30, 0, 1, 0.5f, 0, 0, nullptr, nullptr, &d), 0);
    EXPECT_EQ(d.right - d.left, 0);
    engine.end_stroke();

    // A tablet pressure of 0.00005 counts as none.
    ASSERT_EQ(engine.begin_stroke(l.layer, 10, 40, 1, 0.00005f), 1);
    EXPECT_EQ(engine.has_pressure, 0);
    EXPECT_EQ(engine.stroke_segment(1, l.layer, 50, 40, 0, 1, 0.5f, 0, 0, nullptr, nullptr, &d), 0);
    platform_clock_advance(16);
    EXPECT_EQ(engine.stroke_segment(0, l.layer, 50, 40, 0, 1, 1.0f, 0, 0, nullptr, nullptr, &d), 1);
    engine.end_stroke();
    // After the stroke nothing paints until the next begins.
    EXPECT_EQ(engine.stroke_segment(0, l.layer, 70, 40, 0, 1, 1.0f, 0, 0, nullptr, nullptr, &d), 0);

    // An inverted pen takes pressure p as 1 - p.
    ASSERT_EQ(engine.select_pen(68, 0), 1);
    ASSERT_EQ(engine.begin_stroke(l.layer, 10, 30, 1, 0.8f), 1);
    EXPECT_NEAR(engine.raster->brush->state.pressure, 0.2f, 1e-6);
    engine.end_stroke();
}

// Packets of one pointer event share the event's time: the clock is read at the first packet
// and the previous event's time moves on after the last.
TEST_F(PenEngine, PacketsOfOneEventShareItsTime) {
    mox_pen_engine engine;
    ASSERT_EQ(engine.select_pen(47, 0), 1);
    ASSERT_EQ(engine.set_size(0.5f), 1);
    layer_holder l(100, 60, false);
    RECT d;
    engine.begin_stroke(l.layer, 10, 30, 1, 0.5f);
    const DWORD start = engine.last_tick;
    platform_clock_advance(30);
    engine.stroke_segment(1, l.layer, 20, 30, 0, 1, 0.5f, 0, 3, nullptr, nullptr, &d);
    platform_clock_advance(5);
    engine.stroke_segment(1, l.layer, 25, 30, 0, 1, 0.5f, 1, 3, nullptr, nullptr, &d);
    EXPECT_EQ(engine.last_tick, start);
    EXPECT_EQ(engine.event_tick, start + 30);
    engine.stroke_segment(1, l.layer, 30, 30, 0, 1, 0.5f, 2, 3, nullptr, nullptr, &d);
    EXPECT_EQ(engine.last_tick, start + 30);
    engine.end_stroke();
    EXPECT_EQ(engine.last_tick, 0u);
}

// Flipping the stylus to its eraser end and back keeps the pen's brush and paper and switches
// what its strokes do.
TEST_F(PenEngine, FlippingToTheEraserEndAndBack) {
    mox_pen_engine engine;
    ASSERT_EQ(engine.select_pen(48, 1), 1); // chosen first with the eraser end: paper 4 still loads
    ASSERT_NE(engine.paper, nullptr);
    mp_engine* brush = engine.raster;
    ASSERT_EQ(engine.set_size(0.5f), 1);
    ASSERT_EQ(engine.select_pen(48, 0), 1);
    EXPECT_EQ(engine.raster, brush);
    EXPECT_EQ(engine.erasing, 0);
    layer_holder l(120, 60, true);
    paint_stroke(engine, l.layer, 1.0f, true);
    const double painted = l.ink();
    EXPECT_GT(painted, 20.0);
    ASSERT_EQ(engine.select_pen(48, 1), 1);
    EXPECT_EQ(engine.raster, brush);
    paint_stroke(engine, l.layer, 1.0f, true);
    EXPECT_LT(l.ink(), painted * 0.7);
}

// Without a size the brush keeps its own radius, never the logarithm of -1.
TEST_F(PenEngine, NoSizeKeepsTheBrushesOwnRadius) {
    mox_pen_engine engine;
    ASSERT_EQ(engine.select_pen(61, 0), 1);
    EXPECT_EQ(engine.size, -1.0f);
    layer_holder l(120, 60, false);
    const stroke_result r = paint_stroke(engine, l.layer, 1.0f, true);
    EXPECT_GT(r.painted_segments, 10);
    EXPECT_FALSE(r.outside_dirty);
    EXPECT_TRUE(std::isfinite(engine.raster->settings[MP_RADIUS_LOGARITHMIC]->base));
    EXPECT_GT(l.ink(), 20.0);
}

// A pen whose brush is missing or unreadable fails alone: other pens still select.
TEST_F(PenEngine, ABadBrushFailsOnlyItsPen) {
    temp_folder tree;
    const std::string penpat = tree.path() + "/GLIB/penpat";
    ASSERT_EQ(run_command("mkdir -p '" + penpat + "/mp'"), 0);
    // A pack whose entry for pencil_0's brush points past its data; a loose file for pencil_1
    // that names no setting; a good loose file for pencil_2.
    const std::string good = "hardness 0.5\n";
    const mp_pack_file files[] = {{"mox$pencil_hb.myb", good.data(), static_cast<int>(good.size())}};
    ASSERT_EQ(mp_pack_write((penpat + "/mp").c_str(), files, 1), 1);
    std::string index = read_file(penpat + "/mp.zzi");
    index[8 + 64] = 100; // length beyond the data file
    write_file(penpat + "/mp.zzi", index);
    write_file(penpat + "/mp/mox$pencil_hard.myb", "# no settings here\nversion 3\n");
    write_file(penpat + "/mp/mox$pencil_soft.myb", good);
    pen_test_stock() = tree.path() + "/";
    mox_pen_engine engine;
    EXPECT_EQ(engine.select_pen(40, 0), 0);
    EXPECT_EQ(engine.raster, nullptr);
    EXPECT_EQ(engine.select_pen(41, 0), 0);
    EXPECT_EQ(engine.select_pen(43, 0), 0); // not there at all
    EXPECT_EQ(engine.select_pen(42, 0), 1);
}

TEST_F(PenEngine, PenPathLinesAndOutlines) {
    layer_holder l(40, 30, false);
    RECT d;
    // Width 1, horizontal: a straight run of full-coverage pixels.
    pen_path_begin(1, nullptr);
    pen_stroke_line(3, 5, 9, 5, l.layer, 0, 0, 0, 1.0f, nullptr, nullptr);
    pen_path_end(&d, l.layer);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(dib_pixel_ptr(l.layer->image, x, 5)[0], x >= 3 && x <= 9 ? 0 : 255) << x;
    EXPECT_LE(d.left, 3);
    EXPECT_GE(d.right, 10);
    // Width 1, diagonal: anti-aliased samples, some partial.
    pen_path_begin(1, nullptr);
    pen_stroke_line(3, 10, 20, 17, l.layer, 0, 0, 0, 1.0f, nullptr, nullptr);
    pen_path_end(&d, l.layer);
    int partial = 0;
    for (int y = 8; y < 20; ++y)
        for (int x = 0; x < 25; ++x) {
            const BYTE v = dib_pixel_ptr(l.layer->image, x, y)[0];
            if (v > 0 && v < 255) ++partial;
        }
    EXPECT_GT(partial, 5);
    // A path that painted nothing gives an empty rectangle.
    pen_path_begin(1, nullptr);
    pen_path_end(&d, l.layer);
    EXPECT_EQ(d.right - d.left, 0);
    // Lines far outside the layer are cut before they are walked.
    pen_path_begin(1, nullptr);
    pen_stroke_line(-1000000000, 2, 1000000000, 2, l.layer, 0, 0, 0, 1.0f, nullptr, nullptr);
    pen_stroke_line(5000000, 5000000, 6000000, 6000000, l.layer, 0, 0, 0, 1.0f, nullptr, nullptr);
    pen_path_end(&d, l.layer);
    EXPECT_EQ(dib_pixel_ptr(l.layer->image, 39, 2)[0], 0);

    // Wide lines and outlines go through the pen.
    mox_pen_engine engine;
    ASSERT_EQ(engine.select_pen(43, 0), 1);
    ASSERT_EQ(engine.set_size(1.0f), 1);
    layer_holder w(60, 60, true);
    pen_path_begin(4, &engine);
    pen_stroke_line(5, 30, 55, 30, w.layer, 0, 0, 0, 1.0f, nullptr, nullptr);
    pen_path_end(&d, w.layer);
    EXPECT_GT(w.ink(), 40.0);
    EXPECT_LT(d.left, 10);
    EXPECT_GT(d.right, 50);
    layer_holder e(60, 60, true);
    pen_stroke_ellipse(0x0000FF, 4, &engine, e.layer, 30, 30, 20, 12, 1.0f, nullptr, nullptr, &d);
    EXPECT_GT(e.ink(), 60.0);
    layer_holder thin(60, 60, true);
    rgn* clip = rgn_create_rect(0, 30, 0, 60);
    pen_stroke_ellipse(0x0000FF, 1, &engine, thin.layer, 30, 30, 20, 12, 1.0f, nullptr, clip, &d);
    rgn_free(clip);
    EXPECT_GT(thin.ink(), 10.0);
    for (int y = 0; y < 60; ++y) EXPECT_EQ(*dib_pixel_ptr(thin.layer->alpha, 45, y), 0);
    EXPECT_GT(d.right, d.left);
}

// The pen path goes through every point of an outline with the pens whose brushes track a
// hand's pointer slowly (the draw pages' default pen among them): a rectangle, an ellipse and a
// curve drawn wide have ink at every corner and all the way round, up to the curve's last
// anchor; the curve one pixel wide stays open, with no ink on its chord.
TEST_F(PenEngine, PenPathFollowsWholeOutlinesWithSlowlyTrackingPens) {
    auto dark_near = [](const layer_holder& l, double x, double y) {
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) {
                const int px = int(std::lround(x)) + i, py = int(std::lround(y)) + j;
                if (px >= 0 && py >= 0 && px < l.layer->width && py < l.layer->height &&
                    dib_pixel_ptr(l.layer->image, px, py)[0] < 160)
                    return true;
            }
        return false;
    };
    for (int key : {44, 53, 61}) {
        SCOPED_TRACE(key);
        mox_pen_engine engine;
        ASSERT_EQ(engine.select_pen(key, 0), 1);
        ASSERT_EQ(engine.set_size(1.0f), 1);
        const int width = int(engine.size);
        ASSERT_GT(width, 1);

        layer_holder rectangle(240, 180, false);
        const POINT corners[5] = {{30, 30}, {210, 30}, {210, 150}, {30, 150}, {30, 30}};
        pen_path_begin(width, &engine);
        for (int i = 0; i < 4; ++i)
            pen_stroke_line(corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y, rectangle.layer, 0, 0, 0,
                            1.0f, nullptr, nullptr);
        pen_path_end(nullptr, rectangle.layer);
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 10; ++k) {
                const double x = corners[i].x + (corners[i + 1].x - corners[i].x) * k / 10.0;
                const double y = corners[i].y + (corners[i + 1].y - corners[i].y) * k / 10.0;
                EXPECT_TRUE(dark_near(rectangle, x, y)) << "rectangle at " << x << ", " << y;
            }

        layer_holder ellipse(240, 180, false);
        RECT d;
        pen_stroke_ellipse(0, width, &engine, ellipse.layer, 120, 90, 90, 60, 1.0f, nullptr, nullptr, &d);
        for (int k = 0; k < 36; ++k) {
            const double a = k * M_PI / 18;
            EXPECT_TRUE(dark_near(ellipse, 120 + 90 * std::cos(a), 90 + 60 * std::sin(a))) << "ellipse at " << k * 10;
        }

        // An arch from (20, 150) up and back down to (220, 150).
        const POINT arch[4] = {{20, 150}, {60, 10}, {180, 10}, {220, 150}};
        layer_holder wide(240, 180, false), thin(240, 180, false);
        pen_stroke_bezier(0, width, &engine, wide.layer, arch, 4, 1.0f, nullptr, nullptr, &d);
        pen_stroke_bezier(0, 1, &engine, thin.layer, arch, 4, 1.0f, nullptr, nullptr, &d);
        for (const layer_holder* l : {&wide, &thin})
            for (int k = 0; k <= 20; ++k) {
                const double t = k / 20.0, u = 1 - t;
                const double x = u * u * u * 20 + 3 * u * u * t * 60 + 3 * u * t * t * 180 + t * t * t * 220;
                const double y = u * u * u * 150 + 3 * u * u * t * 10 + 3 * u * t * t * 10 + t * t * t * 150;
                EXPECT_TRUE(dark_near(*l, x, y)) << (l == &thin ? "thin" : "wide") << " curve at t = " << t;
            }
        for (int x = 40; x <= 200; x += 4) EXPECT_FALSE(dark_near(thin, x, 150)) << "ink on the chord at " << x;
    }
}

} // namespace

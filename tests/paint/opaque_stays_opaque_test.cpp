// A pixel that was opaque stays opaque whatever is painted over it, on every path of the
// paint-over arithmetic: single pixels and cells, the row kernels (wide and baseline), merging
// layers one by one and all at once, flattening, pasting through an alpha, and the strokes of
// the three pen engines. Over pixels that are not opaque every byte is what the arithmetic gave
// before opaque pixels were kept opaque (its old form is written out below).
#include "document/layers/layer_bitmap.h"
#include "document/layers/layer_record.h"
#include "document/layers/mox_file_data.h"
#include "image/pixel_layer.h"
#include "image/pixel_layer_rows.h"
#include "image/regions/rgn_border.h"
#include "paint/pen/pen_engine.h"
#include "platform/system/platform_clock.h"
#include "tests/paint/pen_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Opacities 1/255 .. 255/255, and a few that are no byte's.
std::vector<float> every_opacity() {
    std::vector<float> all;
    for (int k = 1; k <= 255; k++) all.push_back(float(k) / 255.0f);
    for (float o : {0.0001f, 0.3f, 0.7f, 0.999f}) all.push_back(o);
    return all;
}

const paint_row_loops every_loop[] = {paint_row_loops::best, paint_row_loops::baseline};

// The paint-over of one pixel as it was written before opaque pixels were kept opaque.
void old_paint_over(BYTE* pixel, BYTE* alpha, BYTE r, BYTE g, BYTE b, float opacity) {
    auto channel = [](float v) { return v > 0.0f ? (v < 255.0f ? BYTE(v) : BYTE(255)) : BYTE(0); };
    const float o = opacity_within_range(opacity);
    const BYTE colour[3] = {b, g, r};
    const float a = opacity_of(*alpha);
    const float merged = a + o - a * o;
    if (!(merged > 0.0f)) return;
    const float ka = a / merged, kn = o / merged;
    for (int c = 0; c < 3; ++c) pixel[c] = channel((1.0f - o) * (float(pixel[c]) * ka) + kn * float(colour[c]));
    *alpha = channel(merged * 255.0f);
}

// A row of `count` pixels: colours that vary, every alpha byte 255.
struct opaque_row {
    explicit opaque_row(LONG count) : colour(3 * size_t(count)), alpha(size_t(count), 255) {
        for (size_t i = 0; i < colour.size(); i++) colour[i] = BYTE(i * 37 + 11);
    }
    // The first pixel whose alpha is not 255, or -1.
    LONG not_opaque() const {
        for (size_t i = 0; i < alpha.size(); i++)
            if (alpha[i] != 255) return LONG(i);
        return -1;
    }
    std::vector<BYTE> colour, alpha;
};

// A source row of every alpha byte in turn, in colours that vary.
struct soft_source {
    explicit soft_source(LONG count) : colour(3 * size_t(count)), alpha(size_t(count)) {
        for (size_t i = 0; i < colour.size(); i++) colour[i] = BYTE(255 - i * 13);
        for (size_t i = 0; i < alpha.size(); i++) alpha[i] = BYTE(i);
    }
    std::vector<BYTE> colour, alpha;
};

constexpr LONG row_count = 256 + 5; // every alpha byte, whole steps and a tail

layer_bitmap* opaque_alpha_layer(LONG w, LONG h) {
    layer_bitmap* b = layer_bitmap_create_alpha(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    for (LONG y = 0; y < h; y++) {
        BYTE* p = dib_pixel_ptr(b->image, 0, y);
        BYTE* a = dib_pixel_ptr(b->alpha, 0, y);
        for (LONG x = 0; x < w; x++) {
            a[x] = 255;
            p[3 * x] = BYTE(x * 7), p[3 * x + 1] = BYTE(y * 5), p[3 * x + 2] = BYTE(x + y);
        }
    }
    layer_bitmap_extend_box_point(b, 0, 0);
    layer_bitmap_extend_box_point(b, w - 1, h - 1);
    return b;
}

// A layer with alpha in which every alpha byte appears, as soft strokes leave it.
layer_bitmap* soft_layer(LONG w, LONG h) {
    layer_bitmap* b = layer_bitmap_create_alpha(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    for (LONG y = 0; y < h; y++) {
        BYTE* p = dib_pixel_ptr(b->image, 0, y);
        BYTE* a = dib_pixel_ptr(b->alpha, 0, y);
        for (LONG x = 0; x < w; x++) {
            a[x] = BYTE(x + w * y);
            p[3 * x] = BYTE(200 - x), p[3 * x + 1] = BYTE(3 * y), p[3 * x + 2] = BYTE(x * 11);
        }
    }
    layer_bitmap_extend_box_point(b, 0, 0);
    layer_bitmap_extend_box_point(b, w - 1, h - 1);
    return b;
}

// The first pixel of a layer whose alpha is not 255, as "x,y", or "" when all are.
std::string first_not_opaque(const dib* alpha) {
    for (LONG y = 0; y < dib_height(alpha); y++)
        for (LONG x = 0; x < dib_width(alpha); x++)
            if (*dib_pixel_ptr(alpha, x, y) != 255)
                return std::to_string(x) + "," + std::to_string(y) + " is " +
                       std::to_string(*dib_pixel_ptr(alpha, x, y));
    return "";
}

class OpaqueStaysOpaque : public ::testing::Test {
protected:
    void SetUp() override { opacity_table_init(); }
    void TearDown() override { opacity_table_free(); }
};

// Over every alpha byte at every opacity, in colours of extremes and between: over 255, and at
// opacity 1 over any byte, the alpha becomes 255 and the colour is what it was before; over any
// other byte at any other opacity, every byte is.
TEST_F(OpaqueStaysOpaque, SinglePixelsKeepOpaqueAndChangeNothingElse) {
    const BYTE colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 128}, {7, 200, 61}};
    const BYTE under[][3] = {{0, 0, 0}, {255, 255, 255}, {30, 140, 250}};
    for (float o : every_opacity())
        for (int a = 0; a < 256; a++)
            for (const BYTE* c : colours)
                for (const BYTE* u : under) {
                    BYTE want[3] = {u[0], u[1], u[2]}, want_alpha = BYTE(a);
                    old_paint_over(want, &want_alpha, c[0], c[1], c[2], o);
                    if (a == 255 || o >= 1.0f) want_alpha = 255;
                    BYTE got[3] = {u[0], u[1], u[2]}, got_alpha = BYTE(a);
                    pixel_rgba out{};
                    pixel_paint_over(got, &got_alpha, c[0], c[1], c[2], o, &out);
                    ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2] && got_alpha == want_alpha)
                        << "opacity " << o << " alpha " << a << ": alpha " << int(got_alpha) << ", wanted "
                        << int(want_alpha);
                    EXPECT_EQ(out.a, want_alpha);
                }
}

// The pixel and cell painters, each at every opacity over an opaque pixel.
TEST_F(OpaqueStaysOpaque, PixelAndCellPaintersKeepOpaque) {
    struct painter {
        const char* name;
        std::function<void(dib*, dib*, float)> paint;
    };
    const painter painters[] = {
        {"pixel_paint_over_at",
         [](dib* i, dib* a, float o) { pixel_paint_over_at(nullptr, i, a, 1, 1, 10, 200, 90, o); }},
        {"pixel_paint_cell",
         [](dib* i, dib* a, float o) {
             pixel_change_list c{};
             pixel_paint_cell(RGN_CELL_INSIDE, &c, i, a, 1, 1, 10, 200, 90, o);
         }},
        {"pixel_paint_cell_clipped",
         [](dib* i, dib* a, float o) {
             pixel_change_list c{};
             pixel_paint_cell_clipped(RGN_CELL_INSIDE, i, a, 1, 1, 10, 200, 90, o, nullptr, &c);
         }},
    };
    for (const painter& p : painters)
        for (float o : every_opacity()) {
            dib* image = dib_create(3, 3, true, 0);
            dib* alpha = dib_create(3, 3, false, 255);
            *dib_pixel_ptr(alpha, 1, 1) = 255;
            p.paint(image, alpha, o);
            EXPECT_EQ(*dib_pixel_ptr(alpha, 1, 1), 255) << p.name << " at " << o;
            dib_free(image);
            dib_free(alpha);
        }
}

// Every row kernel, wide and baseline, at every opacity: a source row of every alpha byte (or
// the one colour at opacities of every byte) over an opaque row.
TEST_F(OpaqueStaysOpaque, RowKernelsKeepOpaque) {
    const soft_source s(row_count);
    for (paint_row_loops loops : every_loop)
        for (float o : every_opacity()) {
            SCOPED_TRACE(testing::Message() << "opacity " << o << " loops " << int(loops));
            std::vector<float> own(row_count);
            for (LONG i = 0; i < row_count; i++) own[size_t(i)] = opacity_of(BYTE(i)) * o;
            paint_over_rows rows;
            paint_over_rows_prepare(&rows, o, loops);
            {
                opaque_row d(row_count);
                LONG last = -1;
                pixel_paint_over_row(&rows, d.colour.data(), d.alpha.data(), s.colour.data(), s.alpha.data(), row_count,
                                     &last);
                EXPECT_EQ(d.not_opaque(), -1) << "pixel_paint_over_row";
            }
            {
                opaque_row d(row_count);
                pixel_paint_over_row_at(d.colour.data(), d.alpha.data(), s.colour.data(), own.data(), row_count, loops);
                EXPECT_EQ(d.not_opaque(), -1) << "pixel_paint_over_row_at";
            }
            {
                opaque_row d(row_count);
                pixel_paint_colour_over_row_at(d.colour.data(), d.alpha.data(), 40, 90, 250, own.data(), row_count,
                                               loops);
                EXPECT_EQ(d.not_opaque(), -1) << "pixel_paint_colour_over_row_at";
            }
            {
                opaque_row d(row_count);
                pixel_paint_colour_over_row(d.colour.data(), d.alpha.data(), 40, 90, 250, o, row_count, loops);
                EXPECT_EQ(d.not_opaque(), -1) << "pixel_paint_colour_over_row";
            }
            {
                opaque_row d(row_count);
                pixel_paint_colour_over_row_parts(d.colour.data(), d.alpha.data(), 40, 90, 250, own.data(), 64, o, 128,
                                                  own.data() + 192, row_count - 192, loops);
                EXPECT_EQ(d.not_opaque(), -1) << "pixel_paint_colour_over_row_parts";
            }
            {
                // Two sources over the same pixels, the second over part of the row.
                opaque_row d(row_count);
                const paint_over_layer layers[] = {{&rows, s.colour.data(), s.alpha.data(), 0, row_count},
                                                   {&rows, s.colour.data() + 3 * 9, s.alpha.data() + 9, 9, 200}};
                LONG last = -1;
                pixel_paint_over_layers(d.colour.data(), d.alpha.data(), layers, 2, row_count, &last, loops);
                EXPECT_EQ(d.not_opaque(), -1) << "pixel_paint_over_layers";
            }
        }
}

// Every row kernel, wide and baseline, at opacity 1 over a row of every alpha byte: each pixel
// comes out opaque, as a single pixel does.
TEST_F(OpaqueStaysOpaque, RowKernelsAtFullOpacityMakeEveryAlphaOpaque) {
    const opaque_row s(row_count); // an opaque source in colours that vary
    const std::vector<float> full(row_count, 1.0f);
    struct soft_row : opaque_row {
        soft_row() : opaque_row(row_count) {
            for (size_t i = 0; i < alpha.size(); i++) alpha[i] = BYTE(i);
        }
    };
    for (paint_row_loops loops : every_loop) {
        SCOPED_TRACE(testing::Message() << "loops " << int(loops));
        paint_over_rows rows;
        paint_over_rows_prepare(&rows, 1.0f, loops);
        struct kernel {
            const char* name;
            std::function<void(soft_row&)> paint;
        };
        const kernel kernels[] = {
            {"pixel_paint_over_row",
             [&](soft_row& d) {
                 LONG last = -1;
                 pixel_paint_over_row(&rows, d.colour.data(), d.alpha.data(), s.colour.data(), s.alpha.data(),
                                      row_count, &last);
             }},
            {"pixel_paint_over_row_at",
             [&](soft_row& d) {
                 pixel_paint_over_row_at(d.colour.data(), d.alpha.data(), s.colour.data(), full.data(), row_count,
                                         loops);
             }},
            {"pixel_paint_colour_over_row_at",
             [&](soft_row& d) {
                 pixel_paint_colour_over_row_at(d.colour.data(), d.alpha.data(), 40, 90, 250, full.data(), row_count,
                                                loops);
             }},
            {"pixel_paint_colour_over_row",
             [&](soft_row& d) {
                 pixel_paint_colour_over_row(d.colour.data(), d.alpha.data(), 40, 90, 250, 1.0f, row_count, loops);
             }},
            {"pixel_paint_colour_over_row_parts",
             [&](soft_row& d) {
                 pixel_paint_colour_over_row_parts(d.colour.data(), d.alpha.data(), 40, 90, 250, full.data(), 64, 1.0f,
                                                   128, full.data() + 192, row_count - 192, loops);
             }},
            {"pixel_paint_over_layers",
             [&](soft_row& d) {
                 const paint_over_layer layers[] = {{&rows, s.colour.data(), s.alpha.data(), 0, row_count}};
                 LONG last = -1;
                 pixel_paint_over_layers(d.colour.data(), d.alpha.data(), layers, 1, row_count, &last, loops);
             }},
        };
        for (const kernel& k : kernels) {
            soft_row d;
            k.paint(d);
            const LONG at = d.not_opaque();
            EXPECT_EQ(at, -1) << k.name << ": pixel " << at << " has alpha "
                              << (at >= 0 ? int(d.alpha[size_t(at)]) : 255);
        }
    }
}

// Merging one layer, merging several, pasting through an alpha and flattening over an opaque
// bottom layer, at every opacity, with sources in which every alpha byte appears.
TEST_F(OpaqueStaysOpaque, MergingPastingAndFlatteningKeepOpaque) {
    constexpr LONG w = 32, h = 8; // every alpha byte once
    layer_bitmap* soft = soft_layer(w, h);
    for (float o : every_opacity()) {
        SCOPED_TRACE(testing::Message() << "opacity " << o);
        {
            layer_bitmap* d = opaque_alpha_layer(w, h);
            layer_bitmap_merge(d, soft, w, h, o, nullptr);
            EXPECT_EQ(first_not_opaque(d->alpha), "") << "layer_bitmap_merge";
            layer_bitmap_free(d);
        }
        {
            layer_bitmap* d = opaque_alpha_layer(w, h);
            const layer_merge_source sources[] = {{soft, o}, {soft, 1.0f - o / 2}, {soft, o}};
            layer_bitmap_merge_all(d, sources, 3, w, h);
            EXPECT_EQ(first_not_opaque(d->alpha), "") << "layer_bitmap_merge_all";
            layer_bitmap_free(d);
        }
        {
            layer_bitmap* d = opaque_alpha_layer(w, h);
            layer_bitmap_paste_dib_masked(d, 0, 0, soft->image, 0, 0, soft->alpha, 0, 0, w, h, o, nullptr);
            EXPECT_EQ(first_not_opaque(d->alpha), "") << "layer_bitmap_paste_dib_masked";
            layer_bitmap_free(d);
        }
        {
            // An opaque Background, then the soft layer twice at the opacity: the picture with its
            // alpha is opaque everywhere.
            layer_record* bottom = layer_record_create(layer_bitmap_create(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT),
                                                       1, 1.0f);
            bottom->next = layer_record_create(layer_bitmap_clone(soft), 1, o);
            bottom->next->next = layer_record_create(layer_bitmap_clone(soft), 1, o);
            dib* alpha = nullptr;
            dib* flat = flatten_layers(bottom, w, h, nullptr, &alpha);
            ASSERT_TRUE(flat && alpha);
            EXPECT_EQ(first_not_opaque(alpha), "") << "flatten_layers";
            dib_free(flat);
            dib_free(alpha);
            for (layer_record* r = bottom; r;) {
                layer_record* next = r->next;
                layer_record_free(r);
                r = next;
            }
        }
    }
    layer_bitmap_free(soft);
}

class OpaqueStaysOpaqueUnderPens : public stock_pen_test {};

// A wavy stroke of each engine's pen (textured tip, bitmap tip, raster brush, and a textured tip
// on paper) at opacities from 1/255 to 1 over a layer whose pixels are all opaque.
TEST_F(OpaqueStaysOpaqueUnderPens, StrokesOfEveryEngineKeepOpaque) {
    struct pen {
        const char* name;
        int32_t key;
    };
    for (const pen& p : {pen{"textured tip", 0}, pen{"textured tip on paper", 1}, pen{"bitmap tip", 20},
                         pen{"raster brush", 44}, pen{"raster brush, wide and soft", 69}}) {
        mox_pen_engine engine;
        ASSERT_EQ(engine.select_pen(p.key, 0), 1) << p.name;
        ASSERT_EQ(engine.set_size(0.7f), 1) << p.name;
        for (int k = 1; k <= 255; k += 18) {
            const float o = float(k) / 255.0f;
            layer_bitmap* layer = opaque_alpha_layer(96, 48);
            engine.begin_stroke(layer, 12, 24, 0, 1.0f);
            for (int i = 1; i <= 24; i++) {
                platform_clock_advance(16);
                RECT d;
                engine.stroke_segment(0, layer, 12.0f + 3.0f * float(i), 24.0f + 12.0f * std::sin(float(i) / 4.0f),
                                      0x00306090, o, 1.0f, 0, 0, nullptr, nullptr, &d);
            }
            engine.end_stroke();
            EXPECT_EQ(first_not_opaque(layer->alpha), "") << p.name << " at opacity " << k << "/255";
            layer_bitmap_free(layer);
        }
    }
}

} // namespace

// Merging layers row by row in vector lanes gives the bytes painting pixel by pixel gives: the
// row loops (wide and baseline, at one opacity and at each pixel's own) against pixel_paint_over, and layer_bitmap_merge against the
// pixel-by-pixel merge it replaced (image, alpha, thumbnail and painted box), on layers with
// varied opacities, alpha planes, painted boxes and widths around the loops' steps.
#include "document/layers/layer_bitmap.h"
#include "image/pixel_layer.h"
#include "image/pixel_layer_rows.h"
#include "image/regions/rgn_border.h"
#include "platform/crt_random.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using doc_test::bitmap_ptr;
using doc_test::make_layer;
using doc_test::same_bytes;
using doc_test::same_layer;

const paint_row_loops every_loop[] = {paint_row_loops::best, paint_row_loops::baseline};

// Opacities a layer can carry, and some no layer should but a caller might pass.
const float opacities[] = {1.0f,   0.5f,   0.3f,
                           0.01f,  0.997f, 0.0f,
                           -0.25f, 1.5f,   std::numeric_limits<float>::quiet_NaN()};

// The merge as it was done pixel by pixel: every pixel of the source's painted box within the
// size and the destination, painted over with its opacity; the thumbnail sample and the painted
// box follow each pixel that changed.
void merge_pixel_by_pixel(layer_bitmap* d, const layer_bitmap* s, LONG width, LONG height, float opacity) {
    if (width == 0) width = s->width;
    if (height == 0) height = s->height;
    RECT area;
    layer_bitmap_painted_box(s, &area);
    const RECT limit{0, 0, std::min(width, d->width), std::min(height, d->height)};
    area = RECT{std::max(area.left, limit.left), std::max(area.top, limit.top), std::min(area.right, limit.right),
                std::min(area.bottom, limit.bottom)};
    for (LONG y = area.top; y < area.bottom; y++)
        for (LONG x = area.left; x < area.right; x++) {
            const BYTE* sp = dib_pixel_ptr(s->image, x, y);
            const float o = (s->alpha ? opacity_of(*dib_pixel_ptr(s->alpha, x, y)) : 1.0f) * opacity;
            if (o <= 0.0f) continue;
            BYTE* dp = dib_pixel_ptr(d->image, x, y);
            BYTE* da = d->alpha ? dib_pixel_ptr(d->alpha, x, y) : nullptr;
            const pixel_rgba before{dp[2], dp[1], dp[0], BYTE(da ? *da : 255)};
            pixel_rgba after;
            pixel_paint_over(dp, da, sp[2], sp[1], sp[0], o, &after);
            if (before.r == after.r && before.g == after.g && before.b == after.b && before.a == after.a) continue;
            const BYTE rgba[4] = {after.r, after.g, after.b, after.a};
            layer_bitmap_thumb_set_rgba(d, x, y, rgba);
            layer_bitmap_extend_box_point(d, x, y);
        }
}

// Random bytes with runs of transparent and opaque alpha among graded ones, so that the loops'
// shortcuts and their arithmetic both run, and the edges between them fall anywhere in a step.
void fill_random(layer_bitmap* b, crt_random_state& random) {
    for (LONG y = 0; y < b->height; y++) {
        BYTE* p = dib_pixel_ptr(b->image, 0, y);
        for (LONG i = 0; i < 3 * b->width; i++) p[i] = BYTE(random.next());
        if (!b->alpha) continue;
        BYTE* a = dib_pixel_ptr(b->alpha, 0, y);
        for (LONG x = 0; x < b->width;) {
            const int kind = random.next() % 4;
            const LONG run = 1 + random.next() % 40;
            for (LONG i = 0; i < run && x < b->width; i++, x++)
                a[x] = kind == 0 ? 0 : kind == 1 ? 255 : BYTE(random.next());
        }
    }
}

// Every byte pair (d, s) at many alpha bytes, with and without a destination alpha plane: rows
// of 65536 pixels whose colour bytes run through every pair, the alphas seeded at random.
TEST(PaintOverRows, EqualPaintingPixelByPixel) {
    opacity_table_init();
    constexpr LONG count = 65536 + 13; // a tail after the last whole step
    std::vector<BYTE> d0(3 * count), s(3 * count), sa(count), da0(count);
    crt_random_state random;
    random.seed(7);
    for (LONG i = 0; i < count; i++) {
        for (int c = 0; c < 3; c++) {
            d0[3 * i + c] = BYTE(i + c);
            s[3 * i + c] = BYTE((i >> 8) + 3 * c);
        }
        da0[i] = BYTE(random.next());
    }
    for (int round = 0; round < 3; round++) {
        for (LONG i = 0; i < count; i++) sa[i] = round == 0 ? BYTE(random.next()) : round == 1 ? BYTE(i) : BYTE(i >> 8);
        for (float opacity : opacities)
            for (bool dest_alpha : {false, true})
                for (bool source_alpha : {true, false}) {
                    std::vector<BYTE> want(d0), want_alpha(da0);
                    LONG want_first = -1, want_last = -1;
                    for (LONG i = 0; i < count; i++) {
                        const float o = (source_alpha ? opacity_of(sa[i]) : 1.0f) * opacity;
                        if (o <= 0.0f) continue;
                        BYTE* a = dest_alpha ? &want_alpha[size_t(i)] : nullptr;
                        BYTE* p = &want[3 * size_t(i)];
                        const BYTE before[4] = {p[0], p[1], p[2], BYTE(a ? *a : 0)};
                        pixel_paint_over(p, a, s[3 * i + 2], s[3 * i + 1], s[3 * i], o, nullptr);
                        if (std::memcmp(before, p, 3) == 0 && (!a || before[3] == *a)) continue;
                        if (want_first < 0) want_first = i;
                        want_last = i;
                    }
                    for (paint_row_loops loops : every_loop) {
                        paint_over_rows rows;
                        paint_over_rows_prepare(&rows, opacity, loops);
                        std::vector<BYTE> got(d0), got_alpha(da0), untracked(d0), untracked_alpha(da0);
                        LONG last = -1;
                        const LONG first = pixel_paint_over_row(&rows, got.data(),
                                                                dest_alpha ? got_alpha.data() : nullptr, s.data(),
                                                                source_alpha ? sa.data() : nullptr, count, &last);
                        EXPECT_EQ(pixel_paint_over_row(&rows, untracked.data(),
                                                       dest_alpha ? untracked_alpha.data() : nullptr, s.data(),
                                                       source_alpha ? sa.data() : nullptr, count, nullptr),
                                  -1);
                        SCOPED_TRACE(testing::Message()
                                     << "round " << round << " opacity " << opacity << " dest alpha " << dest_alpha
                                     << " source alpha " << source_alpha << " loops " << int(loops));
                        EXPECT_TRUE(got == want);
                        EXPECT_TRUE(got_alpha == want_alpha);
                        EXPECT_TRUE(untracked == want);
                        EXPECT_TRUE(untracked_alpha == want_alpha);
                        EXPECT_EQ(first, want_first);
                        if (want_first >= 0) {
                            EXPECT_EQ(last, want_last);
                        }
                    }
                }
    }
    opacity_table_free();
}

// Rows painted at each pixel's own opacity (as dabs paint them) give what pixel_paint_over gives
// pixel by pixel: every byte pair, opacities of 0, 1 and between, runs of unpainted pixels, and
// every length around the loops' steps; from a row of colours and in one colour (R, G, B) of
// extremes and between.
const BYTE one_colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 128}, {7, 200, 61}};

TEST(PaintOverRows, AtOwnOpacitiesEqualPaintingPixelByPixel) {
    opacity_table_init();
    constexpr LONG count = 65536 + 13;
    std::vector<BYTE> d0(3 * count), s(3 * count), da0(count);
    std::vector<float> o(count);
    crt_random_state random;
    random.seed(11);
    for (LONG i = 0; i < count; i++) {
        for (int c = 0; c < 3; c++) {
            d0[3 * i + c] = BYTE(i + c);
            s[3 * i + c] = BYTE((i >> 8) + 3 * c);
        }
        da0[i] = BYTE(random.next());
        const int kind = random.next() % 6;
        o[i] = kind == 0 ? 0.0f : kind == 1 ? 1.0f : kind == 2 ? 1e-6f : float(random.next()) / 32767.0f;
    }
    for (LONG length : {count, LONG(0), LONG(1), LONG(7), LONG(8), LONG(9), LONG(15), LONG(17), LONG(23)})
        for (bool dest_alpha : {false, true}) {
            std::vector<BYTE> want(d0), want_alpha(da0);
            for (LONG i = 0; i < length; i++)
                if (o[i] > 0.0f)
                    pixel_paint_over(&want[3 * size_t(i)], dest_alpha ? &want_alpha[size_t(i)] : nullptr, s[3 * i + 2],
                                     s[3 * i + 1], s[3 * i], o[i], nullptr);
            for (paint_row_loops loops : every_loop) {
                SCOPED_TRACE(testing::Message()
                             << "length " << length << " dest alpha " << dest_alpha << " loops " << int(loops));
                std::vector<BYTE> got(d0), got_alpha(da0);
                pixel_paint_over_row_at(got.data(), dest_alpha ? got_alpha.data() : nullptr, s.data(), o.data(), length,
                                        loops);
                EXPECT_TRUE(got == want);
                EXPECT_TRUE(got_alpha == want_alpha);
            }
            // In one colour, as hard dabs and tips paint.
            for (const BYTE* colour : one_colours) {
                std::vector<BYTE> want_one(d0), want_one_alpha(da0);
                for (LONG i = 0; i < length; i++)
                    if (o[i] > 0.0f)
                        pixel_paint_over(&want_one[3 * size_t(i)], dest_alpha ? &want_one_alpha[size_t(i)] : nullptr,
                                         colour[0], colour[1], colour[2], o[i], nullptr);
                for (paint_row_loops loops : every_loop) {
                    SCOPED_TRACE(testing::Message() << "one colour " << int(colour[0]) << " length " << length
                                                    << " dest alpha " << dest_alpha << " loops " << int(loops));
                    std::vector<BYTE> got(d0), got_alpha(da0);
                    pixel_paint_colour_over_row_at(got.data(), dest_alpha ? got_alpha.data() : nullptr, colour[0],
                                                   colour[1], colour[2], o.data(), length, loops);
                    EXPECT_TRUE(got == want_one);
                    EXPECT_TRUE(got_alpha == want_one_alpha);
                }
            }
        }
    opacity_table_free();
}

// Rows in one colour at one opacity, and in three parts (own opacities, one opacity, own
// opacities), as hard dabs paint them, give what pixel_paint_over gives pixel by pixel: parts
// that are whole steps and parts that are not, empty parts, and opacities of 0, below 0 and
// above 1 for the middle.
TEST(PaintOverRows, InOneColourAtOneOpacityEqualPaintingPixelByPixel) {
    opacity_table_init();
    constexpr LONG count = 300;
    std::vector<BYTE> d0(3 * count), da0(count);
    std::vector<float> o(count);
    crt_random_state random;
    random.seed(12);
    for (LONG i = 0; i < count; i++) {
        for (int c = 0; c < 3; c++) d0[3 * i + c] = BYTE(random.next());
        da0[i] = BYTE(random.next() % 3 == 0 ? 0 : random.next());
        const int kind = random.next() % 4;
        o[i] = kind == 0 ? 0.0f : kind == 1 ? 1.0f : float(random.next()) / 32767.0f;
    }
    const struct {
        LONG first, middle, last;
    } parts[] = {{0, 0, 0}, {0, 256, 0}, {8, 264, 11}, {16, 8, 3}, {0, 40, 7}, {24, 0, 5},
                 {3, 9, 2}, {0, 0, 7},   {8, 0, 0},    {5, 0, 0},  {0, 1, 0},  {32, 232, 36}};
    const float middles[] = {0.5f, 1.0f, 0.003f, 0.0f, -0.2f, 1.6f, 0.9999f};
    for (const BYTE* colour : one_colours)
        for (const auto& part : parts)
            for (float middle : middles)
                for (bool dest_alpha : {false, true}) {
                    // Pixel by pixel: the middle within 0..1, none painted at 0 or below.
                    std::vector<BYTE> want(d0), want_alpha(da0);
                    const float m = middle > 1.0f ? 1.0f : middle;
                    for (LONG i = 0; i < part.first + part.middle + part.last; i++) {
                        const float oi = i < part.first                 ? o[i]
                                         : i < part.first + part.middle ? m
                                                                        : o[100 + i - part.first - part.middle];
                        if (oi > 0.0f)
                            pixel_paint_over(&want[3 * size_t(i)], dest_alpha ? &want_alpha[size_t(i)] : nullptr,
                                             colour[0], colour[1], colour[2], oi, nullptr);
                    }
                    for (paint_row_loops loops : every_loop) {
                        SCOPED_TRACE(testing::Message() << "colour " << int(colour[0]) << " parts " << part.first << " "
                                                        << part.middle << " " << part.last << " middle " << middle
                                                        << " dest alpha " << dest_alpha << " loops " << int(loops));
                        std::vector<BYTE> got(d0), got_alpha(da0);
                        pixel_paint_colour_over_row_parts(got.data(), dest_alpha ? got_alpha.data() : nullptr,
                                                          colour[0], colour[1], colour[2], o.data(), part.first, middle,
                                                          part.middle, o.data() + 100, part.last, loops);
                        EXPECT_TRUE(got == want);
                        EXPECT_TRUE(got_alpha == want_alpha);
                        if (part.first != 0 || part.last != 0) continue;
                        std::vector<BYTE> whole(d0), whole_alpha(da0);
                        pixel_paint_colour_over_row(whole.data(), dest_alpha ? whole_alpha.data() : nullptr, colour[0],
                                                    colour[1], colour[2], middle, part.middle, loops);
                        EXPECT_TRUE(whole == want);
                        EXPECT_TRUE(whole_alpha == want_alpha);
                    }
                }
    opacity_table_free();
}

// Rows of every length from 0 to 40 starting at every offset within a step: the changed range
// names the first and last pixel that changed, wherever they fall.
TEST(PaintOverRows, ChangedRangeAtEveryEdge) {
    for (LONG count = 0; count <= 40; count++)
        for (LONG start = 0; start < count; start++)
            for (LONG end = start; end <= count; end++) {
                // Only pixels start..end - 1 of the source are visible; they differ from the
                // destination, so exactly they change.
                std::vector<BYTE> d(3 * size_t(count) + 1, 10), s(3 * size_t(count) + 1, 200), sa(size_t(count) + 1, 0);
                for (LONG i = start; i < end; i++) sa[size_t(i)] = 128;
                for (paint_row_loops loops : every_loop) {
                    paint_over_rows rows;
                    paint_over_rows_prepare(&rows, 1.0f, loops);
                    std::vector<BYTE> got(d);
                    LONG last = -7;
                    const LONG first = pixel_paint_over_row(&rows, got.data(), nullptr, s.data(), sa.data(), count,
                                                            &last);
                    if (end == start) {
                        EXPECT_EQ(first, -1);
                        EXPECT_EQ(last, -7);
                    } else {
                        EXPECT_EQ(first, start) << count << " " << start << " " << end;
                        EXPECT_EQ(last, end - 1) << count << " " << start << " " << end;
                    }
                }
            }
}

// Layers merged one after another the way flattening, merging down and the exchange do: the
// destination (opaque or with alpha, with thumbnails of whole and fractional sampling steps)
// ends with the same image, alpha, thumbnail and painted box as merging pixel by pixel.
// Rows blended through layer_bitmap_blend_row_at (as the tip pens paint) equal blending each
// painted pixel with layer_bitmap_blend_pixel_at: image, alpha, thumbnail and painted box, for
// opacities of 0 and below (which still round alpha bytes), above 1 and between, runs of
// unpainted pixels, and rows that start anywhere on layers with and without alpha.
TEST(LayerBlendRow, EqualsBlendingPixelByPixel) {
    opacity_table_init();
    crt_random_state random;
    random.seed(23);
    for (int round = 0; round < 40; round++) {
        const bool with_alpha = round % 2 == 0;
        const LONG w = 300, h = 9;
        bitmap_ptr got = make_layer(with_alpha, w, h, 40, 24), want = make_layer(with_alpha, w, h, 40, 24);
        crt_random_state fill;
        fill.seed(uint32_t(round));
        fill_random(got.get(), fill);
        fill.seed(uint32_t(round));
        fill_random(want.get(), fill);
        if (with_alpha && round % 4 == 0) {
            // Transparent but for one pixel, so that painting grows the painted box.
            for (layer_bitmap* b : {got.get(), want.get()}) {
                for (LONG y = 0; y < h; y++) std::memset(dib_pixel_ptr(b->alpha, 0, y), 0, size_t(w));
                *dib_pixel_ptr(b->alpha, 0, 0) = 255;
            }
        }
        layer_bitmap_compute_painted_box(got.get());
        layer_bitmap_compute_painted_box(want.get());
        const LONG x = LONG(random.next() % 200), y = LONG(random.next() % h), n = 1 + LONG(random.next() % (w - x));
        std::vector<BYTE> colours(3 * static_cast<size_t>(n)), painted(static_cast<size_t>(n));
        std::vector<float> opacities(static_cast<size_t>(n));
        const int zero_at = round % 3 == 0 ? int(random.next() % n) : -1;
        for (LONG i = 0; i < n; i++) {
            for (int c = 0; c < 3; c++) colours[3 * size_t(i) + c] = BYTE(random.next());
            painted[size_t(i)] = random.next() % 4 != 0;
            const int kind = random.next() % 5;
            opacities[size_t(i)] = kind == 0 ? 1.0f : kind == 1 ? 1.7f : float(random.next()) / 32767.0f;
            if (i == zero_at) opacities[size_t(i)] = round % 2 ? 0.0f : -0.5f;
        }
        for (LONG i = 0; i < n; i++)
            if (painted[size_t(i)])
                layer_bitmap_blend_pixel_at(want.get(), x + i, y, dib_pixel_ptr(want->image, x + i, y),
                                            want->alpha ? dib_pixel_ptr(want->alpha, x + i, y) : nullptr,
                                            colours[3 * size_t(i) + 2], colours[3 * size_t(i) + 1],
                                            colours[3 * size_t(i)], opacities[size_t(i)], true);
        layer_bitmap_blend_row_at(got.get(), x, y, colours.data(), opacities.data(), painted.data(), n);
        SCOPED_TRACE(testing::Message() << "round " << round << " x " << x << " y " << y << " n " << n);
        EXPECT_TRUE(same_bytes(got->image, want->image));
        EXPECT_TRUE(same_bytes(got->alpha, want->alpha));
        EXPECT_TRUE(same_bytes(got->thumbnail, want->thumbnail));
        EXPECT_EQ(std::memcmp(&got->painted_box, &want->painted_box, sizeof(RECT)), 0);
    }
    opacity_table_free();
}

TEST(LayerMerge, EqualsMergingPixelByPixel) {
    opacity_table_init();
    struct size_case {
        LONG w, h, tw, th;
    };
    const size_case sizes[] = {{80, 48, 40, 24}, {37, 29, 12, 9}, {261, 7, 50, 3}, {5, 5, 10, 10}, {300, 20, 0, 0}};
    crt_random_state random;
    random.seed(30);
    for (const size_case& size : sizes)
        for (bool dest_alpha : {false, true}) {
            bitmap_ptr got = make_layer(dest_alpha, size.w, size.h, size.tw, size.th);
            ASSERT_TRUE(got);
            bitmap_ptr want(layer_bitmap_clone(got.get()));
            const int layers = 6;
            for (int i = 0; i < layers; i++) {
                // Layers of both kinds and other sizes; painted boxes that cover part of them.
                const bool source_alpha = i % 3 != 0;
                const LONG sw = size.w + (i % 2 ? 9 : -3), sh = size.h + (i % 2 ? -2 : 5);
                bitmap_ptr source = make_layer(source_alpha, std::max(sw, LONG(1)), std::max(sh, LONG(1)), 8, 8);
                ASSERT_TRUE(source);
                fill_random(source.get(), random);
                if (source_alpha) {
                    const RECT box{LONG(i), LONG(i / 2), source->width - i, source->height};
                    layer_bitmap_set_box(source.get(), &box);
                }
                const float opacity = opacities[size_t(random.next()) % std::size(opacities)];
                const LONG limit_w = i == 4 ? size.w / 2 : 0, limit_h = i == 5 ? size.h - 1 : 0;
                SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " dest alpha " << dest_alpha << " layer "
                                                << i << " opacity " << opacity);
                layer_bitmap_merge(got.get(), source.get(), limit_w, limit_h, opacity, nullptr);
                merge_pixel_by_pixel(want.get(), source.get(), limit_w, limit_h, opacity);
                ASSERT_TRUE(same_layer(got.get(), want.get()));
            }
        }
    opacity_table_free();
}

// A picture pasted through its alpha the way pasting was done pixel by pixel: every pixel of
// the area painted (changed or not), its thumbnail sample and the painted box following.
void paste_pixel_by_pixel(layer_bitmap* layer, LONG x, LONG y, const dib* picture, const dib* alpha, float opacity) {
    opacity = std::min(opacity, 1.0f);
    for (LONG row = std::max(y, LONG(0)); row < std::min(layer->height, y + dib_height(picture)); row++)
        for (LONG col = std::max(x, LONG(0)); col < std::min(layer->width, x + dib_width(picture)); col++) {
            const BYTE* p = dib_pixel_ptr(picture, col - x, row - y);
            const float o = opacity_of(*dib_pixel_ptr(alpha, col - x, row - y)) * opacity;
            layer_bitmap_blend_pixel_at(layer, col, row, dib_pixel_ptr(layer->image, col, row),
                                        layer->alpha ? dib_pixel_ptr(layer->alpha, col, row) : nullptr, p[2], p[1],
                                        p[0], o, true);
        }
}

// Pictures pasted through an alpha plane (as the exchange's PNG files and placed animations
// are), at several places and opacities, onto layers with and without alpha that already hold
// pixels, whole and a row at a time (as a PSD's layers are opened): the same image, alpha,
// thumbnail and painted box as pasting pixel by pixel.
TEST(LayerMerge, PastingThroughAnAlphaEqualsPastingPixelByPixel) {
    opacity_table_init();
    crt_random_state random;
    random.seed(31);
    struct place {
        LONG x, y, w, h;
        float opacity;
    };
    const place places[] = {{0, 0, 80, 48, 1.0f},    {-5, 3, 41, 30, 0.5f}, {13, -7, 70, 60, 1.5f},
                            {70, 40, 30, 30, 0.01f}, {0, 0, 1, 1, 1.0f},    {79, 47, 5, 3, 1.0f},
                            {-3, 20, 7, 1, 0.75f},   {5, 5, 17, 9, 1.0f},   {-90, 0, 10, 10, 1.0f}};
    for (bool dest_alpha : {false, true})
        for (const place& at : places) {
            bitmap_ptr got = make_layer(dest_alpha, 80, 48, 30, 20);
            ASSERT_TRUE(got);
            fill_random(got.get(), random);
            layer_bitmap_update_thumbnail(got.get());
            const RECT box{10, 10, 20, 20};
            layer_bitmap_set_box(got.get(), &box);
            bitmap_ptr want(layer_bitmap_clone(got.get()));
            bitmap_ptr by_rows(layer_bitmap_clone(got.get()));
            bitmap_ptr source = make_layer(true, at.w, at.h, 0, 0);
            fill_random(source.get(), random);
            // Alpha 0 and 255 at both ends of the first row.
            BYTE* first = dib_pixel_ptr(source->alpha, 0, 0);
            first[0] = 0;
            first[at.w - 1] = 255;
            SCOPED_TRACE(testing::Message()
                         << "dest alpha " << dest_alpha << " at " << at.x << "," << at.y << " " << at.w << "x" << at.h);
            const bool on_layer = at.x < 80 && at.y < 48 && at.x + at.w > 0 && at.y + at.h > 0;
            ASSERT_EQ(layer_bitmap_paste_dib_masked(got.get(), at.x, at.y, source->image, 0, 0, source->alpha, 0, 0, 0,
                                                    0, at.opacity, nullptr),
                      on_layer ? 1 : 0);
            paste_pixel_by_pixel(want.get(), at.x, at.y, source->image, source->alpha, at.opacity);
            EXPECT_TRUE(same_layer(got.get(), want.get()));
            paint_over_rows rows;
            paint_over_rows_prepare(&rows, std::min(at.opacity, 1.0f), paint_row_loops::best, true);
            for (LONG row = 0; row < at.h; row++)
                layer_bitmap_paste_row_masked(by_rows.get(), &rows, at.x, at.y + row,
                                              dib_pixel_ptr(source->image, 0, row),
                                              dib_pixel_ptr(source->alpha, 0, row), at.w);
            EXPECT_TRUE(same_layer(by_rows.get(), want.get()));
        }
    opacity_table_free();
}

} // namespace

namespace {

// Random alpha bytes with runs of 0 and 255 among graded ones.
void fill_alpha_runs(BYTE* a, LONG count, crt_random_state& random) {
    for (LONG x = 0; x < count;) {
        const int kind = random.next() % 4;
        const LONG run = 1 + random.next() % 40;
        for (LONG i = 0; i < run && x < count; i++, x++) a[x] = kind == 0 ? 0 : kind == 1 ? 255 : BYTE(random.next());
    }
}

} // namespace

// Several sources painted over a row at once give what pixel_paint_over gives painting each
// source's pixels in turn: rows of every length around the steps, sources covering the whole
// row or any part of it, with and without alpha, at every kind of opacity, painting all pixels
// or only those above opacity 0, over destinations with and without alpha (runs of opaque
// alpha among others); the range reported is that of the pixels whose bytes changed.
TEST(PaintOverLayers, EqualPaintingEachSourceInTurn) {
    opacity_table_init();
    crt_random_state random;
    random.seed(31);
    const LONG widths[] = {1, 2, 7, 8, 9, 31, 255, 256, 257, 600};
    for (LONG count : widths)
        for (bool dest_alpha : {false, true})
            for (int round = 0; round < 6; round++) {
                std::vector<BYTE> d0(3 * size_t(count)), da0(static_cast<size_t>(count));
                for (BYTE& b : d0) b = BYTE(random.next());
                fill_alpha_runs(da0.data(), count, random);
                constexpr int sources = 6;
                std::vector<BYTE> s[sources], sa[sources];
                paint_over_rows rows[sources][2];
                paint_over_layer layers[sources][2];
                for (int l = 0; l < sources; l++) {
                    // The first sources cover the whole row, the others any part of it.
                    LONG from = 0, to = count;
                    if (l >= 2) {
                        from = LONG(random.next() % uint32_t(count));
                        to = from + 1 + LONG(random.next() % uint32_t(count - from));
                    }
                    s[l].resize(3 * size_t(to - from));
                    for (BYTE& b : s[l]) b = BYTE(random.next());
                    const bool source_alpha = (l + round) % 3 != 0;
                    if (source_alpha) {
                        sa[l].resize(size_t(to - from));
                        fill_alpha_runs(sa[l].data(), to - from, random);
                    }
                    const float opacity = round % 2 ? opacities[size_t(random.next()) % std::size(opacities)] : 1.0f;
                    const bool paint_all = l == 3 && round >= 4;
                    for (int k = 0; k < 2; k++) {
                        paint_over_rows_prepare(&rows[l][k], opacity, every_loop[k], paint_all);
                        layers[l][k] = paint_over_layer{&rows[l][k], s[l].data(), source_alpha ? sa[l].data() : nullptr,
                                                        from, to};
                    }
                }
                std::vector<BYTE> want(d0), want_alpha(da0);
                for (int l = 0; l < sources; l++) {
                    const paint_over_layer& layer = layers[l][0];
                    for (LONG x = layer.from; x < layer.to; x++) {
                        const LONG i = x - layer.from;
                        const float o = (layer.sa ? opacity_of(layer.sa[i]) : 1.0f) * layer.rows->opacity;
                        if (o <= 0.0f && !layer.rows->paint_all) continue;
                        pixel_paint_over(&want[3 * size_t(x)], dest_alpha ? &want_alpha[size_t(x)] : nullptr,
                                         layer.s[3 * i + 2], layer.s[3 * i + 1], layer.s[3 * i], o, nullptr);
                    }
                }
                LONG want_first = -1, want_last = -1;
                for (LONG x = 0; x < count; x++)
                    if (std::memcmp(&want[3 * size_t(x)], &d0[3 * size_t(x)], 3) != 0 ||
                        (dest_alpha && want_alpha[size_t(x)] != da0[size_t(x)])) {
                        if (want_first < 0) want_first = x;
                        want_last = x;
                    }
                for (int k = 0; k < 2; k++) {
                    paint_over_layer list[sources];
                    for (int l = 0; l < sources; l++) list[l] = layers[l][k];
                    SCOPED_TRACE(testing::Message() << "width " << count << " dest alpha " << dest_alpha << " round "
                                                    << round << " loops " << k);
                    std::vector<BYTE> got(d0), got_alpha(da0), untracked(d0), untracked_alpha(da0);
                    LONG last = -7;
                    const LONG first = pixel_paint_over_layers(got.data(), dest_alpha ? got_alpha.data() : nullptr,
                                                               list, sources, count, &last, every_loop[k]);
                    EXPECT_EQ(pixel_paint_over_layers(untracked.data(), dest_alpha ? untracked_alpha.data() : nullptr,
                                                      list, sources, count, nullptr, every_loop[k]),
                              -1);
                    EXPECT_TRUE(got == want);
                    EXPECT_TRUE(got_alpha == want_alpha);
                    EXPECT_TRUE(untracked == want);
                    EXPECT_TRUE(untracked_alpha == want_alpha);
                    EXPECT_EQ(first, want_first);
                    EXPECT_EQ(last, want_first >= 0 ? want_last : -7);
                }
            }
    opacity_table_free();
}

// Merging a list of layers at once (as flattening does) gives what merging each in turn gives:
// the image, the alpha and the painted box, over destinations with and without alpha, empty or
// already painted in part, from sources of other sizes with painted boxes, with and without
// alpha, at every kind of opacity, within limits of the merged size.
TEST(LayerMerge, MergingAllEqualsMergingEachInTurn) {
    opacity_table_init();
    crt_random_state random;
    random.seed(32);
    struct size_case {
        LONG w, h, limit_w, limit_h;
        bool painted; // the destination holds pixels within part of it first
    };
    const size_case sizes[] = {{80, 48, 0, 0, false}, {37, 29, 0, 0, true}, {261, 7, 200, 0, false},
                               {5, 5, 0, 3, true},    {1, 9, 0, 0, false},  {300, 20, 0, 0, true}};
    for (const size_case& size : sizes)
        for (bool dest_alpha : {false, true}) {
            bitmap_ptr got = make_layer(dest_alpha, size.w, size.h, 0, 0);
            ASSERT_TRUE(got);
            if (size.painted) {
                fill_random(got.get(), random);
                const RECT box{1, 1, size.w - 1, size.h - 1};
                layer_bitmap_set_box(got.get(), &box);
            }
            bitmap_ptr want(layer_bitmap_clone(got.get()));
            constexpr int count = 7;
            std::vector<bitmap_ptr> sources;
            layer_merge_source list[count];
            for (int i = 0; i < count; i++) {
                const bool source_alpha = i % 3 != 0;
                const LONG sw = size.w + (i % 2 ? 9 : -3), sh = size.h + (i % 2 ? -2 : 5);
                sources.push_back(make_layer(source_alpha, std::max(sw, LONG(1)), std::max(sh, LONG(1)), 8, 8));
                ASSERT_TRUE(sources.back());
                fill_random(sources.back().get(), random);
                if (source_alpha && i > 1) {
                    const RECT box{LONG(i), LONG(i / 2), sources.back()->width - i, sources.back()->height};
                    layer_bitmap_set_box(sources.back().get(), &box);
                }
                const float opacity = i < 2 ? 1.0f : opacities[size_t(random.next()) % std::size(opacities)];
                list[i] = layer_merge_source{i == 5 ? nullptr : sources.back().get(), opacity};
            }
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " dest alpha " << dest_alpha);
            ASSERT_EQ(layer_bitmap_merge_all(got.get(), list, count, size.limit_w, size.limit_h), 1);
            for (const layer_merge_source& source : list)
                if (source.bitmap)
                    layer_bitmap_merge(want.get(), source.bitmap, size.limit_w, size.limit_h, source.opacity, nullptr);
            EXPECT_TRUE(same_layer(got.get(), want.get(), false));
        }
    opacity_table_free();
}

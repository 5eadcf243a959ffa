// The composition's row loops, wide and baseline, against the image core's masked blend (the
// layer's own composition), and the band-by-band composition of a document against composing
// its layers one after the other.
#include "document/layers/compose_rows.h"

#include "image/dib_composite.h"
#include "platform/crt_random.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace doc_test;

namespace {

const compose_loops every_loop[] = {compose_loops::best, compose_loops::baseline};

// Weight k on the pixels of one parity, 255 - k on the others: no run of the loops is all
// transparent or all opaque, so every weight goes through their arithmetic.
void fill_mask(dib* mask, int k, int parity) {
    for (LONG y = 0; y < dib_height(mask); y++)
        for (LONG x = 0; x < dib_width(mask); x++)
            *dib_pixel_ptr(mask, x, y) = BYTE((x + parity) % 2 == 0 ? k : 255 - k);
}

void blend_rows(dib* under, const dib* over, const dib* mask, const compose_weights& weights, compose_loops loops) {
    for (LONG y = 0; y < dib_height(under); y++)
        compose_row_masked(dib_pixel_ptr(under, 0, y), dib_pixel_ptr(over, 0, y), dib_pixel_ptr(mask, 0, y),
                           dib_width(under), &weights, loops);
}

void blend_reference(dib* under, const dib* over, const dib* mask, float opacity) {
    dib_blend_masked(
        dib_masked_opacity_job{under, 0, 0, over, 0, 0, mask, 0, 0, 0, opacity, dib_width(under), dib_height(under)});
}

// The number of bytes in which two pictures of the same size differ.
long differing_bytes(const dib* a, const dib* b) {
    long count = 0;
    for (LONG y = 0; y < dib_height(a); y++) {
        const BYTE* p = dib_pixel_ptr(a, 0, y);
        const BYTE* q = dib_pixel_ptr(b, 0, y);
        for (LONG i = 0; i < 3 * dib_width(a); i++) count += p[i] != q[i];
    }
    return count;
}

// Every byte under every byte at every weight: byte i of the 256 x 86 pictures holds i mod 256
// below and i / 256 mod 256 above, so each of the 65536 pairs is blended at each of the weights
// (on one parity of pixels, then on the other).
TEST(ComposeRows, EveryPairOfBytesAtEveryWeight) {
    constexpr LONG w = 256, h = 86;
    dib_ptr under(dib_create(w, h, true, 0)), over(dib_create(w, h, true, 0)), mask(dib_create(w, h, false, 0));
    for (LONG y = 0; y < h; y++)
        for (LONG x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) {
                const long i = (long(y) * w + x) * 3 + c;
                dib_pixel_ptr(under.get(), x, y)[c] = BYTE(i & 0xFF);
                dib_pixel_ptr(over.get(), x, y)[c] = BYTE((i >> 8) & 0xFF);
            }
    compose_weights identity;
    compose_weights_for(&identity, 1.0f);
    ASSERT_TRUE(identity.identity);
    for (int k = 0; k < 256; k++)
        for (int parity = 0; parity < 2; parity++) {
            fill_mask(mask.get(), k, parity);
            dib_ptr expected(dib_clone(under.get()));
            blend_reference(expected.get(), over.get(), mask.get(), 1.0f);
            for (compose_loops loops : every_loop) {
                dib_ptr got(dib_clone(under.get()));
                blend_rows(got.get(), over.get(), mask.get(), identity, loops);
                ASSERT_EQ(differing_bytes(got.get(), expected.get()), 0) << "weight " << k << " loops " << int(loops);
            }
        }
}

// Rows of every length around the steps of the loops (16 and 32 pixels) and past the chunk of
// mapped weights, with runs of transparent and opaque pixels among mixed ones, at opacities that
// map the alpha bytes through a table.
TEST(ComposeRows, RunsOpacitiesAndRowEnds) {
    crt_srand(11);
    const LONG lengths[] = {1, 15, 16, 17, 31, 32, 33, 47, 64, 95, 97, 530, 1100};
    const float opacities[] = {1.0f, 0.5f, 0.996f, 0.02f, 1.25f};
    for (LONG length : lengths) {
        dib_ptr under(dib_create(length, 2, true, 0)), over(dib_create(length, 2, true, 0));
        dib_ptr mask(dib_create(length, 2, false, 0));
        for (LONG y = 0; y < 2; y++) {
            BYTE* u = dib_pixel_ptr(under.get(), 0, y);
            BYTE* o = dib_pixel_ptr(over.get(), 0, y);
            BYTE* m = dib_pixel_ptr(mask.get(), 0, y);
            for (LONG i = 0; i < 3 * length; i++) {
                u[i] = BYTE(crt_rand() & 0xFF);
                o[i] = BYTE(crt_rand() & 0xFF);
            }
            for (LONG x = 0; x < length;) {
                const int kind = crt_rand() % 3;
                const LONG run = std::min<LONG>(length - x, 1 + crt_rand() % 70);
                for (LONG j = 0; j < run; j++, x++) m[x] = kind == 0 ? 0 : kind == 1 ? 255 : BYTE(crt_rand() & 0xFF);
            }
        }
        for (float opacity : opacities) {
            compose_weights weights;
            compose_weights_for(&weights, opacity);
            EXPECT_EQ(weights.identity, opacity == 1.0f);
            dib_ptr expected(dib_clone(under.get()));
            blend_reference(expected.get(), over.get(), mask.get(), opacity);
            for (compose_loops loops : every_loop) {
                dib_ptr got(dib_clone(under.get()));
                blend_rows(got.get(), over.get(), mask.get(), weights, loops);
                ASSERT_EQ(differing_bytes(got.get(), expected.get()), 0)
                    << "length " << length << " opacity " << opacity << " loops " << int(loops);
            }
        }
    }
}

// A repaint of part of a document whose layers are painted within boxes of their own: the
// bands start and end at odd rows, rows start at odd columns, and nothing outside the repainted
// area changes.
TEST(Composition, BandsOverBoxesWithinAPartOfTheDocument) {
    constexpr LONG w = 133, h = 77;
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    ASSERT_EQ(doc.new_document(w, h), 1);
    mox_file_data* d = doc.data;
    crt_srand(23);
    auto random_bytes = [](dib* picture) {
        for (LONG y = 0; y < dib_height(picture); y++) {
            BYTE* p = dib_pixel_ptr(picture, 0, y);
            for (LONG i = 0; i < 3 * dib_width(picture); i++) p[i] = BYTE(crt_rand() & 0xFF);
        }
    };
    random_bytes(d->layer_bitmap(0)->image);
    const float opacities[] = {1.0f, 0.6f, 1.0f, 0.3f, 1.0f, 0.9f};
    for (int i = 1; i <= 6; i++) {
        ASSERT_EQ(d->add_layer(true), 1);
        layer_bitmap* b = d->layer_bitmap(i);
        random_bytes(b->image);
        const LONG left = crt_rand() % 50, top = crt_rand() % 30;
        const LONG right = left + 40 + crt_rand() % (w - left - 40), bottom = top + 20 + crt_rand() % (h - top - 20);
        for (LONG y = top; y < bottom; y++)
            for (LONG x = left; x < right; x++) {
                const int r = crt_rand() % 8;
                *dib_pixel_ptr(b->alpha, x, y) = BYTE(r < 2 ? 0 : r < 4 ? 255 : crt_rand() & 0xFF);
            }
        layer_bitmap_compute_painted_box(b);
        d->set_layer_opacity(i, opacities[i - 1]);
    }
    d->set_layer_visible(4, 0);
    dib_ptr banded(dib_create(w, h, true, 0));
    d->compose_dirty(banded.get());
    random_bytes(banded.get());
    dib_ptr expected(dib_clone(banded.get()));
    RECT part{5, 3, 121, 70};
    d->mark_dirty_rect(&part, false);
    d->compose_dirty(banded.get());
    for (int i = 0; i < d->count; i++)
        if (d->layer_visible(i))
            layer_bitmap_composite_onto(&part, d->layer_bitmap(i), expected.get(), d->layer_opacity(i));
    EXPECT_EQ(differing_bytes(banded.get(), expected.get()), 0);
}

} // namespace

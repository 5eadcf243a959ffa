// Layer bitmaps changed pixel by pixel and by area: pastes, fills, erasing, merging, stamping
// and outlines; the thumbnail and painted box kept up to date; composition and flattening.
#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "image/dib_strip.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "platform/crt_random.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace doc_test;

namespace {

// Tests hold bitmaps through this owner because a failed ASSERT_ returns from the test at once,
// and the bitmap must be freed on that path too.
struct bitmap_deleter {
    void operator()(layer_bitmap* b) const { layer_bitmap_free(b); }
};
using bitmap_ptr = std::unique_ptr<layer_bitmap, bitmap_deleter>;
// Regions have their own free function, so they cannot share the bitmap's deleter.
struct region_deleter {
    void operator()(rgn* r) const { rgn_free(r); }
};
using region_ptr = std::unique_ptr<rgn, region_deleter>;

// Compares the colour plane, then the alpha plane if `a` has one. Sizes and strides are taken from
// `a` alone, so both bitmaps must have the same size and both must have alpha or both lack it.
bool same_planes(const layer_bitmap* a, const layer_bitmap* b) {
    const size_t rows = size_t(a->height);
    if (std::memcmp(dib_bits(a->image), dib_bits(b->image), dib_row_stride(a->image) * rows) != 0) return false;
    return !a->alpha || std::memcmp(dib_bits(a->alpha), dib_bits(b->alpha), dib_row_stride(a->alpha) * rows) == 0;
}

// What every operation must leave behind: a thumbnail equal to a full rebuild (the sizes here
// give whole sampling steps) and a painted box holding every pixel with alpha.
void expect_derived_data_follows(layer_bitmap* b) {
    // The rebuild runs on a clone, so the thumbnail that the operation itself left in `b` stays as
    // it was for the comparison.
    bitmap_ptr rebuilt(layer_bitmap_clone(b));
    layer_bitmap_update_thumbnail(rebuilt.get());
    EXPECT_EQ(std::memcmp(dib_bits(rebuilt->thumbnail), dib_bits(b->thumbnail),
                          dib_row_stride(b->thumbnail) * size_t(b->thumb_height)),
              0);
    RECT exact, box;
    // The box test goes one way: the stored box may be larger than the exact one, but must not cut
    // off a painted pixel. When no exact box is reported, as for a layer with nothing painted,
    // there is nothing to hold and the test is skipped.
    if (layer_bitmap_exact_box(b, &exact)) {
        layer_bitmap_painted_box(b, &box);
        EXPECT_LE(box.left, exact.left);
        EXPECT_LE(box.top, exact.top);
        EXPECT_GE(box.right, exact.right);
        EXPECT_GE(box.bottom, exact.bottom);
    }
}

// A selection region of the whole area that is not a rectangle region (so no shortcut applies).
region_ptr select_all(LONG w, LONG h) {
    // The cells are a flat array with one entry per pixel and no row padding, so one index up to w
    // * h reaches them all. The kind is set by hand, since it is what keeps the region from being
    // taken for a rectangle.
    region_ptr r(rgn_create(w, h, 0, 0));
    for (LONG i = 0; i < w * h; i++) r->cells[i] = RGN_CELL_INSIDE;
    r->kind = RGN_KIND_FREE;
    return r;
}

// Operations on 80 x 48 bitmaps (thumbnail steps of 2), each row run on a bitmap with alpha and
// an opaque one; `check` judges the result.
TEST(LayerPaint, AreaOperationsKeepThumbnailAndBoxAndDoWhatTheySay) {
    // The mask covers only the left half of the picture, columns 0 to 14, at 128. A masked paste
    // therefore has a blended half and an untouched half.
    dib_ptr picture = pattern_picture(30, 20, 11);
    dib_ptr mask = box_mask(30, 20, RECT{0, 0, 15, 20}, 128);
    // The arguments are left, right, top, bottom, with the right and bottom ends excluded: pixels
    // (10, 5) to (39, 24) are inside and (40, 24) is the first column outside.
    region_ptr rect(rgn_create_rect(10, 40, 5, 25));
    region_ptr ellipse(rgn_create_ellipse(40, 24, 20, 12));
    struct row {
        const char* what;
        // Each operation must return 1, the value that the loop below expects for a bitmap that
        // was changed.
        std::function<int(layer_bitmap*)> op;
        std::function<void(const layer_bitmap*)> check;
    } rows[] = {
        {"opaque paste",
         [&](layer_bitmap* b) { return layer_bitmap_paste_dib_opaque(b, 5, 6, picture.get(), 0, 0, nullptr); },
         [&](const layer_bitmap* b) {
             // Pasted at (5, 6), the 30 x 20 picture covers columns 5 to 34 and rows 6 to 25. The
             // two checks read its first and last pixels, so an offset or a size that is off by
             // one shows up.
             EXPECT_EQ(layer_bitmap_get_argb(b, 5, 6), 0xFF000000u | dib_get_pixel(picture.get(), 0, 0));
             EXPECT_EQ(layer_bitmap_get_argb(b, 34, 25), 0xFF000000u | dib_get_pixel(picture.get(), 29, 19));
         }},
        {"paste at 0.995 is the opaque paste",
         [&](layer_bitmap* b) { return layer_bitmap_paste_dib(b, 5, 6, picture.get(), 0.995f, 0, 0, nullptr); },
         [&](const layer_bitmap* b) {
             // Pixel (20, 10) comes from picture pixel (15, 4), as 20 - 5 and 10 - 6. A true blend
             // at 0.995 would give an alpha below 255 on the transparent bitmap, so full equality
             // proves the rounding up to opaque.
             EXPECT_EQ(layer_bitmap_get_argb(b, 20, 10), 0xFF000000u | dib_get_pixel(picture.get(), 15, 4));
         }},
        {"paste at 0.98 blends",
         [&](layer_bitmap* b) { return layer_bitmap_paste_dib(b, 5, 6, picture.get(), 0.98f, 0, 0, nullptr); },
         [&](const layer_bitmap* b) {
             // Over transparency the colour stays and the alpha is 0.98; over white it mixes.
             EXPECT_NE(layer_bitmap_get_argb(b, 20, 10), 0xFF000000u | dib_get_pixel(picture.get(), 15, 4));
         }},
        {"paste through a rectangle selection",
         [&](layer_bitmap* b) { return layer_bitmap_paste_dib_opaque(b, 0, 0, picture.get(), 0, 0, rect.get()); },
         [&](const layer_bitmap* b) {
             EXPECT_EQ(layer_bitmap_get_argb(b, 10, 5), 0xFF000000u | dib_get_pixel(picture.get(), 10, 5));
             // Only the colour bits are compared, because untouched pixels are transparent white
             // on the alpha bitmap and opaque white on the other. The same mask serves the other
             // checks for unpainted pixels.
             EXPECT_EQ(layer_bitmap_get_argb(b, 9, 5) & 0xFFFFFF, 0xFFFFFFu);
         }},
        {"masked paste at 1.7 pastes as at 1",
         [&](layer_bitmap* b) {
             return layer_bitmap_paste_dib_masked(b, 0, 0, picture.get(), 0, 0, mask.get(), 0, 0, 0, 0, 1.7f, nullptr);
         },
         [&](const layer_bitmap* b) {
             // The clone is there only to get a bitmap of the same size and kind. Clearing it to
             // white puts it back to the starting state before the paste at 1.0 is repeated on it.
             bitmap_ptr at_one(layer_bitmap_clone(b));
             layer_bitmap_clear(at_one.get(), 255, 255, 255);
             layer_bitmap_paste_dib_masked(at_one.get(), 0, 0, picture.get(), 0, 0, mask.get(), 0, 0, 0, 0, 1.0f,
                                           nullptr);
             EXPECT_TRUE(same_planes(b, at_one.get()));
             // Column 20 is inside the picture but right of the mask's last set column, 14, so the
             // paste must leave it white.
             EXPECT_EQ(layer_bitmap_get_argb(b, 20, 5) & 0xFFFFFF, 0xFFFFFFu);
         }},
        {"masked paste at 0 does nothing",
         [&](layer_bitmap* b) {
             // The paste reports 0 when it paints nothing. Subtracting from 1 turns that into the
             // 1 that the loop expects, so a paste that did change something would fail the row.
             return 1 -
                    layer_bitmap_paste_dib_masked(b, 0, 0, picture.get(), 0, 0, mask.get(), 0, 0, 0, 0, 0.0f, nullptr);
         },
         [&](const layer_bitmap* b) { EXPECT_EQ(layer_bitmap_get_argb(b, 1, 1) & 0xFFFFFF, 0xFFFFFFu); }},
        {"fill through a rectangle selection colours only the rectangle",
         [&](layer_bitmap* b) { return layer_bitmap_blend_selection(b, rect.get(), 0, 0, 255, 1.0f); },
         [&](const layer_bitmap* b) {
             // The third colour argument lands in bits 16 to 23 of the value read back and the
             // first in the lowest byte, so 0, 0, 255 reads as 0xFFFF0000.
             EXPECT_EQ(layer_bitmap_get_argb(b, 10, 5), 0xFFFF0000u);
             EXPECT_EQ(layer_bitmap_get_argb(b, 39, 24), 0xFFFF0000u);
             EXPECT_EQ(layer_bitmap_get_argb(b, 40, 24) & 0xFFFFFF, 0xFFFFFFu);
         }},
        {"fill through an ellipse blends its soft edge",
         [&](layer_bitmap* b) { return layer_bitmap_blend_selection(b, ellipse.get(), 255, 0, 0, 1.0f); },
         [&](const layer_bitmap* b) {
             // The centre of the ellipse is far from its soft edge, so it must take the full
             // colour; (2, 2) is well outside and must stay white.
             EXPECT_EQ(layer_bitmap_get_argb(b, 40, 24), 0xFF0000FFu);
             EXPECT_EQ(layer_bitmap_get_argb(b, 2, 2) & 0xFFFFFF, 0xFFFFFFu);
         }},
        {"colour fill of a corner",
         [&](layer_bitmap* b) { return layer_bitmap_fill_colour(b, 0, 255, 0, 0.5f, 10, 10); },
         [&](const layer_bitmap* b) {
             // The fill covers 10 x 10 pixels from the top left corner, so (9, 9) is the last one
             // inside. Only the middle byte is compared, since it is 255 in both cases: the fill
             // colour has 255 there, and mixing it half and half with white gives 255 again.
             EXPECT_EQ(layer_bitmap_get_argb(b, 9, 9) & 0xFF00, 0xFF00u);
             EXPECT_EQ(layer_bitmap_get_argb(b, 10, 10) & 0xFFFFFF, 0xFFFFFFu);
         }},
        {"outline of a region",
         [&](layer_bitmap* b) {
             RECT dirty;
             return layer_bitmap_draw_region_outline(b, nullptr, ellipse.get(), RGB(0, 0, 0), 1.0f, nullptr, nullptr,
                                                     &dirty);
         },
         [&](const layer_bitmap* b) {
             // The centre stays white, which shows that the region is outlined and not filled. The
             // second point is the leftmost one of the ellipse, 40 - 20 = 20, where the black line
             // must darken the white.
             EXPECT_EQ(layer_bitmap_get_argb(b, 40, 24) & 0xFFFFFF, 0xFFFFFFu);
             EXPECT_LT(layer_bitmap_get_argb(b, 20, 24) & 0xFF, 0xFFu);
         }},
    };
    for (const row& r : rows) {
        for (bool with_alpha : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (with_alpha ? " (alpha)" : " (opaque)"));
            // Each row starts from a new bitmap, so one operation cannot influence the check of
            // the next.
            bitmap_ptr b(with_alpha ? layer_bitmap_create_alpha(80, 48, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                                    : layer_bitmap_create(80, 48, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
            EXPECT_EQ(r.op(b.get()), 1);
            r.check(b.get());
            expect_derived_data_follows(b.get());
        }
    }
}

// The fast paths give what painting every pixel through a selection of everything gives.
TEST(LayerPaint, FastPathsEqualTheMaskedPaths) {
    // A fixed seed gives the same source pixels on each run, so a mismatch can be reproduced.
    crt_srand(7);
    bitmap_ptr source(layer_bitmap_create_alpha(40, 24, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    for (LONG y = 0; y < 24; y++)
        for (LONG x = 0; x < 40; x++) {
            // One random value supplies two colour bytes and the alpha. The third colour byte is x
            // * 6, at most 39 * 6 = 234, so it stays in byte range, and the alpha runs from 0 to 1
            // to reach transparent, partial and opaque source pixels.
            const int v = crt_rand();
            layer_bitmap_set_pixel(source.get(), x, y, RGB(v & 0xFF, (v >> 4) & 0xFF, x * 6), float(v % 256) / 255.0f);
        }
    dib_ptr picture = pattern_picture(40, 24, 3);
    // The mask leaves a border of untouched pixels and has a partial value of 77 inside, so both
    // skipping and blending are exercised.
    dib_ptr mask = box_mask(40, 24, RECT{3, 3, 30, 20}, 77);
    region_ptr all = select_all(40, 24);
    struct row {
        const char* what;
        // A null region asks for the unrestricted path, and the region of all pixels forces the
        // selection path. The offsets also bring in clipping: pasted at (-3, 2), the picture loses
        // its first three columns, and column 0 of the target shows picture column 3.
        std::function<void(layer_bitmap*, const rgn*)> op;
    } rows[] = {
        {"merge", [&](layer_bitmap* d, const rgn* s) { layer_bitmap_merge(d, source.get(), 0, 0, 0.6f, s); }},
        {"paste", [&](layer_bitmap* d, const rgn* s) { layer_bitmap_paste_dib(d, 2, 1, picture.get(), 0.4f, 0, 0, s); }},
        {"opaque paste",
         [&](layer_bitmap* d, const rgn* s) { layer_bitmap_paste_dib_opaque(d, -3, 2, picture.get(), 0, 0, s); }},
        {"masked paste",
         [&](layer_bitmap* d, const rgn* s) {
             layer_bitmap_paste_dib_masked(d, 0, 0, picture.get(), 0, 0, mask.get(), 0, 0, 0, 0, 0.9f, s);
         }},
    };
    for (const row& r : rows)
        for (bool with_alpha : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (with_alpha ? " (alpha)" : " (opaque)"));
            // Builds the same starting bitmap for both paths. The fill covers 20 of the 40 columns
            // at 0.3, so the operations meet already painted pixels on the left and untouched ones
            // on the right.
            auto make = [&] {
                bitmap_ptr b(with_alpha ? layer_bitmap_create_alpha(40, 24, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                                        : layer_bitmap_create(40, 24, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
                layer_bitmap_fill_colour(b.get(), 10, 90, 200, 0.3f, 20, 24);
                return b;
            };
            bitmap_ptr fast = make(), masked = make();
            r.op(fast.get(), nullptr);
            r.op(masked.get(), all.get());
            EXPECT_TRUE(same_planes(fast.get(), masked.get()));
            // The thumbnails are compared as well, because each path keeps its own up to date and
            // equal planes alone would not show a missed area.
            EXPECT_EQ(std::memcmp(dib_bits(fast->thumbnail), dib_bits(masked->thumbnail),
                                  dib_row_stride(fast->thumbnail) * LAYER_THUMB_HEIGHT),
                      0);
        }
}

TEST(LayerPaint, ErasingMovingStampingAndMerging) {
    bitmap_ptr b(layer_bitmap_create_alpha(80, 48, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    paint_rect(b.get(), RECT{10, 10, 20, 20}, 200, 100, 50, 255);
    // A rectangle selection holding every painted pixel clears the whole layer.
    region_ptr around(rgn_create_rect(5, 30, 5, 30));
    ASSERT_EQ(layer_bitmap_erase_selection(b.get(), around.get(), 0, 0, 0), 1);
    RECT box;
    layer_bitmap_painted_box(b.get(), &box);
    // The layer goes back to its empty state: the painted box is empty, and the pixel reads as
    // transparent white, so the old colour is gone along with the alpha.
    EXPECT_TRUE(rect_is_empty(&box));
    EXPECT_EQ(layer_bitmap_get_argb(b.get(), 15, 15), 0x00FFFFFFu);
    bitmap_ptr opaque(layer_bitmap_create(80, 48, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    // Without an alpha plane there is nothing to make transparent, so the erased area takes the
    // given colour: 9, 8, 7 reads back as 0x070809. Pixel (50, 35) lies outside the selection and
    // stays white, so the whole-layer clearing must not be applied here.
    ASSERT_EQ(layer_bitmap_erase_selection(opaque.get(), around.get(), 9, 8, 7), 1);
    EXPECT_EQ(layer_bitmap_get_argb(opaque.get(), 15, 15), 0xFF070809u);
    EXPECT_EQ(layer_bitmap_get_argb(opaque.get(), 50, 35), 0xFFFFFFFFu);

    // A selection inside the painted pixels erases only itself.
    paint_rect(b.get(), RECT{10, 10, 20, 20}, 200, 100, 50, 255);
    region_ptr part(rgn_create_rect(12, 15, 12, 15));
    ASSERT_EQ(layer_bitmap_erase_selection(b.get(), part.get(), 0, 0, 0), 1);
    EXPECT_EQ(layer_bitmap_get_argb(b.get(), 13, 13) >> 24, 0u);
    EXPECT_EQ(layer_bitmap_get_argb(b.get(), 11, 11) >> 24, 255u);

    // Partial erasing of one pixel.
    layer_bitmap_erase_pixel(b.get(), 18, 18, 0.3f);
    // The pixel had alpha 255, and removing 0.3 of it leaves 255 x 0.7 = 178.5, which is stored as
    // 178.
    EXPECT_EQ(layer_bitmap_get_argb(b.get(), 18, 18) >> 24, 178u);

    // Moving the selected part to another bitmap.
    bitmap_ptr target(layer_bitmap_create_alpha(80, 48, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    region_ptr corner(rgn_create_rect(10, 12, 10, 12));
    ASSERT_EQ(layer_bitmap_move_into(b.get(), corner.get(), target.get(), 30, 5), 1);
    // The offset (30, 5) takes source pixel (10, 10) to (40, 15). The selection ends before 12 in
    // both directions, so (12, 12), which would land on (42, 17), is not carried over.
    EXPECT_EQ(layer_bitmap_get_argb(target.get(), 40, 15), layer_bitmap_get_argb(b.get(), 10, 10));
    EXPECT_EQ(layer_bitmap_get_argb(target.get(), 42, 17) >> 24, 0u);
    expect_derived_data_follows(target.get());

    // Stamping a strip-shaped picture.
    dib_ptr shape_mask = box_mask(8, 6, RECT{1, 1, 7, 5});
    dib_ptr colour = pattern_picture(8, 6, 2);
    dib_strip* strip = dib_strip_build(shape_mask.get(), 1);
    RECT dirty;
    bitmap_ptr stamped(layer_bitmap_create_alpha(80, 48, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    ASSERT_EQ(layer_bitmap_stamp_shape(stamped.get(), 50, 30, colour.get(), strip, 1.0f, nullptr, &dirty), 1);
    // The stamp starts at (50, 30), but its mask is set only from (1, 1) on. So (51, 31) is the
    // first painted pixel and (50, 30) stays transparent.
    EXPECT_EQ(layer_bitmap_get_argb(stamped.get(), 51, 31), 0xFF000000u | dib_get_pixel(colour.get(), 1, 1));
    EXPECT_EQ(layer_bitmap_get_argb(stamped.get(), 50, 30) >> 24, 0u);
    // The dirty rectangle spans the full width of the stamp, 50 to 50 + 8 = 58, and not just the
    // columns where the mask is set.
    EXPECT_EQ(dirty.left, 50);
    EXPECT_EQ(dirty.right, 58);
    // This picture is 9 pixels wide and the strip was built for 8, so the stamp is refused with 0.
    // Zero opacity is refused in the same way.
    dib_ptr wrong = pattern_picture(9, 6, 2);
    EXPECT_EQ(layer_bitmap_stamp_shape(stamped.get(), 0, 0, wrong.get(), strip, 1.0f, nullptr, &dirty), 0);
    EXPECT_EQ(layer_bitmap_stamp_shape(stamped.get(), 0, 0, colour.get(), strip, 0.0f, nullptr, &dirty), 0);
    dib_strip_free(strip);
    expect_derived_data_follows(stamped.get());

    // Merging into itself does nothing.
    EXPECT_EQ(layer_bitmap_merge(b.get(), b.get(), 0, 0, 1.0f, nullptr), 0);
}

TEST(LayerPaint, CompositionShowsTheCheckerboardOnlyBehindTransparency) {
    // The shell is declared before the document, so it is destroyed after it and is still bound
    // while the document is torn down.
    bound_shell shell;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    ASSERT_EQ(doc.new_document(60, 40), 1);
    d->add_layer(true);
    paint_rect(d->layer_bitmap(1), RECT{0, 0, 10, 10}, 0, 0, 0, 255);
    // At 0.5 the white bottom layer mixes with the grey square: (255 + 192) / 2 = 223.5, stored as
    // 223, or 0xDF. Opacity 0.995 counts as opaque and lets no grey through, and a hidden layer
    // leaves the bare 0xC0. The black square above covers (5, 5) in each row, whatever lies below.
    struct row {
        float bottom_opacity;
        LONG bottom_visible;
        DWORD at_30_30; // a checkerboard square that is grey (row 1, column 1)
        DWORD at_5_5;
    } rows[] = {
        {1.0f, 1, 0xFFFFFF, 0x000000},
        {0.995f, 1, 0xFFFFFF, 0x000000},
        {0.5f, 1, 0xDFDFDF, 0x000000},
        {1.0f, 0, 0xC0C0C0, 0x000000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.bottom_opacity);
        d->set_layer_opacity(0, r.bottom_opacity);
        d->set_layer_visible(0, r.bottom_visible);
        // Only the dirty area is composed, and the view is new for each row, so the whole document
        // has to be marked first.
        d->mark_dirty_rect(nullptr, false);
        // The starting colour is one that no row expects, so a pixel that composition skipped
        // cannot pass by chance.
        dib_ptr view(dib_create(60, 40, true, RGB(1, 2, 3)));
        d->compose_dirty(view.get());
        EXPECT_EQ(dib_get_pixel(view.get(), 30, 30), r.at_30_30);
        EXPECT_EQ(dib_get_pixel(view.get(), 5, 5), r.at_5_5);
        // Composing uses up the dirty state; otherwise the same area would be drawn again next
        // time.
        EXPECT_EQ(d->dirty, 0);
    }
    // Merging a hidden layer down still blends it with its opacity.
    d->set_layer_visible(0, 1);
    d->set_layer_visible(1, 0);
    d->set_layer_opacity(1, 0.5f);
    ASSERT_EQ(d->merge_down(), 1);
    EXPECT_EQ(d->count, 1);
    // Black at 0.5 over white gives 127.5, stored as 127, or 0x7F.
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(0), 5, 5), 0xFF7F7F7Fu);
}

TEST(LayerPaint, FlattenAndPreviewAgree) {
    bound_shell shell;
    mox_file doc;
    build_three_layer_document(doc, shell.temp_file("voice.wav"));
    doc.show_animations = 1;
    dib* alpha = nullptr;
    // The alpha plane comes back through the pointer and belongs to the caller, so it gets an
    // owner as soon as the call has set it.
    dib_ptr flat(doc.data->flatten(&alpha));
    dib_ptr flat_alpha(alpha);
    ASSERT_TRUE(flat && flat_alpha);
    // The red square of the bottom layer, the blue stripe over it at 0.75 x 180/255, the hidden
    // green layer absent, the animation's current frame at (60, 8).
    EXPECT_EQ(dib_get_pixel(flat.get(), 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(dib_get_pixel(flat.get(), 35, 15), RGB(255, 255, 255));
    // The stripe's opacity is about 0.53, so the white below shows through: two channels drop by
    // the same amount and blue stays above them. The exact values are left open.
    const DWORD stripe = dib_get_pixel(flat.get(), 50, 52);
    EXPECT_EQ(GetRValue(stripe), GetGValue(stripe));
    EXPECT_LT(GetRValue(stripe), 255);
    EXPECT_GT(GetBValue(stripe), GetRValue(stripe));
    const anim_node* a = doc.data->animations;
    // The frame starts at (60, 8), so document pixel (62, 10) is frame pixel (2, 2).
    EXPECT_EQ(dib_get_pixel(flat.get(), 62, 10), dib_get_pixel(a->images[a->current_frame], 2, 2));
    EXPECT_EQ(*dib_pixel_ptr(flat_alpha.get(), 35, 15), 255);

    const std::string path = shell.temp_file("preview.mox");
    ASSERT_EQ(doc.save(path.c_str()), 1);
    mox_file_disk disk;
    ASSERT_EQ(disk.read(path.c_str()), 1);
    EXPECT_EQ(disk.has_sound, 0);
    dib* preview_alpha = nullptr;
    dib_ptr preview(disk.compose_preview(true, &preview_alpha));
    dib_ptr preview_alpha_ptr(preview_alpha);
    ASSERT_TRUE(preview);
    // The comparison covers the complete bitmap block, header included, so the preview composed
    // from the stored file must match the flattened document in format as well as in pixels.
    EXPECT_EQ(std::memcmp(preview.get(), flat.get(), dib_total_size(flat.get())), 0);
    EXPECT_EQ(std::memcmp(preview_alpha, flat_alpha.get(), dib_total_size(flat_alpha.get())), 0);
    mox_file_disk empty;
    // With nothing read there is nothing to compose, and the result is null.
    EXPECT_EQ(empty.compose_preview(true, nullptr), nullptr);
}

TEST(PreviewDrawing, InvertedOutlinesKeepTheirCorners) {
    dib_ptr grey(dib_create(20, 20, true, RGB(10, 20, 30)));
    dib_draw_rect_outline_inverted(grey.get(), 2, 3, 12, 10);
    // The right and bottom ends are excluded, so the corners are (2, 3) and (11, 9). They keep
    // their colour, as a pixel inverted twice would: 255 - (255 - 10) = 10. Elsewhere on the edge
    // 10, 20, 30 becomes 245, 235, 225.
    EXPECT_EQ(dib_get_pixel(grey.get(), 2, 3), RGB(10, 20, 30));
    EXPECT_EQ(dib_get_pixel(grey.get(), 11, 9), RGB(10, 20, 30));
    EXPECT_EQ(dib_get_pixel(grey.get(), 6, 3), RGB(245, 235, 225));
    EXPECT_EQ(dib_get_pixel(grey.get(), 6, 6), RGB(10, 20, 30));
    dib_draw_rect_outline_black(grey.get(), 2, 3, 12, 10);
    // Unlike the inverted outline, the black one does cover its corners.
    EXPECT_EQ(dib_get_pixel(grey.get(), 2, 3), 0u);
    EXPECT_EQ(dib_get_pixel(grey.get(), 6, 9), 0u);
    dib_ptr white(dib_create(40, 40, true, RGB(255, 255, 255)));
    // A zero radius must draw nothing. The check comes before the real ellipse because both share
    // the bitmap, and (10, 20) is that ellipse's leftmost point, 20 - 10 = 10.
    dib_draw_ellipse_outline_inverted(white.get(), 20, 20, 0, 5);
    dib_draw_round_rect_outline_inverted(white.get(), 0, 20, 20, 10, 10);
    EXPECT_EQ(dib_get_pixel(white.get(), 10, 20), RGB(255, 255, 255));
    dib_draw_ellipse_outline_inverted(white.get(), 20, 20, 10, 6);
    EXPECT_NE(dib_get_pixel(white.get(), 10, 20), RGB(255, 255, 255));
    EXPECT_EQ(dib_get_pixel(white.get(), 20, 20), RGB(255, 255, 255));
}

} // namespace

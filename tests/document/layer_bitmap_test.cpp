// Layer bitmaps: creation, thumbnail, painted box, crops and resizes, the stored record.
#include "document/layers/layer_bitmap.h"

#include "document/view/dib_preview.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace doc_test;

namespace {

// The bitmap_ptr declared here hides the one from doc_test, because the inner namespace is
// searched first. The two are distinct types, as their deleters differ, so one cannot be assigned
// to the other.
struct bitmap_deleter {
    void operator()(layer_bitmap* b) const { layer_bitmap_free(b); }
};
using bitmap_ptr = std::unique_ptr<layer_bitmap, bitmap_deleter>;

// The colour comes back with red in the lowest byte, so pure red is 0x0000FF.
DWORD thumb_pixel(const layer_bitmap* b, int x, int y) { return dib_get_pixel(b->thumbnail, x, y); }

bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// An opaque layer counts as painted all over from the start, while a layer with alpha starts with
// an empty box and shows the checkerboard in its thumbnail.
TEST(LayerBitmap, NewBitmapsAndTheirThumbnails) {
    bitmap_ptr opaque(layer_bitmap_create(800, 600, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    bitmap_ptr alpha(layer_bitmap_create_alpha(800, 600, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    ASSERT_TRUE(opaque && alpha);
    RECT box;
    layer_bitmap_painted_box(opaque.get(), &box);
    EXPECT_TRUE(same_rect(box, RECT{0, 0, 800, 600}));
    layer_bitmap_painted_box(alpha.get(), &box);
    EXPECT_TRUE(same_rect(box, RECT{0, 0, 0, 0}));
    // The scale is bitmap pixels per thumbnail pixel: 800 / 40 = 20 across and 600 / 24 = 25 down.
    EXPECT_EQ(opaque->scale_x, 20.0f);
    EXPECT_EQ(opaque->scale_y, 25.0f);
    for (int y = 0; y < LAYER_THUMB_HEIGHT; y++)
        for (int x = 0; x < LAYER_THUMB_WIDTH; x++) {
            ASSERT_EQ(thumb_pixel(opaque.get(), x, y), 0xFFFFFFu);
            // 4 x 4 squares of 192 and 255 grey, the top-left one darker.
            const DWORD grey = (x / 4 + y / 4) % 2 == 0 ? 0xC0C0C0u : 0xFFFFFFu;
            ASSERT_EQ(thumb_pixel(alpha.get(), x, y), grey) << x << "," << y;
        }
    EXPECT_EQ(layer_bitmap_get_argb(opaque.get(), 5, 5), 0xFFFFFFFFu);
    // The top byte is the opacity. An unpainted pixel of an alpha layer is white with opacity 0,
    // not black.
    EXPECT_EQ(layer_bitmap_get_argb(alpha.get(), 5, 5), 0x00FFFFFFu);
    // Column 800 is one past the right edge. Outside the bitmap the colour reads as opaque black,
    // yet the opacity query below gives 0 for a point outside, so the two must not be used
    // interchangeably.
    EXPECT_EQ(layer_bitmap_get_argb(alpha.get(), 800, 5), 0xFF000000u);
    EXPECT_EQ(layer_bitmap_pixel_opacity(opaque.get(), 1, 1), 1.0f);
    EXPECT_EQ(layer_bitmap_pixel_opacity(alpha.get(), -1, 1), 0.0f);

    // Sizes that are not pictures make nothing.
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {40000, 2}, {32767, 32767}}) {
        // The pairs cover a zero side, a negative side, a side over 32767 and an area too large:
        // 32767 x 32767 pixels of 3 bytes need about 3.2 billion bytes, although each side alone
        // fits 16 bits.
        EXPECT_EQ(layer_bitmap_create(w, h, 40, 24), nullptr) << w << "x" << h;
        EXPECT_EQ(layer_bitmap_create_alpha(w, h, 40, 24), nullptr) << w << "x" << h;
    }
}

// Thumbnail pixel (tx, ty) stands for the single bitmap pixel (20 * tx, 25 * ty), without
// averaging. So (40, 50) changes (2, 2), while (30, 50) and (40, 51) fall between samples and
// change nothing. The last row is the last sample: 39 * 20 = 780 and 23 * 25 = 575.
TEST(LayerBitmap, ThumbnailFollowsOnlyPixelsOnItsSamples) {
    bitmap_ptr b(layer_bitmap_create(800, 600, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    struct row {
        int x, y;
        bool sampled;
        int tx, ty;
    } rows[] = {{30, 50, false, 1, 2},
                {40, 50, true, 2, 2},
                {40, 51, false, 2, 2},
                {0, 0, true, 0, 0},
                {780, 575, true, 39, 23}};
    for (const row& r : rows) {
        BYTE* p = dib_pixel_ptr(b->image, r.x, r.y);
        p[0] = 0;
        p[1] = 0;
        p[2] = 255; // red
        layer_bitmap_thumb_set_pixel(b.get(), r.x, r.y);
        EXPECT_EQ(thumb_pixel(b.get(), r.tx, r.ty), r.sampled ? 0x0000FFu : 0xFFFFFFu) << r.x << "," << r.y;
        // Puts the pixel back to white and refreshes the thumbnail again, so that each row starts
        // from a white one. Rows two and three look at the same thumbnail pixel and would disturb
        // each other otherwise.
        p[0] = p[1] = p[2] = 255;
        layer_bitmap_thumb_set_pixel(b.get(), r.x, r.y);
    }
    EXPECT_EQ(layer_bitmap_get_argb(b.get(), 40, 50), 0xFFFFFFFFu);
}

// Follows one box through its changes, each step starting from the box the previous one left, so
// the order of the steps matters.
TEST(LayerBitmap, PaintedBoxIsComputedAndKept) {
    bitmap_ptr b(layer_bitmap_create_alpha(50, 40, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    RECT box;
    // Nothing painted: the computed box is the whole bitmap.
    layer_bitmap_compute_painted_box(b.get());
    layer_bitmap_painted_box(b.get(), &box);
    EXPECT_TRUE(same_rect(box, RECT{0, 0, 50, 40}));
    // Clearing leaves an empty box, unlike computing the box of an unpainted layer, which gives
    // the whole bitmap.
    layer_bitmap_clear(b.get(), 0, 0, 0);
    layer_bitmap_painted_box(b.get(), &box);
    EXPECT_TRUE(same_rect(box, RECT{0, 0, 0, 0}));
    *dib_pixel_ptr(b->alpha, 7, 3) = 1;
    *dib_pixel_ptr(b->alpha, 12, 30) = 255;
    layer_bitmap_compute_painted_box(b.get());
    layer_bitmap_painted_box(b.get(), &box);
    // Right and bottom are exclusive: the painted pixels (7, 3) and (12, 30) give 13 and 31. An
    // alpha of 1 is enough to count as painted.
    EXPECT_TRUE(same_rect(box, RECT{7, 3, 13, 31}));
    // Boxes grow by points and rects, clipped to the bitmap.
    layer_bitmap_extend_box_point(b.get(), 49, 39);
    // Column 50 is outside a bitmap 50 wide, so this point adds nothing. The one before it, the
    // last pixel, already moved the corner to (50, 40).
    layer_bitmap_extend_box_point(b.get(), 50, 39);
    layer_bitmap_painted_box(b.get(), &box);
    EXPECT_TRUE(same_rect(box, RECT{7, 3, 50, 40}));
    // Only the part inside the bitmap counts, so left and top stop at 0 and do not become -5.
    RECT r{-5, -5, 2, 2};
    layer_bitmap_extend_box(b.get(), &r);
    layer_bitmap_painted_box(b.get(), &box);
    EXPECT_TRUE(same_rect(box, RECT{0, 0, 50, 40}));
    RECT clip{10, 10, 20, 20};
    // The painted box is the whole bitmap by now, so it cuts nothing off, and the rect comes back
    // one pixel larger on each side.
    EXPECT_EQ(layer_bitmap_clip_to_painted_box(&clip, b.get(), true), 1);
    EXPECT_TRUE(same_rect(clip, RECT{9, 9, 21, 21}));
}

TEST(LayerBitmap, CropsAndResizesKeepKindAndContent) {
    bitmap_ptr b(layer_bitmap_create_alpha(40, 30, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    paint_rect(b.get(), RECT{10, 10, 20, 20}, 255, 0, 0, 255);
    // A crop of the whole keeps every pixel; a crop sticking out is white and transparent there.
    bitmap_ptr same(layer_bitmap_crop(b.get(), 40, 30, 0, 0));
    ASSERT_TRUE(same);
    // The 30 is the height of both bitmaps, so whole planes are compared, row padding included.
    EXPECT_EQ(std::memcmp(dib_bits(same->image), dib_bits(b->image), dib_row_stride(b->image) * 30), 0);
    EXPECT_EQ(std::memcmp(dib_bits(same->alpha), dib_bits(b->alpha), dib_row_stride(b->alpha) * 30), 0);
    // The offset is the source point that lands at (0, 0), so a pixel moves by its negative: the
    // square's corner (10, 10) goes to (15, 5), and the box 10..20 becomes 15..25 across and 5..15
    // down. Columns 0 to 4 have no source.
    bitmap_ptr moved(layer_bitmap_crop(b.get(), 30, 30, -5, 5));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->kind, LAYER_KIND_ALPHA);
    // The order below the opacity byte is blue, green, red, so this value is opaque red.
    EXPECT_EQ(layer_bitmap_get_argb(moved.get(), 15, 5), 0xFF0000FFu);
    EXPECT_EQ(layer_bitmap_get_argb(moved.get(), 0, 0), 0x00FFFFFFu);
    RECT box;
    layer_bitmap_painted_box(moved.get(), &box);
    EXPECT_TRUE(same_rect(box, RECT{15, 5, 25, 15}));
    // Both sides double, so (30, 30) comes from inside the red square and (5, 5) from the
    // unpainted corner, where just the opacity byte is checked.
    bitmap_ptr big(layer_bitmap_resize(b.get(), 80, 60, true));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->kind, LAYER_KIND_ALPHA);
    EXPECT_EQ(layer_bitmap_get_argb(big.get(), 30, 30), 0xFF0000FFu);
    EXPECT_EQ(layer_bitmap_get_argb(big.get(), 5, 5) >> 24, 0u);
    // Copies between bitmaps of different kinds or sizes are refused.
    EXPECT_EQ(layer_bitmap_copy_pixels(b.get(), big.get()), 0);
    EXPECT_EQ(layer_bitmap_copy_pixels(b.get(), same.get()), 1);
    // One column wider than the layer's 40, which is enough for the image to be refused.
    dib_ptr wrong(dib_create(41, 30, true, 0));
    EXPECT_EQ(layer_bitmap_set_image(b.get(), wrong.get()), 0);
}

// The stored record: what is written reads back exactly; what does not check out is refused.
TEST(LayerBitmap, StoredRecordsReadBackOrAreRefused) {
    temp_folder folder;
    bitmap_ptr b(layer_bitmap_create_alpha(30, 20, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT));
    paint_rect(b.get(), RECT{3, 4, 9, 12}, 10, 20, 30, 128);
    const std::string path = folder.file("layer");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_EQ(layer_bitmap_write(b.get(), f), 1);
    std::fclose(f);
    // Keeps the real writer's output, so that rows below can use it whole, cut it short or ask for
    // another size.
    const std::string written = read_file(path);

    dib_ptr image = pattern_picture(30, 20, 5);
    dib_ptr alpha = box_mask(30, 20, RECT{1, 1, 5, 5});
    // An 8-bit picture of the right size, used below where a 24-bit image belongs.
    dib_ptr grey = box_mask(30, 20, RECT{1, 1, 5, 5});
    dib_ptr narrow = pattern_picture(29, 20, 5);
    // Each row spoils one thing in an otherwise good record. An expected size of 0 x 0 accepts any
    // size, so those rows fail on the content alone. In the row without an alpha block the kind is
    // patched to 1, so the reader meets the end mark where the block should start.
    struct row {
        const char* what;
        std::string bytes;
        LONG expect_w, expect_h;
        bool ok;
    } rows[] = {
        {"written record", written, 30, 20, true},
        {"any expected size", written, 0, 0, true},
        {"kind 7 reads as opaque", le16(7) + layer_bitmap_bytes(image.get(), nullptr, {}).substr(2), 30, 20, true},
        {"other expected size", written, 31, 20, false},
        {"end mark wrong", layer_bitmap_bytes(image.get(), alpha.get(), {}, 0x0000), 30, 20, false},
        {"end mark missing", written.substr(0, written.size() - 2), 30, 20, false},
        {"alpha block missing", layer_bitmap_bytes(image.get(), nullptr, {}).replace(0, 2, le16(1)), 30, 20, false},
        {"image narrower than stated", le16(0) + le32(30) + le32(20) + block_of(narrow.get()) + le16(0xFFFF), 0, 0,
         false},
        {"image of 8 bits", le16(0) + le32(30) + le32(20) + block_of(grey.get()) + le16(0xFFFF), 0, 0, false},
        {"negative size", le16(0) + le32(-30) + le32(20) + block_of(image.get()) + le16(0xFFFF), 0, 0, false},
        {"cut in the header", written.substr(0, 5), 0, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_file(path, r.bytes);
        FILE* in = std::fopen(path.c_str(), "rb");
        // Taken before the read, so that a refused record can be shown to have freed whatever was
        // allocated up to the bad field.
        const int64_t blocks = mem_live_blocks();
        bitmap_ptr read(layer_bitmap_read(in, r.expect_w, r.expect_h));
        std::fclose(in);
        EXPECT_EQ(read != nullptr, r.ok);
        if (!read) {
            EXPECT_EQ(mem_live_blocks(), blocks);
            continue;
        }
        // The record has no thumbnail in it. The reader has to make one of the standard size from
        // the pixels, and for the written record it must equal the original's byte for byte.
        EXPECT_EQ(read->thumb_width, LAYER_THUMB_WIDTH);
        EXPECT_NE(read->thumbnail, nullptr);
        // Two rows use the written bytes unchanged. The only other accepted row is the one of kind
        // 7, which must come back as an opaque layer.
        if (r.bytes == written) {
            EXPECT_EQ(read->kind, LAYER_KIND_ALPHA);
            EXPECT_EQ(layer_bitmap_get_argb(read.get(), 5, 5), layer_bitmap_get_argb(b.get(), 5, 5));
            EXPECT_TRUE(same_rect(read->painted_box, RECT{3, 4, 9, 12}));
            EXPECT_EQ(std::memcmp(dib_bits(read->thumbnail), dib_bits(b->thumbnail),
                                  dib_row_stride(b->thumbnail) * LAYER_THUMB_HEIGHT),
                      0);
        } else {
            EXPECT_EQ(read->kind, LAYER_KIND_OPAQUE);
        }
    }
}

TEST(PreviewDrawing, CheckerboardAndFilledRects) {
    // The sides are not multiples of 20, so the last column of cells and the last row are cut to 5
    // pixels. Pixel (44, 24) lies in cell (2, 1), whose odd sum makes it white.
    dib_ptr board(dib_checkerboard(45, 25, 20));
    ASSERT_TRUE(board);
    struct probe {
        int x, y;
        DWORD colour;
    } probes[] = {{0, 0, 0xC0C0C0},   {19, 19, 0xC0C0C0}, {20, 0, 0xFFFFFF},  {39, 19, 0xFFFFFF}, {40, 0, 0xC0C0C0},
                  {44, 19, 0xC0C0C0}, {0, 20, 0xFFFFFF},  {20, 24, 0xC0C0C0}, {44, 24, 0xFFFFFF}};
    for (const probe& p : probes) EXPECT_EQ(dib_get_pixel(board.get(), p.x, p.y), p.colour) << p.x << "," << p.y;
    // Many cells down (rows past the first two cells are copies): every pixel by the formula.
    for (int cell : {1, 3, 8}) {
        // Neither 29 nor 53 is a multiple of 3 or 8, so both edges end in partial cells for those
        // sizes.
        dib_ptr tall(dib_checkerboard(29, 53, cell));
        ASSERT_TRUE(tall);
        // Mismatches are counted and reported once per cell size, so a wrong board does not print
        // a failure for each of its 1537 pixels.
        int wrong = 0;
        for (int y = 0; y < 53; ++y)
            for (int x = 0; x < 29; ++x) {
                const DWORD expected = (x / cell + y / cell) % 2 ? 0xFFFFFF : 0xC0C0C0;
                wrong += dib_get_pixel(tall.get(), x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "cell " << cell;
    }
    EXPECT_EQ(dib_checkerboard(0, 10, 20), nullptr);
    EXPECT_EQ(dib_checkerboard(10, 10, 0), nullptr);

    dib_ptr target(dib_create(10, 10, true, 0));
    // The numbers are left, top, right and bottom, with right and bottom exclusive. Clipped to the
    // picture, columns 0 to 2 of rows 8 and 9 remain, six pixels in all; the others must keep the
    // initial 0.
    dib_fill_rect(target.get(), RGB(1, 2, 3), -5, 8, 3, 20);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(dib_get_pixel(target.get(), x, y), (x < 3 && y >= 8) ? RGB(1, 2, 3) : 0u) << x << "," << y;
}

// The exact box of the painted pixels, on widths around the 8-byte words the scan skips by, with
// painted pixels at the edges of words, rows and the bitmap: the box a pixel-by-pixel search
// finds.
TEST(LayerBitmap, ExactBoxHoldsEveryPaintedPixelAndNoMore) {
    const LONG widths[] = {1, 7, 8, 9, 16, 17, 33};
    for (LONG w : widths)
        for (int pattern = 0; pattern < 6; pattern++) {
            const LONG h = 5;
            // No thumbnail is needed here, and a thumbnail size of 0 x 0 must still give a bitmap.
            bitmap_ptr b(layer_bitmap_create_alpha(w, h, 0, 0));
            ASSERT_TRUE(b);
            // Pixels painted: none, one at each corner, or a pair inside a word's edges.
            const POINT points[][2] = {{{-1, -1}, {-1, -1}},
                                       {{0, 0}, {-1, -1}},
                                       {{w - 1, h - 1}, {-1, -1}},
                                       {{w / 2, 2}, {-1, -1}},
                                       {{std::min(w - 1, LONG(8)), 1}, {std::min(w - 1, LONG(7)), 3}},
                                       {{0, 4}, {w - 1, 0}}};
            // The box starts inside out, so the first painted pixel sets all four sides. A right
            // of -1 afterwards means that nothing was painted.
            LONG left = w, top = h, right = -1, bottom = -1;
            for (const POINT& p : points[pattern]) {
                // A negative x marks an unused slot of the pair.
                if (p.x < 0) continue;
                *dib_pixel_ptr(b->alpha, p.x, p.y) = BYTE(1 + pattern);
                // In the fifth pattern at width 16, the pixels (8, 1) and (7, 3) sit on either
                // side of a word boundary and give the box 7, 1, 9, 4. At width 1 both fall into
                // column 0.
                left = std::min(left, LONG(p.x));
                top = std::min(top, LONG(p.y));
                right = std::max(right, LONG(p.x) + 1);
                bottom = std::max(bottom, LONG(p.y) + 1);
            }
            RECT box{};
            const int found = layer_bitmap_exact_box(b.get(), &box);
            SCOPED_TRACE(testing::Message() << "width " << w << " pattern " << pattern);
            // With nothing painted the exact search reports 0, where
            // layer_bitmap_compute_painted_box would settle on the whole bitmap. The box is not
            // checked in that case.
            if (right < 0) {
                EXPECT_EQ(found, 0);
                continue;
            }
            ASSERT_EQ(found, 1);
            EXPECT_EQ(box.left, left);
            EXPECT_EQ(box.top, top);
            EXPECT_EQ(box.right, right);
            EXPECT_EQ(box.bottom, bottom);
        }
}

} // namespace

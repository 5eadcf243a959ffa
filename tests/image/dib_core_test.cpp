/*
 * Checks device-independent bitmaps kept in one block of memory: a 40-byte header, an optional
 * palette, then rows padded to 4 bytes and stored bottom row first, while coordinates count from
 * the top left. Tests build a picture, change it through the calls under test, then compare single
 * pixels, raw bytes or sizes with values worked out by hand. Live-block counters and the pretended
 * memory shortage are state shared by the whole process, so the test using them measures from
 * starting values and switches the shortage off again.
 */
#include "image/dib_core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TEST(dib_core, strides_sizes_and_layout) {
    struct case_t {
        int width, height;
        bool is_24bit;
        size_t stride, palette;
    };
    // Strides are row bytes rounded up to a multiple of 4: 7 pixels of 3 bytes take 21 and get 24,
    // while 5 one-byte pixels get 8. The 8-bit palette is 256 entries of 4 bytes, 1024 in all.
    const case_t cases[] = {
        {1, 1, true, 4, 0}, {3, 2, true, 12, 0}, {5, 3, false, 8, 1024}, {4, 1, false, 4, 1024}, {7, 2, true, 24, 0},
    };
    for (const case_t& c : cases) {
        dib* d = dib_create(c.width, c.height, c.is_24bit, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dib_row_stride(d), c.stride) << c.width;
        EXPECT_EQ(dib_palette_bytes(d), c.palette);
        EXPECT_EQ(dib_total_size(d), 40 + c.palette + c.stride * c.height);
        EXPECT_EQ(dib_bits(d), reinterpret_cast<BYTE*>(d) + 40 + c.palette);
        // (0, 0) is the first pixel of the last row in memory.
        EXPECT_EQ(dib_pixel_ptr(d, 0, 0), dib_bits(d) + c.stride * (c.height - 1));
        EXPECT_EQ(dib_pixel_ptr(d, c.width, 0), nullptr);
        EXPECT_EQ(dib_pixel_ptr(d, 0, c.height), nullptr);
        EXPECT_EQ(dib_pixel_ptr(d, -1, 0), nullptr);
        dib_free(d);
    }
    EXPECT_EQ(dib_round_stride(5), 8);
    EXPECT_EQ(dib_round_stride(8), 8);
}

TEST(dib_core, create_fills_and_refuses_bad_sizes) {
    const COLORREF fill = RGB(10, 20, 30);
    dib* d = dib_create(3, 2, true, fill);
    ASSERT_NE(d, nullptr);
    // Pixel (2, 1) ends the bottom row, which comes first in memory, so it fills bytes 6 to 8 and
    // the row's padding is bytes 9 to 11.
    const BYTE* p = dib_pixel_ptr(d, 2, 1);
    EXPECT_EQ(p[0], 30); // blue first
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dib_get_pixel(d, x, y), fill);
    // padding stays zero
    EXPECT_EQ(dib_bits(d)[9], 0);
    EXPECT_EQ(dib_bits(d)[11], 0);
    dib_free(d);

    // An 8-bit picture is filled with the low byte of the colour, its red value 77, and
    // dib_get_pixel returns that index, not a palette colour.
    dib* grey = dib_create(5, 2, false, RGB(77, 200, 1));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(dib_get_pixel(grey, 4, 1), 77u);
    EXPECT_EQ(grey->header.biClrUsed, 256u);
    EXPECT_EQ(dib_palette(grey)[200 * 4 + 1], 200);
    dib_free(grey);

    // A side of 32768 is refused, and so is 32767 x 32767, whose 98304-byte rows would add up to
    // about 3.2 billion bytes.
    const int bad[][2] = {{0, 5}, {5, 0}, {-1, 5}, {32768, 1}, {1, 32768}, {32767, 32767}};
    for (const auto& b : bad) EXPECT_EQ(dib_create(b[0], b[1], true, 0), nullptr) << b[0] << "x" << b[1];
}

TEST(dib_core, counters_follow_every_block) {
    int64_t blocks = mem_live_blocks(), bytes = mem_live_bytes();
    dib* a = dib_create(10, 10, true, 0);
    dib* b = dib_clone(a);
    void* raw = mem_alloc_counted(100);
    void* unfilled = mem_alloc_counted_unfilled(300);
    EXPECT_EQ(mem_live_blocks(), blocks + 4);
    // A lower bound, leaving room for overhead in the count: two pictures of 40 + 32 * 10 = 360
    // bytes plus 400 raw bytes make 1120.
    EXPECT_GE(mem_live_bytes(), bytes + 2 * int64_t(dib_total_size(a)) + 100 + 300);
    dib_free(a);
    dib_free(b);
    mem_free_counted(raw);
    mem_free_counted(unfilled);
    // Unfilled blocks fail as the others do when memory is pretended to run out.
    mem_fail_after(0);
    EXPECT_EQ(mem_alloc_counted_unfilled(8), nullptr);
    // Must be undone here, or the shortage could reach allocations made by later tests.
    mem_fail_after(-1);
    mem_free_counted(nullptr);
    EXPECT_EQ(dib_free(nullptr), 1);
    // Neither the refused allocation nor the two null frees may have moved the counters.
    EXPECT_EQ(mem_live_blocks(), blocks);
    EXPECT_EQ(mem_live_bytes(), bytes);
}

TEST(dib_core, from_memory_accepts_only_exact_blocks) {
    dib* d = dib_create(5, 3, false, 9);
    size_t size = dib_total_size(d);
    // The spare byte keeps the size + 1 call within the buffer.
    std::vector<BYTE> bytes(size + 1);
    std::memcpy(bytes.data(), d, size);
    dib* copy = dib_from_memory(bytes.data(), size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, d, size), 0);
    dib_free(copy);
    EXPECT_EQ(dib_from_memory(bytes.data(), size + 1), nullptr);
    EXPECT_EQ(dib_from_memory(bytes.data(), size - 1), nullptr);
    EXPECT_EQ(dib_from_memory(nullptr, size), nullptr);
    bytes[0] = 41; // not a 40-byte header
    EXPECT_EQ(dib_from_memory(bytes.data(), size), nullptr);
    // Restored so that the width is the only thing wrong in the next check.
    bytes[0] = 40;
    // Bytes 4 to 7 hold the width, low byte first: 0x7F7F7FFF, a huge but positive number.
    bytes[4] = 0xFF; // absurd width: the size check refuses it before any allocation
    bytes[5] = bytes[6] = bytes[7] = 0x7F;
    EXPECT_EQ(dib_from_memory(bytes.data(), size), nullptr);
    dib_free(d);
}

TEST(dib_core, fills_copies_and_pastes) {
    dib* d = dib_create(4, 4, true, 0);
    RECT outside{10, 10, 20, 20};
    EXPECT_EQ(dib_fill(d, RGB(1, 2, 3), &outside), 0);
    EXPECT_EQ(dib_get_pixel(d, 3, 3), 0u);
    // Right and bottom are exclusive and the rectangle is clipped to the picture, so columns 2 to
    // 3 and rows 1 to 2 are filled.
    RECT part{2, 1, 9, 3};
    EXPECT_EQ(dib_fill(d, RGB(1, 2, 3), &part), 1);
    EXPECT_EQ(dib_get_pixel(d, 2, 1), RGB(1, 2, 3));
    EXPECT_EQ(dib_get_pixel(d, 3, 2), RGB(1, 2, 3));
    EXPECT_EQ(dib_get_pixel(d, 1, 1), 0u);
    EXPECT_EQ(dib_get_pixel(d, 2, 3), 0u);

    dib* grey = dib_create(4, 4, false, 0);
    // Copying and pasting between different depths is refused, not converted.
    EXPECT_EQ(dib_copy_into(d, grey), 0);
    EXPECT_EQ(dib_paste(d, grey, 0, 0), 0);
    dib* other = dib_create(4, 4, true, RGB(9, 9, 9));
    EXPECT_EQ(dib_copy_into(d, other), 1);
    EXPECT_EQ(dib_get_pixel(other, 2, 1), RGB(1, 2, 3));

    // Paste clipped at both ends.
    dib* small = dib_create(2, 2, true, RGB(200, 100, 50));
    // Of the 2 x 2 source only pixel (0, 1) lands inside, at (3, 0); (3, 1) keeps its earlier
    // fill.
    EXPECT_EQ(dib_paste(small, d, 3, -1), 1);
    EXPECT_EQ(dib_get_pixel(d, 3, 0), RGB(200, 100, 50));
    EXPECT_EQ(dib_get_pixel(d, 3, 1), RGB(1, 2, 3));
    for (dib* x : {d, grey, other, small}) dib_free(x);
}

// A picture copied onto itself, its rows meeting the rows they move to, along, up and down: each
// pixel takes the pixel the copy started from, as from a copy made first.
TEST(dib_core, a_copy_onto_the_same_picture_moves_its_pixels_as_they_were) {
    // Both signs matter: with {1, 0} a plain left-to-right copy would reread pixels it had just
    // written, with {-1, 0} a right-to-left one would.
    const int shifts[][2] = {{1, 0}, {-1, 0}, {-3, -1}, {2, -1}, {0, -2}, {2, 1}, {-1, 3}, {0, 2}};
    for (const auto& shift : shifts) {
        dib* d = dib_create(9, 5, true, 0);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 9; ++x) {
                BYTE* p = dib_pixel_ptr(d, x, y);
                // No value wraps (x * 20 and y * 40 stop at 160), so every pixel differs and a
                // wrong source shows.
                p[0] = static_cast<BYTE>(x + y), p[1] = static_cast<BYTE>(y * 40), p[2] = static_cast<BYTE>(x * 20);
            }
        }
        dib* before = dib_clone(d);
        // A negative shift moves the source start inwards, a positive one the target start,
        // keeping both rectangles inside 9 x 5. For {2, -1}: source (0, 1), target (2, 0), size 7
        // x 4.
        const int sx = shift[0] < 0 ? -shift[0] : 0, sy = shift[1] < 0 ? -shift[1] : 0;
        const int dx = shift[0] > 0 ? shift[0] : 0, dy = shift[1] > 0 ? shift[1] : 0;
        const int w = 9 - std::abs(shift[0]), h = 5 - std::abs(shift[1]);
        ASSERT_EQ(dib_blit_unscaled(d, dx, dy, d, sx, sy, w, h), 1);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 9; ++x) {
                const bool moved = x >= dx && x < dx + w && y >= dy && y < dy + h;
                const COLORREF want = moved ? dib_get_pixel(before, x - dx + sx, y - dy + sy)
                                            : dib_get_pixel(before, x, y);
                ASSERT_EQ(dib_get_pixel(d, x, y), want)
                    << "shift " << shift[0] << "," << shift[1] << " at " << x << "," << y;
            }
        }
        dib_free(before);
        dib_free(d);
    }
}

TEST(dib_core, crops) {
    // A 4 x 3 paletted picture whose index bytes are x + 10 y.
    const BYTE rgb[6] = {255, 0, 0, 0, 255, 0};
    dib* pal = dib_create_paletted(2, 4, 3, rgb);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(dib_palette_bytes(pal), 8u);
    EXPECT_EQ(dib_palette(pal)[2], 255); // red stored B, G, R
    // Indices reach 23 though the palette has two entries, so later checks compare raw indices,
    // never colours.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) *dib_pixel_ptr(pal, x, y) = BYTE(x + 10 * y);

    struct case_t {
        int x, y, w, h;
        bool unchanged;
    };
    // Returned unchanged: the full picture, a crop past the right edge (3 + 2 > 4), a negative
    // start and an empty width.
    const case_t cases[] = {
        {1, 1, 2, 2, false}, {0, 0, 4, 3, true}, {3, 0, 2, 1, true}, {-1, 0, 2, 2, true}, {0, 0, 0, 2, true},
    };
    for (const case_t& c : cases) {
        dib* copy = dib_clone(pal);
        // The result takes the place of copy, so only out is freed, whether it is the same picture
        // or a new one.
        dib* out = dib_crop(copy, c.x, c.y, c.w, c.h);
        if (c.unchanged) {
            EXPECT_EQ(out, copy);
        } else {
            ASSERT_NE(out, copy);
            EXPECT_EQ(dib_width(out), c.w);
            EXPECT_EQ(dib_palette_bytes(out), 1024u); // grey palette
            EXPECT_EQ(dib_palette(out)[4 * 7], 7);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) EXPECT_EQ(dib_get_pixel(out, x, y), DWORD(c.x + x + 10 * (c.y + y)));
        }
        dib_free(out);
    }

    dib* copy = dib_clone(pal);
    EXPECT_EQ(dib_crop_center(copy, 5, 1), copy);
    EXPECT_EQ(dib_crop_center(copy, 4, 3), copy);
    // The centre starts at (4 - 1) / 2 = 1 and (3 - 1) / 2 = 1, hence index 11.
    dib* centre = dib_crop_center(copy, 1, 1);
    EXPECT_EQ(dib_get_pixel(centre, 0, 0), DWORD(1 + 10 * 1));
    dib_free(centre);
    dib_free(pal);
}

TEST(dib_core, blend_pixel) {
    struct case_t {
        COLORREF pixel, colour;
        float opacity;
        bool invert;
        COLORREF expected;
    };
    // Results are truncated: 127.5 becomes 127. Opacity 0.995 would leave 255 * 0.005 = 1 but must
    // give 0, so nearly full counts as full. Inverting uses the pixel's own complement, 255 - 10 =
    // 245, and not the colour passed.
    const case_t cases[] = {
        {RGB(255, 255, 255), RGB(0, 0, 0), 0.5f, false, RGB(127, 127, 127)},
        {RGB(255, 255, 255), RGB(0, 0, 0), 0.995f, false, RGB(0, 0, 0)},
        {RGB(10, 20, 30), RGB(0, 0, 0), 1.0f, true, RGB(245, 235, 225)},
        {RGB(100, 100, 100), RGB(200, 0, 100), 0.25f, false, RGB(125, 75, 100)},
        {RGB(10, 20, 30), RGB(90, 80, 70), 0.0f, false, RGB(10, 20, 30)},
    };
    for (const case_t& c : cases) {
        dib* d = dib_create(2, 2, true, c.pixel);
        EXPECT_EQ(dib_blend_pixel(c.colour, 1, 1, d, c.opacity, c.invert), 1);
        EXPECT_EQ(dib_get_pixel(d, 1, 1), c.expected) << c.opacity;
        EXPECT_EQ(dib_get_pixel(d, 0, 0), c.pixel);
        EXPECT_EQ(dib_blend_pixel(c.colour, 2, 0, d, c.opacity, c.invert), 0);
        dib_free(d);
    }
    EXPECT_EQ(dib_blend_pixel(0, 0, 0, nullptr, 1.0f, false), 0);
}

TEST(dib_core, get_pixel_of_packed_depths) {
    // Built by hand as a BMP reader would leave them: 1- and 4-bit rows.
    dib* d = static_cast<dib*>(mem_alloc_counted(40 + 8 + 4 * 2));
    d->header = dib_header{40, 10, 2, 1, 1, 0, 0, 0, 0, 0, 0};
    BYTE* bits = dib_bits(d);
    // The highest bit is the leftmost pixel, so byte 5 covers pixels 8 to 15 and 0x40 there is the
    // second of them.
    bits[4] = 0x80; // top row (second in memory): leftmost pixel set
    bits[5] = 0x40; // pixel 9
    EXPECT_EQ(dib_get_pixel(d, 0, 0), 1u);
    EXPECT_EQ(dib_get_pixel(d, 1, 0), 0u);
    EXPECT_EQ(dib_get_pixel(d, 9, 0), 1u);
    EXPECT_EQ(dib_get_pixel(d, 0, 1), 0u);
    EXPECT_EQ(dib_bytes_per_pixel(d), 0);
    // Only the header changes, to test 16 * 4 = 64 palette bytes. The block has 56 bytes in all,
    // so no pixel may be read after this.
    d->header.biBitCount = 4;
    d->header.biWidth = 3;
    EXPECT_EQ(dib_palette_bytes(d), 64u);
    dib_free(d);
}

} // namespace

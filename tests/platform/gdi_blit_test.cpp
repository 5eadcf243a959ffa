// Plain copies between 24- and 32-bit pixels go by runs and words; each must leave the very bytes
// the pixel-by-pixel path leaves. That path still serves the other raster operations: SRCPAINT
// onto black pixels copies the colour too, so it is the reference, byte for byte, fourth bytes
// included.
#include "platform/crt_random.h"
#include "platform/gdi/win_gdi.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class gdi_blit : public headless_fixture {};

// A DIB section selected into a memory DC: black pixels whose fourth bytes are each different.
struct section {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;
    size_t size = 0;
    section(int width, int height, int bpp) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the section top-down, so bits points at the top row.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        old = SelectObject(dc, bitmap);
        bits = static_cast<uint8_t*>(p);
        // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
        // = 4 words, 16 bytes. The division has to come before the multiplication by 4.
        size = static_cast<size_t>((width * bpp + 31) / 32 * 4) * height;
        // Fourth bytes run 22, 50, 78 and so on, repeating only after 64 pixels, so a write that
        // disturbs one shows up in the comparison. At 24 bits everything starts at 0, padding
        // included.
        for (size_t i = 0; i < size; ++i) bits[i] = bpp == 32 && i % 4 == 3 ? static_cast<uint8_t>(i * 7 + 1) : 0;
    }
    ~section() {
        // The bitmap has to leave the DC before it can be deleted; bits is invalid from then on.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Takes in row padding and fourth bytes, so stray writes between pixels count as differences
    // too.
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(bits, bits + size); }
};

// A DIB of random pixels: 24 bits, 32 bits plain, 32 bits with the plain masks given, or 32 bits
// with red and blue swapped by its masks.
struct source_dib {
    std::vector<uint8_t> header;
    std::vector<uint8_t> pixels;
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
    source_dib(int width, int height, int bpp, int masks, bool top_down, uint32_t seed) {
        // Room for the three colour masks that follow the header under BI_BITFIELDS; with masks 0
        // they stay zero and the format is BI_RGB.
        header.assign(sizeof(BITMAPINFOHEADER) + 12, 0);
        BITMAPINFOHEADER h{};
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = width;
        h.biHeight = top_down ? -height : height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bpp);
        h.biCompression = masks ? BI_BITFIELDS : BI_RGB;
        std::memcpy(header.data(), &h, sizeof h);
        const uint32_t plain[3] = {0xFF0000, 0xFF00, 0xFF}, swapped[3] = {0xFF, 0xFF00, 0xFF0000};
        if (masks) std::memcpy(header.data() + sizeof h, masks == 1 ? plain : swapped, 12);
        pixels.resize(static_cast<size_t>((width * bpp + 31) / 32 * 4) * height);
        crt_random_state random;
        random.seed(seed);
        // Fills fourth bytes and row padding with noise as well. The same seed and size give the
        // same picture again.
        for (uint8_t& b : pixels) b = static_cast<uint8_t>(random.next() >> 7);
    }
};

std::string where(const char* what, int bpp, int masks, int to_bpp, int x, int width) {
    return std::string(what) + " from " + std::to_string(bpp) + " bits (masks " + std::to_string(masks) + ") to " +
           std::to_string(to_bpp) + " bits at x " + std::to_string(x) + ", width " + std::to_string(width);
}

TEST_F(gdi_blit, plain_copies_between_depths_leave_the_bytes_the_pixel_path_leaves) {
    // Each pair is the bit depth and the masks argument of source_dib.
    const int formats[][2] = {{24, 0}, {32, 0}, {32, 1}, {32, 2}};
    // Widths around the groups of four pixels, places partly outside on either side.
    const int widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 13};
    // The target is 20 pixels wide: at 17 a width of 3 just fits and 4 loses a column, while at -2
    // widths 1 and 2 fall wholly outside.
    const int places[] = {0, 3, -2, 17};
    int cases = 0;
    for (const auto& format : formats) {
        for (int to_bpp : {24, 32}) {
            for (int width : widths) {
                for (int x : places) {
                    // Three spare columns leave room for reading from x 1. Only the place x = 3
                    // uses a top-down source; the others are bottom-up.
                    const source_dib dib(width + 3, 5, format[0], format[1], x == 3, 40 + width);
                    const std::string at = where("StretchDIBits", format[0], format[1], to_bpp, x, width);
                    // Unscaled, stretched, squeezed and mirrored.
                    const int shapes[][4] = {{width, 4, width, 4},
                                             {2 * width + 1, 4, width, 4},
                                             {width, 4, width + 3, 5},
                                             {-width, 4, width, 4}};
                    for (const auto& shape : shapes) {
                        section copied(20, 6, to_bpp), painted(20, 6, to_bpp);
                        // A negative width draws leftwards from its origin, so the origin moves to
                        // the right end: x 3 and width 5 start at 8.
                        const int tx = shape[0] < 0 ? x + width : x;
                        StretchDIBits(copied.dc, tx, 1, shape[0], shape[1], 1, 0, shape[2], shape[3], dib.pixels.data(),
                                      dib.info(), DIB_RGB_COLORS, SRCCOPY);
                        StretchDIBits(painted.dc, tx, 1, shape[0], shape[1], 1, 0, shape[2], shape[3],
                                      dib.pixels.data(), dib.info(), DIB_RGB_COLORS, SRCPAINT);
                        // A mismatch ends the whole test here, so the count at the end is reached
                        // only if every comparison held.
                        ASSERT_EQ(copied.bytes(), painted.bytes()) << at << ", target width " << shape[0];
                        ++cases;
                    }
                    // Sections are created as BI_RGB, so the masked formats stop after
                    // StretchDIBits.
                    if (format[1] != 0) continue;
                    // Between DCs of either depth, and through GetDIBits and SetDIBits.
                    section from(width + 3, 5, format[0]);
                    SetDIBits(from.dc, from.bitmap, 0, 5, dib.pixels.data(), dib.info(), DIB_RGB_COLORS);
                    // The same picture painted at full size with SRCPAINT checks SetDIBits before
                    // from serves as the source below.
                    section reference(width + 3, 5, format[0]);
                    StretchDIBits(reference.dc, 0, 0, width + 3, 5, 0, 0, width + 3, 5, dib.pixels.data(), dib.info(),
                                  DIB_RGB_COLORS, SRCPAINT);
                    ASSERT_EQ(from.bytes(), reference.bytes()) << where("SetDIBits", format[0], 0, format[0], 0, width);
                    section copied(20, 6, to_bpp), painted(20, 6, to_bpp);
                    BitBlt(copied.dc, x, 1, width, 4, from.dc, 1, 0, SRCCOPY);
                    BitBlt(painted.dc, x, 1, width, 4, from.dc, 1, 0, SRCPAINT);
                    ASSERT_EQ(copied.bytes(), painted.bytes()) << where("BitBlt", format[0], 0, to_bpp, x, width);
                    BITMAPINFO info{};
                    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
                    info.bmiHeader.biWidth = width + 3;
                    // A positive height asks for bottom-up rows, the reverse of the section's own
                    // order.
                    info.bmiHeader.biHeight = 5;
                    info.bmiHeader.biPlanes = 1;
                    info.bmiHeader.biBitCount = static_cast<WORD>(to_bpp);
                    info.bmiHeader.biCompression = BI_RGB;
                    const size_t stride = static_cast<size_t>(((width + 3) * to_bpp + 31) / 32 * 4);
                    // The filler is not 0, so the fourth bytes pass the check below only if
                    // GetDIBits wrote them.
                    std::vector<uint8_t> read(stride * 5, 0xAB);
                    ASSERT_EQ(GetDIBits(from.dc, from.bitmap, 0, 5, read.data(), &info, DIB_RGB_COLORS), 5);
                    for (int row = 0; row < 5; ++row) {
                        for (int column = 0; column < width + 3; ++column) {
                            // Row 0, the top one, is last in the buffer, at stride * 4. Pixels are
                            // stored blue, green, red, hence the reversed indexes in RGB below.
                            const uint8_t* p = read.data() + stride * (4 - row) + column * (to_bpp / 8);
                            const COLORREF c = GetPixel(from.dc, column, row);
                            ASSERT_EQ(RGB(p[2], p[1], p[0]), c)
                                << where("GetDIBits", format[0], 0, to_bpp, column, width) << ", row " << row;
                            if (to_bpp == 32) {
                                ASSERT_EQ(p[3], 0) << "GetDIBits leaves each fourth byte 0";
                            }
                        }
                    }
                    // One each for SetDIBits, BitBlt and GetDIBits.
                    cases += 3;
                }
            }
        }
    }
    // 1152 stretched cases plus 432 for the two unmasked formats, 1584 in all; a loop that skipped
    // cases would fail here. Changing any of the lists above means changing these factors.
    EXPECT_EQ(cases, 4 * 2 * 9 * 4 * 4 + 2 * 2 * 9 * 4 * 3);
}

} // namespace

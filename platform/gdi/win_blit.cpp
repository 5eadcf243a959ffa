/*
 * Moves pixels among packed DIB memory, bitmaps, DCs and printers. A DIB is first checked and
 * described by dib_reader, a source DC by source_reader; the target is then clipped, and rows go
 * through copy_colours where whole colours can be copied, or pixel by pixel through apply_rop
 * otherwise. Colours travel as 0xRRGGBB, and the copy helpers leave the fourth byte of a 4-byte
 * target pixel as it was. The row helpers check no bounds, so their callers must clip first.
 * Drawing on a DC ends by marking the touched rectangle dirty, except where for_each_pixel or
 * PatBlt does the drawing.
 */
#include "platform/backends/backend.h"
#include "platform/gdi/win_gdi.h"
#include "platform/gdi/win_gdi_internal.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Pixels between DIBs, bitmaps and DCs: DIB decoding (1 to 32 bits per pixel), blits with the
// raster operations the program uses, and stretching (nearest pixel).

using namespace platform_gdi;


namespace {

// Bounds both sides of a DIB, so that negating a height and adding up strides stay well within
// range.
constexpr int max_side = 32767;

// A DIB given by its header, palette and pixels, read pixel by pixel.
struct dib_reader {
    int width = 0, height = 0, bpp = 0;
    bool top_down = false;
    size_t stride = 0;
    // Borrowed from the caller: the pixels must outlive the reader.
    const uint8_t* bits = nullptr;
    uint32_t palette[256] = {};
    int palette_size = 0;
    // Red, green and blue in that order; get_in relies on it when it packs the result.
    uint32_t masks[3] = {0, 0, 0};
    int shifts[3] = {0, 0, 0};
    int widths[3] = {0, 0, 0};

    // Fills the reader from the header and returns false for a format it cannot decode. Fields may
    // already be set by then, so a reader whose open failed must not be used. The length of the
    // pixel memory is unknown here; the caller vouches for it.
    bool open(const BITMAPINFO* info, const void* pixels) {
        if (!info || !pixels) return false;
        const BITMAPINFOHEADER& h = info->bmiHeader;
        if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > max_side) return false;
        // Tested before the height is negated below, as negating the lowest int would overflow.
        if (h.biHeight < -max_side || h.biHeight > max_side) return false;
        width = h.biWidth;
        top_down = h.biHeight < 0;
        height = top_down ? -h.biHeight : h.biHeight;
        bpp = h.biBitCount;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
        // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 +
        // 31) / 32 = 4 words, so 16 bytes.
        stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
        bits = static_cast<const uint8_t*>(pixels);
        const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        if (bpp <= 8) {
            if (h.biCompression != BI_RGB) return false;
            int full = 1 << bpp;
            // A count of zero, or one larger than the depth can index, means the full table: 16
            // entries at 4 bits. This also keeps the loop below inside palette[256].
            palette_size = (h.biClrUsed == 0 || h.biClrUsed > static_cast<DWORD>(full)) ? full
                                                                                        : static_cast<int>(h.biClrUsed);
            for (int i = 0; i < palette_size; ++i) {
                const uint8_t* q = after + 4 * i;
                // Table entries are stored blue, green, red, unused, and are turned into 0xRRGGBB.
                palette[i] = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
            }
        } else if (bpp == 16 || bpp == 32) {
            if (h.biCompression == BI_BITFIELDS) {
                // A header of 52 bytes or more holds the masks inside itself at offset 40; a
                // shorter one has them right behind it.
                const uint8_t* m = h.biSize >= 52 ? reinterpret_cast<const uint8_t*>(info) + 40 : after;
                for (int i = 0; i < 3; ++i) std::memcpy(&masks[i], m + 4 * i, 4);
            } else if (h.biCompression == BI_RGB) {
                if (bpp == 16) {
                    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
                } else {
                    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
                }
            } else {
                return false;
            }
            for (int i = 0; i < 3; ++i) {
                // A zero mask must be refused before the next line, since __builtin_ctz is
                // undefined for 0. It also means that each width is at least 1.
                if (masks[i] == 0) return false;
                // Mask 0x03E0, for example, gives shift 5 and width 5.
                shifts[i] = __builtin_ctz(masks[i]);
                widths[i] = __builtin_popcount(masks[i] >> shifts[i]);
            }
        } else if (h.biCompression != BI_RGB) {
            return false;
        }
        return true;
    }

    // Row y counted from the top of the picture.
    const uint8_t* row(int y) const {
        // A bottom-up DIB stores its last row first: with height 10, picture row 0 is memory row
        // 9.
        int memory_row = top_down ? y : height - 1 - y;
        return bits + stride * static_cast<size_t>(memory_row);
    }

    // Widens or narrows a field of w bits to 8. Narrow fields are scaled with rounding, so that
    // the largest value becomes 255: for w = 5, 31 gives 7920 / 31 = 255 and 16 gives 4095 / 31 =
    // 132. Wider fields keep their top eight bits.
    static uint32_t scale_field(uint32_t v, int w) {
        if (w >= 8) return v >> (w - 8);
        if (w == 0) return 0;
        return (v * 255 + ((1u << w) - 1) / 2) / ((1u << w) - 1);
    }

    // Works the row out again on each call; loops over a row call row() once and then get_in.
    uint32_t get(int x, int y) const { return get_in(row(y), x); }

    // Pixels whose colour is their low three bytes, as a surface keeps them: 24 bits, or 32 with
    // the plain masks.
    bool plain() const {
        return bpp == 24 || (bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
    }

    // Pixel x of a row that row() gave.
    uint32_t get_in(const uint8_t* r, int x) const {
        switch (bpp) {
        case 1: {
            // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 7 - 2 = 5.
            int i = (r[x >> 3] >> (7 - (x & 7))) & 1;
            // An index past a shortened palette gives black, here and in the other two palette
            // depths.
            return i < palette_size ? palette[i] : 0;
        }
        case 4: {
            // Even columns are in the high half of the byte, odd ones in the low half.
            int i = (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
            return i < palette_size ? palette[i] : 0;
        }
        case 8: {
            int i = r[x];
            return i < palette_size ? palette[i] : 0;
        }
        case 24: return read_rgb(r + 3 * x);
        default: {
            uint32_t v = 0;
            if (bpp == 16) {
                v = static_cast<uint32_t>(r[2 * x]) | (static_cast<uint32_t>(r[2 * x + 1]) << 8);
            } else {
                std::memcpy(&v, r + 4 * x, 4);
            }
            uint32_t out = 0;
            // Each round pushes the earlier channels up by eight bits, so the first mask's field
            // ends in bits 16 to 23.
            for (int i = 0; i < 3; ++i) out = (out << 8) | scale_field((v & masks[i]) >> shifts[i], widths[i]);
            return out;
        }
        }
    }
};

// Both colours are expected to have a clear top byte. An operation not listed here acts as a plain
// copy.
uint32_t apply_rop(uint32_t dst, uint32_t src, DWORD rop) {
    switch (rop) {
    case SRCPAINT: return dst | src;
    case SRCAND: return dst & src;
    case SRCINVERT: return dst ^ src;
    // The mask drops the top byte, which the inversion would otherwise set.
    case NOTSRCCOPY: return ~src & 0xFFFFFF;
    default: return src;
    }
}

// Plain copies move whole pixels a word at a time where a pixel has four bytes: read_rgb's byte
// order is the machine's own.
static_assert(std::endian::native == std::endian::little);

// The colour of a pixel of `step` bytes (3 or 4), and a colour written into one, its fourth byte
// kept.
template <int step> [[gnu::always_inline]] inline uint32_t colour_at(const uint8_t* p) {
    if constexpr (step == 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        return word & 0xFFFFFFu;
    } else {
        return read_rgb(p);
    }
}
template <int step> [[gnu::always_inline]] inline void put_colour(uint8_t* p, uint32_t rgb) {
    if constexpr (step == 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        // The colour is merged in unmasked, so a caller must pass it with its top byte clear or
        // the kept byte changes.
        word = (word & 0xFF000000u) | rgb;
        std::memcpy(p, &word, 4);
    } else {
        write_rgb(p, rgb);
    }
}

// Two 4-byte pixels as one word: the colours of the one, the fourth bytes of the other.
[[gnu::always_inline]] inline void put_two(uint8_t* at, uint64_t colours) {
    constexpr uint64_t fourth_bytes = 0xFF000000FF000000u;
    uint64_t word;
    // memcpy rather than a cast, because the address need not be aligned to eight bytes.
    std::memcpy(&word, at, 8);
    word = (word & fourth_bytes) | (colours & ~fourth_bytes);
    std::memcpy(at, &word, 8);
}

// `count` pixels from a row of one depth to a row of another (different pixels), a word at a
// time: each group of four 3-byte pixels is three whole words.
template <int in_step, int out_step> void copy_run(const uint8_t* in, uint8_t* out, int count) {
    // The word loops stop while a whole group still fits, so they touch no byte beyond count
    // pixels, and the last loop handles the remainder. Groups are loaded before they are stored,
    // so overlapping rows would read pixels already overwritten.
    int i = 0;
    if constexpr (in_step == 3 && out_step == 4) {
        for (; i + 4 <= count; i += 4, in += 12, out += 16) {
            uint32_t w[3];
            std::memcpy(w, in, 12);
            // The twelve bytes are B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3. Pixel 1 therefore takes
            // its blue from the top byte of w[0] and its green and red from the low half of w[1];
            // pixel 2 straddles w[1] and w[2] likewise.
            const uint64_t c0 = w[0] & 0xFFFFFFu, c1 = (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8);
            const uint64_t c2 = (w[1] >> 16) | ((w[2] & 0xFFu) << 16), c3 = w[2] >> 8;
            // The first pixel goes in the low half, which is the lower address on a little-endian
            // machine.
            put_two(out, c0 | (c1 << 32));
            put_two(out + 8, c2 | (c3 << 32));
        }
    } else if constexpr (in_step == 4 && out_step == 4) {
        for (; i + 2 <= count; i += 2, in += 8, out += 8) {
            uint64_t from;
            std::memcpy(&from, in, 8);
            put_two(out, from);
        }
    } else if constexpr (in_step == 4 && out_step == 3) {
        for (; i + 4 <= count; i += 4, in += 16, out += 12) {
            const uint32_t c0 = colour_at<4>(in), c1 = colour_at<4>(in + 4);
            const uint32_t c2 = colour_at<4>(in + 8), c3 = colour_at<4>(in + 12);
            // The reverse packing: c1 << 24 keeps only the blue of pixel 1, and c1 >> 8 puts its
            // green and red into the next word.
            const uint32_t w[3] = {c0 | (c1 << 24), (c1 >> 8) | (c2 << 16), (c2 >> 16) | (c3 << 8)};
            std::memcpy(out, w, 12);
        }
    }
    for (; i < count; ++i, in += in_step, out += out_step) put_colour<out_step>(out, colour_at<in_step>(in));
}

// Pixel i of a target row takes source pixel columns[i], none where that is negative.
template <int in_step, int out_step> void copy_columns(const uint8_t* in, uint8_t* out, int count, const int* columns) {
    // Only out advances; columns hold positions counted from the row's start, so a source pixel
    // may be repeated, skipped or taken in reverse order.
    for (int i = 0; i < count; ++i, out += out_step) {
        if (columns[i] >= 0) put_colour<out_step>(out, colour_at<in_step>(in + in_step * columns[i]));
    }
}

// Plain copies between 3- and 4-byte pixels: a run, or through a column table when one is given.
void copy_colours(const uint8_t* in, int in_step, uint8_t* out, int out_step, int count, const int* columns) {
    // Both steps must be 3 or 4. Of the branches below, only the run from 3 to 3 bytes copes with
    // overlapping rows.
    if (columns) {
        if (in_step == 4) {
            out_step == 4 ? copy_columns<4, 4>(in, out, count, columns) : copy_columns<4, 3>(in, out, count, columns);
        } else {
            out_step == 4 ? copy_columns<3, 4>(in, out, count, columns) : copy_columns<3, 3>(in, out, count, columns);
        }
    } else if (in_step == 3 && out_step == 3) {
        // memcpy where the rows do not meet: the address checker makes memmove go byte by byte.
        const size_t bytes = static_cast<size_t>(count) * 3;
        // Compared as integers, because ordering pointers into unrelated objects has no defined
        // result in C++.
        const auto from = reinterpret_cast<uintptr_t>(in), to = reinterpret_cast<uintptr_t>(out);
        if (from + bytes <= to || to + bytes <= from) {
            std::memcpy(out, in, bytes);
        } else {
            std::memmove(out, in, bytes);
        }
    } else if (in_step == 4) {
        out_step == 4 ? copy_run<4, 4>(in, out, count) : copy_run<4, 3>(in, out, count);
    } else {
        copy_run<3, 4>(in, out, count);
    }
}

// Row y of a surface takes the first `count` pixels of a DIB row.
void dib_row_onto(const dib_reader& r, const uint8_t* in, gdi_surface& s, int y, int count) {
    // The caller keeps count within both widths. Palette, 16-bit and unusually masked pixels need
    // decoding, so they take the slower loop.
    if (r.plain()) {
        copy_colours(in, r.bpp / 8, s.first + y * s.stride, s.bpp / 8, count, nullptr);
        return;
    }
    for (int x = 0; x < count; ++x) s.set(x, y, r.get_in(in, x));
}

// `count` pixels of row `from_y` of one surface from column `from_x` onto another's row `to_y`
// from column `to_x`, through the raster operation; the surfaces hold different pixels.
void copy_row(const gdi_surface& from, int from_x, int from_y, gdi_surface& to, int to_x, int to_y, int count,
              DWORD rop) {
    // Coordinates are the surfaces' own, with the DC origin already added, and nothing is clipped
    // here.
    const int in_step = from.bpp / 8, out_step = to.bpp / 8;
    const uint8_t* in = from.first + from_y * from.stride + from_x * in_step;
    uint8_t* out = to.first + to_y * to.stride + to_x * out_step;
    if (rop == SRCCOPY) {
        copy_colours(in, in_step, out, out_step, count, nullptr);
        return;
    }
    for (int i = 0; i < count; ++i, in += in_step, out += out_step) {
        write_rgb(out, rop == SRCCOPY ? read_rgb(in) : apply_rop(read_rgb(out), read_rgb(in), rop));
    }
}

} // namespace

// The size comes from header but the pixels are described by info, and the two may differ. The
// bitmap is 32 bits deep and top-down whatever the DIB is. If CBM_INIT is missing or info cannot
// be read, it is returned without pixels copied in.
HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info, UINT) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0) return nullptr;
    int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP b = new_bitmap(header->biWidth, height, 32, true);
    if (!b || !(init & CBM_INIT)) return b;
    dib_reader r;
    if (!r.open(info, bits)) return b;
    gdi_surface s = bitmap_surface(b);
    // Only the part common to both is copied, lined up at the top left corner.
    int w = std::min(r.width, b->width), hh = std::min(r.height, b->height);
    for (int y = 0; y < hh; ++y) dib_row_onto(r, r.row(y), s, y, w);
    return b;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    HBITMAP b = as_bitmap(bitmap);
    if (!b || !info) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Without a buffer this is a query: the header is filled with a 32-bit, bottom-up description
    // (positive height), and the bitmap's height is returned. The caller can then allocate
    // biSizeImage bytes, 200 for a 10 by 5 bitmap.
    if (!bits) {
        h.biSize = 40;
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(b->width) * 4 * b->height;
        return b->height;
    }
    int bpp = h.biBitCount;
    // The caller's header chooses the output format, and only 24 and 32 bits can be written.
    if ((bpp != 24 && bpp != 32) || h.biWidth <= 0 || h.biHeight == 0) return 0;
    bool top_down = h.biHeight < 0;
    int target_height = top_down ? -h.biHeight : h.biHeight;
    size_t stride = ((static_cast<size_t>(h.biWidth) * bpp + 31) / 32) * 4;
    gdi_surface s = bitmap_surface(b);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        int target_row = static_cast<int>(start + i); // memory row of the target
        if (target_row >= target_height) break;
        // The picture row (from the top) this memory row holds.
        int picture_row = top_down ? target_row : target_height - 1 - target_row;
        // A target taller than the bitmap has rows with no picture: with heights 10 and 8,
        // bottom-up, memory rows 0 and 1 map to picture rows 9 and 8. They are left untouched and
        // not counted.
        if (picture_row < 0 || picture_row >= b->height) continue;
        // Indexed by i, not by target_row: the buffer begins with the first row asked for.
        uint8_t* out = static_cast<uint8_t*>(bits) + stride * static_cast<size_t>(i);
        // Clears the padding, the columns beyond the bitmap and the fourth bytes, which the copy
        // below would otherwise leave with the buffer's old contents.
        std::memset(out, 0, stride);
        int w = std::min<int>(h.biWidth, b->width);
        copy_colours(s.first + picture_row * s.stride, s.bpp / 8, out, bpp / 8, w, nullptr);
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    HBITMAP b = as_bitmap(bitmap);
    dib_reader r;
    if (!b || !r.open(info, bits)) return 0;
    gdi_surface s = bitmap_surface(b);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        int memory_row = static_cast<int>(start + i);
        if (memory_row >= r.height) break;
        int picture_row = r.top_down ? memory_row : r.height - 1 - memory_row;
        // Rows below the bitmap's bottom edge are passed over and not counted in the result.
        if (picture_row >= b->height) continue;
        dib_row_onto(r, r.row(picture_row), s, picture_row, std::min(r.width, b->width));
        ++copied;
    }
    return copied;
}

// Blits.

namespace {

// Reads a source pixel of a DC (DC coordinates); false when outside what it holds.
struct source_reader {
    gdi_surface surface;
    // Added to a DC coordinate to give the surface coordinate.
    POINT origin{0, 0};
    RECT bounds{0, 0, 0, 0}; // DC coordinates
    // Owns the pixels of a screen read. surface.first points into it, so a copy of the reader
    // would still refer to the first one's memory.
    std::vector<uint32_t> screen;
    bool ok = false;

    // Must succeed before get is used. The rectangle want matters only for the screen, where just
    // that part is fetched.
    bool open(HDC dc, const RECT& want) {
        if (!is_dc(dc)) return false;
        if (dc->screen) {
            if (!read_screen(want, &screen)) return false;
            surface.first = reinterpret_cast<uint8_t*>(screen.data());
            surface.width = want.right - want.left;
            surface.height = want.bottom - want.top;
            surface.stride = static_cast<ptrdiff_t>(surface.width) * 4;
            surface.bpp = 32;
            // Moves the corner of want to pixel 0,0 of the fetched block: with want.left = 100, DC
            // column 100 becomes column 0.
            origin = POINT{-want.left, -want.top};
            bounds = want;
            return ok = true;
        }
        RECT clip;
        if (!surface_of(dc, &surface, &clip, &origin)) return false;
        // The surface's edges in DC coordinates. The DC's clip is not applied to reading, only to
        // drawing.
        bounds = RECT{-origin.x, -origin.y, surface.width - origin.x, surface.height - origin.y};
        // Reads through a window's DC stay inside its client area, even where the surface reaches
        // further.
        if (dc->window) {
            RECT client;
            GetClientRect(dc->window, &client);
            IntersectRect(&bounds, &bounds, &client);
        }
        return ok = true;
    }
    bool get(int x, int y, uint32_t* v) const {
        // Outside the bounds *v is left as it was, so callers must look at the result first.
        if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom) return false;
        *v = surface.get(x + origin.x, y + origin.y);
        return true;
    }
};

} // namespace

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop) {
    if (!is_dc(dst)) return FALSE;
    // These operations use no source, so they are passed on before src is looked at, and src may
    // then be null.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY) {
        return PatBlt(dst, x, y, width, height, rop);
    }
    if (width == 0 || height == 0 || src_width == 0 || src_height == 0) return FALSE;
    source_reader reader;
    // A negative extent reaches left or up from its start, so both rectangles are put in order
    // first and the mirroring is kept apart in flip_x and flip_y.
    RECT want{std::min(src_x, src_x + src_width), std::min(src_y, src_y + src_height),
              std::max(src_x, src_x + src_width), std::max(src_y, src_y + src_height)};
    if (!reader.open(src, want)) return FALSE;
    RECT target{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    int aw = std::abs(width), ah = std::abs(height);
    // Negative extents on both sides cancel out; just one of them mirrors the picture.
    bool flip_x = (width < 0) != (src_width < 0), flip_y = (height < 0) != (src_height < 0);
    int sw = std::abs(src_width), sh = std::abs(src_height);
    int sx0 = std::min(src_x, src_x + src_width), sy0 = std::min(src_y, src_y + src_height);
    for_each_pixel(dst, target, [&](int px, int py, uint32_t v) -> uint32_t {
        int dx = px - target.left, dy = py - target.top;
        if (flip_x) dx = aw - 1 - dx;
        if (flip_y) dy = ah - 1 - dy;
        // Rounds down to the nearest source pixel: stretching 2 columns to 4 takes 0, 0, 1, 1. As
        // dx is below aw, the result stays inside the source rectangle, and the 64-bit product
        // cannot overflow.
        int sx = sx0 + static_cast<int>(static_cast<int64_t>(dx) * sw / aw);
        int sy = sy0 + static_cast<int>(static_cast<int64_t>(dy) * sh / ah);
        uint32_t s;
        // Where the source has no pixel, returning v keeps the target's colour.
        if (!reader.get(sx, sy, &s)) return v;
        return apply_rop(v, s, rop);
    });
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY) {
        return PatBlt(dst, x, y, width, height, rop);
    }
    // Unlike StretchBlt, this takes no negative sizes and does not mirror.
    if (!is_dc(dst) || !is_dc(src) || width <= 0 || height <= 0) return FALSE;
    // Same-size copies go row by row; the source is read first when both DCs share pixels.
    source_reader reader;
    RECT want{src_x, src_y, src_x + width, src_y + height};
    if (!reader.open(src, want)) return FALSE;
    gdi_surface s;
    RECT clip;
    POINT o;
    if (!surface_of(dst, &s, &clip, &o)) return FALSE;
    RECT target{x, y, x + width, y + height}, r;
    // A target that is wholly clipped away counts as success.
    if (!IntersectRect(&r, &target, &clip)) return TRUE;
    std::vector<uint32_t> row(static_cast<size_t>(r.right - r.left));
    std::vector<uint8_t> have(row.size());
    // Equal first-row pointers mean that source and target are the same pixels, as when a window
    // scrolls its own contents. The whole source part is then copied out before the first write,
    // so no row or column is read after being overwritten.
    bool overlapping = reader.surface.first == s.first;
    std::vector<uint32_t> copy;
    if (overlapping) {
        copy.resize(row.size() * static_cast<size_t>(r.bottom - r.top));
        std::vector<uint8_t> copy_have(copy.size());
        for (int py = r.top; py < r.bottom; ++py) {
            for (int px = r.left; px < r.right; ++px) {
                size_t i = static_cast<size_t>(py - r.top) * row.size() + (px - r.left);
                uint32_t v = 0;
                copy_have[i] = reader.get(px - x + src_x, py - y + src_y, &v);
                // Bit 31 marks a place without a source pixel. This works as long as surface
                // colours use only the low 24 bits.
                copy[i] = copy_have[i] ? v : 0x80000000u;
            }
        }
    }
    for (int py = r.top; py < r.bottom; ++py) {
        if (overlapping) {
            for (int px = r.left; px < r.right; ++px) {
                const uint32_t sv = copy[static_cast<size_t>(py - r.top) * row.size() + (px - r.left)];
                if (sv & 0x80000000u) continue;
                const uint32_t dv = s.get(px + o.x, py + o.y);
                s.set(px + o.x, py + o.y, apply_rop(dv, sv, rop));
            }
            continue;
        }
        // The part of the row whose source pixels the source holds, found once a row.
        const int sy = py - y + src_y;
        if (sy < reader.bounds.top || sy >= reader.bounds.bottom) continue;
        // The source's bounds moved into target coordinates by solving sx = px - x + src_x for px.
        // With bounds.left 0, x 50 and src_x -10 the first usable column is 60, and columns 50 to
        // 59 keep their colour.
        const int from = std::max<int>(r.left, reader.bounds.left + x - src_x);
        const int to = std::min<int>(r.right, reader.bounds.right + x - src_x);
        if (from >= to) continue;
        copy_row(reader.surface, from - x + src_x + reader.origin.x, sy + reader.origin.y, s, from + o.x, py + o.y,
                 to - from, rop);
    }
    // The whole clipped rectangle is marked, including any parts skipped for lack of source
    // pixels.
    mark_dirty(dst, r);
    return TRUE;
}

// Returns the target's height in rows, also when clipping leaves nothing to draw, and 0 when the
// arguments, the DIB or the printer refuse.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width, int src_height,
                  const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    dib_reader r;
    if (!is_dc(dc) || !r.open(info, bits) || width == 0 || height == 0 || src_width == 0 || src_height == 0) return 0;
    int sw = std::abs(src_width), sh = std::abs(src_height);
    int sx0 = std::min(src_x, src_x + src_width);
    // For a bottom-up DIB src_y counts from the picture's bottom row: height 100, sy_low 10 and sh
    // 20 give the top row 100 - 10 - 20 = 70.
    int sy_low = std::min(src_y, src_y + src_height);
    // Top row of the source rectangle, counted from the picture's top.
    int top_row = r.top_down ? sy_low : r.height - sy_low - sh;
    RECT target{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    int aw = std::abs(width), ah = std::abs(height);
    bool flip_x = (width < 0) != (src_width < 0), flip_y = (height < 0) != (src_height < 0);
    if (dc->printer) {
        // A printer keeps the source rectangle at its own resolution; the printer scales it.
        if (sx0 < 0 || top_row < 0 || sx0 + sw > r.width || top_row + sh > r.height) return 0;
        // Limits the picture to 2^28 pixels before memory is reserved for it; the product is
        // formed in 64 bits.
        if (static_cast<int64_t>(sw) * sh > (int64_t(1) << 28)) return 0;
        platform_print_picture picture;
        picture.x = target.left;
        picture.y = target.top;
        picture.width = aw;
        picture.height = ah;
        picture.columns = sw;
        picture.rows = sh;
        picture.pixels.resize(static_cast<size_t>(sw) * sh);
        for (int row = 0; row < sh; ++row) {
            for (int column = 0; column < sw; ++column) {
                // Mirroring is settled here, because the picture is passed on with a plain
                // position and positive sizes.
                const int from_x = flip_x ? sx0 + sw - 1 - column : sx0 + column;
                const int from_y = flip_y ? top_row + sh - 1 - row : top_row + row;
                picture.pixels[static_cast<size_t>(row) * sw + column] = r.get(from_x, from_y) & 0xFFFFFF;
            }
        }
        return printer_add_picture(dc->printer, std::move(picture)) ? ah : 0;
    }
    // Each target pixel takes the source pixel its place maps to (none outside the picture). The
    // source column of every target column is worked out once, and the source row once a row.
    gdi_surface s;
    RECT clip, drawn;
    POINT o;
    if (!surface_of(dc, &s, &clip, &o)) return ah;
    if (!IntersectRect(&drawn, &target, &clip)) return ah;
    // Source column for each visible target column, -1 where it falls outside the picture. It is
    // indexed from drawn.left, not from target.left, so clipped columns take no entry.
    std::vector<int> source_x(static_cast<size_t>(drawn.right - drawn.left));
    for (int px = drawn.left; px < drawn.right; ++px) {
        int dx = px - target.left;
        if (flip_x) dx = aw - 1 - dx;
        const int sx = sx0 + static_cast<int>(static_cast<int64_t>(dx) * sw / aw);
        source_x[static_cast<size_t>(px - drawn.left)] = sx < 0 || sx >= r.width ? -1 : sx;
    }
    // With equal widths and no mirroring, neighbouring target columns take neighbouring source
    // columns, so a row can be copied as one run. Vertical scaling does not matter, as each row is
    // looked up separately.
    const bool one_to_one = !flip_x && aw == sw;
    for (int py = drawn.top; py < drawn.bottom; ++py) {
        int dy = py - target.top;
        if (flip_y) dy = ah - 1 - dy;
        const int sy = top_row + static_cast<int>(static_cast<int64_t>(dy) * sh / ah);
        if (sy < 0 || sy >= r.height) continue;
        const uint8_t* in = r.row(sy);
        const int out_step = s.bpp / 8;
        // Target coordinates become surface coordinates by adding the DC's origin; out then points
        // at the first visible pixel of the row.
        uint8_t* out = s.first + (py + o.y) * s.stride + (drawn.left + o.x) * out_step;
        const int* columns = source_x.data();
        const int count = drawn.right - drawn.left;
        // Only a plain copy of plain pixels can skip decoding; other operations and formats go
        // through the loop at the end.
        if (rop == SRCCOPY && r.plain()) {
            const int in_step = r.bpp / 8;
            if (!one_to_one) {
                copy_colours(in, in_step, out, out_step, count, columns);
                continue;
            }
            // Unscaled: the columns inside the picture are one run.
            int i = 0, end = count;
            while (i < end && columns[i] < 0) ++i;
            while (end > i && columns[end - 1] < 0) --end;
            // For source columns -1, -1, 0, 1, 2 the trimming leaves i = 2 and end = 5, so three
            // pixels go from source column 0 to the third target pixel. An empty run means that
            // the picture misses this row's columns, and columns[i] must not be read.
            if (i < end)
                copy_colours(in + in_step * columns[i], in_step, out + out_step * i, out_step, end - i, nullptr);
            continue;
        }
        for (int i = 0; i < count; ++i, out += out_step) {
            if (columns[i] < 0) continue;
            const uint32_t v = read_rgb(out);
            const uint32_t n = apply_rop(v, r.get_in(in, columns[i]), rop);
            // Pixels that the operation leaves unchanged are not written back.
            if (n != v) write_rgb(out, n);
        }
    }
    mark_dirty(dc, drawn);
    return ah;
}

// The same size is passed for source and target, so nothing is scaled or mirrored. The result is
// that of StretchDIBits: the height, or 0 on failure.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y, UINT, UINT,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
    return StretchDIBits(dc, x, y, static_cast<int>(width), static_cast<int>(height), src_x, src_y,
                         static_cast<int>(width), static_cast<int>(height), bits, info, usage, SRCCOPY);
}

/*
 * Creates, copies, fills and crops bitmaps, each held in one counted heap block: header, palette,
 * then rows padded to four bytes with the bottom row first. Creation checks the size, then takes
 * the block from the counted allocator, whose atomic totals and failure countdown are shared by
 * all threads. The accessors go through one header check and give 0 or null for a picture that
 * fails it, so operations can test those results. dib_fill, dib_copy_into, dib_blend_pixel and the
 * unscaled blit call dib_will_write before they touch pixels. Pictures are released with dib_free,
 * which keeps the totals right.
 */
#include "image/dib_core.h"

#include "image/dib_guard.h"
#include "platform/system/win_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace {

std::atomic<int64_t> live_blocks{0};
std::atomic<int64_t> live_bytes{0};
// The most live bytes there have been since the start (or the last reset).
std::atomic<int64_t> peak_bytes{0};
// Allocations left before the simulated exhaustion of memory; negative: never.
std::atomic<int64_t> allocations_until_failure{-1};
// Counted allocations this thread asked for and did not get.
thread_local int64_t failed_allocations = 0;

constexpr float full_opacity_tolerance = 0.01f;

// Gate for the accessors below. The height must be positive, so rows are bottom-up in every
// picture that passes; depth and palette size are not checked here.
const dib_header* valid_header(const dib* d) {
    if (!d || d->header.biSize != DIB_HEADER_SIZE) return nullptr;
    if (d->header.biWidth <= 0 || d->header.biHeight <= 0) return nullptr;
    return &d->header;
}

void write_grey_palette(BYTE* palette) {
    for (int i = 0; i < 256; ++i) {
        palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<BYTE>(i);
        palette[i * 4 + 3] = 0;
    }
}

// A fresh block with the header filled for the size and depth and room for the palette.
dib* dib_allocate(int width, int height, int bits, DWORD colours_used) {
    if (!dib_size_allowed(width, height, bits)) return nullptr;
    // Must agree with dib_palette_bytes, which finds the pixels again from biBitCount and
    // biClrUsed; a difference would shift every row.
    size_t palette = colours_used ? colours_used * 4u : (bits == 8 ? 1024u : bits == 4 ? 64u : bits == 1 ? 8u : 0u);
    size_t size = DIB_HEADER_SIZE + palette + dib_stride_for(width, bits) * size_t(height);
    // The block arrives zeroed, so the header fields not set below, the palette and the pixels all
    // start at 0.
    dib* d = static_cast<dib*>(mem_alloc_counted(size));
    if (!d) return nullptr;
    d->header.biSize = DIB_HEADER_SIZE;
    d->header.biWidth = width;
    d->header.biHeight = height;
    d->header.biPlanes = 1;
    d->header.biBitCount = static_cast<WORD>(bits);
    d->header.biClrUsed = colours_used;
    return d;
}

// Expects 1 or 3 bytes per pixel and a non-empty rectangle inside the picture, which the callers
// ensure beforehand; outside it the row pointer would be null.
void fill_pixels(dib* d, COLORREF colour, int left, int top, int right, int bottom) {
    BYTE* bits = dib_bits(d);
    int bpp = dib_bytes_per_pixel(d);
    BYTE b = GetBValue(colour), g = GetGValue(colour), r = GetRValue(colour);
    for (int y = top; y < bottom; ++y) {
        BYTE* p = dib_pixel_ptr_in(d, bits, left, y);
        // One repeated byte makes the whole row for 8-bit pictures, which take the red channel as
        // their value, and for greys.
        if (bpp == 1 || (b == g && g == r)) {
            std::memset(p, r, size_t(right - left) * bpp);
            continue;
        }
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

} // namespace

namespace {

void* alloc_counted(size_t size, bool zero_filled) {
    // malloc(0) may return null, which would be counted as a failure.
    if (size == 0) size = 1;
    // After mem_fail_after(2) the subtraction returns 2, 1, then 0: two requests pass and the
    // third fails.
    if (allocations_until_failure.load(std::memory_order_relaxed) >= 0 &&
        allocations_until_failure.fetch_sub(1, std::memory_order_relaxed) <= 0) {
        // The subtraction has just gone below zero, which means never fail; back at 0, later
        // requests keep failing until mem_fail_after is called again.
        allocations_until_failure.store(0, std::memory_order_relaxed);
        ++failed_allocations;
        return nullptr;
    }
    void* block = zero_filled ? std::calloc(1, size) : std::malloc(size);
    if (!block) {
        ++failed_allocations;
        return nullptr;
    }
    live_blocks.fetch_add(1, std::memory_order_relaxed);
    // The heap's usable size, which may exceed the request, is counted because mem_free_counted
    // can ask for the same figure without a stored size.
    const int64_t size_now = static_cast<int64_t>(malloc_usable_size(block));
    const int64_t live = live_bytes.fetch_add(size_now, std::memory_order_relaxed) + size_now;
    int64_t peak = peak_bytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends either when this total is stored or when
    // another thread has recorded one at least as high.
    while (live > peak && !peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block;
}

} // namespace

void* mem_alloc_counted(size_t size) { return alloc_counted(size, true); }

void* mem_alloc_counted_unfilled(size_t size) { return alloc_counted(size, false); }

// Takes only blocks from the counted allocator, since any other would lower totals it never
// raised. The size has to be read before the block is freed.
void mem_free_counted(void* block) {
    if (!block) return;
    live_blocks.fetch_sub(1, std::memory_order_relaxed);
    live_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

namespace {
// Zero means nothing is pretended and the system is asked, so passing 0 to mem_pretend_machine
// brings back the real figures.
std::atomic<uint64_t> pretended_physical{0}, pretended_total{0};
} // namespace

uint64_t mem_machine_physical_bytes() {
    if (const uint64_t pretended = pretended_physical.load()) return pretended;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

uint64_t mem_machine_total_bytes() {
    if (const uint64_t pretended = pretended_total.load()) return pretended;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPageFile : 0;
}

void mem_pretend_machine(uint64_t physical_bytes, uint64_t total_bytes) {
    pretended_physical.store(physical_bytes);
    pretended_total.store(total_bytes);
}

// Counts for the calling thread only, so a caller can compare it before and after its own work
// without seeing other threads' failures.
int64_t mem_failed_allocations() { return failed_allocations; }

void mem_fail_after(int64_t count) { allocations_until_failure.store(count < 0 ? -1 : count); }

int64_t mem_live_blocks() { return live_blocks.load(std::memory_order_relaxed); }
int64_t mem_live_bytes() { return live_bytes.load(std::memory_order_relaxed); }
int64_t mem_peak_bytes() { return peak_bytes.load(std::memory_order_relaxed); }
void mem_reset_peak() { peak_bytes.store(live_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

size_t dib_stride_for(LONG width, int bits_per_pixel) {
    if (width <= 0 || bits_per_pixel <= 0) return 0;
    // Bits are rounded up to bytes, then to a multiple of four: 10 pixels of 24 bits are 30 bytes
    // and take 32; 33 pixels of 1 bit are 5 and take 8.
    size_t bytes = (size_t(width) * size_t(bits_per_pixel) + 7) / 8;
    return (bytes + 3) & ~size_t(3);
}

bool dib_size_allowed(LONG width, LONG height, int bits_per_pixel) {
    if (width <= 0 || height <= 0 || width > DIB_MAX_SIDE || height > DIB_MAX_SIDE) return false;
    if (bits_per_pixel <= 0 || bits_per_pixel > 32) return false;
    return dib_stride_for(width, bits_per_pixel) * size_t(height) <= DIB_MAX_PIXEL_BYTES;
}

int dib_round_stride(int n) { return (n + 3) & ~3; }

bool dib_is_valid(const dib* d) { return valid_header(d) != nullptr; }

// A stated colour count overrides the depth's default: an 8-bit picture with biClrUsed 16 has 64
// bytes, not 1024. dib_bits starts the pixels right after them.
size_t dib_palette_bytes(const dib* d) {
    const dib_header* h = valid_header(d);
    if (!h) return 0;
    if (h->biClrUsed) return size_t(h->biClrUsed) * 4;
    switch (h->biBitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
    }
}

// Whole bytes only: 1-bit and 4-bit pictures give 0, as does an invalid one, and the blit, paste
// and crop use that 0 to refuse them.
int dib_bytes_per_pixel(const dib* d) {
    const dib_header* h = valid_header(d);
    return h ? h->biBitCount / 8 : 0;
}

int dib_width(const dib* d) {
    const dib_header* h = valid_header(d);
    return h ? h->biWidth : 0;
}

int dib_height(const dib* d) {
    const dib_header* h = valid_header(d);
    return h ? h->biHeight : 0;
}

int dib_bits_per_pixel(const dib* d) {
    const dib_header* h = valid_header(d);
    return h ? h->biBitCount : 0;
}

size_t dib_row_stride(const dib* d) {
    const dib_header* h = valid_header(d);
    return h ? dib_stride_for(h->biWidth, h->biBitCount) : 0;
}

BYTE* dib_palette(dib* d) { return valid_header(d) ? reinterpret_cast<BYTE*>(d) + DIB_HEADER_SIZE : nullptr; }
const BYTE* dib_palette(const dib* d) { return dib_palette(const_cast<dib*>(d)); }

BYTE* dib_bits(dib* d) {
    return valid_header(d) ? reinterpret_cast<BYTE*>(d) + DIB_HEADER_SIZE + dib_palette_bytes(d) : nullptr;
}
const BYTE* dib_bits(const dib* d) { return dib_bits(const_cast<dib*>(d)); }

size_t dib_total_size(const dib* d) {
    const dib_header* h = valid_header(d);
    if (!h) return 0;
    return DIB_HEADER_SIZE + dib_palette_bytes(d) + dib_row_stride(d) * size_t(h->biHeight);
}

bool dib_is_24bit(const dib* d) {
    const dib_header* h = valid_header(d);
    return h && h->biBitCount == 24;
}

// Rows are stored bottom-up: in a picture 3 high, y = 0 is stored row 2. Taking bits from the
// caller saves finding them again for each row. Below 8 bits per pixel the x step is 0, so the
// result is only the start of the row and the caller must pick the pixel out itself.
BYTE* dib_pixel_ptr_in(const dib* d, BYTE* bits, int x, int y, BYTE** row) {
    const dib_header* h = valid_header(d);
    if (!h || !bits || x < 0 || y < 0 || x >= h->biWidth || y >= h->biHeight) return nullptr;
    BYTE* start = bits + dib_stride_for(h->biWidth, h->biBitCount) * size_t(h->biHeight - 1 - y);
    if (row) *row = start;
    return start + size_t(x) * (h->biBitCount / 8);
}

BYTE* dib_pixel_ptr(dib* d, int x, int y) { return dib_pixel_ptr_in(d, dib_bits(d), x, y); }
const BYTE* dib_pixel_ptr(const dib* d, int x, int y) { return dib_pixel_ptr(const_cast<dib*>(d), x, y); }

// A picture of 8 bits or fewer gives the stored index, not a colour, and 0 also answers a position
// outside.
DWORD dib_get_pixel(const dib* d, int x, int y) {
    BYTE* row = nullptr;
    const BYTE* p = dib_pixel_ptr_in(d, const_cast<BYTE*>(dib_bits(d)), x, y, &row);
    if (!p) return 0;
    switch (d->header.biBitCount) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts by 5.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 8: return p[0];
    case 24: return RGB(p[2], p[1], p[0]);
    default: return 0;
    }
}

dib* dib_create(int width, int height, bool is_24bit, COLORREF fill) {
    dib* d = dib_allocate(width, height, is_24bit ? 24 : 8, is_24bit ? 0 : 256);
    if (!d) return nullptr;
    if (is_24bit) {
        BYTE b = GetBValue(fill), g = GetGValue(fill), r = GetRValue(fill);
        if (b == g && g == r) {
            if (r) std::memset(dib_bits(d), r, dib_row_stride(d) * size_t(height));
        } else {
            fill_pixels(d, fill, 0, 0, width, height);
        }
    } else {
        write_grey_palette(dib_palette(d));
        if (GetRValue(fill)) std::memset(dib_bits(d), GetRValue(fill), dib_row_stride(d) * size_t(height));
    }
    return d;
}

// rgb must hold three bytes for each entry used, at most 256; their order is turned round to blue,
// green, red. Pixels start at 0, the first entry.
dib* dib_create_paletted(int palette_length, int width, int height, const BYTE* rgb) {
    if (palette_length < 1 || !rgb) return nullptr;
    palette_length = std::min(palette_length, 256);
    dib* d = dib_allocate(width, height, 8, DWORD(palette_length));
    if (!d) return nullptr;
    BYTE* palette = dib_palette(d);
    for (int i = 0; i < palette_length; ++i) {
        palette[i * 4] = rgb[i * 3 + 2];
        palette[i * 4 + 1] = rgb[i * 3 + 1];
        palette[i * 4 + 2] = rgb[i * 3];
    }
    return d;
}

// Accepts only a block whose length is exactly what its header implies, so the sizes the accessors
// work out match the bytes held.
dib* dib_from_memory(const void* data, size_t length) {
    if (!data || length < DIB_HEADER_SIZE) return nullptr;
    dib_header h;
    std::memcpy(&h, data, sizeof h);
    if (h.biSize != DIB_HEADER_SIZE || h.biPlanes != 1) return nullptr;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24) return nullptr;
    if (!dib_size_allowed(h.biWidth, h.biHeight, h.biBitCount)) return nullptr;
    if (h.biClrUsed > 256) return nullptr;
    size_t palette = h.biClrUsed ? h.biClrUsed * 4u : (h.biBitCount == 24 ? 0u : (4u << h.biBitCount));
    size_t expected = DIB_HEADER_SIZE + palette + dib_stride_for(h.biWidth, h.biBitCount) * size_t(h.biHeight);
    if (length != expected) return nullptr;
    void* block = mem_alloc_counted(length);
    if (!block) return nullptr;
    std::memcpy(block, data, length);
    return static_cast<dib*>(block);
}

dib* dib_clone(const dib* source) {
    size_t size = dib_total_size(source);
    if (!size) return nullptr;
    void* block = mem_alloc_counted(size);
    if (!block) return nullptr;
    std::memcpy(block, source, size);
    return static_cast<dib*>(block);
}

int dib_free(void* block) {
    // Unwatching comes before the release, after which the allocator may give the same address to
    // another block.
    dib_unwatch(static_cast<const dib*>(block));
    mem_free_counted(block);
    return 1;
}

int dib_copy_into(const dib* source, dib* destination) {
    if (!dib_is_valid(source) || !dib_is_valid(destination)) return 0;
    // The total size is compared too, because pictures of equal shape can still differ in palette
    // length.
    if (source->header.biWidth != destination->header.biWidth ||
        source->header.biHeight != destination->header.biHeight ||
        source->header.biBitCount != destination->header.biBitCount ||
        dib_total_size(source) != dib_total_size(destination))
        return 0;
    dib_will_write(destination, nullptr);
    std::memmove(destination, source, dib_total_size(source));
    return 1;
}

int dib_fill(dib* target, COLORREF colour, const RECT* rect) {
    int bpp = dib_bytes_per_pixel(target);
    if (bpp != 1 && bpp != 3) return 0;
    int w = dib_width(target), h = dib_height(target);
    int left = 0, top = 0, right = w, bottom = h;
    if (rect) {
        left = std::max<LONG>(rect->left, 0);
        top = std::max<LONG>(rect->top, 0);
        right = std::min<LONG>(rect->right, w);
        bottom = std::min<LONG>(rect->bottom, h);
        if (left >= right || top >= bottom) return 0;
    }
    const RECT area{left, top, right, bottom};
    dib_will_write(target, &area);
    fill_pixels(target, colour, left, top, right, bottom);
    return 1;
}

int dib_blit_unscaled(dib* destination, int dx, int dy, const dib* source, int sx, int sy, int w, int h) {
    int bpp = dib_bytes_per_pixel(source);
    if (bpp == 0 || bpp != dib_bytes_per_pixel(destination) || w <= 0 || h <= 0) return 0;
    // The announced area is the whole request, before clipping, and so covers every pixel that may
    // be written.
    const RECT written{dx, dy, dx + w, dy + h};
    dib_will_write(destination, &written);
    int dw = dib_width(destination), dh = dib_height(destination);
    int sw = dib_width(source), sh = dib_height(source);
    if (dx < 0 || dy < 0) {
        // Pixel by pixel, each end checked on its own.
        int copied = 0;
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                const BYTE* from = dib_pixel_ptr(source, sx + j, sy + i);
                BYTE* to = dib_pixel_ptr(destination, dx + j, dy + i);
                if (!from || !to) continue;
                std::memcpy(to, from, size_t(bpp));
                ++copied;
            }
        return copied ? 1 : 0;
    }
    if (sx < 0) {
        // Columns left of the source are dropped and the target moves by as much: sx = -3, dx = 5,
        // w = 10 become 0, 8 and 7.
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    w = std::min({w, dw - dx, sw - sx});
    h = std::min({h, dh - dy, sh - sy});
    if (w <= 0 || h <= 0) return 0;
    const BYTE* from_bits = dib_bits(source);
    BYTE* to_bits = dib_bits(destination);
    // Rows of a picture copied onto itself move with memmove, last row first when they move down,
    // so that no row is written before it is read; rows of two pictures take memcpy, which the
    // address checker does not slow down to a byte at a time.
    const auto from_at = reinterpret_cast<uintptr_t>(from_bits), to_at = reinterpret_cast<uintptr_t>(to_bits);
    const bool overlapping = from_at < to_at + dib_total_size(destination) && to_at < from_at + dib_total_size(source);
    // Moving down by one row in first-to-last order, row 0 would overwrite row 1 before row 1 was
    // copied to row 2.
    const bool last_first = overlapping && dy > sy;
    for (int n = 0; n < h; ++n) {
        const int i = last_first ? h - 1 - n : n;
        BYTE* to = dib_pixel_ptr_in(destination, to_bits, dx, dy + i);
        const BYTE* from = dib_pixel_ptr_in(source, const_cast<BYTE*>(from_bits), sx, sy + i);
        if (overlapping) {
            std::memmove(to, from, size_t(w) * bpp);
        } else {
            std::memcpy(to, from, size_t(w) * bpp);
        }
    }
    return 1;
}

int dib_paste(const dib* source, dib* destination, int x, int y) {
    int bpp = dib_bytes_per_pixel(source);
    if (bpp == 0 || bpp != dib_bytes_per_pixel(destination)) return 0;
    dib_blit_unscaled(destination, x, y, source, 0, 0, dib_width(source), dib_height(source));
    return 1;
}

void pixel_blend_colour(COLORREF colour, BYTE* pixel, float opacity) {
    if (!pixel) return;
    opacity = opacity_within_range(opacity);
    BYTE target[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    if (std::fabs(opacity - 1.0f) <= full_opacity_tolerance) {
        std::memcpy(pixel, target, 3);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        // At opacity 0.25, 100 towards 200 gives 125; the cast drops any fraction.
        float v = float(pixel[c]) + opacity * float(int(target[c]) - int(pixel[c]));
        pixel[c] = static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f));
    }
}

int dib_blend_pixel(COLORREF colour, int x, int y, dib* target, float opacity, bool invert) {
    if (!dib_is_24bit(target)) return 0;
    BYTE* p = dib_pixel_ptr(target, x, y);
    if (!p) return 0;
    const RECT written{x, y, x + 1, y + 1};
    dib_will_write(target, &written);
    // The given colour is replaced by the pixel's inverse and the opacity still applies: 100 aims
    // at 155, and at 0.5 becomes 127.
    if (invert) colour = RGB(255 - p[2], 255 - p[1], 255 - p[0]);
    pixel_blend_colour(colour, p, opacity);
    return 1;
}

// Takes over the source on success: it is freed and a new picture returned. A refused rectangle or
// a failed allocation returns the source itself, so callers must go on with the result and drop
// the old pointer.
dib* dib_crop(dib* source, int x, int y, int width, int height) {
    int w = dib_width(source), h = dib_height(source);
    int bpp = dib_bytes_per_pixel(source);
    if (bpp == 0 || x < 0 || y < 0 || width <= 0 || height <= 0) return source;
    if (int64_t(x) + width > w || int64_t(y) + height > h) return source;
    if (x == 0 && y == 0 && width == w && height == h) return source;
    dib* out = dib_create(width, height, bpp == 3, 0);
    if (!out) return source;
    dib_blit_unscaled(out, 0, 0, source, x, y, width, height);
    dib_free(source);
    return out;
}

dib* dib_crop_center(dib* source, int width, int height) {
    int w = dib_width(source), h = dib_height(source);
    if (width <= 0 || height <= 0 || width > w || height > h) return source;
    if (width == w && height == h) return source;
    // An odd surplus leaves the extra pixel at the right or bottom: 11 cut to 4 starts at 3 and
    // leaves 4 after.
    return dib_crop(source, (w - width) / 2, (h - height) / 2, width, height);
}

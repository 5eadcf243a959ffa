#pragma once
#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>

// The packed bitmap: one heap block holding a 40-byte bitmap header, the palette and the pixel
// rows bottom-up, each row padded to 4 bytes. Every picture of the program is such a block. It
// is owned by whoever holds the pointer; operations that turn one picture into another free
// their input and return a new block, or return the input unchanged when they cannot.
// Coordinates are x from the left and y from the top throughout.

// The header at the start of every block, in the memory layout of the bitmap header of BMP files.
struct dib_header {
    DWORD biSize; // 40 marks a valid block
    LONG biWidth;
    LONG biHeight; // positive: rows are stored bottom-up
    WORD biPlanes;
    WORD biBitCount; // 24 or 8; 1 and 4 only in blocks read from files
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(dib_header) == 40, "the bitmap header is 40 bytes");

// A block starts with its header; the palette and the rows follow in the same allocation.
struct dib {
    dib_header header;
};

constexpr DWORD DIB_HEADER_SIZE = 40;
// No picture is made larger than this on a side, nor with more pixel bytes than this.
constexpr int DIB_MAX_SIDE = 32767;
constexpr size_t DIB_MAX_PIXEL_BYTES = size_t(1) << 30;

// Counted heap blocks. Every image allocation goes through these, so that the live block and
// byte counters stay true; the counters are atomic because worker threads allocate too.
void* mem_alloc_counted(size_t size); // zero-filled, or null
// Not zero-filled (no pass over the block, which may be reused memory), or null: for a block
// the caller writes whole before anything reads it.
void* mem_alloc_counted_unfilled(size_t size);
void mem_free_counted(void* block); // null is ignored
// For tests of out-of-memory paths: after `count` more counted allocations succeed, every
// further one fails until this is called again; a negative count (the default) never fails.
void mem_fail_after(int64_t count);
// Counted allocations the calling thread asked for and did not get, since it started: a failure
// whose count grew meanwhile was for want of memory.
int64_t mem_failed_allocations();
int64_t mem_live_blocks();
int64_t mem_live_bytes();
// The most live bytes there have been since the start or the last reset (which starts it
// again from the bytes live now): what a piece of work cost at its worst.
int64_t mem_peak_bytes();
void mem_reset_peak();
// The machine's memory in bytes, as plans for large allocations take it: its physical memory,
// and all it can give (physical memory and swap). 0 when unknown. For tests, a machine of
// other sizes can be pretended (0, 0 returns to the real one).
uint64_t mem_machine_physical_bytes();
uint64_t mem_machine_total_bytes();
void mem_pretend_machine(uint64_t physical_bytes, uint64_t total_bytes);

// An opacity (or any weight of 0 .. 1) as painting takes it: above 1 is 1, below 0 and a
// value that is not a number are 0 (nothing is painted, rather than black).
inline float opacity_within_range(float opacity) { return opacity > 0.0f ? (opacity < 1.0f ? opacity : 1.0f) : 0.0f; }
// A factor on mask weights (which are then kept within 0 .. 255): below 0 and not a number are 0,
// and anything from 256 up weighs every mask byte above 0 fully, as 256 does.
inline float mask_factor_within_range(float factor) {
    return factor > 0.0f ? (factor < 256.0f ? factor : 256.0f) : 0.0f;
}

// Whether a picture of this size and depth is within the program's limits (both sides 1 ..
// DIB_MAX_SIDE, pixel area at most DIB_MAX_PIXEL_BYTES). Readers check this before allocating.
bool dib_size_allowed(LONG width, LONG height, int bits_per_pixel);

// Creation and release.
dib* dib_create(int width, int height, bool is_24bit, COLORREF fill);
// An 8-bit block whose palette holds the given R, G, B triples (length 1..256; more is cut to
// 256), all pixels 0.
dib* dib_create_paletted(int palette_length, int width, int height, const BYTE* rgb);
// A counted copy of a packed block in memory; null unless the header is valid and the length
// matches the block exactly.
dib* dib_from_memory(const void* data, size_t length);
dib* dib_clone(const dib* source);
int dib_free(void* block); // any counted block; returns 1

// Copies and fills in place.
int dib_copy_into(const dib* source, dib* destination);
int dib_fill(dib* target, COLORREF colour, const RECT* rect);
int dib_paste(const dib* source, dib* destination, int x, int y);
// The unscaled copy of a w x h rectangle from (sx, sy) of the source to (dx, dy) of the
// destination, clipped to both; 0 when nothing is copied or the depths differ.
int dib_blit_unscaled(dib* destination, int dx, int dy, const dib* source, int sx, int sy, int w, int h);

// Pixel blends: full replacement when |opacity - 1| <= 0.01, else each channel moves towards
// the colour by the opacity, truncated. With invert the pixel's own inverse is the colour.
int dib_blend_pixel(COLORREF colour, int x, int y, dib* target, float opacity, bool invert);
void pixel_blend_colour(COLORREF colour, BYTE* pixel, float opacity);

// Crops (consume their input).
dib* dib_crop_center(dib* source, int width, int height);
dib* dib_crop(dib* source, int x, int y, int width, int height);

// Accessors: 0 or null for a null block or one whose header size is not 40.
bool dib_is_valid(const dib* d);
int dib_round_stride(int n);
size_t dib_palette_bytes(const dib* d);
int dib_bytes_per_pixel(const dib* d);
int dib_width(const dib* d);
int dib_height(const dib* d);
int dib_bits_per_pixel(const dib* d);
size_t dib_row_stride(const dib* d);
BYTE* dib_palette(dib* d);
const BYTE* dib_palette(const dib* d);
BYTE* dib_bits(dib* d);
const BYTE* dib_bits(const dib* d);
size_t dib_total_size(const dib* d);
bool dib_is_24bit(const dib* d);
BYTE* dib_pixel_ptr(dib* d, int x, int y);
const BYTE* dib_pixel_ptr(const dib* d, int x, int y);
// The pixel's address from a pixel-area address already fetched, and its row's start.
BYTE* dib_pixel_ptr_in(const dib* d, BYTE* bits, int x, int y, BYTE** row = nullptr);
DWORD dib_get_pixel(const dib* d, int x, int y);

// The stride of a row of this width and depth.
size_t dib_stride_for(LONG width, int bits_per_pixel);

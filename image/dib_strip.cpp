/*
 * Turns an 8-bit coverage picture into lists of horizontal runs per frame, keeps them in a file
 * beside the picture, and draws a colour picture or one plain colour through them. A strip is
 * built from a mask or read from a file, and it owns the run block of each frame until
 * dib_strip_free releases both; a failure part way goes through refuse, which does the same. The
 * drawing calls first ask dib_strip_frame_ok whether strip, frame and pictures match, then hand
 * over to draw_runs, which cuts the runs to the visible area and blends them. Fading at partial
 * opacity takes its own loop through rgn_splat_cell instead.
 */
#include "image/dib_strip.h"

#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_io.h"
#include "image/dib_error.h"
#include "image/regions/rgn_border.h"
#include "platform/system/win_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bytes of one run on disk: three 16-bit words, the value and a zero byte, 2 + 2 + 2 + 1 + 1.
constexpr int run_size = 8;

// Low byte first, whatever the byte order of the machine; get16 reads it back the same way.
void put16(std::vector<BYTE>& out, unsigned v) {
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}
// The low half goes first, so 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<BYTE>& out, DWORD v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// The bytes are joined as unsigned values and only then made signed, so FF FF FF FF reads as -1
// and the range checks in dib_strip_read can turn it away.
LONG get32(const BYTE* p) { return LONG(DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24); }
WORD get16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

// The callers count on zeroed memory: dib_strip_build adds to `total` without setting it first,
// and refuse frees the run pointers of frames that were never filled.
dib_strip* new_strip() { return static_cast<dib_strip*>(mem_alloc_counted(sizeof(dib_strip))); }

// Builds the file record field by field, so that neither the padding of the struct nor the size of
// a pointer reaches the disk. The part before the runs takes 2 + 2 + 10 * 4 + 30 * 8 = 284 bytes,
// which is STRIP_HEADER_SIZE.
std::vector<BYTE> serialise(const dib_strip* s) {
    std::vector<BYTE> out;
    put16(out, WORD(s->magic));
    put16(out, 0);
    // The order is the file format: the table in dib_strip_read must list the same fields in the
    // same order.
    const LONG fields[] = {s->x_offset, s->y_offset,  s->frame_width, s->height,      s->box_left,
                           s->box_top,  s->box_right, s->box_bottom,  s->frame_count, s->total};
    for (LONG f : fields) put32(out, DWORD(f));
    // Unused frame slots are written too, so the runs start at the same offset whatever the frame
    // count.
    for (int i = 0; i < STRIP_MAX_FRAMES; ++i) {
        put32(out, DWORD(s->frames[i].run_count));
        put32(out, 0); // the run array's address in memory; nothing on disk
    }
    for (LONG f = 0; f < s->frame_count && f < STRIP_MAX_FRAMES; ++f)
        for (LONG r = 0; r < s->frames[f].run_count && s->frames[f].runs; ++r) {
            const strip_run& run = s->frames[f].runs[r];
            put16(out, run.x);
            put16(out, run.y);
            put16(out, run.length);
            out.push_back(run.value);
            out.push_back(0);
        }
    return out;
}

// Frees a half-made strip with the run blocks it has so far, records the reason and gives null, so
// a caller can clean up and return in one statement.
dib_strip* refuse(dib_strip* s, const char* why) {
    dib_strip_free(s);
    dib_set_error(why);
    return nullptr;
}

// Pixel (px, py) of the target gets the colour c through coverage v: 255 copies, other values
// move each channel by v/256 of the difference, truncated toward zero.
inline void blend_run_pixel(BYTE* to, const BYTE* from, BYTE v) {
    if (v == 255) {
        std::memcpy(to, from, 3);
        return;
    }
    // With v = 128, a channel of 100 moves to 150 towards 200 and to 50 towards 0. The difference
    // must be signed for the second case. Small steps can vanish: 21 * 10 / 256 is 0.
    for (int c = 0; c < 3; ++c) to[c] = BYTE(to[c] + v * (int(from[c]) - int(to[c])) / 256);
}

// x and y are unsigned, so just the far edges need a test. In a frame 100 wide, a run at x = 90
// fits with length 10 but not with 11.
bool run_fits(const dib_strip* s, const strip_run& run) {
    return run.y < s->height && LONG(run.x) + run.length <= s->frame_width;
}

// Draws the runs of one frame (those inside the source window) with colours taken through
// `colour_at`, the source pixel (sx, sy) landing on target (ox, oy). `colour_at(cx, cy)` gives
// the colour of the run's first visible column; the next columns' colours follow `colour_step`
// bytes apart (0: one colour for the whole run). Target and colours are 24 bits a pixel.
template <typename ColourAt>
int draw_runs(dib* target, const dib_strip* s, int frame, LONG ox, LONG oy, LONG sx, LONG sy, LONG sw, LONG sh,
              const RECT* clip, size_t colour_step, ColourAt colour_at) {
    const LONG tw = dib_width(target), th = dib_height(target);
    // A clip can narrow the drawing area but never widen it past the target.
    RECT area{0, 0, tw, th};
    if (clip) {
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right);
        area.bottom = std::min(area.bottom, clip->bottom);
    }
    // Nothing visible: the frame's window misses the drawing area.
    if (ox >= area.right || oy >= area.bottom || ox + sw <= area.left || oy + sh <= area.top) return 0;
    BYTE* bits = dib_bits(target);
    const strip_frame& f = s->frames[frame];
    for (LONG r = 0; r < f.run_count; ++r) {
        const strip_run& run = f.runs[r];
        // A run that reaches past the frame is skipped whole, not cut, so no colour is taken from
        // the neighbouring frame.
        if (!run_fits(s, run) || run.y < sy || run.y >= sy + sh) continue;
        const LONG ty = oy + (run.y - sy);
        if (ty < area.top || ty >= area.bottom) continue;
        // Everything is cut in source columns, so one pair of bounds serves both pictures. Target
        // column t shows source column t - ox + sx: with ox = -5 and sx = 2, the left edge 0 of
        // the target shows column 7, and a run starting before that begins there.
        LONG first = std::max<LONG>(run.x, sx), last = std::min<LONG>(run.x + run.length, sx + sw); // source columns
        first = std::max(first, area.left - ox + sx);
        last = std::min(last, area.right - ox + sx);
        if (first >= last) continue;
        BYTE* out = dib_pixel_ptr_in(target, bits, ox + (first - sx), ty);
        // Asked for once per run; the loop below then moves the pointer by colour_step, which must
        // match the layout of what colour_at points into.
        const BYTE* colour = colour_at(first, run.y);
        if (!out || !colour) continue;
        for (LONG cx = first; cx < last; ++cx, out += 3, colour += colour_step) blend_run_pixel(out, colour, run.value);
    }
    // 1 means that the window met the drawing area, even if no run put a pixel there.
    return 1;
}

} // namespace

// Clears `out` before anything can fail, so an empty string is the sign of failure that
// dib_strip_read_cached and dib_strip_save_cached test for.
void dib_strip_cache_path(const char* picture_path, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    out[0] = 0;
    if (!picture_path) return;
    std::string path = picture_path;
    size_t dot = path.rfind('.');
    size_t separator = path.find_last_of("\\/");
    // The dot must belong to the file name and not start it. "skins/a.bmp" gives "skins/a.qa",
    // while "skins.v2/a" and "skins/.bmp" keep their whole text and become "skins.v2/a.qa" and
    // "skins/.bmp.qa".
    if (dot != std::string::npos && dot != 0 && (separator == std::string::npos || dot > separator + 1))
        path.resize(dot);
    path += ".qa";
    // A path that does not fit with its terminator leaves `out` empty; a shortened path could name
    // another file.
    if (path.size() < out_size) std::memcpy(out, path.c_str(), path.size() + 1);
}

// Scans each frame row by row into a temporary list, then copies the list into a block of the
// exact size. The mask is only read and stays the caller's.
dib_strip* dib_strip_build(const dib* mask, int frame_count) {
    if (dib_bits_per_pixel(mask) != 8 || frame_count < 1 || frame_count > STRIP_MAX_FRAMES) return nullptr;
    const LONG w = dib_width(mask), h = dib_height(mask);
    // Columns left over by the division belong to no frame: a mask 100 wide with 3 frames gives 33
    // each, and a colour picture must then be 99 wide to pass dib_strip_frame_ok.
    const LONG fw = w / frame_count;
    // Runs hold their position and length in 16 bits, hence the limit on both sides.
    if (fw < 1 || fw > 65535 || h > 65535) return nullptr;
    dib_strip* s = new_strip();
    if (!s) return nullptr;
    s->magic = QA_MAGIC;
    s->frame_width = fw;
    s->height = h;
    s->frame_count = frame_count;
    // The box starts inside out, left and top at the far edges, so the first run sets all four
    // sides through min and max.
    s->box_left = fw;
    s->box_top = h;
    std::vector<strip_run> runs;
    for (int f = 0; f < frame_count; ++f) {
        runs.clear();
        for (LONG y = 0; y < h; ++y) {
            const BYTE* row = dib_pixel_ptr(mask, f * fw, y);
            // Each pass takes one stretch of equal values. The row 0 0 50 50 50 20 gives one run
            // with x = 2, length 3 and value 50; the zeros and the 20 are stepped over without
            // being stored.
            for (LONG x = 0; x < fw;) {
                BYTE v = row[x];
                LONG end = x + 1;
                while (end < fw && row[end] == v) ++end;
                if (v >= STRIP_MIN_VALUE) {
                    runs.push_back(strip_run{WORD(x), WORD(y), WORD(end - x), v, 0});
                    s->total += end - x;
                    // One box covers the runs of all frames, so dib_strip_trim can shift every
                    // frame by the same amount and keep them aligned.
                    s->box_left = std::min(s->box_left, x);
                    s->box_right = std::max(s->box_right, end - 1);
                    s->box_top = std::min(s->box_top, y);
                    s->box_bottom = std::max(s->box_bottom, y);
                }
                x = end;
            }
        }
        // The frame keeps a null run pointer, which dib_strip_frame_ok takes as nothing to draw.
        if (runs.empty()) continue;
        auto* block = static_cast<strip_run*>(mem_alloc_counted(runs.size() * sizeof(strip_run)));
        if (!block) return refuse(s, "out of memory");
        std::copy(runs.begin(), runs.end(), block);
        s->frames[f].runs = block;
        s->frames[f].run_count = LONG(runs.size());
    }
    // Without a single run the box is still inside out; it becomes the one pixel at 0, 0, so that
    // trimming yields a size of 1 x 1 and not a negative one.
    if (s->box_right < s->box_left) s->box_left = s->box_right = 0;
    if (s->box_bottom < s->box_top) s->box_top = s->box_bottom = 0;
    return s;
}

// Reads a strip from the current position of the file, which stays open for the caller. The header
// is checked before any run block is allocated, and every run before the strip is handed out.
dib_strip* dib_strip_read(FILE* file) {
    dib_set_error("");
    if (!file) return nullptr;
    BYTE h[STRIP_HEADER_SIZE];
    if (std::fread(h, 1, sizeof h, file) != sizeof h) {
        dib_set_error("the strip is cut short");
        return nullptr;
    }
    if (short(get16(h)) != QA_MAGIC) {
        dib_set_error("not an alpha strip");
        return nullptr;
    }
    dib_strip* s = new_strip();
    if (!s) return nullptr;
    s->magic = QA_MAGIC;
    LONG* fields[] = {&s->x_offset, &s->y_offset,  &s->frame_width, &s->height,      &s->box_left,
                      &s->box_top,  &s->box_right, &s->box_bottom,  &s->frame_count, &s->total};
    // The ten fields follow the magic and a spare word, so they fill bytes 4 to 43 and the frame
    // slots begin at 44.
    for (int i = 0; i < 10; ++i) *fields[i] = get32(h + 4 + 4 * i);
    // The first limits keep run positions within 16 bits; the last keeps the frames side by side,
    // as dib_strip_to_dib lays them out, within the largest picture side.
    if (s->frame_count < 1 || s->frame_count > STRIP_MAX_FRAMES || s->frame_width < 1 || s->height < 1 ||
        s->frame_width > 65535 || s->height > 65535 || int64_t(s->frame_width) * s->frame_count > DIB_MAX_SIDE)
        return refuse(s, "bad strip header");
    const int64_t remaining = dib_file_remaining(file);
    int64_t runs_left = 0;
    for (int f = 0; f < s->frame_count; ++f) {
        // A slot is 8 bytes, the count and then an unused word, so the count of frame 2 lies at 44
        // + 16 = 60.
        LONG n = get32(h + 44 + 8 * f);
        if (n < 0) return refuse(s, "bad strip run count");
        runs_left += n;
    }
    // Compared before allocating, so a false count cannot ask for a huge block. The sum is 64-bit
    // because 30 large counts overflow 32 bits. When the remaining size is negative the test is
    // passed over and a short read below finds the shortage.
    if (remaining >= 0 && runs_left * run_size > remaining) return refuse(s, "the strip is cut short");
    for (int f = 0; f < s->frame_count; ++f) {
        const LONG n = get32(h + 44 + 8 * f);
        if (n == 0) continue;
        // Stored runs do not overlap and cover at least one pixel, so a frame cannot hold more
        // runs than pixels.
        if (int64_t(n) > int64_t(s->frame_width) * s->height) return refuse(s, "bad strip run count");
        std::vector<BYTE> raw(size_t(n) * run_size);
        if (std::fread(raw.data(), 1, raw.size(), file) != raw.size()) return refuse(s, "the strip is cut short");
        auto* runs = static_cast<strip_run*>(mem_alloc_counted(size_t(n) * sizeof(strip_run)));
        if (!runs) return refuse(s, "out of memory");
        // The block is attached before its runs are checked, so that refuse frees it with the
        // strip when one is bad.
        s->frames[f].runs = runs;
        s->frames[f].run_count = n;
        for (LONG r = 0; r < n; ++r) {
            const BYTE* p = &raw[size_t(r) * run_size];
            runs[r] = strip_run{get16(p), get16(p + 2), get16(p + 4), p[6], 0};
            if (!run_fits(s, runs[r]) || runs[r].length == 0) return refuse(s, "a strip run lies outside its frame");
        }
    }
    return s;
}

// Gives 1 only when the whole record was accepted by the stream, which the caller still has to
// close.
int dib_strip_write(const dib_strip* strip, FILE* file) {
    if (!strip || !file) return 0;
    std::vector<BYTE> bytes = serialise(strip);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Null stands alike for no usable path, no file and a file that dib_strip_read refuses, so
// dib_strip_load can fall back on the picture in each case.
dib_strip* dib_strip_read_cached(const char* picture_path) {
    char path[1024];
    dib_strip_cache_path(picture_path, path, sizeof path);
    if (!path[0]) return nullptr;
    FILE* file = crt_fopen(path, "rb");
    if (!file) return nullptr;
    dib_strip* s = dib_strip_read(file);
    std::fclose(file);
    return s;
}

int dib_strip_save_cached(const dib_strip* strip, const char* picture_path) {
    char path[1024];
    dib_strip_cache_path(picture_path, path, sizeof path);
    if (!strip || !path[0]) return 0;
    std::vector<BYTE> bytes = serialise(strip);
    // A read-only file would resist being replaced. The result is ignored because the call also
    // fails when there is no such file yet.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return write_file_replacing(path, bytes.data(), bytes.size()) ? 1 : 0;
}

// A readable ".qa" file wins and brings its own frame count; the argument matters only when the
// strip is built from the picture. The two files are not compared, so after a change to the
// picture its ".qa" file must be saved again.
dib_strip* dib_strip_load(const char* picture_path, int frame_count) {
    if (dib_strip* cached = dib_strip_read_cached(picture_path)) return cached;
    dib* mask = dib_read_bmp_close(picture_path ? crt_fopen(picture_path, "rb") : nullptr);
    dib_strip* s = dib_strip_build(mask, frame_count);
    dib_free(mask);
    return s;
}

// Goes through all 30 slots, not just the used ones, so it also suits a strip whose frame count is
// not yet known to be valid.
int dib_strip_free(dib_strip* strip) {
    if (!strip) return 1;
    for (strip_frame& f : strip->frames) mem_free_counted(f.runs);
    mem_free_counted(strip);
    return 1;
}

dib_strip* dib_strip_clone(const dib_strip* strip) {
    if (!strip) return nullptr;
    dib_strip* copy = new_strip();
    if (!copy) return nullptr;
    *copy = *strip;
    // The struct copy has just made both strips point to the same run blocks. The pointers are
    // cleared before the first allocation; otherwise refuse would free the blocks of the source.
    for (strip_frame& f : copy->frames) f.runs = nullptr;
    for (int i = 0; i < STRIP_MAX_FRAMES; ++i) {
        const strip_frame& from = strip->frames[i];
        if (!from.runs || from.run_count <= 0) continue;
        auto* runs = static_cast<strip_run*>(mem_alloc_counted(size_t(from.run_count) * sizeof(strip_run)));
        if (!runs) return refuse(copy, "out of memory");
        std::memcpy(runs, from.runs, size_t(from.run_count) * sizeof(strip_run));
        copy->frames[i].runs = runs;
    }
    return copy;
}

// Lays the frames side by side: with frames 40 wide, column 5 of frame 2 lands in column 85.
// Coverage that dib_strip_build dropped does not come back.
dib* dib_strip_to_dib(const dib_strip* strip) {
    if (!strip || strip->frame_count < 1 || strip->frame_count > STRIP_MAX_FRAMES) return nullptr;
    dib* out = dib_create(strip->frame_width * strip->frame_count, strip->height, false, 0);
    if (!out) return nullptr;
    for (int f = 0; f < strip->frame_count; ++f)
        for (LONG r = 0; r < strip->frames[f].run_count && strip->frames[f].runs; ++r) {
            const strip_run& run = strip->frames[f].runs[r];
            if (!run_fits(strip, run)) continue;
            std::memset(dib_pixel_ptr(out, f * strip->frame_width + run.x, run.y), run.value, run.length);
        }
    return out;
}

// Cuts the frames to the covered box and moves the cut into the offsets, which the drawing calls
// add to the caller's point, so the picture stays where it was. Colour pictures must afterwards
// have the trimmed size to pass dib_strip_frame_ok.
int dib_strip_trim(dib_strip* strip) {
    if (!strip) return 0;
    const LONG left = strip->box_left, top = strip->box_top;
    for (strip_frame& f : strip->frames)
        for (LONG r = 0; r < f.run_count && f.runs; ++r) {
            f.runs[r].x = WORD(f.runs[r].x - left);
            f.runs[r].y = WORD(f.runs[r].y - top);
        }
    strip->x_offset = left;
    strip->y_offset = top;
    // Both box edges are inclusive, hence the 1: columns 10 to 29 give a width of 20. This must
    // come before the box itself is shifted below.
    strip->frame_width = strip->box_right - left + 1;
    strip->height = strip->box_bottom - top + 1;
    strip->box_right -= left;
    strip->box_bottom -= top;
    strip->box_left = strip->box_top = 0;
    return 1;
}

// The point is relative to the frame, without the strip's offsets. Coverage too faint to be stored
// counts as a miss, and a miss leaves `value` untouched.
int dib_strip_hit(const dib_strip* strip, int frame, LONG x, LONG y, BYTE* value) {
    if (!strip || frame < 0 || frame >= strip->frame_count || frame >= STRIP_MAX_FRAMES) return 0;
    if (x < 0 || y < 0 || x >= strip->frame_width || y >= strip->height) return 0;
    const strip_frame& f = strip->frames[frame];
    for (LONG r = 0; r < f.run_count && f.runs; ++r) {
        const strip_run& run = f.runs[r];
        if (run.y == y && x >= run.x && x < run.x + run.length) {
            if (value) *value = run.value;
            return 1;
        }
    }
    return 0;
}

// The check shared by the drawing calls. A null target or colour skips its own tests, which is how
// dib_strip_fill asks without a colour picture. A frame without runs fails, so drawing it returns
// 0.
int dib_strip_frame_ok(const dib* target, int frame, const dib_strip* strip, const dib* colour) {
    if (!strip || frame < 0 || frame >= strip->frame_count || frame >= STRIP_MAX_FRAMES) return 0;
    if (!strip->frames[frame].runs) return 0;
    if (target && !dib_is_24bit(target)) return 0;
    if (colour && (!dib_is_24bit(colour) || dib_width(colour) != strip->frame_width * strip->frame_count ||
                   dib_height(colour) != strip->height))
        return 0;
    return 1;
}

int dib_strip_draw(const dib* colour, dib* target, LONG x, LONG y, const dib_strip* strip, int frame, const RECT* clip) {
    if (!colour || !target || !dib_strip_frame_ok(target, frame, strip, colour)) return 0;
    // First column of this frame in the colour picture, where the frames lie side by side as in
    // the mask.
    const LONG base = frame * strip->frame_width;
    BYTE* bits = const_cast<BYTE*>(dib_bits(colour));
    return draw_runs(target, strip, frame, x + strip->x_offset, y + strip->y_offset, 0, 0, strip->frame_width,
                     strip->height, clip, 3,
                     [&](LONG cx, LONG cy) -> const BYTE* { return dib_pixel_ptr_in(colour, bits, base + cx, cy); });
}

int dib_strip_draw_part(dib* target, LONG x, LONG y, const dib* colour, const dib_strip* strip, int frame, LONG sx,
                        LONG sy, LONG sw, LONG sh) {
    if (!colour || !target || !dib_strip_frame_ok(target, frame, strip, colour)) return 0;
    // The part is cut to the frame.
    if (sx < 0) sw += sx, sx = 0;
    // A start before the frame shortens the part: sy = -3 with sh = 10 leaves rows 0 to 6. The
    // target point does not move, so the first row kept lands on it.
    if (sy < 0) sh += sy, sy = 0;
    sw = std::min(sw, strip->frame_width - sx);
    sh = std::min(sh, strip->height - sy);
    if (sw <= 0 || sh <= 0) return 0;
    const LONG base = frame * strip->frame_width;
    BYTE* bits = const_cast<BYTE*>(dib_bits(colour));
    return draw_runs(target, strip, frame, x + strip->x_offset, y + strip->y_offset, sx, sy, sw, sh, nullptr, 3,
                     [&](LONG cx, LONG cy) -> const BYTE* { return dib_pixel_ptr_in(colour, bits, base + cx, cy); });
}

int dib_strip_fill(dib* target, COLORREF colour, const dib_strip* strip, int frame) {
    if (!target || !dib_strip_frame_ok(target, frame, strip, nullptr)) return 0;
    // In the byte order of a 24-bit pixel, blue first, since draw_runs copies the bytes as they
    // are.
    const BYTE bgr[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    // A colour step of 0 keeps the pointer on these three bytes for the whole run.
    return draw_runs(target, strip, frame, strip->x_offset, strip->y_offset, 0, 0, strip->frame_width, strip->height,
                     nullptr, 0, [&](LONG, LONG) -> const BYTE* { return bgr; });
}

int dib_strip_draw_faded(const dib* colour, dib* target, LONG x, LONG y, const dib_strip* strip, float opacity) {
    // Within 0.01 of full opacity the quicker integer blend serves, so 0.995 draws as 1. Both ways
    // use frame 0.
    if (std::fabs(opacity - 1.0f) <= 0.01f) return dib_strip_draw(colour, target, x, y, strip, 0, nullptr);
    if (!colour || !target || !dib_strip_frame_ok(target, 0, strip, colour)) return 0;
    const LONG ox = x + strip->x_offset, oy = y + strip->y_offset;
    if (ox >= dib_width(target) || oy >= dib_height(target) || ox + strip->frame_width <= 0 || oy + strip->height <= 0)
        return 0;
    const strip_frame& f = strip->frames[0];
    for (LONG r = 0; r < f.run_count; ++r) {
        const strip_run& run = f.runs[r];
        if (!run_fits(strip, run)) continue;
        // A run has one coverage value, so the product is worked out once for all its pixels.
        const float o = opacity_of(run.value) * opacity;
        for (LONG k = 0; k < run.length; ++k) {
            DWORD c = dib_get_pixel(colour, run.x + k, run.y);
            rgn_splat_cell(target, ox + run.x + k, oy + run.y, c, o, false, nullptr, RGN_CELL_INSIDE, false);
        }
    }
    return 1;
}

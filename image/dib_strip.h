#pragma once
#include "image/dib_core.h"

#include <cstdio>

// Alpha strips: an 8-bit coverage picture cut into 1 to 30 equal-width frames, each held as
// runs of equal coverage above 20 per row. Skins, buttons, cursors and characters draw a colour
// picture through a strip. The ".qa" file beside a picture is the same record on disk: a
// 284-byte header, then each frame's runs.

constexpr short QA_MAGIC = 550;
constexpr int STRIP_MAX_FRAMES = 30;
constexpr int STRIP_HEADER_SIZE = 284;
constexpr BYTE STRIP_MIN_VALUE = 21; // coverage of 20 and below is not stored

struct strip_run {
    WORD x; // frame-local
    WORD y;
    WORD length;
    BYTE value; // 21..255
    BYTE pad;
};

struct strip_frame {
    LONG run_count;
    strip_run* runs; // counted block, null when the frame has no run
};

struct dib_strip {
    short magic;
    LONG x_offset; // drawing origin relative to the caller's point (0 until trimmed)
    LONG y_offset;
    LONG frame_width;
    LONG height;
    LONG box_left; // covered box, frame-local, right and bottom inclusive
    LONG box_top;
    LONG box_right;
    LONG box_bottom;
    LONG frame_count; // 1..30
    LONG total;       // covered pixels over all frames
    strip_frame frames[STRIP_MAX_FRAMES];
};

dib_strip* dib_strip_build(const dib* mask, int frame_count);
dib_strip* dib_strip_load(const char* picture_path, int frame_count);
dib_strip* dib_strip_read_cached(const char* picture_path);
int dib_strip_save_cached(const dib_strip* strip, const char* picture_path);
dib_strip* dib_strip_read(FILE* file);
int dib_strip_write(const dib_strip* strip, FILE* file);
int dib_strip_free(dib_strip* strip);
dib_strip* dib_strip_clone(const dib_strip* strip);
dib* dib_strip_to_dib(const dib_strip* strip);
int dib_strip_trim(dib_strip* strip);
int dib_strip_hit(const dib_strip* strip, int frame, LONG x, LONG y, BYTE* value);
int dib_strip_frame_ok(const dib* target, int frame, const dib_strip* strip, const dib* colour);
int dib_strip_draw(const dib* colour, dib* target, LONG x, LONG y, const dib_strip* strip, int frame, const RECT* clip);
int dib_strip_draw_part(dib* target, LONG x, LONG y, const dib* colour, const dib_strip* strip, int frame, LONG sx,
                        LONG sy, LONG sw, LONG sh);
int dib_strip_fill(dib* target, COLORREF colour, const dib_strip* strip, int frame);
int dib_strip_draw_faded(const dib* colour, dib* target, LONG x, LONG y, const dib_strip* strip, float opacity);

// The ".qa" path of a picture: its extension replaced, or ".qa" appended when it has none.
void dib_strip_cache_path(const char* picture_path, char* out, size_t out_size);

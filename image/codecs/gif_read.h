#pragma once
#include "image/dib_core.h"

#include <cstdint>

// GIF reader: GIF87a and GIF89a files as a chain of frames, decoded with a variable-width LZW
// decoder, honouring interlacing, graphic control blocks (delay, disposal, transparent index) and
// local colour tables. Frames are kept as paletted 8-bit pictures of their own size and composed
// for display by their disposal method.
//
// Nothing the file states is trusted: the logical screen must be within the picture limits, a
// frame must overlap the screen (what lies outside it is dropped) and codes must be ones the
// decoder has defined. A frame wholly off the screen is kept and draws nothing.
//
// Two ways to read: gif_open keeps every frame, within a budget of frame pixels (every frame
// counts as the logical screen, since that is what each becomes when shown): an animation whose
// later frames would pass it opens with the frames before them and says so (cut,
// dib_last_error). gif_open_stream holds one frame at a time, whatever the file's frame count,
// for callers that use each frame as it comes (a still picture takes the first only).
//
// Either way the work is bounded by the same budget: every index the frames' LZW data expand
// to, off the screen included, is counted against it (against one screen when that is more), so
// a small file stating huge frames costs what its screen shows. A file whose first frame would
// pass it is refused; one whose later frame would is cut before that frame and says so, as for
// frames. A frame stored row after row (not interlaced) is decoded only down to the screen's
// bottom edge, the rest of its data skipped.

struct gif_frame {
    uint16_t width;
    uint16_t height;
    uint16_t left;
    uint16_t top;
    dib* image;       // 8-bit, the frame's colour table as its palette (256 entries); null
                      // for a frame wholly off the screen (width and height 0)
    uint8_t disposal; // 0..7 from the graphic control block
    int delay_ms;     // the block's delay x 10
    int transparent;  // the frame has a transparent index
    uint8_t transparent_index;
    COLORREF transparent_colour; // the palette entry at that index
    gif_frame* next;
};

// The most frame pixels (logical width x height x frames) gif_open keeps: 64 Mi, the pixels of
// sixteen frames of 2048 x 2048 or 256 of 512 x 512. The first frame is always kept.
constexpr size_t GIF_KEPT_FRAME_PIXELS = size_t(1) << 26;

struct gif_stream; // the file still being read, frame by frame

struct gif_anim {
    int width; // logical screen
    int height;
    COLORREF background; // the global table's entry at the background index; white without one
    gif_frame* first;
    gif_frame* current;
    dib* composed;        // logical size, filled with the background, collecting frames of disposal 1
    uint16_t frame_count; // frames kept; for a stream, frames read so far
    int cut;              // 1 when frames were left out at the budget (for a stream, once
                          // gif_read_next_frame stopped at it)
    gif_stream* stream;   // gif_open_stream's file; null once it has ended, and for gif_open
};

// Every frame decoded within GIF_KEPT_FRAME_PIXELS, the current frame the first. Null when the
// file cannot be opened, its header is wrong, or no frame can be decoded (the reason goes to
// dib_last_error).
gif_anim* gif_open(const char* path);
// The header and the first frame, the file kept open for gif_read_next_frame; null as gif_open.
gif_anim* gif_open_stream(const char* path);
int gif_close(gif_anim* gif); // 1, also for null
// For tests: the frame pixels gif_open keeps (0: GIF_KEPT_FRAME_PIXELS).
void gif_set_pixel_limit(size_t pixels);
// The budget in force: what every reader that keeps frames stops at.
size_t gif_frame_pixel_budget();
// For tests: the indices every LZW expansion has produced since the program started, in every
// file and frame (what the decoding has cost, counted).
uint64_t gif_expanded_indices();
int gif_frame_count(const gif_anim* gif);
// The next frame becomes current, the last wrapping to the first; 0 when there is none.
int gif_next_frame(gif_anim* gif);
// A stream's next frame is decoded and becomes current in place of the one before (which is
// freed); 0 at the end of the file, at a damaged frame or at one whose data would pass the
// budget (cut is then set and dib_last_error says so), the current frame then staying.
// Frames are drawn in the order read, so a frame composed over the ones before (disposal 1)
// must be drawn (gif_frame_to_dib) before the next is read.
int gif_read_next_frame(gif_anim* gif);
// Whether another image follows the current one in a stream's file (its blocks are looked
// through, nothing decoded): 1 when one does.
int gif_frame_follows(const gif_anim* gif);
// A new 24-bit picture of the logical screen: white, with the current frame drawn by its
// disposal method. Null when there is no current frame or no memory.
dib* gif_frame_to_dib(gif_anim* gif);
// A new 8-bit mask of the logical screen: 255 where the current frame is opaque, 0 where it is
// transparent or absent. Only for a frame with transparency and disposal 0, 2 or 3; else null.
dib* gif_frame_mask(const gif_anim* gif);
// The first frame as gif_frame_to_dib, its mask through *mask (null when not asked for or
// there is none).
dib* gif_load_with_mask(const char* path, dib** mask);

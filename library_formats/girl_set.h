#pragma once
#include "image/dib_core.h"
#include "image/dib_strip.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Character sets: a stock cartoon character with up to 30 actions, each a short sequence of
// masked frames. Each frame is kept cropped to its covered box: the colours of the box, a
// one-frame alpha strip trimmed to the box (its offset is the box's place in the full frame),
// and the box's 8-bit mask, built from the strip when first needed.
//
// The ".gir" file "Ggirl\<set>\<ii>.gir", integers little-endian, n = action count:
//   uint16 magic 551; int32 n (0..30); int32 maximum width; int32 maximum height;
//   int32 frame count[n]; int32 frame width[n]; int32 frame height[n]; int32 delay[n];
//   per action, per frame: the cropped image as a tagged bitmap block, then its strip record.
// The current action, the masks, the set number and index are not stored.

constexpr int GIRL_MAX_ACTIONS = 30;
// No action has more frames: builds stop there and a file that claims more is refused.
constexpr int GIRL_MAX_FRAMES = 100;
constexpr uint16_t GIR_MAGIC = 551;

struct girl_set {
    int32_t set_number;     // the folder "Ggirl\<set>"
    int32_t index;          // the set within the folder
    int32_t current_action; // what new instances play
    int32_t action_count;   // 0..30
    int32_t max_width;      // the largest frame size over all actions
    int32_t max_height;
    int32_t frame_counts[GIRL_MAX_ACTIONS];
    int32_t frame_widths[GIRL_MAX_ACTIONS]; // the full, uncropped frame size of each action
    int32_t frame_heights[GIRL_MAX_ACTIONS];
    int32_t delays[GIRL_MAX_ACTIONS];     // ticks per frame, at least 1
    dib** images[GIRL_MAX_ACTIONS];       // per action, frame_counts 24-bit pictures of the boxes
    dib** masks[GIRL_MAX_ACTIONS];        // per action, 8-bit masks of the boxes, null until needed
    dib_strip** strips[GIRL_MAX_ACTIONS]; // per action, one trimmed strip per frame
};

// The set of a folder: its ".gir" file unless the rebuild flag is set or there is none, else
// built from its PNG source pictures when "Ggirl\<set>\bmp\<ii>0000.png" exists, else from its
// JPEG form; a rebuilt set is written to the user's tree. Null when nothing can be read or built.
girl_set* girl_set_load(int set_number, int index, int rebuild);
// The ".gir" file of a folder (resolved through library_paths.h); null when missing or bad.
girl_set* girl_set_read(int set_number, int index);
// A ".gir" file by path; null with the reason in dib_last_error() when it cannot be opened, is
// refused (see girl_set.cpp for every check) or holds bytes after its last frame.
girl_set* girl_set_read_file(const char* path);
// Reads a set at the file's position; null with the reason in dib_last_error().
girl_set* girl_set_read_stream(FILE* file);
// Writes the ".gir" of a folder to the user's tree; 1 on success.
int girl_set_save(const girl_set* set, int set_number, int index);
// Writes a ".gir" file through a temporary one; 0 on a write failure or a frame without image
// or strip, leaving any old file as it was.
int girl_set_write_file(const girl_set* set, const char* path);
// Builds a set from its source pictures in the folder's "bmp" subfolder; null when the first
// action is missing or any frame fails.
girl_set* girl_set_build_png(int set_number, int index);
girl_set* girl_set_build_jpeg(int set_number, int index);

// Where a set's source pictures are: the colour picture of (action, frame) (an RGBA PNG, or a
// JPEG with a separate 8-bit alpha BMP), and the timing file whose section "TIMER" holds each
// action's delay under the key of its number.
struct girl_source {
    bool png = true;
    std::function<std::string(int action, int frame)> picture;
    std::function<std::string(int action, int frame)> alpha; // the JPEG form's BMP
    std::string timing;
};
// Builds a set from its sources; null, with the reason in *why when given, on any failure.
girl_set* girl_set_build(const girl_source& source, std::string* why = nullptr);

// 0 for null, else frees every picture, mask and strip and the set; 1.
int girl_set_free(girl_set* set);

// True when the action and frame exist in the set.
bool girl_frame_valid(const girl_set* set, int action, int frame);
// The rect a frame covers when centred on (x, y): the strip's box moved to its place within the
// full frame. Empty for a null set or a frame that does not exist.
void girl_frame_rect(const girl_set* set, int action, LONG x, LONG y, int frame, RECT* out);
// Draws a frame centred on (x, y) through its strip at full opacity.
void girl_draw_frame(const girl_set* set, LONG y, int action, dib* target, LONG x, int frame);
// The frame's mask, built from its strip when still missing; null for a frame that does not exist.
const dib* girl_frame_mask(girl_set* set, int action, int frame);

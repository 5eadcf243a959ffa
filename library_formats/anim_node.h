#pragma once
#include "image/dib_core.h"
#include "image/dib_strip.h"

#include <cstdio>

// Animations: a short looping sequence of masked frames, the singly linked list the document
// keeps its placed animations in, and the ".pam" record, which is both the content of an
// animation file and the form in which a document stores each placed animation.
//
// The ".pam" record, all integers 32-bit little-endian signed: delay, tick, frame count (above
// 0), current frame, x, y, width, height; then per frame the 24-bit image and the 8-bit mask,
// each as one tagged bitmap block. The shown flag and the shapes are not stored.

struct anim_node {
    LONG shown;         // drawn, ticked and hit-tested when 1
    LONG delay;         // ticks per frame, at least 1
    LONG tick;          // ticks spent on the current frame, 0..delay - 1
    LONG frame_count;   // at least 1
    LONG current_frame; // 0..frame_count - 1
    LONG x;             // top-left corner
    LONG y;
    LONG width; // the size of frame 0
    LONG height;
    dib** images;       // frame_count 24-bit frames
    dib** masks;        // frame_count 8-bit masks, each the size of its frame (0 transparent, 255 opaque)
    dib_strip** shapes; // null, or frame_count single-frame strips built from the masks
    anim_node* next;
};

// A position further than this from the origin is not one of a document.
constexpr LONG ANIM_MAX_POSITION = 1 << 30;
// No animation has more frames: stock builds and GIF imports stop there, and a record that
// claims more is refused.
constexpr LONG ANIM_MAX_FRAMES = 100;
// True when that many frames of that size (images and masks) stay within the pixel limit of one
// picture together, as every animation read, built or imported must.
bool anim_frames_fit(LONG width, LONG height, LONG frames);

// Records.
// Reads one record at the file's position. Null on a short read, a frame count of 0 or less,
// above ANIM_MAX_FRAMES or more than the rest of the file can hold, a size or position out of
// range, a missing block, or a frame whose image is not 24-bit or whose mask is not 8-bit, both
// of the record's width and height; nothing read is kept then, and the reason is left in
// dib_last_error(). A delay below 1 reads as 1, a tick or current frame out of range as 0. The
// node read is shown.
anim_node* anim_read_pam(FILE* file);
// Writes one record; 0 for a missing file or node or a failed write. A frame whose image or
// mask is missing or of another size is written with a stand-in the reader accepts (resampled,
// else an opaque mask or a white image), so the record never breaks the file it is in.
int anim_write_pam(FILE* file, const anim_node* node);
// A ".pam" file: exactly one record. Null (reason in dib_last_error()) when the file cannot be
// opened, the record is refused or bytes follow it.
anim_node* anim_read_pam_file(const char* path);
// Writes the file through a temporary one, so that a failure leaves the old file as it was.
int anim_write_pam_file(const char* path, const anim_node* node);
// A deep copy (images, masks and, when present, shapes), shown; null for null or no memory.
anim_node* anim_node_clone(const anim_node* node);
void anim_node_free(anim_node* node);
// Frees any old shapes and builds one single-frame strip per mask (null where a mask covers
// nothing).
void anim_build_shapes(anim_node* node);
void anim_free_shapes(anim_node* node);
// Crops every frame to the union of its shapes.
void anim_node_trim(anim_node* node);
void anim_node_rect(const anim_node* node, RECT* out);
// Draws the current frame when the node is shown and its rect meets the clip rect: through the
// frame's shape when it has one, else the image through the mask.
void anim_node_draw(const anim_node* node, dib* target, const RECT* clip);

// In-place transforms of all frames; the ones that change the size keep the centre.
void anim_node_rotate(anim_node* node, float radians);
void anim_node_resize(anim_node* node, LONG width, LONG height);
void anim_node_flip(anim_node* node);
void anim_node_mirror(anim_node* node);
void anim_node_turn_90(anim_node* node);
void anim_node_fade_edges(anim_node* node);

// Lists (a pointer to the first node; the last node is drawn on top).
// Appends a clone of the node; returns the head. The caller keeps its node.
anim_node* anim_list_append_clone(const anim_node* node, anim_node* list);
anim_node* anim_list_at(anim_node* list, int index);
int anim_list_count(const anim_node* list);
// Unlinks and frees node index; returns the new head; an index outside the list changes nothing.
anim_node* anim_list_remove_at(int index, anim_node* list);
// Frees the frames, masks and shapes of node index and takes deep copies of the source's, with
// its frame count, current frame, x, y, width and height (delay and tick stay); shown again.
// The frame arrays follow the source's frame count, whatever it is. An index outside the list,
// a null source or no memory changes nothing.
anim_node* anim_list_replace_at(int index, anim_node* list, const anim_node* source);
// Advances every shown node by one tick; 1 and the union of the rects of the nodes whose frame
// changed, 0 when none changed.
int anim_list_tick(RECT* out, anim_node* list);
void anim_list_draw(dib* target, const anim_node* list, const RECT* clip);
// The index of the topmost shown node whose current mask covers (x, y); -1 for none.
int anim_list_hit_test(const anim_node* list, LONG x, LONG y);
anim_node* anim_list_free(anim_node* list);

#pragma once
#include "library_formats/girl_set.h"

// Stamp animations: each press of the stamp tool on an action of several frames starts an
// instance that plays a random number of the action's frames at the pressed point over the
// document, then waits to be stamped into the current layer. Instances form a singly linked
// list owned by the stamp tool.

constexpr int32_t GIRL_RUNNING = 0;
constexpr int32_t GIRL_FINISHED = 1; // waits to be stamped
constexpr int32_t GIRL_STAMPED = 2;

struct girl_instance {
    int32_t state;
    int32_t delay; // ticks per frame, from the action
    int32_t tick;  // ticks spent on the current frame
    int32_t action;
    int32_t frame_count; // how many frames this instance plays
    int32_t current_frame;
    LONG x; // centre of the frames, view pixels
    LONG y;
    int32_t max_width; // from the set
    int32_t max_height;
    girl_instance* next;
};

// A running instance of the set's current action centred on (x, y); for an action of n frames it
// plays n frames when n is 1, else between 2 and n (the shared random generator decides). Null
// for a null set, a set without actions or no memory.
girl_instance* girl_instance_new(const girl_set* set, LONG x, LONG y);
// Draws an instance not yet stamped whose frame meets the clip rect.
void girl_instance_draw(const RECT* clip, const girl_set* set, const girl_instance* instance, dib* target);
// Advances every running instance by one tick: the frame moves on when the tick reaches the
// delay; after the last frame the instance stays on it, finished. The rects of the frames before
// and after join *out. 1 for any non-empty list, 0 for an empty one.
int girl_instance_list_tick(girl_instance* list, RECT* out, const girl_set* set);
// 1 when the list is empty or no instance still runs.
int girl_instance_list_finished(const girl_instance* list);
void girl_instance_list_draw(const girl_instance* list, dib* target, const girl_set* set, const RECT* clip);
// A drag stamps again, and the animations advance, at most every GIRL_STEP_MS + 1 ms: true when
// that much has passed between two readings of the millisecond tick count, also across its wrap.
constexpr DWORD GIRL_STEP_MS = 49;
inline bool girl_step_due(DWORD now, DWORD last) { return DWORD(now - last) > GIRL_STEP_MS; }
// Appends an instance at the tail; returns the head.
girl_instance* girl_instance_list_append(girl_instance* list, girl_instance* instance);
// Frees every instance; 1.
int girl_instance_list_free(girl_instance* list);

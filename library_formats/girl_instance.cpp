// Stamp animations: instances of a character's action playing at a point until stamped.
#include "library_formats/girl_instance.h"

#include "platform/crt_random.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <new>

namespace {

// A null clip lets everything through. The comparisons are strict, so rects that only share an
// edge do not meet.
bool meets(const RECT& a, const RECT* clip) {
    return !clip || (a.left < clip->right && a.right > clip->left && a.top < clip->bottom && a.bottom > clip->top);
}

} // namespace

girl_instance* girl_instance_new(const girl_set* set, LONG x, LONG y) {
    // The action indexes the set's fixed arrays below, so it is checked first; a set with no
    // actions fails here as well.
    if (!set || set->current_action < 0 || set->current_action >= set->action_count) return nullptr;
    const int32_t action = set->current_action;
    const int32_t n = set->frame_counts[action];
    if (n < 1) return nullptr;
    void* block = mem_alloc_counted(sizeof(girl_instance));
    if (!block) return nullptr;
    auto* instance = new (block) girl_instance{};
    instance->state = GIRL_RUNNING;
    instance->delay = set->delays[action] < 1 ? 1 : set->delays[action];
    instance->action = action;
    // For n = 5 the remainder is 0 to 4, plus 2 gives 2 to 6, and the cut to n leaves 2 to 5, with
    // 5 coming from two remainders. A single frame draws no random number.
    instance->frame_count = n == 1 ? 1 : std::min(crt_rand() % n + 2, n);
    instance->x = x;
    instance->y = y;
    instance->max_width = set->max_width;
    instance->max_height = set->max_height;
    return instance;
}

void girl_instance_draw(const RECT* clip, const girl_set* set, const girl_instance* instance, dib* target) {
    if (!set || !instance || !target || instance->state == GIRL_STAMPED) return;
    RECT rect;
    girl_frame_rect(set, instance->action, instance->x, instance->y, instance->current_frame, &rect);
    if (!meets(rect, clip)) return;
    girl_draw_frame(set, instance->y, instance->action, target, instance->x, instance->current_frame);
}

int girl_instance_list_tick(girl_instance* list, RECT* out, const girl_set* set) {
    RECT changed{0, 0, 0, 0};
    for (girl_instance* i = list; i; i = i->next) {
        RECT rect;
        // The rect before the step is joined for instances that no longer run too, so their area
        // stays in the result on each tick.
        girl_frame_rect(set, i->action, i->x, i->y, i->current_frame, &rect);
        rect_union_into(&changed, &rect);
        if (i->state != GIRL_RUNNING) continue;
        if (++i->tick >= i->delay) {
            i->tick = 0;
            i->current_frame++;
        }
        // The last frame also gets its full delay: with 2 frames and a delay of 3, frame 1 appears
        // on the third tick and the instance finishes on the sixth, stepped back to frame 1 so
        // that the index stays valid.
        if (i->current_frame >= i->frame_count) {
            i->current_frame = i->frame_count - 1;
            i->state = GIRL_FINISHED;
        }
        girl_frame_rect(set, i->action, i->x, i->y, i->current_frame, &rect);
        rect_union_into(&changed, &rect);
    }
    if (out) *out = changed;
    return list ? 1 : 0;
}

int girl_instance_list_finished(const girl_instance* list) {
    for (; list; list = list->next)
        if (list->state == GIRL_RUNNING) return 0;
    return 1;
}

void girl_instance_list_draw(const girl_instance* list, dib* target, const girl_set* set, const RECT* clip) {
    for (; list; list = list->next) girl_instance_draw(clip, set, list, target);
}

girl_instance* girl_instance_list_append(girl_instance* list, girl_instance* instance) {
    if (!instance) return list;
    if (!list) return instance;
    girl_instance* tail = list;
    while (tail->next) tail = tail->next;
    // List order is drawing order, so a later instance is painted over earlier ones.
    tail->next = instance;
    return list;
}

int girl_instance_list_free(girl_instance* list) {
    while (list) {
        // The link is read before its node is freed.
        girl_instance* next = list->next;
        mem_free_counted(list);
        list = next;
    }
    return 1;
}

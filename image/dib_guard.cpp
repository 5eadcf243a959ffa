// Watched pictures: the table of watches of this thread.
#include "image/dib_guard.h"

#include <algorithm>

namespace {

struct watch_entry {
    const dib* picture;
    dib_watcher watcher;
    void* context;
};

// Empty on every thread but the one that watches layers; a zero count costs a load.
thread_local watch_entry t_watched[DIB_MAX_WATCHED];
thread_local int t_watch_count = 0;

} // namespace

int dib_watch(const dib* picture, dib_watcher watcher, void* context) {
    if (!picture || !watcher) return 0;
    // A picture holds at most one entry, so replacing it here lets dib_unwatch and dib_will_write
    // stop at the first match.
    for (int i = 0; i < t_watch_count; i++)
        if (t_watched[i].picture == picture) {
            t_watched[i] = watch_entry{picture, watcher, context};
            return 1;
        }
    if (t_watch_count == DIB_MAX_WATCHED) return 0;
    t_watched[t_watch_count++] = watch_entry{picture, watcher, context};
    return 1;
}

void dib_unwatch(const dib* picture) {
    for (int i = 0; i < t_watch_count; i++)
        if (t_watched[i].picture == picture) {
            // The last entry moves into the gap, so the entries stay packed from 0 to
            // t_watch_count - 1 as the scans need. Their order may change; a sole entry is just
            // copied onto itself.
            t_watched[i] = t_watched[--t_watch_count];
            return;
        }
}

void dib_will_write(const dib* picture, const RECT* area) {
    if (t_watch_count == 0 || !picture) return;
    for (int i = 0; i < t_watch_count; i++) {
        if (t_watched[i].picture != picture) continue;
        const LONG w = dib_width(picture), h = dib_height(picture);
        RECT r = area ? *area : RECT{0, 0, w, h};
        // Cut to the picture: in one 100 wide, columns -5 to 20 become 0 to 20. An area wholly
        // outside ends up empty and is not reported.
        r = RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, w),
                 std::min<LONG>(r.bottom, h)};
        if (r.left < r.right && r.top < r.bottom) t_watched[i].watcher(t_watched[i].context, r);
        return;
    }
}

/*
 * Edits a poly-Bezier outline held in a fixed array and answers hit tests on its points and
 * handles. Adding and closing both go through append, which keeps the count at 0 or one more than
 * a multiple of 3. The handle functions rely on that layout and on node_of, which turns down a
 * selection that no longer fits the count.
 */
#include "panels/widgets/bezier_points.h"

namespace {

bool inside(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The selected node, when it is an anchor past the first one that exists.
int node_of(const bezier_outline* o) {
    if (!o || o->selected_node < 1 || 3 * o->selected_node >= o->count) return -1;
    return o->selected_node;
}

void append(bezier_outline* o, LONG x, LONG y) {
    if (o->count == 0) {
        o->points[o->count++] = POINT{x, y};
        return;
    }
    const POINT a = o->points[o->count - 1];
    // From (0, 0) to (30, 60) the control points are (10, 20) and (20, 40), so a new segment
    // starts out straight.
    o->points[o->count++] = POINT{(x + 2 * a.x) / 3, (y + 2 * a.y) / 3};
    o->points[o->count++] = POINT{(a.x + 2 * x) / 3, (a.y + 2 * y) / 3};
    o->points[o->count++] = POINT{x, y};
}

} // namespace

int bezier_add_point(bezier_outline* o, LONG x, LONG y) {
    // The last accepted add goes from 1993 to 1996 points, which leaves room for the three of a
    // closing segment.
    if (!o || o->count > bezier_outline::most_before_add) return 0;
    append(o, x, y);
    return 1;
}

void bezier_clear_points(bezier_outline* o) {
    if (o) o->count = 0;
}

void bezier_close_outline(bezier_outline* o) {
    if (!o || o->count < 2 || o->count + 3 > bezier_outline::capacity) return;
    const POINT first = o->points[0], last = o->points[o->count - 1];
    // An outline already back at its start gets no second, zero-length segment.
    if (first.x == last.x && first.y == last.y) return;
    append(o, first.x, first.y);
}

POINT bezier_handle_point(const bezier_outline* o, int side) {
    const int c = node_of(o);
    if (c < 0) return POINT{0, 0};
    const POINT handle = o->points[3 * c - 1], anchor = o->points[3 * c];
    // With the anchor at (50, 50), a direct handle at (40, 45) has its mirror at (60, 55).
    return side ? handle : POINT{2 * anchor.x - handle.x, 2 * anchor.y - handle.y};
}

RECT bezier_point_square(const bezier_outline* o, POINT p) {
    const LONG hw = o ? o->square_width / 2 : 0, hh = o ? o->square_height / 2 : 0;
    const LONG w = o ? o->square_width : 0, h = o ? o->square_height : 0;
    // Right and bottom are counted from left and top, so an odd width survives the halving: 7
    // spans p.x - 3 to p.x + 4.
    return RECT{p.x - hw, p.y - hh, p.x - hw + w, p.y - hh + h};
}

void bezier_handle_rect(const bezier_outline* o, RECT* out, int side) {
    if (out) *out = bezier_point_square(o, bezier_handle_point(o, side));
}

int bezier_handle_hit(const bezier_outline* o, int side, LONG x, LONG y) {
    // Without this test the (0, 0) returned for a missing node would count as a handle near the
    // origin.
    if (node_of(o) < 0) return 0;
    return inside(bezier_point_square(o, bezier_handle_point(o, side)), x, y) ? 1 : 0;
}

int bezier_hit_point(const bezier_outline* o, int index, LONG x, LONG y) {
    if (!o || index < 0 || index >= o->count) return 0;
    return inside(bezier_point_square(o, o->points[index]), x, y) ? 1 : 0;
}

void bezier_drag_handle(bezier_outline* o, int side, LONG x, LONG y) {
    const int c = node_of(o);
    if (c < 0) return;
    const POINT anchor = o->points[3 * c];
    const POINT target = side ? POINT{x, y} : POINT{2 * anchor.x - x, 2 * anchor.y - y};
    // node_of grants only nodes from 1 up, so the previous anchor exists.
    const POINT previous = o->points[3 * c - 3];
    o->points[3 * c - 1] = target;
    o->points[3 * c - 2] = POINT{(previous.x + target.x) / 2, (previous.y + target.y) / 2};
}

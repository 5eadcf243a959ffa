/*
 * Stores a chain of cubic segments as one flat point array and answers questions about it. Adding
 * an anchor appends three points at once, which keeps the 3n + 1 layout that the handle arithmetic
 * depends on. Handle squares are not stored but worked out from the selected anchor on each call,
 * and both the hit test and the outline use that same calculation.
 */
#include "panels/draw/bezier_points.h"

#include "platform/window/win_window.h"
#include "program/records/env_record.h"

#include <algorithm>

namespace {

// An add may write three points, so the limit leaves room for them. Counts run 1, 4, 7 and so on:
// the last add goes from 1993 to 1996, within the 2000 slots.
constexpr int32_t max_before_add = 1994;

// Halves are whole numbers: width 8 around x = 10 spans 6 to 14, while width 7 spans only 7 to 13.
RECT square_round(const bezier_points* b, POINT p) {
    const LONG w = b->handle_width / 2, h = b->handle_height / 2;
    return RECT{p.x - w, p.y - h, p.x + w, p.y + h};
}

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

} // namespace

int bezier_handle_size() { return g_env.page_default > 0 ? g_env.page_default : 8; }

void bezier_add_point(bezier_points* b, int built, int x, int y) {
    if (!built || b->count > max_before_add) return;
    if (b->count <= 0) {
        b->points[0] = POINT{x, y};
        b->count = 1;
        return;
    }
    const POINT last = b->points[b->count - 1];
    // From (0, 0) to (30, 60) the control points are (10, 20) and (20, 40). Integer division drops
    // any fraction.
    b->points[b->count] = POINT{(x + 2 * last.x) / 3, (y + 2 * last.y) / 3};
    b->points[b->count + 1] = POINT{(last.x + 2 * x) / 3, (last.y + 2 * y) / 3};
    b->points[b->count + 2] = POINT{x, y};
    b->count += 3;
}

void bezier_clear_points(bezier_points* b, int built) {
    // Only the count is reset; mode, current and the old coordinates keep their values.
    if (built) b->count = 0;
}

POINT bezier_handle_point(const bezier_points* b, int side) {
    const int anchor = b->current;
    // Anchor 0 has no incoming control point, and the second test keeps an outdated selection from
    // reading past the stored points.
    if (anchor < 1 || 3 * anchor >= b->count) return POINT{0, 0};
    const POINT a = b->points[3 * anchor], control = b->points[3 * anchor - 1];
    if (side == 1) return control;
    // With the anchor at (50, 50) and the control point at (40, 45), the mirrored handle is at
    // (60, 55).
    return POINT{2 * a.x - control.x, 2 * a.y - control.y};
}

RECT bezier_handle_rect(const bezier_points* b, int built, int side) {
    if (!built) return RECT{0, 0, 0, 0};
    return square_round(b, bezier_handle_point(b, side));
}

int bezier_handle_hit(const bezier_points* b, int built, int side, int x, int y) {
    return built && inside(bezier_handle_rect(b, built, side), x, y) ? 1 : 0;
}

int bezier_hit_point(const bezier_points* b, int built, int i, int x, int y) {
    if (!built || i < 0 || i >= b->count) return 0;
    return inside(square_round(b, b->points[i]), x, y) ? 1 : 0;
}

RECT bezier_outline_rect(const bezier_points* b, int built) {
    if (!built || b->count <= 0) return RECT{0, 0, 0, 0};
    RECT r{b->points[0].x, b->points[0].y, b->points[0].x, b->points[0].y};
    for (int i = 1; i < b->count; ++i) {
        r.left = std::min(r.left, b->points[i].x);
        r.top = std::min(r.top, b->points[i].y);
        r.right = std::max(r.right, b->points[i].x);
        r.bottom = std::max(r.bottom, b->points[i].y);
    }
    // Handles 8 wide give a margin of 5, so the square around an outermost point fits inside with
    // a pixel to spare.
    const LONG gx = b->handle_width / 2 + 1, gy = b->handle_height / 2 + 1;
    r = RECT{r.left - gx, r.top - gy, r.right + gx, r.bottom + gy};
    // Compares by order, so BEZIER_DRAGGING is included. The handles can lie far outside the box
    // of the points and have to be joined in separately.
    if (b->mode >= BEZIER_SELECTED) {
        for (int side = 0; side < 2; ++side) {
            const RECT h = bezier_handle_rect(b, built, side);
            UnionRect(&r, &r, &h);
        }
    }
    return r;
}

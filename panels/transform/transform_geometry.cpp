/*
 * Turns pointer positions into preview corners, swept angles and sizes for the transform pages.
 * The preview functions work on a view rectangle, while swept_angle and scale_size take a centre
 * and points in the same coordinates. Differences are taken in 64 bits and corners saturate on the
 * way back to LONG. The functions keep no state, so they can be called in any order.
 */
#include "panels/transform/transform_geometry.h"

#include "image/dib_core.h"
#include "image/dib_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The pi the program converts radians to degrees with.
constexpr double pi_single = 3.1415925;

int64_t half(int64_t v) { return v / 2; }

// vec_angle takes 32-bit integers; far positions keep their direction when scaled down.
float direction(int64_t dx, int64_t dy) {
    // Halving both parts together keeps their ratio: (3000000000, 1000) becomes (750000000, 250)
    // after two rounds.
    while (dx > INT_MAX / 2 || dx < INT_MIN / 2 || dy > INT_MAX / 2 || dy < INT_MIN / 2) {
        dx /= 2;
        dy /= 2;
    }
    return vec_angle(int(dx), int(dy));
}

} // namespace

LONG saturate_long(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : LONG(value);
}

preview_corners move_preview(const RECT& v, POINT press, POINT current) {
    const int64_t dx = int64_t(current.x) - press.x, dy = int64_t(current.y) - press.y;
    // Sizes are rebuilt from truncated halves, so an odd width loses a pixel: 101 gives hw 50 and
    // a preview 100 wide.
    const int64_t hw = half(int64_t(v.right) - v.left), hh = half(int64_t(v.bottom) - v.top);
    const int64_t left = v.left + dx, top = v.top + dy, right = left + 2 * hw, bottom = top + 2 * hh;
    preview_corners out;
    out.corner[0] = POINT{saturate_long(left), saturate_long(top)};
    out.corner[1] = POINT{saturate_long(right), saturate_long(top)};
    out.corner[2] = POINT{saturate_long(right), saturate_long(bottom)};
    out.corner[3] = POINT{saturate_long(left), saturate_long(bottom)};
    return out;
}

preview_corners rotate_preview(const RECT& v, POINT press, POINT current) {
    const int64_t w = int64_t(v.right) - v.left, h = int64_t(v.bottom) - v.top;
    const int64_t hw = half(w), hh = half(h);
    const int64_t cxv = half(int64_t(v.left) + v.right), cyv = half(int64_t(v.top) + v.bottom);
    // The y differences are reversed because view y points down while the angles count
    // counter-clockwise.
    const float delta = direction(current.x - cxv, cyv - current.y) - direction(press.x - cxv, cyv - press.y);
    // Half the diagonal: the distance from the centre at which the corners circle.
    const float r = 0.5f * std::sqrt(float(w) * float(w) + float(h) * float(h));
    const int64_t offsets[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    preview_corners out;
    for (int k = 0; k < 4; ++k) {
        const float a = direction(offsets[k][0], -offsets[k][1]) + delta;
        const int64_t x = v.left + hw + int64_t(std::cos(a) * r);
        const int64_t y = v.top + hh - int64_t(std::sin(a) * r);
        out.corner[k] = POINT{saturate_long(x), saturate_long(y)};
    }
    return out;
}

int scale_preview(const RECT& v, POINT press, POINT current, preview_corners* out) {
    const int64_t dx = int64_t(current.x) - press.x, dy = int64_t(current.y) - press.y;
    const int64_t hw = half(int64_t(v.right) - v.left), hh = half(int64_t(v.bottom) - v.top);
    // Each side moves by the displacement, so the width becomes 2 * hw + 2 * dx. With hw 50, dx
    // -49 still leaves 2, while -50 leaves nothing and is refused.
    if (!(dx > -hw && dy < hh)) return 0;
    const int64_t left = v.left - dx, top = v.top + dy, right = v.left + 2 * hw + dx, bottom = v.top + 2 * hh - dy;
    if (out) {
        out->corner[0] = POINT{saturate_long(left), saturate_long(top)};
        out->corner[1] = POINT{saturate_long(right), saturate_long(top)};
        out->corner[2] = POINT{saturate_long(right), saturate_long(bottom)};
        out->corner[3] = POINT{saturate_long(left), saturate_long(bottom)};
    }
    return 1;
}

RECT preview_bounds(const preview_corners& c) {
    LONG l = c.corner[0].x, t = c.corner[0].y, r = l, b = t;
    for (const POINT& p : c.corner) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    return RECT{saturate_long(int64_t(l) - 1), saturate_long(int64_t(t) - 1), saturate_long(int64_t(r) + 1),
                saturate_long(int64_t(b) + 1)};
}

float swept_angle(LONG cx, LONG cy, POINT p, POINT q) {
    return direction(int64_t(q.x) - cx, int64_t(cy) - q.y) - direction(int64_t(p.x) - cx, int64_t(cy) - p.y);
}

int rotation_degrees(float angle) {
    // pi_single lies slightly below pi, so an angle one float step short of a quarter turn still
    // yields 90 instead of truncating to 89.
    const double degrees = double(angle) * 180.0 / pi_single;
    return int(std::trunc(degrees));
}

int scale_size(LONG cx, LONG cy, POINT q, LONG* width, LONG* height) {
    // Doubling makes both sizes even, so a lifted width of 61 cannot be reached again by dragging.
    const int64_t w = 2 * (int64_t(q.x) - cx), h = 2 * (int64_t(cy) - q.y);
    // The side limits are tested on the 64-bit values before they are narrowed to LONG.
    if (w <= 0 || h <= 0 || w > DIB_MAX_SIDE || h > DIB_MAX_SIDE || !dib_size_allowed(LONG(w), LONG(h), 24)) return 0;
    if (width) *width = LONG(w);
    if (height) *height = LONG(h);
    return 1;
}

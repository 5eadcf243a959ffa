/*
 * Turns a press point and a pointer into the points of a drag shape, and a computed shape into the
 * screen area its rubber band covers. The shape number decides what the points mean, and a
 * draw_shape does not carry that number, so draw_shape_rect must be given the one used in
 * draw_shape_compute. Nothing is kept between calls.
 */
#include "panels/draw/draw_shape.h"

#include "panels/select/selection_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The triangle, star and hexagon: the selection page's figures for the same drag, closed on
// their first vertex.
void regular(const regular_figure& figure, POINT press, POINT pointer, draw_shape* out) {
    regular_figure_points(figure, press, pointer, out->points);
    // The closing point takes the slot after the last vertex, so a figure can have at most 10
    // vertices in the 11 slots.
    out->points[figure.vertices] = out->points[0];
    out->count = figure.vertices + 1;
}

} // namespace

int draw_shape_compute(int shape, POINT press, POINT pointer, int constrain, draw_shape* out) {
    *out = draw_shape{};
    const LONG x0 = press.x, y0 = press.y;
    LONG dx = pointer.x - x0, dy = pointer.y - y0;
    switch (shape) {
    case DRAW_SHAPE_LINE:
        out->points[0] = press;
        out->points[1] = pointer;
        // The longer axis wins and a tie goes horizontal: press (10, 10) and pointer (40, 25) end
        // the line at (40, 10).
        if (constrain) out->points[1] = std::labs(dx) < std::labs(dy) ? POINT{x0, pointer.y} : POINT{pointer.x, y0};
        out->count = 2;
        return 1;
    case DRAW_SHAPE_RECTANGLE:
        if (constrain) {
            const LONG side = std::min(std::labs(dx), std::labs(dy));
            // The shorter side is used with the signs kept, so the square stays on the pointer's
            // side: -30, 20 becomes -20, 20.
            dx = dx < 0 ? -side : side;
            dy = dy < 0 ? -side : side;
        }
        out->points[0] = POINT{x0, y0};
        out->points[1] = POINT{x0 + dx, y0};
        out->points[2] = POINT{x0 + dx, y0 + dy};
        out->points[3] = POINT{x0, y0 + dy};
        out->points[4] = POINT{x0, y0};
        out->count = 5;
        return 1;
    case DRAW_SHAPE_ELLIPSE: {
        LONG rx = std::labs(dx), ry = std::labs(dy);
        if (constrain) rx = ry = std::min(rx, ry);
        out->points[0] = press;
        out->points[1] = POINT{rx, ry};
        out->count = 2;
        return 1;
    }
    case DRAW_SHAPE_TRIANGLE: regular(REGULAR_TRIANGLE, press, pointer, out); return 1;
    case DRAW_SHAPE_STAR: regular(REGULAR_STAR, press, pointer, out); return 1;
    case DRAW_SHAPE_HEXAGON: regular(REGULAR_HEXAGON, press, pointer, out); return 1;
    case DRAW_SHAPE_ROUND_RECT: {
        // A quarter of the smaller half size, rounded down: 40 by 22 gives 5, and a half size
        // under 4 gives 0.
        const LONG w = std::labs(dx), h = std::labs(dy), r = std::min(w / 4, h / 4);
        out->points[0] = press;
        out->points[1] = POINT{w, h};
        out->points[2] = POINT{r, r};
        out->count = 3;
        return 1;
    }
    default: return 0;
    }
}

RECT draw_shape_rect(int shape, const draw_shape& s) {
    if (s.count <= 0) return RECT{0, 0, 0, 0};
    RECT r;
    const POINT c = s.points[0];
    if (shape == DRAW_SHAPE_ELLIPSE) {
        r = RECT{c.x - s.points[1].x, c.y - s.points[1].y, c.x + s.points[1].x, c.y + s.points[1].y};
    } else if (shape == DRAW_SHAPE_ROUND_RECT) {
        const LONG w = s.points[1].x, h = s.points[1].y, radius = s.points[2].x;
        // The radius counts outside the half sizes: w 40 with radius 5 reaches 45 from the centre.
        r = RECT{c.x - w - radius, c.y - h - radius, c.x + w + radius, c.y + h + radius};
    } else {
        r = RECT{c.x, c.y, c.x, c.y};
        for (int i = 1; i < s.count; ++i) {
            r.left = std::min(r.left, s.points[i].x);
            r.top = std::min(r.top, s.points[i].y);
            r.right = std::max(r.right, s.points[i].x);
            r.bottom = std::max(r.bottom, s.points[i].y);
        }
    }
    return RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
}

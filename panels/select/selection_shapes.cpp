/*
 * Turns a drag from s to c, or a collected lasso, into one selection_shape, from which the region,
 * the preview's rectangle and its drawing are derived. selection_shape_points must fill the record
 * first; the functions that take it yield nothing while exists is 0. The item decides which fields
 * count: the outlines use points and count, the ellipse and rounded rectangle their centre and
 * radii.
 */
#include "panels/select/selection_shapes.h"

#include "document/view/dib_preview.h"
#include "image/dib_geometry.h"
#include "image/regions/rgn_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int preview_margin = 2;

// A vertex at a distance and angle from the centre, truncated toward zero.
POINT vertex(POINT s, double r, double angle) {
    // The sine is subtracted because y grows downward in the view while the angle turns
    // counterclockwise: from (100, 100) with r = 10, an angle of pi / 2 gives (100, 90).
    return POINT{LONG(double(s.x) + r * std::cos(angle)), LONG(double(s.y) - r * std::sin(angle))};
}

void figure_shape(const regular_figure& figure, POINT s, POINT c, selection_shape* out) {
    regular_figure_points(figure, s, c, out->points);
    out->count = figure.vertices;
}

} // namespace

void regular_figure_points(const regular_figure& figure, POINT s, POINT c, POINT* out) {
    const double dx = double(c.x) - double(s.x), dy = double(c.y) - double(s.y);
    const double r = std::sqrt(dx * dx + dy * dy);
    // The y difference is passed flipped to match the subtraction in vertex, so that the first
    // vertex lands under the pointer.
    double angle = double(vec_angle(int(c.x - s.x), int(s.y - c.y)));
    for (int k = 0; k < figure.vertices; ++k) {
        // In a star the radius alternates: with r = 40 the even vertices lie at 40 and the odd
        // ones at 20.
        out[k] = vertex(s, figure.star && (k & 1) ? r * 0.5 : r, angle);
        angle += figure.step;
    }
}

void selection_shape_points(int item, POINT s, POINT c, bool constrain, const POINT* lasso, int lasso_count,
                            selection_shape* out) {
    if (!out) return;
    out->item = item;
    out->exists = 0;
    out->count = 0;
    out->cx = out->cy = out->rx = out->ry = out->corner = 0;
    // The lasso is settled before c is compared with s, because a loop that ends where it began is
    // still a shape.
    if (item == SELECTION_LASSO) {
        // Cut to what points can hold: of 2500 positions the first 2000 are kept. A null list
        // gives n = 0, and the copy below is then empty.
        const int n = lasso && lasso_count > 0 ? std::min(lasso_count, selection_shape::most_points) : 0;
        std::copy(lasso, lasso + n, out->points);
        out->count = n;
        out->exists = n > 0 ? 1 : 0;
        return;
    }
    if (c.x == s.x && c.y == s.y) return;
    LONG dx = c.x - s.x, dy = c.y - s.y;
    const LONG adx = std::labs(dx), ady = std::labs(dy);
    switch (item) {
    case SELECTION_RECT:
        if (constrain) {
            // The shorter side wins and each direction keeps its sign: a drag of (-30, 50) becomes
            // (-30, 30).
            const LONG m = std::min(adx, ady);
            dx = dx < 0 ? -m : m;
            dy = dy < 0 ? -m : m;
        }
        out->points[0] = POINT{s.x, s.y};
        out->points[1] = POINT{s.x + dx, s.y};
        out->points[2] = POINT{s.x + dx, s.y + dy};
        out->points[3] = POINT{s.x, s.y + dy};
        out->count = 4;
        break;
    case SELECTION_ELLIPSE:
        // Here s is the centre, not a corner, and the drag gives the radii: (30, -20) makes rx 30
        // and ry 20, or 20 for both when constrained.
        out->cx = s.x;
        out->cy = s.y;
        out->rx = constrain ? std::min(adx, ady) : adx;
        out->ry = constrain ? std::min(adx, ady) : ady;
        break;
    case SELECTION_TRIANGLE: figure_shape(REGULAR_TRIANGLE, s, c, out); break;
    case SELECTION_STAR: figure_shape(REGULAR_STAR, s, c, out); break;
    case SELECTION_HEXAGON: figure_shape(REGULAR_HEXAGON, s, c, out); break;
    case SELECTION_ROUND_RECT:
        out->cx = s.x;
        out->cy = s.y;
        out->rx = adx;
        out->ry = ady;
        // A quarter of the shorter radius in whole numbers: radii 40 and 22 give min(10, 5) = 5,
        // and a radius below 4 gives 0.
        out->corner = std::min(adx / 4, ady / 4);
        break;
    // An unknown item leaves with exists still 0 from the start of the function.
    default: return;
    }
    out->exists = 1;
}

rgn* selection_shape_region(const selection_shape& shape) {
    if (!shape.exists) return nullptr;
    switch (shape.item) {
    case SELECTION_RECT:
        // Points 0 and 2 are opposite corners, passed as the x pair and then the y pair. They are
        // not sorted: after a drag to the left or up, the first of a pair is the larger.
        return rgn_create_rect(shape.points[0].x, shape.points[2].x, shape.points[0].y, shape.points[2].y);
    case SELECTION_ELLIPSE: return rgn_create_ellipse(shape.cx, shape.cy, shape.rx, shape.ry);
    case SELECTION_ROUND_RECT: return rgn_create_round_rect(shape.corner, shape.cx, shape.cy, shape.rx, shape.ry);
    case SELECTION_TRIANGLE:
    case SELECTION_STAR:
    case SELECTION_HEXAGON:
    // Fewer than three points enclose no area, so a lasso of two points has a preview but no
    // region.
    case SELECTION_LASSO: return shape.count >= 3 ? rgn_create_polygon(shape.points, shape.count) : nullptr;
    default: return nullptr;
    }
}

RECT selection_shape_preview_rect(const selection_shape& shape) {
    if (!shape.exists) return RECT{0, 0, 0, 0};
    RECT r;
    if (shape.item == SELECTION_ELLIPSE || shape.item == SELECTION_ROUND_RECT) {
        // The rounded rectangle reaches beyond its radii by the corner: with cx 100, rx 40 and
        // corner 5 it spans 55..145, and 53..147 with the margin.
        const LONG grow = shape.item == SELECTION_ROUND_RECT ? shape.corner : 0;
        r = RECT{shape.cx - shape.rx - grow, shape.cy - shape.ry - grow, shape.cx + shape.rx + grow,
                 shape.cy + shape.ry + grow};
    } else {
        if (shape.count < 1) return RECT{0, 0, 0, 0};
        r = RECT{shape.points[0].x, shape.points[0].y, shape.points[0].x, shape.points[0].y};
        for (int k = 1; k < shape.count; ++k) {
            r.left = std::min(r.left, shape.points[k].x);
            r.top = std::min(r.top, shape.points[k].y);
            r.right = std::max(r.right, shape.points[k].x);
            r.bottom = std::max(r.bottom, shape.points[k].y);
        }
    }
    return RECT{r.left - preview_margin, r.top - preview_margin, r.right + preview_margin, r.bottom + preview_margin};
}

void selection_shape_draw_preview(dib* target, const selection_shape& shape) {
    if (!target || !shape.exists) return;
    switch (shape.item) {
    case SELECTION_ELLIPSE: dib_draw_ellipse_outline_inverted(target, shape.cx, shape.cy, shape.rx, shape.ry); return;
    case SELECTION_ROUND_RECT:
        dib_draw_round_rect_outline_inverted(target, shape.corner, shape.cx, shape.cy, shape.rx, shape.ry);
        return;
    case SELECTION_LASSO:
        // Stops one point early to leave the line open; a single point draws nothing.
        for (int k = 0; k + 1 < shape.count; ++k)
            dib_draw_line_inverted(target, shape.points[k].x, shape.points[k].y, shape.points[k + 1].x,
                                   shape.points[k + 1].y);
        return;
    default:
        for (int k = 0; k < shape.count; ++k) {
            // The modulo joins the last point to the first: with four points, k = 3 draws from 3
            // to 0.
            const POINT a = shape.points[k], b = shape.points[(k + 1) % shape.count];
            dib_draw_line_inverted(target, a.x, a.y, b.x, b.y);
        }
    }
}

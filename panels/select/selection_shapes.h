#pragma once
#include "platform/win_types.h"

struct dib;
struct rgn;

// The shapes of the selection page, from the press S to the pointer C in view coordinates:
// item 1 rectangle, 2 ellipse, 3 triangle, 4 star, 5 hexagon, 6 rounded rectangle, 8 free lasso
// (the pointer positions collected). The triangle, star and hexagon are regular figures about S
// with one vertex under the pointer.
struct selection_shape {
    static constexpr int most_points = 2000;

    int32_t item = 0;
    int32_t exists = 0;
    // Rectangle, triangle, star, hexagon, lasso: the outline.
    int32_t count = 0;
    POINT points[most_points] = {};
    // Ellipse and rounded rectangle: centre, radii (half sizes) and corner radius.
    LONG cx = 0, cy = 0, rx = 0, ry = 0, corner = 0;
};

// Items of the shape page.
constexpr int SELECTION_RECT = 1;
constexpr int SELECTION_ELLIPSE = 2;
constexpr int SELECTION_TRIANGLE = 3;
constexpr int SELECTION_STAR = 4;
constexpr int SELECTION_HEXAGON = 5;
constexpr int SELECTION_ROUND_RECT = 6;
constexpr int SELECTION_LASSO = 8;

// The regular figures: their vertex count, the angle between vertices (the single-precision
// values of 2 pi / 3, pi / 5 and pi / 3 taken with pi = 3.1415925, used in double precision) and
// whether every odd vertex lies at half the radius (the star's inner points).
struct regular_figure {
    int vertices;
    double step;
    bool star;
};
constexpr regular_figure REGULAR_TRIANGLE{3, 2.0943949222564697, false};
constexpr regular_figure REGULAR_STAR{10, 0.6283184885978699, true};
constexpr regular_figure REGULAR_HEXAGON{6, 1.0471974611282349, false};
// The vertices of a regular figure about the press s with the first one under the pointer c,
// the angle summed step by step, coordinates truncated toward zero; the selection's and the
// draw tool's figures alike. Writes figure.vertices points.
void regular_figure_points(const regular_figure& figure, POINT s, POINT c, POINT* out);

// Computes the shape into out (exists 0 when there is none: C equal to S, except for the
// lasso). constrain (Ctrl) makes the rectangle a square and the ellipse a circle. The lasso
// takes its points from the list given.
void selection_shape_points(int item, POINT s, POINT c, bool constrain, const POINT* lasso, int lasso_count,
                            selection_shape* out);
// The shape as a region in view coordinates, or null (no shape, or too small to make one).
rgn* selection_shape_region(const selection_shape& shape);
// What its preview covers, grown by 2 pixels on each side; empty without a shape.
RECT selection_shape_preview_rect(const selection_shape& shape);
// Draws the preview into the view picture with inverted ink: the closed polygon, the ellipse's
// or rounded rectangle's border, or the lasso's open polyline.
void selection_shape_draw_preview(dib* target, const selection_shape& shape);

/*
 * Draws small icons with cairo, looked up by name. draw_glyph finds the name in a static table of
 * drawing functions, maps a unit box centred on the origin to the requested centre and size,
 * starts with an empty path and runs the function. Those functions build paths and finish them
 * with stroke, with a fill, or with a clip painted at partial opacity; chevron, triangle,
 * curved_arrow and arrow_head are shared between several icons. No colour is set here, so icons
 * come out in whatever source the caller has set. State that a drawing function leaves changed is
 * undone by the restore in draw_glyph.
 */
#include "tools/artgen/art_glyphs.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr double k_pi = 3.14159265358979323846;

// Every glyph is drawn in a unit box from -0.5 to 0.5; strokes use round ends and joins.
void stroke(cairo_t* cr, double width) {
    // Widths are in unit-box terms and grow with the icon: 0.16 at size 20 is 3.2 pixels. The
    // stroke covers the whole current path and clears it, so parts that need different widths are
    // stroked one after another.
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void chevron(cairo_t* cr, double angle) {
    // The shape points up, and angle turns it clockwise because y grows downwards: pi / 2 moves
    // the tip from (0, -0.15) to (0.15, 0), pointing right. The rotation is still in force on
    // return and is undone by draw_glyph.
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -0.3, 0.15);
    cairo_line_to(cr, 0, -0.15);
    cairo_line_to(cr, 0.3, 0.15);
    stroke(cr, 0.16);
}

void triangle(cairo_t* cr, double angle) {
    // Turns by the same rule as chevron, but the shape is closed and filled.
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -0.32, 0.2);
    cairo_line_to(cr, 0, -0.24);
    cairo_line_to(cr, 0.32, 0.2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void arrow_head(cairo_t* cr, double x, double y, double angle, double len) {
    // angle is the direction the head points in. The barbs leave the tip at angle plus and minus
    // 2.5 radians, about 143 degrees, so they sweep back: angle 0 and len 0.3 put them 0.24 behind
    // the tip and 0.18 to either side. The stroke at the end would also take in a path still
    // pending at the caller, at width 0.11, which is why shafts are stroked before this is called.
    cairo_move_to(cr, x + len * std::cos(angle + 2.5), y + len * std::sin(angle + 2.5));
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x + len * std::cos(angle - 2.5), y + len * std::sin(angle - 2.5));
    stroke(cr, 0.11);
}

void curved_arrow(cairo_t* cr, bool mirrored) {
    // A negative x scale mirrors what follows, head included, and so turns the undo arrow into the
    // redo arrow.
    if (mirrored) cairo_scale(cr, -1, 1);
    // A hook that bends back to the left: the undo arrow.
    cairo_move_to(cr, 0.34, 0.3);
    cairo_curve_to(cr, 0.4, -0.05, 0.15, -0.2, -0.3, -0.12);
    stroke(cr, 0.12);
    // The curve arrives from its last control point heading left and slightly down; pi - 0.15
    // points the head almost the same way.
    arrow_head(cr, -0.3, -0.12, k_pi - 0.15, 0.2);
}

const std::map<std::string, std::function<void(cairo_t*)>>& glyphs() {
    // Built once, on the first call, and kept, so the returned reference stays valid. A new entry
    // may count on an empty path and the unit box, and may leave caps, dashes or a rotation
    // changed, because draw_glyph cleans up around it.
    static const std::map<std::string, std::function<void(cairo_t*)>> table = {
        {"up", [](cairo_t* cr) { chevron(cr, 0); }},
        {"right", [](cairo_t* cr) { chevron(cr, k_pi / 2); }},
        {"down", [](cairo_t* cr) { chevron(cr, k_pi); }},
        {"left", [](cairo_t* cr) { chevron(cr, -k_pi / 2); }},
        {"downleft",
         [](cairo_t* cr) {
             // The shaft stops at (-0.2, 0.2), short of the tip at (-0.24, 0.24), so that its wide
             // round end does not stick out past the head. With y growing downwards, 3 pi / 4 is
             // down and to the left.
             cairo_move_to(cr, 0.26, -0.26);
             cairo_line_to(cr, -0.2, 0.2);
             stroke(cr, 0.13);
             arrow_head(cr, -0.24, 0.24, 3 * k_pi / 4, 0.3);
         }},
        {"upright",
         [](cairo_t* cr) {
             // The downleft arrow turned by half a turn: the coordinates are negated and the angle
             // becomes -pi / 4.
             cairo_move_to(cr, -0.26, 0.26);
             cairo_line_to(cr, 0.2, -0.2);
             stroke(cr, 0.13);
             arrow_head(cr, 0.24, -0.24, -k_pi / 4, 0.3);
         }},
        {"tri_up", [](cairo_t* cr) { triangle(cr, 0); }},
        {"tri_right", [](cairo_t* cr) { triangle(cr, k_pi / 2); }},
        {"tri_down", [](cairo_t* cr) { triangle(cr, k_pi); }},
        {"tri_left", [](cairo_t* cr) { triangle(cr, -k_pi / 2); }},
        {"close",
         [](cairo_t* cr) {
             // The second move_to starts a separate bar, so both diagonals go into one stroke
             // without a line between their ends.
             cairo_move_to(cr, -0.25, -0.25);
             cairo_line_to(cr, 0.25, 0.25);
             cairo_move_to(cr, 0.25, -0.25);
             cairo_line_to(cr, -0.25, 0.25);
             stroke(cr, 0.14);
         }},
        {"cross",
         [](cairo_t* cr) {
             // The same figure as close, with longer and thicker bars.
             cairo_move_to(cr, -0.28, -0.28);
             cairo_line_to(cr, 0.28, 0.28);
             cairo_move_to(cr, 0.28, -0.28);
             cairo_line_to(cr, -0.28, 0.28);
             stroke(cr, 0.17);
         }},
        {"min",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.25, 0.2);
             cairo_line_to(cr, 0.25, 0.2);
             stroke(cr, 0.14);
         }},
        {"switch",
         [](cairo_t* cr) {
             // The second outline stays open: it starts on the rectangle's top edge at y = -0.1
             // and ends on its right edge at x = 0.1, so it looks like a window partly hidden
             // behind the first.
             cairo_rectangle(cr, -0.28, -0.1, 0.38, 0.34);
             cairo_move_to(cr, -0.12, -0.1);
             cairo_line_to(cr, -0.12, -0.27);
             cairo_line_to(cr, 0.28, -0.27);
             cairo_line_to(cr, 0.28, 0.08);
             cairo_line_to(cr, 0.1, 0.08);
             stroke(cr, 0.09);
         }},
        {"check",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.3, 0.02);
             cairo_line_to(cr, -0.08, 0.24);
             cairo_line_to(cr, 0.3, -0.24);
             stroke(cr, 0.17);
         }},
        {"plus",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.28, 0);
             cairo_line_to(cr, 0.28, 0);
             cairo_move_to(cr, 0, -0.28);
             cairo_line_to(cr, 0, 0.28);
             stroke(cr, 0.15);
         }},
        {"minus",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.28, 0);
             cairo_line_to(cr, 0.28, 0);
             stroke(cr, 0.15);
         }},
        {"dot",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, 0, 0.16, 0, 2 * k_pi);
             cairo_fill(cr);
         }},
        {"undo", [](cairo_t* cr) { curved_arrow(cr, false); }},
        {"redo", [](cairo_t* cr) { curved_arrow(cr, true); }},
        {"move",
         [](cairo_t* cr) {
             // One arm per quarter turn. The shaft is stroked at its own width before arrow_head
             // adds a tip 0.02 further out.
             for (int i = 0; i < 4; ++i) {
                 const double a = i * k_pi / 2;
                 cairo_move_to(cr, 0, 0);
                 cairo_line_to(cr, 0.36 * std::cos(a), 0.36 * std::sin(a));
                 stroke(cr, 0.09);
                 arrow_head(cr, 0.38 * std::cos(a), 0.38 * std::sin(a), a, 0.14);
             }
         }},
        {"rotate",
         [](cairo_t* cr) {
             // The arc runs clockwise from -63 to 225 degrees, which leaves a gap at the top.
             cairo_arc(cr, 0, 0, 0.28, -k_pi * 0.35, k_pi * 1.25);
             stroke(cr, 0.1);
             // The head sits on the arc's start. Adding pi / 2 gives the clockwise tangent there
             // and the further pi reverses it, so the arrow points anticlockwise, away from the
             // arc.
             arrow_head(cr, 0.28 * std::cos(-k_pi * 0.35), 0.28 * std::sin(-k_pi * 0.35),
                        -k_pi * 0.35 + k_pi / 2 + k_pi, 0.16);
         }},
        {"scale",
         [](cairo_t* cr) {
             cairo_arc(cr, -0.07, -0.07, 0.2, 0, 2 * k_pi);
             stroke(cr, 0.09);
             // The handle starts 0.15 from the lens centre on both axes, about 0.21 in all, right
             // on the ring of radius 0.2, so the two strokes meet.
             cairo_move_to(cr, 0.08, 0.08);
             cairo_line_to(cr, 0.32, 0.32);
             stroke(cr, 0.14);
             cairo_move_to(cr, -0.16, -0.07);
             cairo_line_to(cr, 0.02, -0.07);
             cairo_move_to(cr, -0.07, -0.16);
             cairo_line_to(cr, -0.07, 0.02);
             stroke(cr, 0.06);
         }},
        {"fit",
         [](cairo_t* cr) {
             // The sign pairs mirror one corner bracket into four: {-1, -1} gives the points
             // (-0.32, -0.12), (-0.32, -0.32) and (-0.12, -0.32).
             const double s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
             for (const auto& c : s) {
                 cairo_move_to(cr, c[0] * 0.32, c[1] * 0.12);
                 cairo_line_to(cr, c[0] * 0.32, c[1] * 0.32);
                 cairo_line_to(cr, c[0] * 0.12, c[1] * 0.32);
             }
             // One stroke serves the four brackets; the move_to in the loop keeps them apart.
             stroke(cr, 0.09);
             cairo_rectangle(cr, -0.12, -0.12, 0.24, 0.24);
             cairo_fill(cr);
         }},
        // Board tabs.
        {"brush",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0.36, -0.36);
             cairo_line_to(cr, -0.02, 0.02);
             stroke(cr, 0.12);
             // The head starts around the lower end of the handle and is filled, so the handle's
             // round end runs into it without a gap.
             cairo_move_to(cr, -0.04, 0.0);
             cairo_curve_to(cr, -0.2, 0.02, -0.26, 0.14, -0.3, 0.36);
             cairo_curve_to(cr, -0.1, 0.32, 0.02, 0.24, 0.0, 0.04);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"sliders",
         [](cairo_t* cr) {
             for (int i = -1; i <= 1; ++i) {
                 cairo_move_to(cr, i * 0.24, -0.36);
                 cairo_line_to(cr, i * 0.24, 0.36);
             }
             stroke(cr, 0.06);
             // Knob heights from the left track to the right one. i runs from -1 to 1, hence the i
             // + 1, and taking off 0.09 and 0.06, half the knob's size, centres it on its track.
             const double knob[3] = {0.12, -0.16, 0.2};
             for (int i = -1; i <= 1; ++i) {
                 cairo_rectangle(cr, i * 0.24 - 0.09, knob[i + 1] - 0.06, 0.18, 0.12);
                 cairo_fill(cr);
             }
         }},
        {"books",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.36, -0.3, 0.16, 0.66);
             cairo_rectangle(cr, -0.14, -0.36, 0.16, 0.72);
             stroke(cr, 0.06);
             // The third book leans, so it is a four-sided path where the other two are plain
             // rectangles.
             cairo_move_to(cr, 0.1, -0.26);
             cairo_line_to(cr, 0.26, -0.3);
             cairo_line_to(cr, 0.4, 0.32);
             cairo_line_to(cr, 0.24, 0.36);
             cairo_close_path(cr);
             stroke(cr, 0.06);
         }},
        {"flip",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.36, 0);
             cairo_line_to(cr, 0.36, 0);
             stroke(cr, 0.05);
             // The solid triangle above the line and the outlined one below are mirror images:
             // their y values differ only in sign.
             cairo_move_to(cr, -0.24, -0.08);
             cairo_line_to(cr, 0, -0.36);
             cairo_line_to(cr, 0.24, -0.08);
             cairo_close_path(cr);
             cairo_fill(cr);
             cairo_move_to(cr, -0.24, 0.08);
             cairo_line_to(cr, 0, 0.36);
             cairo_line_to(cr, 0.24, 0.08);
             cairo_close_path(cr);
             stroke(cr, 0.06);
         }},
        {"mirror",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, -0.36);
             cairo_line_to(cr, 0, 0.36);
             stroke(cr, 0.05);
             // The triangles of flip with x and y exchanged, to go with an upright mirror line.
             cairo_move_to(cr, -0.08, -0.24);
             cairo_line_to(cr, -0.36, 0);
             cairo_line_to(cr, -0.08, 0.24);
             cairo_close_path(cr);
             cairo_fill(cr);
             cairo_move_to(cr, 0.08, -0.24);
             cairo_line_to(cr, 0.36, 0);
             cairo_line_to(cr, 0.08, 0.24);
             cairo_close_path(cr);
             stroke(cr, 0.06);
         }},
        {"turn",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, 0.06, 0.26, k_pi, 1.9 * k_pi);
             stroke(cr, 0.09);
             // The head sits on the arc's end. The clockwise tangent there is 1.9 pi + 0.5 pi =
             // 2.4 pi, the same direction as 0.4 pi, so the head carries on along the arc, down
             // and slightly to the right.
             arrow_head(cr, 0.26 * std::cos(1.9 * k_pi), 0.06 + 0.26 * std::sin(1.9 * k_pi), 0.4 * k_pi, 0.14);
             cairo_rectangle(cr, -0.18, 0.1, 0.36, 0.26);
             stroke(cr, 0.06);
         }},
        {"fade",
         [](cairo_t* cr) {
             // Bars 0.16 wide at steps of 0.18, with the opacity falling from 1 through 0.72 and
             // 0.44 to 0.16.
             for (int i = 0; i < 4; ++i) {
                 cairo_rectangle(cr, -0.36 + i * 0.18, -0.3, 0.16, 0.6);
                 // cairo_clip can only narrow the clip, so without the save and restore the second
                 // bar would be cut by the first and vanish. The clip also uses up the rectangle's
                 // path, leaving a clean start for the next bar.
                 cairo_save(cr);
                 cairo_clip(cr);
                 cairo_paint_with_alpha(cr, 1.0 - i * 0.28);
                 cairo_restore(cr);
             }
         }},
        {"resize",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.3, 0.3);
             cairo_line_to(cr, 0.3, -0.3);
             stroke(cr, 0.08);
             // One head at either end, a little beyond the shaft: -pi / 4 is up and to the right,
             // 3 pi / 4 the opposite.
             arrow_head(cr, 0.32, -0.32, -k_pi / 4, 0.16);
             arrow_head(cr, -0.32, 0.32, 3 * k_pi / 4, 0.16);
         }},
        // Tool icons of the board's groups and items.
        {"bucket",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.3, -0.12);
             cairo_line_to(cr, 0.02, -0.38);
             cairo_line_to(cr, 0.34, 0.02);
             cairo_line_to(cr, 0.02, 0.28);
             cairo_close_path(cr);
             stroke(cr, 0.07);
             // The spill leaves from the left corner where the outline starts, so the two shapes
             // join.
             cairo_move_to(cr, -0.3, -0.12);
             cairo_curve_to(cr, -0.42, -0.02, -0.42, 0.18, -0.36, 0.3);
             cairo_curve_to(cr, -0.3, 0.2, -0.26, 0.02, -0.22, -0.04);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"marquee",
         [](cairo_t* cr) {
             const double dash[] = {0.1, 0.07};
             // Dash and gap lengths are in unit-box terms like the widths, so the pattern scales
             // with the icon.
             cairo_set_dash(cr, dash, 2, 0);
             cairo_rectangle(cr, -0.34, -0.28, 0.68, 0.56);
             stroke(cr, 0.07);
             cairo_set_dash(cr, nullptr, 0, 0);
         }},
        {"lasso",
         [](cairo_t* cr) {
             const double dash[] = {0.1, 0.07};
             cairo_set_dash(cr, dash, 2, 0);
             cairo_move_to(cr, -0.1, 0.2);
             cairo_curve_to(cr, -0.5, 0.1, -0.4, -0.36, 0.02, -0.34);
             cairo_curve_to(cr, 0.44, -0.32, 0.44, 0.16, 0.04, 0.2);
             stroke(cr, 0.07);
             // A dash pattern stays set until it is changed; clearing it here lets the tail below
             // come out solid.
             cairo_set_dash(cr, nullptr, 0, 0);
             cairo_move_to(cr, -0.1, 0.2);
             cairo_curve_to(cr, -0.16, 0.3, -0.1, 0.38, -0.02, 0.4);
             stroke(cr, 0.05);
         }},
        {"wand",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.34, 0.34);
             cairo_line_to(cr, 0.1, -0.1);
             stroke(cr, 0.1);
             for (int i = 0; i < 4; ++i) {
                 // The offset of pi / 4 turns the four sparks onto the diagonals. They reach from
                 // 0.06 to 0.18 around (0.2, -0.2), just past the end of the rod.
                 const double a = i * k_pi / 2 + k_pi / 4;
                 cairo_move_to(cr, 0.2 + 0.06 * std::cos(a), -0.2 + 0.06 * std::sin(a));
                 cairo_line_to(cr, 0.2 + 0.18 * std::cos(a), -0.2 + 0.18 * std::sin(a));
             }
             stroke(cr, 0.05);
         }},
        {"text_a",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.32, 0.36);
             cairo_line_to(cr, 0, -0.36);
             cairo_line_to(cr, 0.32, 0.36);
             // At y = 0.08 the legs are about 0.196 from the middle, so a bar reaching 0.19 ends
             // inside their strokes.
             cairo_move_to(cr, -0.19, 0.08);
             cairo_line_to(cr, 0.19, 0.08);
             stroke(cr, 0.1);
         }},
        {"stamp",
         [](cairo_t* cr) {
             // The filled parts touch or overlap, so they read as one body: the knob ends at
             // -0.08, the neck spans -0.1 to 0.14 and the base begins at 0.14.
             cairo_arc(cr, 0, -0.22, 0.14, 0, 2 * k_pi);
             cairo_fill(cr);
             cairo_rectangle(cr, -0.06, -0.1, 0.12, 0.24);
             cairo_fill(cr);
             cairo_rectangle(cr, -0.34, 0.14, 0.68, 0.14);
             cairo_fill(cr);
             cairo_move_to(cr, -0.3, 0.38);
             cairo_line_to(cr, 0.3, 0.38);
             stroke(cr, 0.04);
         }},
        {"sparkle",
         [](cairo_t* cr) {
             auto star4 = [cr](double x, double y, double r) {
                 cairo_move_to(cr, x, y - r);
                 // Both control points of a side coincide close to the centre, which pulls the
                 // side deep inwards between two tips. r is the reach from centre to tip, so the
                 // same shape serves both sizes.
                 cairo_curve_to(cr, x + r * 0.15, y - r * 0.15, x + r * 0.15, y - r * 0.15, x + r, y);
                 cairo_curve_to(cr, x + r * 0.15, y + r * 0.15, x + r * 0.15, y + r * 0.15, x, y + r);
                 cairo_curve_to(cr, x - r * 0.15, y + r * 0.15, x - r * 0.15, y + r * 0.15, x - r, y);
                 cairo_curve_to(cr, x - r * 0.15, y - r * 0.15, x - r * 0.15, y - r * 0.15, x, y - r);
                 cairo_close_path(cr);
                 cairo_fill(cr);
             };
             star4(-0.08, 0.06, 0.32);
             star4(0.26, -0.24, 0.14);
         }},
        {"funnel",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.36, -0.3);
             cairo_line_to(cr, 0.36, -0.3);
             cairo_line_to(cr, 0.08, 0.04);
             cairo_line_to(cr, 0.08, 0.34);
             cairo_line_to(cr, -0.08, 0.26);
             cairo_line_to(cr, -0.08, 0.04);
             cairo_close_path(cr);
             stroke(cr, 0.07);
         }},
        {"gradient",
         [](cairo_t* cr) {
             // Six bars of 0.12 touch one another and fill 0.72, fading from opacity 1 to 0.2. The
             // save and restore keep their clips apart, as in fade.
             for (int i = 0; i < 6; ++i) {
                 cairo_rectangle(cr, -0.36 + i * 0.12, -0.3, 0.12, 0.6);
                 cairo_save(cr);
                 cairo_clip(cr);
                 cairo_paint_with_alpha(cr, 1.0 - i * 0.16);
                 cairo_restore(cr);
             }
         }},
        {"film",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.3, -0.38, 0.6, 0.76);
             stroke(cr, 0.07);
             // The eight holes are gathered into one path and filled together; a rectangle is a
             // closed subpath of its own, so nothing links them.
             for (int i = 0; i < 4; ++i) {
                 cairo_rectangle(cr, -0.26, -0.3 + i * 0.18, 0.06, 0.08);
                 cairo_rectangle(cr, 0.2, -0.3 + i * 0.18, 0.06, 0.08);
             }
             cairo_fill(cr);
         }},
        {"person",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, -0.2, 0.14, 0, 2 * k_pi);
             cairo_fill(cr);
             cairo_move_to(cr, -0.3, 0.38);
             cairo_curve_to(cr, -0.3, 0.02, 0.3, 0.02, 0.3, 0.38);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"line",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.34, 0.3);
             cairo_line_to(cr, 0.34, -0.3);
             stroke(cr, 0.09);
         }},
        {"rect",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.34, -0.26, 0.68, 0.52);
             stroke(cr, 0.08);
         }},
        {"ellipse",
         [](cairo_t* cr) {
             // The scale squashes the circle to a vertical radius of about 0.26. It is undone
             // before the stroke, because under it the line would come out thinner at top and
             // bottom than at the sides. The path survives the restore, since cairo does not keep
             // it with the saved state.
             cairo_save(cr);
             cairo_scale(cr, 1, 0.72);
             cairo_arc(cr, 0, 0, 0.36, 0, 2 * k_pi);
             cairo_restore(cr);
             stroke(cr, 0.08);
         }},
        {"triangle",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, -0.34);
             cairo_line_to(cr, 0.36, 0.3);
             cairo_line_to(cr, -0.36, 0.3);
             cairo_close_path(cr);
             stroke(cr, 0.08);
         }},
        {"star",
         [](cairo_t* cr) {
             // Ten corners, 36 degrees apart and starting straight up, alternate between the radii
             // 0.38 and 0.16. With an empty path the first line_to acts as a move_to.
             for (int i = 0; i < 10; ++i) {
                 const double a = -k_pi / 2 + i * k_pi / 5, r = (i % 2) ? 0.16 : 0.38;
                 // The lower tips reach only 0.38 * sin 54 degrees, about 0.31, so the shift of
                 // 0.03 balances the figure: it spans roughly -0.35 to 0.34.
                 cairo_line_to(cr, r * std::cos(a), r * std::sin(a) + 0.03);
             }
             cairo_close_path(cr);
             stroke(cr, 0.07);
         }},
        {"hexagon",
         [](cairo_t* cr) {
             // The corner for i = 0 lies on the right, so the shape has points at left and right
             // and flat edges at top and bottom. Its first line_to starts the path, as in star.
             for (int i = 0; i < 6; ++i)
                 cairo_line_to(cr, 0.36 * std::cos(i * k_pi / 3), 0.36 * std::sin(i * k_pi / 3));
             cairo_close_path(cr);
             stroke(cr, 0.08);
         }},
        {"roundrect",
         [](cairo_t* cr) {
             // cairo_arc links up with the current point by a straight line, so the four corner
             // quarters, taken clockwise from the top right, bring the edges with them. The shape
             // reaches 0.22 + 0.12 = 0.34 sideways and 0.14 + 0.12 = 0.26 up and down.
             cairo_arc(cr, 0.22, -0.14, 0.12, -k_pi / 2, 0);
             cairo_arc(cr, 0.22, 0.14, 0.12, 0, k_pi / 2);
             cairo_arc(cr, -0.22, 0.14, 0.12, k_pi / 2, k_pi);
             cairo_arc(cr, -0.22, -0.14, 0.12, k_pi, 3 * k_pi / 2);
             cairo_close_path(cr);
             stroke(cr, 0.08);
         }},
        {"bezier",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.36, 0.26);
             cairo_curve_to(cr, -0.2, -0.5, 0.2, 0.5, 0.36, -0.26);
             stroke(cr, 0.08);
             // The squares are centred on the curve's end points: -0.42 + 0.06 = -0.36 and 0.2 +
             // 0.06 = 0.26 for the first.
             cairo_rectangle(cr, -0.42, 0.2, 0.12, 0.12);
             cairo_rectangle(cr, 0.3, -0.32, 0.12, 0.12);
             cairo_fill(cr);
         }},
        {"polygon",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.34, 0.3);
             cairo_line_to(cr, -0.2, -0.3);
             cairo_line_to(cr, 0.12, -0.1);
             cairo_line_to(cr, 0.36, -0.34);
             cairo_line_to(cr, 0.3, 0.3);
             cairo_close_path(cr);
             stroke(cr, 0.07);
         }},
        {"scribble",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.36, 0.2);
             // The two curves meet at (0.05, -0.1) heading in nearly the same direction, so no
             // kink shows there.
             cairo_curve_to(cr, -0.2, -0.4, -0.05, 0.4, 0.05, -0.1);
             cairo_curve_to(cr, 0.12, -0.4, 0.3, 0.3, 0.38, -0.2);
             stroke(cr, 0.08);
         }},
        {"drop",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, -0.38);
             cairo_curve_to(cr, 0.1, -0.2, 0.3, 0.0, 0.26, 0.14);
             // Clockwise from the right side under the bottom to the left. The arc starts at about
             // (0.259, 0.146), almost where the curve ended, so the link that cairo adds is hardly
             // visible.
             cairo_arc(cr, 0, 0.12, 0.26, 0.1, k_pi - 0.1);
             cairo_curve_to(cr, -0.3, 0.0, -0.1, -0.2, 0, -0.38);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"mesh",
         [](cairo_t* cr) {
             // One pass adds a row and a column. Control points moved by 0.12 to opposite sides
             // bend the line into a shallow S, while its ends stay on the straight grid.
             for (int i = -1; i <= 1; ++i) {
                 cairo_move_to(cr, -0.36, i * 0.2);
                 cairo_curve_to(cr, -0.1, i * 0.2 - 0.12, 0.1, i * 0.2 + 0.12, 0.36, i * 0.2);
                 cairo_move_to(cr, i * 0.2, -0.36);
                 cairo_curve_to(cr, i * 0.2 + 0.12, -0.1, i * 0.2 - 0.12, 0.1, i * 0.2, 0.36);
             }
             stroke(cr, 0.05);
         }},
        {"bulb",
         [](cairo_t* cr) {
             // From 144 degrees clockwise over the top to 396, which leaves the bottom open for
             // the neck. The lines then narrow to the base, and close_path draws the left side.
             cairo_arc(cr, 0, -0.1, 0.22, k_pi * 0.8, k_pi * 2.2);
             cairo_line_to(cr, 0.1, 0.2);
             cairo_line_to(cr, -0.1, 0.2);
             cairo_close_path(cr);
             stroke(cr, 0.07);
             cairo_move_to(cr, -0.1, 0.3);
             cairo_line_to(cr, 0.1, 0.3);
             stroke(cr, 0.07);
         }},
        {"beam",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.36, -0.3);
             cairo_line_to(cr, 0.36, 0.3);
             stroke(cr, 0.06);
             for (int i = -1; i <= 1; ++i) {
                 // Three parallel strokes, moved by (0.16, 0.12) from one to the next.
                 cairo_move_to(cr, -0.12 + i * 0.16, 0.04 + i * 0.12);
                 cairo_line_to(cr, -0.28 + i * 0.16, 0.22 + i * 0.12);
             }
             stroke(cr, 0.05);
         }},
        {"halftone",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, 0, 0.34, 0, 2 * k_pi);
             stroke(cr, 0.07);
             // The right half only: the arc goes from the top over the right to the bottom, and
             // close_path adds the straight diameter.
             cairo_arc(cr, 0, 0, 0.34, -k_pi / 2, k_pi / 2);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"threshold",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.34, -0.3, 0.68, 0.6);
             stroke(cr, 0.07);
             // The solid part is the triangle below the rising diagonal, cut from the same corners
             // as the frame.
             cairo_move_to(cr, -0.34, 0.3);
             cairo_line_to(cr, 0.34, -0.3);
             cairo_line_to(cr, 0.34, 0.3);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"invert",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.34, -0.3, 0.68, 0.6);
             stroke(cr, 0.07);
             // Half the frame's width, so the left side is solid and the right stays empty.
             cairo_rectangle(cr, -0.34, -0.3, 0.34, 0.6);
             cairo_fill(cr);
         }},
        {"contrast",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, 0, 0.34, 0, 2 * k_pi);
             stroke(cr, 0.07);
             // The left half here, from the bottom over the left side to the top.
             cairo_arc(cr, 0, 0, 0.34, k_pi / 2, 3 * k_pi / 2);
             cairo_close_path(cr);
             cairo_fill(cr);
             for (int i = 0; i < 8; ++i) {
                 const double a = i * k_pi / 4;
                 // The rays start at 0.4, clear of the ring, whose outer edge is at 0.34 + 0.035 =
                 // 0.375.
                 cairo_move_to(cr, 0.4 * std::cos(a), 0.4 * std::sin(a));
                 cairo_line_to(cr, 0.46 * std::cos(a), 0.46 * std::sin(a));
             }
             stroke(cr, 0.05);
         }},
        {"blur",
         [](cairo_t* cr) {
             // Discs of radius 0.36, 0.24 and 0.12 lie on top of one another at opacity 0.35, so
             // the coverage rises towards the middle. With an opaque source it is 0.35, then about
             // 0.58, then about 0.73.
             for (int i = 3; i >= 1; --i) {
                 cairo_arc(cr, 0, 0, 0.12 * i, 0, 2 * k_pi);
                 cairo_save(cr);
                 cairo_clip(cr);
                 cairo_paint_with_alpha(cr, 0.35);
                 cairo_restore(cr);
             }
         }},
        {"motion",
         [](cairo_t* cr) {
             cairo_arc(cr, 0.16, 0, 0.18, 0, 2 * k_pi);
             cairo_fill(cr);
             // The streaks stop at x = -0.08, which leaves a small gap before the disc's left edge
             // at -0.02.
             for (int i = -1; i <= 1; ++i) {
                 cairo_move_to(cr, -0.4, i * 0.12);
                 cairo_line_to(cr, -0.08, i * 0.12);
             }
             stroke(cr, 0.05);
         }},
        {"spin",
         [](cairo_t* cr) {
             for (int i = 0; i < 3; ++i) {
                 // Each arc spans 2.6 radians and starts 1.4 further round than the one inside it.
                 // Stroking within the loop matters: cairo_arc would otherwise draw a line from
                 // the end of one arc to the start of the next.
                 cairo_arc(cr, 0, 0, 0.12 + i * 0.11, i * 1.4, i * 1.4 + 2.6);
                 stroke(cr, 0.06);
             }
         }},
        {"noise",
         [](cairo_t* cr) {
             // The positions are fixed rather than random, so the icon is the same on every run.
             const double pts[][2] = {{-0.3, -0.28}, {0.05, -0.3}, {0.28, -0.2}, {-0.12, -0.08}, {0.2, 0.02},
                                      {-0.32, 0.08}, {0.0, 0.16},  {0.3, 0.26},  {-0.2, 0.3},    {0.12, 0.32}};
             for (const auto& p : pts) {
                 cairo_arc(cr, p[0], p[1], 0.05, 0, 2 * k_pi);
                 // Dots are filled one by one, because in a shared path cairo_arc would link each
                 // dot to the next.
                 cairo_fill(cr);
             }
         }},
        {"emboss",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.34, 0.26);
             cairo_line_to(cr, -0.1, -0.26);
             cairo_line_to(cr, 0.1, 0.06);
             cairo_line_to(cr, 0.2, -0.1);
             cairo_line_to(cr, 0.36, 0.26);
             stroke(cr, 0.08);
         }},
        {"crop",
         [](cairo_t* cr) {
             // Two right angles, bent at opposite corners of a middle square, with their arms
             // running on past it to 0.4.
             cairo_move_to(cr, -0.22, -0.4);
             cairo_line_to(cr, -0.22, 0.22);
             cairo_line_to(cr, 0.4, 0.22);
             cairo_move_to(cr, -0.4, -0.22);
             cairo_line_to(cr, 0.22, -0.22);
             cairo_line_to(cr, 0.22, 0.4);
             stroke(cr, 0.08);
         }},
        {"wave",
         [](cairo_t* cr) {
             for (int i = -1; i <= 1; ++i) {
                 cairo_move_to(cr, -0.36, i * 0.2);
                 // A full S as far as x = 0.18, then a single, shallower hump to finish at the
                 // right edge.
                 cairo_curve_to(cr, -0.18, i * 0.2 - 0.14, 0.0, i * 0.2 + 0.14, 0.18, i * 0.2);
                 cairo_curve_to(cr, 0.26, i * 0.2 - 0.07, 0.32, i * 0.2 - 0.07, 0.36, i * 0.2);
             }
             stroke(cr, 0.06);
         }},
        {"palette",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, 0, 0.36, 0, 2 * k_pi);
             stroke(cr, 0.07);
             const double dots[][2] = {{-0.16, -0.16}, {0.06, -0.22}, {0.2, -0.04}, {-0.2, 0.06}};
             for (const auto& d : dots) {
                 cairo_arc(cr, d[0], d[1], 0.06, 0, 2 * k_pi);
                 cairo_fill(cr);
             }
         }},
        // Menu icons.
        {"page",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.26, -0.38);
             cairo_line_to(cr, 0.1, -0.38);
             cairo_line_to(cr, 0.28, -0.2);
             cairo_line_to(cr, 0.28, 0.38);
             cairo_line_to(cr, -0.26, 0.38);
             cairo_close_path(cr);
             // The fold is a second subpath that starts and ends on the outline, at the two ends
             // of the cut corner.
             cairo_move_to(cr, 0.1, -0.38);
             cairo_line_to(cr, 0.1, -0.2);
             cairo_line_to(cr, 0.28, -0.2);
             stroke(cr, 0.08);
         }},
        {"folder",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.4, -0.26);
             cairo_line_to(cr, -0.12, -0.26);
             cairo_line_to(cr, -0.04, -0.16);
             cairo_line_to(cr, 0.4, -0.16);
             cairo_line_to(cr, 0.4, 0.3);
             cairo_line_to(cr, -0.4, 0.3);
             cairo_close_path(cr);
             stroke(cr, 0.08);
             cairo_move_to(cr, -0.4, -0.04);
             cairo_line_to(cr, 0.4, -0.04);
             stroke(cr, 0.06);
         }},
        {"disk",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.36, -0.36, 0.72, 0.72);
             stroke(cr, 0.08);
             cairo_rectangle(cr, -0.2, -0.36, 0.4, 0.24);
             cairo_fill(cr);
             cairo_rectangle(cr, -0.24, 0.06, 0.48, 0.3);
             stroke(cr, 0.06);
         }},
        {"gear",
         [](cairo_t* cr) {
             // Eight thick spokes make the teeth. They begin at 0.22, the centre line of the ring
             // drawn next, so ring and teeth join without a gap.
             for (int i = 0; i < 8; ++i) {
                 const double a = i * k_pi / 4;
                 cairo_move_to(cr, 0.22 * std::cos(a), 0.22 * std::sin(a));
                 cairo_line_to(cr, 0.38 * std::cos(a), 0.38 * std::sin(a));
             }
             stroke(cr, 0.13);
             cairo_arc(cr, 0, 0, 0.22, 0, 2 * k_pi);
             stroke(cr, 0.1);
         }},
        {"scissors",
         [](cairo_t* cr) {
             cairo_arc(cr, -0.2, 0.24, 0.12, 0, 2 * k_pi);
             // Without a new subpath, cairo_arc would draw a line from the first loop to the start
             // of the second.
             cairo_new_sub_path(cr);
             cairo_arc(cr, 0.2, 0.24, 0.12, 0, 2 * k_pi);
             stroke(cr, 0.07);
             cairo_move_to(cr, -0.12, 0.14);
             cairo_line_to(cr, 0.2, -0.36);
             cairo_move_to(cr, 0.12, 0.14);
             cairo_line_to(cr, -0.2, -0.36);
             stroke(cr, 0.08);
         }},
        {"pages",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.34, -0.36, 0.44, 0.54);
             stroke(cr, 0.07);
             cairo_rectangle(cr, -0.1, -0.16, 0.44, 0.54);
             stroke(cr, 0.07);
         }},
        {"clipboard",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.3, -0.3, 0.6, 0.68);
             stroke(cr, 0.08);
             // The clip spans -0.4 to -0.24 and so straddles the board's top edge at -0.3.
             cairo_rectangle(cr, -0.13, -0.4, 0.26, 0.16);
             cairo_fill(cr);
             cairo_move_to(cr, -0.16, 0.02);
             cairo_line_to(cr, 0.16, 0.02);
             cairo_move_to(cr, -0.16, 0.18);
             cairo_line_to(cr, 0.1, 0.18);
             stroke(cr, 0.06);
         }},
        {"note",
         [](cairo_t* cr) {
             cairo_arc(cr, -0.14, 0.24, 0.13, 0, 2 * k_pi);
             cairo_fill(cr);
             cairo_move_to(cr, -0.02, 0.24);
             cairo_line_to(cr, -0.02, -0.34);
             cairo_curve_to(cr, 0.1, -0.2, 0.3, -0.2, 0.28, 0.02);
             stroke(cr, 0.08);
         }},
        {"info",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, 0, 0.36, 0, 2 * k_pi);
             stroke(cr, 0.08);
             cairo_move_to(cr, 0, -0.04);
             cairo_line_to(cr, 0, 0.2);
             stroke(cr, 0.1);
             cairo_arc(cr, 0, -0.17, 0.05, 0, 2 * k_pi);
             cairo_fill(cr);
         }},
        {"question",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, 0, 0.36, 0, 2 * k_pi);
             stroke(cr, 0.08);
             // The hook goes from the left over the top to just below the right side, and the line
             // then leads it in to the middle.
             cairo_arc(cr, 0, -0.08, 0.12, -k_pi, 0.5);
             cairo_line_to(cr, 0, 0.1);
             stroke(cr, 0.08);
             cairo_arc(cr, 0, 0.2, 0.045, 0, 2 * k_pi);
             cairo_fill(cr);
         }},
        // Panel buttons.
        {"eye",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.42, 0);
             // A curve of this kind rises three quarters of the way to its control points, so the
             // lids peak at 0.225 from the middle, clear of the pupil's 0.13.
             cairo_curve_to(cr, -0.2, -0.3, 0.2, -0.3, 0.42, 0);
             cairo_curve_to(cr, 0.2, 0.3, -0.2, 0.3, -0.42, 0);
             stroke(cr, 0.08);
             cairo_arc(cr, 0, 0, 0.13, 0, 2 * k_pi);
             cairo_fill(cr);
         }},
        {"eye_shut",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.42, -0.02);
             cairo_curve_to(cr, -0.2, 0.24, 0.2, 0.24, 0.42, -0.02);
             stroke(cr, 0.08);
             // The lashes start at y = 0.17, close to the lowest part of the lid at about 0.175,
             // and spread outwards from i * 0.18 to i * 0.24.
             for (int i = -1; i <= 1; ++i) {
                 cairo_move_to(cr, i * 0.18, 0.17);
                 cairo_line_to(cr, i * 0.24, 0.3);
             }
             stroke(cr, 0.06);
         }},
        {"layers_add",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.36, 0.05);
             cairo_line_to(cr, 0, 0.22);
             cairo_line_to(cr, 0.36, 0.05);
             cairo_line_to(cr, 0, -0.12);
             cairo_close_path(cr);
             stroke(cr, 0.07);
             cairo_move_to(cr, 0.22, -0.42);
             cairo_line_to(cr, 0.22, -0.14);
             cairo_move_to(cr, 0.08, -0.28);
             cairo_line_to(cr, 0.36, -0.28);
             stroke(cr, 0.08);
         }},
        {"trash",
         [](cairo_t* cr) {
             // The body is left open at the top; the lid is a separate line just above it, at
             // -0.24.
             cairo_move_to(cr, -0.26, -0.2);
             cairo_line_to(cr, -0.2, 0.36);
             cairo_line_to(cr, 0.2, 0.36);
             cairo_line_to(cr, 0.26, -0.2);
             stroke(cr, 0.08);
             cairo_move_to(cr, -0.34, -0.24);
             cairo_line_to(cr, 0.34, -0.24);
             cairo_move_to(cr, -0.08, -0.34);
             cairo_line_to(cr, 0.08, -0.34);
             stroke(cr, 0.08);
         }},
        {"merge",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.36, 0.16);
             cairo_line_to(cr, 0, 0.32);
             cairo_line_to(cr, 0.36, 0.16);
             stroke(cr, 0.07);
             // The arrow comes down inside the open V, its tip at 0.12 staying well above the V's
             // lowest point at 0.32.
             cairo_move_to(cr, 0, -0.38);
             cairo_line_to(cr, 0, 0.1);
             stroke(cr, 0.08);
             arrow_head(cr, 0, 0.12, k_pi / 2, 0.16);
         }},
        {"duplicate",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.34, -0.3, 0.44, 0.44);
             stroke(cr, 0.07);
             // The same square moved by 0.24 on both axes. Neither is filled, so the edges of both
             // stay visible where they overlap.
             cairo_rectangle(cr, -0.1, -0.06, 0.44, 0.44);
             stroke(cr, 0.07);
         }},
        {"import",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.36, -0.1, 0.72, 0.46);
             stroke(cr, 0.07);
             // The arrow points down into the tray with its tip at 0.16; pi / 2 is down on screen.
             cairo_move_to(cr, 0, -0.42);
             cairo_line_to(cr, 0, 0.14);
             stroke(cr, 0.08);
             arrow_head(cr, 0, 0.16, k_pi / 2, 0.15);
         }},
        {"export",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.36, -0.1, 0.72, 0.46);
             stroke(cr, 0.07);
             // The tray is the one from import, but the arrow is reversed: the shaft ends at -0.4
             // and the head points up from just beyond it.
             cairo_move_to(cr, 0, 0.14);
             cairo_line_to(cr, 0, -0.4);
             stroke(cr, 0.08);
             arrow_head(cr, 0, -0.42, -k_pi / 2, 0.15);
         }},
        {"scanner",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.4, -0.06, 0.8, 0.34);
             stroke(cr, 0.07);
             cairo_move_to(cr, -0.3, -0.06);
             cairo_line_to(cr, -0.1, -0.36);
             cairo_line_to(cr, 0.34, -0.36);
             stroke(cr, 0.06);
             cairo_move_to(cr, -0.26, 0.12);
             cairo_line_to(cr, 0.26, 0.12);
             stroke(cr, 0.05);
         }},
        {"play",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.2, -0.3);
             cairo_line_to(cr, 0.32, 0);
             cairo_line_to(cr, -0.2, 0.3);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"record",
         [](cairo_t* cr) {
             cairo_arc(cr, 0, 0, 0.24, 0, 2 * k_pi);
             cairo_fill(cr);
         }},
        {"stop",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.22, -0.22, 0.44, 0.44);
             cairo_fill(cr);
         }},
        {"home",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.3, -0.28, 0.08, 0.56);
             cairo_fill(cr);
             // The triangle's tip at -0.14 stays 0.08 away from the bar, which ends at -0.22.
             cairo_move_to(cr, 0.3, -0.28);
             cairo_line_to(cr, -0.14, 0);
             cairo_line_to(cr, 0.3, 0.28);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"end",
         [](cairo_t* cr) {
             // The home icon with its x values mirrored.
             cairo_rectangle(cr, 0.22, -0.28, 0.08, 0.56);
             cairo_fill(cr);
             cairo_move_to(cr, -0.3, -0.28);
             cairo_line_to(cr, 0.14, 0);
             cairo_line_to(cr, -0.3, 0.28);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"swap",
         [](cairo_t* cr) {
             // The two arcs are half a turn apart, with a head on the clockwise end of either one.
             // A head's angle is the arc's end angle plus pi / 2: -0.15 pi + 0.5 pi = 0.35 pi
             // here, and 0.85 pi + 0.5 pi = 1.35 pi below.
             cairo_arc(cr, 0, 0, 0.28, -k_pi * 0.9, -k_pi * 0.15);
             stroke(cr, 0.08);
             arrow_head(cr, 0.28 * std::cos(-k_pi * 0.15), 0.28 * std::sin(-k_pi * 0.15), k_pi * 0.35, 0.14);
             cairo_arc(cr, 0, 0, 0.28, k_pi * 0.1, k_pi * 0.85);
             stroke(cr, 0.08);
             arrow_head(cr, 0.28 * std::cos(k_pi * 0.85), 0.28 * std::sin(k_pi * 0.85), k_pi * 1.35, 0.14);
         }},
        {"mic",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.1, -0.3);
             cairo_line_to(cr, -0.1, 0.02);
             // The angle has to decrease from pi to 0 to pass through pi / 2, the bottom on
             // screen; cairo_arc would go over the top instead and cut through the capsule. The
             // second negative arc passes the top in the same way.
             cairo_arc_negative(cr, 0, 0.02, 0.1, k_pi, 0);
             cairo_line_to(cr, 0.1, -0.3);
             cairo_arc_negative(cr, 0, -0.3, 0.1, 0, k_pi);
             cairo_fill(cr);
             cairo_arc(cr, 0, 0.0, 0.22, 0.1, k_pi - 0.1);
             cairo_move_to(cr, 0, 0.22);
             cairo_line_to(cr, 0, 0.38);
             stroke(cr, 0.07);
         }},
        {"picture",
         [](cairo_t* cr) {
             cairo_rectangle(cr, -0.38, -0.3, 0.76, 0.6);
             stroke(cr, 0.07);
             cairo_move_to(cr, -0.3, 0.22);
             cairo_line_to(cr, -0.08, -0.02);
             cairo_line_to(cr, 0.06, 0.12);
             cairo_line_to(cr, 0.16, 0.02);
             cairo_line_to(cr, 0.3, 0.22);
             cairo_close_path(cr);
             cairo_fill(cr);
             cairo_arc(cr, 0.16, -0.14, 0.06, 0, 2 * k_pi);
             cairo_fill(cr);
         }},
        {"folder_open",
         [](cairo_t* cr) {
             // The back is left open: it ends at (0.3, -0.04), on the upper edge of the front flap
             // drawn next, so its outline does not cross the flap.
             cairo_move_to(cr, -0.4, 0.3);
             cairo_line_to(cr, -0.4, -0.26);
             cairo_line_to(cr, -0.12, -0.26);
             cairo_line_to(cr, -0.04, -0.16);
             cairo_line_to(cr, 0.3, -0.16);
             cairo_line_to(cr, 0.3, -0.04);
             stroke(cr, 0.07);
             cairo_move_to(cr, -0.4, 0.3);
             cairo_line_to(cr, -0.24, -0.04);
             cairo_line_to(cr, 0.44, -0.04);
             cairo_line_to(cr, 0.3, 0.3);
             cairo_close_path(cr);
             stroke(cr, 0.07);
         }},
    };
    return table;
}

} // namespace

bool draw_glyph(cairo_t* cr, const std::string& name, double cx, double cy, double size) {
    // An unknown name returns before the context is touched, so the caller's path is kept in that
    // case.
    auto it = glyphs().find(name);
    if (it == glyphs().end()) return false;
    cairo_save(cr);
    // Translating before scaling keeps cx and cy in the caller's units: a point (x, y) of the box
    // ends up at (cx + size * x, cy + size * y). With cx = 50 and size = 20, x = -0.5 lands on 40.
    // size must not be zero, since cairo then puts the context into an error state that stays.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, size, size);
    // cairo_save does not cover the path, so anything the caller had pending would become part of
    // the first stroke or fill. It is dropped here and does not come back on return.
    cairo_new_path(cr);
    it->second(cr);
    // Drops a path the drawing function may have left, which the restore would not remove.
    cairo_new_path(cr);
    cairo_restore(cr);
    return true;
}

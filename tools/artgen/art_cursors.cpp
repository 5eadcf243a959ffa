/*
 * Draws cursor pictures with cairo, picked by name. draw_cursor looks the name up in a static
 * table of drawing functions, runs the match between a save and a restore, and on frames with the
 * button held adds a coloured dot from a second table keyed by the same names. The drawing
 * functions share a few helpers: axis_tool lays a long tool out from its tip, while halo_fill and
 * halo_line finish a path that has already been built. Coordinates are pixels with y growing
 * downwards. A tool's tip is written in both tables, so moving it means changing both rows.
 */
#include "tools/artgen/art_cursors.h"

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr double k_pi = 3.14159265358979323846;

struct rgb {
    double r, g, b;
};

// Splits 0xRRGGBB into cairo's 0 to 1 channels and ignores bits above the low 24: 0xd2620c gives
// 210/255, 98/255 and 12/255, about 0.82, 0.38 and 0.05.
rgb hex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

const rgb k_outline = hex(0x2a2018);

// One piece of a tool laid along its axis: from distance a to b off the hot spot, with the
// half-widths wa and wb there.
struct piece {
    // a may be negative, which starts the piece behind the hot spot. Ranges may overlap, and then
    // the piece later in the list covers the earlier one.
    double a, b, wa, wb;
    unsigned colour;
};

// A tool drawn along a direction from its hot spot: a white halo first (so it shows on dark
// pictures), then each piece filled and outlined.
void axis_tool(cairo_t* cr, double hx, double hy, double dx, double dy, const std::vector<piece>& pieces) {
    // Scaling the direction to length 1 makes a, b, wa and wb plain pixel distances, so callers
    // may pass any direction except (0, 0), which has no length to divide by. (1, -1) becomes
    // about (0.71, -0.71), up and to the right, so a distance of 8 from (1, 28) lands near (6.7,
    // 22.3).
    const double len = std::hypot(dx, dy);
    dx /= len;
    dy /= len;
    // The direction turned by a quarter; half-widths are measured along it to both sides of the
    // axis.
    const double nx = -dy, ny = dx;
    auto outline = [&](const piece& p) {
        cairo_new_path(cr);
        cairo_move_to(cr, hx + dx * p.a + nx * p.wa, hy + dy * p.a + ny * p.wa);
        cairo_line_to(cr, hx + dx * p.b + nx * p.wb, hy + dy * p.b + ny * p.wb);
        cairo_line_to(cr, hx + dx * p.b - nx * p.wb, hy + dy * p.b - ny * p.wb);
        cairo_line_to(cr, hx + dx * p.a - nx * p.wa, hy + dy * p.a - ny * p.wa);
        cairo_close_path(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Halos go down in a pass of their own. Drawn together with the fills, the halo of one piece
    // would paint white over the end of the piece before it.
    for (const piece& p : pieces) {
        outline(p);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        // Half of this stroke, 1.6, falls outside the shape, and the outline later covers 0.5 of
        // that, which leaves a white rim of 1.1.
        cairo_set_line_width(cr, 3.2);
        cairo_stroke(cr);
    }
    for (const piece& p : pieces) {
        outline(p);
        const rgb c = hex(p.colour);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        // Preserving the path lets the outline reuse it; the stroke that follows then clears it.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, k_outline.r, k_outline.g, k_outline.b);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
}

// The shapes that are not tools on an axis are outlined the same way.
void halo_fill(cairo_t* cr, unsigned colour) {
    // Works on the current path, which the caller must have built, and uses it up. The halo comes
    // first so that the fill hides its inner half and the outline ends up on top.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 3.2);
    cairo_stroke_preserve(cr);
    const rgb c = hex(colour);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, k_outline.r, k_outline.g, k_outline.b);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

void halo_line(cairo_t* cr, double width) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    // The extra 2.2 leaves 1.1 of white on either side, the same rim that halo_fill leaves around
    // a shape.
    cairo_set_line_width(cr, width + 2.2);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, k_outline.r, k_outline.g, k_outline.b);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void arrow(cairo_t* cr, double x, double y) {
    // (x, y) is the tip and the other six corners are offsets from it, so the caller passes the
    // hot spot itself.
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y + 17);
    cairo_line_to(cr, x + 4, y + 13);
    cairo_line_to(cr, x + 7, y + 19.5);
    cairo_line_to(cr, x + 9.5, y + 18.5);
    cairo_line_to(cr, x + 6.5, y + 12);
    cairo_line_to(cr, x + 12, y + 12);
    cairo_close_path(cr);
    halo_fill(cr, 0xfbf7ef);
}

void lens(cairo_t* cr, double cx, double cy, double r, int sign) {
    cairo_new_path(cr);
    // The handle is drawn before the glass, so the disc covers its upper end. It starts 0.7 r
    // along both axes, about 0.99 r from the centre and so right at the rim. For r = 8 around (12,
    // 12) it runs from (17.6, 17.6) to (27.2, 27.2).
    cairo_move_to(cr, cx + r * 0.7, cy + r * 0.7);
    cairo_line_to(cr, cx + r * 1.9, cy + r * 1.9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 6);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0.35, 0.23, 0.13);
    cairo_set_line_width(cr, 3.6);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * k_pi);
    halo_fill(cr, 0xe8f2f5);
    // A positive sign gives a plus, a negative one a minus, and zero leaves the glass empty.
    if (sign != 0) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - r * 0.5, cy);
        cairo_line_to(cr, cx + r * 0.5, cy);
        if (sign > 0) {
            cairo_move_to(cr, cx, cy - r * 0.5);
            cairo_line_to(cr, cx, cy + r * 0.5);
        }
        cairo_set_source_rgb(cr, k_outline.r, k_outline.g, k_outline.b);
        cairo_set_line_width(cr, 1.8);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

void drop(cairo_t* cr, double x, double y, double s, unsigned colour) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y - s);
    // The sides are mirrored curves from the point at y - s. Cairo angles grow clockwise on
    // screen, so the arc from 0.2 to pi - 0.2 goes from the right through the bottom to the left,
    // and cairo_arc links the first curve's end to its own start with a short line.
    cairo_curve_to(cr, x + s * 0.2, y - s * 0.4, x + s * 0.75, y, x + s * 0.6, y + s * 0.45);
    cairo_arc(cr, x, y + s * 0.35, s * 0.62, 0.2, k_pi - 0.2);
    cairo_curve_to(cr, x - s * 0.75, y, x - s * 0.2, y - s * 0.4, x, y - s);
    cairo_close_path(cr);
    halo_fill(cr, colour);
}

void dab(cairo_t* cr, double x, double y, unsigned colour) {
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 2.4, 0, 2 * k_pi);
    halo_fill(cr, colour);
}

// Hot spots are where the rows of the cursor table put them; every tool points at its own.
using cursor_fn = std::function<void(cairo_t*, int)>;

std::vector<piece> brush_like(unsigned bristle, unsigned handle) {
    // Neighbouring pieces share their end distances, 8 and 13, so no gap opens along the axis.
    // Only the two outer colours vary between the tools built on this shape.
    return {{0, 8, 1.2, 3.2, bristle}, {8, 13, 3.2, 2.8, 0xbdb7ae}, {13, 29, 2.6, 1.8, handle}};
}

const std::map<std::string, cursor_fn>& cursors() {
    // Built on the first call and kept for the life of the program, so the returned reference and
    // iterators into the table stay valid. The int is the frame number.
    static const std::map<std::string, cursor_fn> table = {
        {"normal", [](cairo_t* cr, int) { arrow(cr, 1, 2); }},
        {"trans",
         [](cairo_t* cr, int frame) {
             const double cx = 15, cy = 20;
             for (int i = 0; i < 4; ++i) {
                 // (c, s) is the arm's unit direction and (-s, c) its sideways normal. For i = 1
                 // the direction is (0, 1), straight down; the head then has its tip 12.5 out and
                 // its base corners 8 out and 3.5 to either side.
                 const double a = i * k_pi / 2, c = std::cos(a), s = std::sin(a);
                 cairo_new_path(cr);
                 cairo_move_to(cr, cx + c * 2, cy + s * 2);
                 // The shaft runs to 9, one pixel into the head whose base is at 8, so no gap
                 // shows between them.
                 cairo_line_to(cr, cx + c * 9, cy + s * 9);
                 halo_line(cr, 1.8);
                 cairo_new_path(cr);
                 cairo_move_to(cr, cx + c * 12.5, cy + s * 12.5);
                 cairo_line_to(cr, cx + c * 8 - s * 3.5, cy + s * 8 + c * 3.5);
                 cairo_line_to(cr, cx + c * 8 + s * 3.5, cy + s * 8 - c * 3.5);
                 cairo_close_path(cr);
                 // Frame 1 shows the held button by turning the heads orange, because this cursor
                 // has no row in pressed_dabs.
                 halo_fill(cr, frame == 1 ? 0xd2620c : 0xfbf7ef);
             }
         }},
        {"scale", [](cairo_t* cr, int frame) { lens(cr, 12, 12, 8, frame < 2 ? 1 : -1); }},
        {"color",
         [](cairo_t* cr, int) {
             // The half-width jumps from 1.7 to 2.6 at distance 15, which gives a visible step
             // between tube and bulb. pen11 repeats these measures with a green bulb, so a change
             // of shape has to be made twice.
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 3, 0.4, 1.1, 0x555555},
                        {3, 15, 1.7, 1.7, 0xd9eef5},
                        {15, 19, 2.6, 3.9, 0xd2620c},
                        {19, 26, 3.9, 3.9, 0xd2620c}});
         }},
        {"pen0",
         [](cairo_t* cr, int) {
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 3, 0.3, 1.2, 0x3a3a3a},
                        {3, 9, 1.2, 3.4, 0xe9c89a},
                        {9, 24, 3.4, 3.4, 0xe7a93c},
                        {24, 26.5, 3.4, 3.4, 0xb8b8b8},
                        {26.5, 30, 3.4, 3.4, 0xe58a8a}});
         }},
        {"pen1",
         [](cairo_t* cr, int) {
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 8, 0.4, 3.0, 0xc9c9c9}, {8, 11, 3.2, 3.2, 0x333333}, {11, 30, 3.4, 3.0, 0x2f5f8a}});
         }},
        {"pen2",
         [](cairo_t* cr, int) {
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 4, 0.8, 1.6, 0x999999}, {4, 20, 3.8, 3.8, 0x7d8a96}, {20, 27, 3.8, 2.5, 0x5a6570}});
         }},
        {"pen3", [](cairo_t* cr, int) { axis_tool(cr, 1, 28, 1, -1, brush_like(0x6f8fb0, 0xc8734a)); }},
        {"pen4",
         [](cairo_t* cr, int) {
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 8, 2.8, 3.2, 0xd2620c}, {8, 13, 3.2, 2.8, 0xbdb7ae}, {13, 29, 2.8, 2.0, 0x5a3a22}});
         }},
        {"pen5",
         [](cairo_t* cr, int) {
             // The pale third piece lies within the range of the second and is 0.2 wider on either
             // side; it must stay last to show as a band on top.
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 5, 1.0, 3.6, 0xd94f4f}, {5, 26, 3.6, 3.6, 0xe06060}, {9, 22, 3.8, 3.8, 0xf3ead6}});
         }},
        {"pen6",
         [](cairo_t* cr, int) {
             // The last piece overlaps the end of the one before it, so its place at the end of
             // the list is what keeps it visible.
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 4, 1.6, 2.4, 0x2e8b57},
                        {4, 8, 3.0, 4.0, 0xdddddd},
                        {8, 28, 4.0, 4.0, 0xf2f2f2},
                        {23, 28, 4.2, 4.2, 0x2e8b57}});
         }},
        {"pen7",
         [](cairo_t* cr, int) {
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 11, 0.3, 3.0, 0x222222}, {11, 13, 3.0, 2.4, 0x8b5a2b}, {13, 30, 2.2, 2.2, 0xc8a26a}});
         }},
        {"pen8", [](cairo_t* cr, int) { axis_tool(cr, 1, 28, 1, -1, brush_like(0x8d7fa5, 0x7a5aa6)); }},
        {"pen9",
         [](cairo_t* cr, int) {
             // Steeper than the 45 degrees of the other pens: (0.55, -1) scales to about (0.48,
             // -0.88), which puts the far end near (18.6, 9.7).
             axis_tool(cr, 8, 29, 0.55, -1, {{0, 9, 5.0, 5.0, 0xf4a6a6}, {9, 22, 5.0, 5.0, 0x5b7bb5}});
         }},
        {"pen10",
         [](cairo_t* cr, int) {
             cairo_new_path(cr);
             // Ring and ticks form a single path, so their white rims lie below all the dark
             // lines. The move_to calls keep the parts from being joined, and the ticks meet the
             // ring exactly, for instance at y = 12, which is 17 - 5.
             cairo_arc(cr, 12, 17, 5, 0, 2 * k_pi);
             cairo_move_to(cr, 12, 9);
             cairo_line_to(cr, 12, 12);
             cairo_move_to(cr, 12, 22);
             cairo_line_to(cr, 12, 25);
             cairo_move_to(cr, 4, 17);
             cairo_line_to(cr, 7, 17);
             cairo_move_to(cr, 17, 17);
             cairo_line_to(cr, 20, 17);
             halo_line(cr, 1.3);
             // The first piece starts at -3, so the tool reaches back behind (21, 9) towards the
             // ring.
             axis_tool(cr, 21, 9, 1, -1, {{-3, 0, 5, 5, 0x8d6e4f}, {0, 3, 2, 2, 0x8d6e4f}, {3, 8, 3, 3, 0xc8a26a}});
         }},
        {"pen11",
         [](cairo_t* cr, int) {
             axis_tool(cr, 1, 28, 1, -1,
                       {{0, 3, 0.4, 1.1, 0x555555},
                        {3, 15, 1.7, 1.7, 0xd9eef5},
                        {15, 19, 2.6, 3.9, 0x3f8a3a},
                        {19, 26, 3.9, 3.9, 0x3f8a3a}});
         }},
        {"pen12",
         [](cairo_t* cr, int) {
             axis_tool(cr, 13, 27, 0.35, -1,
                       {{0, 9, 2.0, 4.2, 0xc98b4e}, {9, 14, 4.2, 3.2, 0xbdb7ae}, {14, 26, 3.0, 2.2, 0x5a3a22}});
         }},
        {"fill",
         [](cairo_t* cr, int) {
             // A tilted paint can pouring from its lip, the drip on the hot spot.
             cairo_new_path(cr);
             cairo_move_to(cr, 8, 9);
             cairo_line_to(cr, 19, 2);
             cairo_line_to(cr, 29, 14);
             cairo_line_to(cr, 18, 22);
             cairo_close_path(cr);
             halo_fill(cr, 0xdcd6cf);
             cairo_new_path(cr);
             // The spill starts at the can's corner (8, 9) and is painted after it, so it laps
             // over the lip. Its lowest point, (3, 15), is the spot stored for fill in
             // pressed_dabs.
             cairo_move_to(cr, 8, 9);
             cairo_curve_to(cr, 4, 10, 3, 12, 3, 15);
             cairo_curve_to(cr, 4, 14, 6, 12.5, 9.5, 11.5);
             cairo_close_path(cr);
             halo_fill(cr, 0xd2620c);
         }},
        {"girl",
         [](cairo_t* cr, int) {
             // Built from the bottom up: the circle reaches down to 13.5 and covers the top of the
             // post, which starts at 12.
             cairo_new_path(cr);
             cairo_rectangle(cr, 2, 23, 20, 5);
             halo_fill(cr, 0xd2620c);
             cairo_new_path(cr);
             cairo_rectangle(cr, 9.5, 12, 5, 11);
             halo_fill(cr, 0xc8a26a);
             cairo_new_path(cr);
             cairo_arc(cr, 12, 8, 5.5, 0, 2 * k_pi);
             halo_fill(cr, 0x8b5a2b);
         }},
        {"effect0",
         [](cairo_t* cr, int) {
             axis_tool(cr, 3, 26, 1, -1.1,
                       {{0, 4, 2.0, 3.3, 0xf2c9a8}, {4, 20, 3.3, 3.7, 0xf2c9a8}, {20, 27, 4.2, 4.2, 0x6f8fb0}});
         }},
        {"effect1",
         [](cairo_t* cr, int frame) {
             // The arrow is drawn last here and in effect2, so its tip at (1, 2) stays on top of
             // the picture beside it.
             lens(cr, 19, 17, 6, 0);
             arrow(cr, 1, 2);
             (void)frame;
         }},
        {"effect2",
         [](cairo_t* cr, int) {
             drop(cr, 20, 19, 8, 0x8cb7c3);
             arrow(cr, 1, 2);
         }},
        {"effect4",
         [](cairo_t* cr, int) {
             axis_tool(cr, 4, 26, 1, -1,
                       {{0, 6, 3.0, 4.5, 0xf0d060}, {6, 9, 4.5, 3.2, 0x888888}, {9, 26, 3.2, 3.2, 0x555555}});
         }},
        {"effect5",
         [](cairo_t* cr, int) {
             // Three rays fan out from the hot spot to (-4, 28), (1, 30) and (6, 28). They are
             // drawn first so that the tool covers the place where they meet.
             for (int i = -1; i <= 1; ++i) {
                 cairo_new_path(cr);
                 cairo_move_to(cr, 4, 26);
                 cairo_line_to(cr, 4 - 3 + i * 5, 26 + 4 - std::abs(i) * 2);
                 cairo_set_source_rgba(cr, 0.94, 0.82, 0.38, 0.9);
                 cairo_set_line_width(cr, 1.6);
                 cairo_stroke(cr);
             }
             axis_tool(cr, 4, 26, 1, -1,
                       {{0, 6, 4.0, 5.5, 0xf0d060}, {6, 9, 5.0, 3.2, 0x888888}, {9, 26, 3.2, 3.2, 0x555555}});
         }},
    };
    return table;
}

// The spot a painting tool leaves while the button is held.
const std::map<std::string, std::pair<std::pair<double, double>, unsigned>>& pressed_dabs() {
    // A name without a row here gets no dab when held. The positions repeat the hot spots passed
    // in cursors(), such as (13, 27) for pen12.
    static const std::map<std::string, std::pair<std::pair<double, double>, unsigned>> table = {
        {"pen0", {{1, 28}, 0x3a3a3a}},   {"pen1", {{1, 28}, 0x2f5f8a}},  {"pen2", {{1, 28}, 0x7d8a96}},
        {"pen3", {{1, 28}, 0x6f8fb0}},   {"pen4", {{1, 28}, 0xd2620c}},  {"pen5", {{1, 28}, 0xd94f4f}},
        {"pen6", {{1, 28}, 0x2e8b57}},   {"pen7", {{1, 28}, 0x222222}},  {"pen8", {{1, 28}, 0x8d7fa5}},
        {"pen12", {{13, 27}, 0xc98b4e}}, {"color", {{1, 28}, 0xd2620c}}, {"pen11", {{1, 28}, 0x3f8a3a}},
        {"fill", {{3, 15}, 0xd2620c}},
    };
    return table;
}

} // namespace

bool draw_cursor(cairo_t* cr, const std::string& name, int frame) {
    // An unknown name returns before the context is touched.
    auto it = cursors().find(name);
    if (it == cursors().end()) return false;
    // The helpers change colour, line width, caps and joins and do not put them back; this save
    // and the restore below shield the caller from that.
    cairo_save(cr);
    // The frame is passed on because some cursors vary with it: scale shows a plus in frames 0 and
    // 1 and a minus from 2 on.
    it->second(cr, frame);
    // Odd frames show the button held.
    if (frame % 2 == 1) {
        auto d = pressed_dabs().find(name);
        // The dab is centred 1.5 to the right of and 1.5 above the stored spot, so (1, 28) gives
        // (2.5, 26.5). It comes after the tool and lies on top of it.
        if (d != pressed_dabs().end())
            dab(cr, d->second.first.first + 1.5, d->second.first.second - 1.5, d->second.second);
    }
    cairo_restore(cr);
    return true;
}

#include "tools/artgen/art_glyphs.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr double k_pi = 3.14159265358979323846;

// Every glyph is drawn in a unit box from -0.5 to 0.5; strokes use round ends and joins.
void stroke(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void chevron(cairo_t* cr, double angle) {
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -0.3, 0.15);
    cairo_line_to(cr, 0, -0.15);
    cairo_line_to(cr, 0.3, 0.15);
    stroke(cr, 0.16);
}

void triangle(cairo_t* cr, double angle) {
    cairo_rotate(cr, angle);
    cairo_move_to(cr, -0.32, 0.2);
    cairo_line_to(cr, 0, -0.24);
    cairo_line_to(cr, 0.32, 0.2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void arrow_head(cairo_t* cr, double x, double y, double angle, double len) {
    cairo_move_to(cr, x + len * std::cos(angle + 2.5), y + len * std::sin(angle + 2.5));
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x + len * std::cos(angle - 2.5), y + len * std::sin(angle - 2.5));
    stroke(cr, 0.11);
}

void curved_arrow(cairo_t* cr, bool mirrored) {
    if (mirrored) cairo_scale(cr, -1, 1);
    // A hook that bends back to the left: the undo arrow.
    cairo_move_to(cr, 0.34, 0.3);
    cairo_curve_to(cr, 0.4, -0.05, 0.15, -0.2, -0.3, -0.12);
    stroke(cr, 0.12);
    arrow_head(cr, -0.3, -0.12, k_pi - 0.15, 0.2);
}

const std::map<std::string, std::function<void(cairo_t*)>>& glyphs() {
    static const std::map<std::string, std::function<void(cairo_t*)>> table = {
        {"up", [](cairo_t* cr) { chevron(cr, 0); }},
        {"right", [](cairo_t* cr) { chevron(cr, k_pi / 2); }},
        {"down", [](cairo_t* cr) { chevron(cr, k_pi); }},
        {"left", [](cairo_t* cr) { chevron(cr, -k_pi / 2); }},
        {"downleft", [](cairo_t* cr) { chevron(cr, -3 * k_pi / 4); }},
        {"upright", [](cairo_t* cr) { chevron(cr, k_pi / 4); }},
        {"tri_up", [](cairo_t* cr) { triangle(cr, 0); }},
        {"tri_right", [](cairo_t* cr) { triangle(cr, k_pi / 2); }},
        {"tri_down", [](cairo_t* cr) { triangle(cr, k_pi); }},
        {"tri_left", [](cairo_t* cr) { triangle(cr, -k_pi / 2); }},
        {"close",
         [](cairo_t* cr) {
             cairo_move_to(cr, -0.25, -0.25);
             cairo_line_to(cr, 0.25, 0.25);
             cairo_move_to(cr, 0.25, -0.25);
             cairo_line_to(cr, -0.25, 0.25);
             stroke(cr, 0.14);
         }},
        {"cross",
         [](cairo_t* cr) {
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
             cairo_arc(cr, 0, 0, 0.28, -k_pi * 0.35, k_pi * 1.25);
             stroke(cr, 0.1);
             arrow_head(cr, 0.28 * std::cos(-k_pi * 0.35), 0.28 * std::sin(-k_pi * 0.35), -k_pi * 0.35 + k_pi / 2 + k_pi, 0.16);
         }},
        {"scale",
         [](cairo_t* cr) {
             cairo_arc(cr, -0.07, -0.07, 0.2, 0, 2 * k_pi);
             stroke(cr, 0.09);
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
             const double s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
             for (const auto& c : s) {
                 cairo_move_to(cr, c[0] * 0.32, c[1] * 0.12);
                 cairo_line_to(cr, c[0] * 0.32, c[1] * 0.32);
                 cairo_line_to(cr, c[0] * 0.12, c[1] * 0.32);
             }
             stroke(cr, 0.09);
             cairo_rectangle(cr, -0.12, -0.12, 0.24, 0.24);
             cairo_fill(cr);
         }},
    };
    return table;
}

}  // namespace

bool draw_glyph(cairo_t* cr, const std::string& name, double cx, double cy, double size) {
    auto it = glyphs().find(name);
    if (it == glyphs().end()) return false;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, size, size);
    cairo_new_path(cr);
    it->second(cr);
    cairo_new_path(cr);
    cairo_restore(cr);
    return true;
}

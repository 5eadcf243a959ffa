#pragma once
#include <algorithm>

#include <cairo.h>

// Adds a rounded rectangle as a closed sub-path, clockwise; the corner radius is kept within
// half the shorter side, and a radius of 0 or less gives a plain rectangle.
inline void art_rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    constexpr double pi = 3.14159265358979323846;
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

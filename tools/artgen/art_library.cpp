/*
 * Turns a painting callback into numbered picture files, and supplies the small path and colour
 * helpers that such callbacks draw with. For each frame write_frames makes a fresh transparent
 * surface, lets the callback paint it, converts the pixels and hands them to the PNG writer. The
 * shape helpers append to the current path and leave filling or stroking to the caller, so a shape
 * call comes before fill_outline or line. render_library runs the sets one after another and stops
 * at the first that fails.
 */
#include "tools/artgen/art_library.h"

#include "tools/artgen/art_files.h"

#include <cmath>
#include <cstdio>

namespace libart {

bool write_frames(int width, int height, int frames, const std::function<std::string(int)>& path_of,
                  const frame_painter& paint) {
    for (int f = 0; f < frames; f++) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
        paint(cr, f, frames);
        cairo_destroy(cr);
        // The pixel memory may be read directly only after the flush, which completes pending
        // drawing.
        cairo_surface_flush(surface);
        // Cairo keeps premultiplied colours; the files hold straight ones.
        art_rgb rgb{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
        art_grey alpha{width, height, std::vector<uint8_t>(size_t(width) * height)};
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                const unsigned a = p >> 24;
                const size_t i = size_t(y) * width + x;
                alpha.pixels[i] = uint8_t(a);
                for (int c = 0; c < 3; c++) {
                    const unsigned v = (p >> (16 - 8 * c)) & 255;
                    // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128
                    // gives (64 * 255 + 64) / 128 = 128. Alpha 0 has no colour to recover and
                    // would divide by zero, so it becomes white.
                    rgb.pixels[i * 3 + c] = uint8_t(a ? (v * 255 + a / 2) / a : 255);
                }
            }
        cairo_surface_destroy(surface);
        if (!write_rgba_png(path_of(f), rgb, alpha)) return false;
    }
    return true;
}

bool write_text_file(const std::string& path, const std::string& text) {
    if (!make_parent_folders(path)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write, and a failing close counts too, since buffered
    // data may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

void colour(cairo_t* cr, unsigned rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

void fill_outline(cairo_t* cr, unsigned fill, unsigned outline, double width) {
    colour(cr, fill);
    cairo_fill_preserve(cr);
    colour(cr, outline);
    line(cr, width);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // A zero scale would make the matrix impossible to invert and put the context into an error
    // state, hence the floor of 0.01. Restoring the matrix keeps the path, so a later outline has
    // the same width all round.
    cairo_scale(cr, rx > 0.01 ? rx : 0.01, ry > 0.01 ? ry : 0.01);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_restore(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner, double turn) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; i++) {
        const double r = i % 2 ? inner : outer;
        // Ten points 36 degrees apart alternate between the two radii; with y growing downwards,
        // -pi / 2 puts the first tip at the top when turn is 0.
        const double a = turn - pi / 2 + i * pi / 5;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void heart(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + 0.25 * s);
    cairo_curve_to(cr, cx, cy - 0.1 * s, cx - 0.55 * s, cy - 0.15 * s, cx - 0.55 * s, cy + 0.25 * s);
    cairo_curve_to(cr, cx - 0.55 * s, cy + 0.55 * s, cx - 0.15 * s, cy + 0.7 * s, cx, cy + 0.95 * s);
    cairo_curve_to(cr, cx + 0.15 * s, cy + 0.7 * s, cx + 0.55 * s, cy + 0.55 * s, cx + 0.55 * s, cy + 0.25 * s);
    cairo_curve_to(cr, cx + 0.55 * s, cy - 0.15 * s, cx, cy - 0.1 * s, cx, cy + 0.25 * s);
    cairo_close_path(cr);
}

void line(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

} // namespace libart

bool render_library(const std::string& out_dir) {
    using namespace libart;
    return render_cat(out_dir + "/girl/0") && render_robot(out_dir + "/girl/1") &&
           render_penguin(out_dir + "/girl/2") && render_sky_animations(out_dir + "/anim/anim0") &&
           render_creature_animations(out_dir + "/anim/anim1");
}

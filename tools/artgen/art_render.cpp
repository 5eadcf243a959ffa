/*
 * Renders recipe blocks into pixels and writes them to the files each block names.
 * art_renderer::run picks a painter by the head's first word, then write_outputs saves the result,
 * and the picture is kept by name so that later blocks can reuse it. Pictures are painted as a
 * horizontal strip of frames: outline masks first, then per frame the face, bevel, edge and the
 * remaining steps through draw_step. Finished surfaces pass through flatten, which separates
 * colour from coverage. Random details come from seeded generators, so the order of the draws is
 * part of the result.
 */
#include "tools/artgen/art_render.h"

#include "platform/crt_random.h"
#include "tools/artgen/art_cursors.h"
#include "tools/artgen/art_glyphs.h"
#include "tools/artgen/art_scene.h"
#include "tools/artgen/art_shapes.h"
#include "tools/artgen/art_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <cairo.h>

namespace {

constexpr double k_pi = 3.14159265358979323846;
// Bounds the whole strip and not just one frame: 30 frames of 300 pixels make 9000 and are
// refused. The same limit holds for backdrops and for the spectrum's field.
constexpr int k_max_side = 8192; // no stock picture comes near this

// Ties Cairo's manual reference counting to unique_ptr, so the many early returns on bad input
// release their surfaces and contexts without cleanup code of their own.
struct surface_deleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct context_deleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using surface_ptr = std::unique_ptr<cairo_surface_t, surface_deleter>;
using context_ptr = std::unique_ptr<cairo_t, context_deleter>;

// Accepts a string only when strtod uses all of it and the value is finite: "12.5" passes, while
// "12px", "inf" and an empty string fail. A refused string may still have changed out, so callers
// must not rely on a default surviving a failure.
bool parse_number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(out);
}

// Built by the first grain_tile() call and owned here until release_grain_tile(). Callers of
// grain_tile() borrow the pointer and must not destroy it.
cairo_surface_t* tile = nullptr;

// The shared paper grain: a small tile of soft noise, repeated over every face.
cairo_surface_t* grain_tile() {
    if (tile != nullptr) return tile;
    constexpr int side = 128;
    tile = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    crt_random_state rng;
    // The fixed seed gives the same noise in every run, so unchanged recipes keep the same grain.
    rng.seed(20110);
    std::vector<int> raw(side * side);
    for (int& v : raw) v = rng.next() & 0xFF;
    // A light 3x3 smoothing keeps the grain from looking like sensor noise.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            int sum = 0;
            // The weights add up to 4 + 8 * 1 = 12, so dividing by 12 keeps the result in 0..255.
            // Neighbours wrap round the tile's sides (for y = 0 and dy = -1 the row is 127), which
            // makes the repeats join without a seam. Adding side first keeps the left operand of %
            // from going negative.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += raw[((y + dy + side) % side) * side + (x + dx + side) % side] *
                           ((dx == 0 && dy == 0) ? 4 : 1);
            data[y * stride + x] = static_cast<unsigned char>(sum / 12);
        }
    }
    // Cairo has to be told that the pixels were changed behind its back, or it may go on using a
    // cached copy.
    cairo_surface_mark_dirty(tile);
    return tile;
}

void set_colour(cairo_t* cr, const art_colour& c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Linear blend from a at t = 0 to b at t = 1. t is not clamped, so the callers keep it within that
// range.
art_colour mix(const art_colour& a, const art_colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Shapes: "rect X Y W H", "rrect X Y W H R", "pill X Y W H", "disc CX CY R",
// "ellipse CX CY RX RY". All run clockwise so that a union fills with the winding rule.
bool add_shape(cairo_t* cr, const std::vector<std::string>& args, size_t first) {
    // first is the index of the shape's name in args; the numbers follow it. All of them are
    // parsed and counted before anything is appended, so a false return leaves the path as it was.
    // The shape joins the current path, and the caller decides when to start a new one and how to
    // paint it.
    if (args.size() <= first) return false;
    const std::string& kind = args[first];
    std::vector<double> v;
    for (size_t i = first + 1; i < args.size(); ++i) {
        double d;
        if (!parse_number(args[i], d)) return false;
        v.push_back(d);
    }
    if (kind == "rect" && v.size() == 4) {
        art_rounded_rect(cr, v[0], v[1], v[2], v[3], 0);
    } else if (kind == "rrect" && v.size() == 5) {
        art_rounded_rect(cr, v[0], v[1], v[2], v[3], v[4]);
    } else if (kind == "pill" && v.size() == 4) {
        // Half the shorter side is the largest radius that still fits: a pill of 80 x 24 gets 12,
        // which rounds its ends into half circles.
        art_rounded_rect(cr, v[0], v[1], v[2], v[3], std::min(v[2], v[3]) / 2);
    } else if (kind == "disc" && v.size() == 3) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, v[0], v[1], v[2], 0, 2 * k_pi);
        cairo_close_path(cr);
    } else if (kind == "ellipse" && v.size() == 4 && v[2] > 0 && v[3] > 0) {
        // A unit circle drawn under a scaled matrix. The radii were checked to be above zero
        // because a zero scale cannot be inverted. cairo_restore brings back the matrix but keeps
        // the path, so a later stroke is not stretched with the ellipse.
        cairo_save(cr);
        cairo_translate(cr, v[0], v[1]);
        cairo_scale(cr, v[2], v[3]);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * k_pi);
        cairo_close_path(cr);
        cairo_restore(cr);
    } else {
        return false;
    }
    return true;
}

// Three box passes approximate a gaussian; used for soft shadows on an A8 surface.
void blur_alpha(cairo_surface_t* s, int radius) {
    // Each pass averages along the rows and then along the columns with a sliding sum, so the cost
    // per pixel does not grow with the radius. The surface must be A8, since one byte is read per
    // pixel.
    if (radius <= 0) return;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Every row or column is copied here before it is overwritten; without the copy, the sum would
    // subtract values that are already blurred.
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    const int span = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            unsigned char* row = data + static_cast<size_t>(y) * stride;
            for (int x = 0; x < w; ++x) line[x] = row[x];
            int sum = 0;
            // Positions outside the surface repeat the border value. With radius 2 the first sum
            // is three times line[0] plus line[1] and line[2], which are the 5 samples that span
            // counts.
            for (int k = -radius; k <= radius; ++k) sum += line[std::clamp(k, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                row[x] = static_cast<unsigned char>(sum / span);
                // Moves the window one pixel on: the sample entering at x + radius + 1 is added
                // and the one leaving at x - radius is taken away. With radius 2 and x = 10,
                // line[13] comes in and line[8] goes out.
                sum += line[std::min(x + radius + 1, w - 1)] - line[std::max(x - radius, 0)];
            }
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) line[y] = data[static_cast<size_t>(y) * stride + x];
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += line[std::clamp(k, 0, h - 1)];
            for (int y = 0; y < h; ++y) {
                data[static_cast<size_t>(y) * stride + x] = static_cast<unsigned char>(sum / span);
                sum += line[std::min(y + radius + 1, h - 1)] - line[std::max(y - radius, 0)];
            }
        }
    }
    cairo_surface_mark_dirty(s);
}

// The part of a coverage mask within the given distance of its edge: the mask minus the mask
// eroded by that many pixels (a 3 x 3 minimum per step; outside the surface counts as empty).
surface_ptr inner_band(cairo_surface_t* mask, int distance) {
    // For a solid run 0, 255, 255, 255, 255, 255, 0 and distance 1, erosion leaves 0, 0, 255, 255,
    // 255, 0, 0, and the difference keeps just the outermost covered pixel at either end. Partly
    // covered pixels take part with their own values, so the band stays antialiased.
    cairo_surface_flush(mask);
    const int w = cairo_image_surface_get_width(mask);
    const int h = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const unsigned char* src = cairo_image_surface_get_data(mask);
    std::vector<unsigned char> cur(static_cast<size_t>(w) * h), next(cur.size());
    for (int y = 0; y < h; ++y) std::copy_n(src + static_cast<size_t>(y) * stride, w, &cur[static_cast<size_t>(y) * w]);
    for (int step = 0; step < distance; ++step) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                unsigned char m = 255;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        const unsigned char v = (xx < 0 || yy < 0 || xx >= w || yy >= h)
                                                    ? 0
                                                    : cur[static_cast<size_t>(yy) * w + xx];
                        m = std::min(m, v);
                    }
                }
                next[static_cast<size_t>(y) * w + x] = m;
            }
        }
        // Each step reads the complete result of the previous one, which is why the minimum goes
        // into a second buffer. Writing in place would let the erosion run on across the picture
        // within one step.
        cur.swap(next);
    }
    surface_ptr band(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    cairo_surface_flush(band.get());
    unsigned char* dst = cairo_image_surface_get_data(band.get());
    const int dstride = cairo_image_surface_get_stride(band.get());
    // The subtraction cannot go below zero: the 3 x 3 minimum includes the pixel itself, so the
    // eroded value is at most the original. The two strides are kept apart from the width because
    // Cairo may pad its rows.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst[static_cast<size_t>(y) * dstride + x] = static_cast<unsigned char>(
                src[static_cast<size_t>(y) * stride + x] - cur[static_cast<size_t>(y) * w + x]);
    cairo_surface_mark_dirty(band.get());
    return band;
}

// Colour without alpha, and coverage. Fully transparent pixels take the colour of their nearest
// covered neighbour along the row (then the column), so JPEG blocks at an edge stay clean.
art_picture flatten(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    art_picture out;
    out.colour.width = out.coverage.width = w;
    out.colour.height = out.coverage.height = h;
    out.colour.pixels.assign(static_cast<size_t>(w) * h * 3, 0);
    out.coverage.pixels.assign(static_cast<size_t>(w) * h, 0);
    // Marks the pixels that had a colour of their own. It stays unchanged during filling, so the
    // row search measures distances to real pixels and not to copies.
    std::vector<uint8_t> known(static_cast<size_t>(w) * h, 0);
    bool opaque = true;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            const size_t i = static_cast<size_t>(y) * w + x;
            out.coverage.pixels[i] = static_cast<uint8_t>(a);
            if (a == 0) {
                opaque = false;
                continue;
            }
            known[i] = 1;
            // Cairo stores each channel multiplied by alpha; the line below divides it out again
            // with rounding. A stored 100 at alpha 200 becomes (25500 + 100) / 200 = 128. The cap
            // at 255 keeps a channel larger than its alpha from wrapping round in the byte.
            const uint32_t ch[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
            for (int c = 0; c < 3; ++c)
                out.colour.pixels[i * 3 + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (ch[c] * 255 + a / 2) / a));
        }
    }
    // Nothing is left to fill when every pixel has some coverage.
    if (opaque) return out;
    auto copy_px = [&](size_t to, size_t from) {
        for (int c = 0; c < 3; ++c) out.colour.pixels[to * 3 + c] = out.colour.pixels[from * 3 + c];
    };
    // Each empty pixel takes the nearer covered pixel of its row; rows with none take the
    // nearest filled pixel of their column.
    std::vector<uint8_t> filled = known;
    std::vector<int> left(static_cast<size_t>(w)), right(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const size_t base = static_cast<size_t>(y) * w;
        // left and right hold, for each x, the closest covered column on that side, or -1 when
        // there is none. A covered pixel counts as its own neighbour, but those are skipped when
        // copying.
        int last = -1;
        for (int x = 0; x < w; ++x) {
            if (known[base + x]) last = x;
            left[x] = last;
        }
        last = -1;
        for (int x = w - 1; x >= 0; --x) {
            if (known[base + x]) last = x;
            right[x] = last;
        }
        for (int x = 0; x < w; ++x) {
            if (known[base + x]) continue;
            int from = left[x];
            // The right neighbour is taken when it is strictly closer or when there is none on the
            // left. With covered columns 2 and 9, column 5 copies from 2 (3 against 4 away) and
            // column 6 from 9 (3 against 4); an equal distance goes to the left.
            if (from < 0 || (right[x] >= 0 && right[x] - x < x - from)) from = right[x];
            // No covered pixel in the whole row: it is left for the column passes.
            if (from < 0) continue;
            copy_px(base + x, base + from);
            filled[base + x] = 1;
        }
    }
    // After the row pass a row is either completely filled or completely empty. The downward pass
    // colours the empty ones from above but does not mark them, so the upward pass can replace
    // that colour wherever a filled row lies below. Rows under the last filled one keep the colour
    // from above. A picture without any coverage stays black.
    for (int x = 0; x < w; ++x) {
        int last = -1;
        for (int y = 0; y < h; ++y) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (filled[i])
                last = y;
            else if (last >= 0)
                copy_px(i, static_cast<size_t>(last) * w + x);
        }
        last = -1;
        for (int y = h - 1; y >= 0; --y) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (filled[i])
                last = y;
            else if (last >= 0) {
                copy_px(i, static_cast<size_t>(last) * w + x);
                filled[i] = 1;
            }
        }
    }
    return out;
}

// The look of one frame. The three hover states lighten the face by rising amounts (0.08, 0.15,
// 0.22), as the steps of a fade would; glyphs and text change to their hot colour in hover and
// selected, not in hover1 and hover2.
enum class button_state { normal, hover1, hover2, hover, pressed, selected, disabled };

// Names must match exactly, and out is untouched when none does.
bool parse_state(const std::string& s, button_state& out) {
    if (s == "normal")
        out = button_state::normal;
    else if (s == "hover")
        out = button_state::hover;
    else if (s == "hover1")
        out = button_state::hover1;
    else if (s == "hover2")
        out = button_state::hover2;
    else if (s == "pressed")
        out = button_state::pressed;
    else if (s == "selected")
        out = button_state::selected;
    else if (s == "disabled")
        out = button_state::disabled;
    else
        return false;
    return true;
}

// "0,2,5" -> frame set; empty means every frame.
bool frame_listed(const art_line& l, int frame) {
    // It is a missing option that stands for every frame. For "0,2,5" and frame 2 the loop
    // compares 0, then 2, and stops there. An item that does not start with a number reads as 0,
    // as atoi does.
    auto it = l.options.find("frames");
    if (it == l.options.end()) return true;
    const std::string& list = it->second;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (std::atoi(list.substr(start, end - start).c_str()) == frame) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void release_grain_tile() {
    // Clearing the pointer lets a later grain_tile() build the tile again and makes a second call
    // do nothing.
    if (tile != nullptr) cairo_surface_destroy(tile);
    tile = nullptr;
}

bool art_renderer::run(const std::string& recipe_path, const art_block& block) {
    // Kept in a member because the painters and write_outputs name the file in their messages, and
    // the picture context holds a pointer to it.
    recipe_path_ = recipe_path;
    art_picture picture;
    bool ok = false;
    if (block.head.op == "picture")
        ok = render_picture(block, picture);
    else if (block.head.op == "backdrop")
        ok = render_backdrop(block, picture);
    else if (block.head.op == "texture")
        ok = render_texture(block, palette_, recipe_path, picture);
    else if (block.head.op == "scene")
        ok = render_scene(palette_, recipe_path, block, picture);
    else
        std::fprintf(stderr, "%s:%d: unknown block \"%s\"\n", recipe_path.c_str(), block.head.number,
                     block.head.op.c_str());
    if (!ok) return false;
    if (!write_outputs(block, picture)) return false;
    // Stored last: the move empties the local picture, which write_outputs still needed. A block
    // that fails is never stored, and one that repeats a name replaces the earlier picture. Later
    // blocks reach it through "inset" and "under", so the order of blocks in the recipe matters.
    if (!block.head.args.empty()) rendered_[block.head.args[0]] = std::move(picture);
    return true;
}

namespace {

// What the steps of one picture share. The pointers are borrowed from render_picture and the
// renderer and live as long as that call. frame and state are set anew for each frame, while the
// other members stay the same for the whole strip.
struct picture_context {
    const art_palette* palette = nullptr;
    const art_material* material = nullptr;
    const std::string* recipe = nullptr;
    cairo_t* cr = nullptr;
    const std::map<std::string, art_picture>* rendered = nullptr;
    int frame = 0;
    int frame_width = 0;
    int height = 0;
    button_state state = button_state::normal;
    bool flat = false; // no vertical shading or grain: pieces that are tiled (menu rows)

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const art_line& l, const char* what) const {
        std::fprintf(stderr, "%s:%d: %s\n", recipe->c_str(), l.number, what);
        return false;
    }
    // Reads count numbers of the line's arguments from first on into v; false (the line failed
    // with "bad number") at the first one that is not a number.
    bool numbers(const art_line& l, size_t first, double* v, size_t count) const {
        // The caller must have checked the number of arguments first, because the index into args
        // is not checked here.
        for (size_t i = 0; i < count; ++i)
            if (!parse_number(l.args[first + i], v[i])) return fail(l, "bad number");
        return true;
    }
    // An option that is missing or names no known colour gives way to the fallback without a
    // message. When the palette lacks the fallback as well, the result is black.
    art_colour colour(const art_line& l, const char* key, const char* fallback) const {
        art_colour c;
        auto it = l.options.find(key);
        if (it != l.options.end() && parse_colour(*palette, it->second, c)) return c;
        parse_colour(*palette, fallback, c);
        return c;
    }
};

// Paints everything inside the current clip and knows nothing of the outline; render_picture calls
// it inside a group and masks the group afterwards. top and bottom are the outline's extent, so
// the gradient spans the shape and not the frame.
void fill_face(picture_context& pc, double top, double bottom) {
    cairo_t* cr = pc.cr;
    const art_material& m = *pc.material;
    if (pc.flat) {
        // One flat colour, 30 percent of the way from top to bottom: a gradient would show a jump
        // wherever two tiled copies meet.
        set_colour(cr, mix(m.top, m.bottom, 0.3));
        cairo_paint(cr);
        return;
    }
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(grad, 0, m.top.r, m.top.g, m.top.b);
    cairo_pattern_add_color_stop_rgb(grad, 1, m.bottom.r, m.bottom.g, m.bottom.b);
    cairo_set_source(cr, grad);
    cairo_paint(cr);
    cairo_pattern_destroy(grad);
    if (m.wood) {
        // Long, gently waving grain lines, seeded per picture so every board looks the same.
        crt_random_state rng;
        rng.seed(7);
        const double w = pc.frame_width;
        for (int i = 0; i < 60; ++i) {
            // The starts are spread over 1.2 times the face's height, beginning 10 pixels above
            // it, so the lines cover the face without a bare strip at the top. Each later draw
            // takes the next value of the same sequence, so adding, dropping or reordering one
            // changes the whole board.
            const double y0 = top + (bottom - top) * (rng.next() / 32767.0) * 1.2 - 10;
            const double amp = 2 + 6 * (rng.next() / 32767.0);
            const double phase = rng.next() / 32767.0 * 6.28;
            const bool dark = (rng.next() & 1) != 0;
            cairo_move_to(cr, -10, y0);
            // The wave is sampled every 8 pixels and runs 10 past both sides, which hides the line
            // ends. The last term tilts the line: across 300 pixels it sinks by 0.08 * 300 = 24.
            for (double x = -10; x <= w + 10; x += 8)
                cairo_line_to(cr, x, y0 + amp * std::sin(x / 70.0 + phase) + 0.08 * x);
            const art_colour c = dark ? m.edge : m.light;
            set_colour(cr, c, dark ? 0.10 : 0.07);
            cairo_set_line_width(cr, 0.8 + 2.2 * (rng.next() / 32767.0));
            cairo_stroke(cr);
        }
    }
    // The tile acts as a stencil for the edge colour, with grain as its strength: a tile value of
    // 128 at the default 0.05 adds about 0.025 of the edge colour. A grain of 0 in the palette
    // leaves the face plain.
    if (m.grain > 0) {
        cairo_pattern_t* grain = cairo_pattern_create_for_surface(grain_tile());
        cairo_pattern_set_extend(grain, CAIRO_EXTEND_REPEAT);
        set_colour(pc.cr, m.edge, m.grain);
        cairo_mask(cr, grain);
        cairo_pattern_destroy(grain);
    }
}

// Tints the face that fill_face has just painted. It covers the whole clip, so it has to run
// inside the same group, before the outline mask is applied; otherwise the tint would spill over
// the transparent surroundings.
void state_overlay(picture_context& pc) {
    cairo_t* cr = pc.cr;
    art_colour accent;
    parse_colour(*pc.palette, "accent", accent);
    switch (pc.state) {
    case button_state::normal: break;
    case button_state::hover1:
        cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
        cairo_paint(cr);
        break;
    case button_state::hover2:
        cairo_set_source_rgba(cr, 1, 1, 1, 0.15);
        cairo_paint(cr);
        break;
    case button_state::hover:
        cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
        cairo_paint(cr);
        break;
    case button_state::pressed: {
        cairo_set_source_rgba(cr, 0.15, 0.1, 0.05, 0.16);
        cairo_paint(cr);
        break;
    }
    case button_state::selected:
        set_colour(cr, accent, 0.28);
        cairo_paint(cr);
        break;
    case button_state::disabled:
        cairo_set_source_rgba(cr, 0.85, 0.84, 0.82, 0.55);
        cairo_paint(cr);
        break;
    }
}

// A raised or sunk rim along the current path (the caller clips to it).
void rim(picture_context& pc, bool sunk, double width) {
    cairo_t* cr = pc.cr;
    const art_material& m = *pc.material;
    double x1, y1, x2, y2;
    // The gradient runs over the height of the path itself, so the light and the dark end land on
    // its top and bottom whatever its size.
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, y1, 0, y2);
    // Light is taken to come from above: a raised rim is light at the top and dark at the bottom,
    // and a sunk one is the reverse.
    const art_colour& upper = sunk ? m.edge : m.light;
    const art_colour& lower = sunk ? m.light : m.edge;
    cairo_pattern_add_color_stop_rgba(grad, 0, upper.r, upper.g, upper.b, sunk ? 0.55 : 0.95);
    cairo_pattern_add_color_stop_rgba(grad, 0.5, upper.r, upper.g, upper.b, 0.15);
    cairo_pattern_add_color_stop_rgba(grad, 1, lower.r, lower.g, lower.b, sunk ? 0.7 : 0.35);
    cairo_set_source(cr, grad);
    cairo_set_line_width(cr, width);
    // With the clip set to the shape, the outer half of the line is cut away, so a width of 2.5
    // shows 1.25 pixels. The path survives for the caller to stroke again.
    cairo_stroke_preserve(cr);
    cairo_pattern_destroy(grad);
}

// Draws one step into the current frame, in the frame's own coordinates. False means that a
// message was printed and the whole picture is to be given up. Each step either restores the
// context or sets what it uses before drawing, since the steps follow one another on one context.
bool draw_step(picture_context& pc, const art_line& l) {
    cairo_t* cr = pc.cr;
    const art_material& m = *pc.material;
    // A step that is not for this frame counts as done. Its arguments are not looked at then, so a
    // mistake in it is reported on the first frame that it lists.
    if (!frame_listed(l, pc.frame)) return true;
    if (l.op == "well" || l.op == "plate" || l.op == "swatch") {
        cairo_new_path(cr);
        if (!add_shape(cr, l.args, 0)) return pc.fail(l, "bad shape");
        double x1, y1, x2, y2;
        cairo_path_extents(cr, &x1, &y1, &x2, &y2);
        cairo_save(cr);
        if (l.op == "swatch") {
            set_colour(cr, pc.colour(l, "color", "ink"));
            cairo_fill(cr);
        } else if (l.op == "well") {
            const art_colour fill = pc.colour(l, "color", "");
            // With color= the well takes that colour, and otherwise the material's own well
            // colour; fill matters only in the first case.
            const bool own = l.options.count("color") != 0;
            cairo_pattern_t* grad = cairo_pattern_create_linear(0, y1, 0, y2);
            const art_colour a = own ? fill : m.well;
            const art_colour b = mix(a, art_colour{1, 1, 1}, 0.35);
            // Slightly darker at the top and lighter towards the bottom, which reads as a hollow
            // lit from above. A channel of 0.6 runs from 0.564 to 0.6 + 0.4 * 0.35 = 0.74.
            cairo_pattern_add_color_stop_rgb(grad, 0, a.r * 0.94, a.g * 0.94, a.b * 0.94);
            cairo_pattern_add_color_stop_rgb(grad, 1, b.r, b.g, b.b);
            cairo_set_source(cr, grad);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(grad);
            cairo_clip_preserve(cr);
            rim(pc, true, 2.5);
        } else {
            cairo_pattern_t* grad = cairo_pattern_create_linear(0, y1, 0, y2);
            const art_colour a = mix(m.top, m.light, 0.45);
            cairo_pattern_add_color_stop_rgb(grad, 0, a.r, a.g, a.b);
            cairo_pattern_add_color_stop_rgb(grad, 1, m.bottom.r, m.bottom.g, m.bottom.b);
            cairo_set_source(cr, grad);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(grad);
            cairo_clip_preserve(cr);
            rim(pc, false, 2.0);
            // The rim needed the clip, but the edge line should show at its full pixel, half of it
            // outside the shape. cairo_restore below brings back the frame's clip.
            cairo_reset_clip(cr);
            set_colour(cr, m.edge, 0.55);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        }
        // Save and restore do not cover the path, so it is dropped by hand to keep it out of the
        // next step.
        cairo_new_path(cr);
        cairo_restore(cr);
        return true;
    }
    if (l.op == "inset") {
        // An earlier picture of this recipe, with its coverage, scaled into a rectangle.
        double v[5] = {0, 0, 0, 0, 1};
        // A missing name is treated like an unknown one, so that args[0] is not read from an empty
        // list.
        auto it = l.args.empty() ? pc.rendered->end() : pc.rendered->find(l.args[0]);
        if (it == pc.rendered->end() || l.args.size() != 5)
            return pc.fail(l, "inset NAME X Y W H (a picture made earlier)");
        if (!pc.numbers(l, 1, v, 4)) return false;
        if (l.options.count("alpha") && !parse_number(l.options.at("alpha"), v[4])) return pc.fail(l, "bad number");
        const art_picture& src = it->second;
        // An empty target rectangle draws nothing and is no error; going on would scale by zero.
        if (v[2] <= 0 || v[3] <= 0) return true;
        surface_ptr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, src.colour.width, src.colour.height));
        cairo_surface_flush(copy.get());
        unsigned char* d = cairo_image_surface_get_data(copy.get());
        const int stride = cairo_image_surface_get_stride(copy.get());
        for (int y = 0; y < src.colour.height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(d + static_cast<size_t>(y) * stride);
            for (int x = 0; x < src.colour.width; ++x) {
                const size_t i = static_cast<size_t>(y) * src.colour.width + x;
                const uint32_t a = src.coverage.pixels[i];
                const uint8_t* p = &src.colour.pixels[i * 3];
                // The stored pictures hold straight colour while Cairo expects it multiplied by
                // alpha. A channel of 200 at coverage 128 becomes 200 * 128 / 255 = 100, which can
                // never exceed the alpha.
                row[x] = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
            }
        }
        cairo_surface_mark_dirty(copy.get());
        cairo_save(cr);
        cairo_translate(cr, v[0], v[1]);
        // The scale maps the source's full size onto W x H, each axis by itself: 200 pixels put
        // into 50 give 0.25. A target with other proportions stretches the picture.
        cairo_scale(cr, v[2] / src.colour.width, v[3] / src.colour.height);
        cairo_set_source_surface(cr, copy.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, v[4]);
        cairo_restore(cr);
        return true;
    }
    if (l.op == "brush") {
        // A loaded brush stroke along a cubic curve: a broad body and a few bristle tracks.
        double v[9];
        if (l.args.size() != 9) return pc.fail(l, "brush X1 Y1 CX1 CY1 CX2 CY2 X2 Y2 WIDTH");
        if (!pc.numbers(l, 0, v, 9)) return false;
        double alpha = 1;
        if (l.options.count("alpha") && !parse_number(l.options.at("alpha"), alpha)) return pc.fail(l, "bad number");
        const art_colour c = pc.colour(l, "color", "accent");
        // Points along the curve with their normals; the stroke is widest in its first third
        // and runs out thin, as a brush does when its paint gives out.
        constexpr int steps = 64;
        struct sample {
            double x, y, nx, ny, w;
        };
        std::vector<sample> pts;
        // Steps t from 0 to 1 in 65 samples. The derivative of the cubic gives the direction at
        // each one, and turning the unit direction by 90 degrees gives the normal along which the
        // width is laid off.
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps, u = 1 - t;
            const double x = u * u * u * v[0] + 3 * u * u * t * v[2] + 3 * u * t * t * v[4] + t * t * t * v[6];
            const double y = u * u * u * v[1] + 3 * u * u * t * v[3] + 3 * u * t * t * v[5] + t * t * t * v[7];
            double dx = 3 * u * u * (v[2] - v[0]) + 6 * u * t * (v[4] - v[2]) + 3 * t * t * (v[6] - v[4]);
            double dy = 3 * u * u * (v[3] - v[1]) + 6 * u * t * (v[5] - v[3]) + 3 * t * t * (v[7] - v[5]);
            const double len = std::hypot(dx, dy);
            // Where control points coincide the derivative can be zero. The normal then stays (0,
            // 0) and the stroke narrows to a point there instead of dividing by zero.
            if (len > 0) {
                dx /= len;
                dy /= len;
            }
            // The sine reaches its top at t * 1.3 + 0.04 = 0.5, near t = 0.35, and is practically
            // zero from about t = 0.74 on. From there the floor of 0.08 carries the tail: with
            // WIDTH 20 the half width is 10 * 0.08 = 0.8.
            const double profile = std::pow(std::sin(k_pi * std::min(1.0, t * 1.3 + 0.04)), 0.6) * (1 - 0.35 * t);
            pts.push_back({x, y, -dy, dx, v[8] / 2 * std::max(0.08, profile)});
        }
        cairo_save(cr);
        cairo_new_path(cr);
        // Goes out along one side and back along the other, so that closing the path makes a
        // single polygon.
        for (const sample& p : pts) cairo_line_to(cr, p.x + p.nx * p.w, p.y + p.ny * p.w);
        for (auto it = pts.rbegin(); it != pts.rend(); ++it)
            cairo_line_to(cr, it->x - it->nx * it->w, it->y - it->ny * it->w);
        cairo_close_path(cr);
        set_colour(cr, c, alpha * 0.9);
        cairo_fill(cr);
        // Bristle tracks: thin lines at fixed fractions of the width, some lighter, some darker.
        crt_random_state rng;
        // Seeded from the line number: every frame and every run repeats the same bristles, while
        // another brush line gets different ones. Moving the line within the recipe changes its
        // pattern.
        rng.seed(static_cast<uint32_t>(l.number * 97 + 13));
        for (int i = 0; i < 14; ++i) {
            // A fraction between -0.85 and 0.85 of the half width keeps the tracks inside the
            // painted body.
            const double f = (rng.next() / 32767.0) * 1.7 - 0.85;
            const bool light = (rng.next() & 1) != 0;
            // A track ends somewhere between 55 and 100 percent of the curve. At 0.55 the last
            // sample is 35 of 64, and at 1 it is 64, the final entry of pts.
            const double stop = 0.55 + 0.45 * (rng.next() / 32767.0);
            cairo_new_path(cr);
            for (int k = 0; k <= steps * stop; ++k) {
                const sample& p = pts[static_cast<size_t>(k)];
                cairo_line_to(cr, p.x + p.nx * p.w * f, p.y + p.ny * p.w * f);
            }
            cairo_set_line_width(cr, 0.7 + v[8] * 0.04 * (rng.next() / 32767.0));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            if (light)
                cairo_set_source_rgba(cr, 1, 1, 1, alpha * 0.22);
            else
                set_colour(cr, mix(c, art_colour{0, 0, 0}, 0.4), alpha * 0.3);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
        return true;
    }
    if (l.op == "cursor") {
        // A cursor's drawing, in its own 32 x 32 frame, or placed at (X, Y) and scaled (a tool
        // icon on a button); a button shows it at rest.
        double v[3] = {0, 0, 1};
        if (l.args.size() != 1 && l.args.size() != 4) return pc.fail(l, "cursor NAME [X Y SCALE]");
        // With the name alone the count is 0 and v keeps its defaults, no offset and scale 1.
        if (!pc.numbers(l, 1, v, l.args.size() - 1)) return false;
        cairo_save(cr);
        cairo_translate(cr, v[0], v[1]);
        cairo_scale(cr, v[2], v[2]);
        // The form without a position passes on the frame number, so the strip can show the
        // cursor's animation.
        const bool ok = draw_cursor(cr, l.args[0], l.args.size() == 1 ? pc.frame : 0);
        cairo_restore(cr);
        if (!ok) return pc.fail(l, "cursor NAME (a known cursor)");
        return true;
    }
    if (l.op == "spectrum") {
        // The colour dialog's table: hue across, from full colour at the top to grey at the
        // bottom, at half lightness.
        double v[4];
        if (l.args.size() != 4) return pc.fail(l, "spectrum X Y W H");
        if (!pc.numbers(l, 0, v, 4)) return false;
        const int w = static_cast<int>(v[2]), h = static_cast<int>(v[3]);
        if (w < 1 || h < 1 || w > k_max_side || h > k_max_side) return pc.fail(l, "bad size");
        surface_ptr field(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        cairo_surface_flush(field.get());
        unsigned char* d = cairo_image_surface_get_data(field.get());
        const int stride = cairo_image_surface_get_stride(field.get());
        for (int y = 0; y < h; ++y) {
            // Runs from 1 in the top row to 0 in the bottom row. The lower bound of 1 avoids
            // dividing by zero when the field is one pixel high.
            const double sat = 1.0 - static_cast<double>(y) / std::max(1, h - 1);
            for (int x = 0; x < w; ++x) {
                // The width is divided into six sectors, each blending between two neighbouring
                // pure colours. At x = 90 of 360 the hue is 1.5: sector 1 with f = 0.5, and the
                // row {q, 1, 0} gives (0.5, 1, 0).
                const double hue = 6.0 * x / w;
                const int sector = static_cast<int>(hue) % 6;
                const double f = hue - std::floor(hue);
                double rgb[3];
                const double q = 1 - f, t = f;
                const double table[6][3] = {{1, t, 0}, {q, 1, 0}, {0, 1, t}, {0, q, 1}, {t, 0, 1}, {1, 0, q}};
                // Pulls each channel towards 0.5 as saturation falls. At half saturation a full
                // channel gives 0.75 and an empty one 0.25; at zero all three meet at 0.5, an even
                // grey.
                for (int c = 0; c < 3; ++c) rgb[c] = 0.5 + (table[sector][c] - 0.5) * sat;
                reinterpret_cast<uint32_t*>(
                    d + static_cast<size_t>(y) * stride)[x] = 0xFF000000u |
                                                              (static_cast<uint32_t>(std::lround(rgb[0] * 255)) << 16) |
                                                              (static_cast<uint32_t>(std::lround(rgb[1] * 255)) << 8) |
                                                              static_cast<uint32_t>(std::lround(rgb[2] * 255));
            }
        }
        cairo_surface_mark_dirty(field.get());
        cairo_set_source_surface(cr, field.get(), v[0], v[1]);
        cairo_paint(cr);
        return true;
    }
    if (l.op == "groove") {
        double v[4];
        if (l.args.size() != 4) return pc.fail(l, "groove X1 Y1 X2 Y2");
        if (!pc.numbers(l, 0, v, 4)) return false;
        // Decides on which side the light line goes: one pixel below a mostly horizontal groove,
        // one pixel to the right of any other.
        const bool horizontal = std::fabs(v[3] - v[1]) < std::fabs(v[2] - v[0]);
        cairo_set_line_width(cr, 1.0);
        set_colour(cr, m.edge, 0.45);
        // A one-pixel line centred on a pixel's middle fills that pixel alone. Without the half
        // pixel it would smear over two at half strength.
        cairo_move_to(cr, v[0] + 0.5, v[1] + 0.5);
        cairo_line_to(cr, v[2] + 0.5, v[3] + 0.5);
        cairo_stroke(cr);
        set_colour(cr, m.light, 0.8);
        cairo_move_to(cr, v[0] + (horizontal ? 0.5 : 1.5), v[1] + (horizontal ? 1.5 : 0.5));
        cairo_line_to(cr, v[2] + (horizontal ? 0.5 : 1.5), v[3] + (horizontal ? 1.5 : 0.5));
        cairo_stroke(cr);
        return true;
    }
    if (l.op == "grip") {
        double v[4];
        if (l.args.size() != 4) return pc.fail(l, "grip X Y W H");
        if (!pc.numbers(l, 0, v, 4)) return false;
        // Dots sit 4 pixels apart and at least 2 from the sides. A grip 12 wide has columns at 2,
        // 6 and 10. The light dot comes first and lies 0.8 down and to the right, so the dark one
        // leaves a lit rim showing.
        for (double y = v[1] + 2; y <= v[1] + v[3] - 2; y += 4) {
            for (double x = v[0] + 2; x <= v[0] + v[2] - 2; x += 4) {
                set_colour(cr, m.light, 0.9);
                cairo_arc(cr, x + 0.8, y + 0.8, 1.0, 0, 2 * k_pi);
                cairo_fill(cr);
                set_colour(cr, m.edge, 0.55);
                cairo_arc(cr, x, y, 0.9, 0, 2 * k_pi);
                cairo_fill(cr);
            }
        }
        return true;
    }
    if (l.op == "glyph") {
        double v[3];
        if (l.args.size() != 4) return pc.fail(l, "glyph NAME CX CY SIZE");
        if (!pc.numbers(l, 1, v, 3)) return false;
        art_colour ink = pc.colour(l, "color", "ink");
        double alpha = 1.0;
        double shift = 0;
        // The option "hot" replaces the normal colour while the button is hovered or selected,
        // with the palette's accent when it is absent.
        if (pc.state == button_state::hover || pc.state == button_state::selected) ink = pc.colour(l, "hot", "accent");
        // Moves the glyph one pixel right and down, matching the reversed bevel of a pressed face.
        if (pc.state == button_state::pressed) shift = 1;
        if (pc.state == button_state::disabled) alpha = 0.35;
        // draw_glyph paints with whatever source is current, so the colour has to be set directly
        // before it.
        auto put = [&](const art_colour& c, double a, double y) {
            set_colour(cr, c, a);
            return draw_glyph(cr, l.args[0], v[0] + shift, y, v[2]);
        };
        cairo_save(cr);
        // An engraved look: a light copy one pixel down, then the ink.
        const bool drawn = (l.options.count("flat") || put(m.light, 0.8 * alpha, v[1] + shift + 1)) &&
                           put(ink, alpha, v[1] + shift);
        cairo_restore(cr);
        if (!drawn) return pc.fail(l, "unknown glyph");
        return true;
    }
    if (l.op == "text") {
        double v[3];
        // The quoted string is kept in l.text, which leaves three positional words.
        if (l.args.size() != 3) return pc.fail(l, "text \"...\" X Y SIZE");
        if (!pc.numbers(l, 0, v, 3)) return false;
        // Font names are written with "_" for their spaces ("Noto_Sans_CJK_SC").
        std::string font = l.options.count("font") ? l.options.at("font") : "DejaVu Sans";
        std::replace(font.begin(), font.end(), '_', ' ');
        const bool bold = l.options.count("bold") && l.options.at("bold") == "1";
        const bool slant = l.options.count("slant") && l.options.at("slant") == "1";
        // outline=W strokes the letters' outlines W pixels wide instead of filling them.
        double outline = 0;
        if (l.options.count("outline") && !parse_number(l.options.at("outline"), outline))
            return pc.fail(l, "bad outline");
        cairo_select_font_face(cr, font.c_str(), slant ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, v[2]);
        cairo_text_extents_t ext;
        // The measurement depends on the font and size chosen just above, so it has to follow
        // them.
        cairo_text_extents(cr, l.text.c_str(), &ext);
        double x = v[0];
        // X is the left end, the middle or the right end of the text. An advance of 60 at X = 100
        // starts at 100, at 70 for "center" and at 40 for "right".
        if (l.options.count("align") && l.options.at("align") == "center") x -= ext.x_advance / 2;
        if (l.options.count("align") && l.options.at("align") == "right") x -= ext.x_advance;
        const double shift = pc.state == button_state::pressed ? 1 : 0;
        // The text at a baseline: its outline stroked, or filled.
        auto put = [&](double y) {
            cairo_move_to(cr, x + shift, y);
            if (outline > 0) {
                cairo_text_path(cr, l.text.c_str());
                cairo_set_line_width(cr, outline);
                cairo_stroke(cr);
            } else {
                cairo_show_text(cr, l.text.c_str());
            }
        };
        // The light copy goes one pixel lower and is drawn first, so the ink covers it except for
        // a thin lit edge. The option "flat" leaves it out.
        if (!l.options.count("flat")) {
            set_colour(cr, m.light, 0.85);
            put(v[1] + 1 + shift);
        }
        art_colour ink = pc.colour(l, "color", "ink");
        if (pc.state == button_state::hover || pc.state == button_state::selected) ink = pc.colour(l, "hot", "accent");
        set_colour(cr, ink, pc.state == button_state::disabled ? 0.35 : 1.0);
        put(v[1] + shift);
        return true;
    }
    return pc.fail(l, "unknown step");
}

} // namespace

bool art_renderer::render_picture(const art_block& block, art_picture& out) {
    const art_line& head = block.head;
    double fw, fh, frames = 1;
    // Evaluated left to right, so the sizes are parsed before they are compared, and frames keeps
    // its 1 when the option is absent. The product is tested as well, because all frames share one
    // surface.
    if (head.args.size() != 3 || !parse_number(head.args[1], fw) || !parse_number(head.args[2], fh) ||
        (head.options.count("frames") && !parse_number(head.options.at("frames"), frames)) || fw < 1 || fh < 1 ||
        frames < 1 || frames > 30 || fw * frames > k_max_side || fh > k_max_side) {
        std::fprintf(stderr, "%s:%d: picture NAME W H [frames=N] (1..30 frames)\n", recipe_path_.c_str(), head.number);
        return false;
    }
    const int frame_width = static_cast<int>(fw);
    const int height = static_cast<int>(fh);
    const int frame_count = static_cast<int>(frames);
    // Frame f starts at x = f * frame_width. Three frames of 40 pixels make a strip of 120, with
    // the last one at 80.
    surface_ptr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame_width * frame_count, height));
    context_ptr context(cairo_create(surface.get()));
    cairo_t* cr = context.get();

    picture_context pc;
    pc.palette = &palette_;
    pc.rendered = &rendered_;
    pc.flat = head.options.count("flat") != 0;
    pc.recipe = &recipe_path_;
    pc.cr = cr;
    pc.frame_width = frame_width;
    pc.height = height;
    std::vector<button_state> states(frame_count, button_state::normal);
    std::string material_name = "linen";
    const art_line* shadow = nullptr;
    const art_line* under = nullptr;
    std::vector<const art_line*> outline;
    std::vector<const art_line*> holes;
    std::vector<const art_line*> steps;
    // These lines are passed over while drawing and handled by write_outputs. A new kind of output
    // has to be added in both places, or draw_step refuses it as an unknown step.
    static const char* outputs[] = {"jpeg", "mask", "png", "bmp", "zone", "zonepart"};
    // Sorts the lines by their part in the picture, so material, states, outline and shadow apply
    // wherever they stand in the block. When a material, shadow or under line is repeated, the
    // last one counts. The lists hold pointers into block.steps, which must not change meanwhile.
    for (const art_line& l : block.steps) {
        if (l.op == "material" && l.args.size() == 1)
            material_name = l.args[0];
        else if (l.op == "states") {
            if (static_cast<int>(l.args.size()) != frame_count) return pc.fail(l, "one state per frame");
            for (int i = 0; i < frame_count; ++i)
                if (!parse_state(l.args[i], states[i])) return pc.fail(l, "unknown state");
        } else if (l.op == "shadow")
            shadow = &l;
        else if (l.op == "under")
            under = &l;
        else if (l.op == "shape")
            outline.push_back(&l);
        else if (l.op == "hole")
            holes.push_back(&l);
        else if (std::find(std::begin(outputs), std::end(outputs), l.op) == std::end(outputs))
            steps.push_back(&l);
    }
    auto material = palette_.materials.find(material_name);
    if (material == palette_.materials.end()) return pc.fail(head, "unknown material");
    pc.material = &material->second;

    auto outline_path = [&](int frame) {
        cairo_new_path(cr);
        for (const art_line* l : outline)
            if (frame_listed(*l, frame)) add_shape(cr, l->args, 0);
    };
    // Tries every outline shape and hole once, before anything is painted. The later add_shape
    // calls on the same lines can therefore ignore the result.
    for (const std::vector<const art_line*>* list : {&outline, &holes}) {
        for (const art_line* l : *list) {
            cairo_new_path(cr);
            if (!add_shape(cr, l->args, 0)) return pc.fail(*l, "bad shape");
        }
    }
    cairo_new_path(cr);

    // The outline of every frame as one coverage mask, and the bands just inside its edge.
    surface_ptr body_mask(cairo_image_surface_create(CAIRO_FORMAT_A8, frame_width * frame_count, height));
    {
        // One mask serves all frames. Filling all shapes of a frame in a single fill merges them,
        // so no seams appear where they overlap. The inner scope ends the mask's context before
        // its pixels are read.
        context_ptr mc(cairo_create(body_mask.get()));
        for (int f = 0; f < frame_count; ++f) {
            cairo_save(mc.get());
            cairo_translate(mc.get(), f * frame_width, 0);
            cairo_new_path(mc.get());
            for (const art_line* l : outline)
                if (frame_listed(*l, f)) add_shape(mc.get(), l->args, 0);
            cairo_set_source_rgba(mc.get(), 0, 0, 0, 1);
            cairo_fill(mc.get());
            // Holes are cut out of the outline (the thumb hole of the board's palette).
            cairo_set_operator(mc.get(), CAIRO_OPERATOR_CLEAR);
            for (const art_line* l : holes)
                if (frame_listed(*l, f)) add_shape(mc.get(), l->args, 0);
            cairo_fill(mc.get());
            cairo_set_operator(mc.get(), CAIRO_OPERATOR_OVER);
            cairo_restore(mc.get());
        }
    }
    // The bevel band is two pixels wide and contains the edge band. The edge is painted later,
    // over the bevel's outer pixel, so one pixel of bevel stays visible inside it.
    surface_ptr edge_band = inner_band(body_mask.get(), 1);
    surface_ptr bevel_band = inner_band(body_mask.get(), 2);

    // A soft shadow under the outline, drawn first so the face covers most of it.
    if (shadow != nullptr && !outline.empty()) {
        // DX and DY move the outline's mask, BLUR is the radius in whole pixels for blur_alpha,
        // and ALPHA is the strength of the palette's "shadow" colour. Without an outline there is
        // nothing to cast a shadow, and the step is ignored.
        double v[4];
        if (shadow->args.size() != 4) return pc.fail(*shadow, "shadow DX DY BLUR ALPHA");
        if (!pc.numbers(*shadow, 0, v, 4)) return false;
        surface_ptr alpha(cairo_image_surface_create(CAIRO_FORMAT_A8, frame_width * frame_count, height));
        context_ptr ac(cairo_create(alpha.get()));
        for (int f = 0; f < frame_count; ++f) {
            // Shift within each frame, so no frame casts a shadow into its neighbour.
            cairo_save(ac.get());
            cairo_rectangle(ac.get(), f * frame_width, 0, frame_width, height);
            cairo_clip(ac.get());
            cairo_mask_surface(ac.get(), body_mask.get(), v[0], v[1]);
            cairo_restore(ac.get());
        }
        blur_alpha(alpha.get(), static_cast<int>(v[2]));
        art_colour sc;
        parse_colour(palette_, "shadow", sc);
        for (int f = 0; f < frame_count; ++f) {
            cairo_save(cr);
            cairo_rectangle(cr, f * frame_width, 0, frame_width, height);
            cairo_clip(cr);
            set_colour(cr, sc, v[3]);
            cairo_mask_surface(cr, alpha.get(), 0, 0);
            cairo_restore(cr);
        }
    }

    for (int f = 0; f < frame_count; ++f) {
        pc.frame = f;
        pc.state = states[f];
        cairo_save(cr);
        // The clip is set before the translation, in strip coordinates. After it the steps work in
        // coordinates from the frame's own corner, and drawing past the side is cut off at the
        // neighbouring frame.
        cairo_rectangle(cr, f * frame_width, 0, frame_width, height);
        cairo_clip(cr);
        cairo_translate(cr, f * frame_width, 0);
        if (under != nullptr) {
            double ux, uy;
            auto it = under->args.empty() ? rendered_.end() : rendered_.find(under->args[0]);
            if (it == rendered_.end() || under->args.size() != 3 || !parse_number(under->args[1], ux) ||
                !parse_number(under->args[2], uy)) {
                cairo_restore(cr);
                return pc.fail(*under, "under NAME X Y (a picture made earlier in this recipe)");
            }
            // Only the colour is used and painted as opaque, so the earlier picture becomes a
            // solid ground for this one, and coverage is full wherever it reaches.
            const art_rgb& src = it->second.colour;
            surface_ptr copy(cairo_image_surface_create(CAIRO_FORMAT_RGB24, src.width, src.height));
            cairo_surface_flush(copy.get());
            unsigned char* d = cairo_image_surface_get_data(copy.get());
            const int stride = cairo_image_surface_get_stride(copy.get());
            for (int y = 0; y < src.height; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(d + static_cast<size_t>(y) * stride);
                for (int x = 0; x < src.width; ++x) {
                    const uint8_t* p = &src.pixels[(static_cast<size_t>(y) * src.width + x) * 3];
                    row[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
                }
            }
            cairo_surface_mark_dirty(copy.get());
            // X and Y name the point of the earlier picture that falls on the frame's top left
            // corner. With "under panel 40 10" its pixel (40, 10) lands at (0, 0), so a button cut
            // from a panel continues the panel behind it.
            cairo_set_source_surface(cr, copy.get(), -ux, -uy);
            cairo_paint(cr);
        }
        if (!outline.empty()) {
            // The path serves here just to find the top and bottom of this frame's outline,
            // between which the gradients run.
            outline_path(f);
            double x1, y1, x2, y2;
            cairo_path_extents(cr, &x1, &y1, &x2, &y2);
            cairo_new_path(cr);
            // The face, then a bevel band and a one-pixel edge, each through a mask of the whole
            // outline, so that overlapping shapes read as one piece.
            cairo_push_group(cr);
            fill_face(pc, y1, y2);
            state_overlay(pc);
            cairo_pop_group_to_source(cr);
            // The masks cover the whole strip while the origin has moved to this frame, so they
            // are shifted back by the same amount. In frame 2 of 40-pixel frames the origin is at
            // 80 and -80 puts the mask back in place.
            cairo_mask_surface(cr, body_mask.get(), -f * frame_width, 0);
            const bool sunk = pc.state == button_state::pressed;
            // A pressed button swaps light and edge, which turns the raised bevel into a sunk one.
            const art_colour& upper = sunk ? pc.material->edge : pc.material->light;
            const art_colour& lower = sunk ? pc.material->light : pc.material->edge;
            cairo_pattern_t* grad = cairo_pattern_create_linear(0, y1, 0, y2);
            cairo_pattern_add_color_stop_rgba(grad, 0, upper.r, upper.g, upper.b, sunk ? 0.5 : 0.95);
            cairo_pattern_add_color_stop_rgba(grad, 0.5, upper.r, upper.g, upper.b, 0.2);
            cairo_pattern_add_color_stop_rgba(grad, 1, lower.r, lower.g, lower.b, sunk ? 0.6 : 0.3);
            if (pc.flat)
                set_colour(cr, upper, 0.6);
            else
                cairo_set_source(cr, grad);
            cairo_mask_surface(cr, bevel_band.get(), -f * frame_width, 0);
            cairo_pattern_destroy(grad);
            set_colour(cr, pc.material->edge, 0.85);
            cairo_mask_surface(cr, edge_band.get(), -f * frame_width, 0);
        }
        // Steps are painted in the order of the recipe, so a later one covers an earlier one.
        for (const art_line* l : steps) {
            if (!draw_step(pc, *l)) {
                cairo_restore(cr);
                return false;
            }
        }
        cairo_restore(cr);
    }
    out = flatten(surface.get());
    cairo_surface_flush(body_mask.get());
    // body holds the outline alone, without the shadow, the steps or the picture from "under",
    // which all count in coverage. write_outputs uses it to limit the drag zone to the outline.
    // Rows are copied one at a time because the surface's stride can be larger than its width.
    out.body.width = frame_width * frame_count;
    out.body.height = height;
    out.body.pixels.resize(static_cast<size_t>(out.body.width) * height);
    const unsigned char* bm = cairo_image_surface_get_data(body_mask.get());
    const int bstride = cairo_image_surface_get_stride(body_mask.get());
    for (int y = 0; y < height; ++y)
        std::copy_n(bm + static_cast<size_t>(y) * bstride, out.body.width,
                    &out.body.pixels[static_cast<size_t>(y) * out.body.width]);
    return true;
}

bool art_renderer::render_backdrop(const art_block& block, art_picture& out) {
    const art_line& head = block.head;
    double w, h, seed = 1, count = 10;
    // The first word is the name; seed and count keep their defaults, 1 and 10, unless the options
    // are given.
    if (head.args.size() != 3 || !parse_number(head.args[1], w) || !parse_number(head.args[2], h) || w < 1 || h < 1 ||
        w > k_max_side || h > k_max_side ||
        (head.options.count("seed") && !parse_number(head.options.at("seed"), seed)) ||
        (head.options.count("count") && !parse_number(head.options.at("count"), count))) {
        std::fprintf(stderr, "%s:%d: backdrop NAME W H [seed=N] [count=N]\n", recipe_path_.c_str(), head.number);
        return false;
    }
    art_colour top, bottom;
    if (!head.options.count("top") || !head.options.count("bottom") ||
        !parse_colour(palette_, head.options.at("top"), top) ||
        !parse_colour(palette_, head.options.at("bottom"), bottom)) {
        std::fprintf(stderr, "%s:%d: backdrop needs top= and bottom= colours\n", recipe_path_.c_str(), head.number);
        return false;
    }
    std::vector<art_colour> washes;
    if (head.options.count("washes")) {
        const std::string& list = head.options.at("washes");
        size_t start = 0;
        // Cuts the list at commas, looking up each piece as a colour. One bad piece fails the
        // backdrop, and without the option the washes and brush sweeps are left out.
        while (start <= list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            art_colour c;
            if (!parse_colour(palette_, list.substr(start, end - start), c)) {
                std::fprintf(stderr, "%s:%d: bad wash colour\n", recipe_path_.c_str(), head.number);
                return false;
            }
            washes.push_back(c);
            start = end + 1;
        }
    }
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    // Everything but the grain is soft, so it is painted at half the size and scaled up:
    // the picture looks the same and renders many times faster.
    constexpr double k_soft_scale = 2;
    // Rounded up so that the soft layer covers the picture after scaling: a width of 801 needs
    // 401, since 400 would leave the last column bare.
    const int soft_w = std::max(1, static_cast<int>(std::ceil(w / k_soft_scale)));
    const int soft_h = std::max(1, static_cast<int>(std::ceil(h / k_soft_scale)));
    surface_ptr soft(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, soft_w, soft_h));
    context_ptr soft_context(cairo_create(soft.get()));
    cairo_t* cr = soft_context.get();
    // From here on coordinates are those of the full-size picture, although the surface has half
    // the pixels.
    cairo_scale(cr, 1 / k_soft_scale, 1 / k_soft_scale);
    crt_random_state rng;
    rng.seed(static_cast<uint32_t>(seed));
    // All random choices below come from this one sequence. Another draw, or a changed loop count,
    // shifts every value after it and so alters all existing backdrops with the same seed.
    auto unit = [&]() { return rng.next() / 32767.0; };

    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, w * 0.3, h);
    cairo_pattern_add_color_stop_rgb(grad, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(grad, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, grad);
    cairo_paint(cr);
    cairo_pattern_destroy(grad);

    // Soft washes of colour, as if thinned paint had pooled and dried on the paper.
    const double scale = std::max(w, h);
    for (int i = 0; i < static_cast<int>(count) && !washes.empty(); ++i) {
        // The colours are used in turn: with three washes, pool 3 takes the first one again.
        const art_colour& c = washes[i % washes.size()];
        const double cx = unit() * w, cy = unit() * h;
        // Sized by the longer side: for 1000 pixels the radius lies between 100 and 340.
        const double r = scale * (0.1 + 0.24 * unit());
        const double a = 0.16 + 0.2 * unit();
        // A pool of thinned paint: a few overlapping lobes, even inside and a touch darker
        // where the paint dried at the rim.
        const art_colour rim = mix(c, art_colour{0.2, 0.15, 0.1}, 0.12);
        for (int lobe = 0; lobe < 4; ++lobe) {
            const double lx = cx + (unit() - 0.5) * r * 0.8, ly = cy + (unit() - 0.5) * r * 0.6;
            const double lr = r * (0.45 + 0.35 * unit());
            cairo_save(cr);
            cairo_translate(cr, lx, ly);
            cairo_rotate(cr, unit() * 3.14159);
            cairo_scale(cr, 1.0 + 0.5 * unit(), 0.65 + 0.35 * unit());
            cairo_pattern_t* blob = cairo_pattern_create_radial(0, 0, 0, 0, 0, lr);
            // Even up to 72 percent of the radius, darkest at 90 and gone at 100. Painting the
            // whole surface is fine because beyond the last stop a gradient keeps its final value,
            // which is fully transparent.
            cairo_pattern_add_color_stop_rgba(blob, 0, c.r, c.g, c.b, a * 0.7);
            cairo_pattern_add_color_stop_rgba(blob, 0.72, c.r, c.g, c.b, a * 0.7);
            cairo_pattern_add_color_stop_rgba(blob, 0.9, rim.r, rim.g, rim.b, a * 0.8);
            cairo_pattern_add_color_stop_rgba(blob, 1, rim.r, rim.g, rim.b, 0);
            cairo_set_source(cr, blob);
            cairo_paint(cr);
            cairo_pattern_destroy(blob);
            cairo_restore(cr);
        }
    }
    // A few broad, faint brush sweeps, feathered: the same curve stroked narrower and narrower
    // at a fraction of the opacity, so the sweep has no hard edge.
    for (int i = 0; i < 5 && !washes.empty(); ++i) {
        const art_colour& c = washes[(i + 1) % washes.size()];
        const double x0 = unit() * w * 0.3, y0 = h * (0.15 + 0.7 * unit());
        const double c1x = w * (0.3 + 0.2 * unit()), c1y = y0 - h * 0.2 * unit();
        const double c2x = w * (0.5 + 0.2 * unit()), c2y = y0 + h * 0.2 * unit();
        const double x3 = w * (0.75 + 0.25 * unit()), y3 = y0 + h * (0.1 * unit() - 0.05);
        const double width = scale * (0.03 + 0.05 * unit());
        const double alpha = 0.06 + 0.05 * unit();
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The widths shrink from 100 to 23 percent, so the middle is covered by all eight strokes
        // and the outer part by one. With alpha 0.1 each stroke adds 0.02, which builds up to
        // about 0.15 in the centre.
        for (int k = 0; k < 8; ++k) {
            cairo_move_to(cr, x0, y0);
            cairo_curve_to(cr, c1x, c1y, c2x, c2y, x3, y3);
            cairo_set_line_width(cr, width * (1.0 - k * 0.11));
            set_colour(cr, c, alpha / 5);
            cairo_stroke(cr);
        }
    }
    // Coarse grain: the same tile, twice as large once the soft layer is scaled up.
    {
        cairo_save(cr);
        // Without the reset the tile would be halved by the soft layer's scale, and scaling up
        // would bring it back to its normal size instead of twice that.
        cairo_identity_matrix(cr);
        cairo_pattern_t* coarse = cairo_pattern_create_for_surface(grain_tile());
        cairo_pattern_set_extend(coarse, CAIRO_EXTEND_REPEAT);
        cairo_set_source_rgba(cr, 1, 0.98, 0.94, 0.08);
        cairo_mask(cr, coarse);
        cairo_pattern_destroy(coarse);
        cairo_restore(cr);
    }
    // A gentle vignette keeps the eye in the middle, where the picture is.
    cairo_pattern_t* vignette = cairo_pattern_create_radial(w / 2, h / 2, scale * 0.25, w / 2, h / 2, scale * 0.75);
    cairo_pattern_add_color_stop_rgba(vignette, 0, 0.1, 0.07, 0.04, 0);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0.1, 0.07, 0.04, 0.22);
    cairo_set_source(cr, vignette);
    cairo_paint(cr);
    cairo_pattern_destroy(vignette);

    surface_ptr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    context_ptr context(cairo_create(surface.get()));
    // cr now draws on the full-size surface; the soft layer is only a source from here on.
    cr = context.get();
    cairo_save(cr);
    cairo_scale(cr, k_soft_scale, k_soft_scale);
    cairo_set_source_surface(cr, soft.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    // Repeats the border pixels outwards. Without it the filter would mix in transparent pixels
    // from outside the layer and leave the picture's border partly see-through.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    // Fine paper grain over the whole picture.
    cairo_pattern_t* grain = cairo_pattern_create_for_surface(grain_tile());
    cairo_pattern_set_extend(grain, CAIRO_EXTEND_REPEAT);
    cairo_set_source_rgba(cr, 0.25, 0.18, 0.1, 0.07);
    cairo_mask(cr, grain);
    cairo_pattern_destroy(grain);
    // body stays empty for a backdrop, which write_outputs takes to mean that the whole area
    // belongs to the picture.
    out = flatten(surface.get());
    return true;
}

// Writes the files in the order of the block's lines and stops at the first failure, leaving those
// already written in place. Lines that are not outputs are skipped, as is "zonepart", which is
// read when a "zone" line comes up.
bool art_renderer::write_outputs(const art_block& block, const art_picture& picture) {
    for (const art_line& l : block.steps) {
        if (l.op != "jpeg" && l.op != "mask" && l.op != "png" && l.op != "bmp" && l.op != "zone") continue;
        if (l.args.size() != 1) {
            std::fprintf(stderr, "%s:%d: %s PATH\n", recipe_path_.c_str(), l.number, l.op.c_str());
            return false;
        }
        const std::string path = out_root_ + "/" + l.args[0];
        bool ok = false;
        // "crop=X,Y,W,H" writes a part of the picture (the pieces of a menu popup).
        art_picture part;
        const art_picture* src = &picture;
        if (l.options.count("crop")) {
            int c[4];
            if (std::sscanf(l.options.at("crop").c_str(), "%d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3]) != 4 || c[0] < 0 ||
                c[1] < 0 || c[2] < 1 || c[3] < 1 || c[0] + c[2] > picture.colour.width ||
                c[1] + c[3] > picture.colour.height) {
                std::fprintf(stderr, "%s:%d: crop=X,Y,W,H inside the picture\n", recipe_path_.c_str(), l.number);
                return false;
            }
            part.colour.width = part.coverage.width = c[2];
            part.colour.height = part.coverage.height = c[3];
            for (int y = 0; y < c[3]; ++y) {
                // Index of the crop's first pixel in this row. In a picture 100 wide,
                // "crop=10,5,20,8" starts at 5 * 100 + 10 = 510 and takes 20 pixels, then
                // continues at 610.
                const size_t from = static_cast<size_t>(y + c[1]) * picture.colour.width + c[0];
                part.colour.pixels.insert(part.colour.pixels.end(), &picture.colour.pixels[from * 3],
                                          &picture.colour.pixels[(from + c[2]) * 3]);
                part.coverage.pixels.insert(part.coverage.pixels.end(), &picture.coverage.pixels[from],
                                            &picture.coverage.pixels[from + c[2]]);
            }
            // The formats below read through src, so a crop applies to them alike. The zone works
            // from the whole picture and does not use it.
            src = &part;
        }
        if (l.op == "jpeg" && l.options.count("size")) {
            // A library thumbnail: the picture fitted over white.
            int tw = 0, th = 0;
            if (std::sscanf(l.options.at("size").c_str(), "%dx%d", &tw, &th) != 2 || tw < 1 || th < 1) {
                std::fprintf(stderr, "%s:%d: size=WxH\n", recipe_path_.c_str(), l.number);
                return false;
            }
            ok = write_jpeg(path, fit_thumbnail(*src, tw, th), 92);
        } else if (l.op == "jpeg") {
            double q = 92;
            if (l.options.count("quality")) parse_number(l.options.at("quality"), q);
            // Quality is held between 50 and 100, so "quality=30" is written at 50.
            ok = write_jpeg(path, src->colour, std::clamp(static_cast<int>(q), 50, 100));
        } else if (l.op == "mask") {
            ok = write_grey_bmp(path, src->coverage);
        } else if (l.op == "png") {
            ok = write_rgba_png(path, src->colour, src->coverage);
        } else if (l.op == "bmp") {
            ok = write_rgb_bmp(path, src->colour);
        } else {
            // The drag zone: the zoneparts, filled solid on an empty mask, and only where the
            // outline is (a zone never grabs through a hole or beside the panel).
            surface_ptr zone(cairo_image_surface_create(CAIRO_FORMAT_A8, picture.colour.width, picture.colour.height));
            context_ptr zc(cairo_create(zone.get()));
            // All zoneparts of the block count, wherever they stand, and add up where they
            // overlap. Their coordinates are those of the whole strip, not of a single frame.
            for (const art_line& part : block.steps) {
                if (part.op != "zonepart") continue;
                cairo_new_path(zc.get());
                if (!add_shape(zc.get(), part.args, 0)) {
                    std::fprintf(stderr, "%s:%d: bad shape\n", recipe_path_.c_str(), part.number);
                    return false;
                }
                cairo_set_source_rgba(zc.get(), 0, 0, 0, 1);
                cairo_fill(zc.get());
            }
            cairo_surface_flush(zone.get());
            art_grey mask;
            mask.width = picture.colour.width;
            mask.height = picture.colour.height;
            mask.pixels.resize(static_cast<size_t>(mask.width) * mask.height);
            const unsigned char* d = cairo_image_surface_get_data(zone.get());
            const int stride = cairo_image_surface_get_stride(zone.get());
            for (int y = 0; y < mask.height; ++y) {
                for (int x = 0; x < mask.width; ++x) {
                    const size_t i = static_cast<size_t>(y) * mask.width + x;
                    // A picture without a body mask is not restricted. Otherwise a pixel has to be
                    // at least half covered by the outline to count, so the faint antialiased rim
                    // stays out of the zone.
                    const unsigned char inside = picture.body.pixels.empty() ? 255 : picture.body.pixels[i];
                    mask.pixels[i] = inside > 127 ? d[static_cast<size_t>(y) * stride + x] : 0;
                }
            }
            ok = write_grey_bmp(path, mask);
        }
        if (!ok) return false;
    }
    return true;
}

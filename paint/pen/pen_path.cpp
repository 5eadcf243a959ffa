// The pen path: lines and shape outlines drawn with the current pen. Wide lines walk the points
// of the line with the pen engine, which goes through each of them; lines of width 1 plot
// anti-aliased pixels; closed outlines of width 1 paint the shape region's anti-aliased border
// cells (the layer's region outline), while an open curve of width 1 is anti-aliased lines
// whose pixels are painted once each. A wide path too short for the pen to lay a dab (a click)
// gets the pen's mark of a point, a line of length 0, at its ends.
#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/drawing/trace_points.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "paint/pen/pen_engine.h"
#include "platform/window/win_window.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

pen_path_state g_pen_path;

namespace {

// The pixels of a one-coat path, each once with the greatest coverage it was given, in the
// order they were first reached; painted when the path ends.
struct coat_pixel {
    LONG x, y;
    float coverage;
};
std::vector<coat_pixel> g_coat;
std::unordered_map<uint64_t, size_t> g_coat_index;

void gather_coat(LONG x, LONG y, float coverage) {
    const uint64_t key = (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
    const auto found = g_coat_index.find(key);
    if (found == g_coat_index.end()) {
        g_coat_index.emplace(key, g_coat.size());
        g_coat.push_back(coat_pixel{x, y, coverage});
    } else if (coverage > g_coat[found->second].coverage) {
        g_coat[found->second].coverage = coverage;
    }
}

void clear_coat() {
    g_coat.clear();
    g_coat_index.clear();
}

// Lines are cut to the layer grown by this margin before they are traced: a line from a macro
// may run a billion pixels, and only the part near the layer can paint.
constexpr LONG line_margin = 1024;

// Liang-Barsky: cuts the segment to the box; false when nothing of it is inside.
bool clip_segment(double* x0, double* y0, double* x1, double* y1, double left, double top, double right, double bottom) {
    const double dx = *x1 - *x0, dy = *y1 - *y0;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {*x0 - left, right - *x0, *y0 - top, bottom - *y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    const double ox = *x0, oy = *y0;
    *x0 = ox + t0 * dx, *y0 = oy + t0 * dy;
    *x1 = ox + t1 * dx, *y1 = oy + t1 * dy;
    return true;
}

BYTE paper_byte(const dib* paper, LONG x, LONG y) {
    const int w = dib_width(paper), h = dib_height(paper);
    return *dib_pixel_ptr(paper, std::abs(x % w), std::abs(y % h));
}

const dib* path_paper() {
    mox_pen_engine* e = g_pen_path.engine;
    return e && e->pen_row && e->paper && dib_width(e->paper) > 0 ? e->paper : nullptr;
}

void pattern_colour(const dib* pattern, LONG x, LONG y, BYTE* r, BYTE* g, BYTE* b) {
    const BYTE* p = dib_pixel_ptr(pattern, std::abs(x % dib_width(pattern)), std::abs(y % dib_height(pattern)));
    *b = p[0], *g = p[1], *r = p[2];
}

bool usable_pattern(const dib* pattern) { return pattern && dib_is_24bit(pattern) && dib_width(pattern) > 0; }

// A wide path's points while they stay this near its first one (a click, a drag of a pixel or
// two) are held back: such a path is drawn as the pen's mark of a point (what it lays at each
// point of its line) at its first point and the farthest held one, where the pen's own spacing
// would lay one dab or none.
constexpr LONG short_path_reach = 2;
constexpr size_t most_held_points = 64;

struct held_point {
    LONG x, y;
    float opacity;
};
std::vector<held_point> g_held;
bool g_holding = false;

void segment_to(LONG x, LONG y, float opacity) {
    RECT d{0, 0, 0, 0};
    if (g_pen_path.engine->stroke_segment(0, g_pen_path.layer, static_cast<float>(x), static_cast<float>(y),
                                          g_pen_path.colour, opacity, 1.0f, 0, 0, g_pen_path.pattern,
                                          g_pen_path.selection, &d))
        g_pen_path.painted = 1;
    rect_union_into(&g_pen_path.dirty, &d);
}

void begin_at_start() {
    g_pen_path.engine->begin_stroke(g_pen_path.layer, static_cast<float>(g_pen_path.start.x),
                                    static_cast<float>(g_pen_path.start.y), 0, 1.0f);
}

// The path went beyond the first point's neighbourhood: the stroke begins and takes the held
// points as the pen always takes them.
void release_held() {
    begin_at_start();
    for (const held_point& p : g_held) segment_to(p.x, p.y, p.opacity);
    g_held.clear();
    g_holding = false;
}

void pen_point(LONG x, LONG y, layer_bitmap* layer, BYTE r, BYTE g, BYTE b, float opacity, const dib* pattern,
               const rgn* selection) {
    if (!g_pen_path.engine) return;
    g_pen_path.end = POINT{x, y};
    if (g_pen_path.first) {
        g_pen_path.first = 0;
        g_pen_path.start = POINT{x, y};
        g_pen_path.layer = layer;
        g_pen_path.colour = RGB(r, g, b);
        g_pen_path.opacity = opacity;
        g_pen_path.pattern = pattern;
        g_pen_path.selection = selection;
        g_held.clear();
        g_holding = true;
        const RECT first_pixel{x, y, x + 1, y + 1};
        rect_union_into(&g_pen_path.dirty, &first_pixel);
        return;
    }
    if (g_holding) {
        const bool near = std::abs(x - g_pen_path.start.x) <= short_path_reach &&
                          std::abs(y - g_pen_path.start.y) <= short_path_reach;
        if (near && g_held.size() < most_held_points) {
            g_held.push_back(held_point{x, y, opacity});
            return;
        }
        release_held();
    }
    segment_to(x, y, opacity);
}

void dab(POINT at) {
    RECT d{0, 0, 0, 0};
    if (g_pen_path.engine->dab_at(g_pen_path.layer, static_cast<float>(at.x), static_cast<float>(at.y),
                                  g_pen_path.colour, g_pen_path.opacity, g_pen_path.pattern, g_pen_path.selection, &d))
        g_pen_path.painted = 1;
    rect_union_into(&g_pen_path.dirty, &d);
}

// The end of a wide path: one that stayed near its first point is the pen's mark of a point
// there and one at its farthest point (a short line); one that went on but whose pen laid no
// dab (shorter than the pen's spacing) gets that mark at each end, so that no line is left
// without one.
void finish_wide_path() {
    if (!g_pen_path.engine || g_pen_path.width <= 1 || g_pen_path.first || !g_pen_path.layer) return;
    POINT ends[2] = {g_pen_path.start, g_pen_path.end};
    if (g_holding) {
        LONG reach = 0;
        ends[1] = ends[0];
        for (const held_point& p : g_held) {
            const LONG d = std::abs(p.x - ends[0].x) + std::abs(p.y - ends[0].y);
            if (d > reach) reach = d, ends[1] = POINT{p.x, p.y};
        }
        g_held.clear();
        g_holding = false;
        begin_at_start();
    } else if (g_pen_path.painted) {
        return;
    }
    dab(ends[0]);
    if (ends[1].x != ends[0].x || ends[1].y != ends[0].y) dab(ends[1]);
}

void plot(LONG x, LONG y, layer_bitmap* layer, BYTE r, BYTE g, BYTE b, float opacity, const dib* pattern,
          const rgn* selection) {
    if (selection) {
        DWORD cell = 0;
        if (!rgn_get_cell(selection, x, y, &cell)) return;
    }
    if (usable_pattern(pattern)) pattern_colour(pattern, x, y, &r, &g, &b);
    const dib* paper = path_paper();
    const float factor = paper ? opacity_of(paper_byte(paper, x, y)) : 1.0f;
    layer_bitmap_blend_pixel(layer, x, y, r, g, b, factor * opacity);
    const RECT plotted{x, y, x + 2, y + 2};
    rect_union_into(&g_pen_path.dirty, &plotted);
}

void walk(const dib_smart_trace& trace, layer_bitmap* layer, BYTE r, BYTE g, BYTE b, float opacity, const dib* pattern,
          const rgn* selection) {
    for (LONG i = 0; i < trace.count; ++i) {
        const trace_point& p = trace.items[i];
        const float o = opacity * p.coverage;
        if (g_pen_path.width > 1)
            pen_point(p.x, p.y, layer, r, g, b, o, pattern, selection);
        else if (g_pen_path.one_coat)
            gather_coat(p.x, p.y, p.coverage);
        else
            plot(p.x, p.y, layer, r, g, b, o, pattern, selection);
    }
    if (g_pen_path.one_coat && g_pen_path.width <= 1) {
        // The paint of the path, for its pixels painted at its end.
        g_pen_path.layer = layer;
        g_pen_path.colour = RGB(r, g, b);
        g_pen_path.opacity = opacity;
        g_pen_path.pattern = pattern;
        g_pen_path.selection = selection;
    }
}

void colour_bytes(COLORREF colour, BYTE* r, BYTE* g, BYTE* b) {
    *r = static_cast<BYTE>(colour & 0xFF);
    *g = static_cast<BYTE>((colour >> 8) & 0xFF);
    *b = static_cast<BYTE>((colour >> 16) & 0xFF);
}

// A wide outline: its traced points walked with the pen.
template <typename Trace>
void stroke_traced(COLORREF colour, int width, mox_pen_engine* engine, layer_bitmap* layer, float opacity,
                   const dib* pattern, const rgn* selection, RECT* dirty, Trace trace_outline) {
    BYTE r, g, b;
    colour_bytes(colour, &r, &g, &b);
    pen_path_begin(width, engine);
    dib_smart_trace trace;
    trace_outline(trace);
    walk(trace, layer, r, g, b, opacity, pattern, selection);
    pen_path_end(dirty, layer);
}

template <typename Trace, typename Region>
void stroke_shape(COLORREF colour, int width, mox_pen_engine* engine, layer_bitmap* layer, float opacity,
                  const dib* pattern, const rgn* selection, RECT* dirty, Trace trace_outline, Region make_region) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!layer) return;
    if (width > 1) {
        stroke_traced(colour, width, engine, layer, opacity, pattern, selection, dirty, trace_outline);
        return;
    }
    rgn* region = make_region();
    if (!region) return;
    RECT changed{0, 0, 0, 0};
    const dib* paper = engine && engine->pen_row ? engine->paper : nullptr;
    layer_bitmap_draw_region_outline(layer, paper, region, colour, opacity, usable_pattern(pattern) ? pattern : nullptr,
                                     selection, &changed);
    rgn_free(region);
    if (dirty) *dirty = changed;
}

} // namespace

void pen_path_begin(int width, mox_pen_engine* engine, bool one_coat) {
    g_pen_path = pen_path_state{};
    g_pen_path.engine = engine;
    g_pen_path.width = width;
    g_pen_path.first = 1;
    g_pen_path.one_coat = one_coat;
    clear_coat();
    g_held.clear();
    g_holding = false;
    // The path's points come in one burst and are the outline itself: the pen goes through
    // every one of them, where a hand's stroke would be smoothed and lag behind.
    if (engine) engine->follows_points = 1;
}

void pen_stroke_line(int x0, int y0, int x1, int y1, layer_bitmap* layer, BYTE r, BYTE g, BYTE b, float opacity,
                     const dib* pattern, const rgn* selection) {
    if (!layer) return;
    double ax = x0, ay = y0, bx = x1, by = y1;
    const double margin = static_cast<double>(line_margin + (g_pen_path.width > 0 ? g_pen_path.width : 0));
    if (!clip_segment(&ax, &ay, &bx, &by, -margin, -margin, layer->width + margin, layer->height + margin)) return;
    const LONG cx0 = static_cast<LONG>(std::lround(ax)), cy0 = static_cast<LONG>(std::lround(ay));
    const LONG cx1 = static_cast<LONG>(std::lround(bx)), cy1 = static_cast<LONG>(std::lround(by));
    dib_smart_trace trace;
    trace.reserve(TRACE_GROW_STEP);
    if (g_pen_path.width > 1)
        trace.add_line(cx0, cy0, cx1, cy1);
    else if (cx0 == cx1 || cy0 == cy1)
        trace.add_straight_line(cx0, cy0, cx1, cy1);
    else
        trace.add_aa_line(cx0, cy0, cx1, cy1);
    walk(trace, layer, r, g, b, opacity, pattern, selection);
}

void pen_path_end(RECT* dirty, layer_bitmap* layer) {
    if (g_pen_path.one_coat && g_pen_path.layer) {
        const COLORREF c = g_pen_path.colour;
        for (const coat_pixel& p : g_coat)
            plot(p.x, p.y, g_pen_path.layer, GetRValue(c), GetGValue(c), GetBValue(c), g_pen_path.opacity * p.coverage,
                 g_pen_path.pattern, g_pen_path.selection);
    }
    clear_coat();
    finish_wide_path();
    if (g_pen_path.engine) {
        g_pen_path.engine->end_stroke();
        g_pen_path.engine->follows_points = 0;
    }
    if (dirty) {
        *dirty = RECT{0, 0, 0, 0};
        RECT d = g_pen_path.dirty;
        if (d.right > d.left && d.bottom > d.top && layer) {
            layer_bitmap_clip_to_painted_box(&d, layer, true);
            *dirty = d;
        }
    }
    g_pen_path = pen_path_state{};
}

void pen_stroke_ellipse(COLORREF colour, int width, mox_pen_engine* engine, layer_bitmap* layer, int cx, int cy, int rx,
                        int ry, float opacity, const dib* pattern, const rgn* selection, RECT* dirty) {
    stroke_shape(
        colour, width, engine, layer, opacity, pattern, selection, dirty,
        [&](dib_smart_trace& t) { t.add_ellipse_edge(cx, cy, rx, ry); },
        [&] { return rgn_create_ellipse(cx, cy, rx, ry); });
}

void pen_stroke_round_rect(COLORREF colour, int width, mox_pen_engine* engine, layer_bitmap* layer, int cx, int cy,
                           int half_width, int half_height, int corner_radius, float opacity, const dib* pattern,
                           const rgn* selection, RECT* dirty) {
    stroke_shape(
        colour, width, engine, layer, opacity, pattern, selection, dirty,
        [&](dib_smart_trace& t) { t.add_round_rect_edge(cx, cy, half_width, half_height, corner_radius); },
        [&] { return rgn_create_round_rect(corner_radius, cx, cy, half_width, half_height); });
}

void pen_stroke_bezier(COLORREF colour, int width, mox_pen_engine* engine, layer_bitmap* layer, const POINT* points,
                       int count, float opacity, const dib* pattern, const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!layer) return;
    if (width > 1) {
        stroke_traced(colour, width, engine, layer, opacity, pattern, selection, dirty,
                      [&](dib_smart_trace& t) { t.add_bezier(points, count); });
        return;
    }
    // A curve is open: one pixel wide it is the anti-aliased lines through its flattened
    // points, not the outline of the region it would close.
    dib_smart_trace trace;
    trace.add_bezier(points, count);
    pen_path_begin(width, engine, true);
    for (LONG i = 0; i + 1 < trace.count; ++i)
        pen_stroke_line(trace.items[i].x, trace.items[i].y, trace.items[i + 1].x, trace.items[i + 1].y, layer,
                        GetRValue(colour), GetGValue(colour), GetBValue(colour), opacity, pattern, selection);
    pen_path_end(dirty, layer);
}

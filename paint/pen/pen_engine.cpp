/*
 * Runs strokes for the selected pen by handing each call to one of three engines, chosen by the
 * engine field of its table row. Selecting a pen loads its paper and prepares its engine; setting
 * a size then builds the tip, or for the raster brush just stores the number. A stroke goes
 * through begin, segments and end, which share the pressure mode, the erasing state and the event
 * ticks. Colour, opacity, pattern and grain pass through one common step before an engine sees
 * them.
 */
#include "paint/pen/pen_engine.h"

#include "image/codecs/dib_bmp.h"
#include "image/dib_core.h"
#include "paint/brush/mp_engine.h"
#include "paint/brush/mp_surface.h"
#include "paint/pen/pen_resources.h"
#include "platform/system/win_file.h"
#include "platform/system/win_time.h"
#include "platform/text_format.h"

#include <cmath>
#include <new>

namespace {

constexpr float no_pressure_limit = 0.0001f;
// Bounds the probing for size files to numbers 00 to 99, which is what the two digits in their
// names can hold.
constexpr int max_size_steps = 100;
constexpr COLORREF white = 0x00FFFFFF;
// Sizes closer than this to the current one keep the tip as it is.
constexpr float size_change = 0.01f;

// Position of v in lo..hi as 0..1: 15 in 10..20 gives 0.5. The negated comparisons also send NaN
// to 0, and an empty range returns 0 before the division could be by zero.
float fraction_in_range(float v, float lo, float hi) {
    if (!(v > lo) || !(hi > lo)) return 0.0f;
    if (v >= hi) return 1.0f;
    return (v - lo) / (hi - lo);
}

bool file_present(const char* path) { return path[0] && crt_access(path, 0) == 0; }

} // namespace

bool pen_engine_available(int32_t engine) {
    return engine == PEN_ENGINE_TEXTURED_TIP || engine == PEN_ENGINE_BITMAP_TIP || engine == PEN_ENGINE_RASTER;
}

mox_pen_engine::mox_pen_engine() { reset(); }

mox_pen_engine::~mox_pen_engine() { release(); }

// Only forgets the pointers and states and frees nothing, so on an engine that holds resources it
// must come after the frees in release.
void mox_pen_engine::reset() {
    pen_index = -1;
    pen_row = nullptr;
    tex_state = tex_brush{};
    tip_state = tip_brush{};
    paper = nullptr;
    raster = nullptr;
    last_tick = event_tick = 0;
    has_pressure = 0;
    erasing = 0;
    size = -1.0f;
    follows_points = 0;
}

void mox_pen_engine::release() {
    tex_brush_free(&tex_state);
    tip_brush_free(&tip_state);
    dib_free(paper);
    delete raster;
    reset();
}

// Returns 1 on every path, so paper can stay null after it; a texture number of 0 or less means
// the pen has none.
int mox_pen_engine::load_paper_texture() {
    if (!pen_row || pen_row->paper_texture <= 0) return 1;
    char name[PEN_PATH_SIZE], path[PEN_PATH_SIZE];
    text_format(name, sizeof name, "Gtex\\file\\tex%d.bmp", {pen_row->paper_texture});
    pen_resource_path(path, name);
    // A missing or unreadable paper is no failure: the pen paints without it.
    if (FILE* f = file_present(path) ? crt_fopen(path, "rb") : nullptr) paper = dib_read_bmp_close(f);
    return 1;
}

// Probes the numbered tip files from 00 up to the first gap; files after a gap are not found. With
// 00 to 07 present, found is 8 and the largest size is 7. Having no file at all fails the
// selection.
int mox_pen_engine::count_size_steps() {
    if (!pen_row) return 0;
    int found = 0;
    for (; found < max_size_steps; ++found) {
        char name[PEN_PATH_SIZE], path[PEN_PATH_SIZE];
        text_format(name, sizeof name, "Gtex\\cust\\%03d-%02d.bmp", {pen_row->index, found});
        pen_resource_path(path, name);
        if (!file_present(path)) break;
    }
    if (found == 0) return 0;
    // Written into the shared table row, so the new maximum outlives this selection and is what
    // map_size reads.
    pen_row->size_max = static_cast<float>(found - 1);
    return 1;
}

int mox_pen_engine::create_raster() {
    if (!pen_row) return 0;
    raster = new (std::nothrow) mp_engine;
    if (!raster) return 0;
    char folder[PEN_PATH_SIZE];
    pen_resource_path(folder, "Gpenpat\\mp");
    // The order matters: the brush is loaded only into an engine whose init succeeded. On failure
    // the pointer goes back to null, because the stroke methods test it and release deletes it.
    if (!raster->init() || !raster->load_brush(pen_row->brush, folder)) {
        delete raster;
        raster = nullptr;
        return 0;
    }
    return 1;
}

int mox_pen_engine::select_pen(int32_t key, int erase) {
    if (pen_row && pen_row->key == key) {
        // Flipping the stylus between its tip and its eraser end: every engine reads the
        // erasing state from here at each segment, and the paper stays loaded for both ends.
        erasing = erase ? 1 : 0;
        return 1;
    }
    // The old pen goes before the lookup, so an unknown key leaves no pen selected. The size
    // returns to -1 as well, and a tip engine has no tip until the next set_size.
    release();
    pen_table_row* row = pen_table_find(key);
    if (!row) return 0;
    // Set before the steps below, which all read the row through this member.
    pen_row = row;
    // The paper is loaded for the eraser end too, so that flipping back to the tip finds it;
    // erasing strokes do not use it.
    load_paper_texture();
    int made = 1;
    if (row->engine == PEN_ENGINE_BITMAP_TIP)
        made = count_size_steps();
    else if (row->engine == PEN_ENGINE_RASTER)
        made = create_raster();
    // Releasing also drops the row and any paper already loaded, so a failed selection leaves no
    // half-made pen behind.
    if (!made) {
        release();
        return 0;
    }
    pen_index = static_cast<int>(row - pen_table);
    erasing = erase ? 1 : 0;
    return 1;
}

float mox_pen_engine::map_size(float value) const {
    if (!pen_row) return 0.0f;
    // Clamps to 0..1; a NaN fails the first comparison and becomes 0.
    const float v = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
    float s = pen_row->size_min + (pen_row->size_max - pen_row->size_min) * v;
    // Textured tips take even whole sizes: in a range of 1 to 30, a value of 0.5 gives 15.5, which
    // becomes 14. Bitmap tips drop the fraction instead, since their size is the number of a file.
    if (pen_row->engine == PEN_ENGINE_TEXTURED_TIP)
        s = static_cast<float>(static_cast<int>(s / 2.0f) * 2);
    else if (pen_row->engine == PEN_ENGINE_BITMAP_TIP)
        s = static_cast<float>(static_cast<int>(s));
    // Clamped after the rounding, which can fall below the minimum: with a minimum of 3, value 0
    // rounds to 2 and is brought back to 3. A textured tip can therefore still get an odd size at
    // the ends of its range.
    if (s < pen_row->size_min) s = pen_row->size_min;
    if (s > pen_row->size_max) s = pen_row->size_max;
    return s;
}

int mox_pen_engine::set_size(float value) {
    if (!pen_row) return 0;
    const float s = map_size(value);
    if (pen_row->engine == PEN_ENGINE_RASTER) {
        size = s; // the raster brush takes its radius at every segment
        return 1;
    }
    // The tip engines rebuild their tips only for a size that really changed.
    const bool changed = std::fabs(s - size) > size_change;
    if (pen_row->engine == PEN_ENGINE_BITMAP_TIP) {
        // An unchanged size reports the state of the last load, so a failed load is not tried
        // again until the size changes or the pen is selected anew.
        if (!changed) return tip_state.loaded;
        tip_brush_free(&tip_state);
        size = s;
        char name[PEN_PATH_SIZE], path[PEN_PATH_SIZE];
        text_format(name, sizeof name, "Gtex\\cust\\%03d-%02d.bmp", {pen_row->index, static_cast<int>(s)});
        pen_resource_path(path, name);
        return tip_brush_load(&tip_state, path);
    }
    // As for bitmap tips, the earlier result is reported. The size is stored before the tip is
    // built, so this holds after a failed build too.
    if (!changed) return tex_state.ready;
    tex_brush_free(&tex_state);
    size = s;
    char folder[PEN_PATH_SIZE];
    pen_resource_path(folder, "Gpenpat");
    return tex_brush_init(pen_row->index, &tex_state, erasing, static_cast<int>(s), folder);
}

// Goes through the slider fraction, so sizes outside the range are clamped and the engine's
// rounding applies: 15 in a range of 1 to 30 gives a textured tip of 14.
int mox_pen_engine::set_size_px(float px) {
    if (!pen_row) return 0;
    return set_size(fraction_in_range(px, pen_row->size_min, pen_row->size_max));
}

float mox_pen_engine::size_fraction() const {
    if (!pen_row) return 0.0f;
    return fraction_in_range(size, pen_row->size_min, pen_row->size_max);
}

// Without a pen the opacity comes back unchanged and unclamped. The negated test turns NaN into 0.
float mox_pen_engine::scaled_opacity(float opacity) const {
    if (!pen_row) return opacity;
    const float p = opacity * pen_row->opacity_scale;
    if (!(p > 0.0f)) return 0.0f;
    return p >= 1.0f ? 1.0f : p;
}

int mox_pen_engine::begin_stroke(layer_bitmap* layer, float x, float y, int pressure_given, float pressure) {
    if (!pen_row || !pen_engine_available(pen_row->engine)) return 0;
    // Tests the raw pressure, before any inversion. When this drops the pressure, the stroke's
    // segments must also be sent as having none, or stroke_segment refuses them.
    if (pressure_given && !(pressure >= no_pressure_limit)) pressure_given = 0;
    has_pressure = pressure_given ? 1 : 0;
    if (!has_pressure)
        pressure = pen_row->engine == PEN_ENGINE_RASTER ? 0.0f : 1.0f;
    else if (pen_row->invert_pressure)
        pressure = 1.0f - pressure;
    // The tip engines keep their own stroke state and need no ticks; only the raster brush goes on
    // to the code below.
    if (pen_row->engine == PEN_ENGINE_TEXTURED_TIP)
        return tex_brush_begin(&tex_state, layer, x, y, pressure, has_pressure);
    if (pen_row->engine == PEN_ENGINE_BITMAP_TIP) return tip_brush_begin(&tip_state, x, y, pressure, has_pressure);
    // Both ticks start equal, so the first segment's time is measured from the pointer-down.
    last_tick = event_tick = GetTickCount();
    if (raster && raster->ready) raster->begin_stroke(x, y, pressure);
    return 1;
}

int mox_pen_engine::stroke_segment(int pressure_given, layer_bitmap* layer, float x, float y, COLORREF colour,
                                   float opacity, float pressure, int event_index, int event_count, const dib* pattern,
                                   const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    // A stroke keeps the pressure mode it began with; a segment of the other mode paints nothing.
    if (!pen_row || (pressure_given ? 1 : 0) != has_pressure) return 0;
    if (!pressure_given)
        pressure = 1.0f;
    else if (pen_row->invert_pressure)
        pressure = 1.0f - pressure;
    // A local copy, so that the eraser can drop the grain for this segment while the paper stays
    // loaded.
    const dib* grain = paper;
    paint_of_pen(&colour, &opacity, &pattern, &grain);
    // The tip engines follow the stylus end at every segment: turning the pen over between
    // strokes selects the same pen again, which keeps its tip.
    if (pen_row->engine == PEN_ENGINE_TEXTURED_TIP) {
        tex_state.erasing = erasing;
        return tex_brush_segment(layer, &tex_state, x, y, colour, opacity, pressure, has_pressure, pattern, grain,
                                 selection, dirty);
    }
    if (pen_row->engine == PEN_ENGINE_BITMAP_TIP) {
        // Bitmap tips lay no paper.
        tip_state.erasing = erasing;
        return tip_brush_segment(layer, pattern, &tip_state, x, y, colour, opacity, pressure, has_pressure, selection,
                                 dirty);
    }
    if (!raster || !raster->ready) return 0;
    // The event's tick is taken at its first packet and becomes the previous tick only after its
    // last, so all packets of one event get the same time step: three packets arriving 16 ms after
    // the last event each get 0.016. A plain event, 0 of 0, meets both conditions.
    if (event_index == 0) event_tick = GetTickCount();
    raster->surface->erase = erasing;
    raster->set_paint(colour, opacity, size, pattern, grain, pen_row->surface_mode);
    raster->follow_points_exactly(follows_points != 0);
    // The time since the previous event, from the tick difference: a tick count turned into
    // single-precision seconds first would lose milliseconds once the machine has run a while.
    const float dtime = static_cast<float>(event_tick - last_tick) / 1000.0f;
    const int painted = raster->stroke_to(layer, x, y, pressure, dtime, selection, dirty);
    if (event_index >= event_count - 1) last_tick = event_tick;
    return painted;
}

// Changes its arguments in place, so it is applied once per mark; a second pass would scale the
// opacity twice. Needs a selected pen.
void mox_pen_engine::paint_of_pen(COLORREF* colour, float* opacity, const dib** pattern, const dib** grain) const {
    *opacity = scaled_opacity(*opacity);
    // Erasing is decided first and overrides the pen's own colour rule. A pen without colour loses
    // its pattern but keeps its grain.
    if (erasing) {
        *colour = white;
        *pattern = nullptr;
        *grain = nullptr;
    } else if (!pen_row->uses_colour) {
        *colour = 0;
        *pattern = nullptr;
    }
}

int mox_pen_engine::dab_at(layer_bitmap* layer, float x, float y, COLORREF colour, float opacity, const dib* pattern,
                           const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    // Refused during a pressure stroke, since the mark is laid at full pressure in the mode
    // without pressure.
    if (!pen_row || has_pressure) return 0;
    const dib* grain = paper;
    paint_of_pen(&colour, &opacity, &pattern, &grain);
    if (pen_row->engine == PEN_ENGINE_TEXTURED_TIP) {
        tex_state.erasing = erasing;
        return tex_brush_dab_in_place(layer, &tex_state, x, y, colour, opacity, 1.0, 0, pattern, grain, selection,
                                      dirty);
    }
    if (pen_row->engine == PEN_ENGINE_BITMAP_TIP) {
        tip_state.erasing = erasing;
        return tip_brush_dab_in_place(layer, pattern, &tip_state, x, y, colour, opacity, 1.0, 0, selection, dirty);
    }
    if (!raster || !raster->ready) return 0;
    // The same setup as for a segment, so the dabs match the line's paint. The ticks are left
    // alone, as no time passes for a mark.
    raster->surface->erase = erasing;
    raster->set_paint(colour, opacity, size, pattern, grain, pen_row->surface_mode);
    return raster->dabs_at(layer, x, y, 1.0f, selection, dirty);
}

// Returns 0 on every path, which is no sign of failure. The pen, size, tip and erasing state stay
// for the next stroke.
int mox_pen_engine::end_stroke() {
    has_pressure = 0;
    if (pen_row && pen_row->engine == PEN_ENGINE_TEXTURED_TIP) tex_brush_end(&tex_state);
    if (pen_row && pen_row->engine == PEN_ENGINE_BITMAP_TIP) tip_brush_end(&tip_state);
    if (pen_row && pen_row->engine == PEN_ENGINE_RASTER) {
        last_tick = event_tick = 0;
        if (raster && raster->ready) raster->stroke_started = 0;
    }
    return 0;
}

void mox_pen_engine::drop_stroke() {
    // Ends the stroke first, then clears what the tip engines still remember of it. The raster
    // brush gets no step beyond end_stroke.
    end_stroke();
    if (pen_row && pen_row->engine == PEN_ENGINE_TEXTURED_TIP) tex_brush_reset(&tex_state);
    if (pen_row && pen_row->engine == PEN_ENGINE_BITMAP_TIP) tip_brush_reset(&tip_state);
}

int mox_pen_engine::stroke_straight(layer_bitmap* layer, RECT* dirty, float x0, float y0, float x1, float y1,
                                    float opacity, const rgn* selection) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!pen_row) return 0;
    // The result is not checked: with a pen selected the function returns 1 even when nothing was
    // painted, and the rectangle, left empty then, tells the difference.
    begin_stroke(layer, x0, y0, 0, 1.0f);
    stroke_segment(0, layer, x1, y1, white, opacity, 1.0f, 0, 0, nullptr, selection, dirty);
    end_stroke();
    return 1;
}

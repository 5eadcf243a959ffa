#pragma once
#include "paint/brush/mp_tables.h"
#include "platform/win_types.h"

// The dynamics of the raster brush model: the brush state that follows the pointer, the
// settings evaluated from the inputs at every step, and the placing of dabs (soft elliptical
// spots) whenever enough distance or time has passed. Where dabs land is the job of a dab
// target (the layer surface in the program, a recorder in tests).

// Limits that keep a stroke's work bounded whatever a brush file or a macro holds: points are
// kept within this many pixels of the origin, and one move places at most this many dabs (the
// rest of a longer move is travelled without dabs). Legitimate strokes stay far inside both.
constexpr float MP_COORD_LIMIT = 100000.0f;
constexpr int MP_MAX_DABS_PER_MOVE = 100000;
// A point with a coordinate that is not a number or lies beyond this is garbage: it is taken
// as the origin with no pressure.
constexpr float MP_GARBAGE_COORDINATE = 1e10f;
// The largest dab aspect ratio, the model's own maximum.
constexpr float MP_RATIO_MAX = 10.0f;

// What a brush paints into.
class mp_dab_target {
public:
    virtual ~mp_dab_target() = default;
    // Paints one dab centred at (x, y); alpha_factor scales its opacity, ratio and angle
    // (degrees) make it elliptical. Returns 1 and the changed rectangle when it painted.
    virtual int draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness,
                         float alpha_factor, float ratio, float angle, RECT* rect) = 0;
    // The weighted average colour and alpha around (x, y) within the radius; 1 when at least
    // one pixel was sampled.
    virtual int get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) = 0;
};

// One setting's base value and its curves over the inputs.
class mp_mapping {
public:
    mp_mapping();
    virtual ~mp_mapping() = default;

    // The base value plus, for every input with a curve, the curve's value at that input.
    float calculate(const float* inputs) const;
    // Replaces the curve of one input by count points (x, y pairs, at most 8; 0 clears it).
    void set_points(int input, const float* xy, int count);

    float x[MP_INPUT_COUNT][MP_CURVE_POINTS];
    float y[MP_INPUT_COUNT][MP_CURVE_POINTS];
    int n[MP_INPUT_COUNT];
    int inputs_used;
    float base;
};

struct brush_state {
    float x, y;               // raw position
    float actual_x, actual_y; // slow-tracked position
    float direction_dx, direction_dy;
    float norm_dx_slow, norm_dy_slow;
    float pressure;
    float stroke;         // stroke progress
    float stroke_started; // 0 or 1
    float actual_radius;
    float smudge_a, smudge_ra, smudge_ga, smudge_ba; // smudge colour, premultiplied by smudge_a
    float custom_input;
    float declination, ascension;
    float rng_seed;
    float dist; // fraction of a dab already travelled
    float norm_speed1_slow, norm_speed2_slow;
    float actual_ellipse_ratio, actual_ellipse_angle;
};

// An approximately normal random number (mean 0, variance 1) from the shared generator.
float mp_rand_gauss();
// exp(-t / T) when T > 0.001, else 0.
float mp_decay(float T, float t);

class mp_brush {
public:
    // Seeds the shared generator with the tick count, as every new brush does.
    mp_brush();
    virtual ~mp_brush() = default;

    // Moves the brush to (x, y) over dtime seconds, placing the dabs that fall due on the
    // target; returns 1 when a dab painted (dirty_rect then holds their union).
    int stroke_to(mp_dab_target* target, float x, float y, float pressure, float xtilt, float ytilt, float dtime);
    const RECT& dirty_rect() const { return dirty; }

    // The number of dabs due for a move to (x, y) over dtime (fractions included).
    float count_dabs_to(float x, float y, float dtime);
    // One step of the state: moves it by the deltas and re-evaluates every setting.
    void update_states(float dx, float dy, float dpressure, float ddeclination, float dascension, float dt);
    // Places one dab at the current state; 1 when the target painted it.
    int draw_dab(mp_dab_target* target);
    // The mark of a stroke that does not move (a click of a drawn line), as a line of length 0:
    // the dabs that cover one point of a line of the brush, laid at (x, y) at the pressure. A
    // line through the point is walked without the brush moving, a dab falling due as along a
    // drawn line, and each dab whose radius reaches the point is laid on it, with its own
    // evaluation of the settings (random radius, offset and opacity). 1 when a dab painted
    // (dirty_rect then holds them).
    int dabs_in_place(mp_dab_target* target, float x, float y, float pressure);
    // The brush at (x, y) at the pressure, its settings evaluated afresh without motion.
    void stand_at(float x, float y, float pressure);
    // Lays the dab of the state standing still, its radius times the scale (0..1): no speed
    // offset, and a dab whose angle follows the stroke's direction laid round at its narrow
    // radius. 1 when the target painted it.
    int lay_still_dab(mp_dab_target* target, float scale);
    // Every state variable 0, then the position and stroke progress 1.
    void reset_at(float x, float y, float pressure);
    // Recomputes the two speed curves from the base values of the speed gammas.
    void update_speed_mapping();

    float base(int setting) const { return mappings[setting].base; }

    brush_state state;
    mp_mapping mappings[MP_SETTING_COUNT];
    float values[MP_SETTING_COUNT]; // the last evaluation of every setting
    float gamma[2], m[2], q[2];
    RECT dirty;
    // The points are exact positions (the outline of a drawn shape), not a hand's: the brush
    // goes through each of them, without the slow tracking that smooths a hand's stroke (which
    // would cut corners and stop short, since the points of an outline come in one burst).
    bool follow_exactly = false;
};

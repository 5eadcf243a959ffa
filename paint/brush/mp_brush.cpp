/*
 * Turns pointer movement into a series of dabs laid on a target, and a click into the dabs a line
 * through that point would have left there. For a move, stroke_to works out how many dabs are due,
 * advances the brush state in steps with update_states and lays a dab after each step;
 * dabs_in_place does the same work without moving. update_states evaluates the setting curves into
 * values, which draw_dab then reads together with state, so an update has to come before each dab.
 * The fraction of a dab still owed, the smoothed speeds, the smudge colour and the random seed
 * stay in state between calls. Both entry points empty dirty first and collect the painted area in
 * it.
 */
#include "paint/brush/mp_brush.h"

#include "paint/brush/mp_colour.h"
#include "platform/crt_random.h"
#include "platform/system/win_time.h"
#include "platform/window/win_window.h"

#include <cmath>
#include <cstring>

namespace {

// Targets of the tilt inputs: the engine is given no tilt, so the pen stands upright.
constexpr float upright_declination = 90.0f;
constexpr float no_ascension = 0.0f;
// A pause longer than this inside a stroke starts the brush afresh where the pointer is.
constexpr float pause_reset_seconds = 5.0f;
constexpr float gauss_scale = 5.28596e-5f;
constexpr float gauss_offset = 3.4641016f;
// A brush standing still for a click: the time step of its settings' update (as a drawn line's,
// whose points come in one burst), the dabs sampled for how far one may reach, the margin over
// the largest of them, and a bound on the dabs a walk through the point weighs.
constexpr float still_seconds = 0.0001f;
constexpr int reach_samples = 64;
constexpr float reach_margin = 1.5f;
constexpr int most_walked_dabs = 4096;

// Takes a natural logarithm: 0 means a radius of 1 before clamping. Callers divide by the result,
// so MP_RADIUS_MIN has to stay above zero.
float radius_from_log(float log_radius) { return mp_clamp(std::exp(log_radius), MP_RADIUS_MIN, MP_RADIUS_MAX); }

float max0(float v) { return v > 0.0f ? v : 0.0f; } // NaN gives 0

// A dab density (per actual radius, per basic radius, per second) within the model's own range,
// so that no brush can ask for an unbounded number of dabs.
float dab_density(const mp_brush& brush, int setting) {
    return mp_clamp(brush.base(setting), 0.0f, mp_settings[setting].maximum);
}

} // namespace

// Independent draws added together crowd around their middle, which approximates a bell curve.
// Each call takes four numbers from crt_rand, so an added or removed call shifts all later random
// values of the stroke.
float mp_rand_gauss() {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) sum += static_cast<float>(crt_rand());
    return sum * gauss_scale - gauss_offset;
}

// The share of an old value left after t with time constant T. Smoothing uses 1 minus it: T = 1
// and t = 1 leave 0.368, so 0.632 of the gap is closed. A T of 0.001 or less gives 0, which
// follows at once and avoids dividing by zero.
float mp_decay(float T, float t) { return T > 0.001f ? std::exp(-t / T) : 0.0f; }

mp_mapping::mp_mapping() {
    std::memset(x, 0, sizeof x);
    std::memset(y, 0, sizeof y);
    std::memset(n, 0, sizeof n);
    inputs_used = 0;
    base = 0.0f;
}

// Adds to the base one amount for each input that has a curve. Curves are straight between points
// and run on past their ends: points (0,0) and (1,2) give 1 at 0.5 and 3 at 1.5.
float mp_mapping::calculate(const float* inputs) const {
    float result = base;
    if (inputs_used == 0) return result;
    for (int i = 0; i < MP_INPUT_COUNT; ++i) {
        const int count = n[i];
        if (count <= 0) continue;
        // A curve of one point is a constant: there is no second point to read.
        if (count == 1) {
            result += y[i][0];
            continue;
        }
        const float v = inputs[i];
        float x0 = x[i][0], y0 = y[i][0], x1 = x[i][1], y1 = y[i][1];
        // Slides the segment along until it holds v or is the last one, which relies on the points
        // being in ascending x.
        for (int p = 2; p < count && v > x1; ++p) {
            x0 = x1;
            y0 = y1;
            x1 = x[i][p];
            y1 = y[i][p];
        }
        // Two points at the same x would divide by zero, so the first one's y is taken.
        result += x0 == x1 ? y0 : (y1 * (v - x0) + y0 * (x1 - v)) / (x1 - x0);
    }
    return result;
}

// Reads count pairs of x and y from xy. A null xy or a count of zero or less removes the curve,
// extra points are cut off, and an unknown input is ignored.
void mp_mapping::set_points(int input, const float* xy, int count) {
    if (input < 0 || input >= MP_INPUT_COUNT) return;
    if (count < 0 || !xy) count = 0;
    if (count > MP_CURVE_POINTS) count = MP_CURVE_POINTS;
    const bool was_used = n[input] > 0;
    for (int p = 0; p < MP_CURVE_POINTS; ++p) {
        x[input][p] = p < count ? xy[2 * p] : 0.0f;
        y[input][p] = p < count ? xy[2 * p + 1] : 0.0f;
    }
    n[input] = count;
    // inputs_used counts inputs with at least one point, so it changes only when a curve appears
    // or goes. calculate skips all curves when it is 0, so a wrong count would silence them.
    if (was_used && count == 0) --inputs_used;
    if (!was_used && count > 0) ++inputs_used;
}

mp_brush::mp_brush() {
    std::memset(&state, 0, sizeof state);
    std::memset(values, 0, sizeof values);
    dirty = RECT{0, 0, 0, 0};
    crt_srand(GetTickCount());
    // gamma, m and q must be filled before the first update_states, which takes logarithms with
    // them.
    update_speed_mapping();
}

// Caches the constants of the two speed inputs, so it has to run again after either gamma setting
// changes. They are chosen so that log(gamma + speed) * m + q is 0.5 at a speed of 45, with a
// slope of 0.015 there.
void mp_brush::update_speed_mapping() {
    for (int i = 0; i < 2; ++i) {
        const float g = mp_clamp(base(i == 0 ? MP_SPEED1_GAMMA : MP_SPEED2_GAMMA), mp_settings[MP_SPEED1_GAMMA].minimum,
                                 mp_settings[MP_SPEED1_GAMMA].maximum);
        gamma[i] = std::exp(g);
        m[i] = 0.015f * (45.0f + gamma[i]);
        q[i] = 0.5f - m[i] * std::log(45.0f + gamma[i]);
    }
}

// Forgets smudge colour, smoothed speeds, owed dab fraction and seed as well. The zero radius left
// behind makes count_dabs_to start from the base radius.
void mp_brush::reset_at(float x, float y, float pressure) {
    std::memset(&state, 0, sizeof state);
    state.x = x;
    state.y = y;
    state.actual_x = x;
    state.actual_y = y;
    state.pressure = pressure;
    state.stroke = 1.0f;
}

// Returns a fractional number of dabs for the way from the current state to the point. With radius
// 10, 2 dabs per actual radius and the other densities 0, 50 pixels give 50 / 10 * 2 = 10.
float mp_brush::count_dabs_to(float x, float y, float dtime) {
    if (state.actual_radius == 0.0f) state.actual_radius = std::exp(base(MP_RADIUS_LOGARITHMIC));
    state.actual_radius = mp_clamp(state.actual_radius, MP_RADIUS_MIN, MP_RADIUS_MAX);
    const float r0 = radius_from_log(base(MP_RADIUS_LOGARITHMIC));
    const float dx = x - state.x, dy = y - state.y;
    float dist;
    // Movement across the narrow side of an elliptical dab counts ratio times as far, so dabs lie
    // closer there. At angle 0 and ratio 4, 10 pixels in y count as 40 and 10 in x as 10.
    if (state.actual_ellipse_ratio > 1.0f) {
        const float a = state.actual_ellipse_angle / 360.0f * MP_2PI;
        const float yyr = (dy * std::cos(a) - dx * std::sin(a)) * state.actual_ellipse_ratio;
        const float xxr = dy * std::sin(a) + dx * std::cos(a);
        dist = std::sqrt(yyr * yyr + xxr * xxr);
    } else {
        dist = std::sqrt(dx * dx + dy * dy);
    }
    const float per_actual = dab_density(*this, MP_DABS_PER_ACTUAL_RADIUS);
    const float per_basic = dab_density(*this, MP_DABS_PER_BASIC_RADIUS);
    const float per_second = dab_density(*this, MP_DABS_PER_SECOND);
    return dist / state.actual_radius * per_actual + dist / r0 * per_basic + dtime * per_second;
}

// Moves the state by the given differences, evaluates all settings once, then updates the smoothed
// values with the results. The speed, direction and stroke inputs therefore come from before this
// step's smoothing.
void mp_brush::update_states(float dx, float dy, float dpressure, float ddeclination, float dascension, float dt) {
    // dt is a divisor below; the negated test also catches NaN.
    if (!(dt > 0.0f)) dt = 0.001f;
    state.x += dx;
    state.y += dy;
    state.pressure += dpressure;
    state.declination += ddeclination;
    state.ascension += dascension;
    const float r0 = radius_from_log(base(MP_RADIUS_LOGARITHMIC));
    state.pressure = mp_clamp(state.pressure, 0.0f, 1.0f);

    // Starting and ending use different pressures so that a pen hovering around the threshold does
    // not flicker. With 0.2 a stroke starts above 0.2001 and ends at 0.1801 or less.
    const float threshold = base(MP_STROKE_THRESHOLD);
    if (state.stroke_started == 0.0f) {
        if (state.pressure > threshold + 0.0001f) {
            state.stroke_started = 1.0f;
            state.stroke = 0.0f;
        }
    } else if (state.pressure <= threshold * 0.9f + 0.0001f) {
        state.stroke_started = 0.0f;
    }

    // Speeds are in basic radii per second, which makes them independent of brush size: 10 pixels
    // in 0.01 s at radius 5 give 200, and a norm_dist of 2 radii.
    const float norm_dx = dx / dt / r0, norm_dy = dy / dt / r0;
    const float norm_speed = std::sqrt(norm_dx * norm_dx + norm_dy * norm_dy);
    const float norm_dist = norm_speed * dt;

    float inputs[MP_INPUT_COUNT];
    inputs[MP_INPUT_PRESSURE] = state.pressure;
    inputs[MP_INPUT_SPEED1] = std::log(gamma[0] + state.norm_speed1_slow) * m[0] + q[0];
    inputs[MP_INPUT_SPEED2] = std::log(gamma[1] + state.norm_speed2_slow) * m[1] + q[1];
    inputs[MP_INPUT_RANDOM] = static_cast<float>(crt_rand() % 10000) / 10000.0f;
    inputs[MP_INPUT_STROKE] = state.stroke < 1.0f ? state.stroke : 1.0f;
    // Folds the angle into half a turn, so a line and its reverse give the same input: (0,1) and
    // (0,-1) both come out as 90.
    inputs[MP_INPUT_DIRECTION] = std::fmod(std::atan2(state.direction_dy, state.direction_dx) / MP_2PI * 360.0f + 180.0f,
                                           180.0f);
    inputs[MP_INPUT_TILT_DECLINATION] = state.declination;
    inputs[MP_INPUT_TILT_ASCENSION] = state.ascension;
    inputs[MP_INPUT_CUSTOM] = state.custom_input;

    for (int i = 0; i < MP_SETTING_COUNT; ++i) values[i] = mappings[i].calculate(inputs);

    {
        // The time argument is a constant 1, so this lag counts dabs, not seconds.
        const float fac = follow_exactly ? 1.0f : 1.0f - mp_decay(values[MP_SLOW_TRACKING_PER_DAB], 1.0f);
        state.actual_x += (state.x - state.actual_x) * fac;
        state.actual_y += (state.y - state.actual_y) * fac;
    }
    state.norm_speed1_slow += (norm_speed - state.norm_speed1_slow) * (1.0f - mp_decay(values[MP_SPEED1_SLOWNESS], dt));
    state.norm_speed2_slow += (norm_speed - state.norm_speed2_slow) * (1.0f - mp_decay(values[MP_SPEED2_SLOWNESS], dt));
    {
        float T = std::exp(values[MP_OFFSET_BY_SPEED_SLOWNESS] * 0.01f) - 1.0f;
        // Keeps T above the cut-off in mp_decay, so some smoothing remains; a NaN ends up here
        // too.
        if (!(T >= 0.002f)) T = 0.002f;
        const float fac = 1.0f - mp_decay(T, dt);
        state.norm_dx_slow += (norm_dx - state.norm_dx_slow) * fac;
        state.norm_dy_slow += (norm_dy - state.norm_dy_slow) * fac;
    }
    {
        float ddx = dx / r0, ddy = dy / r0;
        const float step = std::sqrt(ddx * ddx + ddy * ddy);
        const float T = std::exp(values[MP_DIRECTION_FILTER] * 0.5f) - 1.0f;
        // Smoothed over distance in radii, not time, so standing still leaves the direction as it
        // was.
        const float fac = 1.0f - mp_decay(T, step);
        const float ax = state.direction_dx - ddx, ay = state.direction_dy - ddy;
        const float bx = state.direction_dx + ddx, by = state.direction_dy + ddy;
        // A step pointing away from the held direction is turned round first, otherwise strokes
        // back and forth would cancel out. With (1,0) held, a step of (-1,0) is taken as (1,0).
        if (ax * ax + ay * ay > bx * bx + by * by) {
            ddx = -ddx;
            ddy = -ddy;
        }
        state.direction_dx += (ddx - state.direction_dx) * fac;
        state.direction_dy += (ddy - state.direction_dy) * fac;
    }
    state.custom_input += (values[MP_CUSTOM_INPUT] - state.custom_input) *
                          (1.0f - mp_decay(values[MP_CUSTOM_INPUT_SLOWNESS], 0.1f));
    {
        // The stroke input reaches 1 after exp(duration) basic radii: a setting of 2 gives about
        // 7.39.
        const float frequency = std::exp(-values[MP_STROKE_DURATION_LOGARITHMIC]);
        state.stroke = max0(state.stroke + norm_dist * frequency);
        const float wrap = 1.0f + values[MP_STROKE_HOLDTIME];
        // With a hold time of 0.5 the wrap is 1.5, so 1.7 starts over at 0.2, the input having
        // rested at 1 in between. A wrap above 10.9 never restarts but goes back to 1. A wrap of
        // zero makes fmod return NaN, which max0 turns into 0.
        if (state.stroke > wrap) state.stroke = wrap > 10.9f ? 1.0f : max0(std::fmod(state.stroke, wrap));
    }
    state.actual_radius = radius_from_log(values[MP_RADIUS_LOGARITHMIC]);
    state.actual_ellipse_ratio = mp_clamp(values[MP_ELLIPTICAL_DAB_RATIO], 1.0f, MP_RATIO_MAX);
    state.actual_ellipse_angle = values[MP_ELLIPTICAL_DAB_ANGLE];
}

// Evaluates the settings anew with a fresh random input and no travel, so the stroke length does
// not grow. lay_still_dab and draw_dab change values and state, hence one call before each dab.
void mp_brush::stand_at(float x, float y, float pressure) {
    state.x = state.actual_x = x;
    state.y = state.actual_y = y;
    update_states(0.0f, 0.0f, pressure - state.pressure, upright_declination - state.declination,
                  no_ascension - state.ascension, still_seconds);
    state.actual_x = x;
    state.actual_y = y;
}

int mp_brush::dabs_in_place(mp_dab_target* target, float x, float y, float pressure) {
    dirty = RECT{0, 0, 0, 0};
    // Written as a negated test so that NaN coordinates are refused too.
    if (!target || !(std::fabs(x) <= MP_COORD_LIMIT && std::fabs(y) <= MP_COORD_LIMIT)) return 0;
    crt_srand(state.rng_seed != 0.0f ? static_cast<uint32_t>(state.rng_seed) : GetTickCount());
    pressure = mp_clamp(pressure, 0.0f, 1.0f);
    const float r0 = radius_from_log(base(MP_RADIUS_LOGARITHMIC));
    const float per_actual = dab_density(*this, MP_DABS_PER_ACTUAL_RADIUS);
    const float per_basic = dab_density(*this, MP_DABS_PER_BASIC_RADIUS);
    // How far a dab of a line may reach: the largest radius of a sample of the brush's dabs here
    // (a radius may follow the random input), with a margin.
    float reach = 0.0f;
    for (int i = 0; i < reach_samples; ++i) {
        stand_at(x, y, pressure);
        if (state.actual_radius > reach) reach = state.actual_radius;
    }
    reach = mp_clamp(reach * reach_margin, MP_RADIUS_MIN, MP_RADIUS_MAX);
    // A line through the point, walked without the brush moving: a dab falls due every
    // 1 / (dabs per pixel at the last dab's radius) pixels, as along a drawn line, and each dab
    // whose radius reaches the point is laid on it. These are the dabs that cover one point of
    // the line, in their number, sizes, opacities and random offsets.
    int painted = 0, laid = 0, walked = 0;
    float t = -reach;
    stand_at(x, y, pressure);
    float radius = state.actual_radius;
    while (walked++ < most_walked_dabs) {
        // With 2 dabs per actual radius, a steady radius of 10 and no basic density, dabs fall
        // every 5 pixels. Reach is 15, so t runs over -10, -5, 0, 5 and 10; the outer two only
        // touch the point and are skipped, and three are laid, at scales 0.866, 1 and 0.866.
        const float per_pixel = per_actual / radius + per_basic / r0;
        // Without any density there is no spacing to walk by; the single dab below is laid
        // instead.
        if (!(per_pixel > 0.0f)) break;
        t += 1.0f / per_pixel;
        if (t >= reach) break;
        stand_at(x, y, pressure);
        radius = state.actual_radius;
        const float across = t / radius;
        if (!(std::fabs(across) < 1.0f)) continue;
        // Where the dab crosses the point it is as wide as its chord there.
        if (lay_still_dab(target, std::sqrt(1.0f - across * across))) painted = 1;
        // Counts a dab even when the target painted nothing, so a refusal does not bring on the
        // single dab below.
        ++laid;
    }
    // A brush whose dabs lie farther apart than they are wide: its one dab at the point.
    if (!laid) {
        stand_at(x, y, pressure);
        painted = lay_still_dab(target, 1.0f);
    }
    state.rng_seed = static_cast<float>(crt_rand());
    return painted;
}

int mp_brush::lay_still_dab(mp_dab_target* target, float scale) {
    // A click has no direction for the speed's offset to follow, nor for a dab's angle: a dab
    // that turns with the stroke is laid round at its narrow radius, which lies across its line.
    values[MP_OFFSET_BY_SPEED] = 0.0f;
    if (mappings[MP_ELLIPTICAL_DAB_ANGLE].n[MP_INPUT_DIRECTION] > 0 && state.actual_ellipse_ratio > 1.0f) {
        // A ratio of 4 at radius 8 becomes a round dab of radius 2.
        scale /= state.actual_ellipse_ratio;
        state.actual_ellipse_ratio = 1.0f;
    }
    if (scale < 1.0f) {
        state.actual_radius = mp_clamp(state.actual_radius * scale, MP_RADIUS_MIN, MP_RADIUS_MAX);
        // draw_dab starts again from this logarithm when the radius varies randomly, so it has to
        // shrink along with actual_radius.
        values[MP_RADIUS_LOGARITHMIC] += std::log(scale);
    }
    return draw_dab(target);
}

// Lays one dab from the current values and state. Returns 1 only when the target painted, but the
// smudge colour is updated either way.
int mp_brush::draw_dab(mp_dab_target* target) {
    if (!target) return 0;
    if (values[MP_OPAQUE] < 0.0f) values[MP_OPAQUE] = 0.0f;
    // The opacity without its curve is the ceiling: curves and linearizing may lower a dab below
    // it, and the clamp further down stops them from exceeding it.
    const float cap = mp_clamp(base(MP_OPAQUE) * values[MP_OPAQUE_MULTIPLY], 0.0f, 1.0f);
    float opaque = mp_clamp(values[MP_OPAQUE] * values[MP_OPAQUE_MULTIPLY], 0.0f, 1.0f);

    if (values[MP_OPAQUE_LINEARIZE] != 0.0f) {
        // Estimates how many dabs cover one spot and weakens each so that together they reach the
        // wanted opacity. With densities adding up to 1 and a base linearize of 1, d is 2: an
        // opacity of 0.75 becomes 0.5, and two such layers give 0.75 again.
        float d = (dab_density(*this, MP_DABS_PER_ACTUAL_RADIUS) + dab_density(*this, MP_DABS_PER_BASIC_RADIUS)) * 2.0f;
        if (d < 1.0f) d = 1.0f;
        d = 1.0f + base(MP_OPAQUE_LINEARIZE) * (d - 1.0f);
        if (d > 0.0f) opaque = mp_clamp(1.0f - std::pow(1.0f - opaque, 1.0f / d), 0.0f, 1.0f);
    }

    float x = state.actual_x, y = state.actual_y;
    const float r0 = radius_from_log(base(MP_RADIUS_LOGARITHMIC));
    if (values[MP_OFFSET_BY_SPEED] != 0.0f) {
        x += r0 * values[MP_OFFSET_BY_SPEED] * state.norm_dx_slow * 0.1f;
        y += r0 * values[MP_OFFSET_BY_SPEED] * state.norm_dy_slow * 0.1f;
    }
    if (values[MP_OFFSET_BY_RANDOM] != 0.0f) {
        const float amp = mp_clamp(values[MP_OFFSET_BY_RANDOM], 0.0f, 5.0f);
        x += mp_rand_gauss() * amp * r0;
        y += mp_rand_gauss() * amp * r0;
    }

    float radius = state.actual_radius;
    if (values[MP_RADIUS_BY_RANDOM] != 0.0f) {
        radius = radius_from_log(values[MP_RADIUS_LOGARITHMIC] + mp_rand_gauss() * values[MP_RADIUS_BY_RANDOM]);
        // A dab grown by chance is thinned by its area: radius 10 instead of 5 multiplies the
        // opacity by 0.25. A smaller one is not strengthened.
        const float c = (state.actual_radius / radius) * (state.actual_radius / radius);
        if (c <= 1.0f) opaque *= c;
    }
    if (opaque > cap) opaque = cap;

    float h = base(MP_COLOR_H), s = base(MP_COLOR_S), v = base(MP_COLOR_V);
    float e = 1.0f;
    if (values[MP_SMUDGE] > 0.0f) {
        float r = h, g = s, b = v;
        mp_hsv_to_rgb(&r, &g, &b);
        const float f = values[MP_SMUDGE] < 1.0f ? values[MP_SMUDGE] : 1.0f;
        // The smudge colour is stored already multiplied by its alpha, so the mix is divided by e
        // to get a plain colour back. With f = 0.5 and an empty smudge colour, the brush's own
        // colour comes out unchanged and e is 0.5.
        e = (1.0f - f) + f * state.smudge_a;
        e = mp_clamp(e, 0.0f, 1.0f);
        if (e == 0.0f) {
            r = g = b = 0.0f;
        } else {
            r = (f * state.smudge_ra + (1.0f - f) * r) / e;
            g = (f * state.smudge_ga + (1.0f - f) * g) / e;
            b = (f * state.smudge_ba + (1.0f - f) * b) / e;
        }
        h = r, s = g, v = b;
        mp_rgb_to_hsv(&h, &s, &v);
    }

    // Sampling comes after the mixing above, so a dab carries colour picked up by earlier ones. A
    // smudge curve keeps it going while smudge is 0, so the colour is current when the curve
    // rises.
    if (values[MP_SMUDGE_LENGTH] < 1.0f && (values[MP_SMUDGE] != 0.0f || mappings[MP_SMUDGE].inputs_used > 0)) {
        const float sr = mp_clamp(radius * std::exp(values[MP_SMUDGE_RADIUS_LOG]), MP_RADIUS_MIN, MP_RADIUS_MAX);
        const float f = max0(values[MP_SMUDGE_LENGTH]);
        // Truncation of a coordinate outside the int range is undefined; such a dab lies far
        // outside every layer, where nothing can be sampled.
        if (std::fabs(x) < MP_COORD_LIMIT * 2.0f && std::fabs(y) < MP_COORD_LIMIT * 2.0f) {
            const float cx = static_cast<float>(static_cast<int>(x + 0.5f));
            const float cy = static_cast<float>(static_cast<int>(y + 0.5f));
            float r, g, b, a;
            if (target->get_color(cx, cy, sr, &r, &g, &b, &a)) {
                // A length of 0.9 keeps nine tenths of the carried colour; 0 replaces it with the
                // sample.
                state.smudge_a = mp_clamp(f * state.smudge_a + (1.0f - f) * a, 0.0f, 1.0f);
                state.smudge_ra = f * state.smudge_ra + (1.0f - f) * a * r;
                state.smudge_ga = f * state.smudge_ga + (1.0f - f) * a * g;
                state.smudge_ba = f * state.smudge_ba + (1.0f - f) * a * b;
            }
        }
    }

    if (values[MP_ERASER] != 0.0f) e *= 1.0f - values[MP_ERASER];

    h += values[MP_CHANGE_COLOR_H];
    s += values[MP_CHANGE_COLOR_HSV_S];
    v += values[MP_CHANGE_COLOR_V];
    // The round trip through HSL runs only when needed. During it v holds the lightness, which is
    // why the lightness change is added there.
    if (values[MP_CHANGE_COLOR_L] != 0.0f || values[MP_CHANGE_COLOR_HSL_S] != 0.0f) {
        mp_hsv_to_rgb(&h, &s, &v);
        mp_rgb_to_hsl(&h, &s, &v);
        v += values[MP_CHANGE_COLOR_L];
        s += values[MP_CHANGE_COLOR_HSL_S];
        mp_hsl_to_rgb(&h, &s, &v);
        mp_rgb_to_hsv(&h, &s, &v);
    }
    // From here h, s and v hold red, green and blue.
    mp_hsv_to_rgb(&h, &s, &v);

    RECT rect{0, 0, 0, 0};
    if (!target->draw_dab(x, y, radius, h, s, v, opaque, values[MP_HARDNESS], e, state.actual_ellipse_ratio,
                          state.actual_ellipse_angle, &rect))
        return 0;
    rect_union_into(&dirty, &rect);
    return 1;
}

// The two unnamed tilt arguments are ignored. A null target still moves the brush but paints
// nothing.
int mp_brush::stroke_to(mp_dab_target* target, float x, float y, float pressure, float, float, float dtime) {
    dirty = RECT{0, 0, 0, 0};
    pressure = mp_clamp(pressure, 0.0f, 1.0f);
    // NaN fails these comparisons as well; such a point becomes the origin without pressure.
    if (!(std::fabs(x) <= MP_GARBAGE_COORDINATE && std::fabs(y) <= MP_GARBAGE_COORDINATE)) {
        x = y = 0.0f;
        pressure = 0.0f;
    }
    x = mp_clamp(x, -MP_COORD_LIMIT, MP_COORD_LIMIT);
    y = mp_clamp(y, -MP_COORD_LIMIT, MP_COORD_LIMIT);
    if (!(dtime > 0.0f))
        dtime = 0.0001f;
    else if (dtime > 0.1f && pressure != 0.0f && state.pressure == 0.0f)
        dtime = 0.0001f;

    // The seed saved by the last call continues this brush's own random sequence, whatever else
    // used crt_rand meanwhile. A zero seed takes the clock.
    crt_srand(state.rng_seed != 0.0f ? static_cast<uint32_t>(state.rng_seed) : GetTickCount());

    const float noise = mp_clamp(base(MP_TRACKING_NOISE), 0.0f, mp_settings[MP_TRACKING_NOISE].maximum);
    if (noise != 0.0f) {
        const float r0 = radius_from_log(base(MP_RADIUS_LOGARITHMIC));
        x = mp_clamp(x + mp_rand_gauss() * noise * r0, -MP_COORD_LIMIT, MP_COORD_LIMIT);
        y = mp_clamp(y + mp_rand_gauss() * noise * r0, -MP_COORD_LIMIT, MP_COORD_LIMIT);
    }
    if (!follow_exactly) {
        // Only part of the way is travelled: a setting of 1 and 0.01 s give 1 - exp(-1), about
        // 0.632 of it.
        const float fac = 1.0f - mp_decay(base(MP_SLOW_TRACKING), 100.0f * dtime);
        x = state.x + (x - state.x) * fac;
        y = state.y + (y - state.y) * fac;
    }

    float due = count_dabs_to(x, y, dtime);
    if (dtime > pause_reset_seconds) {
        reset_at(x, y, 0.0f);
        // reset_at has cleared the seed, so a new one is stored before leaving.
        state.rng_seed = static_cast<float>(crt_rand());
        return 0;
    }

    int painted = 0;
    int placed = 0;
    float remaining = dtime;
    // state.dist is the part of a dab already owed. With 0.25 owed and 2.5 due at a steady radius,
    // the first dab falls at 0.75 / 2.5 = 0.3 of the way, the second at 1 / 1.75 of the rest, and
    // 0.75 is carried over.
    while (state.dist + due >= 1.0f) {
        if (placed >= MP_MAX_DABS_PER_MOVE) {
            // The rest of the move is travelled below without dabs.
            due = 0.0f;
            break;
        }
        float frac;
        if (state.dist > 0.0f) {
            frac = (1.0f - state.dist) / due;
            state.dist = 0.0f;
        } else {
            frac = 1.0f / due;
        }
        const float step_time = frac * remaining;
        update_states(frac * (x - state.x), frac * (y - state.y), frac * (pressure - state.pressure),
                      frac * (upright_declination - state.declination), frac * (no_ascension - state.ascension),
                      step_time);
        if (draw_dab(target)) painted = 1;
        remaining -= step_time;
        // Counted again from the new position, because the dab may have changed the radius and
        // with it the spacing.
        due = count_dabs_to(x, y, remaining);
        ++placed;
    }
    // Travels the rest without a dab, so that the next call starts exactly at this point and
    // pressure.
    update_states(x - state.x, y - state.y, pressure - state.pressure, upright_declination - state.declination,
                  no_ascension - state.ascension, remaining);
    state.dist = mp_clamp(state.dist + due, 0.0f, 1.0f);
    state.rng_seed = static_cast<float>(crt_rand());
    return painted;
}

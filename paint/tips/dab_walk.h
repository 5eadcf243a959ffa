#pragma once
#include "paint/brush/mp_brush.h"

#include <algorithm>
#include <cmath>

// The walk of the dab engines (textured tips, bitmap tips, clone brush) along one segment of a
// stroke: dabs every `step` pixels, continuing across segments with the distance travelled
// since the last dab (the carry), and the pressure interpolated along the segment.

// Steps are never shorter than this: a tip one pixel wide would otherwise have a step of 0 and
// never leave its first point.
constexpr double DAB_MIN_STEP = 0.1;

// A stroke point as every engine takes it, the raster brush model included: a point with a
// coordinate that is not a number or lies beyond MP_GARBAGE_COORDINATE is the origin with no
// pressure; coordinates are kept within MP_COORD_LIMIT and pressure within 0 .. 1 (a pressure
// that is not a number is none). So one far or broken point cannot make a walk endless.
inline void dab_walk_point(double* x, double* y, double* pressure) {
    if (!(std::fabs(*x) <= MP_GARBAGE_COORDINATE && std::fabs(*y) <= MP_GARBAGE_COORDINATE)) {
        *x = *y = 0.0;
        *pressure = 0.0;
    }
    *x = std::clamp(*x, -double(MP_COORD_LIMIT), double(MP_COORD_LIMIT));
    *y = std::clamp(*y, -double(MP_COORD_LIMIT), double(MP_COORD_LIMIT));
    *pressure = *pressure > 0.0 ? std::min(*pressure, 1.0) : 0.0;
}

struct dab_walk_state {
    int phase = 1;      // 1: the stroke's first dab is still to come; 2: later segments
    double carry = 0.0; // distance from the last dab to the end of the previous segment
};

// Walks from (x0, y0) to (x1, y1), calling dab(x, y, pressure) for every dab; returns how many
// were placed. Phase 1 places dabs at 0, step, 2 step, ... below the length; later segments
// place their first dab where the carry makes up a whole step. Both points are taken as
// dab_walk_point says, and one walk places at most MP_MAX_DABS_PER_MOVE dabs, as the raster
// engine does: the rest of a longer segment is travelled without dabs.
template <typename Dab>
int dab_walk(dab_walk_state& w, double x0, double y0, double x1, double y1, double step, double p0, double p1,
             Dab&& dab) {
    dab_walk_point(&x0, &y0, &p0);
    dab_walk_point(&x1, &y1, &p1);
    step = step > DAB_MIN_STEP ? step : DAB_MIN_STEP; // a step that is not a number too
    const double length = std::hypot(x1 - x0, y1 - y0);
    // A segment of no length has no direction; only a first dab can be placed on it.
    const double ux = length > 0 ? (x1 - x0) / length : 0.0, uy = length > 0 ? (y1 - y0) / length : 0.0;
    auto place = [&](double m) {
        const double p = length > 0 ? p0 + (p1 - p0) * m / length : p1;
        dab(x0 + ux * m, y0 + uy * m, std::clamp(p, 0.0, 1.0));
    };
    int count = 0;
    double first;
    if (w.phase == 1) {
        if (!(length > 0)) return 0;
        first = 0.0;
    } else {
        if (step > length + w.carry) {
            w.carry += length;
            return 0;
        }
        first = step - w.carry;
    }
    double last = first;
    for (int k = 0;; ++k) {
        const double m = first + step * k;
        // The first dab of a later segment may fall exactly on the end; the rest stay below it.
        if (k > 0 && !(m < length)) break;
        if (count >= MP_MAX_DABS_PER_MOVE) break;
        place(m);
        last = m;
        ++count;
    }
    // After a cut walk the next dab is due at the next segment's start.
    w.carry = std::min(length - last, step);
    w.phase = 2;
    return count;
}

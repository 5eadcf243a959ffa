// moxtool trace: the points of the program's own line, arc and curve generators, one point a
// line as "X Y COVERAGE".
#include "image/drawing/trace_points.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Prints the points that a dib_smart_trace generates for one shape. The first argument names the
// shape and the rest must all be numbers, which are read before the shape is looked at. Verb and
// count are matched together, so a known verb with the wrong count ends in the usage text, and
// nothing is printed unless a generator has run.
int run_trace(int argc, char** argv);

const moxtool_command trace_command{"trace",
                                    "  moxtool trace line X1 Y1 X2 Y2           single-pixel line\n"
                                    "  moxtool trace aaline X1 Y1 X2 Y2         anti-aliased line\n"
                                    "  moxtool trace arc CX CY R START SWEEP    anti-aliased arc (degrees)\n"
                                    "  moxtool trace arcpoints CX CY R START SWEEP STEP   arc points every STEP degrees\n"
                                    "  moxtool trace bezier X0 Y0 X1 Y1 ...     poly-Bezier of 3n + 1 points\n",
                                    run_trace};

bool numbers(int argc, char** argv, std::vector<double>* out) {
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        double v = std::strtod(argv[i], &end);
        // Refuses an empty argument, trailing characters and values outside the range. The negated
        // form also catches "nan", and the limit keeps the later casts to LONG within range.
        if (!*argv[i] || *end || !(v > -1e7 && v < 1e7)) return false;
        out->push_back(v);
    }
    return true;
}

int run_trace(int argc, char** argv) {
    std::vector<double> v;
    if (!numbers(argc, argv, &v)) return moxtool_fail("arguments must be numbers");
    // The cast drops the fraction toward zero, so 2.9 becomes 2 and -2.9 becomes -2. Only the
    // angles and step of arcpoints keep their fractions.
    auto n = [&](size_t i) { return LONG(v[i]); };
    dib_smart_trace trace;
    const char* verb = argv[0];
    if (std::strcmp(verb, "line") == 0 && v.size() == 4) {
        trace.add_line(n(0), n(1), n(2), n(3));
    } else if (std::strcmp(verb, "aaline") == 0 && v.size() == 4) {
        trace.add_aa_line(n(0), n(1), n(2), n(3));
    } else if (std::strcmp(verb, "arc") == 0 && v.size() == 5) {
        trace.add_aa_arc(n(0), n(1), n(2), int(n(3)), int(n(4)));
    } else if (std::strcmp(verb, "arcpoints") == 0 && v.size() == 6) {
        trace.add_arc_points(n(0), n(1), n(2), float(v[3]), float(v[4]), float(v[5]));
    } else if (std::strcmp(verb, "bezier") == 0 && v.size() >= 8 && v.size() % 2 == 0) {
        std::vector<POINT> points;
        for (size_t i = 0; i < v.size(); i += 2) points.push_back(POINT{n(i), n(i + 1)});
        if (!trace.add_bezier(points.data(), LONG(points.size())))
            return moxtool_fail("a poly-Bezier needs 3n + 1 points");
    } else {
        return moxtool_usage(trace_command);
    }
    for (LONG i = 0; i < trace.count; ++i)
        std::printf("%d %d %.4f\n", int(trace.items[i].x), int(trace.items[i].y), double(trace.items[i].coverage));
    return 0;
}

} // namespace

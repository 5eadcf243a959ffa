// moxtool recognise: the shape recognition of freehand strokes over a stroke file: pointer
// positions "X Y", one pair a line ('#' starts a comment), recorded as the freehand page records
// them (at least the minimum spacing apart). Prints what the stroke was recognised as:
//   line X0 Y0 X1 Y1
//   polyline N X0 Y0 X1 Y1 ...            (N segments)
//   rectangle|square X0 Y0 X1 Y1 X2 Y2 X3 Y3
//   ellipse CX CY RX RY ANGLE              (a circle has RX = RY and ANGLE 0)
//   arc CX CY R FROM TO DIRECTION          (DIRECTION 1 counter-clockwise, -1 clockwise, 0 full)
//   none
#include "paint/shapes/m2_shape.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int run_recognise(int argc, char** argv);

const moxtool_command recognise_command{"recognise", "  moxtool recognise STROKEFILE\n", run_recognise};

// A stroke file is a hand-made gesture; anything beyond this is not one.
constexpr long max_stroke_bytes = 16L << 20;

int read_stroke(const char* path, m2_data* data) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size < 0 || size > max_stroke_bytes) {
        std::fclose(file);
        return -1;
    }
    std::string text(size_t(size), '\0');
    size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    if (got != text.size()) return 0;
    size_t at = 0;
    long numbers[2];
    int have = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '#') {
            while (at < text.size() && text[at] != '\n') ++at;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            ++at;
            continue;
        }
        char* end = nullptr;
        long v = std::strtol(text.c_str() + at, &end, 10);
        if (end == text.c_str() + at || v < -1000000 || v > 1000000) return -2;
        at = size_t(end - text.c_str());
        numbers[have++] = v;
        if (have == 2) {
            data->add_point(LONG(numbers[0]), LONG(numbers[1]));
            have = 0;
        }
    }
    return have == 0 ? 1 : -2;
}

int run_recognise(int argc, char** argv) {
    if (argc != 1) return moxtool_usage(recognise_command);
    m2_data data;
    int read = read_stroke(argv[0], &data);
    if (read == 0) return moxtool_fail("cannot read the stroke file");
    if (read == -1) return moxtool_fail("the stroke file is too large");
    if (read == -2) return moxtool_fail("the stroke file must hold pairs of whole numbers");
    auto result = std::make_unique<m2_result>();
    switch (m2_recognise(&data, result.get())) {
    case m2_shape_kind::none: std::printf("none\n"); break;
    case m2_shape_kind::line: {
        const m2_segment& s = result->line.segments[0];
        std::printf("line %ld %ld %ld %ld\n", long(s.x0), long(s.y0), long(s.x1), long(s.y1));
        break;
    }
    case m2_shape_kind::polyline:
        std::printf("polyline %ld", long(result->line.count));
        for (LONG i = 0; i < result->line.count; ++i) {
            const m2_segment& s = result->line.segments[i];
            std::printf(" %ld %ld %ld %ld", long(s.x0), long(s.y0), long(s.x1), long(s.y1));
        }
        std::printf("\n");
        break;
    case m2_shape_kind::rectangle: {
        const POINT* p = result->rect.points;
        std::printf("%s %ld %ld %ld %ld %ld %ld %ld %ld\n", result->rect.equal ? "square" : "rectangle", long(p[0].x),
                    long(p[0].y), long(p[1].x), long(p[1].y), long(p[2].x), long(p[2].y), long(p[3].x), long(p[3].y));
        break;
    }
    case m2_shape_kind::ellipse: {
        const m2_ellipse& e = result->ellipse;
        std::printf("ellipse %ld %ld %ld %ld %ld\n", long(e.cx), long(e.cy), long(e.rx), long(e.ry), long(e.angle));
        break;
    }
    case m2_shape_kind::arc: {
        const m2_arc& a = result->arc;
        std::printf("arc %ld %ld %ld %ld %ld %ld\n", long(a.cx), long(a.cy), long(a.r), long(a.from), long(a.to),
                    long(a.direction));
        break;
    }
    }
    return 0;
}

} // namespace

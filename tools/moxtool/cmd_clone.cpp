// moxtool clone: one clone-brush stroke over a picture. The source point is matched to the
// stroke's first point, and the stroke copies the picture's own pixels from there, as the clone
// page does on the current layer.
#include "document/layers/layer_bitmap.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "paint/tips/clone_brush.h"
#include "platform/system/win_file.h"
#include "program/paths.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Paints one clone stroke and saves the result. run_clone checks the arguments, has read_path turn
// the path file into points, and loads the picture into a layer that serves as both source and
// target of the brush. The first point begins the stroke, each later one is a move, and the
// layer's image is saved after the stroke has ended. Failures leave through moxtool_fail at the
// point where they occur, so the layer and the brush sit in a local object whose destructor frees
// them.
int run_clone(int argc, char** argv);

const moxtool_command clone_command{
    "clone",
    "  moxtool clone --src X,Y --path FILE [--size N] [--opacity F] IN OUT.png\n"
    "    clones with the clone brush of tip size N (even, 2..48, default 24) and the opacity (default\n"
    "    1) along the path (lines \"x y pressure time_ms\"; a first pressure of 0 makes a stroke\n"
    "    without pressure), copying the picture IN from (X, Y) at the stroke's first point, and\n"
    "    writes the result as PNG.\n",
    run_clone};

constexpr size_t max_points = 1000000;
constexpr double max_coordinate = 1e7;

// Splits at the first comma, so "12,-3.5" gives 12 and -3.5. The outputs may already be
// overwritten when false comes back, for instance when a coordinate is out of range, so the caller
// must not use them then.
bool parse_point(const char* text, double* x, double* y) {
    const char* comma = std::strchr(text, ',');
    if (!comma) return false;
    return moxtool_parse_real(std::string(text, comma), x) && moxtool_parse_real(comma + 1, y) &&
           std::fabs(*x) <= max_coordinate && std::fabs(*y) <= max_coordinate;
}

struct clone_point {
    double x, y, pressure;
};

// Appends to points and sets error before each false return. After a failure points may still hold
// the lines read so far.
bool read_path(const char* file, std::vector<clone_point>* points, std::string* error) {
    std::ifstream in(file);
    if (!in) {
        *error = std::string("cannot read the path file ") + file;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // getline leaves the carriage return of a CRLF line in place. Without this a blank line
        // would hold "\r", pass the blank test below and be refused as malformed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        // Only a leading # makes a comment. In "1 2 0.5 0 # x" the # is a fifth word and the line
        // is refused.
        if (start == std::string::npos || line[start] == '#') continue;
        std::istringstream words(line);
        // One slot more than a valid line needs, so that a surplus word shows up as n == 5.
        std::string w[5];
        int n = 0;
        while (n < 5 && words >> w[n]) ++n;
        clone_point p{};
        // The time must be a number and not negative, but it is not kept: the stroke depends on
        // positions and pressures alone.
        double time = 0;
        if (n != 4 || !moxtool_parse_real(w[0], &p.x) || !moxtool_parse_real(w[1], &p.y) ||
            !moxtool_parse_real(w[2], &p.pressure) || !moxtool_parse_real(w[3], &time) ||
            std::fabs(p.x) > max_coordinate || std::fabs(p.y) > max_coordinate || p.pressure < 0 || p.pressure > 1 ||
            time < 0) {
            *error = "line " + std::to_string(number) +
                     " of the path file is not \"x y pressure time_ms\" (pressure 0..1)";
            return false;
        }
        // Tested before the append, so exactly max_points points are still accepted.
        if (points->size() >= max_points) {
            *error = "the path file holds too many points";
            return false;
        }
        points->push_back(p);
    }
    // run_clone calls points.front() without a check and relies on this refusal.
    if (points->empty()) {
        *error = "the path file holds no point";
        return false;
    }
    return true;
}

// Frees the layer and the brush on whichever return leaves run_clone. An early return passes a
// null layer or a brush that was never set up to the free functions. Don't copy it: both copies
// would free the same layer.
struct owned {
    ~owned() {
        layer_bitmap_free(layer);
        clone_brush_free(&brush);
    }
    layer_bitmap* layer = nullptr;
    clone_brush brush{};
};

int run_clone(int argc, char** argv) {
    double source_x = 0, source_y = 0, opacity = 1;
    long long size = 24;
    bool have_source = false;
    const char* path_file = nullptr;
    std::vector<const char*> files;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--src" && has_value) {
            if (!parse_point(argv[++i], &source_x, &source_y)) return moxtool_fail("--src takes X,Y");
            have_source = true;
        } else if (a == "--path" && has_value) {
            path_file = argv[++i];
        } else if (a == "--size" && has_value) {
            double v = 0;
            // The range is tested before the cast, so the remainder is taken of a small whole
            // number: 7 is refused, 8 passes.
            if (!moxtool_parse_real(argv[++i], &v) || v != std::floor(v) || v < 2 || v > 48 ||
                static_cast<long long>(v) % 2)
                return moxtool_fail("--size takes an even tip size from 2 to 48");
            size = static_cast<long long>(v);
        } else if (a == "--opacity" && has_value) {
            if (!moxtool_parse_real(argv[++i], &opacity) || opacity < 0 || opacity > 1)
                return moxtool_fail("--opacity takes a value from 0 to 1");
        } else if (a.rfind("--", 0) != 0) {
            // Plain words are taken in order as IN and OUT. An option that lacks its value does
            // not land here but in the usage branch, as it starts with "--".
            files.push_back(argv[i]);
        } else {
            return moxtool_usage(clone_command);
        }
    }
    if (!have_source || !path_file || files.size() != 2) return moxtool_usage(clone_command);

    std::vector<clone_point> points;
    std::string error;
    if (!read_path(path_file, &points, &error)) return moxtool_fail(error.c_str());

    opacity_table_init();
    owned o;
    dib* picture = dib_load_file(files[0]);
    if (!picture) return moxtool_fail((std::string("cannot read the picture ") + files[0]).c_str());
    o.layer = layer_bitmap_create(dib_width(picture), dib_height(picture), LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    // On failure the picture is still this function's to free. On success it is left to the layer,
    // and the save at the end reads it back as o.layer->image.
    if (!o.layer || !layer_bitmap_set_image(o.layer, picture)) {
        dib_free(picture);
        return moxtool_fail("cannot make a layer of that picture");
    }

    char program[4096];
    const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    std::string base(program, n);
    // "/opt/mox/bin/moxtool" becomes "/opt/mox/bin/../share/mox/". With no slash in the name, npos
    // + 1 wraps to 0 and the folder is taken relative to the working directory.
    base = base.substr(0, base.find_last_of('/') + 1) + "../share/mox/";
    char folder[512];
    resolve_resource_path(base.c_str(), nullptr, folder, "Gpenpat", base.c_str());
    if (!clone_brush_init(&o.brush, static_cast<int>(size), folder))
        return moxtool_fail(("the clone tips of size " + std::to_string(size) + " cannot be read").c_str());

    // A first pressure of 0 means a mouse: full pressure throughout.
    const bool has_pressure = points.front().pressure > 0;
    // The first point decides for the whole stroke. If it has pressure 0, a later 0.6 is replaced
    // by 1; if it is above 0, a later 0 stays 0.
    auto pressure = [&](const clone_point& p) { return has_pressure ? p.pressure : 1.0; };
    clone_brush_begin(&o.brush, points.front().x, points.front().y, pressure(points.front()));
    // Starts at 1 because the first point went into clone_brush_begin. A path of one point
    // therefore makes no move at all.
    for (size_t i = 1; i < points.size(); ++i) {
        RECT dirty;
        clone_brush_move(&o.brush, o.layer, o.layer, source_x, source_y, points[i].x, points[i].y, opacity,
                         pressure(points[i]), nullptr, &dirty);
    }
    clone_brush_end(&o.brush);
    if (!dib_save_png(files[1], o.layer->image, nullptr))
        return moxtool_fail((std::string("cannot write ") + files[1]).c_str());
    return 0;
}

} // namespace

// moxtool stroke: one stroke painted through the pen engine onto a new white (or transparent)
// layer, written as PNG. The path file holds "x y pressure time_ms" lines; time runs on the
// virtual clock from the seed, so the same seed and path give the same picture.
#include "document/layers/layer_bitmap.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_resources.h"
#include "platform/system/platform_clock.h"
#include "platform/system/win_file.h"
#include "program/paths.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Paints one recorded stroke without a window: the options choose a pen, read_path loads the
// points, and a mox_pen_engine draws them one after another on a layer held by layer_owner. The
// setup has an order: resource resolver, opacity table and virtual clock come before the engine
// picks its pen, then follow the size and the stroke. The clock moves by the gaps between the
// points' times, so the path file sets the stroke's timing and not the speed of the machine. Bad
// options, an unknown pen or a bad path file end the command before a layer is made.
int run_stroke(int argc, char** argv);

const moxtool_command stroke_command{
    "stroke",
    "  moxtool stroke --pen N --size F --colour RRGGBB [--opacity F] [--erase] [--seed S] --canvas WxH [--alpha]\n"
    "                 --path FILE OUT.png\n"
    "    paints the path (lines \"x y pressure time_ms\") with pen N at slider size F (0..1) and the\n"
    "    opacity (default 1) onto a white layer, or with --alpha a transparent one, and writes it as\n"
    "    PNG (with alpha for --alpha). --erase paints with the pen's eraser end; the layer then starts\n"
    "    opaque, so that there is something to erase. A first pressure of 0 makes a stroke without\n"
    "    pressure. S (default 1) starts the clock and with it the brush's randomness.\n",
    run_stroke};

constexpr size_t max_points = 1000000;
// Bounds x and y in both directions, so -1e7 and 1e7 still pass; points outside the canvas are
// therefore allowed.
constexpr double max_coordinate = 1e7;

struct path_point {
    float x, y, pressure;
    long long time_ms;
};

bool parse_int(const char* text, long long* out) { return moxtool_parse_whole(text, LLONG_MIN, LLONG_MAX, out); }

// Splits at the first "x", so "640x480" gives 640 and 480, while "640x480x2" fails because "480x2"
// is no whole number. The sides are compared as long long before the casts, so a huge number is
// refused and not cut down to a small one. The outputs may already be set when the last size check
// returns false.
bool parse_canvas(const char* text, LONG* w, LONG* h) {
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    long long a = 0, b = 0;
    const std::string first(text, x);
    if (!parse_int(first.c_str(), &a) || !parse_int(x + 1, &b)) return false;
    if (a < 1 || b < 1 || a > DIB_MAX_SIDE || b > DIB_MAX_SIDE) return false;
    *w = static_cast<LONG>(a);
    *h = static_cast<LONG>(b);
    return dib_size_allowed(*w, *h, 24);
}

// Reads the path file; an error names the line.
bool read_path(const char* file, std::vector<path_point>* points, std::string* error) {
    std::ifstream in(file);
    if (!in) {
        *error = std::string("cannot read the path file ") + file;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the carriage return of a CRLF file in place, and it would otherwise stick
        // to the time and spoil the number.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        // Blank lines and lines starting with "#" are skipped after the counter has gone up, so
        // error messages still give the line as an editor shows it.
        if (start == std::string::npos || line[start] == '#') continue;
        char words[4][64];
        int n = 0;
        size_t p = start;
        // Runs on to a fifth word without storing it: n then ends at 5, and the n != 4 test
        // refuses the line. With a limit of 4, "1 2 0.5 10 extra" would pass as a good point.
        while (p < line.size() && n < 5) {
            const size_t e = line.find_first_of(" \t", p);
            const std::string word = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
            if (n < 4) std::snprintf(words[n], sizeof words[n], "%s", word.c_str());
            ++n;
            p = e == std::string::npos ? line.size() : line.find_first_not_of(" \t", e);
            // Blanks at the end of a line lead here: no further word is found, and n stays at the
            // words already counted.
            if (p == std::string::npos) break;
        }
        path_point pt{};
        long long t = 0;
        if (n != 4 || !moxtool_parse_real(words[0], &pt.x) || !moxtool_parse_real(words[1], &pt.y) ||
            !moxtool_parse_real(words[2], &pt.pressure) || !parse_int(words[3], &t) ||
            std::fabs(pt.x) > max_coordinate || std::fabs(pt.y) > max_coordinate || pt.pressure < 0.0f ||
            pt.pressure > 1.0f || t < 0 || t > 0x7FFFFFFF) {
            *error = std::string("line ") + std::to_string(number) +
                     " of the path file is not \"x y pressure time_ms\" (pressure 0..1, time from 0)";
            return false;
        }
        pt.time_ms = t;
        // Equal times are accepted, only a step back is refused. The subtraction in run_stroke
        // thus gives zero or more, and with times capped at 0x7FFFFFFF it fits a DWORD.
        if (!points->empty() && t < points->back().time_ms) {
            *error = std::string("line ") + std::to_string(number) + " of the path file goes back in time";
            return false;
        }
        if (points->size() >= max_points) {
            *error = "the path file holds too many points";
            return false;
        }
        points->push_back(pt);
    }
    if (points->empty()) {
        *error = "the path file holds no point";
        return false;
    }
    return true;
}

// Lives at file level because the resolver is a plain function taking only the output buffer and
// the short name, so it has no other way to learn the folder. run_stroke must fill it before the
// engine asks for a file.
std::string g_stock_base;

void stock_resolver(char* out, const char* short_name) {
    resolve_resource_path(g_stock_base.c_str(), nullptr, out, short_name, g_stock_base.c_str());
}

const char* engine_name(int32_t engine) {
    return engine == PEN_ENGINE_TEXTURED_TIP ? "textured-tip"
           : engine == PEN_ENGINE_BITMAP_TIP ? "bitmap-tip"
                                             : "raster-brush";
}

// Frees the layer on every way out of run_stroke after its creation, including the early returns
// when the pen, size or output file fails.
struct layer_owner {
    ~layer_owner() { layer_bitmap_free(layer); }
    layer_bitmap* layer = nullptr;
};

int run_stroke(int argc, char** argv) {
    // The starting values double as "not given" marks: key -1, size -1 and width 0 lie outside
    // what the options accept, so the check after the loop can tell a missing option from a small
    // one such as --size 0.
    long long key = -1, seed = 1;
    float size = -1.0f, opacity = 1.0f;
    COLORREF colour = 0;
    bool have_colour = false, erase = false, alpha = false;
    LONG width = 0, height = 0;
    const char* path_file = nullptr;
    const char* out = nullptr;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that stands last has no value and matches none of the value branches. It also
        // starts with "--", so it isn't taken for the output file, and the usage text is shown.
        const bool has_value = i + 1 < argc;
        if (a == "--pen" && has_value) {
            if (!parse_int(argv[++i], &key)) return moxtool_fail("--pen takes a pen key");
        } else if (a == "--size" && has_value) {
            if (!moxtool_parse_real(argv[++i], &size) || size < 0.0f || size > 1.0f)
                return moxtool_fail("--size takes a slider value from 0 to 1");
        } else if (a == "--colour" && has_value) {
            if (!moxtool_parse_rrggbb(argv[++i], &colour)) return moxtool_fail("--colour takes RRGGBB");
            have_colour = true;
        } else if (a == "--opacity" && has_value) {
            if (!moxtool_parse_real(argv[++i], &opacity) || opacity < 0.0f || opacity > 1.0f)
                return moxtool_fail("--opacity takes a value from 0 to 1");
        } else if (a == "--seed" && has_value) {
            // The upper limit is the largest DWORD, so the later cast for the clock keeps the seed
            // unchanged.
            if (!parse_int(argv[++i], &seed) || seed < 0 || seed > 0xFFFFFFFFll)
                return moxtool_fail("--seed takes a number from 0 to 4294967295");
        } else if (a == "--canvas" && has_value) {
            if (!parse_canvas(argv[++i], &width, &height))
                return moxtool_fail("--canvas takes WxH within the picture limits");
        } else if (a == "--path" && has_value) {
            path_file = argv[++i];
        } else if (a == "--erase") {
            erase = true;
        } else if (a == "--alpha") {
            alpha = true;
        } else if (i == argc - 1 && a.rfind("--", 0) != 0) {
            out = argv[i];
        } else {
            return moxtool_usage(stroke_command);
        }
    }
    if (key < 0 || size < 0.0f || !have_colour || !width || !path_file || !out) return moxtool_usage(stroke_command);

    // The range is tested before the cast because a large key could otherwise wrap to a real pen:
    // 4294967297 would become 1.
    const pen_table_row* row = key <= 0x7FFFFFFF ? pen_table_find(static_cast<int32_t>(key)) : nullptr;
    if (!row) return moxtool_fail(("there is no pen " + std::to_string(key)).c_str());
    if (!pen_engine_available(row->engine)) {
        const std::string message = "pen " + std::to_string(key) + " (" + row->name + ") is painted by the " +
                                    engine_name(row->engine) + " engine, which this build does not have yet";
        return moxtool_fail(message.c_str());
    }
    std::vector<path_point> points;
    std::string error;
    if (!read_path(path_file, &points, &error)) return moxtool_fail(error.c_str());

    char program[4096];
    const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder(program, n);
    // Keeps the folder with its final slash, so "/opt/bin/moxtool" becomes "/opt/bin/" and the
    // stock base "/opt/bin/../share/mox/". Without a slash, find_last_of gives npos, adding 1
    // wraps to 0, and the folder is empty, which makes the base relative to the current directory.
    folder = folder.substr(0, folder.find_last_of('/') + 1);
    g_stock_base = folder + "../share/mox/";
    pen_set_resource_resolver(stock_resolver);
    opacity_table_init();
    platform_clock_set_virtual(static_cast<DWORD>(seed));

    layer_owner owner;
    owner.layer = alpha ? layer_bitmap_create_alpha(width, height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                        : layer_bitmap_create(width, height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    if (!owner.layer) return moxtool_fail("cannot make a layer of that size");
    if (alpha && erase) {
        // Something to erase: the layer starts white and opaque.
        std::memset(dib_bits(owner.layer->alpha), 255, dib_row_stride(owner.layer->alpha) * static_cast<size_t>(height));
        RECT whole{0, 0, width, height};
        layer_bitmap_set_box(owner.layer, &whole);
        layer_bitmap_update_thumbnail(owner.layer);
    }

    // Declared after the owner, so C++ destroys the engine first and the layer outlives it.
    mox_pen_engine engine;
    if (!engine.select_pen(static_cast<int32_t>(key), erase ? 1 : 0)) {
        const std::string what = row->engine == PEN_ENGINE_BITMAP_TIP ? std::string("its tip files")
                                                                      : std::string("its brush \"") + row->brush + "\"";
        const std::string message = std::string("pen ") + std::to_string(key) + " (" + row->name + "): " + what +
                                    " cannot be read";
        return moxtool_fail(message.c_str());
    }
    if (!engine.set_size(size)) return moxtool_fail("the pen cannot take that size (its tip cannot be built or read)");

    // The first point decides for the whole stroke. A start at 0.00005 counts as no pressure even
    // if later points press harder, and the same flag goes to begin_stroke and to each segment.
    const int has_pressure = points.front().pressure >= 0.0001f ? 1 : 0;
    engine.begin_stroke(owner.layer, points.front().x, points.front().y, has_pressure, points.front().pressure);
    // Starts at 1 because begin_stroke has taken point 0. A path with a single point skips the
    // loop and goes straight to end_stroke.
    for (size_t i = 1; i < points.size(); ++i) {
        // The clock moves before the segment is drawn, so the engine paints it at the time of the
        // point it leads to. Times 0, 16, 16 advance it by 16 and then by 0.
        platform_clock_advance(static_cast<DWORD>(points[i].time_ms - points[i - 1].time_ms));
        RECT dirty;
        engine.stroke_segment(has_pressure, owner.layer, points[i].x, points[i].y, colour, opacity, points[i].pressure,
                              0, 0, nullptr, nullptr, &dirty);
    }
    engine.end_stroke();
    // Comes after end_stroke, so the finish of the stroke still runs on virtual time.
    platform_clock_set_real();

    if (!dib_save_png(out, owner.layer->image, alpha ? owner.layer->alpha : nullptr))
        return moxtool_fail((std::string("cannot write ") + out).c_str());
    return 0;
}

} // namespace

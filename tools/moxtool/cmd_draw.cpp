// moxtool draw: one line, outline or curve drawn by the program's own drawing code into a new
// picture (or onto a copy of an existing one), written as PNG.
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "image/drawing/dib_draw.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws one shape into a picture and saves it. run_draw sorts the arguments into plain numbers,
// collected in order, and options, then makes a blank picture or loads the one given with --on.
// The shape name together with the count of numbers selects the drawing call; a pair that fits
// none leads to the usage text and nothing is written. Once the picture exists and has the right
// format, all outcomes pass through one exit that frees it.
int run_draw(int argc, char** argv);

const moxtool_command draw_command{
    "draw",
    "  moxtool draw line X1 Y1 X2 Y2 [OPTIONS] OUT.png\n"
    "  moxtool draw polyline X Y X Y ... [--closed] [OPTIONS] OUT.png\n"
    "  moxtool draw rect LEFT TOP RIGHT BOTTOM [OPTIONS] OUT.png        (right and bottom exclusive)\n"
    "  moxtool draw ellipse CX CY RX RY [OPTIONS] OUT.png\n"
    "  moxtool draw roundrect CX CY HALFW HALFH CORNER [OPTIONS] OUT.png\n"
    "  moxtool draw arc CX CY R START SWEEP [OPTIONS] OUT.png          (a pie outline, degrees)\n"
    "  moxtool draw bezier X Y X Y ... [--four] [--closed] [OPTIONS] OUT.png\n"
    "    OPTIONS: --size W H (default 64 64), --on PICTURE, --background RRGGBB (default ffffff),\n"
    "             --colour RRGGBB (default 000000), --opacity O (default 1), --invert\n",
    run_draw};

constexpr LONG max_side = 16384;

int run_draw(int argc, char** argv) {
    if (argc < 2) return moxtool_usage(draw_command);
    const std::string shape = argv[0];
    // The last argument is the output whatever it looks like; the loop below stops before it.
    const char* out = argv[argc - 1];
    std::vector<LONG> n;
    LONG width = 64, height = 64;
    COLORREF background = 0xFFFFFF, colour = 0;
    float opacity = 1.0f;
    bool invert = false, closed = false, four = false;
    const char* on = nullptr;
    for (int i = 1; i < argc - 1; ++i) {
        const std::string a = argv[i];
        // Tells whether count values follow before the output name. With argc 6 and i 3, more(1)
        // holds, as 4 < 5, but more(2) does not, so an option can't swallow OUT.
        auto more = [&](int count) { return i + count < argc - 1; };
        LONG v;
        // Numbers are tried before options, so a negative coordinate such as -5 is not taken for
        // one. They may stand before, between or after the options.
        if (moxtool_parse_coordinate(argv[i], &v)) {
            n.push_back(v);
        } else if (a == "--size" && more(2) && moxtool_parse_coordinate(argv[i + 1], &width) &&
                   moxtool_parse_coordinate(argv[i + 2], &height)) {
            // Skips the two values already parsed in the condition. If either was unreadable the
            // condition failed and the word ends as a bad argument.
            i += 2;
        } else if (a == "--on" && more(1)) {
            on = argv[++i];
        } else if (a == "--background" && more(1) && moxtool_parse_rrggbb(argv[i + 1], &background)) {
            ++i;
        } else if (a == "--colour" && more(1) && moxtool_parse_rrggbb(argv[i + 1], &colour)) {
            ++i;
        } else if (a == "--opacity" && more(1)) {
            char* end = nullptr;
            opacity = std::strtof(argv[++i], &end);
            // The range is written as a negated "inside" test so that NaN, which strtof can
            // return, is refused too.
            if (*end || !(opacity >= 0.0f && opacity <= 1.0f)) return moxtool_fail("the opacity lies between 0 and 1");
        } else if (a == "--invert") {
            invert = true;
        } else if (a == "--closed") {
            // Read by polyline and bezier only, as --four is by bezier; the other shapes accept
            // these options and ignore them.
            closed = true;
        } else if (a == "--four") {
            four = true;
        } else {
            return moxtool_fail(("bad argument: " + a).c_str());
        }
    }
    // Also tested with --on, although the loaded picture keeps its own size and neither --size nor
    // --background is then used.
    if (width < 1 || height < 1 || width > max_side || height > max_side) return moxtool_fail("bad picture size");

    dib* picture = nullptr;
    if (on) {
        picture = dib_load_file_native(on, nullptr);
        if (!picture) return moxtool_fail((std::string("cannot read the picture: ") + dib_last_error()).c_str());
        // The picture is loaded in its own format, so this test is what keeps other depths away
        // from the drawing calls.
        if (!dib_is_24bit(picture)) {
            dib_free(picture);
            return moxtool_fail("the picture must be a colour picture");
        }
    } else {
        picture = dib_create(width, height, true, background);
        if (!picture) return moxtool_fail("cannot make the picture");
    }

    std::vector<POINT> points;
    // Pairs the numbers: 10 20 30 40 gives (10,20) and (30,40). An odd last number is dropped
    // here, but the two shapes that use the points also demand an even count, so it is never lost
    // silently.
    for (size_t k = 0; k + 1 < n.size(); k += 2) points.push_back(POINT{n[k], n[k + 1]});
    bool known = true;
    if (shape == "line" && n.size() == 4) {
        dib_draw_line(picture, n[0], n[1], n[2], n[3], colour, opacity, invert);
    } else if (shape == "polyline" && n.size() % 2 == 0) {
        dib_draw_polyline(picture, points.data(), LONG(points.size()), colour, opacity, invert, closed);
    } else if (shape == "rect" && n.size() == 4) {
        dib_draw_rect_outline(picture, n[0], n[1], n[2], n[3], colour, opacity, invert);
    } else if (shape == "ellipse" && n.size() == 4) {
        dib_draw_ellipse(picture, n[0], n[1], n[2], n[3], colour, opacity, invert);
    } else if (shape == "roundrect" && n.size() == 5) {
        dib_draw_round_rect(picture, n[0], n[1], n[2], n[3], n[4], colour, opacity, invert);
    } else if (shape == "arc" && n.size() == 5) {
        dib_draw_arc(picture, n[0], n[1], n[2], int(n[3]), int(n[4]), colour, opacity, invert);
    } else if (shape == "bezier" && n.size() % 2 == 0) {
        dib_draw_bezier(picture, points.data(), LONG(points.size()), four, colour, opacity, invert, closed);
    } else {
        known = false;
    }
    int status = 0;
    // No return between the drawing and dib_free, so that a usage error and a failed save free the
    // picture as well.
    if (!known)
        status = moxtool_usage(draw_command);
    else if (!dib_save_png(out, picture, nullptr))
        status = moxtool_fail("cannot write the picture");
    dib_free(picture);
    return status;
}

} // namespace

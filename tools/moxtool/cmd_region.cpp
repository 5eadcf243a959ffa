// moxtool region: a region shape built by the program's own builders, optionally turned,
// rotated, resized, mirrored or flipped, written as a grey picture of its cells (outside black,
// inside white, border cells as their coverage). Prints "X Y WIDTH HEIGHT KIND BORDER" of the
// final region on stdout.
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "image/regions/rgn_transform.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"
#include "tools/moxtool/region_cell_weight.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a region from shape arguments, applies the options to it one after another and draws its
// cells as a grey picture. run_region reads the command line in one pass with a single index:
// shape, numbers, options, and the output path as the last argument. The region pointer is
// replaced by each step that returns a new one, and run_region frees it on the way out.
// write_picture only reads the region, and takes each cell's brightness from cell_coverage.
int run_region(int argc, char** argv);

const moxtool_command region_command{
    "region",
    "  moxtool region polygon X Y X Y X Y ... [OPTIONS] OUT.png\n"
    "  moxtool region rect X1 X2 Y1 Y2 [OPTIONS] OUT.png\n"
    "  moxtool region ellipse CX CY RX RY [OPTIONS] OUT.png\n"
    "  moxtool region circle CX CY R [OPTIONS] OUT.png\n"
    "  moxtool region pie CX CY R START SWEEP [OPTIONS] OUT.png     (degrees, counter-clockwise)\n"
    "  moxtool region roundrect CORNER CX CY HALFW HALFH [OPTIONS] OUT.png\n"
    "  moxtool region bezier [--four] X Y X Y ... [OPTIONS] OUT.png  (3n + 1 points, or 4n with --four)\n"
    "    OPTIONS, applied in order: --turn, --rotate DEG, --resize W H, --mirror, --flip, --trim;\n"
    "    --canvas W H places the region at its document position on a W x H picture\n",
    run_region};

// Limits only the sides given with --canvas.
constexpr LONG max_canvas_side = 16384;

// The coverage a cell stands for: its own weight when the region is painted or outlined.
BYTE cell_coverage(DWORD cell) {
    const float c = region_cell_weight(cell);
    // Clamped at both ends so that the conversion stays within a byte; in between the fraction is
    // dropped, so a weight of 0.5 gives 127.
    return c <= 0 ? 0 : c >= 1 ? 255 : BYTE(c * 255.0f);
}

int write_picture(const rgn* r, LONG canvas_w, LONG canvas_h, const char* path) {
    // A width of 0 means no canvas was asked for, and the picture is then exactly the region's own
    // box.
    const bool canvas = canvas_w > 0;
    const LONG w = canvas ? canvas_w : r->width, h = canvas ? canvas_h : r->height;
    // Maps picture pixels to region positions. For a region at x = 10, pixel column 0 reads column
    // 10 without a canvas, and document column 0 with one.
    const LONG ox = canvas ? 0 : r->x, oy = canvas ? 0 : r->y;
    dib* picture = dib_create(w, h, true, 0);
    if (!picture) return moxtool_fail("the picture is too large");
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            DWORD cell = 0;
            // Positions without a cell are skipped and keep the 0 the picture was created with,
            // which is the black outside.
            if (!rgn_get_cell(r, ox + x, oy + y, &cell)) continue;
            BYTE v = cell_coverage(cell);
            BYTE* p = dib_pixel_ptr(picture, x, y);
            p[0] = p[1] = p[2] = v;
        }
    int ok = dib_save_png(path, picture, nullptr);
    dib_free(picture);
    return ok ? 0 : moxtool_fail("cannot write the picture");
}

int run_region(int argc, char** argv) {
    if (argc < 2) return moxtool_usage(region_command);
    const std::string shape = argv[0];
    // The last argument is reserved for the output, so the loops below stop at argc - 1.
    const char* out = argv[argc - 1];
    bool four = false;
    std::vector<LONG> numbers;
    int i = 1;
    // Taken before the numbers, because the number loop ends at the first argument that starts
    // with "--".
    if (shape == "bezier" && i < argc - 1 && std::strcmp(argv[i], "--four") == 0) {
        four = true;
        ++i;
    }
    // Only a double dash ends the numbers, so a negative coordinate such as -5 is still read as
    // one.
    for (; i < argc - 1 && std::strncmp(argv[i], "--", 2) != 0; ++i) {
        LONG v;
        if (!moxtool_parse_coordinate(argv[i], &v)) return moxtool_fail("shape arguments must be whole numbers");
        numbers.push_back(v);
    }
    auto n = [&](size_t k) { return numbers[k]; };
    rgn* r = nullptr;
    bool shape_known = true;
    if (shape == "polygon" || shape == "bezier") {
        if (numbers.size() % 2 != 0) return moxtool_fail("points come in pairs");
        std::vector<POINT> points;
        for (size_t k = 0; k < numbers.size(); k += 2) points.push_back(POINT{n(k), n(k + 1)});
        r = shape == "polygon" ? rgn_create_polygon(points.data(), LONG(points.size()))
                               : rgn_create_bezier(four, points.data(), LONG(points.size()));
    } else if (shape == "rect" && numbers.size() == 4) {
        r = rgn_create_rect(n(0), n(1), n(2), n(3));
    } else if (shape == "ellipse" && numbers.size() == 4) {
        r = rgn_create_ellipse(n(0), n(1), n(2), n(3));
    } else if (shape == "circle" && numbers.size() == 3) {
        r = rgn_create_circle(n(0), n(1), n(2));
    } else if (shape == "pie" && numbers.size() == 5) {
        r = rgn_create_pie(n(0), n(1), n(2), n(3), n(4));
    } else if (shape == "roundrect" && numbers.size() == 5) {
        r = rgn_create_round_rect(n(0), n(1), n(2), n(3), n(4));
    } else {
        // A known shape with the wrong count of numbers ends here too, since the count is part of
        // each match above.
        shape_known = false;
    }
    if (!shape_known) return moxtool_usage(region_command);
    if (!r) return moxtool_fail("the shape gives no region");

    LONG canvas_w = 0, canvas_h = 0;
    // Carries on from the argument where the numbers stopped.
    for (; i < argc - 1; ++i) {
        const std::string option = argv[i];
        LONG a = 0, b = 0;
        // Reads one or two values after the option into a and b, and moves i past them only when
        // all are valid. On failure the option's branch is not entered and control falls to the
        // last else, which reports a bad option.
        auto take = [&](int count) {
            // Keeps the output path from being taken as a value. In "rect 0 9 0 9 --rotate
            // out.png" i is 5 and argc is 7, so 6 >= 6 refuses it.
            if (i + count >= argc - 1) return false;
            if (!moxtool_parse_coordinate(argv[i + 1], &a) || (count == 2 && !moxtool_parse_coordinate(argv[i + 2], &b)))
                return false;
            i += count;
            return true;
        };
        bool ok = true;
        if (option == "--turn") {
            r = rgn_turn_90(r);
        } else if (option == "--mirror") {
            r = rgn_mirror(r);
        } else if (option == "--flip") {
            r = rgn_flip(r);
        } else if (option == "--trim") {
            // Trimming changes the region in place, unlike the steps that hand back a pointer to
            // use from then on.
            rgn_trim(r, false);
        } else if (option == "--rotate" && take(1)) {
            r = rgn_rotate(float(a), r);
        } else if (option == "--resize" && take(2)) {
            bool resized = false;
            r = rgn_resize(r, a, b, &resized);
            // A refused size is told by the flag, not by a null pointer, so the region still has
            // to be freed here.
            if (!resized) {
                rgn_free(r);
                return moxtool_fail(
                    ("the region cannot take the size " + std::to_string(a) + " x " + std::to_string(b)).c_str());
            }
        } else if (option == "--canvas" && take(2)) {
            // Only remembered for the drawing at the end, so its place among the options does not
            // matter, and a later --canvas replaces an earlier one.
            canvas_w = a;
            canvas_h = b;
            ok = a > 0 && b > 0 && a <= max_canvas_side && b <= max_canvas_side;
        } else {
            ok = false;
        }
        if (!ok) {
            rgn_free(r);
            return moxtool_fail(("bad option: " + option).c_str());
        }
        // A step may leave no region at all; there is then nothing to free.
        if (!r) return moxtool_fail("the region vanished");
    }
    // Printed before the picture is written, so the line appears even if the write then fails.
    std::printf("%d %d %d %d %d %d\n", int(r->x), int(r->y), int(r->width), int(r->height), int(r->kind),
                int(r->border_count));
    int status = write_picture(r, canvas_w, canvas_h, out);
    rgn_free(r);
    return status;
}

} // namespace

// moxtool adjust NAME [ARGS] IN OUT: every pixel adjustment and neighbour filter of the image core
// over a whole picture (or a rectangle of it), read and written by extension.
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "image/filters/dib_filter.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads a picture, runs one named adjustment over it and saves the result. run_adjust takes off
// the optional rectangle and checks the name and argument count against the filters table before
// it reads a picture; apply then converts the argument texts and calls the image core. run_adjust
// owns the picture throughout and passes it by address, because a convolution replaces it. A new
// adjustment needs both a table row and a branch in apply, and a line in the usage text.
int run_adjust(int argc, char** argv);

const moxtool_command adjust_command{
    "adjust",
    "  moxtool adjust [--rect L,T,R,B] NAME [ARGS] IN OUT   one adjustment or filter:\n"
    "      grey | threshold | invert | auto-levels | hsv HUE SAT VAL |\n"
    "      brightness-contrast B C | channel-percent R G B | channel-offset R G B |\n"
    "      brightness PERCENT (whole picture) | gradient-map PALETTE LOW HIGH |\n"
    "      replace-colour RRGGBB RRGGBB TOLERANCE | mosaic SIZE | scatter RADIUS [SEED] |\n"
    "      convolve W H SCALE BIAS K1 ... K(W*H)\n",
    run_adjust};

// apply indexes its arguments without checking how many there are, so these limits must cover
// every argument its branch reads unconditionally.
struct filter_row {
    const char* name;
    int min_args; // numbers after the name, before IN OUT
    int max_args;
};

// For convolve the least is 5, four settings and the single weight of a 1 by 1 kernel; the most is
// 4 + 64 * 64 = 4100. The exact count depends on W and H and is checked in apply.
const filter_row filters[] = {
    {"grey", 0, 0},       {"threshold", 0, 0},           {"invert", 0, 0},          {"auto-levels", 0, 0},
    {"hsv", 3, 3},        {"brightness-contrast", 2, 2}, {"channel-percent", 3, 3}, {"channel-offset", 3, 3},
    {"brightness", 1, 1}, {"gradient-map", 3, 3},        {"replace-colour", 3, 3},  {"mosaic", 1, 1},
    {"scatter", 1, 2},    {"convolve", 5, 4 + 64 * 64},
};

// Reads exactly four whole numbers parted by commas, such as "10,20,110,70"; *out is written only
// on success.
bool parse_rect(const char* text, RECT* out) {
    long v[4];
    char* end = nullptr;
    const char* p = text;
    for (int i = 0; i < 4; i++) {
        v[i] = std::strtol(p, &end, 10);
        // end == p means no digits were found. The first three numbers must stop at a comma, and
        // the range test also catches values strtol has clamped on overflow.
        if (end == p || (i < 3 && *end != ',') || v[i] < -1000000 || v[i] > 1000000) return false;
        p = end + 1;
    }
    // end still marks where the fourth number stopped, so trailing text, as in "1,2,3,4x", is
    // refused.
    if (*end) return false;
    *out = RECT{LONG(v[0]), LONG(v[1]), LONG(v[2]), LONG(v[3])};
    return true;
}

// Runs the filter; the picture in *picture may be replaced (convolve makes a new one).
// Returns an error text, or null on success.
const char* apply(const std::string& name, char** args, int count, const RECT* clip, dib** picture) {
    int a[3] = {};
    dib* d = *picture;
    // Converts the first n arguments into a and stops at the first bad one; a has three places, so
    // n may not exceed 3.
    auto ints = [&](int n, long min, long max) {
        for (int i = 0; i < n; i++)
            if (!moxtool_parse_whole(args[i], min, max, &a[i])) return false;
        return true;
    };
    constexpr long big = 100000;
    if (name == "grey") return dib_filter_grey(d, clip, nullptr) ? nullptr : "the filter failed";
    if (name == "threshold") return dib_filter_threshold(d, clip, nullptr) ? nullptr : "the filter failed";
    if (name == "invert") return dib_filter_invert(d, clip, nullptr) ? nullptr : "the filter failed";
    if (name == "auto-levels") return dib_filter_auto_levels(d, clip, nullptr) ? nullptr : "the filter failed";
    if (name == "hsv") {
        if (!ints(3, -big, big)) return "bad numbers";
        return dib_filter_hsv(d, clip, nullptr, a[0], a[1], a[2]) ? nullptr : "the filter failed";
    }
    if (name == "brightness-contrast") {
        if (!ints(2, -big, big)) return "bad numbers";
        return dib_filter_brightness_contrast(d, clip, nullptr, a[0], a[1]) ? nullptr : "the filter failed";
    }
    if (name == "channel-percent") {
        if (!ints(3, -big, big)) return "bad numbers";
        return dib_filter_channel_percent(d, clip, nullptr, a[0], a[1], a[2]) ? nullptr : "the filter failed";
    }
    if (name == "channel-offset") {
        if (!ints(3, -big, big)) return "bad numbers";
        return dib_filter_channel_offset(d, clip, nullptr, a[0], a[1], a[2]) ? nullptr : "the filter failed";
    }
    if (name == "brightness") {
        // The call below takes no rectangle, so --rect is refused here instead of being silently
        // ignored.
        if (clip) return "brightness works on the whole picture";
        if (!ints(1, -big, big)) return "bad numbers";
        return dib_filter_brightness(d, a[0]) ? nullptr : "the filter failed";
    }
    if (name == "gradient-map") {
        // args[0] is the palette's path, so the numbers start at args[1]. They are checked before
        // the palette is loaded, so this early return has nothing to free.
        if (!moxtool_parse_whole(args[1], -big, big, &a[0]) || !moxtool_parse_whole(args[2], -big, big, &a[1]))
            return "bad numbers";
        dib* palette = dib_load_file(args[0]);
        if (!palette) return "cannot read the palette picture";
        int ok = dib_filter_gradient_map(d, clip, nullptr, palette, a[0], a[1]);
        // The palette is needed only during the call and is freed before the result is looked at,
        // so success and failure both release it.
        dib_free(palette);
        return ok ? nullptr : "the filter failed (the palette must be 256 pixels wide, LOW <= HIGH)";
    }
    if (name == "replace-colour") {
        COLORREF key, colour;
        if (!moxtool_parse_rrggbb(args[0], &key) || !moxtool_parse_rrggbb(args[1], &colour) ||
            !moxtool_parse_whole(args[2], 0, big, &a[0]))
            return "bad colours or tolerance";
        return dib_filter_replace_colour(d, clip, nullptr, key, colour, a[0]) ? nullptr : "the filter failed";
    }
    if (name == "mosaic") {
        if (!ints(1, -big, big)) return "bad numbers";
        return dib_filter_mosaic(d, clip, nullptr, a[0]) ? nullptr : "the filter failed";
    }
    if (name == "scatter") {
        if (!ints(1, -big, big)) return "bad numbers";
        // The table allows one or two arguments; only with the second is the seeded variant called
        // with the caller's number.
        if (count == 2) {
            int seed = 0;
            if (!moxtool_parse_whole(args[1], 0, 0x7FFFFFFF, &seed)) return "bad seed";
            return dib_filter_scatter_seeded(d, clip, nullptr, a[0], uint32_t(seed)) ? nullptr : "the filter failed";
        }
        return dib_filter_scatter(d, clip, nullptr, a[0]) ? nullptr : "the filter failed";
    }
    if (name == "convolve") {
        int w = 0, h = 0, bias = 0;
        float scale = 1;
        // The limit of 64 on each side keeps w * h at 4096 or less, so the products below cannot
        // overflow.
        if (!moxtool_parse_whole(args[0], 1, 64, &w) || !moxtool_parse_whole(args[1], 1, 64, &h) ||
            !moxtool_parse_real(args[2], &scale) || !moxtool_parse_whole(args[3], -big, big, &bias))
            return "bad kernel size, scale or bias (numbers, finite)";
        // A 3 by 3 kernel needs 4 + 9 = 13 arguments. This must come before the loop, which reads
        // args[4] up to args[3 + w * h].
        if (count != 4 + w * h) return "the kernel needs W x H weights";
        std::vector<float> kernel(static_cast<size_t>(w * h));
        for (int i = 0; i < w * h; i++)
            if (!moxtool_parse_real(args[4 + i], &kernel[static_cast<size_t>(i)]))
                return "bad weight: each weight is a finite number";
        dib* result = dib_filter_convolve(d, clip, nullptr, kernel.data(), w, h, scale, bias);
        if (!result) return "the filter failed";
        // The old picture is freed only once the new one exists. On failure *picture still holds
        // the original, so the caller can free it either way.
        dib_free(d);
        *picture = result;
        return nullptr;
    }
    // Reached only when a name has a row in filters but no branch above.
    return "unknown adjustment";
}

int run_adjust(int argc, char** argv) {
    int first = 0;
    RECT rect;
    const RECT* clip = nullptr;
    if (argc >= 2 && std::strcmp(argv[0], "--rect") == 0) {
        if (!parse_rect(argv[1], &rect)) return moxtool_fail("--rect wants L,T,R,B");
        // clip points at the local rect, which outlives the call to apply; a null clip stands for
        // the whole picture.
        clip = &rect;
        first = 2;
    }
    // NAME, IN and OUT are the least that must remain after the option.
    if (argc - first < 3) return moxtool_usage(adjust_command);
    const std::string name = argv[first];
    const filter_row* row = nullptr;
    for (const auto& f : filters)
        if (name == f.name) row = &f;
    if (!row) return moxtool_usage(adjust_command);
    // For "hsv 10 0 0 in out" argc is 6 and first is 0, which leaves 3; with --rect both argc and
    // first grow by 2, so the count is the same.
    const int count = argc - first - 3; // the numbers between the name and IN OUT
    if (count < row->min_args || count > row->max_args) return moxtool_usage(adjust_command);
    const char* in = argv[argc - 2];
    const char* out = argv[argc - 1];
    dib* picture = dib_load_file(in);
    if (!picture) return moxtool_fail_with_reason("cannot read the picture");
    // Empties the image core's error text after a successful load, so a message set while reading
    // is not still there when a later step fails.
    dib_set_error("");
    const char* error = apply(name, argv + first + 1, count, clip, &picture);
    if (error) {
        dib_free(picture);
        return moxtool_fail(error);
    }
    int saved = moxtool_save_by_extension(out, picture, nullptr, false);
    dib_free(picture);
    return saved ? 0 : moxtool_fail_with_reason("cannot write the picture");
}

} // namespace

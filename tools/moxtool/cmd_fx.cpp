// moxtool fx: the fills, filters, blurs, distortions, noise, shadow, light and adjustments of
// the painting engine on a picture taken as a layer (a picture with transparency keeps it).
#include "image/codecs/dib_load.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_shape.h"
#include "paint/effects/distort.h"
#include "paint/effects/fill.h"
#include "paint/effects/filter.h"
#include "paint/effects/shade.h"
#include "paint/effects/text_layer.h"
#include "paint/effects/wand.h"
#include "platform/backends/backend.h"
#include "platform/crt_random.h"
#include "platform/window/win_window.h"
#include "tools/moxtool/fx_layer_io.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Applies one effect to a picture and writes the result. run_fx separates options from plain
// words, picks the entry of operations() whose name and word count match, and only then reads the
// picture, the selection and the pattern. These go into an fx_args, from which the entry's
// function takes its arguments by position and calls the effect on the layer. Unreadable arguments
// don't stop that function; they leave a message in fx_args::error. run_fx checks that message
// before the return value, and writes the output only if both are in order.
int run_fx(int argc, char** argv);

const moxtool_command fx_command{
    "fx",
    "  moxtool fx NAME [ARGS] [OPTIONS] IN OUT       (colours as #RRGGBB; OUT is PNG)\n"
    "    fill MODE X Y DX DY FIRST SECOND OPACITY STRENGTH TOLERANCE\n"
    "         MODE: solid flood flood-gradient flood-fade gradient radial fade radial-fade (or 0..7)\n"
    "    filter CODE [AMOUNT]   edge TYPE   motion DISTANCE ANGLE   spin STEPS\n"
    "    grey   threshold   invert   hsv HUE SAT VALUE   brightness BRIGHTNESS CONTRAST\n"
    "    channels R G B   offset R G B   replace KEY NEW TOLERANCE\n"
    "    lens X Y RADIUS STRENGTH   warp RADIUS X0 Y0 X1 Y1 STRENGTH   drop X Y RADIUS   mesh AMOUNT\n"
    "    noise COLOUR SCALE OCTAVES OPACITY   shadow ANGLE DISTANCE COLOUR INTENSITY\n"
    "    light X Y SIZE INTENSITY COLOUR RAYS   wide-light X Y FROM TO SIZE INTENSITY COLOUR RAYS\n"
    "         (angles in degrees, counter-clockwise on the screen)\n"
    "    text FACE PX X Y TEXT [--outline N] [--shadow OFFSET] [--colour C] [--shadow-colour C]\n"
    "         [--opacity O] [--smooth] [--mirror] [--flip] [--fade] [--bold] [--italic]\n"
    "    OPTIONS: --seed N (the shared generator), --select X1 Y1 X2 Y2 (a rectangle selection),\n"
    "             --alpha (give an opaque picture an alpha plane), --pattern PICTURE\n",
    run_fx};

// The position is the mode number handed to fill_apply, so the order must not change.
const char* const fill_modes[FILL_MODE_COUNT] = {"solid",    "flood",  "flood-gradient", "flood-fade",
                                                 "gradient", "radial", "fade",           "radial-fade"};

// A real number within 1e7 either side.
bool parse_number(const std::string& text, double* out) {
    // The bound also lets callers convert the value to int or LONG without overflow. out is
    // untouched on failure.
    double v = 0;
    if (!moxtool_parse_real(text, &v) || std::fabs(v) > 1e7) return false;
    *out = v;
    return true;
}

// #RRGGBB.
bool parse_colour(const std::string& text, COLORREF* out) {
    // The length is tested first, so the digits after the # are six characters and "#FFF" is
    // refused.
    return text.size() == 7 && text[0] == '#' && moxtool_parse_rrggbb(text.c_str() + 1, out);
}

// The arguments of one operation. layer, selection and pattern are borrowed: run_fx sets them just
// before the call and frees them afterwards. Selection and pattern stay null when their options
// are not given.
struct fx_args {
    std::vector<std::string> words;
    layer_bitmap* layer = nullptr;
    const rgn* selection = nullptr;
    const dib* pattern = nullptr;
    std::map<std::string, std::string> options; // the text's options
    std::string error;

    // A missing or unreadable word yields 0 and sets error, and the caller carries on with the 0.
    // That does no harm to the output file, because run_fx writes nothing once error is set.
    double number(size_t i) {
        double v = 0;
        if (i >= words.size() || !parse_number(words[i], &v)) error = "arguments must be numbers";
        return v;
    }
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    int integer(size_t i) { return int(std::lround(number(i))); }
    COLORREF colour(size_t i) {
        COLORREF c = 0;
        if (i >= words.size() || !parse_colour(words[i], &c)) error = "colours are written #RRGGBB";
        return c;
    }
};

struct fx_operation {
    const char* name;
    // The exact number of plain words. A name may be listed more than once with different counts:
    // filter with one word uses the fixed amount 4, with two words the second is the amount.
    size_t arguments;
    std::function<int(fx_args&)> run;
};

// Accepts the name or its index, so "flood-fade" and "3" both give 3. An unknown word gives -1,
// which the fill entry turns into an error.
int fill_mode_of(const std::string& word) {
    for (int m = 0; m < FILL_MODE_COUNT; ++m)
        if (word == fill_modes[m] || word == std::to_string(m)) return m;
    return -1;
}

// Text needs the platform's fonts: a headless screen is started for the call.
int run_text(fx_args& a) {
    constexpr int max_px = 1000;
    const int px = a.integer(1);
    if (px < 1 || px > max_px) a.error = "the text's height must be 1 to 1000 pixels";
    text_options o{0, 0, false, false, false, false, RGB(0, 0, 0), RGB(128, 128, 128), 1.0f, a.pattern};
    // A missing option keeps the fallback. One that is present but unreadable sets the error,
    // which is tested once after all options have been read.
    auto number = [&](const char* key, double fallback) {
        auto it = a.options.find(key);
        double v = fallback;
        if (it != a.options.end() && !parse_number(it->second, &v)) a.error = "options take numbers";
        return v;
    };
    auto colour = [&](const char* key, COLORREF fallback) {
        auto it = a.options.find(key);
        COLORREF c = fallback;
        if (it != a.options.end() && !parse_colour(it->second, &c)) a.error = "colours are written #RRGGBB";
        return c;
    };
    // The cast cuts off the fraction, so an outline of 2.9 becomes 2, whereas the plain words are
    // rounded by integer().
    o.outline_width = int(number("--outline", 0));
    o.shadow_offset = int(number("--shadow", 0));
    o.opacity = float(number("--opacity", 1));
    // The default set in the initialiser above doubles as the fallback, so it is written in one
    // place only.
    o.colour = colour("--colour", o.colour);
    o.shadow_colour = colour("--shadow-colour", o.shadow_colour);
    // For switches only their presence counts; the stored text is not looked at.
    o.smooth = a.options.count("--smooth"), o.mirror = a.options.count("--mirror");
    o.flip = a.options.count("--flip"), o.fade = a.options.count("--fade");
    // Leaves before the platform is started, so nothing has to be undone here. X and Y are not
    // read until the text_apply call, and an error in them is caught by run_fx.
    if (!a.error.empty()) return 0;
    platform_start_headless(640, 480);
    opacity_table_init();
    // A negative height asks for the character height in pixels; a positive one would mean the
    // cell height, which includes the internal leading.
    HFONT font = CreateFontA(-px, 0, 0, 0, a.options.count("--bold") ? FW_BOLD : FW_NORMAL,
                             a.options.count("--italic") ? 1 : 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH, a.words[0].c_str());
    int done = 0;
    if (!font) {
        a.error = "the font is not installed";
    } else {
        HDC dc = GetDC(nullptr);
        RECT dirty;
        text_apply(font, a.words[4].c_str(), dc, a.layer, a.integer(2), a.integer(3), o, a.selection, &dirty);
        ReleaseDC(nullptr, dc);
        DeleteObject(font);
        // Set once the call has been made; the result of text_apply itself is not consulted.
        done = 1;
    }
    // Reached with and without a font, so that the table and the platform started above are shut
    // down either way.
    opacity_table_free();
    platform_stop();
    return done;
}

// Built on the first call and kept for the life of the program, so the pointer that run_fx takes
// into the list stays valid. Each function may index words up to its listed count without a check,
// because run_fx matches the count first.
const std::vector<fx_operation>& operations() {
    static const std::vector<fx_operation> list = {
        {"fill", 10,
         [](fx_args& a) {
             const int mode = fill_mode_of(a.words[0]);
             if (mode < 0) {
                 a.error = "unknown fill mode";
                 return 0;
             }
             RECT dirty;
             // The words are passed in the order of the usage line except the last: the tolerance,
             // word 9, goes in after the pattern and the selection.
             return fill_apply(a.layer, mode, a.integer(1), a.integer(2), a.integer(3), a.integer(4), a.colour(5),
                               a.colour(6), float(a.number(7)), float(a.number(8)), a.pattern, a.selection,
                               a.integer(9), &dirty);
         }},
        {"filter", 1, [](fx_args& a) { return filter_apply(a.layer, a.selection, a.integer(0), 4); }},
        {"filter", 2, [](fx_args& a) { return filter_apply(a.layer, a.selection, a.integer(0), a.integer(1)); }},
        {"edge", 1, [](fx_args& a) { return edge_apply(a.layer, a.selection, a.integer(0)); }},
        {"motion", 2, [](fx_args& a) { return motion_blur_apply(a.layer, a.selection, a.integer(0), a.integer(1)); }},
        {"spin", 1, [](fx_args& a) { return spin_blur_apply(a.layer, a.selection, a.integer(0)); }},
        {"grey", 0, [](fx_args& a) { return grey_apply(a.selection, a.layer); }},
        {"threshold", 0, [](fx_args& a) { return threshold_apply(a.selection, a.layer); }},
        {"invert", 0, [](fx_args& a) { return invert_apply(a.selection, a.layer); }},
        {"hsv", 3,
         [](fx_args& a) { return hsv_shift_apply(a.selection, a.layer, a.integer(0), a.integer(1), a.integer(2)); }},
        {"brightness", 2,
         [](fx_args& a) { return brightness_contrast_apply(a.selection, a.layer, a.integer(0), a.integer(1)); }},
        {"channels", 3,
         [](fx_args& a) {
             return channel_percent_apply(a.selection, a.layer, a.integer(0), a.integer(1), a.integer(2));
         }},
        {"offset", 3,
         [](fx_args& a) { return channel_offset_apply(a.selection, a.layer, a.integer(0), a.integer(1), a.integer(2)); }},
        {"lens", 4,
         [](fx_args& a) {
             // The effect reports the changed area here. As in the other entries it is dropped,
             // since the whole layer is written afterwards.
             RECT dirty;
             return lens_apply(a.layer, a.integer(0), a.integer(1), a.integer(2), float(a.number(3)), a.selection,
                               &dirty);
         }},
        {"warp", 6,
         [](fx_args& a) {
             RECT dirty;
             return warp_stroke_apply(a.layer, a.integer(0), a.integer(1), a.integer(2), a.integer(3), a.integer(4),
                                      float(a.number(5)), 1.0f, a.selection, &dirty);
         }},
        {"drop", 3,
         [](fx_args& a) {
             RECT dirty;
             return water_drop_apply(a.layer, a.integer(0), a.integer(1), a.integer(2), a.selection, &dirty);
         }},
        {"mesh", 1,
         [](fx_args& a) {
             RECT dirty;
             return mesh_distort_apply(a.layer, a.selection, a.integer(0), &dirty);
         }},
        {"noise", 4,
         [](fx_args& a) {
             return noise_texture_apply(a.colour(0), a.layer, a.integer(1), a.integer(2), float(a.number(3)), a.pattern,
                                        a.selection);
         }},
        {"shadow", 4,
         [](fx_args& a) {
             RECT dirty;
             // The angle goes in as whole degrees, unlike the wide light below, which converts its
             // angles to radians.
             return shadow_apply(a.layer, a.selection, a.layer, a.integer(0), a.integer(1), a.colour(2),
                                 float(a.number(3)), &dirty);
         }},
        {"light", 6,
         [](fx_args& a) {
             RECT dirty;
             return point_light_apply(&dirty, a.selection, a.layer, a.integer(0), a.integer(1), a.integer(2),
                                      float(a.number(3)), a.colour(4), float(a.number(5)));
         }},
        {"wide-light", 8,
         [](fx_args& a) {
             RECT dirty;
             constexpr double radians_per_degree = 3.1415925 / 180;
             // FROM and TO are multiplied as double and narrowed to float only then: 90 becomes
             // about 1.570796. Fractions of a degree survive, because number() is used and not
             // integer().
             return wide_light_apply(a.selection, a.layer, a.integer(0), a.integer(1),
                                     float(a.number(2) * radians_per_degree), float(a.number(3) * radians_per_degree),
                                     a.integer(4), float(a.number(5)), a.colour(6), float(a.number(7)), &dirty);
         }},
        {"text", 5, run_text},
        {"replace", 3,
         [](fx_args& a) { return replace_colour_apply(a.selection, a.layer, a.colour(0), a.colour(1), a.integer(2)); }},
    };
    return list;
}

int run_fx(int argc, char** argv) {
    if (argc < 3) return moxtool_usage(fx_command);
    const std::string name = argv[0];
    const char* in = argv[argc - 2];
    const char* out = argv[argc - 1];
    fx_args a;
    bool force_alpha = false;
    long seed = -1;
    LONG select[4] = {0, 0, 0, 0};
    bool has_select = false;
    std::string pattern_path;
    // Stops before the last two arguments, which are IN and OUT. The options test against the same
    // limit, so none of them can take a file name as its value.
    for (int i = 1; i < argc - 2; ++i) {
        const std::string w = argv[i];
        double v = 0;
        if (w == "--alpha") {
            force_alpha = true;
        } else if (w == "--seed" && i + 1 < argc - 2 && parse_number(argv[i + 1], &v)) {
            // The fraction is cut off. A negative number is accepted but has the same effect as no
            // --seed.
            seed = long(v);
            ++i;
        } else if (w == "--pattern" && i + 1 < argc - 2) {
            pattern_path = argv[++i];
        } else if (w == "--select" && i + 4 < argc - 2) {
            // Four words are consumed, and fractions are cut towards zero: 10.9 becomes 10. An
            // unreadable number ends the command at once, while a bad --seed falls through to the
            // usage text.
            for (int k = 0; k < 4; ++k) {
                if (!parse_number(argv[i + 1 + k], &v)) return moxtool_fail("--select takes four numbers");
                select[k] = LONG(v);
            }
            has_select = true;
            i += 4;
        } else if ((w == "--outline" || w == "--shadow" || w == "--colour" || w == "--shadow-colour" ||
                    w == "--opacity") &&
                   i + 1 < argc - 2) {
            // Stored as text and parsed later by run_text. Other operations accept these options
            // and never look at them.
            a.options[w] = argv[++i];
        } else if (w == "--smooth" || w == "--mirror" || w == "--flip" || w == "--fade" || w == "--bold" ||
                   w == "--italic") {
            a.options[w] = "1";
        } else if (w.rfind("--", 0) == 0) {
            // Catches unknown options and those whose value is missing. Only a double dash counts,
            // so negative numbers such as -5 go on to the plain words.
            return moxtool_usage(fx_command);
        } else {
            a.words.push_back(w);
        }
    }
    const fx_operation* op = nullptr;
    // Name and count must both match. The loop doesn't stop at a hit, so the last match would win;
    // no two entries share both at present.
    for (const fx_operation& candidate : operations())
        if (name == candidate.name && a.words.size() == candidate.arguments) op = &candidate;
    if (!op) return moxtool_usage(fx_command);

    // Has to come before the operation runs, so that effects drawing on the shared generator
    // repeat their result for the same seed.
    if (seed >= 0) crt_srand(uint32_t(seed));
    layer_bitmap* layer = fx_read_layer(in, force_alpha);
    if (!layer) return moxtool_fail("cannot read the picture");
    // The option gives X1 Y1 X2 Y2 but the region takes left, right, top, bottom, hence the
    // indices 0, 2, 1, 3: "10 20 110 80" passes 10, 110, 20, 80.
    rgn* selection = has_select ? rgn_create_rect(select[0], select[2], select[1], select[3]) : nullptr;
    dib* pattern = pattern_path.empty() ? nullptr : dib_load_file(pattern_path.c_str());
    // From here on failures only set code. A return in between would skip the three frees at the
    // end.
    int code = 0;
    if (has_select && !selection) {
        code = moxtool_fail("the selection must be at least 3 pixels each way");
    } else if (!pattern_path.empty() && !pattern) {
        code = moxtool_fail("cannot read the pattern");
    } else {
        a.layer = layer;
        a.selection = selection;
        a.pattern = pattern;
        const int done = op->run(a);
        // Tested before done, because an operation that ran with 0 in place of a bad argument may
        // well report success.
        if (!a.error.empty())
            code = moxtool_fail(a.error.c_str());
        else if (!done)
            code = moxtool_fail("the operation failed (nothing written)");
        else if (!fx_write_layer(layer, out))
            code = moxtool_fail("cannot write the picture");
    }
    // Freed only now because the fx_args borrowed all three during the run. The pattern and the
    // selection may be null here.
    dib_free(pattern);
    rgn_free(selection);
    layer_bitmap_free(layer);
    return code;
}

} // namespace

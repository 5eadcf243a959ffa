// moxtool text: a text rendered by the program's own text code (through the platform layer's
// fonts) into a picture, written as PNG.
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/drawing/dib_text.h"
#include "image/regions/rgn_border.h"
#include "platform/backends/backend.h"
#include "platform/window/win_window.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Renders one text into a new picture and saves it as PNG. The first argument is the text, the
// last is the output file, and parse_options reads what lies between into a text_options that
// render uses. Options are checked before the headless platform starts, so a bad one needs no
// teardown. The platform and the opacity table must be up before render asks for fonts and draws,
// and both are taken down again whether it succeeds or fails.
int run_text(int argc, char** argv);

const moxtool_command text_command{
    "text",
    "  moxtool text TEXT [--font FACE] [--px N] [--bold] [--italic] [--outline N] [--shadow OFFSET] [OPTIONS] OUT.png\n"
    "    OPTIONS: --colour RRGGBB (default 000000), --shadow-colour RRGGBB (default 808080),\n"
    "             --background RRGGBB (default ffffff), --opacity O, --mirror, --flip, --fade,\n"
    "             --size W H and --at X Y (default: a picture just holding the text)\n",
    run_text};

constexpr LONG max_side = 16384;
// Limits the font height given with --px; the picture's sides are held by max_side.
constexpr LONG max_pixels = 1000;

struct text_options {
    std::string face = "DejaVu Sans";
    LONG px = 24, outline = 0, shadow = 0;
    bool bold = false, italic = false, mirror = false, flip = false, fade = false;
    COLORREF colour = 0, shadow_colour = 0x808080, background = 0xFFFFFF;
    float opacity = 1.0f;
    // A width or height of 0 means that render works it out from the measured text; --size can't
    // produce 0, since it accepts 1 and up.
    LONG width = 0, height = 0, x = 0, y = 0;
    // Needed beside x and y because 0 0 is a valid position for --at and can't stand for "not
    // given".
    bool placed = false;
};

// Reads the options between the text and the output file; an error message, or empty.
std::string parse_options(int argc, char** argv, text_options* o) {
    for (int i = 1; i < argc - 1; ++i) {
        const std::string a = argv[i];
        // Tells whether that many values fit before the output file. For "hi --px out.png", argc
        // is 3 and i is 1, so more(1) tests 2 < 2 and fails: the file name isn't eaten as a value,
        // and the option is reported as a bad argument.
        auto more = [&](int count) { return i + count < argc - 1; };
        if (a == "--font" && more(1)) {
            o->face = argv[++i];
        } else if (a == "--px" && more(1)) {
            if (!moxtool_parse_whole(argv[++i], 1, max_pixels, &o->px)) return "--px takes 1 to 1000";
        } else if (a == "--outline" && more(1)) {
            if (!moxtool_parse_whole(argv[++i], 0, 100, &o->outline)) return "--outline takes 0 to 100";
        } else if (a == "--shadow" && more(1)) {
            if (!moxtool_parse_whole(argv[++i], -100, 100, &o->shadow)) return "--shadow takes -100 to 100";
        } else if (a == "--colour" && more(1)) {
            if (!moxtool_parse_rrggbb(argv[++i], &o->colour)) return "colours are RRGGBB";
        } else if (a == "--shadow-colour" && more(1)) {
            if (!moxtool_parse_rrggbb(argv[++i], &o->shadow_colour)) return "colours are RRGGBB";
        } else if (a == "--background" && more(1)) {
            if (!moxtool_parse_rrggbb(argv[++i], &o->background)) return "colours are RRGGBB";
        } else if (a == "--opacity" && more(1)) {
            char* end = nullptr;
            o->opacity = std::strtof(argv[++i], &end);
            // The range test is written as a negation so that "nan", which strtof accepts, is
            // refused too: each comparison with it is false.
            if (*end || !(o->opacity >= 0.0f && o->opacity <= 1.0f)) return "the opacity lies between 0 and 1";
        } else if (a == "--size" && more(2)) {
            if (!moxtool_parse_whole(argv[i + 1], 1, max_side, &o->width) ||
                !moxtool_parse_whole(argv[i + 2], 1, max_side, &o->height))
                return "bad picture size";
            i += 2;
        } else if (a == "--at" && more(2)) {
            if (!moxtool_parse_whole(argv[i + 1], -max_side, max_side, &o->x) ||
                !moxtool_parse_whole(argv[i + 2], -max_side, max_side, &o->y))
                return "bad position";
            o->placed = true;
            i += 2;
        } else if (a == "--bold") {
            o->bold = true;
        } else if (a == "--italic") {
            o->italic = true;
        } else if (a == "--mirror") {
            o->mirror = true;
        } else if (a == "--flip") {
            o->flip = true;
        } else if (a == "--fade") {
            o->fade = true;
        } else {
            return "bad argument: " + a;
        }
    }
    return "";
}

// Owns the font, the device context and the picture. Once the font exists, failures only set
// status and run on to the common release at the end, so a new early return there would leak them.
int render(const char* text, const text_options& o, const char* out) {
    if (!platform_font_installed(o.face.c_str(), nullptr, 0)) return moxtool_fail(("no such font: " + o.face).c_str());
    // A negative height asks for the character height without internal leading; a positive one
    // would mean the whole cell and give smaller letters.
    HFONT font = CreateFontA(-int(o.px), 0, 0, 0, o.bold ? FW_BOLD : FW_NORMAL, o.italic, 0, 0, DEFAULT_CHARSET, 0, 0,
                             ANTIALIASED_QUALITY, DEFAULT_PITCH, o.face.c_str());
    if (!font) return moxtool_fail(("cannot make the font: " + o.face).c_str());
    HDC dc = GetDC(nullptr);
    const int w = text_width(text, dc, font), h = text_height(text, font, dc);
    // The margin leaves room for the outline and two pixels more on each side, and the shadow adds
    // its distance once. Text of 100 by 30 with outline 0 and shadow -3 has margin 2 and makes a
    // picture of 100 + 3 + 4 = 107 by 37.
    const LONG margin = o.outline + 2, shadow = std::abs(o.shadow);
    const LONG width = o.width ? o.width : w + shadow + 2 * margin;
    const LONG height = o.height ? o.height : h + shadow + 2 * margin;
    int status = 0;
    // Sides from --size are already within the limit, but a long text can measure wider, so the
    // test is made again here.
    dib* picture = width <= max_side && height <= max_side ? dib_create(width, height, true, o.background) : nullptr;
    if (!picture) {
        status = moxtool_fail("the picture would be too large");
    } else {
        // A negative shadow falls to the left and above, so the text moves in by its distance. In
        // the example with shadow -3 it starts at 2 + 3 = 5 and ends at 105, which leaves the
        // margin of 2 on the right.
        const LONG x = o.placed ? o.x : margin + (o.shadow < 0 ? shadow : 0);
        const LONG y = o.placed ? o.y : margin + (o.shadow < 0 ? shadow : 0);
        const dib_text_style style{font, o.colour, nullptr, o.opacity, int(o.outline), o.mirror, o.flip, o.fade};
        dib_render_text_shadowed(x, y, nullptr, picture, dc, text, style, o.shadow_colour, int(o.shadow));
        if (!dib_save_png(out, picture, nullptr))
            status = moxtool_fail("cannot write the picture");
        else
            std::printf("%d %d\n", w, h);
    }
    dib_free(picture);
    ReleaseDC(nullptr, dc);
    // The font goes last, after the drawing that used it through the style and the device context.
    DeleteObject(font);
    return status;
}

int run_text(int argc, char** argv) {
    if (argc < 2) return moxtool_usage(text_command);
    text_options o;
    const std::string error = parse_options(argc, argv, &o);
    if (!error.empty()) return moxtool_fail(error.c_str());
    platform_start_headless(640, 480);
    opacity_table_init();
    const int status = render(argv[0], o, argv[argc - 1]);
    opacity_table_free();
    platform_stop();
    return status;
}

} // namespace

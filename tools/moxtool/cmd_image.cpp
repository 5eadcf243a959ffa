// moxtool image info|convert|op: pictures read with the program's own readers, changed with its
// own geometry, and written with its own writers.
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "image/dib_geometry.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads a picture, optionally changes it, and prints its size or writes it out again. run_image
// chooses by verb and argument count, and run_op does the same for the geometry operations. info
// loads the picture in its native form, while convert and op use the masked load; only convert
// carries the mask on to the saved file. Both saving paths go through moxtool_save_by_extension
// with the output name.
int run_image(int argc, char** argv);

const moxtool_command image_command{
    "image",
    "  moxtool image info FILE                  print WIDTHxHEIGHT BITS as our reader reads it\n"
    "  moxtool image convert IN OUT             read by extension, write by extension (BMP, PNG, JPEG, GIF)\n"
    "  moxtool image op OP IN OUT [ARGS]        mirror | flip | turn90 | resize W H |\n"
    "                                           rotate DEGREES RRGGBB | fade\n",
    run_image};

int run_op(int argc, char** argv) {
    if (argc < 4) return moxtool_usage(image_command);
    const std::string op = argv[1];
    dib* mask = nullptr;
    dib* picture = dib_load_file_masked(argv[2], &mask);
    if (!picture) return moxtool_fail_with_reason("cannot read the picture");
    dib_free(mask); // the operations work on the colour picture
    // From here on result names the one picture to free. It starts as the loaded picture, so bad
    // arguments still release it; after an operation only result is freed, which relies on the
    // operation taking over its input.
    dib* result = picture;
    bool ok = true;
    if (op == "mirror" && argc == 4) {
        result = dib_mirror(picture);
    } else if (op == "flip" && argc == 4) {
        result = dib_flip(picture);
    } else if (op == "turn90" && argc == 4) {
        result = dib_turn_90(picture);
    } else if (op == "fade" && argc == 4) {
        result = dib_radial_fade(picture);
    } else if (op == "resize" && argc == 6) {
        int w = 0, h = 0;
        ok = moxtool_parse_coordinate(argv[4], &w) && moxtool_parse_coordinate(argv[5], &h) && w > 0 && h > 0;
        if (ok) result = dib_resize(picture, w, h);
        // Getting the same pointer back from dib_resize counts as a failure.
        ok = ok && result != picture;
    } else if (op == "rotate" && argc == 6) {
        char* end = nullptr;
        float degrees = std::strtof(argv[4], &end);
        ok = *argv[4] && !*end;
        unsigned long rgb = std::strtoul(argv[5], &end, 16);
        // The colour has to be exactly six characters, all consumed as hexadecimal. For FF8040 the
        // shifts below give FF, FF80 and FF8040, so RGB must keep just the low byte of each: FF,
        // 80 and 40.
        ok = ok && std::strlen(argv[5]) == 6 && !*end;
        if (ok) result = dib_rotate(picture, degrees, RGB(int(rgb >> 16), int(rgb >> 8), int(rgb)));
    } else {
        dib_free(picture);
        return moxtool_usage(image_command);
    }
    if (!ok) {
        dib_free(result);
        return moxtool_fail("bad arguments or the operation failed");
    }
    int saved = moxtool_save_by_extension(argv[3], result, nullptr, true);
    dib_free(result);
    return saved ? 0 : moxtool_fail_with_reason("cannot write the picture");
}

int run_image(int argc, char** argv) {
    const std::string verb = argv[0];
    if (verb == "info" && argc == 2) {
        dib* mask = nullptr;
        dib* picture = dib_load_file_native(argv[1], &mask);
        if (!picture) return moxtool_fail_with_reason("cannot read the picture");
        // A picture that came with a separate mask is reported as 32 bits, whatever the depth of
        // its colour part.
        std::printf("%dx%d %d\n", dib_width(picture), dib_height(picture), mask ? 32 : dib_bits_per_pixel(picture));
        dib_free(picture);
        dib_free(mask);
        return 0;
    }
    if (verb == "convert" && argc == 3) {
        dib* mask = nullptr;
        dib* picture = dib_load_file_masked(argv[1], &mask);
        if (!picture) return moxtool_fail_with_reason("cannot read the picture");
        int saved = moxtool_save_by_extension(argv[2], picture, mask, true);
        dib_free(picture);
        dib_free(mask);
        return saved ? 0 : moxtool_fail_with_reason("cannot write the picture");
    }
    if (verb == "op") return run_op(argc, argv);
    return moxtool_usage(image_command);
}

} // namespace

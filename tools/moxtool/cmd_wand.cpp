// moxtool wand: the magic wand's selection under a point, written as a grey picture of the
// layer's size (outside black, inside white, border cells as their coverage). Exits non-zero
// with "nothing selected" when the wand selects nothing.
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "paint/effects/wand.h"
#include "tools/moxtool/fx_layer_io.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"
#include "tools/moxtool/region_cell_weight.h"

#include <cstdlib>
#include <string>

namespace {

int run_wand(int argc, char** argv);

const moxtool_command wand_command{"wand", "  moxtool wand X Y TOLERANCE IN OUT.png\n", run_wand};

// A border cell, however faint, stays visible (at least 1) so the picture shows the whole selection.
BYTE coverage(DWORD cell) {
    if (cell == 0) return 0;
    const float c = region_cell_weight(cell);
    return c <= 0 ? 1 : c >= 1 ? 255 : BYTE(std::max(1.0f, c * 255.0f));
}

int run_wand(int argc, char** argv) {
    // argv[0] is X: the wand has no verb.
    if (argc != 5) return moxtool_usage(wand_command);
    long x, y, tolerance;
    if (!moxtool_parse_coordinate(argv[0], &x) || !moxtool_parse_coordinate(argv[1], &y) ||
        !moxtool_parse_coordinate(argv[2], &tolerance))
        return moxtool_fail("X, Y and TOLERANCE must be whole numbers");
    layer_bitmap* layer = fx_read_layer(argv[3], false);
    if (!layer) return moxtool_fail("cannot read the picture");
    rgn* region = magic_wand_select(layer, x, y, int(tolerance));
    int code = 0;
    if (!region) {
        code = moxtool_fail("nothing selected");
    } else {
        dib* picture = dib_create(layer->width, layer->height, true, 0);
        if (!picture) {
            code = moxtool_fail("the picture is too large");
        } else {
            for (LONG j = 0; j < layer->height; ++j)
                for (LONG i = 0; i < layer->width; ++i) {
                    DWORD cell = 0;
                    if (!rgn_get_cell(region, i, j, &cell)) continue;
                    BYTE* p = dib_pixel_ptr(picture, i, j);
                    p[0] = p[1] = p[2] = coverage(cell);
                }
            if (!dib_save_png(argv[4], picture, nullptr)) code = moxtool_fail("cannot write the picture");
            dib_free(picture);
        }
    }
    rgn_free(region);
    layer_bitmap_free(layer);
    return code;
}

} // namespace

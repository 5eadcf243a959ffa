#pragma once
// Shared fixtures of the tip tests: the stock tree's tip folder, grey pictures written as BMP
// files, and layers that free themselves.
#include "document/layers/layer_bitmap.h"
#include "image/codecs/dib_bmp.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "tests/support/test_paths.h"

#include <cstring>
#include <functional>
#include <string>

// The tip folder of the built stock tree ("Gpenpat").
inline std::string stock_tip_folder() { return build_dir() + "/share/mox/GLIB/penpat"; }
inline std::string stock_cust_file(int set, int step) {
    char name[32];
    std::snprintf(name, sizeof name, "/%03d-%02d.bmp", set, step);
    return build_dir() + "/share/mox/GLIB/tex/cust" + name;
}

// An 8-bit picture of w x h whose byte at (x, y) is value(x, y), written as a BMP file.
inline void write_grey_bmp(const std::string& path, int w, int h, const std::function<int(int, int)>& value) {
    dib* d = dib_create(w, h, false, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *dib_pixel_ptr(d, x, y) = static_cast<BYTE>(value(x, y));
    dib_save_bmp(path.c_str(), d);
    dib_free(d);
}

struct test_layer {
    explicit test_layer(LONG w, LONG h, bool alpha = false)
        : layer(alpha ? layer_bitmap_create_alpha(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                      : layer_bitmap_create(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)) {
        opacity_table_init();
    }
    ~test_layer() { layer_bitmap_free(layer); }
    test_layer(const test_layer&) = delete;
    test_layer& operator=(const test_layer&) = delete;
    // The R, G, B and alpha of a pixel.
    BYTE r(LONG x, LONG y) const { return channel(x, y, 0); }
    BYTE g(LONG x, LONG y) const { return channel(x, y, 1); }
    BYTE b(LONG x, LONG y) const { return channel(x, y, 2); }
    BYTE a(LONG x, LONG y) const { return channel(x, y, 3); }
    BYTE channel(LONG x, LONG y, int c) const {
        BYTE rgba[4] = {};
        layer_bitmap_get_pixel(layer, x, y, rgba);
        return rgba[c];
    }
    // How many pixels differ from plain white (or, with alpha, are not transparent).
    int painted() const {
        int n = 0;
        for (LONG y = 0; y < layer->height; ++y)
            for (LONG x = 0; x < layer->width; ++x)
                if (layer->alpha ? a(x, y) != 0 : (r(x, y) != 255 || g(x, y) != 255 || b(x, y) != 255)) ++n;
        return n;
    }
    layer_bitmap* layer;
};

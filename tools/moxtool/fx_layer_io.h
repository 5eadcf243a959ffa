#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"

#include <cstring>

// Pictures in and out of layers for the fx, wand and text commands: a picture with transparency
// becomes a layer with an alpha plane, any other an opaque layer; the layer is written back with
// its alpha when it has one.

inline layer_bitmap* fx_read_layer(const char* path, bool force_alpha) {
    dib* mask = nullptr;
    dib* picture = dib_load_file_masked(path, &mask);
    if (picture && !dib_is_24bit(picture)) {
        dib_free(picture);
        picture = dib_load_file(path);
    }
    if (!picture || !dib_is_24bit(picture)) {
        dib_free(picture);
        dib_free(mask);
        return nullptr;
    }
    const LONG w = dib_width(picture), h = dib_height(picture);
    const bool alpha = mask || force_alpha;
    layer_bitmap* layer = alpha ? layer_bitmap_create_alpha(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                                : layer_bitmap_create(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    if (!layer || !layer_bitmap_set_image(layer, picture)) {
        dib_free(picture);
        dib_free(mask);
        layer_bitmap_free(layer);
        return nullptr;
    }
    if (alpha) {
        for (LONG y = 0; y < h; ++y) {
            BYTE* to = dib_pixel_ptr(layer->alpha, 0, y);
            const BYTE* from = mask ? dib_pixel_ptr(mask, 0, y) : nullptr;
            if (from && dib_width(mask) == w && dib_height(mask) == h)
                std::memcpy(to, from, size_t(w));
            else
                std::memset(to, 255, size_t(w));
        }
        layer_bitmap_compute_painted_box(layer);
        layer_bitmap_update_thumbnail(layer);
    }
    dib_free(mask);
    return layer;
}

inline int fx_write_layer(const layer_bitmap* layer, const char* path) {
    return layer && dib_save_png(path, layer->image, layer->alpha);
}

// Documents the caller holds (the MyPsd_ exports): load a PSD, start a new one from a PNG, add
// PNG layers, export one layer as a canvas-size PNG, save and close.
#include "imagefile/psd_internal.h"
#include "platform/system/win_file.h"

#include <string>

#include <unistd.h>

namespace mfile {

namespace {

constexpr int channel_ids[4] = {0, 1, 2, -1};

bool set_pixel_layer(psd_layer* layer, uint8_t* rgba, int32_t width, int32_t height, int32_t top, int32_t left) {
    set_layer_defaults(layer);
    layer->top = top;
    layer->left = left;
    layer->bottom = top + height;
    layer->right = left + width;
    layer->width = width;
    layer->height = height;
    layer->pixels_left = left, layer->pixels_top = top;
    layer->pixels_width = width, layer->pixels_height = height;
    layer->pixel_count = width * height;
    layer->channels = alloc_array<psd_channel_info>(4);
    if (!layer->channels) return false;
    layer->channel_count = 4;
    for (int c = 0; c < 4; ++c) {
        layer->channels[c].id = static_cast<int16_t>(channel_ids[c]);
        layer->channels[c].length = layer->pixel_count + 2;
    }
    layer->pixels = rgba;
    return true;
}

} // namespace

// Whether a file could be made at the path: its folder exists and may be written.
bool folder_writable(const char* path) {
    std::string native = native_path(path);
    size_t slash = native.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

psd_document* make_writing_document(const char* path, uint8_t* rgba, int32_t width, int32_t height, int hidden) {
    psd_document* doc = new_document();
    if (!doc) return nullptr;
    doc->for_writing = 1;
    doc->path = strdup(path);
    doc->mode = PSD_MODE_RGB;
    doc->depth = 8;
    doc->channels = 4;
    doc->res.header_channels = 3;
    doc->width = width;
    doc->height = height;
    doc->global_mask_opacity = 100;
    doc->global_mask_kind = 128;
    doc->merged_size = 4 * width * height;
    doc->layers = alloc_array<psd_layer>(1);
    if (!doc->path || !doc->layers || !set_pixel_layer(&doc->layers[0], nullptr, width, height, 0, 0)) {
        psd_free(doc);
        return nullptr;
    }
    doc->layer_count = 1;
    psd_layer& layer = doc->layers[0];
    layer.pixels = rgba;
    layer.transparency_protected = 1;
    layer.hidden = hidden ? 1 : 0;
    std::strcpy(layer.name, "Background");
    update_lengths(doc);
    return doc;
}

bool insert_layer(psd_document* doc, int position, uint8_t* rgba, int32_t width, int32_t height, int32_t top,
                  int32_t left, int opacity, int hidden, int transparency_protected, const char* name) {
    if (int64_t(top) + height > INT32_MAX || int64_t(left) + width > INT32_MAX) return false;
    if (doc->layer_count >= INT16_MAX) return false;
    psd_layer* layers = alloc_array<psd_layer>(doc->layer_count + 1);
    if (!layers) return false;
    if (position < 0 || position > doc->layer_count) position = doc->layer_count;
    psd_layer added;
    if (!set_pixel_layer(&added, nullptr, width, height, top, left)) {
        std::free(layers);
        return false;
    }
    added.opacity = static_cast<uint8_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
    added.hidden = hidden ? 1 : 0;
    added.transparency_protected = transparency_protected ? 1 : 0;
    added.pixel_data_irrelevant = 1;
    if (name) {
        std::strncpy(added.name, name, sizeof added.name - 1);
        added.name[sizeof added.name - 1] = 0;
    }
    added.pixels = rgba;
    for (int i = 0, j = 0; i <= doc->layer_count; ++i) layers[i] = i == position ? added : doc->layers[j++];
    std::free(doc->layers);
    doc->layers = layers;
    ++doc->layer_count;
    // Records moved: folder links pointed into the old array.
    assign_folders(doc);
    update_lengths(doc);
    return true;
}

int export_layer(psd_document* doc, int index, const char* png_path, bool on_white, bool fast) {
    if (!png_path) return 1;
    if (!doc) return 2;
    if (index < 0 || index >= doc->layer_count) return 3;
    const psd_layer& layer = doc->layers[index];
    const int64_t width = doc->width;
    // The pixels and the box they cover: a canvas-size layer without pixels of its own stands
    // for the merged image.
    const uint8_t* pixels = layer.pixels;
    int64_t left = layer.pixels_left, top = layer.pixels_top, box_width = layer.pixels_width;
    int64_t box_height = layer.pixels_height;
    if (!pixels && layer.width == doc->width && layer.height == doc->height) {
        pixels = doc->merged;
        left = layer.left, top = layer.top, box_width = layer.width, box_height = layer.height;
    }
    // The part of the box on the canvas, whichever side it overhangs.
    int64_t x0 = left > 0 ? left : 0, x1 = left + box_width;
    int64_t y0 = top > 0 ? top : 0, y1 = top + box_height;
    if (x1 > width) x1 = width;
    if (y1 > doc->height) y1 = doc->height;
    if (!pixels || x0 >= x1) y0 = y1 = 0;
    // The canvas is made a row at a time: a row the layer covers whole on transparency is its own
    // row of pixels, any other is laid out in one row of canvas.
    scoped_array<uint8_t> canvas(alloc_array<uint8_t>(width * 4));
    if (!canvas) return 4;
    uint8_t* row = canvas.get();
    const bool whole_rows = !on_white && x0 == 0 && x1 == width && left == 0 && box_width == width;
    const rgba_rows rows = [&](int32_t y) -> const uint8_t* {
        const bool inside = y >= y0 && y < y1;
        if (inside && whole_rows) return pixels + (y - top) * width * 4;
        std::memset(row, on_white ? 255 : 0, static_cast<size_t>(width * 4));
        if (!inside) return row;
        if (on_white)
            composite_layer_over(pixels + (y - top) * box_width * 4, static_cast<int32_t>(box_width), 1, row,
                                 doc->width, 1, static_cast<int32_t>(left), 0, 255);
        else
            std::memcpy(row + x0 * 4, pixels + ((y - top) * box_width + (x0 - left)) * 4,
                        static_cast<size_t>((x1 - x0) * 4));
        return row;
    };
    bool out_of_memory = false;
    if (png_write_rgba_rows(png_path, doc->width, doc->height, fast, rows, &out_of_memory) == 0) return 0;
    return out_of_memory ? 4 : 5;
}

} // namespace mfile

using namespace mfile;

MFILE_API psd_document* MyPsd_Load(const char* psd_path) {
    // The document goes to the caller whole, layer masks (their part on the canvas) included.
    psd_document* doc = nullptr;
    psd_open(&doc, psd_path, PSD_OPEN_ALL, true);
    return doc;
}

MFILE_API psd_document* MyPsd_New(const char* psd_path, const char* png_path, int hidden) {
    if (!psd_path || !png_path || !folder_writable(psd_path)) return nullptr;
    int32_t width, height;
    uint8_t* rgba = png_read_rgba(png_path, &width, &height);
    if (!rgba) return nullptr;
    psd_document* doc = make_writing_document(psd_path, rgba, width, height, hidden);
    if (!doc) std::free(rgba);
    return doc;
}

MFILE_API int MyPsd_NewLayer(psd_document* doc, int position, const char* png_path, int top, int left, int opacity,
                             int hidden) {
    if (!png_path) return 1;
    if (!doc) return 2;
    int32_t width, height;
    uint8_t* rgba = png_read_rgba(png_path, &width, &height);
    if (!rgba) return 3;
    char name[32];
    std::snprintf(name, sizeof name, "Layer %d", doc->layer_count);
    if (!insert_layer(doc, position, rgba, width, height, top, left, opacity, hidden, 0, name)) {
        std::free(rgba);
        return 4;
    }
    return 0;
}

MFILE_API int MyPsd_ExportLayer(psd_document* doc, int index, const char* png_path) {
    return export_layer(doc, index, png_path, index == 0);
}

MFILE_API int MyPsd_Save(psd_document* doc) {
    if (!doc) return 1;
    if (!doc->for_writing) return 2; // a document read from a file is never written back
    return psd_write_document(doc);
}

MFILE_API int MyPsd_Close(psd_document* doc) {
    if (!doc) return 1;
    psd_free(doc);
    return 0;
}

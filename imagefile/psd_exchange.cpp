// The PSD exchange with the main program: a PSD becomes one canvas-size PNG per layer plus the
// FilePsdInfo record, and such PNGs plus the record become a PSD. Neither call keeps state.
#include "imagefile/psd_internal.h"
#include "platform/system/win_file.h"

#include <cstdio>
#include <string>

using namespace mfile;

namespace {

// The exchange file of a layer: the name formed by "%s_%d.png" from the prefix and the index.
std::string layer_file(const char* prefix, int index) {
    char number[24];
    std::snprintf(number, sizeof number, "_%d.png", index);
    return std::string(prefix) + number;
}

void remove_file(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::remove(native_path(path.c_str()).c_str());
}

// A layer shows only when it and every folder around it are shown.
bool layer_hidden(const psd_layer& layer) {
    for (const psd_layer* l = &layer; l; l = l->folder)
        if (l->hidden) return true;
    return false;
}

// Whether a layer exported stands for the merged image: a canvas-size layer on the canvas that
// has no pixels of its own.
bool needs_merged(const psd_document* doc) {
    for (int i = 0, looked_at = 0; i < doc->layer_count && looked_at < file_psd_max_layers; ++i) {
        const psd_layer& layer = doc->layers[i];
        if (!exchanged_kind(layer)) continue;
        ++looked_at;
        const bool on_canvas = layer.left < doc->width && layer.top < doc->height && layer.right > 0 && layer.bottom > 0;
        if (!layer.pixels && on_canvas && layer.width == doc->width && layer.height == doc->height) return true;
    }
    return false;
}

} // namespace

MFILE_API int FilePsd_Export(FilePsdInfo* info, const char* psd_path, const char* png_prefix) {
    return FilePsd_ExportChecked(info, psd_path, png_prefix, nullptr, nullptr);
}

MFILE_API int FilePsd_ExportChecked(FilePsdInfo* info, const char* psd_path, const char* png_prefix,
                                    int32_t* layers_in_file, int32_t* status) {
    if (layers_in_file) *layers_in_file = 0;
    int32_t ignored = 0;
    int32_t& result = status ? *status : ignored;
    result = PSD_ERR_NULL;
    if (!info || !psd_path || !png_prefix) return 0;
    std::memset(info, 0, sizeof *info);
    // The layers alone: the merged image (a second decoding of the same picture) and the
    // thumbnails are read only when a full-size layer has no pixels of its own to stand for.
    psd_document* doc = nullptr;
    if ((result = psd_open(&doc, psd_path, PSD_OPEN_LAYERS, false)) != PSD_OK) return 0;
    if (needs_merged(doc)) {
        psd_free(doc);
        doc = nullptr;
        if ((result = psd_open(&doc, psd_path, PSD_OPEN_ALL, false)) != PSD_OK) return 0;
    }

    // Group records hold no pixels: the layers inside them are exchanged, the groups are not.
    // Only the bottom 20 layers are looked at; one whose file cannot be written leaves no gap.
    int written = 0;
    int target = 0;
    for (int i = 0, looked_at = 0; i < doc->layer_count && looked_at < file_psd_max_layers; ++i) {
        const psd_layer& layer = doc->layers[i];
        if (!exchanged_kind(layer)) continue;
        ++looked_at;
        std::string name = layer_file(png_prefix, written);
        remove_file(name);
        const int exported = export_layer(doc, i, name.c_str(), written == 0, true);
        if (exported == 4) {
            // Half a picture is no picture: without memory for a layer's file nothing is opened.
            result = PSD_ERR_MEMORY;
            psd_free(doc);
            return 0;
        }
        if (exported != 0) continue;
        info->opacity[written] = layer.opacity;
        info->hidden[written] = layer_hidden(layer) ? 1 : 0;
        if (doc->res.target_layer_present && doc->res.target_layer == i) target = written;
        ++written;
    }
    // Every layer with pixels of its own counts, also those past the 20th and those refused.
    if (layers_in_file)
        for (int i = 0; i < doc->layer_count; ++i)
            if (exchanged_kind(doc->layers[i])) ++*layers_in_file;
    if (written > 0) {
        info->width = doc->width;
        info->height = doc->height;
        info->count = written;
        info->target_layer = target;
    }
    psd_free(doc);
    return written > 0 ? 1 : 0;
}

MFILE_API int FilePsd_Import(FilePsdInfo* info, const char* psd_path, const char* png_prefix) {
    if (!info || !psd_path || !png_prefix || info->count <= 0 || info->count > file_psd_max_layers) return 0;
    // The old file stays as it is until the new one is complete: the save replaces it at once.
    if (!folder_writable(psd_path)) return 0;
    std::string first = layer_file(png_prefix, 0);
    int32_t width, height;
    uint8_t* rgba = png_read_rgba(first.c_str(), &width, &height);
    if (!rgba) return 0;
    psd_document* doc = make_writing_document(psd_path, rgba, width, height, info->hidden[0]);
    if (!doc) {
        std::free(rgba);
        return 0;
    }
    for (int i = 1; i < info->count; ++i) {
        std::string name = layer_file(png_prefix, i);
        if (MyPsd_NewLayer(doc, -1, name.c_str(), 0, 0, info->opacity[i], info->hidden[i]) != 0) {
            psd_free(doc);
            return 0;
        }
    }
    if (info->target_layer >= 0 && info->target_layer < info->count) {
        doc->res.target_layer_present = 1;
        doc->res.target_layer = static_cast<int16_t>(info->target_layer);
    }
    int status = psd_write_document(doc);
    psd_free(doc);
    return status == 0 ? 1 : 0;
}

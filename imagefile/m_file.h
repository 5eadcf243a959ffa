#pragma once
// The exports of libm_file.so, the layered image-file library: PSD reading and writing, the
// layer-by-layer PSD exchange with the main program, a document slot table for outside callers
// and a few picture conversions. Every export is a plain C function; failures are results.
//
// Pictures are top-down rows of 4-byte pixels R, G, B, A without row padding.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#define MFILE_API extern "C" __attribute__((visibility("default")))

struct psd_document;

// The record exchanged with the main program for a PSD open or save: 56 bytes, no gaps, native
// (little-endian) integers. Layer i is the i-th layer from the bottom and travels in the PNG file
// named by "%s_%d.png" from the caller's prefix and i.
struct FilePsdInfo {
    int32_t width;
    int32_t height;
    int32_t target_layer; // the current layer, 0 = bottom
    int32_t count;        // layers, 1..20
    uint8_t opacity[20];  // 0 transparent .. 255 opaque
    uint8_t hidden[20];   // 1 hidden, 0 shown
};
static_assert(sizeof(FilePsdInfo) == 56, "FilePsdInfo is the 56-byte exchange record");
static_assert(offsetof(FilePsdInfo, count) == 12 && offsetof(FilePsdInfo, opacity) == 16 &&
                  offsetof(FilePsdInfo, hidden) == 36,
              "FilePsdInfo field offsets are fixed");

constexpr int file_psd_max_layers = 20;

// Status codes of the PSD reader (0 is success). MyPsd_Load, the probes and GetImgFileSize pass
// them on as their own results describe.
enum psd_status : int {
    PSD_OK = 0,
    PSD_ERR_NULL = -1,             // a required pointer argument is null
    PSD_ERR_OPEN = -2,             // no path, or the file cannot be opened
    PSD_ERR_MEMORY = -4,           // memory exhausted
    PSD_ERR_SHORT = -5,            // the file ends before what it declares
    PSD_ERR_CORRUPT = -6,          // a length, count or nesting that does not fit what holds it
    PSD_ERR_TOO_LARGE = -7,        // a picture beyond 32767 pixels a side or 1 GiB of pixels
    PSD_ERR_DEPTH = -18,           // depth is not 1, 8 or 16
    PSD_ERR_MODE = -19,            // colour mode is not bitmap, grayscale, indexed, RGB or duotone
    PSD_ERR_COMPRESSION = -20,     // compression above 3
    PSD_ERR_CONVERSION = -21,      // no conversion for this combination of mode and depth
    PSD_ERR_BLENDING_RANGES = -56, // a layer's blending ranges are shorter than 16 bytes
    PSD_ERR_SIGNATURE = -200,      // not "8BPS"
    PSD_ERR_VERSION = -201,        // version is not 1
    PSD_ERR_RESOURCE_SIGNATURE = -400,
    PSD_ERR_THUMBNAIL = -401,
    PSD_ERR_BLEND_SIGNATURE = -500,
    PSD_ERR_LEVELS_VERSION = -503,
    PSD_ERR_LEVELS_EXTENSION = -505,
    PSD_ERR_LEVELS_LENGTH = -506,
    PSD_ERR_LEVELS_EXTENSION_VERSION = -507,
    PSD_ERR_CURVES_VERSION = -508,
    PSD_ERR_CURVES_EXTENSION = -509,
    PSD_ERR_CURVES_EXTENSION_VERSION = -510,
    PSD_ERR_HUE_VERSION = -511,
    PSD_ERR_SELECTIVE_VERSION = -512,
    PSD_ERR_MIXER_VERSION = -513,
    PSD_ERR_PHOTO_FILTER_VERSION = -514,
    PSD_ERR_GRADIENT_MAP_VERSION = -515,
    PSD_ERR_EFFECTS_VERSION = -516,
    PSD_ERR_EFFECT_SIGNATURE = -517,
    PSD_ERR_EFFECT_KEY = -518,
    PSD_ERR_COMMON_STATE_VERSION = -519,
    PSD_ERR_SHADOW_VERSION = -520,
    PSD_ERR_OUTER_GLOW_VERSION = -521,
    PSD_ERR_INNER_GLOW_VERSION = -522,
    PSD_ERR_BEVEL_VERSION = -523,
    PSD_ERR_SOLID_FILL_VERSION = -524,
    PSD_ERR_SOLID_COLOUR_DESCRIPTOR = -525,
    PSD_ERR_GRADIENT_FILL_DESCRIPTOR = -526,
    PSD_ERR_INFO_SIGNATURE = -528,
    PSD_ERR_SECTION_SIGNATURE = -529,
    PSD_ERR_PATTERN_FILL_DESCRIPTOR = -530,
    PSD_ERR_PATTERN_VERSION = -531,
};

// PSD exchange with the main program.
MFILE_API int FilePsd_Export(FilePsdInfo* info, const char* psd_path, const char* png_prefix);
// FilePsd_Export that also tells what the caller must say: the file's layers (group records not
// counted), so that it can tell how many the exchange left out past the 20th (0 on failure),
// and the reader's status (PSD_ERR_MEMORY when the layers need more memory than there is, here
// or while their files were written; PSD_OK for a file read whole of which no layer file could
// be written). Either pointer may be null.
MFILE_API int FilePsd_ExportChecked(FilePsdInfo* info, const char* psd_path, const char* png_prefix,
                                    int32_t* layers_in_file, int32_t* status);
MFILE_API int FilePsd_Import(FilePsdInfo* info, const char* psd_path, const char* png_prefix);

// Documents the caller holds.
MFILE_API psd_document* MyPsd_Load(const char* psd_path);
MFILE_API psd_document* MyPsd_New(const char* psd_path, const char* png_path, int hidden);
MFILE_API int MyPsd_NewLayer(psd_document* doc, int position, const char* png_path, int top, int left, int opacity,
                             int hidden);
MFILE_API int MyPsd_ExportLayer(psd_document* doc, int index, const char* png_path);
MFILE_API int MyPsd_Save(psd_document* doc);
MFILE_API int MyPsd_Close(psd_document* doc);

// Documents kept in the library's slot table (slots 0..19).
MFILE_API int PsdNewFile(const char* psd_path, const char* picture_path);
MFILE_API int PsdCloseFile(int slot);
MFILE_API int PsdSaveFile(int slot);
MFILE_API int PsdPreview(int slot, const char* bmp_path);
MFILE_API int PsdNewLayer(int slot, const char* png_path, int left, int top, int position, int opacity);
MFILE_API int PsdCreateLayer(int slot, const char* png_path, int left, int top, int width, int height, int position,
                             int opacity);
MFILE_API int PsdSetLayerDirection(int slot, int layer, int type);
MFILE_API int PsdSetLayerBrightness(int slot, int layer, int level);
MFILE_API int PsdSetLayerContrast(int slot, int layer, int level);
MFILE_API psd_document* PsdGetContext(int slot);
MFILE_API int PsdExportLayer(int slot, int layer, const char* png_path);
MFILE_API int Psd2Psd(const char* psd_path);
MFILE_API int PsdLoadFile(const char* psd_path);
MFILE_API int PsdGetLayers(const char* psd_path);

// Picture conversions and helpers.
MFILE_API int Psd2Bmp(const char* psd_path, const char* bmp_path);
MFILE_API int Psd2Jpg(const char* psd_path, const char* jpg_path);
MFILE_API int Psd2Png(const char* psd_path, const char* png_path);
MFILE_API int pngzoom(const char* png_path, int percent);
MFILE_API int GetImgFileSize(const char* path, int* width, int* height);
MFILE_API FILE* Log_MsgNew(const char* name);

// moxtool psd info|layers|write: PSD files through the layered image-file library, loaded with
// dlopen from <exe dir>/../lib/libm_file.so exactly as the main program loads it.
#include "imagefile/m_file.h"
#include "imagefile/psd_document.h"
#include "imagefile/psd_records.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

namespace {

// Reads, exports and builds PSD files by calling functions looked up by name in a shared library.
// run_psd checks the command line first, then loads the library into an m_file_library that lives
// until the command returns, because the function pointers fetched from it are valid only while it
// stays loaded. Reading goes through a loaded psd_document or a single export call. Writing first
// collects layer_source entries from the arguments, then turns each picture into a temporary RGBA
// PNG for the library's builder.
int run_psd(int argc, char** argv);

const moxtool_command psd_command{
    "psd",
    "  moxtool psd info FILE                    size, mode, layers and resources of a PSD file\n"
    "  moxtool psd layers FILE OUTDIR           each layer as OUTDIR/layer_N.png (canvas size, RGBA)\n"
    "  moxtool psd write OUT.psd [-o OPACITY] [-h] PNG...\n"
    "                                           a layered PSD, the first picture at the bottom;\n"
    "                                           -o (0..255) and -h (hidden) apply to the next picture\n",
    run_psd};

// ---- the library ----

class m_file_library {
public:
    m_file_library() {
        char exe[4096];
        // readlink does not terminate its result, so one byte of the buffer is held back for the
        // zero added below. On failure handle_ stays null and loaded() tells the caller.
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return;
        exe[n] = 0;
        std::string folder(exe);
        // Cutting at the last slash leaves the program's folder: /opt/x/bin/moxtool gives
        // /opt/x/bin, and the library is sought at /opt/x/bin/../lib/libm_file.so.
        folder.erase(folder.find_last_of('/'));
        // RTLD_NOW makes an unresolved function fail here and not in the middle of a command;
        // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded later.
        handle_ = ::dlopen((folder + "/../lib/libm_file.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~m_file_library() {
        if (handle_) ::dlclose(handle_);
    }
    // A copy would hold the same handle and close it a second time.
    m_file_library(const m_file_library&) = delete;
    m_file_library& operator=(const m_file_library&) = delete;

    // The cast is unchecked, so F must match the exported function's real signature exactly. The
    // result is null when the library is not loaded or lacks the name, and callers test it before
    // the call.
    template <class F> F get(const char* name) const {
        return handle_ ? reinterpret_cast<F>(::dlsym(handle_, name)) : nullptr;
    }
    bool loaded() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

// ---- PNG files of the tool's own (any PNG in, 8-bit RGBA out) ----

struct picture {
    int width = 0, height = 0;
    // Rows run from top to bottom without padding, four bytes a pixel, so the size is width *
    // height * 4.
    std::vector<uint8_t> rgba;
};

bool read_png(const char* path, picture* out) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_stdio(&image, file) != 0;
    if (ok) {
        // Setting the format after the header is read asks libpng to convert whatever the file
        // holds. It must come before PNG_IMAGE_SIZE, which works from it: 100 x 50 pixels give
        // 20000 bytes.
        image.format = PNG_FORMAT_RGBA;
        out->width = static_cast<int>(image.width);
        out->height = static_cast<int>(image.height);
        out->rgba.resize(PNG_IMAGE_SIZE(image));
        ok = png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
    }
    // Releases what begin_read set up when the read stopped before finishing.
    png_image_free(&image);
    std::fclose(file);
    return ok;
}

bool write_png(const char* path, const picture& in) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(in.width);
    image.height = static_cast<png_uint_32>(in.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path, 0, in.rgba.data(), 0, nullptr) != 0;
}

// ---- info ----

const char* mode_name(uint32_t mode) {
    switch (mode) {
    case PSD_MODE_BITMAP: return "bitmap";
    case PSD_MODE_GRAYSCALE: return "grayscale";
    case PSD_MODE_INDEXED: return "indexed";
    case PSD_MODE_RGB: return "RGB";
    case PSD_MODE_DUOTONE: return "duotone";
    default: return "?";
    }
}

// The mode is the position in the table, so the order of the names is fixed: 0 is "normal" and 23
// is "pass through". Values outside it, negative ones included, give "?".
const char* blend_name(int32_t mode) {
    static const char* const names[] = {"normal",      "dissolve",   "darken",     "multiply",     "colour burn",
                                        "linear burn", "lighten",    "screen",     "colour dodge", "linear dodge",
                                        "overlay",     "soft light", "hard light", "vivid light",  "linear light",
                                        "pin light",   "hard mix",   "difference", "exclusion",    "hue",
                                        "saturation",  "colour",     "luminosity", "pass through"};
    return mode >= 0 && mode < static_cast<int32_t>(sizeof names / sizeof names[0]) ? names[mode] : "?";
}

const char* compression_name(int compression) {
    switch (compression) {
    case 0: return "raw";
    case 1: return "RLE";
    case 2: return "ZIP";
    case 3: return "ZIP+prediction";
    default: return "?";
    }
}

const char* kind_name(int32_t kind) {
    switch (kind) {
    case PSD_LAYER_PIXELS: return "pixels";
    case PSD_LAYER_DIVIDER: return "group end";
    case PSD_LAYER_FOLDER: return "group";
    case PSD_LAYER_SOLID_FILL: return "solid fill";
    case PSD_LAYER_GRADIENT_FILL: return "gradient fill";
    case PSD_LAYER_PATTERN_FILL: return "pattern fill";
    default: return "adjustment";
    }
}

// Joins the names of the effects switched on in the layer's effect records. Both record kinds are
// read as the same psd_effects structure, and the table must keep the order of its present[]
// flags.
std::string effect_names(const psd_layer& layer) {
    static const char* const names[PSD_FX_COUNT] = {
        "drop shadow", "inner shadow",     "outer glow",      "inner glow", "satin",
        "colour fill", "gradient overlay", "pattern overlay", "stroke",     "bevel"};
    std::string text;
    for (int i = 0; i < layer.info_count; ++i) {
        if (layer.info_kinds[i] != PSD_ITEM_EFFECTS && layer.info_kinds[i] != PSD_ITEM_EFFECTS_OLD) continue;
        const auto* fx = static_cast<const psd_effects*>(layer.info_items[i]);
        for (int k = 0; k < PSD_FX_COUNT; ++k)
            if (fx->present[k]) text += (text.empty() ? "" : ", ") + std::string(names[k]);
    }
    return text.empty() ? "none" : text;
}

int psd_info(const m_file_library& library, const char* path) {
    auto load = library.get<psd_document* (*)(const char*)>("MyPsd_Load");
    auto close = library.get<int (*)(psd_document*)>("MyPsd_Close");
    if (!load || !close) return moxtool_fail("libm_file.so lacks MyPsd_Load or MyPsd_Close");
    // The loaded document belongs to this function until close is called on it at the end.
    psd_document* doc = load(path);
    if (!doc) return moxtool_fail("the file cannot be read as a PSD document");
    std::printf("size %dx%d\n", doc->width, doc->height);
    std::printf("mode %s, depth %d, channels %d\n", mode_name(doc->mode), doc->depth, doc->channels);
    std::printf("merged image %s\n", compression_name(doc->merged_compression));
    std::printf("resources");
    for (int i = 0; i < doc->res.seen_count; ++i) std::printf(" %d", doc->res.seen_ids[i]);
    std::printf(doc->res.seen_count ? "\n" : " none\n");
    if (doc->res.target_layer_present) std::printf("target layer %d\n", doc->res.target_layer);
    std::printf("layers %d\n", doc->layer_count);
    for (int i = 0; i < doc->layer_count; ++i) {
        const psd_layer& layer = doc->layers[i];
        // The first channel's compression is printed for the whole layer; a layer without channels
        // shows as "raw".
        int compression = layer.channel_count > 0 ? layer.channels[0].compression : 0;
        std::printf("layer %d \"%s\" %s box %d,%d %dx%d opacity %d %s blend %s compression %s effects %s\n", i,
                    layer.name, kind_name(layer.kind), layer.left, layer.top, layer.width, layer.height, layer.opacity,
                    layer.hidden ? "hidden" : "visible", blend_name(layer.blend_mode), compression_name(compression),
                    effect_names(layer).c_str());
    }
    close(doc);
    return 0;
}

// ---- layers ----

int psd_layers(const m_file_library& library, const char* path, const char* folder) {
    auto export_layers = library.get<int (*)(FilePsdInfo*, const char*, const char*)>("FilePsd_Export");
    if (!export_layers) return moxtool_fail("libm_file.so lacks FilePsd_Export");
    // Zeroed before the call; the export then fills in the sizes and the per-layer values printed
    // below.
    FilePsdInfo info{};
    // Only the common start of the names is passed on. For folder "out" it is "out/layer", and
    // layer 0 is listed as out/layer_0.png.
    std::string prefix = std::string(folder) + "/layer";
    // Nonzero means success here, the reverse of MyPsd_NewLayer and MyPsd_Save, which return 0
    // when they succeed.
    if (!export_layers(&info, path, prefix.c_str())) return moxtool_fail("the PSD layers cannot be exported");
    std::printf("size %dx%d, %d layers, current %d\n", info.width, info.height, info.count, info.target_layer);
    for (int i = 0; i < info.count; ++i)
        std::printf("%s_%d.png opacity %d %s\n", prefix.c_str(), i, info.opacity[i],
                    info.hidden[i] ? "hidden" : "visible");
    return 0;
}

// ---- write ----

struct layer_source {
    // Points into argv, which outlasts the list.
    const char* path;
    int opacity = 255;
    bool hidden = false;
};

// Needs at least one source, since the document is started from the first one. result carries the
// state: once it is nonzero the remaining steps are skipped, but control still reaches the
// clean-up at the end.
int psd_write(const m_file_library& library, const char* out, const std::vector<layer_source>& sources) {
    auto make = library.get<psd_document* (*)(const char*, const char*, int)>("MyPsd_New");
    auto add = library.get<int (*)(psd_document*, int, const char*, int, int, int, int)>("MyPsd_NewLayer");
    auto save = library.get<int (*)(psd_document*)>("MyPsd_Save");
    auto close = library.get<int (*)(psd_document*)>("MyPsd_Close");
    if (!make || !add || !save || !close) return moxtool_fail("libm_file.so lacks the MyPsd_ builder");

    // The builder takes 8-bit RGBA PNG files: each picture is rewritten as one in a private folder.
    char pattern[] = "/tmp/moxtool-psd-XXXXXX";
    // mkdtemp writes the final name into pattern and returns a pointer to it, so temp is valid as
    // long as that array.
    const char* temp = ::mkdtemp(pattern);
    if (!temp) return moxtool_fail("cannot make a temporary folder");
    std::vector<std::string> files;
    int result = 0;
    for (size_t i = 0; i < sources.size() && result == 0; ++i) {
        picture p;
        // The name is noted before the file is written, so a half-written file is removed too.
        files.push_back(std::string(temp) + "/" + std::to_string(i) + ".png");
        if (!read_png(sources[i].path, &p)) {
            std::fprintf(stderr, "moxtool: cannot read the picture %s\n", sources[i].path);
            result = 1;
        } else if (!write_png(files.back().c_str(), p)) {
            result = moxtool_fail("cannot write a temporary picture");
        }
    }
    // Stays null until the builder has started, so the close below runs only for a document that
    // exists.
    psd_document* doc = nullptr;
    // The first picture starts the document and becomes the bottom layer; the loop below adds the
    // others in command-line order.
    if (result == 0 && !(doc = make(out, files[0].c_str(), sources[0].hidden ? 1 : 0)))
        result = moxtool_fail("cannot start the PSD document");
    for (size_t i = 1; result == 0 && i < sources.size(); ++i)
        if (add(doc, -1, files[i].c_str(), 0, 0, sources[i].opacity, sources[i].hidden ? 1 : 0) != 0)
            result = moxtool_fail("cannot add a layer");
    if (result == 0 && save(doc) != 0) result = moxtool_fail("cannot write the PSD file");
    if (doc) close(doc);
    // rmdir removes only an empty folder, so the files must go first.
    for (const std::string& f : files) std::remove(f.c_str());
    ::rmdir(temp);
    return result;
}

int run_psd(int argc, char** argv) {
    const char* verb = argv[0];
    bool info = std::strcmp(verb, "info") == 0 && argc == 2;
    bool layers = std::strcmp(verb, "layers") == 0 && argc == 3;
    bool write = std::strcmp(verb, "write") == 0 && argc >= 3;
    // Checked before the library is loaded, so a mistyped command gets the usage text even where
    // the library is missing.
    if (!info && !layers && !write) return moxtool_usage(psd_command);
    m_file_library library;
    if (!library.loaded()) return moxtool_fail("cannot load libm_file.so beside the tool");
    if (info) return psd_info(library, argv[1]);
    if (layers) return psd_layers(library, argv[1], argv[2]);

    std::vector<layer_source> sources;
    // Collects the options seen since the last picture and is reset after each one: "-o 128 a.png
    // b.png" gives a.png opacity 128 and b.png 255.
    layer_source next;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long opacity = std::strtol(argv[++i], &end, 10);
            // The first test rejects an empty argument, on which strtol would stop at the
            // terminator and look successful. The second rejects trailing characters, as in "12x".
            if (!*argv[i] || *end || opacity < 0 || opacity > 255) return moxtool_usage(psd_command);
            next.opacity = static_cast<int>(opacity);
        } else if (std::strcmp(argv[i], "-h") == 0) {
            next.hidden = true;
        } else {
            next.path = argv[i];
            sources.push_back(next);
            next = layer_source{};
        }
    }
    // A lowered opacity or a -h after the last picture is still waiting in next, and is refused
    // because no picture follows to take it.
    if (sources.empty() || next.opacity != 255 || next.hidden) return moxtool_usage(psd_command);
    return psd_write(library, argv[1], sources);
}

} // namespace

// moxtool mox new|info|render|import|layers: documents made, read, flattened and taken apart
// with the program's own document code.
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "image/codecs/codec_io.h"
#include "image/codecs/dib_png.h"
#include "library_formats/anim_node.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

// Runs one verb on a document held in a mox_file and reports through moxtool_fail or stdout.
// run_mox matches the verb together with its exact argument count, and a mismatch ends in the
// usage text. A scratch_folder is built before any mox_file, because it installs the path hook in
// the shared g_document_shell that gives temporary files their place. Verbs that read a file go
// through open_document, then flatten, save, export or print what doc.data holds.
int run_mox(int argc, char** argv);

const moxtool_command mox_command{
    "mox",
    "  moxtool mox new W H OUT.mox              a new document of that size\n"
    "  moxtool mox info FILE.mox                tag, size, current layer, layers, animations, sound\n"
    "  moxtool mox render FILE.mox OUT.png      the composite of the visible layers (RGBA)\n"
    "  moxtool mox import PICTURE OUT.mox       a picture as a one-layer document\n"
    "  moxtool mox layers FILE.mox OUTDIR       each layer as OUTDIR/layer_NN.png (RGBA)\n"
    "  moxtool mox sound FILE.mox OUT.wav       the document's sound as it was attached\n",
    run_mox};

// The document's temporary files (its sound) go to a folder of this run, removed at the end.
class scratch_folder {
public:
    scratch_folder() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string. If it fails, path_ and folder_ stay empty and the hook below hands out no paths.
        std::string pattern = (std::filesystem::temp_directory_path() / "moxtool-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = std::string(made) + "/";
        folder_ = path_;
        // The lambda captures nothing, so it can reach the folder only through the static folder_.
        // That makes the state shared: one scratch_folder may exist at a time, since the
        // destructor of either would clear it for both.
        g_document_shell.build_path = [](char* out, const char* code) {
            // An empty result is the answer for other codes, for a missing folder and for a path
            // that is too long.
            out[0] = 0;
            // The prefix is matched in either case and replaced by the folder, so "HTa.wav"
            // becomes the folder followed by "a.wav". code[1] is read only after code[0] matched,
            // so an empty code stops at its terminator.
            if ((code[0] == 'H' || code[0] == 'h') && (code[1] == 'T' || code[1] == 't') && !folder_.empty()) {
                std::string p = folder_ + (code + 2);
                // The limit counts the terminator: at most 511 characters plus the zero are
                // copied.
                if (p.size() < 512) std::memcpy(out, p.c_str(), p.size() + 1);
            }
        };
    }
    ~scratch_folder() {
        // The hook goes first, so no path into the folder is given out while it is being removed.
        g_document_shell.build_path = nullptr;
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
        folder_.clear();
    }

private:
    std::string path_;
    static inline std::string folder_;
};

bool parse_size(const char* text, LONG* out) { return moxtool_parse_whole(text, 1, 32767, out); }

const char* kind_name(const layer_bitmap* b) { return b && b->kind == LAYER_KIND_ALPHA ? "alpha" : "opaque"; }

// Returns 0 once the document is open, otherwise the exit status for the caller to pass on. init
// must succeed before open is tried.
int open_document(mox_file& doc, const char* path) {
    if (!doc.init()) return moxtool_fail("out of memory");
    if (!doc.open(path)) {
        std::string text = std::string("cannot open ") + path + ": " + doc.last_error();
        return moxtool_fail(text.c_str());
    }
    return 0;
}

// A layer's image and alpha (255 where it has none) as an RGBA PNG.
int write_layer_png(const layer_bitmap* b, const char* path) {
    if (b->alpha) return dib_save_png(path, b->image, b->alpha);
    // A plane filled with 255 stands in for the missing alpha. It belongs to this function and is
    // freed after the write, while the layer keeps its own image.
    dib* opaque = dib_create(b->width, b->height, false, 255);
    if (!opaque) return 0;
    const int ok = dib_save_png(path, b->image, opaque);
    dib_free(opaque);
    return ok;
}

int print_info(const char* path) {
    // The tag is read straight from the start of the file, low byte first: bytes 34 12 (hex) print
    // as 4660. It stays 0 if the file cannot be opened here.
    uint16_t tag = 0;
    if (FILE* f = std::fopen(path, "rb")) {
        io_read_le16(f, &tag);
        std::fclose(f);
    }
    mox_file doc;
    if (int failed = open_document(doc, path)) return failed;
    const mox_file_data* data = doc.data;
    std::printf("tag %u\n", tag);
    std::printf("size %d x %d\n", data->width, data->height);
    std::printf("current layer %d\n", data->current);
    std::printf("layers %d\n", data->count);
    for (int i = 0; i < data->count; i++) {
        const layer_record* r = data->layer_at(i);
        RECT box;
        layer_bitmap_painted_box(r->bitmap, &box);
        std::printf("layer %d: visible %d, opacity %.3f, name \"%s\", kind %s, painted box %d,%d,%d,%d\n", i,
                    r->visible, r->opacity, r->name, kind_name(r->bitmap), box.left, box.top, box.right, box.bottom);
    }
    std::printf("animations %d\n", data->animation_count());
    int index = 0;
    // The animations form a linked list, so their printed number is counted alongside the walk.
    for (const anim_node* a = data->animations; a; a = a->next, index++)
        std::printf("animation %d: frames %d, delay %d, tick %d, current frame %d, at %d,%d, size %d x %d\n", index,
                    a->frame_count, a->delay, a->tick, a->current_frame, a->x, a->y, a->width, a->height);
    // The size is taken from the sound's file on disk, so a document whose sound file cannot be
    // found prints "sound none" too.
    struct stat st;
    if (data->has_sound && ::stat(data->sound_path, &st) == 0)
        std::printf("sound %lld bytes\n", static_cast<long long>(st.st_size));
    else
        std::printf("sound none\n");
    return 0;
}

int run_mox(int argc, char** argv) {
    // Declared before every mox_file below, so it is destroyed last: the document is gone before
    // its temporary folder is removed, on early returns as well.
    scratch_folder scratch;
    const std::string verb = argv[0];
    if (verb == "new" && argc == 4) {
        LONG w, h;
        if (!parse_size(argv[1], &w) || !parse_size(argv[2], &h)) return moxtool_fail("sizes are 1..32767");
        mox_file doc;
        if (!doc.init() || !doc.new_document(w, h)) return moxtool_fail("cannot make the document");
        if (!doc.save(argv[3])) return moxtool_fail((std::string("cannot save: ") + doc.last_error()).c_str());
        return 0;
    }
    if (verb == "info" && argc == 2) return print_info(argv[1]);
    if (verb == "render" && argc == 3) {
        mox_file doc;
        if (int failed = open_document(doc, argv[1])) return failed;
        dib* alpha = nullptr;
        // flatten hands over two bitmaps, the picture and its alpha, and both are freed here
        // whether or not the write succeeds.
        dib* picture = doc.data->flatten(&alpha);
        const int ok = picture && dib_save_png(argv[2], picture, alpha);
        dib_free(picture);
        dib_free(alpha);
        return ok ? 0 : moxtool_fail((std::string("cannot write ") + argv[2]).c_str());
    }
    if (verb == "import" && argc == 3) {
        mox_file doc;
        // The picture takes the same open call as a document; saving the result is all the
        // conversion needed here.
        if (int failed = open_document(doc, argv[1])) return failed;
        if (!doc.save(argv[2])) return moxtool_fail((std::string("cannot save: ") + doc.last_error()).c_str());
        return 0;
    }
    if (verb == "layers" && argc == 3) {
        mox_file doc;
        if (int failed = open_document(doc, argv[1])) return failed;
        // A folder that cannot be made is not reported here; it shows up as a failed write of the
        // first layer.
        std::error_code ignored;
        std::filesystem::create_directories(argv[2], ignored);
        for (int i = 0; i < doc.data->count; i++) {
            char name[32];
            // The number is the layer's index from 0, padded to two digits: 3 gives layer_03.png
            // and 100 gives layer_100.png. The buffer has room for any int.
            std::snprintf(name, sizeof name, "/layer_%02d.png", i);
            const std::string out = std::string(argv[2]) + name;
            // The first failure ends the run, and layers already written stay in the folder.
            if (!write_layer_png(doc.data->layer_bitmap(i), out.c_str()))
                return moxtool_fail((std::string("cannot write ") + out).c_str());
        }
        return 0;
    }
    if (verb == "sound" && argc == 3) {
        mox_file doc;
        if (int failed = open_document(doc, argv[1])) return failed;
        if (!doc.data->has_sound) return moxtool_fail("the document has no sound");
        if (!doc.data->export_sound(argv[2])) return moxtool_fail((std::string("cannot write ") + argv[2]).c_str());
        return 0;
    }
    return moxtool_usage(mox_command);
}

} // namespace

#pragma once
// Shared helpers of the document tests: the shell services bound to a test's own folder and
// texts, byte builders for files written field by field, and small pictures and animations.
#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "library_formats/anim_node.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace doc_test {

// Binds the document's shell services for the life of the object: "HT..." names lead into a
// temporary folder of the test, the language texts are English test texts, notifications are
// recorded, and the application runs while `running` is set.
class bound_shell {
public:
    explicit bound_shell(bool running = true);
    ~bound_shell();
    bound_shell(const bound_shell&) = delete;
    bound_shell& operator=(const bound_shell&) = delete;

    std::string temp_file(const std::string& name) const { return folder_.file(name); }
    const std::string& folder() const { return folder_.path(); }

    static inline bool running = false;
    static inline std::vector<DWORD> posted;

private:
    temp_folder folder_;
};

// The default document size bound_shell configures.
constexpr int default_width = 64, default_height = 48;
// The texts bound_shell gives the layer names.
constexpr const char* fixed_name = "Background";
constexpr const char* float_name = "Layer %d";

// Little-endian field builders.
std::string le16(uint16_t v);
std::string le32(uint32_t v);
std::string f32(float v);
// One tagged bitmap block of the picture as our writer makes it.
std::string block_of(const dib* picture);
// A stored layer bitmap record (kind, size, image block, alpha block and box for kind 1, end).
std::string layer_bitmap_bytes(const dib* image, const dib* alpha, RECT box, uint16_t end = 0xFFFF);
// A ".pam" record.
std::string pam_bytes(const anim_node* node);

struct dib_deleter {
    void operator()(void* p) const { dib_free(p); }
};
using dib_ptr = std::unique_ptr<dib, dib_deleter>;

// A 24-bit picture whose pixel (x, y) is (x * 7 + seed, y * 5 + seed, x + y) and an 8-bit
// mask that is 255 inside (left, top, right, bottom) and 0 elsewhere.
dib_ptr pattern_picture(int width, int height, int seed);
dib_ptr box_mask(int width, int height, RECT inside, BYTE value = 255);

// An animation of `frames` frames of the size at (x, y); frame k is pattern_picture(seed k)
// through a mask covering all but a 1-pixel margin. The caller frees it.
anim_node* make_animation(int frames, int width, int height, LONG x, LONG y, LONG delay);
// A small RIFF/WAVE file of n samples, deterministic.
std::string wav_bytes(int samples);

// A document of 3 layers made through the document's own operations: a white bottom layer with
// a red square, a hidden named layer with a green square at opacity 0.5, a third layer with a
// blue stripe at opacity 0.75, the middle layer current, one placed animation and a sound.
void build_three_layer_document(mox_file& doc, const std::string& wav_path);

struct layer_bitmap_deleter {
    void operator()(layer_bitmap* b) const { layer_bitmap_free(b); }
};
using bitmap_ptr = std::unique_ptr<layer_bitmap, layer_bitmap_deleter>;
// A layer of w x h with an alpha plane or without, and a thumbnail of tw x th.
bitmap_ptr make_layer(bool with_alpha, LONG w, LONG h, LONG tw, LONG th);

// Whether two pictures hold the same bytes (two nulls are the same).
bool same_bytes(const dib* a, const dib* b);
// Whether two layers hold the same image and alpha bytes, the same thumbnail bytes (when asked)
// and the same painted box; a failure names the part that differs.
::testing::AssertionResult same_layer(const layer_bitmap* got, const layer_bitmap* want, bool with_thumbnail = true);

// Paints a rectangle of a layer directly (image and alpha), then brings its painted box and
// thumbnail up to date.
void paint_rect(layer_bitmap* b, RECT r, BYTE red, BYTE green, BYTE blue, BYTE alpha);

} // namespace doc_test

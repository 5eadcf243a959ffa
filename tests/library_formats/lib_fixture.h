#pragma once
#include "image/dib_core.h"
#include "image/dib_strip.h"
#include "library_formats/anim_node.h"
#include "library_formats/girl_set.h"

#include <memory>
#include <string>

// Small pictures, animations and character sets made by the tests themselves.
namespace lib_test {

struct dib_deleter {
    void operator()(void* p) const { dib_free(p); }
};
using dib_ptr = std::unique_ptr<dib, dib_deleter>;
struct anim_deleter {
    void operator()(anim_node* a) const { anim_list_free(a); }
};
using anim_ptr = std::unique_ptr<anim_node, anim_deleter>;
struct girl_deleter {
    void operator()(girl_set* s) const { girl_set_free(s); }
};
using girl_ptr = std::unique_ptr<girl_set, girl_deleter>;

std::string le16(int v);
std::string le32(int v);
// A 24-bit picture whose pixel (x, y) is (x * 7 + seed, y * 5 + seed, x + y).
dib_ptr pattern_picture(int width, int height, int seed);
// An 8-bit mask: `value` inside the rect, 0 elsewhere.
dib_ptr box_mask(int width, int height, RECT inside, BYTE value = 255);
std::string block_of(const dib* picture);
std::string strip_of(const dib_strip* strip);
// A node of `frames` pattern frames with a mask covering all but a 1-pixel margin.
anim_node* make_animation(int frames, int width, int height, LONG delay);
std::string pam_bytes(const anim_node* node);
// Writes RGBA frames "<dir>/<name>" for a set: action a, frame f is a w x h picture whose
// alpha covers the box (a + 2, f + 3, w - 4, h - 5).
void write_girl_frame(const std::string& path, int width, int height, int action, int frame);
// A set of `actions` actions with `frames` frames each, built through the PNG form in dir.
girl_set* make_girl_set(const std::string& dir, int actions, int frames, int width, int height);

} // namespace lib_test

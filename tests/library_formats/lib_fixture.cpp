/*
 * Makes the data the library format tests run on: pictures and masks whose pixels follow from
 * position and seed, and the animations and character sets put together from them. The byte
 * helpers send a value through the library's own writer into a temporary file and read it back, so
 * a test can splice the pieces into a damaged file.
 */
#include "tests/library_formats/lib_fixture.h"

#include "image/codecs/dib_block.h"
#include "image/codecs/dib_png.h"
#include "tests/support/test_paths.h"

#include <cstdio>
#include <new>

namespace lib_test {

std::string le16(int v) { return std::string{char(v & 255), char((v >> 8) & 255)}; }
// The unsigned shift keeps negative numbers whole: -1 becomes four bytes of 255.
std::string le32(int v) { return le16(v & 0xFFFF) + le16((unsigned(v) >> 16) & 0xFFFF); }

// Values wrap at 256, and the seed moves only the second and third byte: seed 1 at (2, 3) gives 5,
// 16, 15.
dib_ptr pattern_picture(int width, int height, int seed) {
    dib_ptr d(dib_create(width, height, true, 0));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            BYTE* p = dib_pixel_ptr(d.get(), x, y);
            p[0] = BYTE(x + y);
            p[1] = BYTE(y * 5 + seed);
            p[2] = BYTE(x * 7 + seed);
        }
    return d;
}

// Right and bottom are exclusive, and the box must lie inside the picture because nothing is
// clipped here.
dib_ptr box_mask(int width, int height, RECT inside, BYTE value) {
    dib_ptr d(dib_create(width, height, false, 0));
    for (int y = inside.top; y < inside.bottom; y++)
        for (int x = inside.left; x < inside.right; x++) *dib_pixel_ptr(d.get(), x, y) = value;
    return d;
}

namespace {
template <typename Write> std::string bytes_of(Write write) {
    FILE* f = std::tmpfile();
    write(f);
    std::string out;
    std::rewind(f);
    // An int, so that a byte of 255 is not taken for the end of the file.
    int c;
    while ((c = std::fgetc(f)) != EOF) out += char(c);
    std::fclose(f);
    return out;
}
} // namespace

std::string block_of(const dib* picture) {
    return bytes_of([&](FILE* f) { dib_block_write(picture, f); });
}
std::string strip_of(const dib_strip* strip) {
    return bytes_of([&](FILE* f) { dib_strip_write(strip, f); });
}
std::string pam_bytes(const anim_node* node) {
    return bytes_of([&](FILE* f) { anim_write_pam(f, node); });
}

anim_node* make_animation(int frames, int width, int height, LONG delay) {
    void* block = mem_alloc_counted(sizeof(anim_node));
    auto* a = new (block) anim_node{};
    a->shown = 1;
    a->delay = delay;
    a->frame_count = frames;
    a->width = width;
    a->height = height;
    a->images = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * frames));
    a->masks = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * frames));
    for (int k = 0; k < frames; k++) {
        // release() passes ownership to the node's arrays; whoever frees the node frees the
        // pictures.
        a->images[k] = pattern_picture(width, height, k).release();
        a->masks[k] = box_mask(width, height, RECT{1, 1, width - 1, height - 1}).release();
    }
    return a;
}

// The box moves with action and frame, so each frame is trimmed differently. It is empty unless
// action + 2 is below width - 4 and frame + 3 is below height - 5.
void write_girl_frame(const std::string& path, int width, int height, int action, int frame) {
    dib_ptr image = pattern_picture(width, height, action * 10 + frame);
    dib_ptr alpha = box_mask(width, height, RECT{action + 2, frame + 3, width - 4, height - 5}, 200);
    dib_save_png(path.c_str(), image.get(), alpha.get());
}

girl_set* make_girl_set(const std::string& dir, int actions, int frames, int width, int height) {
    char name[32];
    for (int a = 0; a < actions; a++)
        for (int f = 0; f < frames; f++) {
            std::snprintf(name, sizeof name, "/00%02d%02d.png", a, f);
            write_girl_frame(dir + name, width, height, a, f);
        }
    girl_source source;
    // The counts are not passed on: the build gets only a path for each action and frame, such as
    // /000102.png for action 1, frame 2.
    source.picture = [=](int a, int f) {
        char n[32];
        std::snprintf(n, sizeof n, "/00%02d%02d.png", a, f);
        return dir + n;
    };
    source.timing = dir + "/00.ini";
    return girl_set_build(source);
}

} // namespace lib_test

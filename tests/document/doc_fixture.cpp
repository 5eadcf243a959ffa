/*
 * Stands in for the application around the document code and builds the data the document tests
 * feed it. A bound_shell fills the global g_document_shell with hooks, which answer from g_folder
 * and the static fields until the destructor puts a default-built shell back. The byte builders
 * stack up, from le16 and le32 through block_of to whole layer records, so that a test can replace
 * one field and leave the rest valid. Pictures, masks and animations follow from formulas, so
 * repeated runs compare the same bytes.
 */
#include "tests/document/doc_fixture.h"

#include "document/document_shell.h"
#include "image/codecs/dib_block.h"

#include <cstdio>
#include <cstring>

namespace doc_test {

namespace {

// The path hook receives no object, so the constructor leaves the folder here for it. Two shells
// alive at once would share the folder of the later one.
std::string g_folder;

// Copies the name through "%s", so the "%d" inside float_name reaches the caller unformatted. Any
// other section or key gives an empty text, and a long text is cut to size.
void test_text(size_t size, char* out, const char* section, const char* key) {
    const char* text = "";
    if (std::strcmp(section, "file") == 0 && std::strcmp(key, "layername_fix") == 0) text = fixed_name;
    if (std::strcmp(section, "file") == 0 && std::strcmp(key, "layername_float") == 0) text = float_name;
    std::snprintf(out, size, "%s", text);
}

// Drops the two-letter prefix and joins the rest to the folder: "HTa.pam" becomes
// "<folder>/a.pam". Any other code leaves an empty string. The buffer must hold 512 characters,
// since no size is passed.
void test_path(char* out, const char* code) {
    out[0] = 0;
    if (code[0] == 'H' && code[1] == 'T') std::snprintf(out, 512, "%s/%s", g_folder.c_str(), code + 2);
}

} // namespace

bound_shell::bound_shell(bool run) {
    running = run;
    posted.clear();
    g_folder = folder_.path();
    // Reads the static at each call, so a test may change running after the shell is bound.
    g_document_shell.running = [] { return bound_shell::running ? 1 : 0; };
    g_document_shell.notify_post = [](DWORD key, DWORD) { bound_shell::posted.push_back(key); };
    g_document_shell.config_text = test_text;
    g_document_shell.build_path = test_path;
    // New default documents stay small, so that tests that make many of them stay quick.
    g_document_shell.default_width = default_width;
    g_document_shell.default_height = default_height;
}

// Runs before folder_ is destroyed, so the hooks are gone by the time the folder object goes.
bound_shell::~bound_shell() {
    g_document_shell = document_shell{};
    running = false;
    posted.clear();
}

std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

std::string le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; i++) s += char((v >> (8 * i)) & 0xFF);
    return s;
}

// Copies the bit pattern without converting the value: 1.0f is 0x3F800000 and is stored as 00 00
// 80 3F.
std::string f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return le32(bits);
}

std::string block_of(const dib* picture) {
    char* buffer = nullptr;
    size_t size = 0;
    // The stream sets buffer and size for good only when it is closed, so the string is built
    // after fclose. The length is passed because the block may hold zero bytes, and the buffer is
    // ours to free.
    FILE* f = ::open_memstream(&buffer, &size);
    dib_block_write(picture, f);
    std::fclose(f);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

// The kind field follows from whether alpha is given, and box is ignored without it. A record
// whose kind contradicts its content has to be patched by the caller.
std::string layer_bitmap_bytes(const dib* image, const dib* alpha, RECT box, uint16_t end) {
    std::string s = le16(alpha ? 1 : 0) + le32(dib_width(image)) + le32(dib_height(image)) + block_of(image);
    if (alpha) s += block_of(alpha) + le32(box.left) + le32(box.top) + le32(box.right) + le32(box.bottom);
    return s + le16(end);
}

std::string pam_bytes(const anim_node* node) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = ::open_memstream(&buffer, &size);
    anim_write_pam(f, node);
    std::fclose(f);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

dib_ptr pattern_picture(int width, int height, int seed) {
    dib_ptr d(dib_create(width, height, true, 0));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            BYTE* p = dib_pixel_ptr(d.get(), x, y);
            // Bytes lie blue, green, red, and each wraps at 256: with seed 0, the red of column 40
            // is 280 - 256 = 24.
            p[2] = BYTE(x * 7 + seed);
            p[1] = BYTE(y * 5 + seed);
            p[0] = BYTE(x + y);
        }
    return d;
}

dib_ptr box_mask(int width, int height, RECT inside, BYTE value) {
    dib_ptr d(dib_create(width, height, false, 0));
    dib_fill(d.get(), value, &inside);
    return d;
}

anim_node* make_animation(int frames, int width, int height, LONG x, LONG y, LONG delay) {
    anim_node* node = static_cast<anim_node*>(mem_alloc_counted(sizeof(anim_node)));
    node->shown = 1;
    node->delay = delay;
    node->frame_count = frames;
    node->x = x;
    node->y = y;
    node->width = width;
    node->height = height;
    node->images = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * frames));
    node->masks = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * frames));
    for (int k = 0; k < frames; k++) {
        // release() hands each picture to the node, so anim_node_free is what frees them. The seed
        // step of 40 makes neighbouring frames differ.
        node->images[k] = pattern_picture(width, height, 40 * k).release();
        node->masks[k] = box_mask(width, height, RECT{1, 1, width - 1, height - 1}).release();
    }
    return node;
}

std::string wav_bytes(int samples) {
    std::string data;
    for (int i = 0; i < samples; i++) data += char((i * 37 + (i >> 3)) & 0xFF);
    std::string fmt = le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
    // The RIFF size counts everything after itself: 4 + 24 + 8 + samples, which is 3036 for 3000
    // samples. The format is PCM, mono, 8000 Hz, 8 bits, so one sample is one byte.
    std::string body = "WAVE" + std::string("fmt ") + le32(uint32_t(fmt.size())) + fmt + "data" +
                       le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

bitmap_ptr make_layer(bool with_alpha, LONG w, LONG h, LONG tw, LONG th) {
    return bitmap_ptr(with_alpha ? layer_bitmap_create_alpha(w, h, tw, th) : layer_bitmap_create(w, h, tw, th));
}

bool same_bytes(const dib* a, const dib* b) {
    if (!a || !b) return a == b;
    // The sizes are compared first, so memcmp cannot run past the smaller picture. Whole strides
    // are compared, row padding included.
    return dib_total_size(a) == dib_total_size(b) &&
           std::memcmp(dib_bits(a), dib_bits(b), dib_row_stride(a) * size_t(dib_height(a))) == 0;
}

::testing::AssertionResult same_layer(const layer_bitmap* got, const layer_bitmap* want, bool with_thumbnail) {
    if (!same_bytes(got->image, want->image)) return ::testing::AssertionFailure() << "the images differ";
    if (!same_bytes(got->alpha, want->alpha)) return ::testing::AssertionFailure() << "the alpha planes differ";
    if (with_thumbnail && !same_bytes(got->thumbnail, want->thumbnail))
        return ::testing::AssertionFailure() << "the thumbnails differ";
    RECT got_box, want_box;
    layer_bitmap_painted_box(got, &got_box);
    layer_bitmap_painted_box(want, &want_box);
    if (got_box.left != want_box.left || got_box.top != want_box.top || got_box.right != want_box.right ||
        got_box.bottom != want_box.bottom)
        return ::testing::AssertionFailure() << "painted box " << got_box.left << "," << got_box.top << ","
                                             << got_box.right << "," << got_box.bottom << " against " << want_box.left
                                             << "," << want_box.top << "," << want_box.right << "," << want_box.bottom;
    return ::testing::AssertionSuccess();
}

void paint_rect(layer_bitmap* b, RECT r, BYTE red, BYTE green, BYTE blue, BYTE alpha) {
    // The pixels go in before the box and thumbnail are refreshed. On a layer without an alpha
    // plane the alpha argument has no effect.
    dib_fill(b->image, RGB(red, green, blue), &r);
    if (b->alpha) dib_fill(b->alpha, alpha, &r);
    layer_bitmap_extend_box(b, &r);
    layer_bitmap_update_thumbnail(b);
}

void build_three_layer_document(mox_file& doc, const std::string& wav_path) {
    doc.init();
    doc.new_document(96, 64);
    mox_file_data* data = doc.data;
    paint_rect(data->layer_bitmap(0), RECT{4, 4, 20, 20}, 255, 0, 0, 255);
    data->add_layer(true);
    paint_rect(data->layer_bitmap(1), RECT{30, 10, 50, 40}, 0, 200, 0, 255);
    data->set_layer_name(1, "Green square");
    data->set_layer_visible(1, 0);
    data->set_layer_opacity(1, 0.5f);
    data->add_layer(true);
    paint_rect(data->layer_bitmap(2), RECT{0, 50, 96, 58}, 0, 0, 220, 180);
    data->set_layer_opacity(2, 0.75f);
    data->current = 1;
    anim_node* a = make_animation(3, 12, 10, 60, 8, 2);
    // Puts the animation in the middle of its run, so that a lost frame or tick differs from a
    // fresh start.
    a->current_frame = 1;
    a->tick = 1;
    data->add_animation(a);
    // The node still belongs to this function after add_animation, so it is freed here.
    anim_node_free(a);
    // The file has to exist before attach_sound is given its path.
    write_file(wav_path, wav_bytes(3000));
    data->attach_sound(1, wav_path.c_str());
}

} // namespace doc_test

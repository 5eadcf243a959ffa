// The document file: round trips, every stored version, damaged files, saving safely, and the
// picture blocks judged by python's zlib and ImageMagick.
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "image/codecs/dib_block.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/lzari.h"
#include "image/dib_core.h"
#include "platform/crt_random.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

using namespace doc_test;

namespace {

// What must hold for any document the reader accepted.
void expect_valid(const mox_file& doc) {
    const mox_file_data* d = doc.data;
    ASSERT_GE(d->count, 1);
    ASSERT_LE(d->count, DOCUMENT_MAX_LAYERS);
    // The count is kept beside the linked list of layers, so a reader that drops or adds a node
    // without adjusting the count shows up here, before the loop below relies on the count to
    // index the layers.
    EXPECT_EQ(layer_list_length(d->layers), d->count);
    EXPECT_GE(d->current, 0);
    EXPECT_LT(d->current, d->count);
    for (int i = 0; i < d->count; i++) {
        const layer_bitmap* b = d->layer_bitmap(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, d->width);
        EXPECT_EQ(b->height, d->height);
        EXPECT_EQ(dib_width(b->image), d->width);
        EXPECT_EQ(dib_height(b->image), d->height);
        // Comparing the two conditions with each other checks both directions at once: an alpha
        // layer without its plane fails, and so does an opaque layer that carries one.
        EXPECT_EQ(b->kind == LAYER_KIND_ALPHA, b->alpha != nullptr);
        EXPECT_NE(b->thumbnail, nullptr);
        EXPECT_GE(d->layer_opacity(i), 0.0f);
        EXPECT_LE(d->layer_opacity(i), 1.0f);
        // Strictly less than the field size, so that the terminator fits as well: with a field of
        // 65 bytes the longest name is 64 bytes.
        EXPECT_LT(std::strlen(d->layer_name(i)), size_t(LAYER_NAME_SIZE));
    }
    for (const anim_node* a = d->animations; a; a = a->next) {
        // This has to stop the check at once, because a node with no frames would make the range
        // test on the current frame below meaningless. An empty animation list is valid and skips
        // the whole loop.
        ASSERT_GE(a->frame_count, 1);
        EXPECT_GE(a->current_frame, 0);
        EXPECT_LT(a->current_frame, a->frame_count);
        for (int k = 0; k < a->frame_count; k++) {
            // Each frame is paired by index with its own mask, and both must have the same size.
            EXPECT_EQ(dib_width(a->images[k]), dib_width(a->masks[k]));
            EXPECT_EQ(dib_height(a->images[k]), dib_height(a->masks[k]));
        }
    }
}

// A fingerprint of everything the open document holds, to show that a failed open changed
// nothing.
std::string fingerprint(const mox_file& doc) {
    std::ostringstream s;
    const mox_file_data* d = doc.data;
    // The path and the modified flag belong to the fingerprint, so a failed open that renames the
    // document or forgets its unsaved changes is noticed even when the pictures are untouched.
    s << doc.path << '|' << doc.modified << '|' << d->width << 'x' << d->height << '|' << d->current << '|' << d->count
      << '|' << d->has_sound << '|' << d->animation_count();
    for (int i = 0; i < d->count; i++) {
        const layer_bitmap* b = d->layer_bitmap(i);
        // The bitmap's address goes in next to its pixel at (5, 5), so layers that were freed and
        // rebuilt with equal contents still count as a change. Fingerprints are therefore
        // comparable only for one document object while it stays loaded, and have to be taken
        // again after a successful open or new_document.
        s << '|' << d->layer_name(i) << ',' << d->layer_visible(i) << ',' << d->layer_opacity(i) << ','
          << static_cast<const void*>(b) << ',' << layer_bitmap_get_argb(b, 5, 5);
    }
    // The length is read from disk rather than from memory, so a failed open that deletes the
    // temporary sound file or puts one of another length in its place changes the fingerprint.
    if (d->has_sound) s << '|' << read_file(d->sound_path).size();
    return s.str();
}

// Builds the layer record of the oldest files, which is a visible flag followed directly by the
// bitmap block. A null alpha gives a layer without an alpha plane. The later builders insert their
// extra fields between these two parts.
std::string layer_v1(const dib* image, const dib* alpha, RECT box, LONG visible = 1) {
    return le32(visible) + layer_bitmap_bytes(image, alpha, box);
}

// The second form of the record puts the opacity, as a 32-bit float, between the visible flag and
// the bitmap block.
std::string layer_v2(const dib* image, const dib* alpha, RECT box, float opacity, LONG visible = 1) {
    return le32(visible) + f32(opacity) + layer_bitmap_bytes(image, alpha, box);
}

// The third form adds a name field of fixed size after the opacity. The resize pads a short name
// with zero bytes and cuts a longer one, so a name of exactly LAYER_NAME_SIZE bytes fills the
// field and leaves no terminator, which one of the version rows depends on.
std::string layer_v3(const dib* image, const dib* alpha, RECT box, float opacity, const std::string& name_field,
                     LONG visible = 1) {
    std::string name = name_field;
    name.resize(LAYER_NAME_SIZE, '\0');
    return le32(visible) + f32(opacity) + name + layer_bitmap_bytes(image, alpha, box);
}

// Builds what follows the sound flag in a file: the number 1, the packed size, then the LZARI
// stream. The two numbers take 4 bytes each, so the stream starts at byte 8; the row with the
// exaggerated sound length patches the string at that offset.
std::string packed_sound(const std::string& wav) {
    LZARI coder;
    uint8_t* out = nullptr;
    size_t size = 0;
    coder.encode(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &out, &size);
    return le32(1) + le32(uint32_t(size)) + std::string(reinterpret_cast<char*>(out), size);
}

// Saves a document, opens it in a second object, checks each stored property there, then saves
// that copy and compares the two files. The byte comparison catches what the single checks miss: a
// field the reader loses or alters would come out differently the second time.
TEST(MoxFormat, ThreeLayersWithAnimationAndSoundRoundTripByteIdentical) {
    bound_shell shell;
    const std::string wav = shell.temp_file("voice.wav");
    mox_file doc;
    build_three_layer_document(doc, wav);
    const std::string first = shell.temp_file("first.mox"), second = shell.temp_file("second.mox");
    // Set by hand so that the check after the save proves the flag was cleared and had not merely
    // been 0 all along.
    doc.modified = 1;
    ASSERT_EQ(doc.save(first.c_str()), 1) << doc.last_error();
    EXPECT_EQ(doc.modified, 0);
    EXPECT_STREQ(doc.path, first.c_str());

    mox_file back;
    back.init();
    ASSERT_EQ(back.open(first.c_str()), 1) << back.last_error();
    expect_valid(back);
    const mox_file_data* d = back.data;
    EXPECT_EQ(d->width, 96);
    EXPECT_EQ(d->height, 64);
    EXPECT_EQ(d->count, 3);
    EXPECT_EQ(d->current, 1);
    // The opaque layer's painted box is the whole 96 x 64 picture, while the alpha layers report
    // just their painted part. Right and bottom are exclusive: the box of the third layer runs
    // from row 50 to row 57.
    struct expected_layer {
        const char* name;
        LONG visible;
        float opacity;
        int16_t kind;
        RECT box;
    } layers[] = {
        {fixed_name, 1, 1.0f, LAYER_KIND_OPAQUE, {0, 0, 96, 64}},
        {"Green square", 0, 0.5f, LAYER_KIND_ALPHA, {30, 10, 50, 40}},
        {"Layer 1", 1, 0.75f, LAYER_KIND_ALPHA, {0, 50, 96, 58}},
    };
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(d->layer_name(i), layers[i].name);
        EXPECT_EQ(d->layer_visible(i), layers[i].visible);
        EXPECT_EQ(d->layer_opacity(i), layers[i].opacity);
        const layer_bitmap* b = d->layer_bitmap(i);
        EXPECT_EQ(b->kind, layers[i].kind);
        RECT box;
        layer_bitmap_painted_box(b, &box);
        EXPECT_EQ(box.left, layers[i].box.left);
        EXPECT_EQ(box.top, layers[i].box.top);
        EXPECT_EQ(box.right, layers[i].box.right);
        EXPECT_EQ(box.bottom, layers[i].box.bottom);
    }
    // Despite the function's name the low byte is red and the third byte blue, as in a COLORREF
    // with alpha on top. 0xFF0000FF is opaque red, and 0xB4DC0000 is blue 220 at alpha 180. The
    // ImageMagick probes further down read the same colours from the stored blocks.
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(0), 10, 10), 0xFF0000FFu);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(2), 3, 52), 0xB4DC0000u);
    // Row 20 lies above the painted rows 50 to 57, so the pixel has alpha 0 over white.
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(2), 3, 20), 0x00FFFFFFu);
    ASSERT_EQ(d->animation_count(), 1);
    const anim_node* a = d->animations;
    EXPECT_EQ(a->frame_count, 3);
    EXPECT_EQ(a->current_frame, 1);
    EXPECT_EQ(a->tick, 1);
    EXPECT_EQ(a->delay, 2);
    EXPECT_EQ(a->x, 60);
    EXPECT_EQ(a->y, 8);
    EXPECT_EQ(a->shown, 1);
    EXPECT_NE(a->shapes, nullptr);

    // The sound comes back byte for byte.
    ASSERT_EQ(d->has_sound, 1);
    const std::string exported = shell.temp_file("exported.wav");
    ASSERT_EQ(d->export_sound(exported.c_str()), 1);
    EXPECT_EQ(read_file(exported), read_file(wav));

    // Saved from the reopened document and not from the first one, so the comparison covers the
    // reader as well as the writer.
    ASSERT_EQ(back.save(second.c_str()), 1) << back.last_error();
    EXPECT_EQ(read_file(first), read_file(second));
    // The file starts with its version tag as two little-endian bytes, and a save writes the
    // newest form, the one with named layers.
    EXPECT_EQ(read_file(first).substr(0, 2), le16(MOX_TAG_NAMED));
}

// Files of every version the reader knows, built field by field.
TEST(MoxFormat, EveryStoredVersionOpens) {
    bound_shell shell;
    // The oldest form stores no width or height, so its layers must have exactly the fixed size of
    // 600 x 450 to be accepted. That is why these rows need pictures of their own.
    dib_ptr white_600(dib_create(MOX_OLDEST_WIDTH, MOX_OLDEST_HEIGHT, true, RGB(255, 255, 255)));
    dib_ptr picture_600 = pattern_picture(MOX_OLDEST_WIDTH, MOX_OLDEST_HEIGHT, 3);
    dib_ptr alpha_600 = box_mask(MOX_OLDEST_WIDTH, MOX_OLDEST_HEIGHT, RECT{10, 20, 30, 40}, 200);
    dib_ptr image = pattern_picture(40, 30, 9);
    dib_ptr alpha = box_mask(40, 30, RECT{5, 6, 15, 16});
    const RECT box{5, 6, 15, 16};
    // Only the serialised bytes are needed by the rows, so the node is freed as soon as they are
    // made.
    anim_node* anim = make_animation(2, 8, 6, 3, 4, 1);
    const std::string pam = pam_bytes(anim);
    anim_node_free(anim);
    const std::string wav = wav_bytes(500);
    // A 65-byte name field without terminator, and a name written on Windows in GBK.
    const std::string long_name(65, 'A');
    const std::string gbk_name = "\xCD\xBC\xB2\xE3 2";

    // The common header of the two later forms is 18 bytes: a 2-byte tag, then width, height,
    // current layer and layer count at 4 bytes each. The oldest form has just the tag, the current
    // layer and the count, so its rows build that by hand.
    auto header = [](uint16_t tag, int w, int h, int current, int n) {
        return le16(tag) + le32(w) + le32(h) + le32(current) + le32(n);
    };
    // A packed sound whose LZARI stream claims an unpacked length of almost 1 GiB.
    std::string boastful_sound = packed_sound(wav);
    boastful_sound.replace(8, 4, le32(0x3FFFFFFF));
    // The header announces 25 layers with the last one, 24, as current. Both numbers are over the
    // limit, so the reader has to cut the count to 20 and the current index to 19.
    std::string many_layers = header(MOX_TAG_NAMED, 40, 30, 24, 25);
    for (int i = 0; i < 25; i++) many_layers += layer_v3(image.get(), alpha.get(), box, 1.0f, "L" + std::to_string(i));
    // The two closing zeros are the animation count and the sound flag, which come after the last
    // layer record.
    many_layers += le32(0) + le32(0);

    struct row {
        const char* what;
        std::string bytes;
        LONG width, height, count, current;
        std::function<void(const mox_file_data*)> check;
    } rows[] = {
        {"tag 1062: 600 x 450, opacity 1, default names, no sound",
         le16(MOX_TAG_OLDEST) + le32(1) + le32(2) + layer_v1(white_600.get(), nullptr, {}) +
             layer_v1(picture_600.get(), alpha_600.get(), RECT{10, 20, 30, 40}, 0) + le32(0),
         600, 450, 2, 1,
         [](const mox_file_data* d) {
             EXPECT_EQ(d->layer_opacity(1), 1.0f);
             EXPECT_EQ(d->layer_visible(1), 0);
             EXPECT_STREQ(d->layer_name(0), fixed_name);
             EXPECT_STREQ(d->layer_name(1), "Layer 1");
             EXPECT_EQ(d->has_sound, 0);
             // Shifting by 24 leaves the alpha byte. The pixel (12, 22) lies inside the mask's box
             // of columns 10 to 29 and rows 20 to 39, which was filled with 200.
             EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 12, 22) >> 24, 200u);
         }},
        {"tag 1062 with an animation",
         le16(MOX_TAG_OLDEST) + le32(0) + le32(1) + layer_v1(white_600.get(), nullptr, {}) + le32(1) + pam, 600, 450, 1,
         0, [](const mox_file_data* d) { EXPECT_EQ(d->animation_count(), 1); }},
        {"tag 1063: opacities, default names from the language texts, an animation",
         header(MOX_TAG_DEFAULT_NAMES, 40, 30, 1, 2) + layer_v2(image.get(), nullptr, {}, 1.0f) +
             layer_v2(image.get(), alpha.get(), box, 0.25f) + le32(1) + pam + le32(0),
         40, 30, 2, 1,
         [](const mox_file_data* d) {
             EXPECT_EQ(d->layer_opacity(1), 0.25f);
             EXPECT_STREQ(d->layer_name(1), "Layer 1");
             EXPECT_EQ(d->animation_count(), 1);
         }},
        {"tag 1048 with 25 layers keeps 20 and leaves 5 out, current 24 becomes 19", many_layers, 40, 30, 20, 19,
         [](const mox_file_data* d) {
             EXPECT_STREQ(d->layer_name(19), "L19");
             // 25 stored less 20 kept. The loop below uses this number to decide whether the
             // document counts as the file's own.
             EXPECT_EQ(d->layers_left_out, 5);
         }},
        {"tag 1048: a name without terminator is cut to 64 bytes",
         header(MOX_TAG_NAMED, 40, 30, 0, 1) + layer_v3(image.get(), nullptr, {}, 1.0f, long_name) + le32(0) + le32(0),
         40, 30, 1, 0, [&](const mox_file_data* d) { EXPECT_EQ(d->layer_name(0), long_name.substr(0, 64)); }},
        {"tag 1048: a GBK name is converted",
         header(MOX_TAG_NAMED, 40, 30, -3, 1) + layer_v3(image.get(), nullptr, {}, 1.0f, gbk_name) + le32(0) + le32(0),
         40, 30, 1, 0, [](const mox_file_data* d) { EXPECT_STREQ(d->layer_name(0), "\xE5\x9B\xBE\xE5\xB1\x82 2"); }},
        {"tag 1048 with a sound",
         header(MOX_TAG_NAMED, 40, 30, 0, 1) + layer_v3(image.get(), nullptr, {}, 0.5f, "x") + le32(0) + le32(1) +
             packed_sound(wav),
         40, 30, 1, 0,
         [&](const mox_file_data* d) {
             EXPECT_EQ(d->has_sound, 1);
             EXPECT_EQ(read_file(d->sound_path), wav);
         }},
        {"a sound cut short leaves the document without sound",
         header(MOX_TAG_NAMED, 40, 30, 0, 1) + layer_v3(image.get(), nullptr, {}, 0.5f, "x") + le32(0) + le32(1) +
             packed_sound(wav).substr(0, 100),
         40, 30, 1, 0, [](const mox_file_data* d) { EXPECT_EQ(d->has_sound, 0); }},
        {"a sound claiming more than its data can hold is dropped",
         header(MOX_TAG_NAMED, 40, 30, 0, 1) + layer_v3(image.get(), nullptr, {}, 0.5f, "x") + le32(0) + le32(1) +
             boastful_sound,
         40, 30, 1, 0, [](const mox_file_data* d) { EXPECT_EQ(d->has_sound, 0); }},
        {"a broken animation ends the animations, the document opens",
         header(MOX_TAG_DEFAULT_NAMES, 40, 30, 0, 1) + layer_v2(image.get(), nullptr, {}, 1.0f) + le32(3) + pam +
             pam.substr(0, 60),
         40, 30, 1, 0, [](const mox_file_data* d) { EXPECT_EQ(d->animation_count(), 1); }},
        {"an animation's frame and tick out of range start again at 0",
         header(MOX_TAG_DEFAULT_NAMES, 40, 30, 0, 1) + layer_v2(image.get(), nullptr, {}, 1.0f) + le32(1) + le32(2) +
             le32(7) + pam.substr(8, 4) + le32(99) + pam.substr(16) + le32(0),
         40, 30, 1, 0,
         [](const mox_file_data* d) {
             // The row rewrites the first two numbers of a two-frame animation as 2 and 7 and its
             // fourth as 99. Such positions must not drop the animation; they are set to 0. The
             // assert guards the pointer that the next lines follow.
             ASSERT_EQ(d->animation_count(), 1);
             EXPECT_EQ(d->animations->current_frame, 0);
             EXPECT_EQ(d->animations->tick, 0);
         }},
        {"a painted box that hides painted pixels is widened to them",
         header(MOX_TAG_DEFAULT_NAMES, 40, 30, 0, 2) + layer_v2(image.get(), nullptr, {}, 1.0f) +
             layer_v2(image.get(), alpha.get(), RECT{0, 0, 1, 1}, 1.0f) + le32(0) + le32(0),
         40, 30, 2, 0,
         [](const mox_file_data* d) {
             RECT b;
             layer_bitmap_painted_box(d->layer_bitmap(1), &b);
             // The result is the union of the stored box and the pixels really painted. The file
             // claims (0, 0, 1, 1) and the mask covers (5, 6, 15, 16), so left and top stay 0
             // while right and bottom grow to 15 and 16.
             EXPECT_EQ(b.left, 0);
             EXPECT_EQ(b.top, 0);
             EXPECT_EQ(b.right, 15);
             EXPECT_EQ(b.bottom, 16);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = shell.temp_file("version.mox");
        write_file(path, r.bytes);
        // A new document for each row, so that nothing a previous version left behind can satisfy
        // the checks.
        mox_file doc;
        doc.init();
        ASSERT_EQ(doc.open(path.c_str()), 1) << doc.last_error();
        expect_valid(doc);
        EXPECT_EQ(doc.data->width, r.width);
        EXPECT_EQ(doc.data->height, r.height);
        EXPECT_EQ(doc.data->count, r.count);
        EXPECT_EQ(doc.data->current, r.current);
        // A file with layers left out opens as a changed document that is not the file's own, so
        // that a plain save cannot replace the file with fewer layers.
        const bool whole = doc.layers_left_out() == 0;
        EXPECT_EQ(doc.modified, whole ? 0 : 1);
        EXPECT_EQ(doc.path_is_document, whole ? 1 : 0);
        r.check(doc.data);
        // What was read is written back in a form the reader takes again.
        const std::string again = shell.temp_file("again.mox");
        // Saving converts the old forms to the current one. The second reader proves the result is
        // acceptable even for documents that were repaired while opening, such as those with a
        // dropped sound or a widened box.
        ASSERT_EQ(doc.save(again.c_str()), 1);
        mox_file reread;
        reread.init();
        EXPECT_EQ(reread.open(again.c_str()), 1) << reread.last_error();
    }
}

// Damaged files: each fails with a reason and the open document stays exactly as it was.
TEST(MoxFormat, BadFilesLeaveTheOpenDocumentAsItWas) {
    bound_shell shell;
    const std::string wav = shell.temp_file("voice.wav");
    mox_file doc;
    build_three_layer_document(doc, wav);
    // The flag and the path are set before the fingerprint is taken, so each failed open below
    // must preserve a document that is both renamed and unsaved.
    doc.modified = 1;
    doc.set_path("kept.mox");
    const std::string before = fingerprint(doc);
    // The pointer is kept to show later that the undo history is still the same object, since the
    // fingerprint does not cover undo steps.
    const undo_ring* ring = doc.undo_steps;
    ASSERT_EQ(doc.push_undo(UNDO_ALL_LAYERS), 1);

    dib_ptr image = pattern_picture(40, 30, 1);
    // One column narrower than the 40 x 30 the header announces, to show that a layer must match
    // the document's size exactly.
    dib_ptr small = pattern_picture(39, 30, 1);
    dib_ptr grey = box_mask(40, 30, RECT{0, 0, 4, 4});
    dib_ptr alpha = box_mask(40, 30, RECT{1, 1, 4, 4});
    auto header = [](int w, int h, int current, int n) {
        return le16(MOX_TAG_DEFAULT_NAMES) + le32(w) + le32(h) + le32(current) + le32(n);
    };
    const std::string good_layer = layer_v2(image.get(), nullptr, {}, 1.0f);
    // A complete valid file. Several rows cut it or swap its tag, so those are refused for that
    // one defect and for nothing else.
    const std::string good = header(40, 30, 0, 1) + good_layer + le32(0) + le32(0);
    // The letters BM read as a little-endian tag give 0x4D42, which is none of the known versions.
    std::string bmp_file = "BM" + std::string(60, '\0');
    struct row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"empty file", ""},
        {"a picture named .mox", bmp_file},
        {"unknown tag", le16(1049) + good.substr(2)},
        {"header cut short", good.substr(0, 9)},
        {"no layers", header(40, 30, 0, 0) + le32(0) + le32(0)},
        {"negative layer count", header(40, 30, 0, -7) + good_layer},
        {"layer count beyond what the file holds", header(40, 30, 0, 1000000) + good_layer},
        {"document width 0", header(0, 30, 0, 1) + good_layer},
        {"document too large", header(40000, 40000, 0, 1) + good_layer},
        {"layer smaller than the document", header(40, 30, 0, 1) + layer_v2(small.get(), nullptr, {}, 1.0f)},
        {"layer image of 8 bits", header(40, 30, 0, 1) + layer_v2(grey.get(), nullptr, {}, 1.0f)},
        {"alpha plane of 24 bits", header(40, 30, 0, 1) + layer_v2(image.get(), image.get(), {}, 1.0f)},
        {"wrong end mark",
         header(40, 30, 0, 1) + le32(1) + f32(1) + layer_bitmap_bytes(image.get(), alpha.get(), {}, 0xFFFE)},
        {"layer cut inside its image block", good.substr(0, good.size() / 2)},
        {"second layer missing", header(40, 30, 0, 2) + good_layer},
    };
    // The same open document goes through all the rows, so damage done by one failed open cannot
    // be hidden by a fresh start for the next.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = shell.temp_file("bad.mox");
        write_file(path, r.bytes);
        EXPECT_EQ(doc.open(path.c_str()), 0);
        EXPECT_STRNE(doc.last_error(), "");
        EXPECT_EQ(fingerprint(doc), before);
        EXPECT_EQ(doc.undo_steps, ring);
        // The step pushed before the loop must still be there: the ring is the same one and its
        // oldest entry is still at 0.
        EXPECT_EQ(ring->oldest, 0);
    }
    EXPECT_EQ(doc.open(shell.temp_file("missing.mox").c_str()), 0);
    EXPECT_EQ(fingerprint(doc), before);
}

// Opening when memory runs short, at every allocation in turn: a picture, a document and a new
// blank document either open whole or fail with a reason, leaving the open document, its path
// and its unsaved changes as they were.
TEST(MoxFormat, OpeningWhenMemoryRunsShortKeepsTheOpenDocument) {
    bound_shell shell;
    const std::string wav = shell.temp_file("voice.wav");
    mox_file source;
    build_three_layer_document(source, wav);
    const std::string stored = shell.temp_file("stored.mox");
    ASSERT_EQ(source.save(stored.c_str()), 1);
    const std::string picture = shell.temp_file("picture.png");
    {
        dib_ptr image = pattern_picture(48, 36, 5);
        ASSERT_EQ(dib_save_png(picture.c_str(), image.get(), nullptr), 1);
    }
    struct row {
        const char* what;
        // The action is stored as a function so that opening a picture, opening a document and
        // making a blank one share the loop below.
        std::function<int(mox_file&)> open;
    };
    const row rows[] = {
        {"a picture", [&](mox_file& d) { return d.open(picture.c_str()); }},
        {"a document", [&](mox_file& d) { return d.open(stored.c_str()); }},
        {"a new document", [&](mox_file& d) { return d.new_document(60, 40); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        int failures = 0;
        // With n as the number of allocations that succeed, the failure moves one allocation
        // further each round until the open gets through. The document is rebuilt each time and
        // given unsaved changes and a path, which are the things a failure could lose.
        for (int n = 0; n < 200; n++) {
            mox_file doc;
            build_three_layer_document(doc, wav);
            doc.modified = 1;
            doc.set_path("unsaved.mox");
            const std::string before = fingerprint(doc);
            mem_fail_after(n);
            const int ok = r.open(doc);
            // Switched off directly after the call, before the fingerprint is taken and the next
            // document is built, so that the shortage applies to the open alone.
            mem_fail_after(-1);
            if (ok) break;
            failures++;
            SCOPED_TRACE(n);
            ASSERT_EQ(fingerprint(doc), before);
            ASSERT_STRNE(doc.last_error(), "");
        }
        // Without this a row would pass even if no allocation had been made to fail.
        EXPECT_GT(failures, 0);
    }
}

// A document whose layers need more memory than the machine has is refused before anything is
// inflated, with a reason that says so; a layer count the file cannot hold is damage.
TEST(MoxFormat, DocumentsLargerThanTheMachineAreRefusedUpFront) {
    bound_shell shell;
    mox_file doc;
    build_three_layer_document(doc, shell.temp_file("voice.wav"));
    const std::string before = fingerprint(doc);
    dib_ptr image = pattern_picture(40, 30, 1);
    // One row of 40 pixels at 3 bytes is 120 bytes, already a multiple of 4, so 30 rows make the
    // 3600 bytes counted below. The three layers come to 10800 bytes against a machine of 8192.
    const std::string layer = layer_v2(image.get(), nullptr, {}, 1.0f);
    auto header = [](int w, int h, int n) {
        return le16(MOX_TAG_DEFAULT_NAMES) + le32(w) + le32(h) + le32(0) + le32(n);
    };
    // Three layers of 40 x 30 need at least 3 x 3600 bytes: a machine of 8 KiB cannot hold them.
    const std::string path = shell.temp_file("three.mox");
    write_file(path, header(40, 30, 3) + layer + layer + layer + le32(0) + le32(0));
    mem_pretend_machine(8192, 8192);
    EXPECT_EQ(doc.open(path.c_str()), 0);
    const std::string refused = doc.last_error();
    // The pretended size has to be lifted before the second document opens the same file, which
    // shows that the size of the machine was the reason for the refusal.
    mem_pretend_machine(0, 0);
    EXPECT_NE(refused.find("not enough memory"), std::string::npos) << refused;
    EXPECT_EQ(fingerprint(doc), before);
    // The same file on this machine opens.
    mox_file other;
    other.init();
    ASSERT_EQ(other.open(path.c_str()), 1) << other.last_error();
    EXPECT_EQ(other.data->count, 3);
    // A count of layers that no file of this size can hold is damage, whatever the memory. (The
    // other document shares the sound file, so the fingerprint is taken again.)
    const std::string again = fingerprint(doc);
    // 2000000000 still fits a signed 32-bit number, so the count is not refused for being
    // negative. It is wrong only because one layer record follows it.
    write_file(path, header(40, 30, 2000000000) + layer);
    EXPECT_EQ(doc.open(path.c_str()), 0);
    // The wording is part of the check: damage must not be reported as a lack of memory, which
    // would suggest that the file could be opened on a larger machine.
    EXPECT_NE(std::string(doc.last_error()).find("damaged"), std::string::npos) << doc.last_error();
    EXPECT_EQ(fingerprint(doc), again);
}

// Hundreds of truncated and byte-mutated documents: each fails with a reason and leaves the
// open document as it was, or opens as a valid document that saves and opens again.
TEST(MoxFormat, TruncatedAndMutatedDocumentsNeverBreakTheReader) {
    bound_shell shell;
    const std::string wav = shell.temp_file("voice.wav");
    std::string original;
    {
        mox_file source;
        build_three_layer_document(source, wav);
        const std::string path = shell.temp_file("source.mox");
        ASSERT_EQ(source.save(path.c_str()), 1);
        original = read_file(path);
    }
    mox_file doc;
    doc.init();
    ASSERT_EQ(doc.new_document(33, 22), 1);
    doc.modified = 1;
    std::string before = fingerprint(doc);

    // A fixed seed makes the 400 cases the same on each run, so the index shown by the trace is
    // enough to find a failing one again.
    crt_srand(20240611);
    int opened = 0, refused = 0;
    const std::string path = shell.temp_file("fuzz.mox");
    for (int i = 0; i < 400; i++) {
        std::string bytes = original;
        if (i % 2 == 0) {
            // Even cases are cut short. The product of two random numbers reaches further than one
            // alone, and the remainder keeps the length below the original's, possibly at 0.
            bytes.resize(size_t(crt_rand()) * size_t(crt_rand()) % original.size());
        } else {
            // Odd cases change one to four bytes. When the index is also divisible by 3 the first
            // change falls within the first 200 bytes; the other changes may fall anywhere in the
            // file.
            const int changes = 1 + crt_rand() % 4;
            for (int k = 0; k < changes; k++) {
                // Mostly the header and the first records, where every field is a count or size.
                const size_t at = (k == 0 && i % 3 == 0) ? size_t(crt_rand()) % 200
                                                         : size_t(crt_rand()) * size_t(crt_rand()) % bytes.size();
                // The new value may equal the old one, so a case can end up unchanged and open
                // normally.
                bytes[at] = char(crt_rand() & 0xFF);
            }
        }
        write_file(path, bytes);
        SCOPED_TRACE(i);
        // An open that succeeds replaces the document, so the old fingerprint no longer applies.
        // The result must then be valid, survive a save and a second read, and give way to a known
        // document again.
        if (doc.open(path.c_str())) {
            opened++;
            expect_valid(doc);
            const std::string again = shell.temp_file("fuzz-again.mox");
            ASSERT_EQ(doc.save(again.c_str()), 1);
            mox_file reread;
            reread.init();
            ASSERT_EQ(reread.open(again.c_str()), 1) << reread.last_error();
            // Back to a known document for the next case.
            ASSERT_EQ(doc.new_document(33, 22), 1);
            doc.modified = 1;
            // Taken anew because the fingerprint holds bitmap addresses, which belong to the
            // document just created.
            before = fingerprint(doc);
        } else {
            refused++;
            EXPECT_STRNE(doc.last_error(), "");
            ASSERT_EQ(fingerprint(doc), before);
        }
    }
    // These two bounds make sure that both branches were really exercised. A reader that refused
    // everything, or accepted nearly everything, would otherwise pass.
    EXPECT_GT(opened, 10);
    EXPECT_GT(refused, 100);
}

// Every picture block of a saved document inflates with python's zlib to a bitmap that
// ImageMagick opens once it has a BMP file header, and shows what was painted.
TEST(MoxFormat, PictureBlocksInflateWithZlibAndOpenInImageMagick) {
    bound_shell shell;
    mox_file doc;
    build_three_layer_document(doc, shell.temp_file("voice.wav"));
    const std::string path = shell.temp_file("blocks.mox");
    ASSERT_EQ(doc.save(path.c_str()), 1);
    const std::string out = shell.temp_file("blocks");
    std::filesystem::create_directories(out);
    std::string listing;
    // The script unpacks the blocks into the folder and prints a file name and a kind for each,
    // which the loop below reads as pairs separated by white space.
    ASSERT_EQ(run_command("python3 " + source_dir() + "/tests/document/mox_blocks.py " + path + " " + out, &listing), 0)
        << listing;
    std::istringstream lines(listing);
    std::string file, kind;
    std::vector<std::pair<std::string, std::string>> blocks;
    while (lines >> file >> kind) blocks.emplace_back(file, kind);
    // Three images, two alpha planes, three frames with their masks.
    ASSERT_EQ(blocks.size(), 11u);
    for (const auto& [bmp, what] : blocks) {
        std::string info;
        ASSERT_EQ(run_command("identify -format '%w %h %[type]' " + bmp, &info), 0) << bmp << ": " << info;
        const bool layer = what == "image" || what == "alpha";
        // Both expected sizes, \"96 64\" and \"12 10\", are five characters long, so the first
        // five characters hold the width and height and leave the colour type out of the
        // comparison.
        EXPECT_EQ(info.substr(0, 5), layer ? "96 64" : "12 10") << bmp;
    }
    // Blocks come in file order, each layer's image before its alpha plane: 0 is the bottom layer,
    // 1 and 2 the green square, 3 and 4 the blue bar. The point (35, 15) lies inside the green
    // square and (5, 5) outside it, hence white and black in its alpha plane.
    struct probe {
        int block;
        int x, y;
        const char* colour;
    } probes[] = {
        {0, 10, 10, "srgb(255,0,0)"},     {0, 40, 40, "srgb(255,255,255)"}, {1, 35, 15, "srgb(0,200,0)"},
        {2, 35, 15, "srgb(255,255,255)"}, {2, 5, 5, "srgb(0,0,0)"},         {3, 10, 55, "srgb(0,0,220)"},
        {4, 10, 55, "srgb(180,180,180)"},
    };
    for (const probe& p : probes) {
        std::string colour;
        run_command("convert " + blocks[p.block].first + " -format '%[pixel:p{" + std::to_string(p.x) + "," +
                        std::to_string(p.y) + "}]' info:",
                    &colour);
        EXPECT_EQ(colour, p.colour) << blocks[p.block].first;
    }
}

// Saving never loses the old file: a write that fails leaves it whole, the document stays
// modified, and no temporary file stays behind.
TEST(MoxFormat, FailedSavesKeepTheOldFileAndTheModifiedFlag) {
    bound_shell shell;
    mox_file doc;
    build_three_layer_document(doc, shell.temp_file("voice.wav"));
    // The target gets a folder of its own, apart from the sound file, so that counting the entries
    // reveals any temporary file left behind.
    const std::string folder = shell.temp_file("docs");
    std::filesystem::create_directories(folder);
    const std::string target = folder + "/picture.mox";
    write_file(target, "the old file");
    doc.set_path("before.mox");
    doc.modified = 1;

    // Memory runs out after n allocations, at every point of the write in turn.
    int failures = 0;
    for (int n = 0; n < 400; n++) {
        mem_fail_after(n);
        const int ok = doc.save(target.c_str());
        mem_fail_after(-1);
        if (ok) break;
        failures++;
        SCOPED_TRACE(n);
        ASSERT_EQ(read_file(target), "the old file");
        ASSERT_EQ(doc.modified, 1);
        ASSERT_STREQ(doc.path, "before.mox");
        // The single entry is the old file itself. Anything more is a leftover of the failed
        // write.
        ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
    // Several failures are demanded, since one alone would show a shortage at the start but not in
    // the middle of the write.
    EXPECT_GT(failures, 5);
    // These two checks concern the save that ended the loop: only a completed write clears the
    // flag and replaces the contents.
    EXPECT_EQ(doc.modified, 0);
    EXPECT_NE(read_file(target), "the old file");

    // A folder that does not exist.
    doc.modified = 1;
    EXPECT_EQ(doc.save((folder + "/no/such/folder/x.mox").c_str()), 0);
    EXPECT_STRNE(doc.last_error(), "");
    EXPECT_EQ(doc.modified, 1);

    // ".mox" is added when missing.
    ASSERT_EQ(doc.save((folder + "/named").c_str()), 1);
    EXPECT_TRUE(file_exists(folder + "/named.mox"));
    EXPECT_STREQ(doc.path, (folder + "/named.mox").c_str());
}

// The writer never produces a file its own reader refuses, even from an animation whose masks
// are missing or do not fit their frames.
TEST(MoxFormat, IncompleteAnimationsAreWrittenAsTheReaderExpects) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    doc.new_document(50, 40);
    anim_node* a = make_animation(3, 10, 8, 1, 1, 1);
    // The document keeps a copy of its own, so the original is freed at once and the masks are
    // then spoilt on the node found in the document.
    doc.data->add_animation(a);
    anim_node_free(a);
    anim_node* placed = doc.data->animations;
    dib_free(placed->masks[0]);
    placed->masks[0] = nullptr;
    dib_free(placed->masks[2]);
    // The 4 x 4 mask does not fit the 10 x 8 frame. Calling release hands it over to the node;
    // otherwise the smart pointer would free it while the node still pointed to it.
    placed->masks[2] = box_mask(4, 4, RECT{0, 0, 4, 4}).release();
    const std::string path = shell.temp_file("anim.mox");
    ASSERT_EQ(doc.save(path.c_str()), 1);
    mox_file back;
    back.init();
    ASSERT_EQ(back.open(path.c_str()), 1) << back.last_error();
    ASSERT_EQ(back.data->animation_count(), 1);
    const anim_node* read = back.data->animations;
    // The missing mask comes back opaque, with 255 at its first pixel, and the misfitting one
    // comes back at the frame's width of 10.
    EXPECT_EQ(*dib_pixel_ptr(read->masks[0], 0, 0), 255);
    EXPECT_EQ(dib_width(read->masks[2]), 10);
}

TEST(MoxFormat, SoundIsAttachedDetachedAndExportedWithoutLosingFiles) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    doc.new_document(20, 20);
    mox_file_data* d = doc.data;
    const std::string target = shell.temp_file("target.wav");
    write_file(target, "keep me");
    // No sound: nothing is exported and nothing at the target is deleted.
    EXPECT_EQ(d->export_sound(target.c_str()), 0);
    EXPECT_EQ(read_file(target), "keep me");

    const std::string wav = shell.temp_file("in.wav");
    write_file(wav, wav_bytes(100));
    EXPECT_EQ(d->attach_sound(1, wav.c_str()), 1);
    EXPECT_EQ(d->has_sound, 1);
    EXPECT_EQ(read_file(d->sound_path), wav_bytes(100));
    EXPECT_EQ(d->export_sound(target.c_str()), 1);
    EXPECT_EQ(read_file(target), wav_bytes(100));
    // A new sound that cannot be copied in (a missing source, none given) leaves the sound the
    // document has, unmodified.
    doc.modified = 0;
    // An empty path stands for no source given. Both cases must fail before the current sound is
    // replaced, which the file's contents confirm.
    for (const std::string& source : {shell.temp_file("absent.wav"), std::string()}) {
        EXPECT_EQ(d->attach_sound(1, source.c_str()), 0);
        EXPECT_EQ(d->has_sound, 1);
        EXPECT_EQ(read_file(d->sound_path), wav_bytes(100));
    }
    EXPECT_EQ(doc.modified, 0);
    // A sound whose temporary file went missing is saved without sound.
    std::filesystem::remove(d->sound_path);
    const std::string path = shell.temp_file("nosound.mox");
    ASSERT_EQ(doc.save(path.c_str()), 1);
    const std::string bytes = read_file(path);
    // The sound flag is the last number in a file without sound, so the final four bytes must be
    // 0.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), le32(0));
    EXPECT_EQ(d->attach_sound(1, wav.c_str()), 1);
    d->detach_sound();
    // Detaching also removes the temporary copy from disk, not just the flag in the document.
    EXPECT_FALSE(file_exists(shell.temp_file("{audiofile}.wav")));
}

} // namespace

// A document file flattened as it is read (the picture pickers' reader): the same pixels as
// reading every layer and merging them, while holding no more than the picture and the layer
// being read, whatever the number of layers.
#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "image/dib_core.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace doc_test;

namespace {

constexpr LONG width = 160, height = 120;

// A layer of the file and the bitmap it holds.
struct stored_layer {
    std::string bytes;
    bitmap_ptr bitmap;
    LONG visible;
    float opacity;
};

// Layer k of a small cycle of different layers: an opaque bottom one, then layers with alpha
// (half-covered boxes, soft alpha), hidden ones and opacities between 0 and 1.
stored_layer cycle_layer(int k) {
    const bool bottom = k == 0;
    stored_layer s;
    s.visible = k % 5 == 3 ? 0 : 1;
    s.opacity = k % 4 == 0 ? 1.0f : 0.2f + 0.15f * float(k % 4);
    s.bitmap = make_layer(!bottom, width, height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    if (bottom) {
        paint_rect(s.bitmap.get(), RECT{0, 0, width, height}, 250, 240, 230, 255);
    } else {
        const LONG x = 7 * k % 90, y = 5 * k % 70;
        paint_rect(s.bitmap.get(), RECT{x, y, x + 50 + k % 20, y + 40}, BYTE(30 * k), BYTE(255 - 20 * k), BYTE(60 + k),
                   BYTE(k % 3 == 0 ? 255 : 90 + 40 * (k % 3)));
    }
    RECT box;
    layer_bitmap_painted_box(s.bitmap.get(), &box);
    s.bytes = le32(uint32_t(s.visible)) + f32(s.opacity) +
              layer_bitmap_bytes(s.bitmap->image, s.bitmap->alpha, bottom ? RECT{} : box);
    return s;
}

// A tag-1063 file of n layers: the bottom one, then the cycle over and over; no animations, no
// sound. `order` receives the index into the cycle of each layer.
std::string many_layer_file(int n, const std::vector<stored_layer>& cycle, std::vector<int>* order) {
    std::string file = le16(MOX_TAG_DEFAULT_NAMES) + le32(width) + le32(height) + le32(0) + le32(uint32_t(n));
    for (int i = 0; i < n; i++) {
        const int k = i == 0 ? 0 : 1 + (i - 1) % int(cycle.size() - 1);
        order->push_back(k);
        file += cycle[size_t(k)].bytes;
    }
    return file + le32(0) + le32(0);
}

// The picture of merging every layer of the file at once: a layer list of all of them (sharing
// the cycle's bitmaps) flattened.
dib* merged_at_once(const std::vector<stored_layer>& cycle, const std::vector<int>& order, dib** alpha) {
    std::vector<layer_record> records(order.size());
    for (size_t i = 0; i < order.size(); i++) {
        const stored_layer& s = cycle[size_t(order[i])];
        records[i] = layer_record{};
        records[i].bitmap = s.bitmap.get();
        records[i].visible = s.visible;
        records[i].opacity = s.opacity;
        records[i].next = i + 1 < order.size() ? &records[i + 1] : nullptr;
    }
    return flatten_layers(records.data(), width, height, nullptr, alpha);
}

// The memory a layer of the document takes: its picture and its alpha plane.
int64_t layer_bytes() {
    return int64_t(dib_stride_for(width, 24)) * height + int64_t(dib_stride_for(width, 8)) * height;
}

} // namespace

// A file of 1000 layers is flattened with the same pixels (and alpha) as merging all of its
// layers at once, and at no moment holds three layers' worth of pictures: the peak of the image
// core's live bytes stays under three layers. Reading every layer first, as the preview reader
// does, holds all of them.
TEST(ComposeFile, AThousandLayersMergeAsReadWithTheMemoryOfTwo) {
    bound_shell shell;
    std::vector<stored_layer> cycle;
    for (int k = 0; k < 9; k++) cycle.push_back(cycle_layer(k));
    std::vector<int> order;
    const std::string path = shell.temp_file("thousand.mox");
    write_file(path, many_layer_file(1000, cycle, &order));

    for (const bool with_alpha : {false, true}) {
        SCOPED_TRACE(with_alpha ? "over transparency" : "over white");
        const int64_t before = mem_live_bytes();
        mem_reset_peak();
        dib* alpha = nullptr;
        const char* error = nullptr;
        dib_ptr streamed(mox_compose_file(path.c_str(), false, with_alpha ? &alpha : nullptr, &error));
        dib_ptr streamed_alpha(alpha);
        const int64_t peak = mem_peak_bytes() - before;
        ASSERT_NE(streamed, nullptr) << error;
        EXPECT_LT(peak, 3 * layer_bytes()) << "peak " << peak << " bytes, a layer " << layer_bytes();

        dib* want_alpha = nullptr;
        dib_ptr want(merged_at_once(cycle, order, with_alpha ? &want_alpha : nullptr));
        dib_ptr want_alpha_ptr(want_alpha);
        EXPECT_TRUE(same_bytes(streamed.get(), want.get()));
        EXPECT_TRUE(same_bytes(streamed_alpha.get(), want_alpha_ptr.get()));
    }

    // What reading every layer first took, for comparison: all of them at once.
    const int64_t before = mem_live_bytes();
    mem_reset_peak();
    {
        mox_file_disk all;
        ASSERT_EQ(all.read(path.c_str()), 1);
        EXPECT_EQ(all.count, 1000);
    }
    EXPECT_GT(mem_peak_bytes() - before, 500 * layer_bytes());
}

// A file that cannot be read is no picture, with the reason; a file whose layers stop short
// leaves nothing held.
TEST(ComposeFile, DamagedFilesGiveNoPicture) {
    bound_shell shell;
    std::vector<stored_layer> cycle;
    for (int k = 0; k < 3; k++) cycle.push_back(cycle_layer(k));
    std::vector<int> order;
    const std::string whole = many_layer_file(30, cycle, &order);
    const std::string cut = shell.temp_file("cut.mox"), junk = shell.temp_file("junk.mox");
    write_file(cut, whole.substr(0, whole.size() / 2));
    write_file(junk, "not a document at all");
    const int64_t before = mem_live_bytes();
    for (const std::string& path : {cut, junk, shell.temp_file("missing.mox")}) {
        const char* error = nullptr;
        dib* alpha = nullptr;
        EXPECT_EQ(mox_compose_file(path.c_str(), false, &alpha, &error), nullptr) << path;
        EXPECT_EQ(alpha, nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_NE(error[0], 0) << path;
    }
    EXPECT_EQ(mem_live_bytes(), before);
}

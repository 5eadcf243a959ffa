// Animation nodes, lists and ".pam" records, and the document's placed animations.
#include "library_formats/anim_node.h"

#include "document/mox_file.h"
#include "image/codecs/dib_block.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace doc_test;

namespace {

// Frees with anim_list_free, which takes a list head, so a holder must own its node alone: a node
// linked into a list that is freed elsewhere would be freed twice.
struct anim_deleter {
    void operator()(anim_node* a) const { anim_list_free(a); }
};
using anim_ptr = std::unique_ptr<anim_node, anim_deleter>;

// The reader takes an open FILE, so the bytes go through a real file in a temporary folder. A
// refused record comes back as an empty pointer, which the callers test; the file is closed here
// in both cases.
anim_ptr read_pam(const std::string& bytes) {
    temp_folder folder;
    write_file(folder.file("a.pam"), bytes);
    FILE* f = std::fopen(folder.file("a.pam").c_str(), "rb");
    anim_ptr a(anim_read_pam(f));
    std::fclose(f);
    return a;
}

// The sizes are compared first, so memcmp never reads past the shorter block. Header and row
// padding count as well as the pixels.
bool same_pixels(const dib* a, const dib* b) {
    return dib_total_size(a) == dib_total_size(b) && std::memcmp(a, b, dib_total_size(a)) == 0;
}

TEST(AnimRecord, WrittenRecordsReadBackBitForBit) {
    anim_ptr a(make_animation(4, 13, 7, -20, 35, 3));
    // Tick and current frame get values other than 0 and different from each other, so a field
    // that was dropped or swapped in the record would show below.
    a->tick = 2;
    a->current_frame = 3;
    const std::string bytes = pam_bytes(a.get());
    anim_ptr b = read_pam(bytes);
    ASSERT_TRUE(b);
    // The record has no field for this: its eight numbers run from delay to height, so the reader
    // itself sets shown to 1.
    EXPECT_EQ(b->shown, 1);
    EXPECT_EQ(b->delay, 3);
    EXPECT_EQ(b->tick, 2);
    EXPECT_EQ(b->frame_count, 4);
    EXPECT_EQ(b->current_frame, 3);
    EXPECT_EQ(b->x, -20);
    EXPECT_EQ(b->y, 35);
    EXPECT_EQ(b->width, 13);
    EXPECT_EQ(b->height, 7);
    // Reading leaves the shapes unbuilt; anim_build_shapes makes them in a separate step before
    // drawing.
    EXPECT_EQ(b->shapes, nullptr);
    for (int k = 0; k < 4; k++) {
        EXPECT_TRUE(same_pixels(a->images[k], b->images[k])) << k;
        EXPECT_TRUE(same_pixels(a->masks[k], b->masks[k])) << k;
    }
    EXPECT_EQ(pam_bytes(b.get()), bytes);
}

TEST(AnimRecord, BadRecordsAreRefusedLeavingNothingAllocated) {
    anim_ptr a(make_animation(2, 6, 5, 0, 0, 1));
    const std::string good = pam_bytes(a.get());
    dib_ptr image = pattern_picture(6, 5, 1);
    dib_ptr small_mask = box_mask(5, 5, RECT{0, 0, 5, 5});
    dib_ptr colour_mask = pattern_picture(6, 5, 2);
    // Eight 32-bit numbers make 32 bytes, so good.substr(32) in the rows is the unchanged frame
    // data behind another set of fields.
    auto fields = [](int delay, int tick, int frames, int current, int x, int y, int w, int h) {
        return le32(delay) + le32(tick) + le32(frames) + le32(current) + le32(x) + le32(y) + le32(w) + le32(h);
    };
    // The cut at 20 bytes ends after five of the eight fields. The 5 x 5 mask fills as many bytes
    // as a 6 x 5 one, since 8-bit rows are padded to 8 bytes either way, so a check of the byte
    // count alone would let it pass.
    struct row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"frame count 0", fields(1, 0, 0, 0, 0, 0, 6, 5) + good.substr(32)},
        {"negative frame count", fields(1, 0, -2, 0, 0, 0, 6, 5) + good.substr(32)},
        {"more frames than the file holds", fields(1, 0, 100000, 0, 0, 0, 6, 5) + good.substr(32)},
        {"width 0", fields(1, 0, 2, 0, 0, 0, 0, 5) + good.substr(32)},
        {"position far outside", fields(1, 0, 2, 0, 0x7FFFFFF0, 0, 6, 5) + good.substr(32)},
        {"cut inside a frame block", good.substr(0, good.size() - 9)},
        {"cut in the fields", good.substr(0, 20)},
        {"mask of another size", fields(1, 0, 1, 0, 0, 0, 6, 5) + block_of(image.get()) + block_of(small_mask.get())},
        {"mask of 24 bits", fields(1, 0, 1, 0, 0, 0, 6, 5) + block_of(image.get()) + block_of(colour_mask.get())},
        {"image of 8 bits", fields(1, 0, 1, 0, 0, 0, 6, 5) + block_of(small_mask.get()) + block_of(small_mask.get())},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Counted anew for each row, after the row's own pictures exist. The empty result is gone
        // by the second count, so a difference is memory that the refused read left behind.
        const int64_t blocks = mem_live_blocks();
        EXPECT_FALSE(read_pam(r.bytes));
        EXPECT_EQ(mem_live_blocks(), blocks);
    }
}

TEST(AnimList, TickRemoveReplaceAndHitTest) {
    anim_node* list = nullptr;
    anim_ptr lower(make_animation(2, 10, 10, 0, 0, 3));
    anim_ptr upper(make_animation(3, 10, 10, 5, 5, 1));
    // The list holds clones, so lower and upper stay with their own pointers. The head has to be
    // taken from the return value, because the first append starts from a null list.
    list = anim_list_append_clone(lower.get(), list);
    list = anim_list_append_clone(upper.get(), list);
    ASSERT_EQ(anim_list_count(list), 2);

    // The upper node changes frame every tick, the lower one every third; a hidden one never.
    RECT changed;
    int results[3];
    // The rect is that of the last call, when both nodes change: 0 to 10 joined with 5 to 15 gives
    // 0 to 15. The upper node's three frames have then gone 0, 1, 2 and back to 0.
    for (int i = 0; i < 3; i++) results[i] = anim_list_tick(&changed, list);
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(changed.left, 0);
    EXPECT_EQ(changed.right, 15);
    EXPECT_EQ(list->current_frame, 1);
    EXPECT_EQ(list->next->current_frame, 0);
    list->next->shown = 0;
    // Restarts the lower node's count, so its delay of 3 gives two calls without a change and then
    // one with it.
    list->tick = 0;
    EXPECT_EQ(anim_list_tick(&changed, list), 0);
    EXPECT_EQ(anim_list_tick(&changed, list), 0);
    EXPECT_EQ(anim_list_tick(&changed, list), 1);
    EXPECT_EQ(changed.right, 10);
    EXPECT_EQ(list->next->current_frame, 0);
    list->next->shown = 1;

    // Hit tests: the later node wins where both cover; a transparent pixel of the upper one
    // lets the lower one through; the 1-pixel margin of each mask is transparent.
    EXPECT_EQ(anim_list_hit_test(list, 7, 7), 1);
    // Column 5 is the upper node's own column 0, in its margin, while the lower node is opaque
    // there.
    EXPECT_EQ(anim_list_hit_test(list, 5, 7), 0);
    EXPECT_EQ(anim_list_hit_test(list, 2, 2), 0);
    EXPECT_EQ(anim_list_hit_test(list, 0, 0), -1);
    EXPECT_EQ(anim_list_hit_test(list, 40, 40), -1);

    // Replacing with a node of more frames grows the frame arrays with it.
    anim_ptr longer(make_animation(9, 4, 4, 1, 2, 7));
    list = anim_list_replace_at(0, list, longer.get());
    EXPECT_EQ(list->frame_count, 9);
    // The node in the list keeps its own delay of 3 and does not take the 7 of its replacement.
    EXPECT_EQ(list->delay, 3);
    EXPECT_EQ(list->width, 4);
    for (int k = 0; k < 9; k++) EXPECT_TRUE(same_pixels(list->images[k], longer->images[k])) << k;
    // Twenty ticks at a delay of 3 make about six frame changes, well past the old count of 2 and
    // into the grown arrays. The changed rect may be null.
    for (int i = 0; i < 20; i++) anim_list_tick(nullptr, list);
    EXPECT_EQ(anim_list_replace_at(5, list, longer.get()), list);

    // Removing: index 0 gives the second node as head; an index outside changes nothing.
    anim_node* second = list->next;
    EXPECT_EQ(anim_list_remove_at(5, list), list);
    EXPECT_EQ(anim_list_remove_at(-1, list), list);
    list = anim_list_remove_at(0, list);
    EXPECT_EQ(list, second);
    anim_list_free(list);
}

TEST(AnimNode, TransformsKeepTheCentre) {
    anim_ptr a(make_animation(2, 40, 20, 100, 50, 1));
    anim_node_turn_90(a.get());
    EXPECT_EQ(a->width, 20);
    EXPECT_EQ(a->height, 40);
    // The centre was 100 + 40 / 2 = 120 across and 50 + 20 / 2 = 60 down, so the turned node of 20
    // x 40 has to start at (110, 40).
    EXPECT_EQ(a->x + a->width / 2, 120);
    EXPECT_EQ(a->y + a->height / 2, 60);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(dib_width(a->images[k]), 20);
        EXPECT_EQ(dib_width(a->masks[k]), 20);
    }
    anim_node_resize(a.get(), 10, 10);
    EXPECT_EQ(a->x + 5, 120);
    EXPECT_EQ(a->y + 5, 60);

    // The fade keeps the centre and clears the corner; (20 x 20: L = 100 + 200 / 2 = 200).
    anim_ptr fade(make_animation(1, 20, 20, 0, 0, 1));
    // A fully opaque mask, so that the values read below come from the fade alone.
    dib_fill(fade->masks[0], 255, nullptr);
    anim_node_fade_edges(fade.get());
    EXPECT_EQ(*dib_pixel_ptr(fade->masks[0], 10, 10), 255);
    EXPECT_EQ(*dib_pixel_ptr(fade->masks[0], 0, 0), 0);
    // The falloff goes by squared distance from the centre: 10 pixels away is 100 of 200, giving
    // 127.5, cut to 127; the corner is 100 + 100 = 200, giving 0.
    EXPECT_EQ(*dib_pixel_ptr(fade->masks[0], 10, 0), BYTE(255 * (1.0 - 100.0 / 200.0)));

    anim_ptr turn(make_animation(1, 30, 30, 0, 0, 1));
    anim_node_rotate(turn.get(), 3.1415925f / 2);
    EXPECT_EQ(turn->x + turn->width / 2, 15);
    EXPECT_EQ(turn->y + turn->height / 2, 15);
}

TEST(PlacedAnimations, DocumentAddsTicksAndDrawsThem) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    anim_ptr a(make_animation(2, 8, 8, 4, 4, 1));
    // The result is the new index, or -1 for null. Adding one node twice gives two entries, and
    // the node still belongs to its pointer here.
    EXPECT_EQ(d->add_animation(a.get()), 0);
    EXPECT_EQ(d->add_animation(a.get()), 1);
    EXPECT_EQ(d->add_animation(nullptr), -1);
    RECT r;
    EXPECT_EQ(d->animation_rect(1, &r), 1);
    EXPECT_EQ(r.right, 12);
    // An index past the end returns 0 and also clears the rect, so no values from the call before
    // remain.
    EXPECT_EQ(d->animation_rect(2, &r), 0);
    EXPECT_EQ(r.right, 0);

    // Advanced on every third tick; the first two calls return 0.
    int results[6];
    for (int& result : results) result = d->tick_animations(&r);
    // Joined into one string, so a failure shows the whole pattern of six calls.
    EXPECT_EQ(std::string({char('0' + results[0]), char('0' + results[1]), char('0' + results[2]),
                           char('0' + results[3]), char('0' + results[4]), char('0' + results[5])}),
              "001001");

    // Hiding redraws its rect but does not modify the document.
    doc.modified = 0;
    d->dirty_rect = RECT{0, 0, 0, 0};
    d->set_animation_visible(0, 0);
    EXPECT_EQ(doc.modified, 0);
    EXPECT_EQ(d->dirty_rect.right, 12);

    // Replacing by one with more frames, removing with a bad index.
    anim_ptr longer(make_animation(6, 8, 8, 4, 4, 1));
    EXPECT_EQ(d->replace_animation(0, longer.get()), 1);
    EXPECT_EQ(d->animations->frame_count, 6);
    // Animation 0 was hidden above; replacing it makes it visible again.
    EXPECT_EQ(d->animations->shown, 1);
    d->remove_animation(7);
    EXPECT_EQ(d->animation_count(), 2);
    d->remove_animation(0);
    EXPECT_EQ(d->animation_count(), 1);

    // Drawing the current frame through its shape.
    anim_build_shapes(d->animations);
    dib_ptr target(dib_create(20, 20, true, 0));
    anim_list_draw(target.get(), d->animations, nullptr);
    const anim_node* shown = d->animations;
    // The animation lies at (4, 4), so target pixel (6, 6) is its pixel (2, 2), inside the mask.
    // Target pixel (4, 4) falls on the transparent margin and keeps the background's 0.
    EXPECT_EQ(dib_get_pixel(target.get(), 6, 6), dib_get_pixel(shown->images[shown->current_frame], 2, 2));
    EXPECT_EQ(dib_get_pixel(target.get(), 4, 4), 0u);
}

} // namespace

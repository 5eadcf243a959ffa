// The layer stack: default names, what may be deleted, moved and cloned, list operations with
// bad indexes, announcements, and canvas size.
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace doc_test;

namespace {

// Joins the names from the bottom layer up, with commas between them, so one string comparison
// checks number, order and names together.
std::string names(const mox_file_data* d) {
    std::string s;
    for (int i = 0; i < d->count; i++) s += std::string(i ? "," : "") + d->layer_name(i);
    return s;
}

TEST(LayerStack, DefaultNamesTakeTheLowestFreeNumbers) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    EXPECT_EQ(names(d), "Background");
    for (int i = 0; i < 3; i++) d->add_layer(true);
    EXPECT_EQ(names(d), "Background,Layer 1,Layer 2,Layer 3");
    d->current = 2;
    ASSERT_EQ(d->delete_current_layer(), 1);
    EXPECT_EQ(d->current, 1);
    d->add_layer(true);
    // Number 2 is free again after the deletion, yet the new layer becomes Layer 4: the number is
    // one above the highest in use, and gaps are not filled.
    EXPECT_EQ(names(d), "Background,Layer 1,Layer 3,Layer 4");
    // A name typed by hand counts towards the numbering too, and letter case does not matter:
    // after "layer 7" the next layer is Layer 8.
    d->set_layer_name(1, "layer 7");
    d->add_layer(false);
    EXPECT_EQ(names(d), "Background,layer 7,Layer 3,Layer 4,Layer 8");
    EXPECT_FALSE(d->all_names_default());
    // A clone takes the next free number, with the visible flag and opacity of its source.
    d->current = 2;
    d->set_layer_opacity(2, 0.3f);
    d->set_layer_visible(2, 0);
    ASSERT_EQ(d->clone_layer(), 1);
    // The clone goes in directly above its source, at index 3, and becomes the current layer.
    EXPECT_EQ(d->current, 3);
    EXPECT_STREQ(d->layer_name(3), "Layer 9");
    EXPECT_EQ(d->layer_opacity(3), 0.3f);
    EXPECT_EQ(d->layer_visible(3), 0);

    // Names over 64 bytes are cut on a character boundary.
    d->set_layer_name(1, std::string(63, 'x').append("\xC3\xA9").c_str());
    // The name is 63 + 2 = 65 bytes long. Cutting at 64 would keep half of the two-byte character,
    // so the whole character is dropped and 63 bytes remain.
    EXPECT_EQ(std::string(d->layer_name(1)), std::string(63, 'x'));

    mox_file fresh;
    fresh.init();
    for (int i = 0; i < 2; i++) fresh.data->add_layer(true);
    EXPECT_TRUE(fresh.data->all_names_default());
}

TEST(LayerStack, RefusedOperationsChangeNothing) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    // One layer: nothing can be deleted, merged, cloned or moved.
    EXPECT_FALSE(d->can_delete_or_merge());
    EXPECT_EQ(d->delete_current_layer(), 0);
    EXPECT_EQ(d->clone_layer(), 0);
    for (int i = 0; i < 3; i++) d->add_layer(true);
    // Layer 0 is fixed at the bottom, which is why layer 1 cannot move down although there is a
    // layer below it. Layer 3 is the top one and cannot move up.
    struct row {
        int current;
        bool del, up, down, clone;
    } rows[] = {
        {0, false, false, false, false},
        {1, true, true, false, true},
        {2, true, true, true, true},
        {3, true, false, true, true},
    };
    for (const row& r : rows) {
        d->current = r.current;
        EXPECT_EQ(d->can_delete_or_merge(), r.del) << r.current;
        EXPECT_EQ(d->can_move_up(), r.up) << r.current;
        EXPECT_EQ(d->can_move_down(), r.down) << r.current;
        EXPECT_EQ(d->can_clone(), r.clone) << r.current;
    }
    // Moving swaps contents and the current index follows; layer 0 never moves.
    d->current = 1;
    // The address is kept to show that a move carries the bitmap itself to the new index and does
    // not copy its pixels.
    const layer_bitmap* moving = d->layer_bitmap(1);
    ASSERT_EQ(d->move_layer_up(), 1);
    EXPECT_EQ(d->current, 2);
    EXPECT_EQ(d->layer_bitmap(2), moving);
    EXPECT_STREQ(d->layer_name(2), "Layer 1");
    d->current = 1;
    EXPECT_EQ(d->move_layer_down(), 0);

    // 20 layers: no clone; a working layer on top of 20 is still possible.
    while (d->count < DOCUMENT_MAX_LAYERS) d->add_layer(true);
    d->current = 5;
    EXPECT_EQ(d->clone_layer(), 0);
    // The limit binds cloning but not adding, so the count can reach 21. Code that sizes something
    // by the limit has to allow for the extra layer.
    EXPECT_EQ(d->add_layer(true), 1);
    EXPECT_EQ(d->count, 21);
}

TEST(LayerStack, ListOperationsWithBadIndexesKeepTheList) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    d->add_layer(true);
    d->add_layer(true);
    // With three layers the valid indexes are 0 to 2, so 3 is the first one past the end.
    layer_record* head = d->layers;
    for (int bad : {-1, -100, 3, 1000}) {
        // The returned head is compared because removal hands back the list's new head, and a
        // refused removal must hand back the old one.
        EXPECT_EQ(layer_list_remove(bad, head), head) << bad;
        EXPECT_EQ(layer_list_length(head), 3) << bad;
    }
    EXPECT_EQ(layer_list_at(head, -1), nullptr);
    EXPECT_EQ(layer_list_at(head, 3), nullptr);
    EXPECT_EQ(d->layer_at(-1), nullptr);
    // Getters answer for a missing layer with fixed values: opacity 1, not visible, null name.
    // Callers that use the name as a string must check it first.
    EXPECT_EQ(d->layer_opacity(7), 1.0f);
    EXPECT_EQ(d->layer_visible(7), 0);
    EXPECT_EQ(d->layer_name(7), nullptr);
    d->set_layer_visible(9, 0);
    d->set_layer_name(-2, "x");
    EXPECT_EQ(names(d), "Background,Layer 1,Layer 2");
    // Lists of different lengths exchange no attributes.
    layer_record* copy = layer_list_clone(head, false);
    // Removing the last of three records leaves two behind the same head, so `shorter` replaces
    // `copy` and the list is freed once, through `shorter`.
    layer_record* shorter = layer_list_remove(2, copy);
    EXPECT_EQ(layer_list_swap_attributes(head, shorter), 0);
    layer_list_free(shorter);
}

TEST(LayerStack, ChangesAreAnnouncedAndMarkModifiedOnlyWhileRunning) {
    for (bool running : {false, true}) {
        SCOPED_TRACE(running);
        bound_shell shell(running);
        mox_file doc;
        doc.init();
        mox_file_data* d = doc.data;
        d->add_layer(true);
        // Setting up the document may already have left marks, so flags, rectangle and the shared
        // list of posted messages are reset before the changes under test.
        doc.modified = 0;
        d->dirty = 0;
        d->dirty_rect = RECT{0, 0, 0, 0};
        bound_shell::posted.clear();
        paint_rect(d->layer_bitmap(1), RECT{5, 6, 10, 12}, 1, 2, 3, 255);
        d->set_layer_opacity(1, 0.5f);
        // The dirty area is tracked whether or not the shell is running; only the modified flag
        // and the messages depend on it. Painting and the opacity change together post a single
        // pixel message.
        EXPECT_EQ(d->dirty, 1);
        EXPECT_EQ(d->dirty_rect.left, 5);
        EXPECT_EQ(d->dirty_rect.bottom, 12);
        EXPECT_EQ(doc.modified, running ? 1 : 0);
        // This is a reference to the shared list, so it also shows what is posted after the
        // clearing below.
        const auto& posted = bound_shell::posted;
        EXPECT_EQ(std::count(posted.begin(), posted.end(), NOTIFY_LAYER_PIXELS), running ? 1 : 0);
        bound_shell::posted.clear();
        d->add_layer(false);
        EXPECT_EQ(std::count(posted.begin(), posted.end(), NOTIFY_LAYERS), running ? 1 : 0);
        // Rects outside the document add nothing.
        d->dirty_rect = RECT{0, 0, 0, 0};
        RECT outside{200, 200, 300, 300};
        d->mark_dirty_rect(&outside, false);
        EXPECT_EQ(d->dirty_rect.right, 0);
    }
}

TEST(LayerStack, CanvasSizeFollowsTheConfiguredLimits) {
    bound_shell shell;
    // A height limit of 0 means no limit, so a request for 300 x 200 gives 100 x 200.
    g_document_shell.max_width = 100;
    g_document_shell.max_height = 0;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    EXPECT_EQ(d->width, default_width);
    EXPECT_EQ(d->height, default_height);
    ASSERT_EQ(doc.new_document(300, 200), 1);
    EXPECT_EQ(d->width, 100);
    EXPECT_EQ(d->height, 200);
    d->add_layer(true);
    paint_rect(d->layer_bitmap(1), RECT{10, 10, 20, 20}, 0, 0, 255, 255);
    anim_node* a = make_animation(1, 4, 4, 0, 0, 1);
    d->add_animation(a);
    // The test still owns the node after adding it and frees it here, so the document must not
    // depend on this one.
    anim_node_free(a);
    // A crop to the same size changes no pixel but drops the animations.
    ASSERT_EQ(doc.crop_canvas(0, 0, 100, 200), 1);
    EXPECT_EQ(d->animation_count(), 0);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 15, 15), 0xFFFF0000u);
    ASSERT_EQ(doc.crop_canvas(10, 10, 50, 40), 1);
    EXPECT_EQ(d->width, 50);
    // The crop starts at (10, 10), so the pixel now at (5, 5) was at (15, 15), inside the painted
    // square.
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 5, 5), 0xFFFF0000u);
    ASSERT_EQ(doc.resize_canvas(100, 80), 1);
    for (int i = 0; i < d->count; i++) {
        EXPECT_EQ(d->layer_bitmap(i)->width, 100);
        EXPECT_EQ(d->layer_bitmap(i)->height, 80);
    }
    EXPECT_EQ(dib_width(d->checkerboard), 100);
    // A resize that runs out of memory part way leaves every layer as it was.
    layer_bitmap* before = d->layer_bitmap(1);
    // Makes an allocation fail after a few have succeeded, in the middle of the resize. The
    // unchanged layer pointer below shows that old bitmaps may be replaced only once the new ones
    // exist. The -1 turns the failure off before anything else allocates.
    mem_fail_after(4);
    EXPECT_EQ(doc.resize_canvas(90, 70), 0);
    mem_fail_after(-1);
    EXPECT_EQ(d->width, 100);
    EXPECT_EQ(d->layer_bitmap(1), before);
    EXPECT_EQ(d->layer_bitmap(0)->width, 100);
}

TEST(LayerStack, DefaultNamesOfAStoredFileFollowTheLanguage) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    doc.data->add_layer(true);
    const std::string path = shell.temp_file("names.mox");
    ASSERT_EQ(doc.save(path.c_str()), 1);
    // The first two bytes tell which kind of names the file has. With this tag, opening takes them
    // from the current language and not from the names at saving time.
    EXPECT_EQ(read_file(path).substr(0, 2), le16(MOX_TAG_DEFAULT_NAMES));
    g_document_shell.config_text = [](size_t size, char* out, const char* section, const char* key) {
        // The text goes through "%s" so that the %d in "Calque %d" is copied as it stands; the
        // layer number is put in later, which gives "Calque 1".
        std::snprintf(out, size, "%s", std::string(key) == "layername_fix" ? "Fond" : "Calque %d");
        (void)section;
    };
    mox_file back;
    back.init();
    ASSERT_EQ(back.open(path.c_str()), 1);
    EXPECT_EQ(names(back.data), "Fond,Calque 1");
    // A renamed layer makes the next save keep every name.
    back.data->set_layer_name(1, "Sky");
    ASSERT_EQ(back.save(path.c_str()), 1);
    EXPECT_EQ(read_file(path).substr(0, 2), le16(MOX_TAG_NAMED));
}

} // namespace

// The transform pages in the running program: floating the selection (or the layer's painted
// box) on a working layer, moving, rotating, scaling, flipping and fading it, committing and
// every way of cancelling, and the canvas crop.
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "panels/board/mox_board.h"
#include "panels/transform/mox_paint_op.h"
#include "panels/transform/mox_paint_op_canvas.h"
#include "panels/transform/mox_paint_op_other.h"
#include "panels/transform/mox_paint_op_rotate.h"
#include "panels/transform/mox_paint_op_scale.h"
#include "panels/transform/mox_paint_op_translate.h"
#include "platform/backends/backend.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_input.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "tests/panels/panel_fixture.h"

#include <memory>
#include <vector>

namespace {

// A layer_copy owns a bitmap made by layer_bitmap_clone, so a snapshot is given back through
// layer_bitmap_free even when an ASSERT leaves the test early.
struct layer_deleter {
    void operator()(layer_bitmap* b) const { layer_bitmap_free(b); }
};
using layer_copy = std::unique_ptr<layer_bitmap, layer_deleter>;

// Fixture for the pages of the paint tab's transform group. A test paints a layer and, where it
// needs one, makes a selection before it opens a page, because the page takes its outline from
// whichever it finds on opening. It then sends input or calls the page directly, and calls
// settle() before looking at what a closed page left behind. A page pointer must not be followed
// once its page has closed.
class transform_pages : public panel_test {
protected:
    // Opens the paint tab's transform group on an item; the open page.
    template <class Page> Page* open(int item) {
        // Group 3 of tab 0 holds the pages by item: 0 move, 1 rotate, 2 scale, 3 flip and fade, 4
        // crop. The queue is drained before the leaf is read, and the cast gives null when the
        // item opened a page of another type, so a wrong item fails the caller's ASSERT.
        board()->select_tab(0, 3, item);
        drain();
        mox_list_class* tab = board()->list;
        if (!tab || !tab->open_group || !tab->open_group->open_leaf) return nullptr;
        return dynamic_cast<Page*>(tab->open_group->open_leaf);
    }
    // Null when the tab, its group or the page is absent, which is how the tests see that a page
    // has closed.
    mox_enum_class* open_leaf() const {
        mox_list_class* tab = board()->list;
        return tab && tab->open_group ? tab->open_group->open_leaf : nullptr;
    }
    // Each screen coordinate depends on both document coordinates, since the view can be rotated.
    POINT at(LONG x, LONG y) const { return POINT{doc->doc_to_screen_x(x, y), doc->doc_to_screen_y(x, y)}; }
    POINT centre(const app_common_button* b) const {
        RECT r;
        b->get_rect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Goes through the midpoint so that the page sees a move on the way as well as one at the end:
    // a drag from (0, 0) to (30, 20) passes (15, 10).
    void drag(POINT a, POINT b) {
        press(a.x, a.y);
        move((a.x + b.x) / 2, (a.y + b.y) / 2);
        move(b.x, b.y);
        release(b.x, b.y);
    }
    // A layer with alpha above the bottom one, current, with an opaque pattern in the box.
    layer_bitmap* painted_layer(RECT box) {
        doc->data->add_layer(false);
        layer_bitmap* l = doc->current_layer_bitmap();
        // The right and bottom edges are excluded, so a box from 100 to 300 fills 200 columns. The
        // colour changes from pixel to pixel, so a copy put down one pixel off is noticed: (200,
        // 150) gets red 88, green 238, blue 94.
        for (LONG y = box.top; y < box.bottom; ++y)
            for (LONG x = box.left; x < box.right; ++x)
                layer_bitmap_set_pixel(l, x, y, RGB(x * 3 % 256, y * 5 % 256, (x + y) % 256), 1.0f);
        // A page opened without a selection floats this box, so it has to match the pixels just
        // written.
        layer_bitmap_compute_painted_box(l);
        return l;
    }
    void select_rect(LONG l, LONG t, LONG r, LONG b) {
        // The region takes both x bounds before both y bounds, unlike this helper's own left, top,
        // right, bottom. The helper frees the region itself after handing it to the document.
        rgn* region = rgn_create_rect(l, r, t, b);
        doc->set_selection(region);
        rgn_free(region);
    }
    RECT selected() const {
        RECT r;
        // The rectangle starts uninitialised, so callers first assert that a selection exists.
        doc->selection_rect(&r);
        return r;
    }
    int differing(const layer_bitmap* a, const layer_bitmap* b) const {
        // A missing bitmap or a different size gives -1, so a comparison with 0 fails and no pixel
        // is read outside the smaller picture.
        if (!a || !b || a->width != b->width || a->height != b->height) return -1;
        int n = 0;
        for (LONG y = 0; y < a->height; ++y)
            for (LONG x = 0; x < a->width; ++x)
                if (layer_bitmap_get_argb(a, x, y) != layer_bitmap_get_argb(b, x, y)) ++n;
        return n;
    }
    // The kind of the undo step at the ring's cursor.
    int undo_kind() const { return doc->undo_steps->slots[doc->undo_steps->cursor].kind; }
    // Lets the page's close request run (the group closes the leaf).
    void settle() {
        // Needed after any key or click that closes a page: before it, the leaf, the working layer
        // and the tool mode may still be those of the open page.
        drain();
        wait(100);
    }
};

TEST_F(transform_pages, without_a_selection_the_move_page_floats_the_painted_box_and_commits_it_moved) {
    painted_layer(RECT{100, 100, 300, 200});
    layer_copy before(layer_bitmap_clone(doc->current_layer_bitmap()));
    mox_paint_op_translate* page = open<mox_paint_op_translate>(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->built, 1);
    // No selection existed on opening, so the outline is the painted box and the commit below
    // leaves no selection either.
    EXPECT_EQ(page->had_selection, 0);
    EXPECT_EQ(page->lifted_region->x, 100);
    EXPECT_EQ(page->lifted_region->width, 200);
    EXPECT_EQ(page->lifted_region->height, 100);
    // The bottom layer, the painted one and the working layer that carries the floating copy.
    EXPECT_EQ(doc->data->count, 3);
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_LIBRARY_OP);
    EXPECT_EQ(g_env.panels_visible, 0);
    // The move handle sits at the frame's centre; a drag of (30, 20) moves the copy by that.
    const POINT h = centre(page->handles[0]);
    // The drag is in screen pixels and the region in document pixels; 100 + 30 and 100 + 20 come
    // out because the view shows the document one to one.
    drag(h, POINT{h.x + 30, h.y + 20});
    EXPECT_EQ(page->region->x, 130);
    EXPECT_EQ(page->region->y, 120);
    key(VK_RETURN);
    settle();
    EXPECT_EQ(open_leaf(), nullptr);
    EXPECT_EQ(doc->data->count, 2);
    EXPECT_EQ(doc->selection(), nullptr);
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
    EXPECT_EQ(g_env.panels_visible, 1);
    const layer_bitmap* after = doc->current_layer_bitmap();
    // The pixel once at (200, 150) is now at (230, 170). The next check reads (110, 110), which is
    // inside the old box but outside the moved one, which starts at (130, 120).
    EXPECT_EQ(layer_bitmap_get_argb(after, 230, 170), layer_bitmap_get_argb(before.get(), 200, 150));
    EXPECT_EQ(layer_bitmap_get_argb(after, 110, 110) >> 24, 0u); // the lifted place is empty
    // One undo brings back the layers as they were before the page opened.
    ASSERT_EQ(doc->undo(), 1);
    EXPECT_EQ(differing(doc->current_layer_bitmap(), before.get()), 0);
}

TEST_F(transform_pages, a_commit_without_a_drag_puts_the_copy_back_and_keeps_the_selection) {
    painted_layer(RECT{100, 100, 300, 200});
    layer_copy before(layer_bitmap_clone(doc->current_layer_bitmap()));
    select_rect(120, 110, 220, 180);
    mox_paint_op_translate* page = open<mox_paint_op_translate>(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->had_selection, 1);
    EXPECT_EQ(doc->selection(), nullptr); // the selection floats
    // The commit handle acts wherever it is released.
    const POINT c = centre(page->handles[1]);
    // Pressed on the handle but released 200 right and 100 down of it, so the press alone decides
    // that this is a commit, and the distance must not move the copy.
    press(c.x, c.y);
    move(c.x + 200, c.y + 100);
    release(c.x + 200, c.y + 100);
    settle();
    EXPECT_EQ(doc->data->count, 2);
    ASSERT_NE(doc->selection(), nullptr);
    EXPECT_EQ(selected().left, 120);
    EXPECT_EQ(selected().right, 220);
    // Inside the outline the pixels are back (the soft edge aside).
    const layer_bitmap* after = doc->current_layer_bitmap();
    int changed = 0;
    // Stays two pixels inside the selection of 120 to 220 by 110 to 180, which leaves out the soft
    // edge.
    for (LONG y = 112; y < 178; ++y)
        for (LONG x = 122; x < 218; ++x)
            if (layer_bitmap_get_argb(after, x, y) != layer_bitmap_get_argb(before.get(), x, y)) ++changed;
    EXPECT_EQ(changed, 0);
}

TEST_F(transform_pages, cancel_esc_delete_and_another_item_each_restore_layers_and_selection) {
    painted_layer(RECT{100, 100, 300, 200});
    layer_copy before(layer_bitmap_clone(doc->current_layer_bitmap()));
    enum way { handle, esc, del, other_item };
    // The layer and its snapshot are shared by all four rounds, so a way that failed to restore
    // the pixels would also show in the rounds after it.
    for (way w : {handle, esc, del, other_item}) {
        select_rect(120, 110, 220, 180);
        mox_paint_op_translate* page = open<mox_paint_op_translate>(0);
        ASSERT_NE(page, nullptr) << w;
        const POINT h = centre(page->handles[0]);
        // The copy is moved first, so that cancelling has something to take back.
        drag(h, POINT{h.x + 40, h.y + 10});
        EXPECT_EQ(doc->data->count, 3);
        switch (w) {
        case handle: {
            const POINT c = centre(page->handles[2]);
            click(c.x, c.y);
            break;
        }
        case esc: key(VK_ESCAPE); break;
        case del: key(VK_DELETE); break;
        // Item 4 is the crop page, so this leaves the move page by opening another one in the same
        // group.
        case other_item: board()->select_tab(0, 3, 4); break;
        }
        settle();
        EXPECT_EQ(doc->data->count, 2) << w;
        EXPECT_EQ(differing(doc->current_layer_bitmap(), before.get()), 0) << w;
        ASSERT_NE(doc->selection(), nullptr) << w;
        EXPECT_EQ(selected().left, 120) << w;
        // The step at the cursor is of the selection kind, as select_rect made it: the cancelled
        // float leaves no step of its own there.
        EXPECT_EQ(undo_kind(), UNDO_SELECTION) << w;
        // The crop page is open after the last way and sets the library tool mode itself, so the
        // normal state is not expected there.
        if (w != other_item) {
            EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL) << w;
            EXPECT_EQ(g_env.panels_visible, 1) << w;
        }
        // Leaves the transform group so that the next round opens the page afresh.
        board()->select_tab(0, 0, 0);
        drain();
    }
}

TEST_F(transform_pages, at_twenty_layers_the_float_works_through_a_twenty_first_and_leaves_twenty) {
    while (doc->data->count < DOCUMENT_MAX_LAYERS - 1) doc->data->add_layer(true);
    // The loop stops one layer short of the limit because painted_layer adds the last one.
    painted_layer(RECT{50, 50, 150, 150});
    ASSERT_EQ(doc->data->count, DOCUMENT_MAX_LAYERS);
    mox_paint_op_translate* page = open<mox_paint_op_translate>(0);
    ASSERT_NE(page, nullptr);
    // The working layer may exceed the document's limit while the copy floats; both commit and
    // cancel must bring the count back to it.
    EXPECT_EQ(doc->data->count, DOCUMENT_MAX_LAYERS + 1);
    key(VK_RETURN);
    settle();
    EXPECT_EQ(doc->data->count, DOCUMENT_MAX_LAYERS);
    page = open<mox_paint_op_translate>(0);
    ASSERT_NE(page, nullptr);
    key(VK_ESCAPE);
    settle();
    EXPECT_EQ(doc->data->count, DOCUMENT_MAX_LAYERS);
}

TEST_F(transform_pages, rotation_turns_in_whole_degrees_of_the_summed_angle_and_exactly_90_rebuilds_the_rectangle) {
    painted_layer(RECT{100, 100, 300, 200});
    select_rect(150, 120, 250, 180);
    mox_paint_op_rotate* page = open<mox_paint_op_rotate>(1);
    ASSERT_NE(page, nullptr);
    const POINT c = page->region_centre();
    const POINT s = at(c.x, c.y);
    // 0.92 degrees: the picture stays unturned; 0.23 more: it turns by 1 degree.
    page->press = POINT{s.x + 1000, s.y};
    // The press is 1000 pixels right of the centre, so 16 up is atan(16 / 1000) = 0.917 degrees,
    // which is cut to 0 rather than rounded to 1. The second call adds atan(4 / 1000) = 0.229, and
    // the sum of 1.146 gives 1. Cutting each step on its own would leave the picture at 0 for
    // ever.
    page->current = POINT{s.x + 1000, s.y - 16};
    page->rotate_apply();
    EXPECT_EQ(rotation_degrees(page->angle), 0);
    EXPECT_EQ(page->region->width, 100);
    EXPECT_EQ(page->region->kind, RGN_KIND_RECT);
    page->current = POINT{s.x + 1000, s.y - 4};
    page->rotate_apply();
    EXPECT_EQ(rotation_degrees(page->angle), 1);
    EXPECT_EQ(page->region->kind, RGN_KIND_FREE); // the outline's cells are turned
    // Exactly a quarter turn rebuilds the rectangle with its sizes exchanged about its centre,
    // and the copy is turned whole to fill it.
    page->angle = 3.1415925f / 2;
    page->offset_x = page->offset_y = 0;
    page->transform();
    EXPECT_EQ(page->region->kind, RGN_KIND_RECT);
    // The selection was 100 by 60. The region and the working image must agree on the exchanged
    // sizes, or the copy would not fill its outline.
    EXPECT_EQ(page->region->width, 60);
    EXPECT_EQ(page->region->height, 100);
    EXPECT_EQ(dib_width(page->work_image), 60);
    EXPECT_EQ(dib_height(page->work_image), 100);
    key(VK_ESCAPE);
    settle();
}

TEST_F(transform_pages, the_scale_handle_sets_twice_its_distance_from_the_centre_and_huge_sizes_are_refused) {
    painted_layer(RECT{100, 100, 300, 200});
    select_rect(150, 120, 250, 180);
    mox_paint_op_scale* page = open<mox_paint_op_scale>(2);
    ASSERT_NE(page, nullptr);
    const POINT c = page->region_centre();
    page->press = at(c.x, c.y);
    page->current = at(c.x, c.y - 5); // the centre's column: nothing
    page->scale_apply();
    EXPECT_EQ(page->region->width, 100);
    // 10 right of the centre and 5 above it, doubled, make 20 by 10.
    page->current = at(c.x + 10, c.y - 5);
    page->scale_apply();
    EXPECT_EQ(page->region->width, 20);
    EXPECT_EQ(page->region->height, 10);
    EXPECT_EQ(dib_width(page->work_image), 20);
    EXPECT_EQ(dib_height(page->work_image), 10);
    // A size beyond the picture limits is refused before anything is made.
    const int64_t blocks = mem_live_blocks();
    // This asks for about 60000 pixels each way. The earlier size of 20 must stay, and an
    // unchanged count of live blocks shows that the refusal leaves no memory behind.
    page->current = POINT{page->press.x + 30000, page->press.y - 30000};
    page->scale_apply();
    EXPECT_EQ(page->region->width, 20);
    EXPECT_EQ(mem_live_blocks(), blocks);
    // The move handle keeps the size.
    page->press = at(c.x, c.y);
    page->current = at(c.x + 7, c.y + 3);
    const LONG x = page->region->x;
    // On this page the move handle has index 1; on the move page it is index 0, and 1 commits
    // there.
    const int mover = 1;
    page->canvas_lbutton_down(g_env.main_hwnd, centre(page->handles[mover]).x, centre(page->handles[mover]).y);
    page->current = POINT{page->press.x + 7, page->press.y + 3};
    // The release position passed is (0, 0), yet the region moves by 7: the distance comes from
    // the stored press and current points.
    page->canvas_lbutton_up(g_env.main_hwnd, 0, 0);
    EXPECT_EQ(page->region->x, x + 7);
    EXPECT_EQ(page->region->width, 20);
    key(VK_RETURN);
    settle();
    ASSERT_NE(doc->selection(), nullptr);
    // The committed selection has the scaled width of 20, not the 100 it was lifted with.
    EXPECT_EQ(selected().right - selected().left, 20);
}

TEST_F(transform_pages, the_other_page_flips_mirrors_turns_and_fades) {
    // On the opaque bottom layer the fade darkens toward the corners instead of clearing them.
    layer_bitmap* bottom = doc->data->layer_bitmap(0);
    // One flat colour, so that a difference between corner and middle after the fade can come from
    // the fade alone.
    for (LONG y = 100; y < 200; ++y)
        for (LONG x = 100; x < 300; ++x) layer_bitmap_set_pixel(bottom, x, y, RGB(200, 180, 160), 1.0f);
    select_rect(100, 100, 300, 200);
    mox_paint_op_other* page = open<mox_paint_op_other>(3);
    ASSERT_NE(page, nullptr);
    // A copy lifted from an opaque layer carries no alpha picture, so the fade has to work on the
    // colours.
    EXPECT_EQ(page->alpha, nullptr);
    page->apply_operation(mox_paint_op_other::turn);
    EXPECT_EQ(page->region->width, 100);
    EXPECT_EQ(page->region->height, 200);
    EXPECT_EQ(dib_width(page->image), 100);
    // The second turn brings 100 by 200 back to 200 by 100; flip and mirror keep the size.
    page->apply_operation(mox_paint_op_other::turn);
    page->apply_operation(mox_paint_op_other::flip);
    page->apply_operation(mox_paint_op_other::mirror);
    EXPECT_EQ(page->region->width, 200);
    page->apply_operation(mox_paint_op_other::fade);
    // Byte 2 of a DIB pixel is red. (1, 1) is next to a corner and (100, 50) is the centre of the
    // 200 by 100 copy.
    const BYTE* corner = dib_pixel_ptr(page->image, 1, 1);
    const BYTE* middle = dib_pixel_ptr(page->image, 100, 50);
    EXPECT_LT(int(corner[2]), int(middle[2]));
    key(VK_RETURN);
    settle();
    EXPECT_EQ(doc->data->count, 1);
    EXPECT_EQ(layer_bitmap_get_argb(doc->data->layer_bitmap(0), 102, 102) >> 24, 255u);
}

TEST_F(transform_pages, a_document_replaced_while_floating_closes_the_page_and_is_left_alone) {
    painted_layer(RECT{100, 100, 300, 200});
    mox_paint_op_translate* page = open<mox_paint_op_translate>(0);
    ASSERT_NE(page, nullptr);
    // The layers the page floated over are gone from here on. The selection made next belongs to
    // the new document and must survive the closing of the page.
    ASSERT_EQ(doc->new_document(400, 300), 1);
    select_rect(10, 10, 60, 60);
    settle();
    EXPECT_EQ(open_leaf(), nullptr);
    EXPECT_EQ(doc->data->count, 1);
    EXPECT_NE(doc->selection(), nullptr);
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
}

TEST_F(transform_pages, another_layer_chosen_or_an_undo_while_floating_leaves_no_working_layer_behind) {
    // The ways a user can reach the layer stack while a copy floats: Alt+[ and Alt+] (the next
    // layer), Ctrl+Z; then the copy is committed (Enter) or cancelled (Esc).
    struct way {
        int modifier, key, closing;
    };
    // Each entry holds the modifier, the key that disturbs the layer stack and the key that then
    // closes the page.
    const way ways[] = {{VK_MENU, 0xDB, VK_RETURN},
                        {VK_MENU, 0xDD, VK_ESCAPE},
                        {VK_MENU, 0xDB, VK_ESCAPE},
                        {VK_CONTROL, 'Z', VK_RETURN}};
    painted_layer(RECT{100, 100, 300, 200});
    for (const way& w : ways) {
        SCOPED_TRACE(w.key);
        SCOPED_TRACE(w.closing);
        select_rect(120, 110, 220, 180);
        mox_paint_op_translate* page = open<mox_paint_op_translate>(0);
        ASSERT_NE(page, nullptr);
        const POINT h = centre(page->handles[0]);
        drag(h, POINT{h.x + 40, h.y + 10});
        ASSERT_EQ(doc->data->count, 3);
        // The modifier is held around the key and released afterwards, so that it does not turn
        // the closing key into another shortcut.
        platform_input_key(w.modifier, true, "");
        key(w.key);
        platform_input_key(w.modifier, false, "");
        drain();
        // The shortcut may already have closed the page, and the closing key is meant for the page
        // alone.
        if (open_leaf() == page) key(w.closing);
        settle();
        EXPECT_EQ(open_leaf(), nullptr);
        EXPECT_EQ(doc->data->count, 2);
        // -1 means that the document has no working layer. Pixels are not compared in this test,
        // since a committed way may leave the copy moved.
        EXPECT_EQ(doc->working_layer_index(), -1);
        EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
        EXPECT_EQ(g_env.panels_visible, 1);
        board()->select_tab(0, 0, 0);
        drain();
    }
}

TEST_F(transform_pages, the_crop_page_crops_to_the_part_of_the_band_on_the_document_as_one_undo_step) {
    // The view is turned beforehand to show that opening the crop page sets it upright.
    doc->view->set_rotation(30);
    drain();
    mox_paint_op_canvas* page = open<mox_paint_op_canvas>(4);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(doc->view->rotation(), 0); // upright at once
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_LIBRARY_OP);
    // The layer and the selection are made with the page already open, so that the undo further
    // down has both to bring back along with the size.
    painted_layer(RECT{0, 0, 50, 50});
    select_rect(20, 20, 120, 90);
    const LONG w = doc->width(), h = doc->height();
    const int layers = doc->data->count;
    // From a point on the document up and left beyond its top-left corner: asked first, then
    // cropped from the corner to the press point.
    platform_queue_dialog_answer(IDYES);
    // The answer is queued before the drag because the question comes up during it. The band from
    // (-40, -30) to (150, 100) is cut to the document, leaving 150 by 100 from the corner.
    drag(at(150, 100), at(-40, -30));
    settle();
    EXPECT_EQ(doc->width(), 150);
    EXPECT_EQ(doc->height(), 100);
    EXPECT_EQ(doc->selection(), nullptr);
    EXPECT_EQ(open_leaf(), nullptr);
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
    // One undo restores the size, the layers and the selection.
    ASSERT_EQ(doc->undo(), 1);
    EXPECT_EQ(doc->width(), w);
    EXPECT_EQ(doc->height(), h);
    EXPECT_EQ(doc->data->count, layers);
    ASSERT_NE(doc->selection(), nullptr);
    EXPECT_EQ(selected().left, 20);
    // The view keeps a width of its own, which has to follow the restored document.
    EXPECT_EQ(doc->view->width, w);

    // A No changes nothing and keeps the page; Esc during a drag closes it without a crop.
    page = open<mox_paint_op_canvas>(4);
    ASSERT_NE(page, nullptr);
    platform_queue_dialog_answer(IDNO);
    drag(at(10, 10), at(100, 100));
    settle();
    EXPECT_EQ(doc->width(), w);
    // After a No the same page is still open, ready for another band.
    EXPECT_EQ(open_leaf(), page);
    const POINT a = at(10, 10);
    press(a.x, a.y);
    // Esc arrives while the button is still down, so the release that follows must not start a
    // crop; no dialog answer is queued for it.
    move(a.x + 50, a.y + 50);
    key(VK_ESCAPE);
    release(a.x + 50, a.y + 50);
    settle();
    EXPECT_EQ(doc->width(), w);
    EXPECT_EQ(open_leaf(), nullptr);
}

} // namespace

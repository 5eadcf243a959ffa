// The document's selection and copy buffer, paste and floating through a working layer, placing,
// exporting and opening pictures: what the controller promises and the faults it mends.
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "platform/crt_random.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace doc_test;

namespace {

void select_rect(mox_file& doc, LONG x, LONG y, LONG w, LONG h) {
    rgn* r = rgn_create_rect(x, x + w, y, y + h);
    doc.set_selection(r);
    rgn_free(r);
}

RECT selection_of(const mox_file& doc) {
    RECT r;
    doc.selection_rect(&r);
    return r;
}

TEST(Selection, ValidationMovingAndInverting) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    select_rect(doc, 2, 2, 4, 20);
    EXPECT_EQ(doc.selection(), nullptr); // narrower than 5
    select_rect(doc, 2, 2, 5, 5);
    ASSERT_NE(doc.selection(), nullptr);
    doc.move_selection(1000, 1000); // survives the move...
    ASSERT_NE(doc.selection(), nullptr);
    doc.validate_selection(); // ...and not the next validation
    EXPECT_EQ(doc.selection(), nullptr);
    select_rect(doc, 0, 0, default_width, default_height);
    doc.invert_selection();
    EXPECT_EQ(doc.selection(), nullptr);
    select_rect(doc, 0, 0, 20, default_height);
    doc.invert_selection();
    ASSERT_NE(doc.selection(), nullptr);
    EXPECT_NEAR(selection_of(doc).left, 20, 1); // the soft edge may keep one column
    EXPECT_EQ(selection_of(doc).right, default_width);
}

TEST(Selection, CopyCutPasteAndCommit) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    mox_file_data* d = doc.data;
    // An empty layer with alpha has nothing to copy; the bottom layer copies whole.
    ASSERT_EQ(d->add_layer(true), 1);
    EXPECT_EQ(doc.copy(), 0);
    d->current = 0;
    EXPECT_EQ(doc.copy(), 1);
    EXPECT_EQ(doc.copy_buffer->region->width, default_width);

    // Copy a red square through a selection, paste it moved by (20, 10) and commit.
    d->current = 1;
    paint_rect(d->layer_bitmap(1), RECT{5, 5, 15, 15}, 255, 0, 0, 255);
    const DWORD red = layer_bitmap_get_argb(d->layer_bitmap(1), 10, 10);
    select_rect(doc, 5, 5, 10, 10);
    ASSERT_EQ(doc.copy(), 1);
    ASSERT_EQ(doc.begin_paste(), 1);
    EXPECT_EQ(d->count, 3);
    EXPECT_EQ(doc.selection(), nullptr);
    ASSERT_EQ(doc.lay_paste(20, 10), 1);
    ASSERT_EQ(doc.commit_paste(), 1);
    EXPECT_EQ(d->count, 2);
    EXPECT_EQ(d->current, 1);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 27, 17), red);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 10, 10), red); // the original stays

    // A commit merges through the selection at the time of the commit.
    ASSERT_EQ(doc.begin_paste(), 1);
    ASSERT_EQ(doc.lay_paste(0, 30), 1);
    select_rect(doc, 5, 35, 5, 5);
    ASSERT_EQ(doc.commit_paste(), 1);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 7, 37), red);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 12, 42) >> 24, 0u);
    EXPECT_EQ(doc.commit_paste(), 0); // nothing open

    // Cut without a selection clears the layer: transparent, or the background colour below.
    doc.clear_selection();
    ASSERT_EQ(doc.cut(0x00FF00), 1);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 10, 10) >> 24, 0u);
    d->current = 0;
    ASSERT_EQ(doc.cut(0x00FF00), 1);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(0), 10, 10) & 0xFFFFFFu, 0x00FF00u);
}

// At 20 layers paste and float work through a 21st working layer, never a 22nd; commit and
// cancel leave at most 20.
TEST(Selection, WorkingLayersMayMakeATwentyFirstLayerButNoMore) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    mox_file_data* d = doc.data;
    while (d->count < DOCUMENT_MAX_LAYERS) ASSERT_EQ(d->add_layer(true), 1);
    d->current = 0;
    ASSERT_EQ(doc.copy(), 1);
    ASSERT_EQ(doc.begin_paste(), 1);
    EXPECT_EQ(d->count, DOCUMENT_MAX_LAYERS + 1);
    EXPECT_EQ(d->current, 1);
    // One working layer at a time.
    EXPECT_FALSE(doc.can_add_working_layer());
    EXPECT_EQ(doc.begin_paste(), 0);
    EXPECT_EQ(doc.float_selection(0xFFFFFF), 0);
    EXPECT_EQ(d->count, DOCUMENT_MAX_LAYERS + 1);
    ASSERT_EQ(doc.commit_paste(), 1);
    EXPECT_EQ(d->count, DOCUMENT_MAX_LAYERS);

    d->current = 5;
    select_rect(doc, 0, 0, 10, 10);
    ASSERT_EQ(doc.push_undo(UNDO_ALL_LAYERS), 1);
    ASSERT_EQ(doc.float_selection(0xFFFFFF), 1);
    EXPECT_EQ(d->count, DOCUMENT_MAX_LAYERS + 1);
    EXPECT_EQ(d->current, 6);
    EXPECT_TRUE(doc.float_open());
    EXPECT_EQ(doc.selection(), nullptr);
    ASSERT_EQ(doc.cancel_float(nullptr), 1);
    EXPECT_EQ(d->count, DOCUMENT_MAX_LAYERS);
    EXPECT_EQ(d->current, 5);
    EXPECT_FALSE(doc.float_open());
    // A commit with no working layer open merges no real layer away.
    EXPECT_EQ(doc.commit_paste(), 0);
    EXPECT_EQ(doc.commit_float(nullptr), 0);
    EXPECT_EQ(doc.cancel_float(nullptr), 0);
    EXPECT_EQ(d->count, DOCUMENT_MAX_LAYERS);
}

// Cancelling a float undoes its lift exactly; when the lift is no longer the newest step the
// working layer is merged down as it stands; a replaced document is left alone.
TEST(Selection, CancellingAFloatRestoresTheLayersOrKeepsWhatIsShown) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    mox_file_data* d = doc.data;
    ASSERT_EQ(d->add_layer(true), 1);
    paint_rect(d->layer_bitmap(1), RECT{5, 5, 25, 25}, 200, 30, 40, 255);
    layer_bitmap* before = layer_bitmap_clone(d->layer_bitmap(1));
    select_rect(doc, 10, 10, 10, 10);
    ASSERT_EQ(doc.push_undo(UNDO_ALL_LAYERS), 1);
    ASSERT_EQ(doc.float_selection(0xFFFFFF), 1);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 15, 15) >> 24, 0u); // lifted out
    rgn* lifted = rgn_create_rect(10, 20, 10, 20);
    ASSERT_EQ(doc.cancel_float(lifted), 1);
    EXPECT_EQ(d->count, 2);
    int differing = 0;
    for (LONG y = 0; y < default_height; ++y)
        for (LONG x = 0; x < default_width; ++x)
            if (layer_bitmap_get_argb(d->layer_bitmap(1), x, y) != layer_bitmap_get_argb(before, x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_NE(doc.selection(), nullptr);

    // Something pushed since the lift: the floating pixels are merged back where they float.
    ASSERT_EQ(doc.push_undo(UNDO_ALL_LAYERS), 1);
    ASSERT_EQ(doc.float_selection(0xFFFFFF), 1);
    paint_rect(d->layer_bitmap(2), RECT{30, 30, 35, 35}, 0, 0, 255, 255);
    ASSERT_EQ(doc.push_undo(UNDO_SELECTION), 1);
    ASSERT_EQ(doc.cancel_float(nullptr), 1);
    EXPECT_EQ(d->count, 2);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 32, 32) & 0xFFFFFFu, 0xFF0000u);

    // A document replaced while a float was open: nothing of the new one is touched.
    ASSERT_EQ(doc.push_undo(UNDO_ALL_LAYERS), 1);
    ASSERT_EQ(doc.float_selection(0xFFFFFF), 1);
    ASSERT_EQ(doc.new_document(30, 20), 1);
    select_rect(doc, 2, 2, 10, 10);
    EXPECT_FALSE(doc.float_open());
    EXPECT_EQ(doc.cancel_float(nullptr), 0);
    EXPECT_EQ(d->count, 1);
    EXPECT_NE(doc.selection(), nullptr);
    rgn_free(lifted);
    layer_bitmap_free(before);
}

// A float whose working layer cannot be made erases nothing.
TEST(Selection, AFloatThatCannotMakeItsWorkingLayerErasesNothing) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    mox_file_data* d = doc.data;
    ASSERT_EQ(d->add_layer(true), 1);
    paint_rect(d->layer_bitmap(1), RECT{5, 5, 25, 25}, 200, 30, 40, 255);
    select_rect(doc, 10, 10, 10, 10);
    mem_fail_after(0);
    const int floated = doc.float_selection(0xFFFFFF);
    mem_fail_after(-1);
    EXPECT_EQ(floated, 0);
    EXPECT_EQ(d->count, 2);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 15, 15) >> 24, 255u);
    EXPECT_NE(doc.selection(), nullptr);
}

// Files written while a working layer floats hold the layers a commit would leave: never the
// working layer, never more than 20, the floating pixels merged where they show.
TEST(Selection, FilesWrittenWhileAFloatIsOpenNeverHoldTheWorkingLayer) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    mox_file_data* d = doc.data;
    while (d->count < DOCUMENT_MAX_LAYERS) ASSERT_EQ(d->add_layer(true), 1);
    d->current = 0;
    paint_rect(d->layer_bitmap(0), RECT{4, 4, 20, 20}, 10, 200, 30, 255);
    select_rect(doc, 4, 4, 16, 16);
    ASSERT_EQ(doc.push_undo(UNDO_ALL_LAYERS), 1);
    ASSERT_EQ(doc.float_selection(0xFFFFFF), 1);
    ASSERT_EQ(d->count, DOCUMENT_MAX_LAYERS + 1);
    // The float is moved 30 pixels right on its working layer.
    layer_bitmap* working = d->layer_bitmap(1);
    paint_rect(working, RECT{34, 4, 50, 20}, 10, 200, 30, 255);
    const std::string mox = shell.temp_file("float.mox"), png = shell.temp_file("float.png"),
                      layer = shell.temp_file("layer.png");
    ASSERT_EQ(doc.save(mox.c_str()), 1) << doc.last_error();
    ASSERT_EQ(doc.export_document(png.c_str(), false), 1) << doc.last_error();
    ASSERT_EQ(doc.export_layer(layer.c_str()), 1) << doc.last_error();
    // Everything is back as it was.
    EXPECT_EQ(d->count, DOCUMENT_MAX_LAYERS + 1);
    EXPECT_EQ(d->current, 1);
    EXPECT_EQ(d->layer_bitmap(1), working);
    EXPECT_TRUE(doc.float_open());
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(0), 40, 10) & 0xFFFFFFu, 0xFFFFFFu);

    mox_file_disk disk;
    ASSERT_EQ(disk.read(mox.c_str()), 1);
    EXPECT_EQ(disk.count, DOCUMENT_MAX_LAYERS);
    EXPECT_EQ(disk.current, 0);
    const layer_bitmap* bottom = disk.layers->bitmap;
    EXPECT_EQ(layer_bitmap_get_argb(bottom, 40, 10) & 0xFFFFFFu, 0x1EC80Au); // RGB 10, 200, 30
    EXPECT_EQ(layer_bitmap_get_argb(bottom, 10, 10) & 0xFFFFFFu, 0xFFFFFFu);
    for (const std::string& picture : {png, layer}) {
        dib* read = dib_load_file(picture.c_str());
        ASSERT_NE(read, nullptr) << picture;
        const BYTE* p = dib_pixel_ptr(read, 40, 10);
        EXPECT_EQ(p[0], 30) << picture;
        EXPECT_EQ(p[1], 200) << picture;
        EXPECT_EQ(p[2], 10) << picture;
        dib_free(read);
    }
    ASSERT_EQ(doc.commit_float(nullptr), 1);
    EXPECT_EQ(d->count, DOCUMENT_MAX_LAYERS);
}

TEST(Selection, UndoingACanvasSizeChangeRestoresTheSelection) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    select_rect(doc, 10, 10, 20, 20);
    ASSERT_EQ(doc.push_undo(UNDO_CANVAS_SIZE), 1);
    ASSERT_EQ(doc.resize_canvas(30, 20), 1);
    EXPECT_EQ(doc.selection(), nullptr);
    ASSERT_EQ(doc.undo(), 1);
    ASSERT_NE(doc.selection(), nullptr);
    EXPECT_EQ(selection_of(doc).left, 10);
    EXPECT_EQ(doc.width(), default_width);
    EXPECT_EQ(doc.view->width, default_width);
}

TEST(Pictures, PlacedPicturesAreFittedCentredAndSelected) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    ASSERT_EQ(doc.new_document(400, 300), 1);
    ASSERT_EQ(doc.data->add_layer(true), 1);
    dib_ptr picture = pattern_picture(100, 50, 1);
    dib_ptr mask = box_mask(100, 50, RECT{0, 0, 100, 50});
    ASSERT_EQ(doc.place_image(picture.get(), mask.get()), 1);
    EXPECT_EQ(selection_of(doc).left, 150);
    EXPECT_EQ(selection_of(doc).top, 125);
    BYTE rgba[4];
    ASSERT_EQ(layer_bitmap_get_pixel(doc.current_layer_bitmap(), 150, 125, rgba), 1);
    EXPECT_EQ(rgba[3], 255);
    dib_ptr wide = pattern_picture(800, 400, 2);
    ASSERT_EQ(doc.place_image(wide.get(), nullptr), 1);
    const RECT r = selection_of(doc);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 250);
}

TEST(Pictures, FailedExportsReportFailureAndLeaveNoFile) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    for (const char* name : {"picture.jpeg", "picture.tiff", "picture"}) {
        const std::string path = shell.temp_file(name);
        EXPECT_EQ(doc.export_document(path.c_str(), false), 0) << name;
        EXPECT_FALSE(file_exists(path)) << name;
    }
    const std::string unwritable = shell.temp_file("no-such-folder/picture.png");
    EXPECT_EQ(doc.export_document(unwritable.c_str(), false), 0);
    EXPECT_EQ(doc.export_layer(unwritable.c_str()), 0);
    EXPECT_FALSE(file_exists(unwritable));
    // A layer exported without a known extension becomes a BMP with ".BMP" appended.
    const std::string bare = shell.temp_file("layer");
    EXPECT_EQ(doc.export_layer(bare.c_str()), 1);
    EXPECT_TRUE(file_exists(bare + ".BMP"));
    // A layer with alpha is cut to its painted box.
    ASSERT_EQ(doc.data->add_layer(true), 1);
    paint_rect(doc.current_layer_bitmap(), RECT{3, 4, 13, 10}, 0, 0, 255, 255);
    const std::string png = shell.temp_file("layer.png");
    ASSERT_EQ(doc.export_layer(png.c_str()), 1);
    dib* alpha = nullptr;
    dib* read = dib_load_file_masked(png.c_str(), &alpha);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dib_width(read), 10);
    EXPECT_EQ(dib_height(read), 6);
    dib_free(read);
    dib_free(alpha);
}

TEST(Pictures, OpeningABadOrMissingFileKeepsTheDocument) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    ASSERT_EQ(doc.new_document(70, 40), 1);
    ASSERT_EQ(doc.data->add_layer(true), 1);
    select_rect(doc, 5, 5, 10, 10);
    ASSERT_EQ(doc.push_undo(UNDO_SELECTION), 1);
    doc.modified = 1;
    const std::string broken = shell.temp_file("broken.png"), damaged = shell.temp_file("damaged.mox");
    write_file(broken, "\x89PNG\r\n\x1a\n not really");
    write_file(damaged, std::string("\x27\x04", 2) + "garbage");
    for (const std::string& path :
         {broken, damaged, shell.temp_file("missing.png"), shell.temp_file("broken.psd"), std::string()}) {
        SCOPED_TRACE(path);
        if (path.find("broken.psd") != std::string::npos) write_file(path, "8BPS nonsense");
        EXPECT_EQ(doc.open(path.c_str()), 0);
        EXPECT_EQ(doc.width(), 70);
        EXPECT_EQ(doc.data->count, 2);
        EXPECT_NE(doc.selection(), nullptr);
        EXPECT_EQ(doc.modified, 1);
        EXPECT_NE(doc.undo_steps->oldest, -1);
    }
    // A picture opens as a document named after it, not yet saved as one.
    const std::string photo = shell.temp_file("photo.png");
    dib_ptr picture = pattern_picture(30, 20, 4);
    ASSERT_EQ(dib_save_png(photo.c_str(), picture.get(), nullptr), 1);
    ASSERT_EQ(doc.open(photo.c_str()), 1);
    EXPECT_EQ(std::string(doc.path), shell.temp_file("photo.mox"));
    EXPECT_EQ(doc.path_is_document, 0);
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(doc.width(), 30);
    EXPECT_EQ(doc.selection(), nullptr);
}

} // namespace

namespace {

// The banded composition gives exactly what composing the layers one after the other over the
// whole area gives, for every opacity and alpha.
TEST(Composition, BandedCompositionEqualsLayerByLayer) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    ASSERT_EQ(doc.new_document(97, 61), 1);
    mox_file_data* d = doc.data;
    crt_srand(5);
    const float opacities[] = {1.0f, 0.5f, 0.003f, 0.996f, 0.25f};
    for (int i = 1; i <= 5; i++) {
        ASSERT_EQ(d->add_layer(true), 1);
        layer_bitmap* b = d->layer_bitmap(i);
        for (LONG y = 0; y < 61; y++)
            for (LONG x = 0; x < 97; x++) {
                BYTE* p = dib_pixel_ptr(b->image, x, y);
                for (int c = 0; c < 3; c++) p[c] = BYTE(crt_rand() & 0xFF);
                const int r = crt_rand() % 4;
                *dib_pixel_ptr(b->alpha, x, y) = BYTE(r == 0 ? 0 : r == 1 ? 255 : crt_rand() & 0xFF);
            }
        layer_bitmap_compute_painted_box(b);
        d->set_layer_opacity(i, opacities[i - 1]);
    }
    d->set_layer_visible(3, 0);
    d->set_layer_opacity(0, 0.7f); // the checkerboard shows through the bottom layer
    dib_ptr banded(dib_create(97, 61, true, 0)), expected(dib_create(97, 61, true, 0));
    d->mark_dirty_rect(nullptr, false);
    d->compose_dirty(banded.get());
    dib_blit_unscaled(expected.get(), 0, 0, d->checkerboard, 0, 0, 97, 61);
    RECT all{0, 0, 97, 61};
    for (int i = 0; i < d->count; i++)
        if (d->layer_visible(i))
            layer_bitmap_composite_onto(&all, d->layer_bitmap(i), expected.get(), d->layer_opacity(i));
    for (LONG y = 0; y < 61; y++)
        ASSERT_EQ(std::memcmp(dib_pixel_ptr(banded.get(), 0, y), dib_pixel_ptr(expected.get(), 0, y), 97 * 3), 0) << y;
}

} // namespace

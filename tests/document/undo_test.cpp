// Undo and redo: the ring's capacity from the physical memory, push/undo/redo sequences, what
// each kind of step restores, and steps that run out of memory.
#include "document/mox_file.h"
#include "image/regions/rgn_record.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace doc_test;

namespace {

constexpr DWORD mb = 1u << 20;

// Capacity for several memory sizes, and the sequences of pushes (P), undos (U) and redos (R)
// on a ring of that capacity, as one table. Before each push the opacity of layer 1 is set to
// the next value (0.1, 0.2, ...); `results` is what each call returns and `opacity` the value
// of layer 1 after each call, in tenths.
TEST(Undo, CapacityAndSequences) {
    struct row {
        DWORD memory;
        int capacity;
        const char* ops;
        const char* results;
        const char* opacity;
    } rows[] = {
        {256 * mb, 3, "PPPU", "1111", "1232"},
        {512 * mb, 3, "PPPPUUUU", "11111110", "12343211"},
        {512 * mb, 3, "PPPUUURRRR", "1111111110", "1232101233"},
        {512 * mb, 3, "PPUUPR", "111110", "121033"},
        {512 * mb, 3, "UR", "00", "00"},
        {640 * mb, 4, "PPPPPUUUUU", "1111111110", "1234543211"},
        {1024 * mb, 7, "PPPPPPPPUUUUUUUURR", "111111111111111011", "123456787654321123"},
        {1280 * mb, 9, "PU", "11", "10"},
        {1408 * mb, 10, "PU", "11", "10"},
        {2048 * mb, 10, "PPPPPPPPPPPUUUUUUUUUUU", "1111111111111111111110", "123456789:;:9876543211"},
        {0xFFFFFFFFu, 10, "PUR", "111", "101"},
    };
    bound_shell shell;
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.ops) + " " + std::to_string(r.memory / mb) + " MB");
        EXPECT_EQ(undo_capacity_for_memory(r.memory), r.capacity);
        mox_file doc;
        doc.init();
        doc.data->add_layer(true);
        doc.data->set_layer_opacity(1, 0.0f);
        undo_ring_free(doc.undo_steps);
        doc.undo_steps = undo_ring_create(r.capacity);
        int next = 1;
        for (size_t i = 0; r.ops[i]; i++) {
            int result = 0;
            switch (r.ops[i]) {
            case 'P':
                result = doc.push_undo(UNDO_LAYER_ATTRIBUTES);
                doc.data->set_layer_opacity(1, float(next++) / 10.0f);
                break;
            case 'U': result = doc.undo(); break;
            case 'R': result = doc.redo(); break;
            }
            EXPECT_EQ(result, r.results[i] - '0') << "call " << i;
            EXPECT_EQ(int(doc.data->layer_opacity(1) * 10.0f + 0.5f), r.opacity[i] - '0') << "call " << i;
        }
    }
    for (auto [asked, made] : {std::pair{1, 2}, {2, 2}, {99, 99}, {100, 99}, {500, 99}}) {
        undo_ring* ring = undo_ring_create(asked);
        EXPECT_EQ(ring->capacity, made) << asked;
        EXPECT_EQ(ring->oldest, -1);
        EXPECT_EQ(ring->redo_limit, -1);
        undo_ring_free(ring);
    }
}

rgn* rect_region(LONG x, LONG y, LONG w, LONG h) {
    rgn* r = rgn_create(w, h, x, y);
    for (LONG i = 0; i < w * h; i++) r->cells[i] = RGN_CELL_INSIDE;
    r->kind = RGN_KIND_RECT;
    return r;
}

// The document keeps its own copy of a selection.
void set_owned_selection(mox_file& doc, rgn* region) {
    doc.set_selection(region);
    rgn_free(region);
}

TEST(Undo, EachKindRestoresWhatItCovers) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    d->add_layer(true);
    d->add_layer(true);

    // Attributes: opacity, visibility, name and the current index as they were.
    d->current = 2;
    ASSERT_EQ(doc.push_undo(UNDO_LAYER_ATTRIBUTES), 1);
    d->set_layer_opacity(1, 0.25f);
    d->set_layer_visible(2, 0);
    d->set_layer_name(1, "Renamed");
    d->current = 0;
    ASSERT_EQ(doc.undo(), 1);
    EXPECT_EQ(d->layer_opacity(1), 1.0f);
    EXPECT_EQ(d->layer_visible(2), 1);
    EXPECT_STREQ(d->layer_name(1), "Layer 1");
    EXPECT_EQ(d->current, 2);
    ASSERT_EQ(doc.redo(), 1);
    EXPECT_EQ(d->layer_opacity(1), 0.25f);
    EXPECT_EQ(d->current, 0);

    // The current layer's pixels.
    d->current = 1;
    ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
    paint_rect(d->layer_bitmap(1), RECT{1, 1, 5, 5}, 255, 0, 0, 255);
    ASSERT_EQ(doc.undo(), 1);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 2, 2) >> 24, 0u);
    ASSERT_EQ(doc.redo(), 1);
    EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 2, 2), 0xFF0000FFu);

    // The selection alone: restored, nothing redrawn, the document modified.
    set_owned_selection(doc, rect_region(2, 2, 6, 6));
    ASSERT_EQ(doc.push_undo(UNDO_SELECTION), 1);
    set_owned_selection(doc, rect_region(10, 10, 5, 5));
    d->dirty = 0;
    d->dirty_rect = RECT{0, 0, 0, 0};
    doc.modified = 0;
    ASSERT_EQ(doc.undo(), 1);
    ASSERT_NE(doc.selection(), nullptr);
    EXPECT_EQ(doc.selection()->x, 2);
    EXPECT_EQ(d->dirty, 0);
    EXPECT_EQ(doc.modified, 1);

    // The whole stack: a deleted layer comes back.
    ASSERT_EQ(doc.push_undo(UNDO_ALL_LAYERS), 1);
    d->current = 2;
    ASSERT_EQ(d->delete_current_layer(), 1);
    EXPECT_EQ(d->count, 2);
    ASSERT_EQ(doc.undo(), 1);
    EXPECT_EQ(d->count, 3);
    EXPECT_EQ(layer_list_length(d->layers), 3);

    // The canvas size: undo and redo bring layers, document and checkerboard to one size.
    ASSERT_EQ(doc.push_undo(UNDO_CANVAS_SIZE), 1);
    ASSERT_EQ(doc.resize_canvas(30, 20), 1);
    ASSERT_EQ(doc.undo(), 1);
    for (LONG expect : {LONG(default_width), LONG(30)}) {
        EXPECT_EQ(d->width, expect);
        EXPECT_EQ(dib_width(d->checkerboard), expect);
        for (int i = 0; i < d->count; i++) EXPECT_EQ(d->layer_bitmap(i)->width, expect);
        if (expect == default_width) {
            ASSERT_EQ(doc.redo(), 1);
        }
    }
}

// A step that runs out of memory is dropped whole: the ring keeps what it had, nothing is
// half-stored, and the older steps still undo.
TEST(Undo, StepsThatRunOutOfMemoryAreDroppedWhole) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    d->add_layer(true);
    d->add_layer(true);
    d->set_layer_opacity(1, 0.5f);
    ASSERT_EQ(doc.push_undo(UNDO_LAYER_ATTRIBUTES), 1);
    d->set_layer_opacity(1, 0.75f);
    set_owned_selection(doc, rect_region(1, 1, 5, 5));
    int dropped = 0;
    for (uint16_t kind : {UNDO_ALL_LAYERS, UNDO_CURRENT_LAYER, UNDO_LAYER_AND_SELECTION}) {
        for (int n = 0; n < 100; n++) {
            const LONG cursor = doc.undo_steps->cursor, oldest = doc.undo_steps->oldest;
            const layer_record* kept = doc.undo_steps->slots[cursor].layers;
            const int64_t blocks = mem_live_blocks();
            mem_fail_after(n);
            const int ok = doc.push_undo(kind);
            mem_fail_after(-1);
            if (ok) break;
            dropped++;
            SCOPED_TRACE(n);
            EXPECT_EQ(mem_live_blocks(), blocks);
            EXPECT_EQ(doc.undo_steps->cursor, cursor);
            EXPECT_EQ(doc.undo_steps->oldest, oldest);
            EXPECT_EQ(doc.undo_steps->slots[cursor].layers, kept);
        }
    }
    // The first step is still there to undo.
    while (doc.undo()) {
    }
    EXPECT_EQ(d->layer_opacity(1), 0.5f);
    EXPECT_GT(dropped, 3);
}

// The ring and what undo holds of the layer being changed hold at most a quarter of the physical
// memory together: a finished change first drops the oldest steps it has no room beside, and a
// change that turns out larger than the whole bound keeps no step, with a reason, while the
// change itself goes on. Following a layer holds no copy of it, so a small change of a layer
// larger than the bound keeps its step.
TEST(Undo, TheRingIsBoundedByBytes) {
    bound_shell shell;
    // Twelve tiles of undo's, so that a small change takes a part of what a whole one takes.
    constexpr LONG width = 256, height = 192;
    const RECT all{0, 0, width, height};
    auto make = [&](mox_file& doc) {
        doc.init();
        doc.new_document(width, height);
        doc.data->add_layer(true);
    };
    // What undo holds, measured from the outside: what following a layer with alpha takes
    // (bookkeeping, no copy of it), and the step of a change that replaced every pixel of it,
    // once the change is finished.
    int64_t kept = 0, whole = 0;
    {
        mox_file doc;
        make(doc);
        int64_t before = mem_live_bytes();
        ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
        kept = mem_live_bytes() - before;
        before = mem_live_bytes();
        paint_rect(doc.data->layer_bitmap(1), all, 10, 20, 30, 255);
        ASSERT_EQ(doc.push_undo(UNDO_SELECTION), 1);
        whole = mem_live_bytes() - before;
    }
    ASSERT_LT(kept, int64_t(width) * height / 8);
    ASSERT_GT(whole, int64_t(width) * height * 4);
    struct machine_pretence {
        explicit machine_pretence(uint64_t physical) { mem_pretend_machine(physical, physical); }
        ~machine_pretence() { mem_pretend_machine(0, 0); }
    };
    auto colour_at = [](const mox_file& doc) { return layer_bitmap_get_argb(doc.data->layer_bitmap(1), 5, 5); };
    {
        // Room for following the layer, two such steps and half of one more: of four changes of
        // every pixel the newest two can be undone.
        const uint64_t room = uint64_t(kept + 2 * whole + whole / 2);
        machine_pretence machine(4 * room);
        mox_file doc;
        make(doc);
        mox_file_data* d = doc.data;
        ASSERT_EQ(doc.undo_steps->byte_limit, room);
        ASSERT_GE(doc.undo_steps->capacity, 3);
        for (BYTE shade = 1; shade <= 4; shade++) {
            ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
            EXPECT_LE(undo_ring_bytes(doc.undo_steps) + uint64_t(kept), doc.undo_steps->byte_limit);
            paint_rect(d->layer_bitmap(1), all, shade, 0, 0, 255);
        }
        EXPECT_EQ(doc.undo(), 1);
        EXPECT_EQ(colour_at(doc), 0xFF000003u);
        EXPECT_EQ(doc.undo(), 1);
        EXPECT_EQ(colour_at(doc), 0xFF000002u);
        EXPECT_EQ(doc.undo(), 0);
        EXPECT_EQ(colour_at(doc), 0xFF000002u);
        // Redo still reaches the newest state.
        EXPECT_EQ(doc.redo(), 1);
        EXPECT_EQ(doc.redo(), 1);
        EXPECT_EQ(colour_at(doc), 0xFF000004u);
        EXPECT_EQ(doc.take_dropped_undo_notice(), 0);
    }
    {
        // Room for half a layer: a small change of it keeps its step, and both steps undo.
        machine_pretence machine(2 * uint64_t(width) * height * 4);
        mox_file doc;
        make(doc);
        mox_file_data* d = doc.data;
        d->set_layer_opacity(1, 0.5f);
        ASSERT_EQ(doc.push_undo(UNDO_LAYER_ATTRIBUTES), 1);
        d->set_layer_opacity(1, 0.75f);
        d->current = 1;
        const DWORD clear = layer_bitmap_get_argb(d->layer_bitmap(1), 2, 2);
        EXPECT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1) << doc.last_error();
        paint_rect(d->layer_bitmap(1), RECT{1, 1, 5, 5}, 255, 0, 0, 255);
        EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 2, 2), 0xFF0000FFu);
        EXPECT_EQ(doc.undo(), 1);
        EXPECT_EQ(layer_bitmap_get_argb(d->layer_bitmap(1), 2, 2), clear);
        EXPECT_EQ(doc.undo(), 1);
        EXPECT_EQ(d->layer_opacity(1), 0.5f);
        EXPECT_EQ(doc.take_dropped_undo_notice(), 0);
    }
    {
        // Room for following the layer and half a change of every pixel: that change, once
        // finished, keeps no step, and the user is told once; the next change has its step again.
        machine_pretence machine(4 * uint64_t(kept + whole / 2));
        mox_file doc;
        make(doc);
        mox_file_data* d = doc.data;
        ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
        paint_rect(d->layer_bitmap(1), all, 7, 0, 0, 255);
        EXPECT_EQ(doc.take_dropped_undo_notice(), 0);
        ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
        EXPECT_NE(std::string(doc.last_error()).find("too large"), std::string::npos) << doc.last_error();
        EXPECT_EQ(doc.take_dropped_undo_notice(), 1);
        paint_rect(d->layer_bitmap(1), RECT{1, 1, 5, 5}, 0, 9, 0, 255);
        EXPECT_EQ(doc.undo(), 1);
        EXPECT_EQ(colour_at(doc), 0xFF000007u);
        EXPECT_EQ(doc.undo(), 0);
        EXPECT_EQ(doc.take_dropped_undo_notice(), 0);
    }
}

// A step of one layer whose size no longer fits the document (its canvas change was never
// recorded) exchanges nothing, instead of putting a layer of another size into the stack.
TEST(Undo, LayerStepsOfAnotherSizeExchangeNothing) {
    bound_shell shell;
    mox_file doc;
    doc.init();
    mox_file_data* d = doc.data;
    d->add_layer(true);
    ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
    ASSERT_EQ(doc.resize_canvas(20, 10), 1);
    const layer_bitmap* kept = d->layer_bitmap(1);
    EXPECT_EQ(doc.undo(), 1);
    EXPECT_EQ(d->layer_bitmap(1), kept);
    EXPECT_EQ(kept->width, 20);
}

} // namespace

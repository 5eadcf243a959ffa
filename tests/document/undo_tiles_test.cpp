// Undo steps share layers and keep only the tiles their change replaced: they restore exactly
// what steps holding whole copies restored, and hold memory in proportion to what changed.
#include "document/mox_file.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace doc_test;

namespace {

// The undo of whole copies, built on the document's own ring and exchange: a push stores
// copies of every layer it covers, as steps did before they shared layers. A document that
// pushes only through this holds steps that share nothing with it.
void push_copies(mox_file& doc, uint16_t kind) {
    undo_ring* ring = doc.undo_steps;
    undo_ring_end_redo(ring);
    LONG slot = ring->cursor, oldest = ring->oldest;
    if (oldest == -1) {
        oldest = slot;
    } else {
        slot = (slot + 1) % ring->capacity;
        if (slot == oldest) oldest = (oldest + 1) % ring->capacity;
    }
    undo_step& s = ring->slots[slot];
    undo_step_clear(&s);
    mox_file_data* d = doc.data;
    s.kind = kind;
    s.count = d->count;
    s.current = d->current;
    if (kind == UNDO_ALL_LAYERS || kind == UNDO_CANVAS_SIZE) {
        s.width = d->width;
        s.height = d->height;
        s.layers = layer_list_clone(d->layers, true);
    } else if (kind == UNDO_LAYER_ATTRIBUTES) {
        s.layers = layer_list_clone(d->layers, false);
    } else if (kind == UNDO_CURRENT_LAYER || kind == UNDO_LAYER_AND_SELECTION) {
        s.layers = layer_record_clone(d->current_layer(), true);
    }
    if (kind != UNDO_CURRENT_LAYER && kind != UNDO_LAYER_ATTRIBUTES && doc.selection())
        s.selection = rgn_copy(doc.selection());
    ring->cursor = slot;
    ring->oldest = oldest;
}

::testing::AssertionResult same_documents(const mox_file& got, const mox_file& want) {
    const mox_file_data* g = got.data;
    const mox_file_data* w = want.data;
    if (g->count != w->count || g->current != w->current || g->width != w->width || g->height != w->height)
        return ::testing::AssertionFailure()
               << "stack " << g->count << " layers, current " << g->current << ", " << g->width << "x" << g->height
               << "; want " << w->count << ", " << w->current << ", " << w->width << "x" << w->height;
    for (int i = 0; i < g->count; i++) {
        const layer_record* a = g->layer_at(i);
        const layer_record* b = w->layer_at(i);
        if (a->visible != b->visible || a->opacity != b->opacity || std::strcmp(a->name, b->name) != 0)
            return ::testing::AssertionFailure() << "attributes of layer " << i;
        if (auto same = same_layer(a->bitmap, b->bitmap); !same) return same << " (layer " << i << ")";
    }
    const rgn* a = got.selection_region;
    const rgn* b = want.selection_region;
    if (!a || !b) {
        if (a != b) return ::testing::AssertionFailure() << "one selection is missing";
    } else if (a->x != b->x || a->y != b->y || a->width != b->width || a->height != b->height ||
               std::memcmp(a->cells, b->cells, sizeof(DWORD) * size_t(a->width) * size_t(a->height)) != 0) {
        return ::testing::AssertionFailure() << "the selections differ";
    }
    return ::testing::AssertionSuccess();
}

// Writes into the current layer the ways the program's writers do: raw bytes with the
// thumbnail renewed, layer rows, raw bytes reported to the document only, single pixels.
void write(mox_file& doc, int how, RECT r, BYTE shade) {
    layer_bitmap* b = doc.current_layer_bitmap();
    layer_bitmap_clip_rect(b, &r);
    if (rect_is_empty(&r)) return;
    const LONG n = r.right - r.left;
    switch (how) {
    case 0: paint_rect(b, r, shade, BYTE(255 - shade), 40, BYTE(shade | 1)); break;
    case 1: {
        std::vector<float> opacities(size_t(n), float(shade) / 300.0f + 0.1f);
        for (LONG y = r.top; y < r.bottom; y++)
            layer_bitmap_blend_colour_row_at(b, r.left, y, shade, 30, BYTE(200 - shade / 2), opacities.data(), nullptr,
                                             n);
        break;
    }
    case 2:
        // The colour under transparency too: bytes a writer changes without a visible sign.
        dib_fill(b->image, RGB(shade, shade, 99), &r);
        if (b->alpha) dib_fill(b->alpha, shade % 3 == 0 ? 0 : shade, &r);
        if (b->alpha) layer_bitmap_compute_painted_box(b);
        doc.data->mark_dirty_rect(&r, true);
        break;
    default:
        for (LONG y = r.top; y < r.bottom; y += 2)
            for (LONG x = r.left; x < r.right; x += 3)
                layer_bitmap_erase_pixel_at(b, x, y, dib_pixel_ptr(b->image, x, y),
                                            b->alpha ? dib_pixel_ptr(b->alpha, x, y) : nullptr, 0.4f);
        break;
    }
}

// Twenty-five dabs of 24 pixels along 100 pixels from (x, 2000) on the current layer, as the
// raster brush paints them, reported to the document.
void short_stroke(mox_file& doc, LONG x) {
    std::vector<float> opacities(24, 0.5f);
    RECT painted{x, 2000, x + 124, 2024};
    for (LONG dab = 0; dab < 25; dab++)
        for (LONG y = 2000; y < 2024; y++)
            layer_bitmap_blend_colour_row_at(doc.current_layer_bitmap(), x + 4 * dab, y, 200, 30, 30, opacities.data(),
                                             nullptr, 24);
    doc.data->mark_dirty_rect(&painted, true);
}

void build(mox_file& doc, LONG width, LONG height) {
    doc.init();
    doc.new_document(width, height);
    doc.data->add_layer(true);
    doc.data->add_layer(true);
    for (int i = 0; i < 3; i++) {
        doc.data->current = i;
        write(doc, 0, RECT{10 + 30 * i, 5 + 20 * i, 120 + 25 * i, 70 + 30 * i}, BYTE(60 + 50 * i));
    }
    doc.data->current = 1;
    undo_ring_free(doc.undo_steps);
    doc.undo_steps = undo_ring_create(5);
}

// Plays a script of changes, undos and redos alike on a document with its own undo and on one
// whose steps copy every layer, comparing both byte for byte after each letter:
//   S a stroke (its step, then writes into the current layer), T the same with the selection
//   w a write with no step of its own (only while undo follows the current layer, as an open
//     adjustment panel writes after an undo), F a fill or cut of the selection
//   L the next layer chosen, P opacity and visibility, X a selection
//   A add, D delete, M merge down, C clone, ^ move up, v move down (steps of the whole stack)
//   Z a canvas size, U undo, R redo
//   B a write over the whole current layer with no step of its own (as 'w'), too large for the
//     room left: once it is finished, the ring's bound leaves room for all it holds but half of
//     the step that undo would take next (the model has no bound; end a script with B R or B R U)
// Rectangles and colours come from the seeded generator.
struct undo_script {
    explicit undo_script(unsigned seed) : random(seed) {
        build(doc, width, height);
        build(copies, width, height);
    }
    static constexpr LONG width = 200, height = 150; // tiles of 64, cut at both edges
    mox_file doc, copies;
    std::mt19937 random;
    int undos = 0, redos = 0, unstepped = 0;

    int pick(int n) { return int(random() % unsigned(n)); }
    RECT rect() {
        const LONG x = pick(width), y = pick(height);
        return RECT{x, y, x + 1 + pick(90), y + 1 + pick(40)};
    }
    template <typename Change> void both(Change change) {
        change(doc);
        change(copies);
    }
    void push(uint16_t kind) {
        doc.push_undo(kind);
        push_copies(copies, kind);
    }
    void write_both() {
        const int how = pick(4);
        const RECT r = rect();
        const BYTE shade = BYTE(pick(256));
        both([&](mox_file& d) { write(d, how, r, shade); });
    }

    ::testing::AssertionResult play(char letter) {
        switch (letter) {
        case 'S':
        case 'T':
            push(letter == 'T' ? UNDO_LAYER_AND_SELECTION : UNDO_CURRENT_LAYER);
            for (int k = pick(3); k >= 0; k--) write_both();
            break;
        case 'w':
            if (doc.followed_layer() != doc.current_layer_bitmap()) break;
            write_both();
            unstepped++;
            break;
        case 'B': {
            if (doc.followed_layer() != doc.current_layer_bitmap())
                return ::testing::AssertionFailure() << "B needs a change of the followed layer";
            const BYTE shade = BYTE(pick(256));
            both([&](mox_file& d) { write(d, 0, RECT{0, 0, width, height}, shade); });
            doc.settle_changes();
            undo_ring* ring = doc.undo_steps;
            if (ring->oldest == -1) return ::testing::AssertionFailure() << "B needs a step to undo";
            ring->byte_limit = undo_ring_bytes(ring) - undo_step_bytes(&ring->slots[ring->cursor]) / 2;
            break;
        }
        case 'F': {
            const BYTE shade = BYTE(pick(256));
            push(UNDO_CURRENT_LAYER);
            both([&](mox_file& d) {
                if (shade % 2)
                    d.fill_selection(RGB(shade, 9, 200), 0.6f);
                else
                    d.cut(RGB(shade, shade, shade));
            });
            break;
        }
        case 'L':
        case 'P': {
            const int index = letter == 'L' ? (doc.data->current + 1) % doc.data->count : pick(doc.data->count);
            const float opacity = float(pick(100)) / 100.0f;
            const int visible = pick(2);
            push(UNDO_LAYER_ATTRIBUTES);
            both([&](mox_file& d) {
                if (letter == 'L') {
                    d.data->current = index;
                } else {
                    d.data->set_layer_opacity(index, opacity);
                    d.data->set_layer_visible(index, visible);
                }
            });
            break;
        }
        case 'X': {
            const RECT r = rect();
            const bool none = pick(3) == 0;
            push(UNDO_SELECTION);
            both([&](mox_file& d) {
                rgn* region = none ? nullptr : rgn_create_rect(r.left, r.right + 5, r.top, r.bottom + 5);
                d.set_selection(region);
                rgn_free(region);
            });
            break;
        }
        case 'A':
        case 'D':
        case 'M':
        case 'C':
        case '^':
        case 'v':
            push(UNDO_ALL_LAYERS);
            both([&](mox_file& d) {
                mox_file_data* s = d.data;
                if (letter == 'A' && s->count < 6) s->add_layer(false);
                if (letter == 'D') s->delete_current_layer();
                if (letter == 'M') s->merge_down();
                if (letter == 'C') s->clone_layer();
                if (letter == '^') s->move_layer_up();
                if (letter == 'v') s->move_layer_down();
            });
            break;
        case 'Z': {
            const LONG w = width - 20 + pick(40), h = height - 20 + pick(40);
            push(UNDO_CANVAS_SIZE);
            both([&](mox_file& d) { d.resize_canvas(w, h); });
            break;
        }
        case 'U':
        case 'R': {
            const int a = letter == 'U' ? doc.undo() : doc.redo();
            const int b = letter == 'U' ? copies.undo() : copies.redo();
            if (a != b) return ::testing::AssertionFailure() << "the call returned " << a << ", not " << b;
            (letter == 'U' ? undos : redos) += a;
            break;
        }
        default: return ::testing::AssertionFailure() << "no letter " << letter;
        }
        return same_documents(doc, copies);
    }

    ::testing::AssertionResult play(const std::string& script) {
        for (size_t i = 0; i < script.size(); i++)
            if (auto same = play(script[i]); !same) return same << " after letter " << i << " of " << script;
        return ::testing::AssertionSuccess();
    }
};

// Each path of the steps' tiles, scripted: changes finished by undo and by the next push,
// writes with no step before a redo and before an undo, the layer the watch follows changing
// (a new layer, another layer chosen, a merge that writes the layer below), canvas sizes.
TEST(UndoTiles, RestoreWhatWholeCopiesRestored) {
    bound_shell shell;
    const char* scripts[] = {
        "SURSUURR",        "SSSUUURRR",     "SUwR",          "SUwRUU",      "SwUwRwUR",   "SUUwRR",
        "ASUURR",          "ALSLSUUUURRRR", "LSUMURS",       "SMUUURRR",    "CSUUURRR",   "S^SvUUUURRRR",
        "SDUUURRRS",       "XTUUURR",       "FSFUUURRR",     "SZSUUUURRRR", "SSZUwRRSUU", "PSPSUUUURRRR",
        "SSSSSSSUUUUUUUU", "SUUwSUU",       "ALSMSUUUUURRR", "TwwUwRwU",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        undo_script run(7);
        EXPECT_TRUE(run.play(script));
    }
}

// A long seeded run of all the letters, the same comparison after each.
TEST(UndoTiles, LongRunRestoresWhatWholeCopiesRestored) {
    bound_shell shell;
    undo_script run(20261218);
    const std::string letters = "SSSSTwwFLPXADMC^vZUUUURRRR";
    std::string script;
    for (int i = 0; i < 800; i++) script += letters[size_t(run.pick(int(letters.size())))];
    EXPECT_TRUE(run.play(script));
    // The run reaches every path often.
    EXPECT_GT(run.undos, 100) << run.redos << " redos";
    EXPECT_GT(run.redos, 15);
    EXPECT_GT(run.unstepped, 10);
}

// At the memory bound, redo first finishes the changes made since undo last looked, which may
// drop the oldest steps to make room. When the step dropped is the one undo would take next,
// redo still redoes the next step, as whole copies do; when nothing is left to redo, it says so
// and changes nothing. The modified mark follows what it did.
TEST(UndoTiles, RedoAtTheMemoryBoundRedoesARealStepOrNothing) {
    bound_shell shell;
    for (const char* script : {"SSUB", "SSSUUB", "SSLUUB", "TSUB"}) {
        SCOPED_TRACE(script);
        undo_script run(11);
        ASSERT_TRUE(run.play(script));
        run.doc.modified = run.copies.modified = 0;
        EXPECT_TRUE(run.play("R"));
        EXPECT_EQ(run.doc.modified, 1);
        EXPECT_TRUE(run.play("U"));
    }
    for (const char* script : {"SSUB", "SSSUUB"}) {
        SCOPED_TRACE(std::string(script) + ", no room at all");
        undo_script run(11);
        ASSERT_TRUE(run.play(script));
        run.doc.undo_steps->byte_limit = 1;
        run.doc.modified = 0;
        EXPECT_EQ(run.doc.redo(), 0);
        EXPECT_EQ(run.doc.modified, 0);
        EXPECT_TRUE(same_documents(run.doc, run.copies));
    }
}

// The first short stroke on a 4000 x 4000 layer, and going back and forth between the opaque
// bottom layer and a layer with alpha, stroke after stroke: undo keeps no copy of a layer it
// follows, only the tiles the strokes touch. Measured by the image core's count of live bytes.
TEST(UndoTiles, FollowingALayerCostsWhatItsChangesTouch) {
    bound_shell shell;
    // The checks would copy and compare 64 MB at every switch; the other tests run them.
    struct without_checks {
        without_checks() { undo_watch_set_checks(false); }
        ~without_checks() { undo_watch_set_checks(true); }
    } quick;
    constexpr int64_t megabyte = 1024 * 1024;
    mox_file doc;
    doc.init();
    ASSERT_EQ(doc.new_document(4000, 4000), 1);
    ASSERT_EQ(doc.data->add_layer(true), 1);
    doc.data->current = 0;
    doc.reset_history();
    int64_t before = mem_live_bytes();
    mem_reset_peak();
    ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
    short_stroke(doc, 1000);
    ASSERT_EQ(doc.push_undo(UNDO_SELECTION), 1); // the stroke is finished: its tiles go to its step
    EXPECT_GT(mem_live_bytes(), before);
    EXPECT_LT(mem_live_bytes() - before, megabyte) << "the first stroke";
    EXPECT_LT(mem_peak_bytes() - before, megabyte) << "the first stroke at its worst";
    // One stroke on the layer with alpha, then the switches alone: each push follows the layer.
    auto choose = [&](int index) {
        ASSERT_EQ(doc.push_undo(UNDO_LAYER_ATTRIBUTES), 1);
        doc.data->current = index;
        ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
    };
    choose(1);
    short_stroke(doc, 1000);
    choose(0);
    ASSERT_EQ(doc.followed_layer(), doc.current_layer_bitmap());
    before = mem_live_bytes();
    mem_reset_peak();
    for (int i = 1; i <= 20; i++) choose(i % 2);
    EXPECT_LT(mem_peak_bytes() - before, megabyte) << "twenty switches";
}

// A writer that changes pixels without naming them first (layer_bitmap_will_write) would take
// them out of undo's reach: the build with checks stops at the next look and says why.
TEST(UndoTilesDeathTest, AWriterThatSkipsTheGuardIsCaught) {
    if (!undo_watch_checks_built()) GTEST_SKIP() << "this build does not check undo's looks";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            bound_shell shell;
            mox_file doc;
            doc.init();
            doc.new_document(200, 150);
            doc.push_undo(UNDO_CURRENT_LAYER);
            dib_pixel_ptr(doc.current_layer_bitmap()->image, 130, 70)[1] = 7;
            doc.push_undo(UNDO_CURRENT_LAYER);
        },
        "changed in a tile it did not save");
}

// A short stroke on a 4000 x 4000 layer: its step keeps well under a megabyte, where a copy of
// the layer took 64 MB; adding a layer to 19 layers keeps no copy of them. Measured by the
// image core's count of live bytes.
TEST(UndoTiles, StepsHoldWhatTheirChangeReplaced) {
    bound_shell shell;
    {
        mox_file doc;
        doc.init();
        ASSERT_EQ(doc.new_document(4000, 4000), 1);
        ASSERT_EQ(doc.data->add_layer(true), 1);
        auto stroke = [&](LONG x) { short_stroke(doc, x); };
        // Each step holds only the tiles its stroke touched.
        ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
        stroke(1000);
        layer_bitmap* layer = doc.current_layer_bitmap();
        const bitmap_ptr painted(layer_bitmap_clone(layer));
        const int64_t before = mem_live_bytes();
        ASSERT_EQ(doc.push_undo(UNDO_CURRENT_LAYER), 1);
        stroke(1900);
        const int64_t before_copy = mem_live_bytes();
        const bitmap_ptr twice(layer_bitmap_clone(layer));
        const int64_t copy = mem_live_bytes() - before_copy;
        ASSERT_EQ(doc.undo(), 1);
        const int64_t held = mem_live_bytes() - copy - before;
        EXPECT_GT(held, 0);
        EXPECT_LT(held, 256 * 1024) << "the step of one short stroke";
        EXPECT_TRUE(same_layer(layer, painted.get()));
        ASSERT_EQ(doc.redo(), 1);
        EXPECT_TRUE(same_layer(layer, twice.get()));
    }
    {
        // Nineteen layers of a size that keeps the test's memory modest: what they hold is what
        // counts, not their size.
        constexpr LONG side = 1024;
        mox_file doc;
        doc.init();
        ASSERT_EQ(doc.new_document(side, side), 1);
        for (int i = 1; i < 19; i++) ASSERT_EQ(doc.data->add_layer(true), 1);
        doc.data->current = 9;
        ASSERT_EQ(doc.push_undo(UNDO_SELECTION), 1); // undo follows the current layer
        const int64_t layer = int64_t(side) * side * 4;
        const int64_t before = mem_live_bytes();
        ASSERT_EQ(doc.push_undo(UNDO_ALL_LAYERS), 1);
        EXPECT_LT(mem_live_bytes() - before, 64 * 1024) << "the step of the whole stack";
        ASSERT_EQ(doc.data->add_layer(false), 1);
        const int64_t added = mem_live_bytes() - before;
        EXPECT_GT(added, layer);
        EXPECT_LT(added, layer + layer / 8) << "the new layer alone";
        ASSERT_EQ(doc.undo(), 1);
        EXPECT_EQ(doc.data->count, 19);
        // The ring now holds only the layer it took away.
        EXPECT_GT(undo_ring_bytes(doc.undo_steps), uint64_t(layer));
        EXPECT_LT(undo_ring_bytes(doc.undo_steps), uint64_t(layer + layer / 8));
        ASSERT_EQ(doc.redo(), 1);
        EXPECT_EQ(doc.data->count, 20);
        EXPECT_LT(undo_ring_bytes(doc.undo_steps), 64u * 1024u);
    }
}

} // namespace

// Players: strokes recorded as a page paints them replay to the same pixels, actions recorded on
// one picture size land centred on another, playing from the middle of a stroke starts at its
// down record, and the records' colours (not the current ones) are used.
#include "macro/macro_player.h"

#include "macro_records/macro_recorder.h"
#include "paint/effects/fill.h"
#include "paint/pen/pen_engine.h"
#include "shell/startup/parameter_store.h"
#include "tests/macro/macro_fixture.h"

#include <cstring>

namespace {

using namespace macro_test;

// Flattens a layer into one string, four bytes a pixel, row by row from the top. Reading through
// the pixel accessor keeps the comparison independent of how the layer stores its rows; a 200 x
// 150 layer gives 120000 bytes.
std::string layer_bytes(const layer_bitmap* layer) {
    std::string bytes;
    for (LONG y = 0; y < layer->height; y++)
        for (LONG x = 0; x < layer->width; x++) {
            BYTE rgba[4] = {};
            layer_bitmap_get_pixel(layer, x, y, rgba);
            bytes.append(reinterpret_cast<const char*>(rgba), 4);
        }
    return bytes;
}

// Plays every record from the first as the panel does (one a tick); the number of steps taken.
int play_all(mox_macro_data* store, int limit = 1000000) {
    store->go_home();
    int steps = 0;
    // The position can move backwards as well as forwards, because playing a record inside a
    // stroke may send it back to the stroke's down record. The limit bounds the loop should that
    // keep happening.
    while (store->position < store->count && steps < limit) {
        macro_play_current(store, nullptr);
        // Playing leaves the position on the record it played, so the caller steps on. After a
        // jump back to a down record this leads to the record just after that one.
        store->position++;
        // The virtual clock moves by 10 a record, the same step the slider test below takes
        // between its segments, so a pen that depends on time sees the same intervals.
        platform_clock_advance(10);
        steps++;
    }
    // Dropped after the loop and not inside it, so that what the store holds for playing lasts
    // from a stroke's down record through its moves to its up record.
    store->drop_player();
    return steps;
}

// The recorder and the tests share the global g_params, so each test starts from the same colours
// and full opacity, and the previous values come back afterwards whatever the test changed.
class MacroPlayers : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_params;
        g_params.fore_colour.colour = 0x002040C0;
        g_params.back_colour.colour = 0x00FFFFFF;
        g_params.opacity = 1.0f;
    }
    void TearDown() override { g_params = saved; }
    app_parameters saved{};
    stock_resources resources;
};

// Recording happens in an inner scope, so its document and pen engine are gone before the replay
// starts on a fresh white document. The pixels can then come only from the records.
TEST_F(MacroPlayers, TwoStrokesWithDifferentPensReplayToTheSamePixels) {
    std::string recorded;
    std::unique_ptr<mox_macro_data> macro;
    {
        macro_doc m(200, 150);
        ASSERT_TRUE(m.ready());
        m.record();
        // Both the recording and the replay start the clock at 5000, so that timing cannot make
        // the two pictures differ.
        platform_clock_set_virtual(5000);
        mox_pen_engine engine;
        std::vector<stroke_point> first, second;
        for (int i = 0; i < 20; i++) first.push_back({20 + 8 * i, 30 + 3 * i, 0.3f + 0.03f * i});
        for (int i = 0; i < 20; i++) second.push_back({30 + 7 * i, 120 - 4 * i, 0.9f - 0.02f * i});
        paint_and_record(m, engine, 44, 2.5f, first);
        // The colour changes between the strokes and stays changed during the replay, so the first
        // stroke matches only if its colour comes from its records.
        g_params.fore_colour.colour = 0x00108020;
        paint_and_record(m, engine, 2, 18.0f, second);
        recorded = layer_bytes(m.doc.current_layer_bitmap());
        m.record(false);
        // Each stroke of 20 points leaves 21 records, hence 42 for the two.
        EXPECT_EQ(m.store->count, 42);
        macro = std::move(m.store);
        // The store outlives the document it points to, so the pointer is cleared before the
        // document is destroyed and set again once the second one exists.
        macro->document = nullptr;
    }
    macro_doc p(200, 150);
    ASSERT_TRUE(p.ready());
    p.store = std::move(macro);
    p.store->document = &p.doc;
    platform_clock_set_virtual(5000);
    EXPECT_EQ(play_all(p.store.get()), 42);
    EXPECT_EQ(layer_bytes(p.doc.current_layer_bitmap()), recorded);
    // Guards against a false match in which neither the recording nor the replay drew anything.
    EXPECT_NE(layer_bytes(p.doc.current_layer_bitmap()), std::string(200 * 150 * 4, '\xFF'));
}

TEST_F(MacroPlayers, AStrokeReplaysAtTheSizeItsPageSetFromTheSlider) {
    // A page sets the size from its slider and records the size the pen took; a size turned
    // into a slider value and back can land a step lower (16 becomes 14 for this textured tip)
    // or a rounding step away (the raster brush).
    struct pen_case {
        int key;
        float slider;
    };
    for (const pen_case c : {pen_case{12, 0.31f}, pen_case{47, 0.37f}, pen_case{4, 0.77f}}) {
        std::string recorded;
        std::unique_ptr<mox_macro_data> macro;
        {
            macro_doc m(120, 90);
            ASSERT_TRUE(m.ready());
            m.record();
            platform_clock_set_virtual(7000);
            mox_pen_engine engine;
            ASSERT_TRUE(engine.select_pen(c.key, 0));
            engine.set_size(c.slider);
            // Taken after set_size, so the records carry the size the pen settled on and not the
            // slider value.
            const float size = engine.size;
            layer_bitmap* layer = m.doc.current_layer_bitmap();
            engine.begin_stroke(layer, 10, 10, 0, 1.0f);
            macro_record_engine(m.store.get(), MACRO_PEN_DOWN, 10, 10, 1.0f, 0, 0, 0, c.key, 0, size, 0);
            for (int i = 1; i < 12; i++) {
                platform_clock_advance(10);
                RECT dirty;
                engine.stroke_segment(0, layer, float(10 + 8 * i), float(10 + 6 * i), 0x00402010, 1.0f, 1.0f, 0, 0,
                                      nullptr, nullptr, &dirty);
                macro_record_engine(m.store.get(), MACRO_PEN_MOVE, 10 + 8 * i, 10 + 6 * i, 1.0f, 0, 0, 0, c.key, 0,
                                    size, 0);
            }
            engine.end_stroke();
            macro_record_engine(m.store.get(), MACRO_PEN_UP, 98, 76, 1.0f, 0, 0, 0, c.key, 0, size, 0);
            recorded = layer_bytes(layer);
            macro = std::move(m.store);
        }
        macro_doc p(120, 90);
        ASSERT_TRUE(p.ready());
        p.store = std::move(macro);
        p.store->document = &p.doc;
        // The store was moved out while still recording; this puts it into the playing state.
        p.store->recording = 0;
        // The segments above were painted with a colour passed straight to the engine, not the one
        // in g_params, so every record is given that colour before the replay.
        for (int i = 0; i < p.store->count; i++) p.store->records[i].set_u32(macro_at::fore_colour, 0x00402010);
        platform_clock_set_virtual(7000);
        play_all(p.store.get());
        EXPECT_EQ(layer_bytes(p.doc.current_layer_bitmap()), recorded) << "pen " << c.key;
    }
}

TEST_F(MacroPlayers, ActionsRecordedOnOneSizeLandCentredOnAnother) {
    // A flood fill of a framed square recorded on 400 x 300, played on 600 x 500: the point
    // moves by 100 and 100; the drag vector does not.
    struct size_case {
        LONG width, height, shift;
    };
    // One shift serves both axes because width and height differ by the same amount: 600 - 400 and
    // 500 - 300 both halve to 100, 300 - 400 and 200 - 300 both to -50, which puts the fill point
    // at 150, 100.
    for (const size_case c : {size_case{600, 500, 100}, size_case{400, 300, 0}, size_case{300, 200, -50}}) {
        macro_doc m(c.width, c.height);
        ASSERT_TRUE(m.ready());
        macro_record& r = m.store->records[0];
        r.clear();
        r.set_u8(macro_at::kind, MACRO_KIND_FILL);
        r.set_u8(macro_at::sub_kind, FILL_FLOOD_GRADIENT);
        r.set_i16(macro_at::doc_width, 400);
        r.set_i16(macro_at::doc_height, 300);
        r.set_u32(macro_at::fore_colour, 0x000000FF);
        r.set_u32(macro_at::back_colour, 0x00FF0000);
        r.set_f32(macro_at::opacity, 1.0f);
        r.set_i32(macro_at::x, 200);
        r.set_i32(macro_at::y, 150);
        r.set_i32(macro_at::fill_dx, 40);
        r.set_i32(macro_at::fill_dy, 10);
        r.set_f32(macro_at::fill_strength, 1.0f);
        r.set_i32(macro_at::fill_texture, -1);
        m.store->count = 1;
        // The same fill made directly at the shifted point is the oracle.
        layer_bitmap* expected = layer_bitmap_clone(m.doc.current_layer_bitmap());
        RECT dirty;
        ASSERT_EQ(fill_apply(expected, FILL_FLOOD_GRADIENT, 200 + c.shift, 150 + c.shift, 40, 10, 0x000000FF,
                             0x00FF0000, 1.0f, 1.0f, nullptr, nullptr, 0, &dirty),
                  1);
        play_all(m.store.get());
        EXPECT_EQ(layer_bytes(m.doc.current_layer_bitmap()), layer_bytes(expected)) << c.width;
        layer_bitmap_free(expected);
    }
}

TEST_F(MacroPlayers, TheShiftHalvesTheDifferenceTowardZero) {
    macro_doc m(400, 300);
    ASSERT_TRUE(m.ready());
    mox_macro_one player(m.store.get());
    macro_record r{};
    const struct {
        int16_t recorded;
        LONG expected;
    } cases[] = {{401, 10}, {402, 9}, {399, 10}, {398, 11}, {0, 210}, {-32768, 10 + 16584}};
    // The document is 400 wide. A recorded width of 401 gives -1 / 2 = 0 and leaves 10, where
    // rounding down would give 9; 402 gives -1 and so 9. The lowest 16-bit value gives 33168 / 2 =
    // 16584, so the difference has to be taken in a wider type.
    for (const auto& c : cases) {
        r.set_i16(macro_at::doc_width, c.recorded);
        EXPECT_EQ(player.shift_x(&r, 10), c.expected) << c.recorded;
    }
    r.set_i16(macro_at::doc_height, 300);
    // Equal heights give a shift of 0, so even the largest coordinate passes through unchanged.
    EXPECT_EQ(player.shift_y(&r, INT32_MAX), INT32_MAX);
}

TEST_F(MacroPlayers, PlayingFromTheMiddleOfAStrokeStartsAtItsDownRecord) {
    macro_doc m(100, 100);
    ASSERT_TRUE(m.ready());
    m.record();
    macro_record_fill(m.store.get(), FILL_FLOOD, 1, 1, 0, 0, 0, 1.0f, -1);
    for (int sub : {MACRO_PEN_DOWN, MACRO_PEN_MOVE, MACRO_PEN_MOVE, MACRO_PEN_MOVE, MACRO_PEN_UP})
        macro_record_engine(m.store.get(), sub, 10 + sub, 20, 0.5f, 1, 0, 0, 44, 0, 2.0f, 0);
    m.record(false);
    // Record 0 is the fill, 1 the down, 2 to 4 the moves and 5 the up, so position 3 is in the
    // middle of the stroke.
    m.store->set_position(3);
    macro_play_current(m.store.get(), nullptr);
    EXPECT_EQ(m.store->position, 1);
    // A move with records of another kind before its down plays where it is.
    m.store->set_position(0);
    // With its down turned into a move, the search back from record 2 meets a move at 1 and then
    // the fill at 0, and finds no start for the stroke.
    m.store->records[1].set_u8(macro_at::sub_kind, MACRO_PEN_MOVE);
    m.store->set_position(2);
    macro_play_current(m.store.get(), nullptr);
    EXPECT_EQ(m.store->position, 2);
}

TEST_F(MacroPlayers, AReplacedColourRecordUsesTheRecordedColours) {
    macro_doc m(40, 30);
    ASSERT_TRUE(m.ready());
    layer_bitmap* layer = m.doc.current_layer_bitmap();
    layer_bitmap_clear(layer, 0xFF, 0, 0); // red everywhere
    m.record();
    g_params.fore_colour.colour = 0x000000FF; // red as the key
    g_params.back_colour.colour = 0x0000FF00; // green as the replacement
    macro_record_adjust(m.store.get(), 5, 10, 0, 0);
    m.record(false);
    // Blue and black are now current. Playing with these would look for blue, find none and leave
    // the layer red.
    g_params.fore_colour.colour = 0x00FF0000;
    g_params.back_colour.colour = 0x00000000;
    play_all(m.store.get());
    BYTE rgba[4];
    layer_bitmap_get_pixel(layer, 5, 5, rgba);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 0xFF);
    EXPECT_EQ(rgba[2], 0);
}

TEST_F(MacroPlayers, AGradientOfOneStepMapsThatLevelToBlack) {
    macro_doc m(40, 30);
    ASSERT_TRUE(m.ready());
    layer_bitmap* layer = m.doc.current_layer_bitmap();
    layer_bitmap_clear(layer, 100, 50, 20);
    // Covers x from 0 to 19, so the pixel read at x = 5 has level 120 and the one at x = 30 keeps
    // level 100.
    layer_bitmap_fill_colour(layer, 120, 50, 20, 1.0f, 20, 30); // left half: largest channel 120
    m.record();
    // Start and end are both 100, so the range holds a single level: the right half matches it and
    // turns black, the left half lies outside and keeps its red of 120.
    macro_record_gradient(m.store.get(), 100, 100, 0);
    m.record(false);
    play_all(m.store.get());
    BYTE left[4], right[4];
    layer_bitmap_get_pixel(layer, 5, 5, left);
    layer_bitmap_get_pixel(layer, 30, 5, right);
    EXPECT_EQ(left[0], 120);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[1], 0);
    EXPECT_EQ(right[2], 0);
}

TEST_F(MacroPlayers, ARoundedRectangleIsDrawnWithItsSmallestSizes) {
    macro_doc m(80, 80);
    ASSERT_TRUE(m.ready());
    macro_record& r = m.store->records[0];
    r.clear();
    r.set_u8(macro_at::kind, MACRO_KIND_DRAW);
    r.set_u8(macro_at::sub_kind, MACRO_DRAW_ROUND_RECT);
    r.set_i16(macro_at::doc_width, 80);
    r.set_i16(macro_at::doc_height, 80);
    r.set_f32(macro_at::opacity, 1.0f);
    // The pairs are the position 40, 40, the size 3 x 10 and the corner values 9 and 0. The direct
    // call below expects them drawn as 4 x 10 with a corner of 2.
    const int16_t xs[3] = {40, 3, 9}, ys[3] = {40, 10, 0};
    for (int i = 0; i < 3; i++) {
        // The coordinates are 16-bit values packed together, so entry i lies 2 * i bytes after the
        // first.
        r.set_i16(macro_at::draw_xs + 2 * i, xs[i]);
        r.set_i16(macro_at::draw_ys + 2 * i, ys[i]);
    }
    r.set_i32(macro_at::draw_count, 3);
    r.set_i32(macro_at::draw_pen_key, 2);
    r.set_i32(macro_at::draw_width, 1);
    m.store->count = 1;
    layer_bitmap* expected = layer_bitmap_clone(m.doc.current_layer_bitmap());
    // A separate engine draws the expected shape, with the pen key 2 and width 1 that the record
    // holds, so no pen state is shared with the replay.
    mox_pen_engine engine;
    engine.select_pen(2, 0);
    engine.set_size_px(1.0f);
    RECT dirty;
    pen_stroke_round_rect(0, 1, &engine, expected, 40, 40, 4, 10, 2, 1.0f, nullptr, nullptr, &dirty);
    play_all(m.store.get());
    EXPECT_EQ(layer_bytes(m.doc.current_layer_bitmap()), layer_bytes(expected));
    // A layer left white by both ways of drawing would also compare equal, so the expected one
    // must show some ink.
    EXPECT_NE(layer_bytes(expected), std::string(80 * 80 * 4, '\xFF'));
    layer_bitmap_free(expected);
}

} // namespace

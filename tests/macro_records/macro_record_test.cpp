// Recording: what each recorder stores, when it stores nothing, how pen moves on one point are
// kept as one record, the store's limits and position, and every field checked by the python
// reader written from the record layout.
#include "image/drawing/trace_points.h"
#include "macro/macro_player.h"
#include "macro_records/macro_recorder.h"
#include "shell/startup/parameter_store.h"
#include "tests/macro/macro_fixture.h"
#include "tests/macro/mxm_reader.h"

#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace macro_test;

// Calls each recorder directly on the store of a 400 by 300 document and inspects what lands
// there. The fixture switches recording on and fixes the colours and opacity in g_params, which
// the recorders copy into their records. A recorder returns 1 when the action was stored and 0
// when it was not, and tests then read count, position and raw fields at the macro_at offsets.
// Later tests move the position, truncate and record again, and the last one saves a store and
// compares what a separate reader finds in the file.
class MacroRecording : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.ready());
        m.record();
        // The copy has to be taken before the three writes below, or TearDown would put the test
        // values back instead of the earlier ones.
        saved_params = g_params;
        g_params.fore_colour.colour = 0x00123456;
        g_params.back_colour.colour = 0x00ABCDEF;
        // 0.75 has an exact float value, so the saved opacity can be compared as the text "0.75"
        // in the layout test.
        g_params.opacity = 0.75f;
    }
    // g_params is global and outlives the fixture, so changed colours would otherwise leak into
    // later tests of the same process.
    void TearDown() override { g_params = saved_params; }

    // Width and height differ so that a record with the two swapped would fail the layout test.
    macro_doc m{400, 300};
    app_parameters saved_params{};
    temp_folder folder;
};

TEST_F(MacroRecording, APenHeldStillLeavesOneMoveRecordWithTheLastValues) {
    mox_macro_data* s = m.store.get();
    EXPECT_EQ(macro_record_engine(s, MACRO_PEN_DOWN, 10, 20, 0.1f, 1, 0, 1, 40, 0, 8.0f, 0), 1);
    // Each move returns 1 although only the first adds a record; the others overwrite it. The last
    // pass has i = 4, which leaves pressure 0.2 + 0.4 = 0.6, event index 4 and size 8 + 4 = 12.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(macro_record_engine(s, MACRO_PEN_MOVE, 11, 21, 0.2f + 0.1f * i, 1, i, 5, 40, 0, 8.0f + i, 0), 1);
    EXPECT_EQ(macro_record_engine(s, MACRO_PEN_UP, 11, 21, 0.0f, 1, 0, 1, 40, 0, 12.0f, 0), 1);
    ASSERT_EQ(s->count, 3);
    // While recording, the position is the index of the newest record, so three records give 2.
    EXPECT_EQ(s->position, 2);
    const macro_record& move = s->records[1];
    EXPECT_EQ(move.sub_kind(), MACRO_PEN_MOVE);
    EXPECT_FLOAT_EQ(move.f32(macro_at::pressure), 0.6f);
    EXPECT_EQ(move.i32(macro_at::event_index), 4);
    EXPECT_FLOAT_EQ(move.f32(macro_at::size), 12.0f);
}

TEST_F(MacroRecording, MovesOnOnePointWithADownBetweenAreKeptApart) {
    mox_macro_data* s = m.store.get();
    macro_record_engine(s, MACRO_PEN_DOWN, 5, 5, 0.5f, 0, 0, 0, 40, 0, 4.0f, 0);
    macro_record_engine(s, MACRO_PEN_MOVE, 6, 6, 0.5f, 0, 0, 0, 40, 0, 4.0f, 0);
    macro_record_engine(s, MACRO_PEN_DOWN, 6, 6, 0.5f, 0, 0, 0, 40, 0, 4.0f, 0);
    // This move has the same arguments as the one two calls earlier. Only the down between them
    // stops it from being merged, so the count reaches 4 rather than 3.
    macro_record_engine(s, MACRO_PEN_MOVE, 6, 6, 0.5f, 0, 0, 0, 40, 0, 4.0f, 0);
    EXPECT_EQ(s->count, 4);
    // An eraser move on the pen's last point is a record of its own kind.
    macro_record_rub(s, MACRO_PEN_MOVE, 6, 6, 0.5f, 0, 0, 0, 2, 4.0f);
    EXPECT_EQ(s->count, 5);
}

// The eraser call takes no colour, erasing flag or texture. The record gets white as foreground in
// place of the 0x123456 set in g_params, while the background still comes from g_params.
TEST_F(MacroRecording, TheEraserIsRecordedInWhiteWhateverTheColour) {
    EXPECT_EQ(macro_record_rub(m.store.get(), MACRO_PEN_DOWN, 3, 4, 0.5f, 1, 0, 1, 2, 9.0f), 1);
    const macro_record& r = m.store->records[0];
    EXPECT_EQ(r.kind(), MACRO_KIND_RUB);
    EXPECT_EQ(r.u32(macro_at::fore_colour), 0x00FFFFFFu);
    EXPECT_EQ(r.u32(macro_at::back_colour), 0x00ABCDEFu);
    EXPECT_EQ(r.i32(macro_at::erasing), 1);
    EXPECT_EQ(r.i32(macro_at::texture), 0);
}

TEST_F(MacroRecording, NothingIsStoredWhileNotRecordingOrWithoutAStore) {
    m.record(false);
    EXPECT_EQ(macro_record_engine(m.store.get(), MACRO_PEN_DOWN, 1, 1, 1, 0, 0, 0, 40, 0, 4, 0), 0);
    EXPECT_EQ(macro_record_fill(m.store.get(), 1, 1, 1, 0, 0, 10, 1.0f, -1), 0);
    EXPECT_EQ(macro_record_adjust(m.store.get(), 8, 0, 0, 0), 0);
    EXPECT_EQ(m.store->count, 0);
    // A null store has to be turned down before any of its fields is read; the result is the same
    // 0 as when recording is off.
    EXPECT_EQ(macro_record_engine(nullptr, MACRO_PEN_DOWN, 1, 1, 1, 0, 0, 0, 40, 0, 4, 0), 0);
    EXPECT_EQ(macro_record_filter(nullptr, 9, 1), 0);
    // Without a macro panel there is no store.
    EXPECT_EQ(get_macro_data(), nullptr);
}

TEST_F(MacroRecording, AFullStoreTakesItsLastRecordAndIgnoresTheRest) {
    mox_macro_data* s = m.store.get();
    // Sets the store to one below full without making the records. The position is moved along
    // with the count to keep it on the last record, as after real recording.
    s->count = MACRO_MAX_RECORDS - 1;
    s->position = s->count - 1;
    EXPECT_EQ(macro_record_filter(s, 9, 1), 1);
    EXPECT_EQ(s->count, MACRO_MAX_RECORDS);
    // A full store refuses the record and leaves the count alone; it neither overwrites the last
    // record nor drops the oldest.
    EXPECT_EQ(macro_record_filter(s, 9, 1), 0);
    EXPECT_EQ(macro_record_engine(s, MACRO_PEN_DOWN, 1, 1, 1, 0, 0, 0, 40, 0, 4, 0), 0);
    EXPECT_EQ(s->count, MACRO_MAX_RECORDS);
}

// A draw record holds at most 43 points. A longer shape is refused whole with 0, not cut short, so
// the three accepted calls are the only records at the end.
TEST_F(MacroRecording, ShapesAreRecordedUpToTheirArraysAndNoFurther) {
    mox_macro_data* s = m.store.get();
    dib_smart_ipoint line;
    // Point i is (i, 2i) in the picture, passed in as screen coordinates. The recorder maps it
    // back, so the last point, i = 42, must be stored as 42 and 84.
    for (int i = 0; i < 43; i++) line.add(m.screen_x(i, 2 * i), m.screen_y(i, 2 * i));
    EXPECT_EQ(macro_record_polyline(s, &line, 40, 3, 0), 1);
    line.add(m.screen_x(50, 50), m.screen_y(50, 50));
    EXPECT_EQ(macro_record_polyline(s, &line, 40, 3, 0), 0);
    // Two values per point with room for 44 points, so the same buffer serves the refused call and
    // the accepted one.
    std::vector<int32_t> points(2 * 44);
    EXPECT_EQ(macro_record_draw(s, MACRO_DRAW_BEZIER, points.data(), 44, 40, 3, 0), 0);
    EXPECT_EQ(macro_record_draw(s, MACRO_DRAW_BEZIER, points.data(), 43, 40, 3, 0), 1);
    // Each segment takes four values, its two end points. 22 segments would need 44 points and are
    // refused, while 21 need 42 and fit.
    std::vector<int32_t> segments(4 * 22);
    EXPECT_EQ(macro_record_segments(s, segments.data(), 22, 40, 3, 0), 0);
    EXPECT_EQ(macro_record_segments(s, segments.data(), 21, 40, 3, 0), 1);
    ASSERT_EQ(s->count, 3);
    const macro_record& poly = s->records[0];
    EXPECT_EQ(poly.i32(macro_at::draw_count), 43);
    // The coordinates are 16-bit values in two separate arrays, so entry 42 lies 2 * 42 bytes
    // after the start of its array.
    EXPECT_EQ(poly.i16(macro_at::draw_xs + 2 * 42), 42);
    EXPECT_EQ(poly.i16(macro_at::draw_ys + 2 * 42), 84);
    EXPECT_EQ(s->records[2].i32(macro_at::draw_count), 42);
}

TEST_F(MacroRecording, TextStampsAndLengthsAreRecordedOnlyOnAPlainView) {
    mox_macro_data* s = m.store.get();
    // Only the first pair is a screen point; 30 and 20 are lengths. They are stored unmapped,
    // which is why such shapes are refused when the view is zoomed or rotated.
    const int32_t ellipse[4] = {m.screen_x(100, 100), m.screen_y(100, 100), 30, 20};
    const int32_t line[4] = {m.screen_x(10, 10), m.screen_y(10, 10), m.screen_x(60, 40), m.screen_y(60, 40)};
    m.doc.view->zoom = 2;
    EXPECT_EQ(macro_record_font(s, 10, 10, "Hi", "Sans", 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(macro_record_girl(s, 10, 10, 1, 0, 0, 0), 0);
    EXPECT_EQ(macro_record_draw(s, MACRO_DRAW_ELLIPSE, ellipse, 2, 40, 3, 0), 0);
    EXPECT_EQ(macro_record_draw(s, MACRO_DRAW_ROUND_RECT, ellipse, 2, 40, 3, 0), 0);
    m.doc.view->zoom = 1;
    // The zoom is back at 1 here, so the refusal that follows comes from the rotation alone.
    m.doc.view->rotation_degrees = 30;
    EXPECT_EQ(macro_record_font(s, 10, 10, "Hi", "Sans", 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    // Lines are recorded on any view, with their points mapped through it.
    const int32_t rotated[4] = {m.screen_x(10, 10), m.screen_y(10, 10), m.screen_x(60, 40), m.screen_y(60, 40)};
    EXPECT_EQ(macro_record_draw(s, MACRO_DRAW_POLYLINE, rotated, 2, 40, 3, 0), 1);
    m.doc.view->rotation_degrees = 0;
    // These points were computed before the view was changed, so they fit only now that zoom and
    // rotation are back to 1 and 0.
    EXPECT_EQ(macro_record_draw(s, MACRO_DRAW_POLYLINE, line, 2, 40, 3, 0), 1);
    EXPECT_EQ(macro_record_draw(s, MACRO_DRAW_ELLIPSE, ellipse, 2, 40, 3, 0), 1);
    ASSERT_EQ(s->count, 3);
    for (int i = 0; i < 2; i++) {
        const macro_record& r = s->records[i];
        // The rotated line goes from whole screen pixels back to whole picture pixels, and
        // rounding may move a coordinate by one.
        EXPECT_NEAR(r.i16(macro_at::draw_xs), 10, 1) << i;
        EXPECT_NEAR(r.i16(macro_at::draw_ys), 10, 1) << i;
        EXPECT_NEAR(r.i16(macro_at::draw_xs + 2), 60, 1) << i;
        EXPECT_NEAR(r.i16(macro_at::draw_ys + 2), 40, 1) << i;
    }
    const macro_record& e = s->records[2];
    EXPECT_EQ(e.i16(macro_at::draw_xs), 100);
    EXPECT_EQ(e.i16(macro_at::draw_ys), 100);
    EXPECT_EQ(e.i16(macro_at::draw_xs + 2), 30);
    EXPECT_EQ(e.i16(macro_at::draw_ys + 2), 20);
}

TEST_F(MacroRecording, PositionOperationsKeepThePositionInsideTheRecords) {
    mox_macro_data* s = m.store.get();
    for (int i = 0; i < 5; i++) macro_record_filter(s, 9, 1);
    m.record(false);
    struct step {
        const char* what;
        void (*run)(mox_macro_data*);
        int count, position;
    };
    // The steps build on each other, each starting from the state the one before left. Positions
    // outside the records are clamped: 99 becomes 4 and -3 becomes 0. Truncating at 2 keeps
    // records 0 and 1 and puts the position on 1. An empty store has position 0, never -1.
    const step steps[] = {
        {"end", [](mox_macro_data* d) { d->go_end(); }, 5, 4},
        {"slider far right", [](mox_macro_data* d) { d->set_position(99); }, 5, 4},
        {"slider far left", [](mox_macro_data* d) { d->set_position(-3); }, 5, 0},
        {"slider 2", [](mox_macro_data* d) { d->set_position(2); }, 5, 2},
        {"truncate at 2", [](mox_macro_data* d) { d->truncate_at_position(); }, 2, 1},
        {"home", [](mox_macro_data* d) { d->go_home(); }, 2, 0},
        {"truncate at 0", [](mox_macro_data* d) { d->truncate_at_position(); }, 0, 0},
        {"end of nothing", [](mox_macro_data* d) { d->go_end(); }, 0, 0},
    };
    for (const step& st : steps) {
        st.run(s);
        EXPECT_EQ(s->count, st.count) << st.what;
        EXPECT_EQ(s->position, st.position) << st.what;
    }
}

// Record, stop, record again: the new actions follow every kept one, after a stop and after a
// full playback; a position moved back by the user (or by a playback stopped midway) still
// discards the records from there on.
TEST_F(MacroRecording, RecordingAgainAppendsUnlessThePositionWasMovedBack) {
    mox_macro_data* s = m.store.get();
    // Lists the sub kinds in order with a blank after each one, hence the trailing blank in the
    // expected strings.
    auto kinds = [&] {
        std::string out;
        for (int i = 0; i < s->count; i++) out += std::to_string(s->records[i].sub_kind()) + " ";
        return out;
    };
    // As the panel's record button: discard from the position on, then record.
    auto record_again = [&](int sub_kind) {
        m.record(false);
        // What is discarded depends on how the position was reached, not only on its number. Right
        // after recording or a full playback it is on the last record and nothing is dropped;
        // after go_end it has the same number, yet that last record goes.
        s->truncate_at_position();
        m.record(true);
        macro_record_adjust(s, sub_kind, 0, 0, 0);
    };
    // Plays up to the given number of records, moving the position itself after each one. A run
    // past the last record leaves the position equal to count, and park_at_end brings it back to
    // the last record so that the next recording appends.
    auto play = [&](int records) {
        m.record(false);
        s->reset_player();
        for (int i = 0; i < records && s->position < s->count; i++, s->position++) macro_play_current(s, nullptr);
        if (s->position >= s->count) s->park_at_end();
    };
    // Invert, grey, stop, record threshold.
    macro_record_adjust(s, 8, 0, 0, 0);
    macro_record_adjust(s, 6, 0, 0, 0);
    record_again(7);
    EXPECT_EQ(kinds(), "8 6 7 ");
    EXPECT_EQ(s->position, 2);
    // A stop without a record in between changes nothing.
    record_again(8);
    m.record(false);
    s->truncate_at_position();
    EXPECT_EQ(kinds(), "8 6 7 8 ");
    // After a full playback.
    play(99);
    EXPECT_EQ(s->position, 3);
    record_again(6);
    EXPECT_EQ(kinds(), "8 6 7 8 6 ");
    // A playback stopped after two records: recording continues after the records played.
    s->go_home();
    play(2);
    // Records 0 and 1 were played, so the position is on the first one not played. Truncating
    // there keeps "8 6" and the new 7 follows.
    EXPECT_EQ(s->position, 2);
    record_again(7);
    EXPECT_EQ(kinds(), "8 6 7 ");
    // The slider on the second record, the end, then home: each discards from there.
    s->set_position(1);
    record_again(8);
    EXPECT_EQ(kinds(), "8 8 ");
    // The position becomes 1, the last of two records. Because it was moved there by hand, that
    // record is discarded and the 6 replaces it.
    s->go_end();
    record_again(6);
    EXPECT_EQ(kinds(), "8 6 ");
    s->go_home();
    record_again(7);
    EXPECT_EQ(kinds(), "7 ");
}

TEST_F(MacroRecording, EveryKindIsWrittenAsTheLayoutSays) {
    mox_macro_data* s = m.store.get();
    // The shape, text, stamp and effect calls below take screen points, which must come back as
    // 120,80 and 200,150. The pen, eraser, clone and fill calls take picture coordinates, stored
    // as given.
    const LONG sx = m.screen_x(120, 80), sy = m.screen_y(120, 80);
    const LONG ex = m.screen_x(200, 150), ey = m.screen_y(200, 150);
    macro_record_engine(s, MACRO_PEN_DOWN, 11, 12, 0.25f, 1, 2, 3, 40, 0, 6.5f, 4);
    macro_record_rub(s, MACRO_PEN_MOVE, 13, 14, 0.5f, 0, 0, 1, 2, 9.0f);
    macro_record_clone(s, MACRO_PEN_UP, 15, 16, 17, 18, 0.75f, 20.0f);
    macro_record_fill(s, 2, 30, 31, -5, 7, 33, 1.0f, -1);
    const int32_t bez[8] = {sx, sy, ex, ey, sx, ey, ex, sy};
    macro_record_draw(s, MACRO_DRAW_BEZIER, bez, 4, 41, 5, 2);
    // Of the three pairs only the first is a point to be mapped; the others are sizes, so the row
    // reads 120:80;30:20;9:0.
    const int32_t rr[6] = {sx, sy, 30, 20, 9, 0};
    macro_record_draw(s, MACRO_DRAW_ROUND_RECT, rr, 3, 42, 6, 0);
    // The text is longer than its field and is kept up to 63 bytes, ending in "at six". The flags
    // alternate between 1 and 0 so that two neighbours swapped would show.
    macro_record_font(s, sx, sy, "Hello world, a text longer than sixty-three bytes is cut at sixty-three",
                      "DejaVu Sans", 24, 1, 0, 1, 0, 1, 0, 1, 3, 2, 5);
    macro_record_girl(s, sx, sy, 2, 3, 4, 5);
    macro_record_effect(s, MACRO_EFFECT_WLIGHT, sx, sy, ex, ey, 50, 0.5f, 1.25f);
    // For adjust, filter, edge and motion the first argument becomes the sub kind. Gradient, noise
    // and shade have none, so their first argument is already the first of the three values.
    macro_record_adjust(s, 1, -90, 40, -20);
    macro_record_filter(s, 10, 3);
    macro_record_edge(s, 7, 2);
    macro_record_gradient(s, 10, 240, 3);
    macro_record_noise(s, 12, 4, 2);
    macro_record_shade(s, 135, 6);
    macro_record_motion(s, 1, 20, 0);
    ASSERT_EQ(s->count, 16);
    const std::string path = folder.file("kinds.mxm");
    ASSERT_EQ(s->save(path.c_str()), 1) << s->last_error();

    auto rows = read_with_python(path);
    // One row for the file header and then one per record, so record i is found in row i + 1.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0]["magic"], std::to_string(0x0429));
    EXPECT_EQ(rows[0]["count"], "16");
    EXPECT_EQ(rows[0]["position"], "15");
    // Rows stand in recording order and name only the fields to be checked. Everything is compared
    // as text: colours appear in decimal, blanks in strings as underscores, and the fractions are
    // ones a float holds exactly.
    const std::vector<std::map<std::string, std::string>> expected = {
        {{"kind", "1"},
         {"sub", "1"},
         {"x", "11"},
         {"y", "12"},
         {"pressure", "0.25"},
         {"has_pressure", "1"},
         {"event_index", "2"},
         {"event_count", "3"},
         {"pen", "40"},
         {"erasing", "0"},
         {"size", "6.5"},
         {"texture", "4"},
         {"fore", std::to_string(0x123456)}},
        {{"kind", "2"},
         {"sub", "2"},
         {"x", "13"},
         {"pen", "2"},
         {"erasing", "1"},
         {"size", "9.0"},
         {"texture", "0"},
         {"fore", std::to_string(0xFFFFFF)}},
        {{"kind", "3"},
         {"sub", "3"},
         {"x", "15"},
         {"y", "16"},
         {"source_x", "17"},
         {"source_y", "18"},
         {"pressure", "0.75"},
         {"size", "20.0"}},
        {{"kind", "4"},
         {"sub", "2"},
         {"x", "30"},
         {"y", "31"},
         {"dx", "-5"},
         {"dy", "7"},
         {"tolerance", "33"},
         {"zero", "0"},
         {"strength", "1.0"},
         {"texture", "-1"}},
        {{"kind", "5"},
         {"sub", "3"},
         {"count", "4"},
         {"points", "120:80;200:150;120:150;200:80"},
         {"pen", "41"},
         {"width_px", "5"},
         {"texture", "2"}},
        {{"kind", "5"}, {"sub", "5"}, {"count", "3"}, {"points", "120:80;30:20;9:0"}, {"pen", "42"}},
        {{"kind", "6"},
         {"x", "120"},
         {"y", "80"},
         {"text", "Hello_world,_a_text_longer_than_sixty-three_bytes_is_cut_at_six"},
         {"face", "DejaVu_Sans"},
         {"font_height", "24"},
         {"bold", "1"},
         {"italic", "0"},
         {"underline", "1"},
         {"mirror", "1"},
         {"fade", "1"},
         {"shadow", "3"},
         {"outline", "2"},
         {"texture", "5"},
         {"zero", "0"}},
        {{"kind", "7"}, {"x", "120"}, {"y", "80"}, {"set", "2"}, {"index", "3"}, {"action", "4"}, {"frame", "5"}},
        {{"kind", "8"},
         {"sub", "6"},
         {"x0", "120"},
         {"y0", "80"},
         {"x1", "200"},
         {"y1", "150"},
         {"radius", "50"},
         {"strength", "0.5"},
         {"angular_width", "1.25"}},
        {{"kind", "10"}, {"sub", "1"}, {"values", "-90:40:-20"}},
        {{"kind", "11"}, {"sub", "10"}, {"values", "3:4:0"}},
        {{"kind", "12"}, {"sub", "7"}, {"values", "2:0:0"}},
        {{"kind", "13"}, {"sub", "0"}, {"values", "10:240:3"}},
        {{"kind", "14"}, {"values", "12:4:2"}},
        {{"kind", "15"}, {"values", "135:6:0"}},
        {{"kind", "16"}, {"sub", "1"}, {"values", "20:0:0"}},
    };
    for (size_t i = 0; i < expected.size(); i++) {
        auto& row = rows[i + 1];
        for (const auto& [key, value] : expected[i]) EXPECT_EQ(row[key], value) << "record " << i << " " << key;
        // The header every record carries, and nothing written outside the kind's fields.
        EXPECT_EQ(row["width"], "400") << i;
        EXPECT_EQ(row["height"], "300") << i;
        EXPECT_EQ(row["back"], std::to_string(0xABCDEF)) << i;
        EXPECT_EQ(row["opacity"], "0.75") << i;
        EXPECT_EQ(row["pad"], "0") << i;
        EXPECT_EQ(row["tail_zero"], "1") << i;
    }
}

} // namespace

// Hostile macros: records of every kind with fields out of every range play what they validly
// can and end (under the sanitizers of the test build, without a report); files that cannot be
// macros are refused by moxtool macro play with a message, and nothing is written.
#include "macro/macro_player.h"
#include "tests/macro/macro_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace macro_test;

// Fills of the payload: every 4-byte field gets the same pattern.
enum class fill { zero, minus_one, huge, most_negative, nan, infinity, mixed };

// Writes whole 4-byte fields only; a shorter rest at the record's end would stay as it was.
void fill_payload(macro_record* r, fill f, int seed) {
    for (int at = macro_at::payload; at + 4 <= MACRO_RECORD_SIZE; at += 4) {
        switch (f) {
        case fill::zero: r->set_u32(at, 0); break;
        case fill::minus_one: r->set_i32(at, -1); break;
        case fill::huge: r->set_i32(at, INT32_MAX); break;
        case fill::most_negative: r->set_i32(at, INT32_MIN); break;
        case fill::nan: r->set_f32(at, std::numeric_limits<float>::quiet_NaN()); break;
        case fill::infinity: r->set_f32(at, std::numeric_limits<float>::infinity()); break;
        // The arithmetic is unsigned and wraps, so a large seed cannot overflow; the same seed and
        // offset give the same bits on every run.
        case fill::mixed: r->set_u32(at, uint32_t(seed * 2654435761u + uint32_t(at) * 40503u)); break;
        }
    }
}

// Crosses 19 kinds, 14 sub kinds and 7 fills into 1862 records, well under the 50000 that moxtool
// accepts in a file, and plays them in one pass.
TEST(MacroHostile, RecordsOfEveryKindWithWildFieldsPlayWhatTheyCanAndEnd) {
    stock_resources resources;
    macro_doc m(64, 48);
    ASSERT_TRUE(m.ready());
    const fill fills[] = {fill::zero, fill::minus_one, fill::huge, fill::most_negative,
                          fill::nan,  fill::infinity,  fill::mixed};
    const uint8_t subs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 200, 255};
    // Width takes the index n % 5 and height (n / 5) % 5, so 25 records in a row go through every
    // pair. Record 7 gets width -32768 and height 0.
    const int16_t sizes[] = {64, 0, -32768, 32767, 1};
    int n = 0;
    for (int kind = 0; kind <= 18; kind++)
        for (uint8_t sub : subs)
            for (fill f : fills) {
                macro_record& r = m.store->records[n];
                r.clear();
                fill_payload(&r, f, n);
                // These fields are set after the fill, so they keep their chosen values whatever
                // the pattern wrote.
                r.set_u8(macro_at::kind, uint8_t(kind));
                r.set_u8(macro_at::sub_kind, sub);
                r.set_i16(macro_at::doc_width, sizes[n % 5]);
                r.set_i16(macro_at::doc_height, sizes[(n / 5) % 5]);
                r.set_u32(macro_at::fore_colour, 0xFFFFFFFF);
                // Every third record, starting with the first, gets 7.0, above full opacity; the
                // others get a NaN.
                r.set_f32(macro_at::opacity, n % 3 ? std::numeric_limits<float>::quiet_NaN() : 7.0f);
                n++;
            }
    m.store->count = n;
    m.store->go_home();
    int steps = 0;
    // The player may move the position itself, so the loop counts its own steps and gives up at
    // four times the record count instead of hanging.
    while (m.store->position < m.store->count && steps < 4 * n) {
        macro_play_current(m.store.get(), nullptr);
        m.store->position++;
        steps++;
    }
    // The position must stop exactly at the end: a player that jumped beyond the last record would
    // leave it higher.
    EXPECT_EQ(m.store->position, n);
    // Fewer steps than records are accepted, as one call may play several; more would mean that
    // records were played again.
    EXPECT_LE(steps, n);
}

// The strict case of the loop above: a stroke interrupted by a filter and an edge record must take
// one step for each of its six records.
TEST(MacroHostile, AStrokeBrokenByAnotherKindDoesNotReplayForever) {
    stock_resources resources;
    macro_doc m(64, 48);
    ASSERT_TRUE(m.ready());
    // All six records carry the same pen key, size and value, so only the kind and sub kind tell
    // them apart.
    auto set = [&](int i, uint8_t kind, uint8_t sub) {
        macro_record& r = m.store->records[i];
        r.clear();
        r.set_u8(macro_at::kind, kind);
        r.set_u8(macro_at::sub_kind, sub);
        r.set_i32(macro_at::pen_key, 44);
        r.set_f32(macro_at::size, 2.0f);
        r.set_i32(macro_at::value0, 1);
    };
    // A down, a filter, then moves of the pen without a down of their own.
    set(0, MACRO_KIND_ENGINE, MACRO_PEN_DOWN);
    set(1, MACRO_KIND_FILTER, 9);
    set(2, MACRO_KIND_ENGINE, MACRO_PEN_MOVE);
    set(3, MACRO_KIND_ENGINE, MACRO_PEN_MOVE);
    set(4, MACRO_KIND_EDGE, 7);
    set(5, MACRO_KIND_ENGINE, MACRO_PEN_UP);
    m.store->count = 6;
    m.store->go_home();
    int steps = 0;
    while (m.store->position < m.store->count && steps < 100) {
        macro_play_current(m.store.get(), nullptr);
        m.store->position++;
        steps++;
    }
    // Going back to the down record for a later move would take more than six steps, and skipping
    // ahead would take fewer.
    EXPECT_EQ(steps, 6);
}

// Each case pairs the bytes of a bad file with a piece of the message expected for it, so a
// refusal for another reason fails the test.
TEST(MacroHostile, MoxtoolRefusesFilesThatAreNoMacrosWithAMessage) {
    temp_folder folder;
    const std::string in = folder.file("in.png"), out = folder.file("out.png");
    // The picture is a good one, which leaves the macro as the only reason to refuse.
    ASSERT_EQ(run_command("convert -size 40x30 xc:white PNG24:" + in), 0);
    std::string many = file_header(MACRO_MAGIC, 60000, 0);
    // All 60000 records are really there, so the file is refused for its count and not for ending
    // early.
    many.append(size_t(60000) * MACRO_RECORD_SIZE, '\0');
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"negative count", file_header(MACRO_MAGIC, -5, 0), "negative"},
        {"60000 records", many, "more than 50000"},
        {"truncated", file_header(MACRO_MAGIC, 3, 0) + std::string(300, '\0'), "ends inside"},
        {"not a macro", "GIF89a this is a picture", "not a macro"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file("bad.mxm");
        write_file(path, c.bytes);
        std::string output;
        EXPECT_NE(run_command(build_dir() + "/bin/moxtool macro play " + path + " " + in + " " + out, &output), 0)
            << c.what;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
        // The output path is shared by the cases and never removed, so no case before this one may
        // have written it either.
        EXPECT_FALSE(file_exists(out)) << c.what;
        // The info command takes no pictures, so here the refusal comes from reading the macro
        // alone.
        EXPECT_NE(run_command(build_dir() + "/bin/moxtool macro info " + path, &output), 0) << c.what;
    }
}

} // namespace

namespace {

// Five pens with six records each make 30: a down, four moves and an up per pen. Only reaching the
// end is checked, not what was painted.
TEST(MacroHostile, StrokesAcrossTheFarthestPointsEndForEveryEngine) {
    stock_resources resources;
    macro_doc m(64, 48);
    ASSERT_TRUE(m.ready());
    int n = 0;
    // A textured tip, a bitmap tip, a raster brush, the eraser and the clone brush.
    const struct {
        uint8_t kind;
        int32_t key;
        float size;
    } pens[] = {{MACRO_KIND_ENGINE, 0, 2.0f},
                {MACRO_KIND_ENGINE, 20, 1.0f},
                {MACRO_KIND_ENGINE, 43, 0.4f},
                {MACRO_KIND_RUB, 2, 2.0f},
                {MACRO_KIND_CLONE, 12, 2.0f}};
    for (const auto& pen : pens) {
        for (int i = 0; i < 6; i++) {
            macro_record& r = m.store->records[n++];
            r.clear();
            r.set_u8(macro_at::kind, pen.kind);
            r.set_u8(macro_at::sub_kind, i == 0 ? MACRO_PEN_DOWN : i == 5 ? MACRO_PEN_UP : MACRO_PEN_MOVE);
            r.set_i16(macro_at::doc_width, 64);
            r.set_i16(macro_at::doc_height, 48);
            r.set_f32(macro_at::opacity, 1.0f);
            // Corners of the area near the layer, and a point far beyond it, which is skipped.
            const int32_t far = i == 3 ? 70000 : (i % 2 ? 1 : -1) * 1060;
            // For i from 0 to 5, x is -1060, 1060, -1060, 70000, -1060, 1060, and y is its
            // negative. The first segment therefore runs from (-1060, 1060) to (1060, -1060),
            // through the layer's corner at (0, 0).
            r.set_i32(macro_at::x, far);
            r.set_i32(macro_at::y, -far);
            r.set_i32(macro_at::source_x, far);
            r.set_i32(macro_at::source_y, far);
            r.set_f32(macro_at::pressure, 1.0f);
            r.set_i32(macro_at::pen_key, pen.key);
            r.set_f32(macro_at::size, pen.size);
        }
    }
    m.store->count = n;
    m.store->go_home();
    while (m.store->position < m.store->count) {
        macro_play_current(m.store.get(), nullptr);
        m.store->position++;
    }
    EXPECT_EQ(m.store->position, n);
}

} // namespace

namespace {

// The stock cat (set 0, character 0) stamped by records at the farthest points and beyond the
// layer's edges stamps nothing there and ends; the one at the layer's centre lands.
TEST(MacroHostile, StampsAtTheFarthestPointsEndAndOneInsideLands) {
    stock_resources resources;
    macro_doc m(64, 48);
    ASSERT_TRUE(m.ready());
    // At the ends of the 32-bit range, even a small offset added to or taken from a coordinate
    // could overflow. The last point, (32, 24), is the middle of the 64 x 48 layer.
    const int32_t far_points[][2] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MAX, -5},
                                     {-5, INT32_MIN},        {-70000, 70000},        {32, 24}};
    int n = 0;
    for (const auto& point : far_points) {
        macro_record& r = m.store->records[n++];
        r.clear();
        r.set_u8(macro_at::kind, MACRO_KIND_GIRL);
        r.set_i16(macro_at::doc_width, 64);
        r.set_i16(macro_at::doc_height, 48);
        r.set_f32(macro_at::opacity, 1.0f);
        r.set_i32(macro_at::x, point[0]);
        r.set_i32(macro_at::y, point[1]);
    }
    m.store->count = n;
    m.store->go_home();
    int painted = 0;
    for (; m.store->position < m.store->count; m.store->position++)
        painted += macro_play_current(m.store.get(), nullptr);
    // The results are summed: the five far stamps must add nothing and the centred one must add 1.
    EXPECT_EQ(painted, 1);
    const layer_bitmap* layer = m.doc.current_layer_bitmap();
    int inked = 0;
    for (LONG y = 0; y < 48; y++)
        for (LONG x = 0; x < 64; x++) {
            BYTE v[4];
            layer_bitmap_get_pixel(layer, x, y, v);
            // A pixel counts once if any of its first three bytes is not 255; the fourth byte is
            // not looked at.
            inked += v[0] != 255 || v[1] != 255 || v[2] != 255;
        }
    // The layer has 3072 pixels, so more than about a sixth of them must be inked; a few stray
    // pixels are not enough.
    EXPECT_GT(inked, 500);
}

} // namespace

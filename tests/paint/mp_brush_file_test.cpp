// Brush files and the brush pack: the settings a file's lines give, in both curve forms, and a
// pack whose names, lengths and offsets are checked before anything is read.
#include "paint/brush/mp_engine.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct curve {
    int count;
    std::vector<float> xy;
};

curve curve_of(const mp_engine& e, int setting, int input) {
    const mp_engine_setting* s = e.settings[setting];
    curve c{s->counts[input], {}};
    for (int i = 0; i < 2 * c.count; ++i) c.xy.push_back(s->points[input][i]);
    // The brush's own mapping holds the same curve.
    EXPECT_EQ(e.brush->mappings[setting].n[input], c.count);
    return c;
}

class BrushFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(engine.init(), 1); }
    int load(const std::string& text) { return engine.load_brush_text(text.data(), text.size()); }
    float base(int setting) const { return engine.settings[setting]->base; }
    mp_engine engine;
};

TEST_F(BrushFile, LinesSetBaseValuesAndCurves) {
    const std::string text = "# a comment line\r\n"
                             "version 3\r\n"
                             "opaque_multiply 0.0 | pressure (0.0 0.0), (1.0 1.0)\r\n"
                             "\r\n"
                             "  radius_logarithmic 1.5   \t\n"
                             "HARDNESS 0.8 | PRESSURE 0 0 1 1\r"
                             "smudge 0.25 | press (0 0), (1 1) | speed1 (0 0.5), (2 -0.5), (4 1)\n"
                             "opaque 0.7\n"
                             "opaque 0.9 | random (0 0), (1 0.1)\n"
                             "dabs_per_second 1,5\n";
    ASSERT_EQ(load(text), 1);
    EXPECT_FLOAT_EQ(base(MP_OPAQUE_MULTIPLY), 0.0f);
    EXPECT_EQ(curve_of(engine, MP_OPAQUE_MULTIPLY, MP_INPUT_PRESSURE).xy, (std::vector<float>{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(base(MP_RADIUS_LOGARITHMIC), 1.5f);
    for (int i = 0; i < MP_INPUT_COUNT; ++i) EXPECT_EQ(curve_of(engine, MP_RADIUS_LOGARITHMIC, i).count, 0);
    // The older form: the pair (0, 0) adds no point, (1, 1) takes the first place and the second
    // place stays (0, 0).
    EXPECT_FLOAT_EQ(base(MP_HARDNESS), 0.8f);
    EXPECT_EQ(curve_of(engine, MP_HARDNESS, MP_INPUT_PRESSURE).xy, (std::vector<float>{1, 1, 0, 0}));
    // "press" names no input; the other part applies.
    EXPECT_FLOAT_EQ(base(MP_SMUDGE), 0.25f);
    EXPECT_EQ(curve_of(engine, MP_SMUDGE, MP_INPUT_PRESSURE).count, 0);
    EXPECT_EQ(curve_of(engine, MP_SMUDGE, MP_INPUT_SPEED1).xy, (std::vector<float>{0, 0.5f, 2, -0.5f, 4, 1}));
    // A setting named twice keeps its last line.
    EXPECT_FLOAT_EQ(base(MP_OPAQUE), 0.9f);
    EXPECT_EQ(curve_of(engine, MP_OPAQUE, MP_INPUT_RANDOM).count, 2);
    // Numbers are read without the locale: "1,5" is 1.
    EXPECT_FLOAT_EQ(base(MP_DABS_PER_SECOND), 1.0f);
    // Settings without a line keep their defaults, and the brush sees the base values.
    EXPECT_FLOAT_EQ(base(MP_ELLIPTICAL_DAB_ANGLE), 90.0f);
    EXPECT_FLOAT_EQ(engine.brush->base(MP_HARDNESS), 0.8f);
}

TEST_F(BrushFile, ReloadingStartsFromDefaults) {
    ASSERT_EQ(load("hardness 0.2 | pressure (0 0), (1 1)\n"), 1);
    ASSERT_EQ(load("opaque 0.5\n"), 1);
    EXPECT_FLOAT_EQ(base(MP_HARDNESS), 0.8f);
    EXPECT_EQ(curve_of(engine, MP_HARDNESS, MP_INPUT_PRESSURE).count, 0);
    // Without a line the opacity follows pressure again.
    EXPECT_EQ(curve_of(engine, MP_OPAQUE_MULTIPLY, MP_INPUT_PRESSURE).xy, (std::vector<float>{0, 0, 1, 1}));
}

TEST_F(BrushFile, OddTextIsReadSafely) {
    struct row {
        const char* what;
        std::string text;
        int result;
    };
    const std::string long_name(300, 'x');
    const row rows[] = {
        {"nothing", "", 0},
        {"only unknown names", "version 3\nfoo 1\n", 0},
        {"a line of 300 characters", long_name + " 1\n", 0},
        {"a name without a value", "opaque\n", 1},
        {"binary noise", std::string("\0\x01\xff\xfe opaque 1\n", 14), 0},
        {"infinite and huge numbers", "radius_logarithmic inf | pressure (1e39 nan), (-1e300 2)\n", 1},
        {"one good point among broken ones", "hardness 1 | pressure (0 1), (garbage, (2\n", 1},
        {"more than 8 points and 10 parts",
         "opaque 1 | pressure (0 0), (1 1), (2 2), (3 3), (4 4), (5 5), (6 6), (7 7), (8 8), (9 9) | random 0 1 "
         "| speed1 1 1 | speed2 1 1 | stroke 1 1 | direction 1 1 | custom 1 1 | random 1 1 | random 1 1 | random 1 1\n",
         1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(load(r.text), r.result);
        for (int s = 0; s < MP_SETTING_COUNT; ++s) {
            ASSERT_TRUE(std::isfinite(base(s)));
            ASSERT_LE(std::fabs(base(s)), MP_VALUE_LIMIT);
            for (int i = 0; i < MP_INPUT_COUNT; ++i) {
                const curve c = curve_of(engine, s, i);
                ASSERT_LE(c.count, MP_CURVE_POINTS);
                for (float v : c.xy) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= MP_VALUE_LIMIT);
            }
        }
    }
    // The last rows in detail: 8 points at most; a one-point curve is kept as a constant.
    EXPECT_EQ(curve_of(engine, MP_OPAQUE, MP_INPUT_PRESSURE).count, 8);
    ASSERT_EQ(load("hardness 1 | pressure (0 1), (garbage, (2\n"), 1);
    EXPECT_EQ(curve_of(engine, MP_HARDNESS, MP_INPUT_PRESSURE).xy, (std::vector<float>{0, 1}));
}

// Writes a pack of brush files and returns the base path.
std::string make_pack(const temp_folder& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<mp_pack_file> list;
    for (const auto& f : files) list.push_back({f.first.c_str(), f.second.data(), static_cast<int>(f.second.size())});
    const std::string base = folder.file("mp");
    EXPECT_EQ(mp_pack_write(base.c_str(), list.data(), static_cast<int>(list.size())), 1);
    return base;
}

void patch(const std::string& path, size_t offset, const std::vector<unsigned char>& bytes) {
    std::string data = read_file(path);
    if (data.size() < offset + bytes.size()) data.resize(offset + bytes.size());
    std::memcpy(&data[offset], bytes.data(), bytes.size());
    write_file(path, data);
}

std::vector<unsigned char> le32(int32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

TEST(BrushPack, EntriesAreFoundByLowerCaseName) {
    temp_folder folder;
    const std::string base = make_pack(folder, {{"set$Pencil.myb", "opaque 0.5\n"}, {"other$ink.myb", "hardness 1\n"}});
    // The pack's own files are masked: the brush text is nowhere in them as plain text.
    EXPECT_EQ(read_file(base + ".zzd").find("opaque"), std::string::npos);
    EXPECT_EQ(read_file(base + ".zzi").size(), static_cast<size_t>(MP_PACK_INDEX_SIZE));
    int length = 0;
    char* data = mp_pack_find(base.c_str(), "SET$PENCIL", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "opaque 0.5\n");
    delete[] data;
    data = mp_pack_find(base.c_str(), "other$ink", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "hardness 1\n");
    delete[] data;
    EXPECT_EQ(mp_pack_find(base.c_str(), "other$in", &length), nullptr);
    EXPECT_EQ(length, 0);
}

// Every way an index can lie is caught before anything is read; such an entry counts as absent.
TEST(BrushPack, BadIndexOrDataGivesNothing) {
    struct row {
        const char* what;
        const char* file; // "zzi" or "zzd"
        size_t offset;
        std::vector<unsigned char> bytes; // empty: the file is cut to offset bytes
    };
    const size_t entry0 = 8, entry1 = 8 + MP_PACK_ENTRY_SIZE;
    const row rows[] = {
        {"wrong magic", "zzi", 0, {0x02, 0x27}},
        {"short index", "zzi", 100, {}},
        {"negative count", "zzi", 4, le32(-1)},
        {"count of zero", "zzi", 4, le32(0)},
        {"name without a terminator", "zzi", entry1, std::vector<unsigned char>(64, 'a')},
        {"zero length", "zzi", entry1 + 64, le32(0)},
        {"negative length", "zzi", entry1 + 64, le32(-5)},
        {"huge length", "zzi", entry1 + 64, le32(0x7FFFFFFF)},
        {"length past the data", "zzi", entry1 + 64, le32(20)},
        {"negative offset", "zzi", entry1 + 68, le32(-1)},
        {"offset past the data", "zzi", entry1 + 68, le32(1 << 30)},
        {"short data file", "zzd", 12, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        temp_folder folder;
        const std::string base = make_pack(folder, {{"a$first.myb", "opaque 1\n"}, {"a$second.myb", "opaque 0.25\n"}});
        const std::string path = base + "." + r.file;
        if (r.bytes.empty()) {
            write_file(path, read_file(path).substr(0, r.offset));
        } else {
            patch(path, r.offset, r.bytes);
        }
        int length = -1;
        EXPECT_EQ(mp_pack_find(base.c_str(), "a$second", &length), nullptr);
        EXPECT_EQ(length, 0);
    }
    (void)entry0;
    // A missing pack is simply absent.
    temp_folder empty;
    EXPECT_EQ(mp_pack_find(empty.file("mp").c_str(), "a$first", nullptr), nullptr);
}

TEST(BrushPack, WriterRefusesWhatTheReaderCouldNotTake) {
    temp_folder folder;
    const std::string base = folder.file("mp");
    const std::string long_name(64, 'n');
    const mp_pack_file bad_name[] = {{long_name.c_str(), "x", 1}};
    const mp_pack_file empty_file[] = {{"a.myb", "", 0}};
    EXPECT_EQ(mp_pack_write(base.c_str(), bad_name, 1), 0);
    EXPECT_EQ(mp_pack_write(base.c_str(), empty_file, 1), 0);
    EXPECT_EQ(mp_pack_write(base.c_str(), bad_name, MP_PACK_ENTRIES + 1), 0);
    EXPECT_FALSE(file_exists(base + ".zzi"));
}

// The engine loads from the pack beside the brush folder, falls back to a loose file, and fails
// cleanly for a brush that is nowhere or names no setting.
TEST(BrushPack, EngineLoadsFromPackThenLooseFiles) {
    temp_folder folder;
    const std::string folder_path = folder.file("mp");
    make_pack(folder, {{"p$packed.myb", "hardness 0.3\n"}, {"p$empty.myb", "# nothing\n"}});
    ASSERT_EQ(::mkdir(folder_path.c_str(), 0700), 0);
    write_file(folder_path + "/p$loose.myb", "hardness 0.6\n");
    write_file(folder_path + "/p$packed.myb", "hardness 0.9\n");

    mp_engine engine;
    ASSERT_EQ(engine.init(), 1);
    const std::string program_folder = folder.path() + "\\mp"; // paths as the program builds them
    EXPECT_EQ(engine.load_brush("P$PACKED", program_folder.c_str()), 1);
    EXPECT_FLOAT_EQ(engine.settings[MP_HARDNESS]->base, 0.3f);
    EXPECT_EQ(engine.load_brush("p$loose", program_folder.c_str()), 1);
    EXPECT_FLOAT_EQ(engine.settings[MP_HARDNESS]->base, 0.6f);
    EXPECT_EQ(engine.load_brush("p$empty", program_folder.c_str()), 0);
    EXPECT_EQ(engine.load_brush("p$missing", program_folder.c_str()), 0);
    EXPECT_EQ(engine.load_brush("", program_folder.c_str()), 0);
    mp_engine not_ready;
    EXPECT_EQ(not_ready.load_brush("p$packed", program_folder.c_str()), 0);
}

} // namespace

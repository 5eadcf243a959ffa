// The pen table: its rows as the program and recorded macros rely on them, every raster pen
// naming a brush that the stock brush pack holds, and every pen named in both languages.
#include "paint/pen/pen_table.h"

#include "paint/brush/mp_engine.h"
#include "tests/support/test_paths.h"
#include "xml/app_xmlobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace {

// Holds the pen table to a literal copy of its rows and to the data files that the program reads
// beside it. The first test walks the table for rules that hold in every row, compares it field by
// field, and then tries the lookups by key and by tip type. The second checks the categories and
// what setting their defaults resets. The last two walk the same table again, taking each raster
// row's brush to the stock pack and each row's name to the language files, so they need a built
// tree under build_dir().
TEST(PenTable, RowsKeysAndEngines) {
    std::set<int> keys;
    int per_engine[3] = {};
    for (const pen_table_row& row : pen_table) {
        // insert reports false in second when the key is already in the set, so a repeated key
        // fails here and is printed.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        // These two bounds are ASSERTs because engine then indexes a three-element array: a value
        // such as 3 must end the test before the increment writes past it.
        ASSERT_GE(row.engine, 0);
        ASSERT_LE(row.engine, 2);
        ++per_engine[row.engine];
        EXPECT_LE(row.size_min, row.size_max) << row.name;
        EXPECT_GT(row.opacity_scale, 0.0f);
        EXPECT_NE(row.name[0], 0);
        EXPECT_NE(row.icon[0], 0);
        // Checks both directions at once: a raster row without a brush fails, and so does a
        // textured or bitmap row that names one.
        EXPECT_EQ(row.brush[0] != 0, row.engine == PEN_ENGINE_RASTER) << row.name;
        // Compares addresses, not contents, so the lookup must return this very element of
        // pen_table and not an equal row elsewhere.
        EXPECT_EQ(pen_table_find(row.key), &row);
    }
    // The three counts add up to 57 rows and match the key ranges below: 0 to 12, 20 to 32 and 40
    // to 70. Adding a pen means changing its engine's count here as well as the rows.
    EXPECT_EQ(per_engine[PEN_ENGINE_TEXTURED_TIP], 13);
    EXPECT_EQ(per_engine[PEN_ENGINE_BITMAP_TIP], 13);
    EXPECT_EQ(per_engine[PEN_ENGINE_RASTER], 31);

    // Every row, in the table's order: key, name, engine, index, sizes, opacity scale, paper,
    // colour, simulated and inverted pressure, surface mode, brush ("" none; null: a raster
    // brush chosen by us, any non-empty name) and icon.
    struct row {
        int key;
        const char* name;
        // In the rows below, index runs from 1 to 13 for engine 0 and from 0 to 12 for engine 1,
        // and is 0 for every raster pen.
        int engine, index;
        float size_min, size_max, opacity_scale;
        int paper, uses_colour, simulated, inverted, surface;
        const char* brush;
        const char* icon;
    };
    // Keys have gaps between the engines, and a name's number is not always its key: key 11 is
    // "old12" and key 12 is "old13". Neither can be derived from the other.
    const row rows[] = {
        {0, "old0", 0, 1, 2.0f, 16.0f, 1.0f, 0, 1, 1, 0, 0, "", "2-3"},
        {1, "old1", 0, 2, 2.0f, 12.0f, 1.0f, 3, 1, 0, 0, 0, "", "1-1"},
        {2, "old2", 0, 3, 2.0f, 40.0f, 1.0f, 0, 1, 0, 0, 0, "", "3-1"},
        {3, "old3", 0, 4, 2.0f, 40.0f, 1.0f, 0, 1, 0, 0, 0, "", "old"},
        {4, "old4", 0, 5, 4.0f, 36.0f, 1.0f, 4, 1, 0, 0, 0, "", "4-1"},
        {5, "old5", 0, 6, 8.0f, 40.0f, 1.0f, 2, 1, 0, 0, 0, "", "5-1"},
        {6, "old6", 0, 7, 4.0f, 24.0f, 1.0f, 0, 1, 0, 0, 0, "", "7-1"},
        {7, "old7", 0, 8, 8.0f, 16.0f, 1.0f, 1, 1, 0, 0, 0, "", "6-1"},
        {8, "old8", 0, 9, 2.0f, 12.0f, 1.0f, 0, 1, 0, 0, 0, "", "old"},
        {9, "old9", 0, 10, 2.0f, 32.0f, 1.0f, 0, 1, 0, 0, 0, "", "5-2"},
        {10, "old10", 0, 11, 2.0f, 32.0f, 1.0f, 0, 1, 0, 0, 0, "", "old"},
        {11, "old12", 0, 12, 2.0f, 32.0f, 1.0f, 0, 0, 0, 0, 0, "", "old"},
        {12, "old13", 0, 13, 2.0f, 48.0f, 1.0f, 0, 0, 0, 0, 0, "", "old"},
        {20, "cust0", 1, 0, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-1"},
        {21, "cust1", 1, 1, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-2"},
        {22, "cust2", 1, 2, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-3"},
        {23, "cust3", 1, 3, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-4"},
        {24, "cust4", 1, 4, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-5"},
        {25, "cust5", 1, 5, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-6"},
        {26, "cust6", 1, 6, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-7"},
        {27, "cust7", 1, 7, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-8"},
        {28, "cust8", 1, 8, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-9"},
        {29, "cust9", 1, 9, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-10"},
        {30, "cust10", 1, 10, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-11"},
        {31, "cust11", 1, 11, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-12"},
        {32, "cust12", 1, 12, 0.0f, 0.0f, 1.0f, 0, 1, 0, 0, 0, "", "9-13"},
        {40, "pencil_0", 2, 0, 1.4f, 2.4f, 1.0f, 0, 1, 0, 0, 0, nullptr, "1-2"},
        {41, "pencil_1", 2, 0, 1.0f, 1.8f, 1.0f, 0, 1, 0, 0, 0, nullptr, "1-3"},
        {42, "pencil_2", 2, 0, 1.5f, 2.6f, 1.0f, 0, 1, 0, 0, 0, nullptr, "1-4"},
        {43, "pencil_3", 2, 0, 0.4f, 2.0f, 1.0f, 0, 1, 0, 0, 0, "experimental$pixel_hardink", "1-5"},
        {44, "pen_0", 2, 0, 0.8f, 3.0f, 1.0f, 0, 1, 0, 0, 0, "classic$kabura", "2-1"},
        {45, "pen_1", 2, 0, 1.5f, 3.5f, 1.0f, 0, 1, 0, 0, 0, "classic$calligraphy", "2-2"},
        {46, "gun_0", 2, 0, 1.2f, 6.0f, 1.0f, 0, 1, 0, 0, 0, "classic$coarse_bulk_1", "3-3"},
        {47, "gun_1", 2, 0, 1.2f, 10.0f, 1.0f, 0, 1, 0, 0, 0, "experimental$speed_blot", "3-2"},
        {48, "water_0", 2, 0, 4.0f, 16.0f, 1.0f, 4, 1, 0, 0, 0, nullptr, "4-2"},
        {49, "water_1", 2, 0, 4.0f, 10.0f, 1.0f, 4, 0, 0, 0, 0, nullptr, "4-3"},
        {50, "water_2", 2, 0, 1.2f, 6.0f, 1.0f, 0, 0, 0, 0, 0, nullptr, "4-4"},
        {51, "water_3", 2, 0, 2.0f, 18.0f, 1.0f, 0, 1, 0, 0, 0, nullptr, "4-5"},
        {52, "brush_0", 2, 0, 1.6f, 8.0f, 1.0f, 5, 1, 0, 0, 1, nullptr, "5-4"},
        {53, "brush_1", 2, 0, 2.0f, 8.0f, 1.0f, 0, 1, 0, 0, 0, "classic$imp_details", "5-3"},
        {54, "brush_2", 2, 0, 2.0f, 8.0f, 1.0f, 0, 0, 0, 0, 0, nullptr, "5-5"},
        {55, "brush_3", 2, 0, 2.0f, 7.0f, 1.0f, 6, 0, 0, 0, 0, nullptr, "5-6"},
        {56, "crayon_0", 2, 0, 1.2f, 2.8f, 1.0f, 0, 1, 0, 0, 0, nullptr, "6-3"},
        {57, "crayon_1", 2, 0, 0.5f, 1.5f, 1.0f, 0, 1, 0, 0, 0, nullptr, "6-2"},
        {58, "mark_0", 2, 0, 4.0f, 12.0f, 0.5f, 0, 1, 0, 0, 0, "classic$knife", "7-2"},
        {59, "mark_1", 2, 0, 1.2f, 2.5f, 0.2f, 0, 1, 0, 0, 0, nullptr, "7-3"},
        {60, "mark_2", 2, 0, 2.0f, 7.5f, 0.2f, 0, 1, 0, 0, 0, nullptr, "7-4"},
        {61, "mao_0", 2, 0, 1.5f, 4.0f, 1.0f, 0, 1, 0, 0, 0, nullptr, "8-1"},
        {62, "mao_1", 2, 0, 2.4f, 8.0f, 1.0f, 7, 1, 0, 0, 0, "experimental$subtle_pencil", "8-2"},
        {63, "mao_2", 2, 0, 3.5f, 10.0f, 1.0f, 7, 1, 0, 0, 0, nullptr, "8-3"},
        {64, "mao_3", 2, 0, 2.8f, 10.0f, 1.0f, 0, 1, 0, 0, 0, nullptr, "8-4"},
        {65, "mao_4", 2, 0, 2.0f, 12.0f, 1.0f, 0, 1, 0, 0, 0, "experimental$soft", "mp"},
        {66, "special_0", 2, 0, 12.0f, 24.0f, 1.0f, 0, 1, 0, 0, 0, nullptr, "9-14"},
        {67, "special_1", 2, 0, 1.2f, 6.0f, 1.0f, 0, 1, 0, 0, 0, "experimental$fur", "9-15"},
        {68, "special_2", 2, 0, 5.0f, 18.0f, 1.0f, 0, 1, 0, 1, 0, "classic$long_grass", "9-16"},
        {69, "soft_0", 2, 0, 4.0f, 20.0f, 1.0f, 0, 0, 0, 0, 0, nullptr, "10-1"},
        {70, "soft_1", 2, 0, 4.0f, 10.0f, 1.0f, 0, 0, 0, 0, 0, nullptr, "10-2"},
    };
    // Must stop the test on a mismatch, since the loop uses one index for both arrays and would
    // read past the end of a shorter table.
    ASSERT_EQ(std::size(rows), std::size(pen_table));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        const pen_table_row& p = pen_table[i];
        // Adds the pen's name to every failure in this pass, as most of the checks below print
        // only the two values.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(p.key, r.key);
        EXPECT_STREQ(p.name, r.name);
        EXPECT_EQ(p.engine, r.engine);
        EXPECT_EQ(p.index, r.index);
        EXPECT_FLOAT_EQ(p.size_min, r.size_min);
        // A bitmap-tip row gets its largest size step when its pen is first selected.
        if (p.engine != PEN_ENGINE_BITMAP_TIP) {
            // The rows above give 0 for bitmap tips, which no longer matches once such a pen has
            // been selected in the same process, so the field is compared for the other engines
            // only.
            EXPECT_FLOAT_EQ(p.size_max, r.size_max);
        }
        EXPECT_FLOAT_EQ(p.opacity_scale, r.opacity_scale);
        EXPECT_EQ(p.paper_texture, r.paper);
        EXPECT_EQ(p.uses_colour, r.uses_colour);
        EXPECT_EQ(p.simulated_pressure, r.simulated);
        EXPECT_EQ(p.invert_pressure, r.inverted);
        EXPECT_EQ(p.surface_mode, r.surface);
        if (r.brush) {
            EXPECT_STREQ(p.brush, r.brush);
        } else {
            EXPECT_NE(p.brush[0], 0);
        }
        EXPECT_STREQ(p.icon, r.icon);
    }
    // These repeat a few values through the lookup by key instead of by position. Key 59, for
    // example, sits at index 45, because 26 rows come before key 40.
    EXPECT_STREQ(pen_table_find(44)->brush, "classic$kabura");
    EXPECT_FLOAT_EQ(pen_table_find(59)->opacity_scale, 0.2f);
    EXPECT_EQ(pen_table_find(68)->invert_pressure, 1);
    EXPECT_EQ(pen_table_find(52)->surface_mode, 1);
    EXPECT_EQ(pen_table_find(0)->simulated_pressure, 1);
    // Each number lies just outside one of the three key ranges: -1 and 13 around the first, 19
    // and 33 around the second, 39 and 71 around the third.
    for (int missing : {-1, 13, 19, 33, 39, 71}) EXPECT_EQ(pen_table_find(missing), nullptr) << missing;

    ASSERT_NE(pen_table_find_tip_type(13), nullptr);
    EXPECT_EQ(pen_table_find_tip_type(13)->key, PEN_KEY_CLONE);
    EXPECT_EQ(pen_table_find_tip_type(3)->key, PEN_KEY_ERASER);
    // Both values lie just outside the 1 to 13 that textured tips use as index. Bitmap and raster
    // rows do have index 0, yet tip type 0 must not find them.
    EXPECT_EQ(pen_table_find_tip_type(14), nullptr);
    EXPECT_EQ(pen_table_find_tip_type(0), nullptr);
}

TEST(PenTable, CategoriesAndTheirDefaults) {
    // The position in this list is the category's number, so the three unnamed categories at 9 to
    // 11 need their empty strings to keep "soft" at 12. A category added at the end without a name
    // here would leave a null pointer, which EXPECT_STREQ reports as a mismatch.
    const char* names[PEN_CATEGORY_COUNT] = {"pencil", "pen",  "gun", "water", "brush", "crayon", "mark",
                                             "mao",    "cust", "",    "",      "",      "soft"};
    for (int i = 0; i < PEN_CATEGORY_COUNT; ++i) {
        EXPECT_STREQ(pen_categories[i].name, names[i]);
        EXPECT_FLOAT_EQ(pen_categories[i].size, 0.5f);
    }
    // Works on a copy, so the changes below do not reach the shared pen_categories that other
    // tests read.
    pen_category c = pen_categories[PEN_CATEGORY_ERASER];
    // Every field gets a value other than its default first; otherwise one that the call forgets
    // to reset would still pass.
    c.chosen = 4, c.size = 0.9f, c.texture = 2, c.eraser_line = 1, c.eraser_alt_tip = 1;
    pen_category_set_defaults(&c);
    EXPECT_EQ(c.initialised, 1);
    EXPECT_EQ(c.chosen, 0);
    EXPECT_EQ(c.texture, 0);
    EXPECT_FLOAT_EQ(c.size, 0.5f);
    EXPECT_EQ(c.eraser_line + c.eraser_alt_tip, 0);
}

// Every raster pen's brush is in the stock brush pack, and names at least one setting.
TEST(PenTable, EveryRasterBrushIsInTheStockPack) {
    // The path has no extension: the check below adds ".zzi" itself, while mp_pack_find is given
    // the bare base.
    const std::string base = build_dir() + "/share/mox/GLIB/penpat/mp";
    ASSERT_TRUE(file_exists(base + ".zzi"));
    mp_engine engine;
    ASSERT_EQ(engine.init(), 1);
    for (const pen_table_row& row : pen_table) {
        if (row.engine != PEN_ENGINE_RASTER) continue;
        int length = 0;
        // The data comes back in a new[] buffer that belongs to the caller, with its size in
        // length, and is released with delete[] at the end of each pass.
        char* data = mp_pack_find(base.c_str(), row.brush, &length);
        ASSERT_NE(data, nullptr) << row.brush;
        // An EXPECT lets the loop go on after a failure, so the buffer is still freed and the
        // remaining brushes are tried. The one engine takes every brush in turn.
        EXPECT_EQ(engine.load_brush_text(data, static_cast<size_t>(length)), 1) << row.brush;
        delete[] data;
    }
}

// Every pen has a display name in section "penname" of both language files, which the pen type
// chooser shows as the hint of its icon.
TEST(PenTable, EveryPenIsNamedInBothLanguages) {
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        // Created anew for each language, so a text missing from the second file cannot be
        // answered by the first.
        app_xmlobj texts;
        ASSERT_EQ(texts.load_file((build_dir() + "/share/mox/LAN/" + language + "/config.xml").c_str()), 1);
        // Also new for each language: two pens may not share a name within one file, but a pen may
        // be called the same in both.
        std::set<std::string> names;
        for (const pen_table_row& row : pen_table) {
            char name[128] = {};
            // The row's internal name is the key of the text, so renaming a pen in the table also
            // means renaming its entry in both files. The buffer starts zeroed, so a lookup that
            // writes nothing leaves an empty name.
            EXPECT_EQ(texts.get_value("penname", row.name, name, sizeof name), 1) << row.name;
            EXPECT_NE(name[0], 0) << row.name;
            EXPECT_TRUE(names.insert(name).second) << row.name << " shares its name " << name;
        }
    }
}

} // namespace

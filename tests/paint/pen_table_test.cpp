// The pen table: its rows as the program and recorded macros rely on them, every raster pen
// naming a brush that the stock brush pack holds, and every pen named in both languages.
#include "paint/brush/mp_engine.h"
#include "paint/pen/pen_table.h"

#include "tests/support/test_paths.h"
#include "xml/app_xmlobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(PenTable, RowsKeysAndEngines) {
    std::set<int> keys;
    int per_engine[3] = {};
    for (const pen_table_row& row : pen_table) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        ASSERT_GE(row.engine, 0);
        ASSERT_LE(row.engine, 2);
        ++per_engine[row.engine];
        EXPECT_LE(row.size_min, row.size_max) << row.name;
        EXPECT_GT(row.opacity_scale, 0.0f);
        EXPECT_NE(row.name[0], 0);
        EXPECT_NE(row.icon[0], 0);
        EXPECT_EQ(row.brush[0] != 0, row.engine == PEN_ENGINE_RASTER) << row.name;
        EXPECT_EQ(pen_table_find(row.key), &row);
    }
    EXPECT_EQ(per_engine[PEN_ENGINE_TEXTURED_TIP], 13);
    EXPECT_EQ(per_engine[PEN_ENGINE_BITMAP_TIP], 13);
    EXPECT_EQ(per_engine[PEN_ENGINE_RASTER], 31);

    struct row {
        int key;
        const char* name;
        int engine;
        float size_min, size_max;
    };
    const row rows[] = {
        {0, "old0", 0, 2, 16},     {11, "old12", 0, 2, 32},      {12, "old13", 0, 2, 48},
        {20, "cust0", 1, 0, 0},    {32, "cust12", 1, 0, 0},      {43, "pencil_3", 2, 0.4f, 2},
        {58, "mark_0", 2, 4, 12},  {68, "special_2", 2, 5, 18},  {70, "soft_1", 2, 4, 10},
    };
    for (const row& r : rows) {
        const pen_table_row* p = pen_table_find(r.key);
        ASSERT_NE(p, nullptr) << r.key;
        EXPECT_STREQ(p->name, r.name);
        EXPECT_EQ(p->engine, r.engine);
        EXPECT_FLOAT_EQ(p->size_min, r.size_min);
        // A bitmap-tip row gets its largest size step when its pen is first selected.
        if (p->engine != PEN_ENGINE_BITMAP_TIP) {
            EXPECT_FLOAT_EQ(p->size_max, r.size_max);
        }
    }
    EXPECT_STREQ(pen_table_find(44)->brush, "classic$kabura");
    EXPECT_FLOAT_EQ(pen_table_find(59)->opacity_scale, 0.2f);
    EXPECT_EQ(pen_table_find(68)->invert_pressure, 1);
    EXPECT_EQ(pen_table_find(52)->surface_mode, 1);
    EXPECT_EQ(pen_table_find(0)->simulated_pressure, 1);
    for (int missing : {-1, 13, 19, 33, 39, 71}) EXPECT_EQ(pen_table_find(missing), nullptr) << missing;

    ASSERT_NE(pen_table_find_tip_type(13), nullptr);
    EXPECT_EQ(pen_table_find_tip_type(13)->key, PEN_KEY_CLONE);
    EXPECT_EQ(pen_table_find_tip_type(3)->key, PEN_KEY_ERASER);
    EXPECT_EQ(pen_table_find_tip_type(14), nullptr);
    EXPECT_EQ(pen_table_find_tip_type(0), nullptr);
}

TEST(PenTable, CategoriesAndTheirDefaults) {
    const char* names[PEN_CATEGORY_COUNT] = {"pencil", "pen", "gun", "water", "brush", "crayon", "mark",
                                             "mao",    "cust", "",   "",      "",      "soft"};
    for (int i = 0; i < PEN_CATEGORY_COUNT; ++i) {
        EXPECT_STREQ(pen_categories[i].name, names[i]);
        EXPECT_FLOAT_EQ(pen_categories[i].size, 0.5f);
    }
    pen_category c = pen_categories[PEN_CATEGORY_ERASER];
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
    const std::string base = build_dir() + "/share/mox/GLIB/penpat/mp";
    ASSERT_TRUE(file_exists(base + ".zzi"));
    mp_engine engine;
    ASSERT_EQ(engine.init(), 1);
    for (const pen_table_row& row : pen_table) {
        if (row.engine != PEN_ENGINE_RASTER) continue;
        int length = 0;
        char* data = mp_pack_find(base.c_str(), row.brush, &length);
        ASSERT_NE(data, nullptr) << row.brush;
        EXPECT_EQ(engine.load_brush_text(data, static_cast<size_t>(length)), 1) << row.brush;
        delete[] data;
    }
}

// Every pen has a display name in section "penname" of both language files, which the pen type
// chooser shows as the hint of its icon.
TEST(PenTable, EveryPenIsNamedInBothLanguages) {
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        app_xmlobj texts;
        ASSERT_EQ(texts.load_file((build_dir() + "/share/mox/LAN/" + language + "/config.xml").c_str()), 1);
        std::set<std::string> names;
        for (const pen_table_row& row : pen_table) {
            char name[128] = {};
            EXPECT_EQ(texts.get_value("penname", row.name, name, sizeof name), 1) << row.name;
            EXPECT_NE(name[0], 0) << row.name;
            EXPECT_TRUE(names.insert(name).second) << row.name << " shares its name " << name;
        }
    }
}

} // namespace

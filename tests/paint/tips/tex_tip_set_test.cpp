// Tip kinds, tone curves, generated tips and the loaders of tip and tone pictures.
#include "paint/tips/tex_tip_set.h"

#include "paint/tips/dab_walk.h"
#include "platform/crt_random.h"
#include "tests/paint/tips/tip_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

struct tip_set_owner {
    ~tip_set_owner() { tex_tip_set_free(&set); }
    tex_tip_set set{};
};

TEST(TexKinds, SizesSpacingAndPressureScales) {
    EXPECT_EQ(tex_tip_size(3, 10), 40);
    EXPECT_EQ(tex_tip_size(6, 8), 16);
    EXPECT_EQ(tex_tip_size(1, 1), 2); // pen sizes below 2 count as 2
    // Kind 1 with T = 20 places a dab every 0.95 px.
    EXPECT_NEAR((20 - 1) * tex_spacing(1, 20), 0.95, 1e-12);
    EXPECT_NEAR(tex_spacing(3, 4), 0.4, 1e-12);   // 2/T capped
    EXPECT_NEAR(tex_spacing(3, 40), 0.15, 1e-12); // and floored
    EXPECT_NEAR(tex_spacing(9, 5), 0.5, 1e-12);
    // Kind 7: factor 5, minimum 0.5.
    EXPECT_DOUBLE_EQ(tex_pressure_scale(7, 0.05), 0.5);
    EXPECT_DOUBLE_EQ(tex_pressure_scale(7, 0.15), 0.75);
    EXPECT_DOUBLE_EQ(tex_pressure_scale(7, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(tex_pressure_scale(12, 0.1), 0.3);
    EXPECT_EQ(tex_kind(0), nullptr);
    EXPECT_EQ(tex_kind(14), nullptr);
    EXPECT_STREQ(tex_kind_prefix(13), "sr");
    EXPECT_STREQ(tex_kind_prefix(5), "wa");
    EXPECT_EQ(tex_shading_radius(4), 1);
    EXPECT_EQ(tex_shading_radius(20), 8);
}

TEST(DabWalk, PlacesDabsAlongSegmentsWithTheCarry) {
    dab_walk_state w;
    std::vector<double> xs;
    auto dab = [&](double x, double, double) { xs.push_back(x); };
    // Phase 1: 0, 0.95, ... below 3.
    EXPECT_EQ(dab_walk(w, 0, 0, 3, 0, 0.95, 1, 1, dab), 4);
    EXPECT_NEAR(xs.back(), 2.85, 1e-9);
    EXPECT_NEAR(w.carry, 0.15, 1e-9);
    // A short segment makes up no whole step: no dab, the carry grows.
    EXPECT_EQ(dab_walk(w, 3, 0, 3.5, 0, 0.95, 1, 1, dab), 0);
    EXPECT_NEAR(w.carry, 0.65, 1e-9);
    // The next dab lands where the carry completes a step.
    EXPECT_EQ(dab_walk(w, 3.5, 0, 5, 0, 0.95, 1, 1, dab), 2);
    EXPECT_NEAR(xs[4], 3.8, 1e-9);
    // Pressure is interpolated along the segment.
    dab_walk_state v;
    std::vector<double> ps;
    dab_walk(v, 0, 0, 10, 0, 2.5, 0, 1, [&](double, double, double p) { ps.push_back(p); });
    ASSERT_EQ(ps.size(), 4u);
    EXPECT_NEAR(ps[1], 0.25, 1e-12);
    // A zero step (a tip one pixel wide) still moves on: 10 px at the smallest step.
    dab_walk_state z;
    EXPECT_EQ(dab_walk(z, 0, 0, 10, 0, 0.0, 1, 1, [](double, double, double) {}), 100);
    // A segment of no length places nothing, and the walk still waits for its first dab.
    dab_walk_state e;
    EXPECT_EQ(dab_walk(e, 5, 5, 5, 5, 1.0, 1, 1, [](double, double, double) {}), 0);
    EXPECT_EQ(e.phase, 1);
}

// A walk places at most MP_MAX_DABS_PER_MOVE dabs, as the raster engine does, and the next walk
// goes on from the next segment's start; broken points are the origin without pressure and far
// ones are kept within MP_COORD_LIMIT.
TEST(DabWalk, FarAndBrokenPointsKeepTheWalkBounded) {
    struct row {
        const char* what;
        double x1, y1, p1;
        int dabs;
        double last_x, last_pressure;
    };
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const row rows[] = {
        {"ten million pixels away", 1e7, 0, 1, MP_MAX_DABS_PER_MOVE, MP_MAX_DABS_PER_MOVE - 1.0, 1},
        {"a billion pixels away", 1e9, 0, 1, MP_MAX_DABS_PER_MOVE, MP_MAX_DABS_PER_MOVE - 1.0, 1},
        {"not a number", nan, 0, 1, 0, 0, 0},
        {"infinitely far", -inf, 0, 1, 0, 0, 0},
        {"beyond the garbage limit", 2e10, 5, 1, 0, 0, 0},
        {"pressure not a number", 50, 0, nan, 50, 49, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        dab_walk_state w;
        int calls = 0;
        double last_x = -1, last_pressure = -1;
        auto dab = [&](double x, double, double p) {
            ++calls;
            last_x = x;
            last_pressure = p;
        };
        // From the origin at full pressure, one pixel a step.
        EXPECT_EQ(dab_walk(w, 0, 0, r.x1, r.y1, 1.0, 1, r.p1, dab), r.dabs);
        EXPECT_EQ(calls, r.dabs);
        if (r.dabs > 0) {
            EXPECT_NEAR(last_x, r.last_x, 1e-6);
            EXPECT_TRUE(last_pressure >= 0 && last_pressure <= 1) << last_pressure;
            // The next segment starts with a dab: the cut walk left no debt behind.
            EXPECT_LE(w.carry, 1.0);
        }
        if (r.dabs == 50) {
            EXPECT_NEAR(last_pressure, 0.02, 1e-9);
        }
    }
    // Far points are kept within the limit on both axes.
    dab_walk_state w;
    double far_y = 0;
    dab_walk(w, 0, MP_COORD_LIMIT - 3, 0, 1e9, 1.0, 1, 1, [&](double, double y, double) { far_y = y; });
    EXPECT_LT(far_y, MP_COORD_LIMIT);
    EXPECT_GE(far_y, MP_COORD_LIMIT - 1);
}

TEST(TexTone, RowsFollowTheKindsRules) {
    BYTE row[TEX_TONE_SIDE];
    // Kind 1 at full pressure: both curves are the identity.
    tex_tone_row_build(row, 1, 1.0);
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(row[x], x);
        EXPECT_EQ(row[256 + x], x);
    }
    // At no pressure nothing comes through.
    tex_tone_row_build(row, 1, 0.0);
    for (int x = 0; x < 256; ++x) EXPECT_EQ(row[x], 0);
    // Kind 2: curve 2 is x (r + 0.2), capped.
    tex_tone_row_build(row, 2, 0.3);
    EXPECT_EQ(row[256 + 100], 50);
    EXPECT_EQ(row[256 + 255], 127);
    // The exponential curves rise from 0 to their height, never falling.
    for (int kind : {7, 8, 13})
        for (double r : {0.0, 0.3, 0.99, 1.0}) {
            tex_tone_row_build(row, kind, r);
            EXPECT_EQ(row[0], 0) << kind << " " << r;
            EXPECT_EQ(row[255], kind == 7 ? 64 : 255) << kind << " " << r;
            // Near the top the sums settle and may wobble by one.
            for (int x = 1; x < 256; ++x) ASSERT_GE(row[x] + 1, row[x - 1]) << kind << " " << r << " " << x;
        }
    // Chalk: a comb of full values, the rest empty.
    crt_srand(5);
    tex_tone_row_build(row, 9, 0.5);
    int full = 0;
    for (int x = 0; x < 256; ++x) {
        EXPECT_TRUE(row[x] == 0 || row[x] == 255);
        full += row[x] == 255;
    }
    EXPECT_GT(full, 3);
    EXPECT_LT(full, 250);
}

TEST(TexTips, GeneratedTipsHaveTheirShapes) {
    tip_set_owner grid, cone, disc, solid;
    ASSERT_TRUE(tex_tip_set_alloc(&grid.set, TEX_MODE_GRID, 10));
    ASSERT_TRUE(tex_tips_generate(&grid.set, 1, ""));
    // Variant (0, 0) is centred on the corner of pixels 4 and 5 and symmetric about it.
    const BYTE* t = grid.set.tips[0];
    EXPECT_GT(t[5 * 10 + 5], 200);
    EXPECT_EQ(t[0], 0);
    EXPECT_NEAR(t[4 * 10 + 4], t[5 * 10 + 5], 1);
    EXPECT_NEAR(t[4 * 10 + 5], t[5 * 10 + 4], 1);
    EXPECT_NEAR(t[3 * 10 + 5], t[6 * 10 + 5], 1);
    EXPECT_NEAR(t[5 * 10 + 2], t[5 * 10 + 7], 1);
    // Variant (9, 0) has moved its weight to the right.
    EXPECT_GT(grid.set.tips[9][5 * 10 + 6], grid.set.tips[0][5 * 10 + 6]);

    ASSERT_TRUE(tex_tip_set_alloc(&cone.set, TEX_MODE_SINGLE, 16));
    ASSERT_TRUE(tex_tips_generate(&cone.set, 3, ""));
    EXPECT_EQ(cone.set.tips[0][8 * 16 + 8], 127); // half height at the tip of the cone
    EXPECT_EQ(cone.set.tips[0][0], 0);

    ASSERT_TRUE(tex_tip_set_alloc(&disc.set, TEX_MODE_SINGLE, 20));
    ASSERT_TRUE(tex_tips_generate(&disc.set, 10, ""));
    EXPECT_EQ(disc.set.tips[0][9 * 20 + 9], 255);
    EXPECT_EQ(disc.set.tips[0][0], 0);

    ASSERT_TRUE(tex_tip_set_alloc(&solid.set, TEX_MODE_SINGLE, 6));
    ASSERT_TRUE(tex_tips_generate(&solid.set, 12, ""));
    for (int i = 0; i < 36; ++i) EXPECT_EQ(solid.set.tips[0][i], 255);
}

TEST(TexTips, SeriesComeFromThePicturesOfEvenSizes) {
    temp_folder folder;
    std::filesystem::create_directory(folder.file("bmp"));
    for (int s : {2, 4, 6})
        write_grey_bmp(folder.file("bmp/br" + std::to_string(s) + ".bmp"), s, s, [&](int, int) { return s * 10; });
    tip_set_owner o;
    ASSERT_TRUE(tex_tip_set_alloc(&o.set, TEX_MODE_SERIES, 6));
    ASSERT_TRUE(tex_tips_generate(&o.set, 6, folder.path().c_str()));
    EXPECT_EQ(o.set.tips[0][0], 60); // size 6 fills its slot
    EXPECT_EQ(o.set.tips[1][0], 0);  // size 4 (from 5) is centred
    EXPECT_EQ(o.set.tips[1][1 * 6 + 1], 40);
    EXPECT_EQ(o.set.tips[5][2 * 6 + 2], 20); // size 1 counts as 2
}

TEST(TexPictures, WrongSizesAndDepthsAreRefused) {
    temp_folder folder;
    std::filesystem::create_directory(folder.file("bmp"));
    const std::string dir = folder.path();
    tip_set_owner o;
    ASSERT_TRUE(tex_tip_set_alloc(&o.set, TEX_MODE_GRID, 12));
    // Missing files.
    EXPECT_FALSE(tex_tone_load(&o.set, dir.c_str(), "fl"));
    EXPECT_FALSE(tex_tips_load(&o.set, dir.c_str(), "fl"));
    // A tone table one row short, and one of 24 bits.
    write_grey_bmp(folder.file("bmp/fl$pre.bmp"), 512, 511, [](int, int) { return 7; });
    EXPECT_FALSE(tex_tone_load(&o.set, dir.c_str(), "fl"));
    dib* colour = dib_create(512, 512, true, 0x00808080);
    dib_save_bmp(folder.file("bmp/fl$pre.bmp").c_str(), colour);
    dib_free(colour);
    EXPECT_FALSE(tex_tone_load(&o.set, dir.c_str(), "fl"));
    EXPECT_EQ(o.set.tone[0], 0);
    // The right one: rows top-down.
    write_grey_bmp(folder.file("bmp/fl$pre.bmp"), 512, 512, [](int x, int y) { return (x + y) & 255; });
    ASSERT_TRUE(tex_tone_load(&o.set, dir.c_str(), "fl"));
    EXPECT_EQ(o.set.tone[3 * 512 + 10], 13);
    // A grid picture too small for 10 x 10 tips of 12, then one that fits.
    write_grey_bmp(folder.file("bmp/fl$12.bmp"), 119, 120, [](int, int) { return 1; });
    EXPECT_FALSE(tex_tips_load(&o.set, dir.c_str(), "fl"));
    write_grey_bmp(folder.file("bmp/fl$12.bmp"), 120, 120, [](int x, int y) { return x / 12 + 10 * (y / 12); });
    ASSERT_TRUE(tex_tips_load(&o.set, dir.c_str(), "fl"));
    EXPECT_EQ(o.set.tips[37][5 * 12 + 5], 37);
    // A series strip that is not a whole number of tips.
    tip_set_owner series;
    ASSERT_TRUE(tex_tip_set_alloc(&series.set, TEX_MODE_SERIES, 4));
    write_grey_bmp(folder.file("bmp/wa$4.bmp"), 10, 4, [](int, int) { return 1; });
    EXPECT_FALSE(tex_tips_load(&series.set, dir.c_str(), "wa"));
    write_grey_bmp(folder.file("bmp/wa$4.bmp"), 8, 4, [](int x, int) { return 1 + x / 4; });
    ASSERT_TRUE(tex_tips_load(&series.set, dir.c_str(), "wa"));
    EXPECT_EQ(series.set.tips[1][0], 2);
}

TEST(TexPictures, ArchiveEntriesThatAreNotPicturesAreRefused) {
    temp_folder folder;
    // An index with one plain entry named like the tone table.
    std::string index(7608, '\0');
    index[0] = static_cast<char>(9733 & 0xFF);
    index[1] = static_cast<char>(9733 >> 8);
    index[4] = 1;
    std::memcpy(&index[8], "sr$pre.bmp", 10);
    index[8 + 68] = 16; // size 16, offset 0, packed 0
    write_file(folder.file("sr.zzi"), index);
    write_file(folder.file("sr.zzd"), std::string(16, 'x'));
    tip_set_owner o;
    ASSERT_TRUE(tex_tip_set_alloc(&o.set, TEX_MODE_GRID, 2));
    EXPECT_FALSE(tex_tone_load(&o.set, folder.path().c_str(), "sr"));
}

TEST(TexPictures, TheStockTreeHoldsTheCloneTipsAndTheSeries) {
    const std::string folder = stock_tip_folder();
    for (int t = 2; t <= 48; t += 2) {
        tip_set_owner o;
        ASSERT_TRUE(tex_tip_set_alloc(&o.set, TEX_MODE_GRID, t));
        EXPECT_TRUE(tex_tone_load(&o.set, folder.c_str(), "sr")) << t;
        ASSERT_TRUE(tex_tips_load(&o.set, folder.c_str(), "sr")) << t;
        // A solid core (from 8 px on): the middle of a clone stroke copies exactly.
        if (t >= 8) {
            EXPECT_EQ(o.set.tips[0][(t / 2) * t + t / 2], 255) << t;
        }
    }
    tip_set_owner odd;
    ASSERT_TRUE(tex_tip_set_alloc(&odd.set, TEX_MODE_GRID, 49));
    EXPECT_FALSE(tex_tips_load(&odd.set, folder.c_str(), "sr"));
    // Every series kind has a tip of every even size up to its largest.
    const struct {
        const char* prefix;
        int largest;
    } series[] = {{"wa", 36}, {"br", 80}, {"ca", 64}};
    for (const auto& s : series) {
        for (int side = 2; side <= s.largest; side += 2) {
            dib* picture = tex_picture_load(folder.c_str(), s.prefix,
                                            (s.prefix + std::to_string(side) + ".bmp").c_str());
            std::vector<BYTE> bytes(size_t(side) * side);
            EXPECT_TRUE(tex_picture_grey(picture, side, side, bytes.data())) << s.prefix << side;
            int sum = 0;
            for (BYTE b : bytes) sum += b;
            EXPECT_GT(sum, 0) << s.prefix << side;
            dib_free(picture);
        }
    }
    // Tone tables of the grid kinds.
    for (int kind : {1, 2, 4, 7, 8, 9, 13}) {
        tip_set_owner o;
        ASSERT_TRUE(tex_tip_set_alloc(&o.set, TEX_MODE_GRID, 2));
        EXPECT_TRUE(tex_tone_load(&o.set, folder.c_str(), tex_kind_prefix(kind))) << kind;
    }
}

} // namespace

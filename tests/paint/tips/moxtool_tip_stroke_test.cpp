// moxtool stroke with the textured-tip and bitmap-tip pens: each paints a visible stroke that is
// the same for the same seed, the eraser end takes paint away, and the watercolour pen does not
// darken where its stroke crosses itself; pictures read back by ImageMagick.
#include "paint/pen/pen_table.h"
#include "tests/paint/stroke_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool is_tip_pen(const pen_table_row& row) { return row.engine != PEN_ENGINE_RASTER; }

TEST(MoxtoolTipStroke, EveryTipPenPaintsVisiblyAndRepeatably) {
    expect_pens_paint_visibly_and_repeatably(is_tip_pen, 26, 0.995);
}

TEST(MoxtoolTipStroke, TheEraserEndErases) {
    temp_folder folder;
    const std::string path = write_path(folder);
    std::vector<std::string> commands;
    std::string files;
    for (const pen_table_row& row : pen_table) {
        if (!is_tip_pen(row)) continue;
        const std::string out = folder.file(std::string(row.name) + "_erased.png");
        commands.push_back(stroke(path, row.key, out, "--alpha --erase"));
        files += " " + out;
    }
    std::string output;
    ASSERT_EQ(run_all(folder, commands, &output), 0) << output;
    const auto alpha = means(files, true);
    ASSERT_EQ(alpha.size(), 26u);
    for (const auto& [file, mean] : alpha) {
        EXPECT_LT(mean, 0.995) << file << " erased nothing";
        EXPECT_GT(mean, 0.3) << file << " erased too much";
    }
}

// Paints the first leg of a path and the whole of it, and counts with ImageMagick the pixels of
// the first leg where the whole stroke is darker.
int darkened_by_crossing(const temp_folder& folder, int key, const std::string& extra) {
    write_file(folder.file("half.txt"), "20 50 0 0\n180 50 0 100\n");
    write_file(folder.file("whole.txt"), "20 50 0 0\n180 50 0 100\n100 10 0 200\n100 90 0 300\n");
    const std::string half = folder.file("half.png"), whole = folder.file("whole.png"), mix = folder.file("mix.png");
    const std::string common = moxtool() + " stroke --pen " + std::to_string(key) +
                               " --size 0.5 --colour 204080 --canvas 200x100 " + extra + " --path ";
    EXPECT_EQ(run_command(common + folder.file("half.txt") + " " + half), 0);
    EXPECT_EQ(run_command(common + folder.file("whole.txt") + " " + whole), 0);
    // Within the first leg's middle band, which the first half painted all over, the darker of
    // the two at every pixel equals the half stroke where nothing got darker.
    const std::string band = " -crop 141x5+30+48 +repage ";
    const std::string half_band = folder.file("half_band.png");
    EXPECT_EQ(run_command("convert " + half + band + half_band), 0);
    EXPECT_EQ(run_command("convert " + half_band + " \\( " + whole + band + " \\) -compose darken -composite " + mix),
              0);
    std::string output;
    run_command("compare -metric AE " + half_band + " " + mix + " null: 2>&1", &output);
    return std::atoi(output.c_str());
}

TEST(MoxtoolTipStroke, TheWatercolourDoesNotDarkenItsCrossing) {
    temp_folder folder;
    EXPECT_EQ(darkened_by_crossing(folder, 4, "--opacity 0.7"), 0);
    // A plain pen does darken there.
    EXPECT_GT(darkened_by_crossing(folder, 0, "--opacity 0.5"), 20);
}

} // namespace

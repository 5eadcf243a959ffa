// The stock brushes look like their pens' names, measured by ImageMagick along the middle of a
// straight stroke at full pressure: the watercolours lay a clearly visible but translucent wash,
// the crayons and the charcoal break up into grain where the paper shows through, and the
// charcoal is dark. Thresholds leave room for tuning; they catch a brush that has lost its
// character (a faint wash, a smooth crayon, a grey blur for charcoal).
#include "paint/pen/pen_table.h"
#include "tests/paint/stroke_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct look {
    int key;
    double min_cover, max_cover; // mean share of the colour along the stroke's middle row
    double min_grain, max_grain; // standard deviation of the lightness along it
    double min_dark;             // share of the row darker than 25% lightness
};

// A straight stroke at full pressure across a 320x80 canvas, 2 pixels every 12 ms.
std::string write_straight_path(const temp_folder& folder) {
    std::ostringstream path;
    for (int i = 0; i <= 130; ++i) path << 20 + 2 * i << " 40 1 " << 12 * i << '\n';
    write_file(folder.file("straight.txt"), path.str());
    return folder.file("straight.txt");
}

TEST(PenLooks, WashesCrayonsAndCharcoalAtFullPressure) {
    const look looks[] = {
        // water_0, water_1 and water_3: a wash a painter sees, still translucent and even.
        {48, 0.45, 0.85, 0.0, 0.1, 0.0},
        {49, 0.35, 0.85, 0.0, 0.1, 0.0},
        {51, 0.35, 0.85, 0.0, 0.1, 0.0},
        // crayon_0 and crayon_1: mostly painted, with the paper's grain breaking the line.
        {56, 0.5, 1.0, 0.12, 1.0, 0.0},
        {57, 0.5, 1.0, 0.12, 1.0, 0.0},
        // soft_0, the soft charcoal: dark and grainy, not a smooth grey.
        {69, 0.45, 1.0, 0.2, 1.0, 0.3},
    };
    temp_folder folder;
    const std::string path = write_straight_path(folder);
    std::vector<std::string> commands;
    for (const look& l : looks)
        for (int seed : {3, 11})
            commands.push_back(moxtool() + " stroke --pen " + std::to_string(l.key) +
                               " --size 0.5 --colour 000000 --canvas 320x80 --path " + path + " --seed " +
                               std::to_string(seed) + " " +
                               folder.file(std::to_string(l.key) + "_" + std::to_string(seed) + ".png"));
    std::string output;
    ASSERT_EQ(run_all(folder, commands, &output), 0) << output;
    for (const look& l : looks) {
        for (int seed : {3, 11}) {
            const pen_table_row* row = pen_table_find(l.key);
            ASSERT_NE(row, nullptr);
            SCOPED_TRACE(std::string(row->name) + " seed " + std::to_string(seed));
            const std::string file = folder.file(std::to_string(l.key) + "_" + std::to_string(seed) + ".png");
            // The middle row of the stroke's middle half, where the pressure is full.
            const std::string row_of = "convert " + file + " -crop 160x1+80+40 +repage -colorspace Gray ";
            ASSERT_EQ(run_command(row_of + "-format '%[fx:1-mean] %[fx:standard_deviation] ' info:; " + row_of +
                                      "-threshold 25% -format '%[fx:1-mean]\\n' info:",
                                  &output),
                      0)
                << output;
            std::istringstream values(output);
            double cover = -1, grain = -1, dark = -1;
            values >> cover >> grain >> dark;
            EXPECT_GE(cover, l.min_cover);
            EXPECT_LE(cover, l.max_cover);
            EXPECT_GE(grain, l.min_grain);
            EXPECT_LE(grain, l.max_grain);
            EXPECT_GE(dark, l.min_dark);
        }
    }
}

} // namespace

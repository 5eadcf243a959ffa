// moxtool stroke: every raster pen paints a visible stroke that is the same for the same seed,
// read back by ImageMagick; erasing lowers alpha; bad input fails with a message.
#include "paint/pen/pen_table.h"
#include "tests/paint/stroke_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool is_raster_pen(const pen_table_row& row) { return row.engine == PEN_ENGINE_RASTER; }

TEST(MoxtoolStroke, EveryRasterPenPaintsVisiblyAndRepeatably) {
    expect_pens_paint_visibly_and_repeatably(is_raster_pen, 31, 0.998);
}

// What pressure changes in a brush, read from the brush file itself: the width when the
// radius_logarithmic line has a pressure curve; the opacity when the opaque or opaque_multiply
// line has one, or when there is no opaque_multiply line (its default follows pressure).
struct pressure_use {
    bool width = false, opacity = false;
};

pressure_use brush_pressure_use(const std::string& brush) {
    std::istringstream lines(read_file(source_dir() + "/resources/pens/brushes/" + brush + ".myb"));
    std::string line;
    pressure_use use;
    bool multiply_line = false;
    while (std::getline(lines, line)) {
        std::string lower;
        for (char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::istringstream words(lower);
        std::string name;
        words >> name;
        const bool pressure = lower.find("pressure") != std::string::npos;
        if (name == "opaque_multiply") multiply_line = true;
        if ((name == "opaque" || name == "opaque_multiply") && pressure) use.opacity = true;
        if (name == "radius_logarithmic" && pressure) use.width = true;
    }
    if (!multiply_line) use.opacity = true;
    return use;
}

// ImageMagick's share of each file's pixels that are painted (darker than 99% white).
std::map<std::string, double> coverage(const std::string& files) {
    std::string output;
    EXPECT_EQ(run_command(
                  "for f in" + files +
                      "; do convert \"$f\" -colorspace Gray -threshold 99% -format \"$f %[fx:1-mean]\\n\" info:; done",
                  &output),
              0)
        << output;
    return named_values(output);
}

// Pens of every kind of pressure use, at full and at light pressure: a wider stroke where the
// brush's radius follows pressure, more paint where its opacity does, less for the pen that
// inverts pressure, and the same stroke where the brush ignores pressure.
TEST(MoxtoolStroke, PressureChangesTheStrokeAsTheBrushSays) {
    temp_folder folder;
    std::string heavy, light;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        std::ostringstream point;
        point << 15 + t * 170 << ' ' << 40 + 18 * std::sin(t * 6.283) << ' ';
        heavy += point.str() + "1 " + std::to_string(i * 16) + "\n";
        light += point.str() + "0.25 " + std::to_string(i * 16) + "\n";
    }
    write_file(folder.file("heavy.txt"), heavy);
    write_file(folder.file("light.txt"), light);
    // pencil_0 (both), pencil_3 and pen_0 (width), gun_0 and mark_0 (opacity), mark_1 and
    // mark_2 (neither), mao_0 (both), special_2 (inverted).
    const int keys[] = {40, 43, 44, 46, 58, 59, 60, 61, 68};
    std::vector<std::string> commands;
    std::string files;
    for (int key : keys) {
        for (const char* weight : {"heavy", "light"}) {
            const std::string out = folder.file(std::to_string(key) + "_" + weight + ".png");
            commands.push_back(stroke(folder.file(std::string(weight) + ".txt"), key, out, "--seed 9"));
            files += " " + out;
        }
    }
    std::string output;
    ASSERT_EQ(run_all(folder, commands, &output), 0) << output;
    const auto lightness = means(files, false);
    const auto painted = coverage(files);
    ASSERT_EQ(lightness.size(), 18u);
    ASSERT_EQ(painted.size(), 18u);
    int width = 0, opacity = 0, neither = 0, inverted = 0;
    for (int key : keys) {
        const pen_table_row* row = pen_table_find(key);
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(row->name);
        const std::string h = folder.file(std::to_string(key) + "_heavy.png"),
                          l = folder.file(std::to_string(key) + "_light.png");
        const double ink_heavy = 1.0 - lightness.at(h), ink_light = 1.0 - lightness.at(l);
        const pressure_use use = brush_pressure_use(row->brush);
        if (!use.width && !use.opacity) {
            ++neither;
            EXPECT_NEAR(ink_light, ink_heavy, ink_heavy * 0.02);
            EXPECT_NEAR(painted.at(l), painted.at(h), painted.at(h) * 0.02);
        } else if (row->invert_pressure) {
            ++inverted;
            EXPECT_GT(ink_light, ink_heavy * 1.15);
        } else {
            EXPECT_GT(ink_heavy, ink_light * 1.15);
            if (use.width) {
                ++width;
                EXPECT_GT(painted.at(h), painted.at(l) * 1.15) << "the stroke is no wider";
            } else {
                ++opacity;
            }
        }
    }
    EXPECT_GE(width, 3);
    EXPECT_GE(opacity, 2);
    EXPECT_EQ(neither, 2);
    EXPECT_EQ(inverted, 1);
}

TEST(MoxtoolStroke, ErasingLowersAlphaAndTransparentLayersKeepIt) {
    temp_folder folder;
    const std::string path = write_path(folder);
    const std::string painted = folder.file("painted.png"), erased = folder.file("erased.png");
    ASSERT_EQ(run_command(stroke(path, 61, painted, "--alpha")), 0);
    ASSERT_EQ(run_command(stroke(path, 61, erased, "--alpha --erase")), 0);
    const auto alpha = means(" " + painted + " " + erased, true);
    ASSERT_EQ(alpha.size(), 2u);
    // A stroke on a transparent layer: mostly transparent, some paint.
    EXPECT_GT(alpha.at(painted), 0.005);
    EXPECT_LT(alpha.at(painted), 0.5);
    // The eraser on an opaque layer: mostly opaque, a stroke's worth taken away.
    EXPECT_LT(alpha.at(erased), 0.995);
    EXPECT_GT(alpha.at(erased), 0.5);
}

TEST(MoxtoolStroke, RefusesWhatItCannotPaint) {
    temp_folder folder;
    const std::string path = write_path(folder);
    write_file(folder.file("bad_line.txt"), "10 10 0.5 0\n20 twenty 0.5 16\n");
    write_file(folder.file("backwards.txt"), "10 10 0.5 100\n20 20 0.5 50\n");
    write_file(folder.file("pressure.txt"), "10 10 1.5 0\n");
    write_file(folder.file("empty.txt"), "# nothing\n");
    struct row {
        std::string arguments;
        std::string message;
    };
    const row rows[] = {
        {"--pen 13 --size 0.5 --colour 000000 --canvas 20x20 --path " + path, "no pen 13"},
        {"--pen 40 --size 1.5 --colour 000000 --canvas 20x20 --path " + path, "--size"},
        {"--pen 40 --size 0.5 --colour 00000g --canvas 20x20 --path " + path, "--colour"},
        {"--pen 40 --size 0.5 --colour 000000 --canvas 40000x20 --path " + path, "--canvas"},
        {"--pen 40 --size 0.5 --colour 000000 --canvas 0x20 --path " + path, "--canvas"},
        {"--pen 40 --size 0.5 --colour 000000 --canvas 20x20 --path " + folder.file("bad_line.txt"), "line 2"},
        {"--pen 40 --size 0.5 --colour 000000 --canvas 20x20 --path " + folder.file("backwards.txt"), "back in time"},
        {"--pen 40 --size 0.5 --colour 000000 --canvas 20x20 --path " + folder.file("pressure.txt"), "line 1"},
        {"--pen 40 --size 0.5 --colour 000000 --canvas 20x20 --path " + folder.file("empty.txt"), "no point"},
        {"--pen 40 --size 0.5 --colour 000000 --canvas 20x20 --path " + folder.file("missing.txt"), "cannot read"},
    };
    for (const row& r : rows) {
        std::string output;
        const std::string out = folder.file("out.png");
        EXPECT_NE(run_command(moxtool() + " stroke " + r.arguments + " " + out, &output), 0) << r.arguments;
        EXPECT_NE(output.find(r.message), std::string::npos) << r.arguments << "\n" << output;
        EXPECT_FALSE(file_exists(out));
    }
}

} // namespace

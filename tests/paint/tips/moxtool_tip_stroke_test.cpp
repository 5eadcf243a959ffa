// moxtool stroke with the textured-tip and bitmap-tip pens: each paints a visible stroke that is
// the same for the same seed, the eraser end takes paint away, and the watercolour pen does not
// darken where its stroke crosses itself; pictures read back by ImageMagick.
#include "paint/pen_table.h"

#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string moxtool() { return build_dir() + "/bin/moxtool"; }

std::string write_path(const temp_folder& folder) {
    std::ostringstream path;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        path << 15 + t * 170 << ' ' << 40 + 18 * std::sin(t * 6.283) << ' ' << 0.3 + 0.7 * std::sin(t * 3.1416) << ' '
             << i * 16 << '\n';
    }
    write_file(folder.file("path.txt"), path.str());
    return folder.file("path.txt");
}

std::string stroke(const std::string& path, int key, const std::string& out, const std::string& extra = "") {
    return moxtool() + " stroke --pen " + std::to_string(key) + " --size 0.6 --colour 2040c0 --canvas 200x80 --path " +
           path + " " + extra + " " + out;
}

// ImageMagick's mean of each file: its lightness, or with alpha its alpha channel (1 opaque).
std::map<std::string, double> means(const std::string& files, bool alpha) {
    std::string output;
    const std::string command = alpha ? "for f in" + files + "; do convert \"$f\" -alpha extract -format \"$f %[fx:mean]\\n\" info:; done"
                                      : "identify -format '%i %[fx:mean]\\n'" + files;
    EXPECT_EQ(run_command(command, &output), 0) << output;
    std::map<std::string, double> result;
    std::istringstream lines(output);
    std::string name;
    double v;
    while (lines >> name >> v) result[name] = v;
    return result;
}

int run_all(const temp_folder& folder, const std::vector<std::string>& commands, std::string* output) {
    std::string list;
    for (const std::string& c : commands) list += c + "\n";
    write_file(folder.file("commands.txt"), list);
    return run_command("xargs -P 4 -d '\\n' -n 1 sh -c < " + folder.file("commands.txt"), output);
}

bool is_tip_pen(const pen_table_row& row) { return row.engine != PEN_ENGINE_RASTER; }

TEST(MoxtoolTipStroke, EveryTipPenPaintsVisiblyAndRepeatably) {
    temp_folder folder;
    const std::string path = write_path(folder);
    std::vector<std::string> commands;
    std::string files;
    for (const pen_table_row& row : pen_table) {
        if (!is_tip_pen(row)) continue;
        const std::string a = folder.file(std::string(row.name) + "_a.png");
        commands.push_back(stroke(path, row.key, a, "--seed 42"));
        commands.push_back(stroke(path, row.key, folder.file(std::string(row.name) + "_b.png"), "--seed 42"));
        files += " " + a;
    }
    ASSERT_EQ(commands.size(), 52u);
    std::string output;
    ASSERT_EQ(run_all(folder, commands, &output), 0) << output;
    for (const pen_table_row& row : pen_table) {
        if (!is_tip_pen(row)) continue;
        const std::string a = read_file(folder.file(std::string(row.name) + "_a.png"));
        EXPECT_FALSE(a.empty()) << row.name;
        EXPECT_EQ(a, read_file(folder.file(std::string(row.name) + "_b.png")))
            << row.name << ": the same seed gave different pictures";
    }
    const auto lightness = means(files, false);
    ASSERT_EQ(lightness.size(), 26u);
    for (const auto& [file, mean] : lightness) EXPECT_LT(mean, 0.995) << file << " shows no stroke";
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
    EXPECT_EQ(run_command("convert " + half_band + " \\( " + whole + band + " \\) -compose darken -composite " + mix), 0);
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

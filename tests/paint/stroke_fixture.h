#pragma once
// Shared fixtures of the moxtool stroke tests of every pen family: a wavy path with rising and
// falling pressure, the stroke command line, ImageMagick's means, and many strokes run at once.
#include "paint/pen/pen_table.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::string moxtool() { return build_dir() + "/bin/moxtool"; }

// A wave across a 200x80 canvas, pressure rising to full and back, written as a path file.
inline std::string write_path(const temp_folder& folder) {
    std::ostringstream path;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        path << 15 + t * 170 << ' ' << 40 + 18 * std::sin(t * 6.283) << ' ' << 0.3 + 0.7 * std::sin(t * 3.1416) << ' '
             << i * 16 << '\n';
    }
    write_file(folder.file("path.txt"), path.str());
    return folder.file("path.txt");
}

inline std::string stroke(const std::string& path, int key, const std::string& out, const std::string& extra = "") {
    return moxtool() + " stroke --pen " + std::to_string(key) + " --size 0.6 --colour 2040c0 --canvas 200x80 --path " +
           path + " " + extra + " " + out;
}

// Lines of "NAME VALUE", as ImageMagick prints them for a list of files, by name.
inline std::map<std::string, double> named_values(const std::string& output) {
    std::map<std::string, double> result;
    std::istringstream lines(output);
    std::string name;
    double v;
    while (lines >> name >> v) result[name] = v;
    return result;
}

// ImageMagick's mean of each file: its lightness, or with alpha its alpha channel (1 opaque).
inline std::map<std::string, double> means(const std::string& files, bool alpha) {
    std::string output;
    const std::string command = alpha
                                    ? "for f in" + files +
                                          "; do convert \"$f\" -alpha extract -format \"$f %[fx:mean]\\n\" info:; done"
                                    : "identify -format '%i %[fx:mean]\\n'" + files;
    EXPECT_EQ(run_command(command, &output), 0) << output;
    return named_values(output);
}

// Runs shell commands, four at a time; 0 when all succeeded.
inline int run_all(const temp_folder& folder, const std::vector<std::string>& commands, std::string* output) {
    std::string list;
    for (const std::string& c : commands) list += c + "\n";
    write_file(folder.file("commands.txt"), list);
    return run_command("xargs -P 4 -d '\\n' -n 1 sh -c < " + folder.file("commands.txt"), output);
}

// Strokes the path twice with one seed for each of the `pens` pens `pick` takes: both pictures
// must be the same, and ImageMagick's mean lightness below `max_lightness` (a stroke shows).
inline void expect_pens_paint_visibly_and_repeatably(bool (*pick)(const pen_table_row&), size_t pens,
                                                     double max_lightness) {
    temp_folder folder;
    const std::string path = write_path(folder);
    std::vector<std::string> commands;
    std::string files;
    for (const pen_table_row& row : pen_table) {
        if (!pick(row)) continue;
        const std::string a = folder.file(std::string(row.name) + "_a.png");
        commands.push_back(stroke(path, row.key, a, "--seed 42"));
        commands.push_back(stroke(path, row.key, folder.file(std::string(row.name) + "_b.png"), "--seed 42"));
        files += " " + a;
    }
    ASSERT_EQ(commands.size(), 2 * pens);
    std::string output;
    ASSERT_EQ(run_all(folder, commands, &output), 0) << output;
    for (const pen_table_row& row : pen_table) {
        if (!pick(row)) continue;
        const std::string a = read_file(folder.file(std::string(row.name) + "_a.png"));
        EXPECT_FALSE(a.empty()) << row.name;
        EXPECT_EQ(a, read_file(folder.file(std::string(row.name) + "_b.png")))
            << row.name << ": the same seed gave different pictures";
    }
    const auto lightness = means(files, false);
    ASSERT_EQ(lightness.size(), pens);
    for (const auto& [file, mean] : lightness) EXPECT_LT(mean, max_lightness) << file << " shows no stroke";
}

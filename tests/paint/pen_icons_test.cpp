// The pen-type icons of the stock tree show their pens' real strokes: each icon equals the
// strokes `moxtool stroke` paints from the recipe penicons reports for it, stacked and halved by
// ImageMagick, within what the JPEG file loses; and it is further from any other icon's strokes.
#include "paint/pen/pen_table.h"
#include "tests/paint/stroke_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> icon_names() {
    std::vector<std::string> names;
    for (const pen_table_row& row : pen_table) {
        bool seen = false;
        for (const std::string& n : names) seen = seen || n == row.icon;
        if (!seen) names.push_back(row.icon);
    }
    return names;
}

// ImageMagick's normalised root mean square difference of two pictures.
double rmse(const std::string& a, const std::string& b) {
    std::string output;
    run_command("compare -metric RMSE " + a + " " + b + " null: 2>&1", &output);
    const size_t open = output.find('(');
    return open == std::string::npos ? 1.0 : std::stod(output.substr(open + 1));
}

// The icons in four parts (every fourth icon, tests of their own, which sharding spreads); each
// icon is also compared with the strokes of the next icon of its part.
constexpr size_t icon_parts = 4;

class PenIcons : public ::testing::TestWithParam<size_t> {};

TEST(PenIcons, ThereAreFiftyThreeIcons) { EXPECT_EQ(icon_names().size(), 53u); }

TEST_P(PenIcons, EveryIconIsItsPensStroke) {
    temp_folder folder;
    const std::string stock = build_dir() + "/share/mox";
    std::vector<std::string> names;
    for (size_t i = GetParam(); i < icon_names().size(); i += icon_parts) names.push_back(icon_names()[i]);
    ASSERT_GE(names.size(), 2u);
    std::vector<std::string> strokes, assemble;
    for (const std::string& name : names) {
        const std::string dir = folder.file(name);
        std::string recipe;
        ASSERT_EQ(run_command("mkdir -p " + dir + " && " + build_dir() + "/bin/penicons recipe " + stock + " " + name +
                                  " " + dir,
                              &recipe),
                  0)
            << recipe;
        std::istringstream lines(recipe);
        std::string key, size, width, height, colour, path, bands;
        int band = 0;
        while (lines >> key >> size >> width >> height >> colour >> path) {
            const std::string out = dir + "/band" + std::to_string(band++) + ".png";
            strokes.push_back(moxtool() + " stroke --pen " + key + " --size " + size + " --colour " + colour +
                              " --canvas " + width + "x" + height + " --path " + path + " " + out);
            bands += " " + out;
        }
        ASSERT_GE(band, 1) << name;
        // The icon's inside (its one-pixel frame left out) against the halved strokes.
        assemble.push_back("convert" + bands + " -append -scale 50% -crop 48x48+1+1 +repage " + dir + "/strokes.png");
        assemble.push_back("convert " + stock + "/GLIB/tex/pentype/" + name + ".jpg -crop 48x48+1+1 +repage " + dir +
                           "/icon.png");
    }
    std::string output;
    ASSERT_EQ(run_all(folder, strokes, &output), 0) << output;
    ASSERT_EQ(run_all(folder, assemble, &output), 0) << output;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string icon = folder.file(names[i]) + "/icon.png";
        const double own = rmse(icon, folder.file(names[i]) + "/strokes.png");
        // JPEG's halved colour resolution costs up to about 2.5% on small coloured dots.
        EXPECT_LT(own, 0.03);
        const double other = rmse(icon, folder.file(names[(i + 1) % names.size()]) + "/strokes.png");
        EXPECT_GT(other, own);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, PenIcons, ::testing::Range(size_t(0), icon_parts));

} // namespace

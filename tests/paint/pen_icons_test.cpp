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

TEST(PenIcons, EveryIconIsItsPensStroke) {
    temp_folder folder;
    const std::string stock = build_dir() + "/share/mox";
    const std::vector<std::string> names = icon_names();
    ASSERT_EQ(names.size(), 53u);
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

} // namespace

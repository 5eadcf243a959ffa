// The document as the desktop wallpaper: the flattened picture stretched with smoothing over a
// picture of the screen's size, written as "moxwall.bmp" in the system folder (the program's
// folder in the user's data folder) and handed to the desktop, which the headless backend
// records. ImageMagick is the oracle for the picture; a folder that cannot take the file makes
// the operation fail without leaving any file behind.
#include "platform/backends/backend.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

using namespace doc_test;

namespace {

constexpr int doc_w = 400, doc_h = 300, screen_w = 1280, screen_h = 1024;

// A smooth picture with a different pattern in each channel (so that a flip, a turn or swapped
// channels show), steep enough that sampling without smoothing shows too: up to about 28 levels
// from one pixel to the next.
BYTE pattern(int channel, int x, int y) {
    const double v = channel == 0 ? std::sin(x / 6.0) : channel == 1 ? std::sin(y / 5.0) : std::sin((x + 2 * y) / 9.0);
    return BYTE(128 + int(127 * v));
}

// The picture as a binary PPM written here, field by field: ImageMagick's input, made by none of
// our writers.
std::string pattern_ppm() {
    std::string bytes = "P6\n" + std::to_string(doc_w) + " " + std::to_string(doc_h) + "\n255\n";
    for (int y = 0; y < doc_h; y++)
        for (int x = 0; x < doc_w; x++)
            for (int c = 0; c < 3; c++) bytes += char(pattern(c, x, y));
    return bytes;
}

// The RGB bytes of a picture as ImageMagick reads it, after a check of its size.
std::string rgb_of(const std::string& picture, int width, int height) {
    const std::string raw = picture + ".rgb";
    if (run_command("convert '" + picture + "' -depth 8 rgb:'" + raw + "'") != 0) return std::string();
    std::string bytes = read_file(raw);
    return bytes.size() == size_t(width) * height * 3 ? bytes : std::string();
}

// The RGB bytes of what ImageMagick makes of a picture with the options, at the screen's size.
std::string rgb_of_command(const std::string& picture, const std::string& options) {
    const std::string raw = picture + ".made.rgb";
    if (run_command("convert '" + picture + "' " + options + " -depth 8 rgb:'" + raw + "'") != 0) return std::string();
    std::string bytes = read_file(raw);
    return bytes.size() == size_t(screen_w) * screen_h * 3 ? bytes : std::string();
}

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

class Wallpaper : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        had_data_home_ = old != nullptr;
        if (old) old_data_home_ = old;
        platform_start_headless(screen_w, screen_h);
        ASSERT_TRUE(doc.init());
        ASSERT_TRUE(doc.new_document(doc_w, doc_h));
        dib* image = doc.current_layer_bitmap()->image;
        for (int y = 0; y < doc_h; y++)
            for (int x = 0; x < doc_w; x++) {
                BYTE* p = dib_pixel_ptr(image, x, y);
                p[0] = pattern(2, x, y);
                p[1] = pattern(1, x, y);
                p[2] = pattern(0, x, y);
            }
    }
    void TearDown() override {
        if (had_data_home_)
            setenv("XDG_DATA_HOME", old_data_home_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        platform_stop();
    }
    bound_shell shell;
    mox_file doc;
    temp_folder data;

private:
    bool had_data_home_ = false;
    std::string old_data_home_;
};

TEST_F(Wallpaper, the_document_stretched_over_the_screen_becomes_the_wallpaper) {
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const std::string folder = data.file("mox");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string bmp = folder + "/moxwall.bmp";
    ASSERT_EQ(doc.set_as_wallpaper(), 1) << doc.last_error();
    EXPECT_EQ(platform_headless_wallpaper(), bmp);

    // A 24-bit BMP of the screen's size.
    const std::string header = read_file(bmp);
    ASSERT_GE(header.size(), 30u);
    EXPECT_EQ(header.substr(0, 2), "BM");
    EXPECT_EQ(BYTE(header[28]), 24);
    std::string size;
    run_command("identify -format '%w %h' '" + bmp + "'", &size);
    EXPECT_EQ(size, "1280 1024");
    const std::string ours = rgb_of(bmp, screen_w, screen_h);
    ASSERT_FALSE(ours.empty());

    const std::string source = data.file("source.ppm");
    write_file(source, pattern_ppm());

    // 1. ImageMagick's own stretch. Its samples sit at pixel centres ((x + 0.5) * 400 / 1280 - 0.5)
    // where ours start at the corner (x * 400 / 1280): 0.344 source pixels apart across, 0.354
    // down. The channels' slopes are at most 21.2 (red, across), 25.4 (green, down) and
    // 14.1 + 28.2 (blue) levels a pixel, on average 2/pi of that, so the mean difference is at
    // most 2/pi * (7.3 + 9.0 + 14.8) / 3 = 6.6 levels, plus half a level of rounding. A flipped,
    // turned, unstretched or channel-swapped picture is off by tens of levels.
    const std::string resized = rgb_of_command(source, "-filter Triangle -resize '1280x1024!'");
    ASSERT_FALSE(resized.empty());
    double total = 0;
    for (size_t i = 0; i < ours.size(); i++) total += std::abs(int(BYTE(ours[i])) - int(BYTE(resized[i])));
    EXPECT_LE(total / double(ours.size()), 7.1);

    // 2. ImageMagick sampling bilinearly at exactly our positions (an affine map that puts
    // destination pixel x on source position x * 400 / 1280, edges repeated): equal within the
    // one level by which its rounding and our truncation differ. A stretch without smoothing is
    // off by up to 28 levels here. The last source column and row have no neighbour to the right
    // or below, where the image core's sampler uses its own rule; those few pixels are left out.
    const std::string exact = rgb_of_command(
        source, "-virtual-pixel edge -filter point -interpolate bilinear -define distort:viewport=1280x1024+0+0 "
                "-distort AffineProjection '3.2,0,0,3.41333333333,-1.1,-1.20666666667'");
    ASSERT_FALSE(exact.empty());
    int worst = 0;
    for (int y = 0; y < screen_h; y++) {
        if (y * doc_h / screen_h >= doc_h - 1) continue;
        for (int x = 0; x < screen_w; x++) {
            if (x * doc_w / screen_w >= doc_w - 1) continue;
            for (int c = 0; c < 3; c++) {
                const size_t i = (size_t(y) * screen_w + x) * 3 + c;
                worst = std::max(worst, std::abs(int(BYTE(ours[i])) - int(BYTE(exact[i]))));
            }
        }
    }
    EXPECT_LE(worst, 1);
}

TEST_F(Wallpaper, a_folder_that_cannot_take_the_picture_fails_and_leaves_nothing) {
    // Whatever was recorded before stays as it is.
    const std::string before = platform_headless_wallpaper();
    struct row {
        const char* name;
        // Prepares the user's data folder; returns the folder to check for leftovers.
        std::string (*prepare)(const std::string& data);
    };
    const row rows[] = {
        {"the program's folder does not exist", [](const std::string& d) { return d; }},
        {"a file stands where the folders should be",
         [](const std::string& d) {
             write_file(d + "/mox", "not a folder");
             return d;
         }},
        {"a folder stands where the picture should be",
         [](const std::string& d) {
             mkdir((d + "/mox").c_str(), 0755);
             mkdir((d + "/mox/moxwall.bmp").c_str(), 0755);
             write_file(d + "/mox/moxwall.bmp/keep", "x");
             return d + "/mox";
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_folder home;
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        const std::string checked = r.prepare(home.path());
        const std::set<std::string> names = names_in(checked);
        EXPECT_EQ(doc.set_as_wallpaper(), 0);
        EXPECT_STRNE(doc.last_error(), "");
        EXPECT_EQ(names_in(checked), names); // no picture and no temporary file left behind
        EXPECT_EQ(platform_headless_wallpaper(), before);
    }
}

TEST_F(Wallpaper, a_desktop_that_refuses_it_is_reported) {
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ASSERT_EQ(mkdir(data.file("mox").c_str(), 0755), 0);
    platform_stop(); // no backend: no desktop to ask
    EXPECT_EQ(doc.set_as_wallpaper(), 0);
    EXPECT_STREQ(doc.last_error(), "the desktop does not let the program set its wallpaper");
    // The picture itself was written whole (the size the layer reports without a screen).
    std::string size;
    run_command("identify -format '%w %h' '" + data.file("mox/moxwall.bmp") + "'", &size);
    EXPECT_EQ(size, "1024 768");
}

} // namespace

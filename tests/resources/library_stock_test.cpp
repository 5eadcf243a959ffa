// The stock libraries' content in the built tree: at least two background sub-libraries of at
// least twelve pictures, at least two character sub-libraries, every item with its 61 x 46
// thumbnail and every thumbnail with its item, in the forms the library pages read (patterns
// 24-bit BMP, pictures JPEG, characters RGBA PNG with some transparency and some cover), and the
// handle buttons of both placements.
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string lib(const std::string& name) { return build_dir() + "/share/mox/GLIB/lib/" + name; }

std::string number_name(int n, const char* suffix) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d%s", n, suffix);
    return name;
}

// The numbers 0, 1, ... whose thumbnail exists, as the pages scan them (no gaps in the stock).
int count_items(const std::string& folder) {
    int n = 0;
    while (fs::exists(folder + "/" + number_name(n, "i.jpg"))) ++n;
    return n;
}

void expect_thumbnail(const std::string& path) {
    dib* thumb = dib_load_file(path.c_str());
    ASSERT_NE(thumb, nullptr) << path;
    EXPECT_EQ(dib_width(thumb), 61) << path;
    EXPECT_EQ(dib_height(thumb), 46) << path;
    dib_free(thumb);
}

TEST(LibraryStock, BackgroundSubLibrariesHoldTwelvePicturesOrMoreWithThumbnails) {
    struct sub {
        const char* folder;
        const char* suffix;
    } subs[] = {{"back0", ".bmp"}, {"back1", ".jpg"}, {"back2", ".jpg"}};
    for (const sub& s : subs) {
        SCOPED_TRACE(s.folder);
        const int items = count_items(lib(s.folder));
        EXPECT_GE(items, 12);
        for (int n = 0; n < items; ++n) {
            expect_thumbnail(lib(s.folder) + "/" + number_name(n, "i.jpg"));
            dib* picture = dib_load_file((lib(s.folder) + "/" + number_name(n, s.suffix)).c_str());
            ASSERT_NE(picture, nullptr) << n;
            EXPECT_TRUE(dib_is_24bit(picture));
            EXPECT_GE(dib_width(picture), 320);
            EXPECT_GE(dib_height(picture), 240);
            dib_free(picture);
        }
        // Nothing listed beyond: every file of the folder belongs to a numbered item.
        int files = 0;
        for (const auto& entry : fs::directory_iterator(lib(s.folder))) files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 2 * items);
    }
}

TEST(LibraryStock, CharacterSubLibrariesHoldRgbaPicturesWithThumbnails) {
    for (const char* folder : {"role0", "role1"}) {
        SCOPED_TRACE(folder);
        const int items = count_items(lib(folder));
        EXPECT_GE(items, 6);
        for (int n = 0; n < items; ++n) {
            expect_thumbnail(lib(folder) + "/" + number_name(n, "i.jpg"));
            FILE* file = std::fopen((lib(folder) + "/" + number_name(n, ".png")).c_str(), "rb");
            ASSERT_NE(file, nullptr) << n;
            dib* alpha = nullptr;
            dib* image = dib_read_png(&alpha, file);
            ASSERT_NE(image, nullptr) << n;
            ASSERT_NE(alpha, nullptr) << "a character needs its transparency: " << n;
            // Some of it is see-through and some of it covers.
            long clear = 0, covered = 0;
            for (int y = 0; y < dib_height(alpha); ++y)
                for (int x = 0; x < dib_width(alpha); ++x) {
                    const int a = dib_pixel_ptr(alpha, x, y)[0];
                    clear += a == 0;
                    covered += a == 255;
                }
            EXPECT_GT(clear, 1000) << n;
            EXPECT_GT(covered, 3000) << n;
            dib_free(image);
            dib_free(alpha);
        }
    }
}

TEST(LibraryStock, PlacementHandlesExist) {
    const std::string res = build_dir() + "/share/mox/RES/lib/";
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(fs::exists(res + "role/op" + std::to_string(i) + ".jpg")) << i;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(fs::exists(res + "anim/op" + std::to_string(i) + ".jpg")) << i;
    EXPECT_TRUE(fs::exists(res + "role/opa.bmp"));
    EXPECT_TRUE(fs::exists(res + "anim/opa.bmp"));
}

} // namespace

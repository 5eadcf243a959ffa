// The shared buttons (hover and click rules, the gliding group button, the labelled item button,
// the recent-tools button) and the numbered file index, over skins and files the tests make.
#include "framework/g_common_index.h"
#include "framework/widgets/g_common_button.h"
#include "image/dib_gdi.h"
#include "platform/gdi/win_gdi.h"
#include "tests/framework/skin_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

// The frame count given to load has to agree with the strip: 60 / 6 and 20 / 2 both give the frame
// width of 10 that the hit points in the tests assume.
class g_common : public skin_test {
protected:
    void SetUp() override {
        skin_test::SetUp();
        // A strip of 6 frames of 10 x 10, each frame filled with its own grey, fully masked.
        picture("Rskin\\six.jpg", 60, 10, [](int x, int) { return RGB(40 * (x / 10), 0, 0); });
        mask("Rskin\\sixa.bmp", 60, 10, [](int, int) { return 255; });
        picture("Rskin\\two.bmp", 20, 10, [](int, int) { return RGB(1, 2, 3); });
        mask("Rskin\\twoa.bmp", 20, 10, [](int, int) { return 255; });
    }
};

// The centre of the arc point at an angle in degrees, as the arc generator rounds it.
POINT arc_point(int cx, int cy, int radius, float degrees) {
    const float a = degrees * 3.1415925f / 180.0f;
    // Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. A plain floor(v + 0.5)
    // would turn -2.5 into -2 and could put points left of the centre one pixel off.
    auto r = [](float v) { return LONG(v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f)); };
    // Screen y grows downwards, so the sine is subtracted. With centre (0, 263), radius 163 and 47
    // degrees the offsets are 111.17 and 119.21, which gives the point (111, 144).
    return POINT{cx + r(std::cos(a) * float(radius)), cy - r(std::sin(a) * float(radius))};
}

POINT centre_of(const app_common_button& b) {
    RECT r;
    b.get_rect(&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The button covers 10 x 10 pixels from (100, 50), so (105, 55) lies on it and (0, 0) does not.
// The return value reports a change: a second call at the same point gives 0.
TEST_F(g_common, hover_presses_in_and_leaving_releases_but_not_while_the_pointer_is_held) {
    app_common_button b;
    ASSERT_EQ(b.load("Rskin\\six.jpg", "Rskin\\sixa.bmp", 0, 100, 50, 6), 1);
    EXPECT_EQ(common_button_track(0, 0, &b), 0);
    EXPECT_EQ(common_button_track(105, 55, &b), 1);
    EXPECT_EQ(b.state, BUTTON_PRESSING);
    EXPECT_EQ(b.frame, 1);
    EXPECT_EQ(common_button_track(105, 55, &b), 0);
    EXPECT_EQ(common_button_track(0, 0, &b), 1);
    EXPECT_EQ(b.state, BUTTON_RELEASING);
    b.set_normal();
    // Each host flag is raised alone, which shows that one is enough to stop the hover, and
    // lowered again so that it cannot hide the effect of the next.
    for (int32_t* flag : {&host_.clipped, &host_.pressed, &host_.menu}) {
        *flag = 1;
        EXPECT_EQ(common_button_track(105, 55, &b), 0);
        EXPECT_EQ(b.state, BUTTON_NORMAL);
        *flag = 0;
    }
}

TEST_F(g_common, a_click_selects_a_button_that_rests_or_hovers_only) {
    struct row {
        int32_t state;
        int taken;
    };
    // States 0 to 3 accept a click, 4 and 5 refuse it. The state is written straight into a
    // freshly loaded button, so no row depends on the moves that would lead there.
    for (const row& r : {row{0, 1}, row{1, 1}, row{2, 1}, row{3, 1}, row{4, 0}, row{5, 0}}) {
        SCOPED_TRACE(r.state);
        app_common_button b;
        ASSERT_EQ(b.load("Rskin\\six.jpg", "Rskin\\sixa.bmp", 0, 0, 0, 6), 1);
        b.state = r.state;
        EXPECT_EQ(common_button_click(5, 5, &b), r.taken);
        if (r.taken) {
            EXPECT_EQ(b.state, BUTTON_SELECTED);
            EXPECT_EQ(b.frame, 4);
        }
        // x = 50 is past the 10-pixel frame but still inside the 60-pixel strip, so the hit area
        // has to be one frame and not the whole picture.
        EXPECT_EQ(common_button_click(50, 5, &b), 0); // off the button
    }
    // A 2-frame button selects frame 0.
    app_common_button two;
    ASSERT_EQ(two.load("Rskin\\two.bmp", "Rskin\\twoa.bmp", 0, 0, 0, 2), 1);
    EXPECT_EQ(common_button_click(3, 3, &two), 1);
    EXPECT_EQ(two.frame, 0);
    app_common_button unloaded;
    EXPECT_EQ(common_button_click(0, 0, &unloaded), 0);
}

TEST_F(g_common, a_function_button_glides_along_its_arc_in_every_direction) {
    struct row {
        int arrive, reverse;
        float first, last; // degrees
    };
    const int base = 47;
    // Arriving ends at the base angle and leaving starts there, while reverse picks the side.
    // Arriving runs from 127 to 47 degrees when reversed and from -33 to 47 when not; leaving runs
    // from 47 to -33 or from 47 to 127.
    for (const row& r : {row{1, 1, base + 80.0f, float(base)}, row{1, 0, base - 80.0f, float(base)},
                         row{0, 1, float(base), base - 80.0f}, row{0, 0, float(base), base + 80.0f}}) {
        SCOPED_TRACE(std::to_string(r.arrive) + "," + std::to_string(r.reverse));
        g_common_button_function b;
        ASSERT_EQ(b.load("Rskin\\six.jpg", "Rskin\\sixa.bmp", 0, 0, 0, 6), 1);
        b.base_angle = base;
        b.build_path(r.arrive, r.reverse);
        POINT first = arc_point(0, 263, 163, r.first), last = arc_point(0, 263, 163, r.last);
        EXPECT_EQ(centre_of(b).x, first.x);
        EXPECT_EQ(centre_of(b).y, first.y);
        b.mode = r.arrive ? g_common_button_function::mode_arriving : g_common_button_function::mode_leaving;
        // While it moves it neither hovers nor clicks.
        EXPECT_EQ(b.track_hover(centre_of(b).x, centre_of(b).y), 0);
        EXPECT_EQ(b.click(centre_of(b).x, centre_of(b).y), 0);
        // The count leaves out the call that returns 0, and the bound of 100 ends the loop if the
        // glide never does. The checks then accept 3 to 99 moving steps.
        int steps = 0;
        while (b.step(nullptr) && steps < 100) ++steps;
        EXPECT_LT(steps, 100);
        EXPECT_GT(steps, 2);
        // The eased glide slows down and ends on the arc's far end.
        EXPECT_EQ(centre_of(b).x, last.x);
        EXPECT_EQ(centre_of(b).y, last.y);
        if (r.arrive) {
            EXPECT_EQ(b.mode, g_common_button_function::mode_hover);
            EXPECT_EQ(b.click(centre_of(b).x, centre_of(b).y), 1);
        } else {
            EXPECT_EQ(b.mode, g_common_button_function::mode_parked);
            EXPECT_EQ(b.track_hover(centre_of(b).x, centre_of(b).y), 0);
            EXPECT_EQ(b.click(centre_of(b).x, centre_of(b).y), 0);
            EXPECT_EQ(b.step(nullptr), 0);
        }
    }
}

// Pointing at the button shows frame 1 at once. Each step then moves one frame on until frame 3,
// where the state becomes BUTTON_PRESSED and the next step returns 0 because nothing is left to
// change.
TEST_F(g_common, a_resting_function_button_animates_its_hover_frames) {
    g_common_button_function b;
    ASSERT_EQ(b.load("Rskin\\six.jpg", "Rskin\\sixa.bmp", 0, 0, 0, 6), 1);
    ASSERT_EQ(b.track_hover(5, 5), 1);
    EXPECT_EQ(b.frame, 1);
    EXPECT_EQ(b.step(nullptr), 1);
    EXPECT_EQ(b.frame, 2);
    EXPECT_EQ(b.step(nullptr), 1);
    EXPECT_EQ(b.frame, 3);
    EXPECT_EQ(b.state, BUTTON_PRESSED);
    EXPECT_EQ(b.step(nullptr), 0);
    ASSERT_EQ(b.track_hover(100, 100), 1);
    while (b.step(nullptr)) {
    }
    EXPECT_EQ(b.state, BUTTON_NORMAL);
    EXPECT_EQ(b.frame, 0);
}

TEST_F(g_common, a_recent_button_makes_its_three_frames_from_one_thumbnail) {
    picture("Rskin\\thumb.bmp", 24, 18, [](int x, int) { return x < 12 ? RGB(200, 40, 40) : RGB(40, 200, 40); });
    g_common_button_recent b;
    // One 24 x 18 picture becomes a strip of three such frames side by side: the picture, the
    // picture with an outline, and a grey version. Frame n starts at x = 24 * n, which is where
    // the 24 and 48 in the checks come from.
    ASSERT_EQ(b.build("Rskin\\thumb.bmp", 7, 9), 1);
    EXPECT_EQ(b.frames, 3);
    EXPECT_EQ(b.frame_w, 24);
    EXPECT_EQ(b.frame_h, 18);
    EXPECT_EQ(b.owns_images, 1);
    dib* strip = dib_from_hbitmap(b.bitmap);
    ASSERT_NE(strip, nullptr);
    auto at = [&](int x, int y) {
        const BYTE* p = dib_pixel_ptr(strip, x, y);
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(5, 9), RGB(200, 40, 40));
    EXPECT_EQ(at(24 + 0, 9), g_common_button_recent::outline_colour);
    EXPECT_EQ(at(24 + 5, 9), RGB(200, 40, 40));
    const BYTE* grey = dib_pixel_ptr(strip, 48 + 5, 9);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    dib_free(strip);
    g_common_button_recent missing;
    EXPECT_EQ(missing.build("Rskin\\none.bmp", 0, 0), 0);
}

TEST_F(g_common, an_item_button_writes_its_board_name_into_every_frame) {
    // Two frames of 70 x 62, plain white, loaded as a bitmap strip.
    picture("Rskin\\item.bmp", 140, 62, [](int, int) { return RGB(255, 255, 255); });
    host_.board["ITEM"] = "Hello";
    g_common_button_enum labelled, bare;
    ASSERT_EQ(labelled.load_bitmap(2, "Rskin\\item.bmp", 0, 0, 0), 1);
    ASSERT_EQ(bare.load_bitmap(2, "Rskin\\item.bmp", 0, 0, 0), 1);
    labelled.draw_labels("ITEM", nullptr);
    bare.draw_labels("MISSING", nullptr);
    auto dark_pixels = [](HBITMAP bitmap, int left, int top, int right, int bottom) {
        dib* d = dib_from_hbitmap(bitmap);
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += dib_pixel_ptr(d, x, y)[0] < 200 ? 1 : 0;
        dib_free(d);
        return n;
    };
    // The frames span x 0 to 69 and 70 to 139, so the same area is searched 70 pixels further on
    // for the second frame. The third check wants rows 0 to 39 white across both, so the text has
    // to stay below them.
    EXPECT_GT(dark_pixels(labelled.bitmap, 2, 42, 68, 60), 0);
    EXPECT_GT(dark_pixels(labelled.bitmap, 72, 42, 138, 60), 0);
    EXPECT_EQ(dark_pixels(labelled.bitmap, 0, 0, 140, 40), 0);
    EXPECT_EQ(dark_pixels(bare.bitmap, 0, 0, 140, 62), 0);
}

// The index over two trees of its own: the user's tree and the stock tree.
class g_common_index_test : public ::testing::Test {
protected:
    // The two trees are separate folders, unlike in skin_test, so a test can tell which one a file
    // was found in. The paths keep their trailing '/', because names are appended to them
    // directly.
    void SetUp() override {
        install_ = folder_.file("home/");
        stock_ = folder_.file("cd/");
        ::mkdir(install_.c_str(), 0755);
        ::mkdir(stock_.c_str(), 0755);
        host_.install = install_;
        host_.stock = stock_;
        app_set_host(&host_);
    }
    void TearDown() override { app_set_host(nullptr); }
    // A file in a tree: "GLIB/back1/007i.jpg".
    void touch(const std::string& tree, const std::string& name) {
        std::string path = tree;
        size_t at = 0;
        // Makes each folder on the way, GLIB and then GLIB/back1 for the name above. The step past
        // the '/' is needed, or find would return the same one for ever.
        while ((at = name.find('/', at)) != std::string::npos) {
            ::mkdir((tree + name.substr(0, at)).c_str(), 0755);
            ++at;
        }
        std::ofstream(path + name) << "x";
    }
    temp_folder folder_;
    std::string install_, stock_;
    test_host host_;
};

TEST_F(g_common_index_test, finds_the_numbered_files_of_both_trees_in_order_and_starts_on_a_page) {
    for (int n : {0, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 199})
        touch(n % 2 ? stock_ : install_, "GLIB/back1/" +
                                             std::string(n < 10    ? "00"
                                                         : n < 100 ? "0"
                                                                   : "") +
                                             std::to_string(n) + "i.jpg");
    touch(stock_, "GLIB/back1/200i.jpg"); // past the numbers tried
    touch(stock_, "GLIB/back1/12i.jpg");  // not three digits
    g_common_index index;
    index.build(14, 6, 200, "Gback1", "", "i.jpg", 3, 0);
    ASSERT_EQ(index.count, 20);
    const int expected[] = {0, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 199};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(index.found[i], expected[i]) << i;
    // Start 14 is moved back to the first entry of its page: with pages of 6 that is 14 / 6 * 6 =
    // 12.
    EXPECT_EQ(index.current, 12);
    // The user's tree only: the stock tree's odd numbers are not found.
    g_common_index mine;
    mine.build(0, 6, 200, "Gback1", "", "i.jpg", 3, 1);
    EXPECT_EQ(mine.count, 1);
    EXPECT_EQ(mine.found[0], 0);
}

TEST_F(g_common_index_test, limits_and_odd_arguments_stay_inside_its_table) {
    struct row {
        int maximum, page_size, start, width_code;
        int count, current;
    };
    touch(stock_, "GLIB/x/n999.png");
    touch(stock_, "GLIB/x/n1000.png");
    touch(stock_, "GLIB/x/n4.png");
    touch(stock_, "GLIB/x/n04.png");
    // Without padding n4 and n999 are found; n1000 is not, even when 5000 is asked for, as the
    // maximum is cut to the table's capacity. Width code 2 finds n04 alone and code 7 finds
    // nothing. In the last row start 99 is past the two entries and falls back to the last one,
    // index 1.
    for (const row& r : {row{5000, 6, 0, 0, 2, 0}, row{-3, 6, 0, 0, 0, 0}, row{10, 0, 1, 0, 1, 0},
                         row{10, -2, 5, 2, 1, 0}, row{10, 6, 0, 7, 0, 0}, row{1000, 1, 99, 0, 2, 1}}) {
        SCOPED_TRACE(r.maximum);
        g_common_index index;
        index.build(r.start, r.page_size, r.maximum, "Gx", "n", ".png", r.width_code, 0);
        EXPECT_EQ(index.count, r.count);
        EXPECT_EQ(index.current, r.current);
        EXPECT_LE(index.maximum, g_common_index::capacity);
        EXPECT_GE(index.page_size, 1);
    }
    // A folder name as long as the field holds: no name fits, nothing is found or overrun.
    std::string long_folder(600, 'G');
    g_common_index index;
    index.build(0, 6, 10, long_folder.c_str(), "n", ".png", 0, 0);
    EXPECT_EQ(index.count, 0);
    EXPECT_EQ(index.current, 0);
}

} // namespace

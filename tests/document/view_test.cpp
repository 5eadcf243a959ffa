// The view: point mappings with their rounding, the zoom sequence and its bounds, fitting,
// the margin rule of scrolling, rotation, show_rect and the hit test.
#include "document/document_shell.h"
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace doc_test;

namespace {

RECT g_area{0, 0, 1000, 700};

class View : public ::testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(1024, 768);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "VIEW_TEST";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "VIEW_TEST", "", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr, nullptr, nullptr);
        g_document_shell.desktop_rect = [](RECT* out) {
            *out = g_area;
            return 1;
        };
    }
    void TearDown() override {
        g_document_shell.desktop_rect = nullptr;
        DestroyWindow(window);
        platform_stop();
    }
    // A usable view of a document of the size on an area of the size.
    void make(LONG w, LONG h, LONG aw, LONG ah) {
        g_area = RECT{0, 0, aw, ah};
        view.clear();
        view.window = window;
        view.set_document(w, h);
        ASSERT_TRUE(view.usable());
    }
    void set(LONG zoom, LONG sx, LONG sy, LONG rotation = 0) {
        view.zoom = zoom;
        view.scroll_x = sx;
        view.scroll_y = sy;
        view.rotation_degrees = rotation;
    }
    POINT to_view(LONG x, LONG y) const {
        view.doc_to_view(&x, &y);
        return POINT{x, y};
    }
    POINT to_doc(LONG x, LONG y) const {
        view.view_to_doc(&x, &y);
        return POINT{x, y};
    }
    HWND window = nullptr;
    mox_file_canvas view;
    bound_shell shell;
};

#define EXPECT_POINT(p, ex, ey)                                                                                        \
    do {                                                                                                               \
        const POINT q = (p);                                                                                           \
        EXPECT_EQ(q.x, ex);                                                                                            \
        EXPECT_EQ(q.y, ey);                                                                                            \
    } while (0)

TEST_F(View, PointMappingsRoundHalvesAwayFromZero) {
    make(100, 50, 1000, 700);
    set(1, 10, 20);
    EXPECT_POINT(to_view(0, 0), 10, 20);
    EXPECT_POINT(to_doc(10, 20), 0, 0);
    set(3, 0, 0);
    EXPECT_POINT(to_view(2, 5), 6, 15);
    EXPECT_POINT(to_doc(7, 16), 2, 5);
    set(-2, 0, 0);
    EXPECT_POINT(to_doc(5, 5), 10, 10);
    EXPECT_POINT(to_view(3, 3), 2, 2);
    set(-2, 4, 1);
    EXPECT_POINT(to_doc(5, 5), 6, 9);
    set(1, 0, 0, 90);
    EXPECT_POINT(to_view(100, 25), 50, -25); // right edge, middle: above the centre
    EXPECT_POINT(to_doc(50, -25), 100, 25);
    // Rectangles are the bounding box of the four mapped corners.
    RECT r{0, 0, 100, 50};
    view.doc_rect_to_view(&r);
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, -25);
    EXPECT_EQ(r.right, 75);
    EXPECT_EQ(r.bottom, 75);
    // Far outside any picture the mappings saturate instead of overflowing.
    set(VIEW_ZOOM_MAX, 0, 0);
    const POINT far = to_view(2000000000, -2000000000);
    EXPECT_GT(far.x, 0);
    EXPECT_LT(far.y, 0);
}

TEST_F(View, RepaintRectanglesAlignToCells) {
    make(100, 50, 1000, 700);
    set(4, 0, 0);
    RECT r{6, 5, 13, 16};
    view.align_view_rect_to_cells(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(r.bottom, 16);
    set(-3, 0, 0);
    EXPECT_POINT(to_doc(2, 1), 6, 3);
    RECT d{7, 3, 14, 9};
    view.align_doc_rect_to_cells(&d);
    EXPECT_EQ(d.left, 3);
    EXPECT_EQ(d.top, 3);
    EXPECT_EQ(d.right, 15);
    EXPECT_EQ(d.bottom, 9);
}

TEST_F(View, ZoomSequenceRotationAndFit) {
    EXPECT_EQ(mox_file_canvas::zoom_in_step(1), 2);
    EXPECT_EQ(mox_file_canvas::zoom_in_step(2), 3);
    EXPECT_EQ(mox_file_canvas::zoom_out_step(1), -2);
    EXPECT_EQ(mox_file_canvas::zoom_out_step(-2), -3);
    EXPECT_EQ(mox_file_canvas::zoom_in_step(-2), 1);
    // Bounded at both ends, so that no mapping overflows.
    EXPECT_EQ(mox_file_canvas::zoom_in_step(VIEW_ZOOM_MAX), VIEW_ZOOM_MAX);
    EXPECT_EQ(mox_file_canvas::zoom_out_step(VIEW_ZOOM_MIN), VIEW_ZOOM_MIN);

    make(100, 50, 1000, 700);
    EXPECT_EQ(view.set_rotation(-1), 1);
    EXPECT_EQ(view.rotation(), 359);
    EXPECT_EQ(view.set_rotation(360), 1);
    EXPECT_EQ(view.rotation(), 0);
    EXPECT_EQ(view.set_rotation(360), 0);
    EXPECT_EQ(view.rotate_by(-90), 1);
    EXPECT_EQ(view.rotation(), 270);

    struct fit {
        LONG w, h, zoom;
    };
    for (const fit& f : {fit{3000, 1000, -4}, fit{1500, 700, -2}, fit{2000, 700, -3}, fit{800, 600, 1}}) {
        SCOPED_TRACE(f.w);
        make(f.w, f.h, 1000, 700);
        EXPECT_EQ(view.zoom, f.zoom);
    }
    // 800 x 600 is centred: (1000 - 800) / 2 and (700 - 600) / 2.
    EXPECT_EQ(view.scroll_x, 100);
    EXPECT_EQ(view.scroll_y, 50);

    // Zooming keeps the document point under the pointer.
    make(1200, 800, 1000, 700);
    EXPECT_EQ(view.zoom, -2);
    const POINT before = to_doc(550, 400);
    view.zoom_step_at(550, 400, true);
    EXPECT_EQ(view.zoom, 1);
    const POINT after = to_doc(550, 400);
    EXPECT_NEAR(after.x, before.x, 2);
    EXPECT_NEAR(after.y, before.y, 2);
    // A gesture within the dead zone keeps the start zoom; 1.6 is two steps in, 0.4 three out.
    view.zoom_at(500, 350, 2, 1.005f);
    EXPECT_EQ(view.zoom, 2);
    view.zoom_at(500, 350, 1, 1.6f);
    EXPECT_EQ(view.zoom, 3);
    view.zoom_at(500, 350, 1, 0.4f);
    EXPECT_EQ(view.zoom, -4);
    view.zoom_at(500, 350, 1, 1.0e30f);
    EXPECT_EQ(view.zoom, VIEW_ZOOM_MAX);
}

TEST_F(View, ScrollingKeepsTheMargin) {
    make(600, 300, 1024, 700);
    LONG dx = 50, dy = 0;
    view.scroll_by(view.scroll_x, view.scroll_y, &dx, &dy);
    EXPECT_EQ(dx, 0); // no wider than the area less 320 pixels: no horizontal panning

    make(2000, 300, 1024, 700);
    // Dragged right, the left edge stops at 160; dragged left, the right edge stops at 865.
    const LONG base_x = view.scroll_x;
    for (LONG step = 1; step < 3000; step++) {
        LONG ddx = 1, ddy = 0;
        if (!view.scroll_by(view.scroll_x, view.scroll_y, &ddx, &ddy) || ddx == 0) break;
    }
    EXPECT_EQ(to_view(0, 0).x, 160);
    view.scroll_x = base_x;
    for (LONG step = 1; step < 3000; step++) {
        LONG ddx = -1, ddy = 0;
        if (!view.scroll_by(view.scroll_x, view.scroll_y, &ddx, &ddy) || ddx == 0) break;
    }
    EXPECT_EQ(to_view(2000, 0).x, 865);
    // Keys move by the largest step up to 10 that the margin allows.
    view.zoom = 1;
    view.scroll_x = 160 - 7;
    view.scroll_y = 200;
    EXPECT_EQ(view.scroll_key(VK_LEFT), 1);
    EXPECT_EQ(view.scroll_x, 160);
    EXPECT_EQ(view.scroll_key(VK_LEFT), 0);
    EXPECT_EQ(view.scroll_key(VK_RETURN), 0);
}

dib* g_back = nullptr;

// Turned by any angle, a repaint of a few rows gives those rows exactly as a repaint of the
// whole area does (the rotated copy works on groups of rows), and leaves the other rows alone.
TEST_F(View, RotatedRepaintsOfRowsEqualTheWholeRepaint) {
    constexpr LONG aw = 90, ah = 70;
    make(200, 160, aw, ah);
    dib_ptr pattern = pattern_picture(200, 160, 9);
    dib_copy_into(pattern.get(), view.composite);
    dib_ptr whole(dib_create(aw, ah, true, 0)), strips(dib_create(aw, ah, true, 0));
    dib_ptr blank(dib_create(aw, ah, true, 0x123456));
    g_document_shell.desktop_back_buffer = []() { return g_back; };
    for (LONG degrees : {1L, 30L, 137L, 271L, 359L}) {
        SCOPED_TRACE(degrees);
        // The document's centre on the area's: it covers the whole area at every angle.
        set(1, -55, -45, degrees);
        dib_fill(whole.get(), 0x808080, nullptr);
        g_back = whole.get();
        ASSERT_EQ(view.render(nullptr), 1);
        dib_fill(strips.get(), 0x123456, nullptr);
        g_back = strips.get();
        const LONG heights[] = {1, 2, 3, 5, 7, 4, 6};
        std::vector<bool> painted(ah, false);
        LONG top = 0;
        for (int i = 0; top < ah; i++) {
            const LONG bottom = std::min<LONG>(ah, top + heights[i % 7]);
            if (i % 2 == 0) {
                RECT rows{0, top, aw, bottom};
                ASSERT_EQ(view.render(&rows), 1);
                for (LONG y = top; y < bottom; y++) painted[size_t(y)] = true;
            }
            top = bottom;
        }
        for (LONG y = 0; y < ah; y++) {
            const dib* expected = painted[size_t(y)] ? whole.get() : blank.get();
            EXPECT_EQ(std::memcmp(dib_pixel_ptr(strips.get(), 0, y), dib_pixel_ptr(expected, 0, y), size_t(aw) * 3), 0)
                << y;
        }
    }
    g_document_shell.desktop_back_buffer = nullptr;
    g_back = nullptr;
}

TEST_F(View, ShowRectHitTestAndResampling) {
    make(400, 300, 1000, 700);
    view.set_rotation(30);
    RECT outside{5000, 5000, 5100, 5100};
    EXPECT_EQ(view.show_rect(&outside), 1); // rotation reset, whole document shown
    EXPECT_EQ(view.rotation(), 0);
    EXPECT_EQ(view.zoom, 1);
    // The document sits centred at (300, 200); left of it is desktop.
    EXPECT_EQ(view.hit_test(299, 250), 0);
    EXPECT_EQ(view.hit_test(300, 250), 1);
    EXPECT_EQ(view.hit_test(699, 499), 1);
    EXPECT_EQ(view.hit_test(700, 250), 0);

    // A picture drawn at zoom 2 comes into the document at half size, every pixel once.
    set(2, 0, 0);
    dib_ptr picture = pattern_picture(8, 6, 3);
    LONG x = 10, y = 20;
    dib* back = view.dib_from_view(&x, &y, picture.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(dib_width(back), 4);
    EXPECT_EQ(dib_height(back), 3);
    EXPECT_EQ(std::memcmp(dib_pixel_ptr(back, 1, 1), dib_pixel_ptr(picture.get(), 2, 2), 3), 0);
    dib_free(back);
    EXPECT_EQ(view.dib_from_view(&x, &y, nullptr), nullptr);
}

// A document change invalidates every view pixel it can reach: widened by the zoom when
// magnified, by one pixel when shrunk or rotated, as given one to one.
TEST_F(View, InvalidatedRectanglesWidenWithTheView) {
    struct row {
        LONG zoom, rotation, grow;
    };
    for (const row& r : {row{1, 0, 0}, row{4, 0, 4}, row{-2, 0, 1}, row{1, 90, 1}, row{3, 45, 3}}) {
        SCOPED_TRACE(std::to_string(r.zoom) + " " + std::to_string(r.rotation));
        make(100, 50, 1000, 700);
        set(r.zoom, 0, 0, r.rotation);
        ValidateRect(window, nullptr);
        const RECT changed{100, 200, 140, 230};
        view.invalidate_canvas_rect(window, &changed);
        RECT invalid{};
        ASSERT_TRUE(GetUpdateRect(window, &invalid, FALSE));
        EXPECT_EQ(invalid.left, changed.left - r.grow);
        EXPECT_EQ(invalid.top, changed.top - r.grow);
        EXPECT_EQ(invalid.right, changed.right + r.grow);
        EXPECT_EQ(invalid.bottom, changed.bottom + r.grow);
    }
}

} // namespace

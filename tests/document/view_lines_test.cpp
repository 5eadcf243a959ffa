// Lines and shapes drawn in view coordinates land in the document through the view, and the
// PSD exchange carries layers to the image-file library and back.
#include "panels/draw/view_lines.h"

#include "document/document_shell.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "platform/backends/backend.h"
#include "platform/window/win_window.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace doc_test;

namespace {

RECT g_view_area{0, 0, 400, 300};

class ViewLines : public ::testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(640, 480);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "VIEW_LINES_TEST";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "VIEW_LINES_TEST", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        g_document_shell.desktop_rect = [](RECT* out) {
            *out = g_view_area;
            return 1;
        };
        ASSERT_EQ(doc.init(), 1);
        doc.view->window = window;
        ASSERT_EQ(doc.new_document(100, 80), 1);
        ASSERT_EQ(doc.data->add_layer(true), 1);
        view = doc.view;
        view->zoom = 2;
        view->scroll_x = 0;
        view->scroll_y = 0;
        layer = doc.current_layer_bitmap();
    }
    void TearDown() override {
        g_document_shell.desktop_rect = nullptr;
        DestroyWindow(window);
        platform_stop();
    }
    BYTE alpha(LONG x, LONG y) const { return *dib_pixel_ptr(layer->alpha, x, y); }
    bound_shell shell;
    HWND window = nullptr;
    mox_file doc;
    mox_file_canvas* view = nullptr;
    layer_bitmap* layer = nullptr;
};

TEST_F(ViewLines, PolylinesAndShapesLandThroughTheZoom) {
    // At zoom 2 the view's (20, 40) -> (80, 40) is the document's (10, 20) -> (40, 20).
    const POINT points[3] = {{20, 40}, {80, 40}, {80, 100}};
    draw_polyline_in_view(3, 1, view, layer, nullptr, points, RGB(255, 0, 0), nullptr, 1.0f, nullptr);
    EXPECT_EQ(alpha(10, 20), 255);
    EXPECT_EQ(alpha(25, 20), 255);
    EXPECT_EQ(alpha(40, 35), 255); // the second segment, down from (40, 20) to (40, 50)
    EXPECT_EQ(alpha(25, 40), 0);
    EXPECT_EQ(alpha(60, 20), 0);
    // One point draws nothing.
    draw_polyline_in_view(1, 1, view, layer, nullptr, points, RGB(0, 0, 255), nullptr, 1.0f, nullptr);
    EXPECT_EQ(*dib_pixel_ptr(layer->image, 25, 20), 0); // still red: blue 0

    // A one-pixel ellipse of view radius 40 about view (100, 100): document radius 20 about (50, 50).
    layer_bitmap_clear(layer, 255, 255, 255);
    draw_ellipse_in_view(100, 100, 40, 40, RGB(0, 0, 0), 1, view, layer, nullptr, nullptr, 1.0f, nullptr);
    EXPECT_GT(alpha(70, 50) + alpha(69, 50) + alpha(71, 50), 0);
    EXPECT_GT(alpha(50, 30) + alpha(50, 29) + alpha(50, 31), 0);
    EXPECT_EQ(alpha(50, 50), 0);
    EXPECT_EQ(alpha(80, 50), 0);
}

// The document goes out as a PSD through the image-file library and comes back with its layers,
// their opacities, visibility and pixels; ImageMagick reads the PSD we asked for.
TEST(PsdExchange, LayersTravelThroughTheLibraryAndBack) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    ASSERT_EQ(doc.new_document(60, 40), 1);
    mox_file_data* d = doc.data;
    paint_rect(d->layer_bitmap(0), RECT{0, 0, 60, 40}, 10, 200, 30, 255);
    ASSERT_EQ(d->add_layer(true), 1);
    paint_rect(d->layer_bitmap(1), RECT{10, 5, 30, 25}, 250, 20, 40, 255);
    d->set_layer_opacity(1, 0.5f);
    ASSERT_EQ(d->add_layer(true), 1);
    paint_rect(d->layer_bitmap(2), RECT{40, 20, 50, 30}, 0, 0, 255, 255);
    d->set_layer_visible(2, 0);
    const std::string psd = shell.temp_file("made.psd");
    ASSERT_EQ(doc.export_document(psd.c_str(), false), 1) << doc.last_error();
    std::string size;
    ASSERT_EQ(run_command("identify -format '%w %h\\n' " + psd + " | head -1", &size), 0);
    EXPECT_EQ(size, "60 40\n");

    mox_file back;
    ASSERT_EQ(back.init(), 1);
    ASSERT_EQ(back.open(psd.c_str()), 1) << back.last_error();
    ASSERT_EQ(back.data->count, 3);
    EXPECT_EQ(back.width(), 60);
    EXPECT_NEAR(back.data->layer_opacity(1), 0.5f, 0.01f);
    EXPECT_EQ(back.data->layer_visible(2), 0);
    EXPECT_EQ(back.data->layer_visible(1), 1);
    EXPECT_EQ(layer_bitmap_get_argb(back.data->layer_bitmap(1), 15, 10),
              layer_bitmap_get_argb(d->layer_bitmap(1), 15, 10));
    EXPECT_EQ(layer_bitmap_get_argb(back.data->layer_bitmap(1), 5, 5) >> 24, 0u);
    EXPECT_EQ(layer_bitmap_get_argb(back.data->layer_bitmap(0), 5, 5), layer_bitmap_get_argb(d->layer_bitmap(0), 5, 5));
    // A PSD opens as a document named after it, not yet saved as one.
    EXPECT_EQ(std::string(back.path), shell.temp_file("made.mox"));
    EXPECT_EQ(back.path_is_document, 0);
}

} // namespace

namespace {

dib* g_ants_back = nullptr;

// The marching ants: the selection's outline drawn over the document in black, then red, each
// tick of timer 3 stepping the phase, never while the pointer is held or without a selection.
TEST_F(ViewLines, MarchingAntsAlternateOnTimerThree) {
    g_ants_back = dib_create(400, 300, true, 0x808080);
    g_document_shell.desktop_back_buffer = []() { return g_ants_back; };
    view->zoom = 1;
    view->scroll_x = 10;
    view->scroll_y = 10;
    rgn* r = rgn_create_rect(20, 60, 20, 50);
    doc.set_selection(r);
    rgn_free(r);
    auto at = [](LONG x, LONG y) {
        const BYTE* p = dib_pixel_ptr(g_ants_back, x, y);
        return RGB(p[2], p[1], p[0]);
    };
    doc.render(nullptr);
    EXPECT_EQ(at(30, 40), RGB(0, 0, 0)); // the left edge (20, 30) of the document, scrolled by 10
    EXPECT_EQ(doc.on_timer(window, 3), 1);
    EXPECT_EQ(doc.ants_phase, 2);
    doc.render(nullptr);
    EXPECT_EQ(at(30, 40), RGB(255, 0, 0));
    // While the pointer is held (a drag, a menu) the phase stays.
    g_document_shell.pointer_free = []() { return 0; };
    EXPECT_EQ(doc.on_timer(window, 3), 0);
    g_document_shell.pointer_free = nullptr;
    EXPECT_EQ(doc.ants_phase, 2);
    doc.clear_selection();
    EXPECT_EQ(doc.on_timer(window, 3), 0);
    EXPECT_EQ(doc.ants_phase, 2);
    g_document_shell.desktop_back_buffer = nullptr;
    dib_free(g_ants_back);
    g_ants_back = nullptr;
}

} // namespace

// Pictures in and out of the document: a picture larger than the configured maximum opens
// scaled to fit and centred on a white canvas of the maximum size, and a PNG export is
// transparent exactly where no visible layer covers it (ImageMagick reads it back).
#include "document/document_shell.h"
#include "document/layers/layer_bitmap.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "tests/document/doc_fixture.h"
#include "tests/support/fixture_files.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace doc_test;

namespace {

constexpr COLORREF solid = 0x604020; // no channel near white

bool is_white(const dib* image, LONG x, LONG y) {
    const BYTE* p = dib_pixel_ptr(image, x, y);
    return p && p[0] == 255 && p[1] == 255 && p[2] == 255;
}

TEST(PictureExchange, LargePicturesOpenScaledToFitAndCentred) {
    struct row {
        int max_w, max_h; // configured maximum (0: none)
        int pic_w, pic_h; // the picture opened
        int doc_w, doc_h; // the document made
        RECT placed;      // where the picture lands
    };
    const row rows[] = {
        // Wider than the maximum: full width, 200 x 2/3 = 133 rows, centred vertically.
        {200, 200, 300, 200, 200, 200, RECT{0, 33, 200, 166}},
        // Higher than the maximum: the width of the picture stays within the narrower document.
        {200, 200, 100, 300, 100, 200, RECT{17, 0, 83, 200}},
        // Within the maximum: the picture is the document.
        {200, 200, 120, 80, 120, 80, RECT{0, 0, 120, 80}},
        {0, 0, 330, 240, 330, 240, RECT{0, 0, 330, 240}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.pic_w) + "x" + std::to_string(r.pic_h));
        bound_shell shell;
        g_document_shell.max_width = r.max_w;
        g_document_shell.max_height = r.max_h;
        mox_file doc;
        ASSERT_EQ(doc.init(), 1);
        dib_ptr picture(dib_create(r.pic_w, r.pic_h, true, solid));
        const std::string path = shell.temp_file("photo.png");
        ASSERT_EQ(dib_save_png(path.c_str(), picture.get(), nullptr), 1);
        ASSERT_EQ(doc.open(path.c_str()), 1) << doc.last_error();
        ASSERT_EQ(doc.width(), r.doc_w);
        ASSERT_EQ(doc.height(), r.doc_h);
        const dib* image = doc.data->layer_bitmap(0)->image;
        const RECT& p = r.placed;
        // The corners of the placed picture are the picture's; the pixels just beyond its
        // edges are the white canvas (where the canvas reaches beyond them).
        for (POINT in : {POINT{p.left, p.top}, POINT{p.right - 1, p.top}, POINT{p.left, p.bottom - 1},
                         POINT{p.right - 1, p.bottom - 1}})
            EXPECT_FALSE(is_white(image, in.x, in.y)) << in.x << "," << in.y;
        const LONG mid_x = (p.left + p.right) / 2, mid_y = (p.top + p.bottom) / 2;
        for (POINT out :
             {POINT{p.left - 1, mid_y}, POINT{p.right, mid_y}, POINT{mid_x, p.top - 1}, POINT{mid_x, p.bottom}})
            if (out.x >= 0 && out.y >= 0 && out.x < r.doc_w && out.y < r.doc_h) {
                EXPECT_TRUE(is_white(image, out.x, out.y)) << out.x << "," << out.y;
            }
        g_document_shell.max_width = g_document_shell.max_height = 0;
    }
}

// A PSD's layers come into the document a row at a time as their exchange PNGs are read: each
// layer is what pasting the whole picture of its PNG into a new layer gives (the same image,
// alpha, thumbnail and painted box). ImageMagick's file has an odd size, layers hanging over
// every edge, and alpha from 0 to 255.
TEST(PictureExchange, PsdLayersOpenAsTheirExchangePicturesPastedWhole) {
    bound_shell shell;
    const std::string psd = shell.temp_file("layers.psd");
    std::string output;
    ASSERT_EQ(run_command("convert -size 61x37 gradient:'#c03010'-'#1050d0' "
                          "\\( -size 61x37 gradient:'#c03010'-'#1050d0' \\) "
                          "\\( -size 30x20 gradient:'rgba(255,0,0,1)'-'rgba(0,0,255,0)' -repage -5-3 \\) "
                          "\\( -size 33x19 radial-gradient:yellow-'rgba(0,128,0,0.5)' -repage +40+25 \\) "
                          "\\( -size 17x1 xc:'rgba(10,200,30,0.3)' -repage +3+36 \\) "
                          "\\( -size 1x37 xc:'rgba(250,250,0,1)' -repage +60+0 \\) -compress RLE " +
                              psd,
                          &output),
              0)
        << output;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    ASSERT_EQ(doc.open(psd.c_str()), 1) << doc.last_error();
    ASSERT_EQ(doc.data->count, 5);
    char prefix[MOX_PATH_SIZE];
    doc_build_path(prefix, "HT{psdload}");
    for (int i = 0; i < doc.data->count; ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        const layer_bitmap* got = doc.data->layer_bitmap(i);
        ASSERT_NE(got, nullptr);
        const bitmap_ptr want = make_layer(i != 0, 61, 37, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
        ASSERT_NE(want, nullptr);
        dib* alpha = nullptr;
        dib* picture = dib_load_file_masked((std::string(prefix) + "_" + std::to_string(i) + ".png").c_str(), &alpha);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(alpha, nullptr);
        layer_bitmap_paste_dib_masked(want.get(), 0, 0, picture, 0, 0, alpha, 0, 0, 61, 37, 1.0f, nullptr);
        layer_bitmap_compute_painted_box(want.get());
        layer_bitmap_update_thumbnail(want.get());
        EXPECT_TRUE(same_layer(got, want.get()));
        dib_free(picture);
        dib_free(alpha);
    }
}

// A file that does not open says why, as the user is to be told: a file no reader takes is
// unreadable; one that only wants more memory than there is (the image core's memory running
// out while it is read, or a PSD whose layers need more than the machine has, also when a layer
// is far larger than its canvas) is no damaged file. Either way the open document stays as it was.
TEST(PictureExchange, AnOpenThatFailsSaysWhy) {
    bound_shell shell;
    const std::string text_png = shell.temp_file("text.png"), text_psd = shell.temp_file("text.psd");
    const std::string png = shell.temp_file("picture.png"), psd = shell.temp_file("two.psd");
    // Two layers on 100 x 100, one of them of 2^28 + 32769 pixels hanging over every side.
    const std::string past_the_limit = shell.temp_file("past_the_limit.psd");
    ASSERT_TRUE(make_canvas_psd(past_the_limit, 100, 100, {"-8000,-1,16385,16385", "10,10,50,40"}));
    write_file(text_png, "no picture here");
    write_file(text_psd, "no PSD here either, only a line of text");
    dib_ptr picture(dib_create(100, 100, true, solid));
    ASSERT_EQ(dib_save_png(png.c_str(), picture.get(), nullptr), 1);
    std::string output;
    ASSERT_EQ(
        run_command("convert -size 100x100 xc:red \\( -size 100x100 xc:blue \\) \\( -size 40x30 xc:'rgba(0,255,0,0.5)' "
                    "-repage +10+10 \\) '" +
                        psd + "'",
                    &output),
        0)
        << output;
    // Either 100 x 100 PSD of two layers needs 70000 bytes of layers.
    constexpr uint64_t too_little = 50000;
    struct row {
        const char* what;
        std::string path;
        std::function<void()> before, after;
        open_failure why;
    };
    const auto nothing = [] {};
    const row rows[] = {
        {"a missing file", shell.temp_file("missing.png"), nothing, nothing, open_failure::unreadable},
        {"text called a PNG", text_png, nothing, nothing, open_failure::unreadable},
        {"text called a PSD", text_psd, nothing, nothing, open_failure::unreadable},
        {"a PNG while memory runs out", png, [] { mem_fail_after(0); }, [] { mem_fail_after(-1); },
         open_failure::no_memory},
        {"a PSD whose layers need more than the machine has", psd, [] { mem_pretend_machine(too_little, too_little); },
         [] { mem_pretend_machine(0, 0); }, open_failure::no_memory},
        {"a PSD with a layer past the picture limits whose canvas needs more than the machine has", past_the_limit,
         [] { mem_pretend_machine(too_little, too_little); }, [] { mem_pretend_machine(0, 0); },
         open_failure::no_memory},
    };
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(doc.new_document(64, 48), 1);
        doc.modified = 0;
        r.before();
        const int opened = doc.open(r.path.c_str());
        r.after();
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(doc.last_open_failure(), r.why) << doc.last_error();
        EXPECT_EQ(doc.width(), 64);
        EXPECT_EQ(doc.height(), 48);
        EXPECT_EQ(doc.modified, 0);
    }
    // The same files open when there is memory, and say nothing is wrong.
    for (const std::string& path : {png, past_the_limit, psd}) {
        ASSERT_EQ(doc.open(path.c_str()), 1) << doc.last_error();
        EXPECT_EQ(doc.last_open_failure(), open_failure::none);
        EXPECT_EQ(doc.width(), 100);
    }
    EXPECT_EQ(doc.data->count, 2);
}

TEST(PictureExchange, PngExportIsTransparentWhereNoVisibleLayerCovers) {
    bound_shell shell;
    mox_file doc;
    ASSERT_EQ(doc.init(), 1);
    ASSERT_EQ(doc.new_document(40, 30), 1);
    ASSERT_EQ(doc.data->add_layer(true), 1);
    paint_rect(doc.current_layer_bitmap(), RECT{5, 6, 15, 16}, 255, 0, 0, 255);
    struct row {
        LONG bottom_visible;
        BYTE corner_alpha; // alpha of (0, 0), which only the bottom layer covers
    };
    for (const row& r : {row{1, 255}, row{0, 0}}) {
        SCOPED_TRACE(r.bottom_visible);
        doc.data->set_layer_visible(0, r.bottom_visible);
        const std::string png = shell.temp_file("flat.png"), raw = shell.temp_file("flat.rgba");
        ASSERT_EQ(doc.export_document(png.c_str(), false), 1) << doc.last_error();
        ASSERT_EQ(run_command("convert '" + png + "' -depth 8 rgba:'" + raw + "'"), 0);
        const std::string bytes = read_file(raw);
        ASSERT_EQ(bytes.size(), size_t(40 * 30 * 4));
        auto at = [&](int x, int y, int c) { return BYTE(bytes[(size_t(y) * 40 + x) * 4 + c]); };
        EXPECT_EQ(at(0, 0, 3), r.corner_alpha);
        if (r.bottom_visible) {
            EXPECT_EQ(at(0, 0, 0), 255); // the white bottom layer
        }
        // The painted square is opaque red either way.
        EXPECT_EQ(at(10, 10, 0), 255);
        EXPECT_EQ(at(10, 10, 1), 0);
        EXPECT_EQ(at(10, 10, 3), 255);
    }
}

} // namespace

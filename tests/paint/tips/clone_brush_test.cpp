// The clone brush: its tips come only from files; it copies its source exactly in the stroke's
// core, skips transparent and missing source pixels; and moxtool clone, checked by ImageMagick.
#include "paint/tips/clone_brush.h"

#include "tests/paint/tips/tip_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Drives the clone brush through init, begin, move and end on small layers in memory, then through
// the moxtool command with ImageMagick as the judge. The begin point is paired with the source
// point given to each move, and their difference is the fixed offset at which pixels are copied. A
// brush has to be initialised with tips before a stroke can begin. The owner frees its brush on
// leaving the test, even when an ASSERT returns early.
struct clone_owner {
    ~clone_owner() { clone_brush_free(&brush); }
    clone_brush brush{};
};

// A busy picture: every pixel differs from its neighbours.
void fill_busy(layer_bitmap* layer) {
    // Red steps by 37 along a row and by 11 down a column, modulo 256, so a copy that is off by a
    // single pixel cannot pass for an exact one.
    for (LONG y = 0; y < layer->height; ++y)
        for (LONG x = 0; x < layer->width; ++x)
            layer_bitmap_set_pixel(layer, x, y, RGB((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y) & 255), 1);
}

TEST(CloneBrush, TipsComeOnlyFromFiles) {
    temp_folder empty;
    clone_owner o;
    // A folder without tips makes init fail and leaves the brush not ready, and begin then refuses
    // to start a stroke.
    EXPECT_FALSE(clone_brush_init(&o.brush, 24, empty.path().c_str()));
    EXPECT_FALSE(o.brush.ready);
    EXPECT_FALSE(clone_brush_begin(&o.brush, 1, 1, 1));
    ASSERT_TRUE(clone_brush_init(&o.brush, 24, stock_tip_folder().c_str()));
    EXPECT_EQ(o.brush.kind, 13);
    EXPECT_DOUBLE_EQ(o.brush.spacing, 2.5 / 24);
    ASSERT_TRUE(clone_brush_init(&o.brush, 1, stock_tip_folder().c_str())); // counts as 2
    EXPECT_EQ(o.brush.size, 2);
    // The quotient used for size 24 would give 2.5 / 2 = 1.25 here, but the smallest size is
    // expected to have 0.25.
    EXPECT_DOUBLE_EQ(o.brush.spacing, 0.25);
    // Too large a size is refused, unlike the size of 1 above, which is raised to 2.
    EXPECT_FALSE(clone_brush_init(&o.brush, 51, stock_tip_folder().c_str()));
}

TEST(CloneBrush, CopiesTheSourceExactlyInTheStrokesCore) {
    clone_owner o;
    ASSERT_TRUE(clone_brush_init(&o.brush, 24, stock_tip_folder().c_str()));
    test_layer source(200, 100), target(200, 100);
    fill_busy(source.layer);
    // With the source point (30, 40) used below, the offset is 90 across and 10 down: target (125,
    // 50) takes source (35, 40).
    ASSERT_TRUE(clone_brush_begin(&o.brush, 120, 50, 1));
    RECT d;
    // A move without a source layer reports false but does not end the stroke, as the moves that
    // follow succeed without another begin.
    EXPECT_FALSE(clone_brush_move(&o.brush, nullptr, target.layer, 30, 40, 140, 50, 1, 1, nullptr, &d));
    for (int x = 125; x <= 180; x += 5)
        ASSERT_TRUE(clone_brush_move(&o.brush, source.layer, target.layer, 30, 40, x, 50, 1, 1, nullptr, &d));
    clone_brush_end(&o.brush);
    // Compares only four rows either side of the stroke's line at y = 50, well inside the tip of
    // size 24; its rim is left out.
    for (LONG y = 46; y <= 54; ++y)
        for (LONG x = 120; x <= 180; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(target.channel(x, y, c), source.channel(x - 90, y - 10, c)) << x << "," << y;
    // Nothing beyond the tip's reach.
    EXPECT_EQ(target.r(150, 80), 255);
}

TEST(CloneBrush, TransparentAndMissingSourcePixelsPaintNothing) {
    clone_owner o;
    ASSERT_TRUE(clone_brush_init(&o.brush, 16, stock_tip_folder().c_str()));
    test_layer clear(100, 60, true), target(100, 60);
    RECT d;
    ASSERT_TRUE(clone_brush_begin(&o.brush, 50, 30, 1));
    // The result is ignored, since what counts is that no pixel of the target changed.
    clone_brush_move(&o.brush, clear.layer, target.layer, 20, 30, 80, 30, 1, 1, nullptr, &d);
    EXPECT_EQ(target.painted(), 0);
    // A source point near the edge: the part of the tip that falls outside copies nothing.
    test_layer source(100, 60);
    layer_bitmap_fill_colour(source.layer, 0, 0, 0, 1.0f, 0, 0);
    ASSERT_TRUE(clone_brush_begin(&o.brush, 50, 30, 1));
    // The offset is 50 - 2 = 48, so target x = 50 reads source x = 2, while anything left of x =
    // 48 would read outside the layer.
    clone_brush_move(&o.brush, source.layer, target.layer, 2, 30, 51, 30, 1, 1, nullptr, &d);
    EXPECT_EQ(target.r(50, 30), 0);
    EXPECT_EQ(target.r(44, 30), 255); // its source would be x = -4
}

std::string moxtool() { return build_dir() + "/bin/moxtool"; }

TEST(MoxtoolClone, TheClonedAreaMatchesItsSourceInImageMagick) {
    temp_folder folder;
    const std::string in = folder.file("in.png"), out = folder.file("out.png"), path = folder.file("path.txt");
    // The fixed seed gives the same picture on each run, and PNG24 keeps it free of an alpha
    // channel.
    ASSERT_EQ(run_command("convert -seed 7 -size 200x120 plasma:fractal -depth 8 PNG24:" + in), 0);
    std::ostringstream p;
    for (int i = 0; i <= 20; ++i) p << 110 + i * 3 << " 60 0 " << i * 10 << "\n";
    write_file(path, p.str());
    std::string output;
    // The path starts at (110, 60) and the source at (30, 60), so the copy comes from 80 pixels to
    // the left.
    ASSERT_EQ(run_command(moxtool() + " clone --src 30,60 --path " + path + " --size 24 " + in + " " + out, &output), 0)
        << output;
    // The stroke's core, 110..170 x 56..64, against its source 30..90 x 56..64.
    const std::string a = folder.file("a.png"), b = folder.file("b.png");
    // +repage drops the offset that a crop remembers, so that both pieces are compared from their
    // own corner.
    ASSERT_EQ(run_command("convert " + out + " -crop 61x9+110+56 +repage " + a), 0);
    ASSERT_EQ(run_command("convert " + in + " -crop 61x9+30+56 +repage " + b), 0);
    // AE counts the pixels that differ. compare prints it on the error stream, hence the
    // redirection, and exits with 0 only when the pictures match.
    ASSERT_EQ(run_command("compare -metric AE " + a + " " + b + " null: 2>&1", &output), 0) << output;
    EXPECT_EQ(output.substr(0, 1), "0") << output;
    // The cloned area really changed: the same crop of the input differs.
    const std::string c = folder.file("c.png");
    ASSERT_EQ(run_command("convert " + in + " -crop 61x9+110+56 +repage " + c), 0);
    // The exit status is not checked, because compare returns non-zero for the difference that is
    // wanted here.
    run_command("compare -metric AE " + a + " " + c + " null: 2>&1", &output);
    EXPECT_NE(output.substr(0, 2), "0\n") << output;
    // More than 100 of the crop's 61 x 9 = 549 pixels must differ, so a few stray changes are not
    // enough.
    EXPECT_GT(std::atof(output.c_str()), 100);
}

TEST(MoxtoolClone, RefusesBadInput) {
    temp_folder folder;
    const std::string in = folder.file("in.png"), path = folder.file("path.txt");
    ASSERT_EQ(run_command("convert -size 20x20 xc:red " + in), 0);
    write_file(path, "1 1 0 0\n5 5 0 10\n");
    write_file(folder.file("bad.txt"), "1 1 0 0\n5 five 0 10\n");
    // Each row breaks one argument and pairs it with a piece of the expected message, which shows
    // that the intended check refused it.
    const struct {
        std::string arguments, message;
    } rows[] = {
        {"--src 1 --path " + path + " " + in, "--src"},
        {"--src 1,1 --path " + path + " --size 13 " + in, "--size"},
        {"--src 1,1 --path " + path + " --size 50 " + in, "--size"},
        {"--src 1,1 --path " + folder.file("bad.txt") + " " + in, "line 2"},
        {"--src 1,1 --path " + folder.file("none.txt") + " " + in, "cannot read"},
        {"--src 1,1 --path " + path + " " + folder.file("none.png"), "cannot read the picture"},
    };
    for (const auto& r : rows) {
        std::string output;
        const std::string out = folder.file("out.png");
        EXPECT_NE(run_command(moxtool() + " clone " + r.arguments + " " + out, &output), 0) << r.arguments;
        EXPECT_NE(output.find(r.message), std::string::npos) << r.arguments << "\n" << output;
        // All rows share one output name, so a refused command must leave no file behind, or the
        // later rows would fail too.
        EXPECT_FALSE(file_exists(out));
    }
}

} // namespace

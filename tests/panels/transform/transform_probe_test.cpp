// The transform and crop pages in the running program, driven by moxprobe with the handles a
// user drags and clicks: each committed transform of a rectangular selection equals
// ImageMagick's operation on the same pixels placed at the same offset, a cancel puts the layer
// back exactly, and a crop by a band partly off the document is undone in one step.
#include "tests/panels/selection_probe_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace selection_probe_support;

// The selection every transform starts from: [100, 220) x [80, 170) of the document, centred
// on (160, 125).
constexpr int sel_l = 100, sel_t = 80, sel_r = 220, sel_b = 170;
constexpr int centre_x = (sel_l + sel_r) / 2, centre_y = (sel_t + sel_b) / 2;

class transform_probe : public selection_probe {
protected:
    // Selects the rectangle, opens a transform page, plays the actions on its handles and the
    // closing key, and writes the bottom layer, the selection and a dump.
    void play(const std::string& name, int item, const std::string& actions, const char* key) {
        run(name, select_rectangle(sel_l, sel_t, sel_r, sel_b) + "dump " + folder.file(name + "_before.json") + "\n" +
                      click(where.group_transform, 1200) + click(where.items_transform[item], 1000) + "dump " +
                      folder.file(name + "_open.json") + "\n" + actions + "key " + key + "\nwait 600\nlayer 0 " +
                      folder.file(name + ".png") + "\nselection " + folder.file(name + "_sel.png") + "\ndump " +
                      folder.file(name + ".json") + "\n");
        if (HasFatalFailure()) return;
        const std::string before = read_file(folder.file(name + "_before.json"));
        const rect s = selection_rect_in(before);
        ASSERT_EQ(s.left, sel_l) << before;
        ASSERT_EQ(s.top, sel_t);
        ASSERT_EQ(s.right, sel_r);
        ASSERT_EQ(s.bottom, sel_b);
        // While the page is open the copy floats on a working layer above the picture.
        const std::string open = read_file(folder.file(name + "_open.json"));
        EXPECT_EQ(number_in(open, "document_state", "layers"), 2) << name;
        EXPECT_EQ(number_in(open, "document_state", "working_layer"), 1) << name;
        // Afterwards the picture is one layer again.
        const std::string after = read_file(folder.file(name + ".json"));
        EXPECT_EQ(number_in(after, "document_state", "layers"), 1) << name;
        EXPECT_EQ(number_in(after, "document_state", "working_layer"), -1) << name;
    }

    // The picture with the selection erased to the background (white) and a transformed copy of
    // its pixels (an ImageMagick operation on the crop) placed at (x, y).
    std::string expected(const std::string& name, const std::string& operation, int x, int y) {
        const std::string out = folder.file(name + "_expected.png");
        EXPECT_EQ(run_command("convert '" + picture + "' -fill white -draw 'rectangle " + n(sel_l) + "," + n(sel_t) +
                              " " + n(sel_r - 1) + "," + n(sel_b - 1) + "' \\( '" + picture + "' -crop " +
                              n(sel_r - sel_l) + "x" + n(sel_b - sel_t) + "+" + n(sel_l) + "+" + n(sel_t) +
                              " +repage " + operation + " \\) -geometry +" + n(x) + "+" + n(y) +
                              " -composite -alpha off 'PNG24:" + out + "'"),
                  0);
        return out;
    }

    // The number of pixels that differ (by more than the fuzz, in percent), compared where the
    // mask picture is white (everywhere without a mask).
    long differing(const std::string& a, const std::string& b, int fuzz = 0, const std::string& mask = "") {
        std::string left = a, right = b;
        if (!mask.empty()) {
            left = a + ".masked.png";
            right = b + ".masked.png";
            for (const auto& [from, to] : {std::pair{a, left}, std::pair{b, right}})
                EXPECT_EQ(run_command("convert '" + from + "' -alpha off '" + mask +
                                      "' -compose multiply -composite 'PNG24:" + to + "'"),
                          0);
        }
        std::string out;
        // compare exits 1 when the pictures differ: the count it prints is what matters.
        const int status = run_command("compare -metric AE -fuzz " + std::to_string(fuzz) + "% '" + left + "' '" +
                                           right + "' null: 2>&1",
                                       &out);
        EXPECT_TRUE(status == 0 || status == 1) << out;
        try {
            return std::stol(out);
        } catch (...) {
            ADD_FAILURE() << out;
            return -1;
        }
    }

    // A mask of the pixels the outline holds whole, shrunk by a pixel: what a transformed copy
    // covers without its soft edge.
    std::string inner_mask(const std::string& selection_png) {
        const std::string out = selection_png + ".inner.png";
        EXPECT_EQ(run_command("convert '" + selection_png + "' -alpha off -threshold 99% -morphology Erode Square:1 '" +
                              out + "'"),
                  0);
        return out;
    }
};

TEST_F(transform_probe, committed_transforms_equal_imagemagicks_on_the_same_pixels_and_cancel_restores) {
    discover();
    if (HasFatalFailure()) return;
    const point centre = view(centre_x, centre_y), top_right = view(sel_r, sel_t);

    // Move by (37, -21): the centre handle dragged, Enter commits.
    const int d = 37, e = -21;
    play("move", 0, drag(centre, point{centre.x + d, centre.y + e}), "RETURN");
    if (HasFatalFailure()) return;
    EXPECT_EQ(differing(folder.file("move.png"), expected("move", "", sel_l + d, sel_t + e)), 0);
    const rect moved = selection_rect_in(read_file(folder.file("move.json")));
    EXPECT_EQ(moved.left, sel_l + d);
    EXPECT_EQ(moved.top, sel_t + e);
    EXPECT_EQ(moved.right, sel_r + d);
    EXPECT_EQ(moved.bottom, sel_b + e);

    // Flip (upside down) and mirror: the other page's handles at the frame's top centre and left
    // middle, clicked.
    play("flip", 3, click(view(centre_x, sel_t)), "RETURN");
    if (HasFatalFailure()) return;
    EXPECT_EQ(differing(folder.file("flip.png"), expected("flip", "-flip", sel_l, sel_t)), 0);
    play("mirror", 3, click(view(sel_l, centre_y)), "RETURN");
    if (HasFatalFailure()) return;
    EXPECT_EQ(differing(folder.file("mirror.png"), expected("mirror", "-flop", sel_l, sel_t)), 0);

    // A quarter turn counter-clockwise: the rotate handle (top right, at 36.9 degrees from the
    // centre) dragged to (114, 65) of the document, at 127.5 degrees: 90.6 degrees, turned in
    // whole degrees. The outline is rebuilt with its sizes exchanged about the same centre.
    const point turned_to = view(114, 65);
    const double swept = (std::atan2(centre_y - 65.0, 114.0 - centre_x) -
                          std::atan2(double(centre_y - sel_t), double(sel_r - centre_x))) *
                         180 / M_PI;
    ASSERT_TRUE(swept > 90.2 && swept < 90.8) << swept;
    play("turn", 1, drag(top_right, turned_to), "RETURN");
    if (HasFatalFailure()) return;
    const rect turned = selection_rect_in(read_file(folder.file("turn.json")));
    EXPECT_EQ(turned.right - turned.left, sel_b - sel_t);
    EXPECT_EQ(turned.bottom - turned.top, sel_r - sel_l);
    EXPECT_LE(std::abs((turned.left + turned.right) / 2 - centre_x), 1);
    EXPECT_LE(std::abs((turned.top + turned.bottom) / 2 - centre_y), 1);
    EXPECT_EQ(differing(folder.file("turn.png"), expected("turn", "-rotate -90", turned.left, turned.top)), 0);

    // Scale to twice the size: the scale handle dragged to where the new top-right corner goes.
    const int w2 = 2 * (sel_r - sel_l), h2 = 2 * (sel_b - sel_t);
    play("scale", 2, drag(top_right, view(centre_x + w2 / 2, centre_y - h2 / 2)), "RETURN");
    if (HasFatalFailure()) return;
    const rect scaled = selection_rect_in(read_file(folder.file("scale.json")));
    EXPECT_EQ(scaled.left, centre_x - w2 / 2);
    EXPECT_EQ(scaled.top, centre_y - h2 / 2);
    EXPECT_EQ(scaled.right, centre_x + w2 / 2);
    EXPECT_EQ(scaled.bottom, centre_y + h2 / 2);
    // Bilinear resampling: the two programs place their samples a little differently, so a
    // small share of the pixels (the disc's sharp edge) may differ by more than a few percent.
    const std::string scale_expected = expected("scale", "-filter Triangle -resize " + n(w2) + "x" + n(h2) + "!",
                                                scaled.left, scaled.top);
    EXPECT_EQ(differing(folder.file("scale.png"), scale_expected, 25), 0);
    EXPECT_LT(differing(folder.file("scale.png"), scale_expected, 4), w2 * h2 / 50);

    // Rotation by 30 degrees: the rotate handle dragged to (189, 56), at 67.2 degrees from the
    // centre (30.3 degrees on): compared where the outline holds the copy whole.
    const point tilted_to = view(189, 56);
    const double tilt = (std::atan2(centre_y - 56.0, 189.0 - centre_x) -
                         std::atan2(double(centre_y - sel_t), double(sel_r - centre_x))) *
                        180 / M_PI;
    ASSERT_TRUE(tilt > 30.1 && tilt < 30.8) << tilt;
    play("tilt", 1, drag(top_right, tilted_to), "RETURN");
    if (HasFatalFailure()) return;
    const rect tilted = selection_rect_in(read_file(folder.file("tilt.json")));
    const std::string tilt_expected = expected("tilt",
                                               "-background white -rotate -30 -gravity center -extent " +
                                                   n(tilted.right - tilted.left) + "x" + n(tilted.bottom - tilted.top) +
                                                   " +gravity",
                                               tilted.left, tilted.top);
    const std::string inside = inner_mask(folder.file("tilt_sel.png"));
    const long area = (tilted.right - tilted.left) * (tilted.bottom - tilted.top);
    EXPECT_EQ(differing(folder.file("tilt.png"), tilt_expected, 35, inside), 0);
    EXPECT_LT(differing(folder.file("tilt.png"), tilt_expected, 6, inside), area / 20);

    // Cancel (Esc) after a move: the layer exactly as it was, one layer, the selection back.
    play("cancel", 0, drag(centre, point{centre.x + 30, centre.y + 20}), "ESCAPE");
    if (HasFatalFailure()) return;
    EXPECT_EQ(differing(folder.file("cancel.png"), picture), 0);
    const rect back = selection_rect_in(read_file(folder.file("cancel.json")));
    EXPECT_EQ(back.left, sel_l);
    EXPECT_EQ(back.top, sel_t);
    EXPECT_EQ(back.right, sel_r);
    EXPECT_EQ(back.bottom, sel_b);
}

TEST_F(transform_probe, a_crop_band_partly_off_the_document_crops_to_its_part_and_one_undo_restores_all) {
    discover();
    if (HasFatalFailure()) return;
    // A selection first: the crop asks before it drops it (Yes, 6, is queued).
    const point press = view(200, 150), off = view(-30, -20);
    run("crop", select_rectangle(sel_l, sel_t, sel_r, sel_b) + click(where.group_transform, 1200) +
                    click(where.items_transform[4], 1000) + "answer-dialog 6\n" + drag(press, off) + "wait 600\n" +
                    "layer 0 " + folder.file("cropped.png") + "\ndump " + folder.file("cropped.json") + "\n" +
                    ctrl_key("Z") + "wait 600\nlayer 0 " + folder.file("undone.png") + "\ndump " +
                    folder.file("undone.json") + "\n");
    if (HasFatalFailure()) return;
    const std::string cropped = read_file(folder.file("cropped.json"));
    EXPECT_EQ(number_in(cropped, "document", "width"), 200) << cropped;
    EXPECT_EQ(number_in(cropped, "document", "height"), 150);
    EXPECT_EQ(number_in(cropped, "document_state", "layers"), 1);
    EXPECT_NE(cropped.find("\"selection\": false"), std::string::npos);
    const std::string part = folder.file("part.png");
    ASSERT_EQ(run_command("convert '" + picture + "' -crop 200x150+0+0 +repage 'PNG24:" + part + "'"), 0);
    std::string out;
    EXPECT_EQ(run_command("compare -metric AE '" + folder.file("cropped.png") + "' '" + part + "' null: 2>&1", &out), 0)
        << out;

    // One undo: the size, the layer and the selection as before.
    const std::string undone = read_file(folder.file("undone.json"));
    EXPECT_EQ(number_in(undone, "document", "width"), doc_w) << undone;
    EXPECT_EQ(number_in(undone, "document", "height"), doc_h);
    EXPECT_EQ(number_in(undone, "document_state", "layers"), 1);
    const rect s = selection_rect_in(undone);
    EXPECT_EQ(s.left, sel_l);
    EXPECT_EQ(s.top, sel_t);
    EXPECT_EQ(s.right, sel_r);
    EXPECT_EQ(s.bottom, sel_b);
    EXPECT_EQ(run_command("compare -metric AE '" + folder.file("undone.png") + "' '" + picture + "' null: 2>&1", &out),
              0)
        << out;
}

} // namespace

namespace {

using namespace selection_probe_support;

// The same in a real window under Xvfb, driven by xdotool: a rectangle selection dragged on the
// picture, then the move page's handle dragged and Enter. The places are those the headless
// program showed on a screen of the same size.
TEST_F(transform_probe, a_rectangle_selection_and_a_move_in_a_real_window) {
    discover();
    if (HasFatalFailure()) return;
    const int d = 37, e = -21;
    const std::string expected_picture = expected("window", "", sel_l + d, sel_t + e);
    // What is compared: the document's part of the screen, without a band of 3 pixels around the
    // moved outline, where the selection's outline is drawn.
    const std::string mask = folder.file("mask.png");
    ASSERT_EQ(run_command("convert -size " + n(doc_w) + "x" + n(doc_h) +
                          " xc:white -fill none -stroke black -strokewidth 7 "
                          "-draw 'rectangle " +
                          n(sel_l + d) + "," + n(sel_t + e) + " " + n(sel_r + d - 1) + "," + n(sel_b + e - 1) +
                          "' -alpha off 'PNG24:" + mask + "'"),
              0);
    const std::string doc_area = "-crop " + n(doc_w) + "x" + n(doc_h) + "+" + n(where.offset.x) + "+" +
                                 n(where.offset.y) + " +repage";
    // Waits (a bounded number of times) until the document's part of the screen, masked, shows
    // the picture given; the last screenshot stays in the file.
    const std::string wait_for =
        "wait_for() { for i in $(seq 120); do import -window root \"$1\"; "
        "convert \"$1\" " +
        doc_area + " -alpha off '" + mask +
        "' -compose multiply -composite \"$1.m.png\"; "
        "convert \"$2\" -alpha off '" +
        mask +
        "' -compose multiply -composite \"$2.m.png\"; "
        "c=$(compare -metric AE \"$1.m.png\" \"$2.m.png\" null: 2>&1); [ \"$c\" = 0 ] && return 0; sleep 0.5; done; "
        "echo \"$1 never showed $2 ($c)\"; return 1; }\n";
    // On a busy machine the program may answer a click late: after each action the script waits
    // (a bounded time) until the part of the screen where the action shows has changed, and then
    // until the screen holds still outside the document (where nothing moves by itself).
    const std::string doc_box = n(where.offset.x) + "," + n(where.offset.y) + " " + n(where.offset.x + doc_w - 1) +
                                "," + n(where.offset.y + doc_h - 1);
    const std::string settle =
        "shot() { import -window root \"$1\"; convert \"$1\" -fill black -draw 'rectangle " + doc_box +
        "' \"$1.out.ppm\"; }\n"
        "same() { [ \"$(compare -metric AE \"$1\" \"$2\" null: 2>&1)\" = 0 ]; }\n"
        "settle() { for i in $(seq 240); do shot now.ppm; same \"now.ppm[$1]\" \"ref.ppm[$1]\" || break; sleep 0.25; done; "
        "for i in $(seq 120); do sleep 0.5; shot later.ppm; same now.ppm.out.ppm later.ppm.out.ppm && return 0; "
        "cp later.ppm.out.ppm now.ppm.out.ppm; done; }\n";
    // A click (the pointer then moved away, so that no hint comes up) and where it shows.
    auto xclick = [](point p, const char* shows_in) {
        return "shot ref.ppm\nxdotool mousemove " + n(p.x) + " " + n(p.y) + " click 1 mousemove 1270 790\nsettle " +
               shows_in + "\n";
    };
    const std::string items_column = "100x260+0+225", leaf_page = "500x100+270+700", board = "300x150+0+650";
    const std::string document = n(doc_w) + "x" + n(doc_h) + "+" + n(where.offset.x) + "+" + n(where.offset.y);
    auto xdrag = [&document](point a, point b) {
        std::string s = "shot ref.ppm\nxdotool mousemove " + n(a.x) + " " + n(a.y) + " mousedown 1\nsleep 0.3\n";
        for (int i = 1; i <= 10; ++i)
            s += "xdotool mousemove " + n(a.x + (b.x - a.x) * i / 10) + " " + n(a.y + (b.y - a.y) * i / 10) +
                 "\nsleep 0.05\n";
        return s + "sleep 0.3\nxdotool mouseup 1\nxdotool mousemove 1270 790\nsettle " + document + "\n";
    };
    const point centre = view(centre_x, centre_y);
    write_file(
        folder.file("x.sh"),
        "set -u\ncd '" + folder.path() + "'\n" + wait_for + settle + "M='" + bin("moxmain") +
            "'\n"
            "\"$M\" '" +
            picture +
            "' & first=$!\n"
            "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
            "for i in $(seq 200); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null); [ -n \"$win\" ] && "
            "break; sleep 0.1; done\n"
            "xdotool mousemove 1270 790\n"
            "wait_for '" +
            folder.file("before.png") + "' '" + picture + "'\n" + xclick(where.group_select, items_column.c_str()) +
            xclick(where.items_select[1], leaf_page.c_str()) + xdrag(view(sel_l, sel_t), view(sel_r, sel_b)) +
            "import -window root '" + folder.file("selected.png") + "'\n" +
            xclick(where.group_transform, items_column.c_str()) + xclick(where.items_transform[0], board.c_str()) +
            "import -window root '" + folder.file("floating.png") + "'\n" +
            xdrag(centre, point{centre.x + d, centre.y + e}) +
            "xdotool key Return\n"
            "wait_for '" +
            folder.file("moved.png") + "' '" + expected_picture +
            "'; echo \"moved=$?\"\n"
            "\"$M\" -close; echo \"close=$?\"\n"
            "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
            "wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(folder) + "timeout 400 xvfb-run -a -s '-screen 0 " + n(screen_w) + "x" +
                              n(screen_h) + "x24' bash '" + folder.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("moved=0"), std::string::npos) << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    // The selection's outline was drawn on the picture along the dragged rectangle.
    std::string changed;
    run_command("compare -metric AE '" + folder.file("before.png") + "[" + n(sel_r - sel_l + 5) + "x" +
                    n(sel_b - sel_t + 5) + "+" + n(where.offset.x + sel_l - 2) + "+" + n(where.offset.y + sel_t - 2) +
                    "]' '" + folder.file("selected.png") + "[" + n(sel_r - sel_l + 5) + "x" + n(sel_b - sel_t + 5) +
                    "+" + n(where.offset.x + sel_l - 2) + "+" + n(where.offset.y + sel_t - 2) + "]' null: 2>&1",
                &changed);
    EXPECT_GT(std::atoi(changed.c_str()), 200) << changed;
}

} // namespace

// The desktop as the user first sees it: moxprobe drives the real program on the headless
// backend and its frames are read back with ImageMagick; under Xvfb the real window shows the
// same frame.
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

struct body_state {
    int state = -1, x = 0, y = 0, visible = -1;
};

// The body with the id in a state dump.
body_state body_of(const std::string& json, int id) {
    text_match m;
    const std::string row("\\{\"id\": " + std::to_string(id) +
                          ", \"state\": (\\d+), \"x\": (-?\\d+), \"y\": (-?\\d+), \"width\": \\d+, \"height\": \\d+, "
                          "\"visible\": (\\d+)");
    body_state b;
    if (text_search(json, m, row)) b = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return b;
}

int number_field(const std::string& json, const std::string& name) {
    text_match m;
    return text_search(json, m, "\"" + name + "\": (-?\\d+)") ? std::stoi(m[1]) : -100;
}

// Pixels that differ by more than the fuzz between two pictures, each with an optional region
// ("[WxH+X+Y]", the same size in both).
long differing(const std::string& a, const std::string& a_region, const std::string& b, const std::string& b_region,
               const char* fuzz = "4%") {
    std::string out;
    run_command("compare -metric AE -fuzz " + std::string(fuzz) + " '" + a + "'" + a_region + " '" + b + "'" +
                    b_region + " null: 2>&1",
                &out);
    return std::strtol(out.c_str(), nullptr, 10);
}
long differing(const std::string& a, const std::string& b, const std::string& region, const char* fuzz = "4%") {
    return differing(a, region, b, region, fuzz);
}

std::string crop(int x, int y, int w, int h) {
    return "[" + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) + "]";
}

struct screen_case {
    int width, height;
};

class desktop_frame : public ::testing::TestWithParam<screen_case> {};

// After start-up the frame shows the new document centred on the desktop background and every
// panel body at its open anchor; the layer panel's hide button slides it closed over six ticks and later ticks change
// nothing; the right button hides every panel (the caption band appears) and shows them again.
TEST_P(desktop_frame, start_hide_button_and_right_button) {
    const int w = GetParam().width, h = GetParam().height;
    temp_folder t;
    // The layer panel's corner at its open anchor; its hide button 3, 108 from it, 12 x 36.
    const int layer_x = w - 145, layer_y = h / 2 - 326;
    const int hide_x = layer_x + 3 + 6, hide_y = layer_y + 108 + 18;
    const std::string p = t.path() + "/";
    // The pen page open at start slides its window in: by 600 ms every body rests.
    write_file(t.file("script.txt"), "wait 600\nshot " + p + "a.png\ndump " + p + "a.json\n" + "move " +
                                         std::to_string(hide_x) + " " + std::to_string(hide_y) + "\n" + "down " +
                                         std::to_string(hide_x) + " " + std::to_string(hide_y) + "\n" + "up " +
                                         std::to_string(hide_x) + " " + std::to_string(hide_y) + "\n" +
                                         "wait 50\ndump " + p + "b.json\nshot " + p +
                                         "b.png\n"
                                         "wait 300\nshot " +
                                         p + "c.png\ndump " + p +
                                         "c.json\n"
                                         "wait 1000\nshot " +
                                         p +
                                         "d.png\n"
                                         "rdown 600 400\nrup 600 400\nwait 50\nshot " +
                                         p + "e.png\ndump " + p +
                                         "e.json\n"
                                         "wait 600\nrdown 600 400\nrup 600 400\nwait 50\n"
                                         // Back where d was shot: the pen page's cursor is drawn over the document.
                                         "move " +
                                         std::to_string(hide_x) + " " + std::to_string(hide_y) +
                                         "\n"
                                         "shot " +
                                         p + "f.png\ndump " + p +
                                         "f.json\n"
                                         "quit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen " + std::to_string(w) + "x" +
                              std::to_string(h) + " '" + t.file("script.txt") + "'",
                          &out),
              0)
        << out;
    const std::string a = read_file(t.file("a.json"));

    // Every body at its open anchor.
    struct anchor_case {
        int id, x, y;
    };
    const anchor_case anchors[] = {{1, w / 2 - 470, 0}, {2, w - 145, h / 2 - 326}, {3, w - 144, h - 415},
                                   {4, 0, h - 263},     {5, -2, h - 564},          {6, 255, h - 90}};
    for (const anchor_case& c : anchors) {
        body_state b = body_of(a, c.id);
        EXPECT_EQ(b.state, 1) << c.id;
        EXPECT_EQ(b.x, c.x) << c.id;
        EXPECT_EQ(b.y, c.y) << c.id;
        EXPECT_EQ(b.visible, 1) << c.id;
    }

    // The background: the stock picture of the remembered index, stretched to the screen with
    // nearest-neighbour sampling, shows where no panel lies.
    const int index = number_field(a, "background_index");
    ASSERT_GE(index, 0);
    ASSERT_LE(index, 9);
    const std::string stock = build_dir() + "/share/mox/RES/desktop/back" + std::to_string(index) + ".jpg";
    const std::string scaled = t.file("scaled.png");
    ASSERT_EQ(run_command("convert '" + stock + "' -filter point -resize " + std::to_string(w) + "x" +
                          std::to_string(h) + "! '" + scaled + "'"),
              0);
    // The new default document (800 x 600, white) lies centred on the desktop at zoom 1 inside a
    // dark grey one-pixel frame; around it the background shows.
    const int doc_left = w / 2 - 400, doc_top = h / 2 - 300;
    std::string pixel;
    ASSERT_EQ(run_command("convert '" + t.file("a.png") + "' -alpha off -format '%[hex:p{" + std::to_string(w / 2) +
                              "," + std::to_string(h / 2) + "}] %[hex:p{" + std::to_string(doc_left + 800) + "," +
                              std::to_string(h / 2) + "}]' info:",
                          &pixel),
              0);
    EXPECT_EQ(pixel, "FFFFFF 404040");
    // Pictures with the document and its frame painted out, to compare the background around it.
    auto without_document = [&](const std::string& in, const std::string& name) {
        const std::string out = t.file(name);
        EXPECT_EQ(run_command("convert '" + in + "' -fill black -draw 'rectangle " + std::to_string(doc_left - 1) +
                              "," + std::to_string(doc_top - 1) + " " + std::to_string(doc_left + 800) + "," +
                              std::to_string(doc_top + 600) + "' '" + out + "'"),
                  0);
        return out;
    };
    const std::string scaled_around = without_document(scaled, "scaled_around.png");
    const std::string free_area = crop(400, 100, w - 800, h / 2 - 100);
    EXPECT_EQ(differing(without_document(t.file("a.png"), "a_around.png"), scaled_around, free_area), 0);
    // The panels are drawn: the centre of the tool strip shows its skin, not the background.
    const std::string strip = crop(w / 2 - 300, 8, 600, 20);
    const std::string skin = build_dir() + "/share/mox/RES/win/tool/back.jpg";
    EXPECT_GT(differing(t.file("a.png"), scaled, strip), 6000);
    // Between the menu bar (from 60) and the view tools (from 280), and between the view tools
    // and the recent tools (from 425), the strip's own skin shows; the parts are drawn over it.
    EXPECT_EQ(differing(t.file("a.png"), crop(w / 2 - 470 + 264, 8, 14, 20), skin, crop(264, 8, 14, 20)), 0);
    EXPECT_EQ(differing(t.file("a.png"), crop(w / 2 - 470 + 398, 8, 24, 20), skin, crop(398, 8, 24, 20)), 0);
    EXPECT_GT(differing(t.file("a.png"), crop(w / 2 - 470 + 60, 7, 202, 20), skin, crop(60, 7, 202, 20)), 200);
    EXPECT_GT(differing(t.file("a.png"), crop(w / 2 - 470 + 280, 3, 116, 24), skin, crop(280, 3, 116, 24)), 200);
    EXPECT_GT(differing(t.file("a.png"), crop(w / 2 - 470 + 507, 4, 46, 22), skin, crop(507, 4, 46, 22)), 200);
    EXPECT_GT(differing(t.file("a.png"), crop(w / 2 - 470 + 554, 5, 308, 20), skin, crop(554, 5, 308, 20)), 200);

    // The hide button: closing after one tick, closed at the closed anchor by the sixth, and
    // nothing changes afterwards.
    EXPECT_EQ(body_of(read_file(t.file("b.json")), 2).state, 4);
    body_state closed = body_of(read_file(t.file("c.json")), 2);
    EXPECT_EQ(closed.state, 2);
    EXPECT_EQ(closed.x, w - 16);
    EXPECT_EQ(closed.y, layer_y);
    EXPECT_GT(differing(t.file("b.png"), t.file("c.png"), ""), 0);
    EXPECT_EQ(differing(t.file("c.png"), t.file("d.png"), "", "0"), 0);

    // The right button: every panel hidden, the caption band drawn over the background at the
    // top, the background where the layer panel was; a second click (after the double-click
    // time) shows them all again.
    const std::string e = read_file(t.file("e.json"));
    EXPECT_EQ(number_field(e, "panels_visible"), 0);
    for (const anchor_case& c : anchors) EXPECT_EQ(body_of(e, c.id).visible, 0) << c.id;
    EXPECT_GT(differing(t.file("e.png"), scaled, crop(0, 0, w, 40)), 200);
    EXPECT_EQ(differing(without_document(t.file("e.png"), "e_around.png"), scaled_around, crop(0, 40, w, h - 40)), 0);
    const std::string f = read_file(t.file("f.json"));
    EXPECT_EQ(number_field(f, "panels_visible"), 1);
    for (const anchor_case& c : anchors) EXPECT_EQ(body_of(f, c.id).visible, 1) << c.id;
    EXPECT_EQ(differing(t.file("f.png"), t.file("d.png"), "", "0"), 0);
}

INSTANTIATE_TEST_SUITE_P(screens, desktop_frame, ::testing::Values(screen_case{1280, 800}, screen_case{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

struct view_state {
    int zoom = 0, scroll_x = 0, scroll_y = 0, rotation = -1;
};

view_state view_of(const std::string& json) {
    text_match m;
    view_state v;
    if (text_search(json, m,
                    "\"view\": \\{\"zoom\": (-?\\d+), \"scroll_x\": (-?\\d+), \"scroll_y\": "
                    "(-?\\d+), \"rotation\": (\\d+)\\}"))
        v = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return v;
}

std::string pixel_hex(const std::string& picture, int x, int y) {
    std::string out;
    run_command("convert '" + picture + "' -alpha off -format '%[hex:p{" + std::to_string(x) + "," + std::to_string(y) +
                    "}]' info:",
                &out);
    return out;
}

// The view through the program's own input: a dropped picture opens centred at zoom 1; the
// wheel zooms about the document's centre (magnified, the document part of the frame is
// ImageMagick's -sample of the picture inside the dark frame); Alt+F14 turns the view by 15
// degrees; Space with an arrow key scrolls it; a drag with Space held pans it with the pointer.
TEST(desktop_view, wheel_keys_and_pan_move_the_view) {
    temp_folder t;
    const std::string p = t.path() + "/";
    ASSERT_EQ(run_command("convert -size 800x500 xc: -fx 'i%7<3 ? (j%5<2 ? 0.9 : 0.2) : i/w' -channel G -fx 'j/h' "
                          "+channel -depth 8 'PNG24:" +
                          p + "pic.png'"),
              0);
    ASSERT_EQ(run_command("convert '" + p + "pic.png' -sample 200% '" + p + "pic2.png'"), 0);
    write_file(t.file("script.txt"), "wait 200\ndrop " + p + "pic.png\nwait 200\ndump " + p + "a.json\nshot " + p +
                                         "a.png\n"
                                         "wheel 640 400 120\nwait 50\ndump " +
                                         p + "b.json\nshot " + p +
                                         "b.png\n"
                                         "wheel 100 100 -120\nwheel 100 100 -120\nwait 50\ndump " +
                                         p +
                                         "c.json\n"
                                         "wheel 640 400 120\nwheel 640 400 120\n"
                                         "key MENU\nkey 0x7D\nkeyup MENU\nwait 50\ndump " +
                                         p + "d.json\nshot " + p +
                                         "d.png\n"
                                         "key MENU\nkey 0x7C\nkeyup MENU\n"
                                         "key SPACE\nkey RIGHT\nkeyup SPACE\nwait 50\ndump " +
                                         p +
                                         "e.json\n"
                                         "key SPACE\nmove 640 400\ndown 640 400\nmove 660 410\nmove 680 420\n"
                                         "up 680 420\nkeyup SPACE\nwait 50\ndump " +
                                         p +
                                         "f.json\n"
                                         "quit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen 1280x800 '" + t.file("script.txt") +
                              "'",
                          &out),
              0)
        << out;

    // Opened at zoom 1, centred: the picture itself inside the frame, away from the panels.
    const view_state a = view_of(read_file(t.file("a.json")));
    ASSERT_EQ(a.zoom, 1);
    EXPECT_EQ(a.scroll_x, 640 - 400);
    EXPECT_EQ(a.scroll_y, 400 - 250);
    const std::string clear = crop(440, 200, 400, 200);
    EXPECT_EQ(differing(t.file("a.png"), clear, t.file("pic.png"), crop(440 - a.scroll_x, 200 - a.scroll_y, 400, 200),
                        "0"),
              0);
    EXPECT_EQ(pixel_hex(t.file("a.png"), a.scroll_x - 1, 300), "404040");
    EXPECT_EQ(pixel_hex(t.file("a.png"), 640, a.scroll_y - 1), "404040");

    // One notch up: zoom 2 with the document's centre still at the screen's centre.
    const view_state b = view_of(read_file(t.file("b.json")));
    ASSERT_EQ(b.zoom, 2);
    EXPECT_EQ((400 + b.scroll_x) * 2, 640);
    EXPECT_EQ((250 + b.scroll_y) * 2, 400);
    EXPECT_EQ(differing(t.file("b.png"), clear, t.file("pic2.png"),
                        crop(440 - 2 * b.scroll_x, 200 - 2 * b.scroll_y, 400, 200), "0"),
              0);

    // Two notches down, wherever the pointer is: zoom 1, then the halving step, still centred.
    const view_state c = view_of(read_file(t.file("c.json")));
    EXPECT_EQ(c.zoom, -2);
    EXPECT_EQ((400 + c.scroll_x) / 2, 640);
    EXPECT_EQ((250 + c.scroll_y) / 2, 400);

    // Back at zoom 2, Alt+F14 turns the view to 15 degrees and the frame changes.
    const view_state d = view_of(read_file(t.file("d.json")));
    EXPECT_EQ(d.zoom, 2);
    EXPECT_EQ(d.rotation, 15);
    EXPECT_GT(differing(t.file("b.png"), t.file("d.png"), clear, "0"), 10000);

    // Alt+F13 turns it back; Space+Right scrolls left by up to 10 document pixels.
    const view_state e = view_of(read_file(t.file("e.json")));
    EXPECT_EQ(e.rotation, 0);
    EXPECT_LT(e.scroll_x, b.scroll_x);
    EXPECT_GE(e.scroll_x, b.scroll_x - 10);
    EXPECT_EQ(e.scroll_y, b.scroll_y);

    // A drag of (40, 20) window pixels with Space held moves the document with the pointer:
    // (20, 10) document pixels at zoom 2.
    const view_state f = view_of(read_file(t.file("f.json")));
    EXPECT_EQ(f.scroll_x, e.scroll_x + 20);
    EXPECT_EQ(f.scroll_y, e.scroll_y + 10);
}

// Under Xvfb with a 24-bit screen the real window shows the frame the headless backend
// composes for the same world and size, and "-close" ends the program cleanly.
TEST(desktop_window, real_window_shows_the_headless_frame) {
    temp_folder t;
    const std::string world = private_world(t);
    write_file(t.file("x.sh"), "set -u\n"
                               "M='" +
                                   bin("moxmain") +
                                   "'\n"
                                   "\"$M\" & first=$!\n"
                                   "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
                                   "sleep 2\n"
                                   "import -window root '" +
                                   t.file("window.png") +
                                   "'\n"
                                   "\"$M\" -close; echo \"close=$?\"\n"
                                   "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                                   "wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(world + "timeout 180 xvfb-run -a -s '-screen 0 1280x800x24' bash '" + t.file("x.sh") +
                              "' 2>&1",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    // As long as the real window had: the pen page's window has slid in.
    write_file(t.file("s.txt"), "wait 1000\nshot " + t.file("headless.png") + "\nquit\n");
    ASSERT_EQ(run_command(world + "'" + bin("moxprobe") + "' --screen 1280x800 '" + t.file("s.txt") + "'", &out), 0)
        << out;
    // Under 1% of the pixels may differ.
    EXPECT_LT(differing(t.file("window.png"), t.file("headless.png"), "", "1%"), 1280L * 800 / 100);
}

} // namespace

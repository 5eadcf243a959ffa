// The pen pages in the running program, driven by moxprobe with clicks and tablet samples:
// a stroke chosen by clicks (the pen group, a page, a pen from the page's chooser, a size, a
// colour typed into the colour dialog; the colour picker page takes a colour from the picture)
// is, pixel for pixel, the stroke moxtool paints with the same pen, size, colour, path and
// clock, and one undo step; and every painting page paints a visible stroke that is the same
// in every run.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string tool(const char* name) { return build_dir() + "/bin/" + name; }

// Where things are on a 1280 x 800 screen: the pen group's body has its corner at (-2, 236),
// the leaf window's at (255, 710); the buttons of the pen and fill groups rest on the board's
// arc at (143, 721) and (111, 681).
constexpr int group_x = -2, group_y = 236;
constexpr int leaf_x = 255, leaf_y = 710;
constexpr int pen_group_button_x = 143, pen_group_button_y = 721;
constexpr int fill_group_button_x = 111, fill_group_button_y = 681;
// The items' buttons (34 x 34) at their places in the group's body.
constexpr int item_places[13][2] = {{8, 44},   {44, 44}, {8, 80},   {44, 80}, {8, 116}, {44, 116}, {8, 152},
                                    {44, 152}, {8, 188}, {44, 224}, {8, 224}, {8, 260}, {44, 188}};
// The board's foreground swatch; the colour dialog it opens, with its red, green and blue fields
// and its OK button; the picker icon of a brush page and the pen-type chooser's fourth icon.
constexpr int fore_swatch_x = 221, fore_swatch_y = 735;
constexpr int colour_field_x = 263, colour_field_y[3] = {556, 573, 590};
constexpr int colour_ok_x = 488, colour_ok_y = 525;
constexpr int picker_icon_x = leaf_x + 49 + 25, picker_icon_y = leaf_y + 26 + 25;
constexpr int fourth_pen_x = 497, fourth_pen_y = 690;
// A resting place for the pointer, over nothing.
constexpr int rest_x = 1200, rest_y = 780;

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string click(int x, int y) {
    return "move " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\nwait 600\n";
}
// The colour dialog of the foreground swatch given red, green and blue by typing, then OK.
std::string type_foreground(const int (&rgb)[3]) {
    std::string s = click(fore_swatch_x, fore_swatch_y);
    for (int i = 0; i < 3; ++i) {
        s += click(colour_field_x, colour_field_y[i]) + "key END\nkeyup END\n";
        for (int k = 0; k < 3; ++k) s += "key BACK\nkeyup BACK\n";
        s += "char " + std::to_string(rgb[i]) + "\n";
    }
    return s + click(colour_ok_x, colour_ok_y);
}
std::string click_item(int item) {
    return click(group_x + item_places[item][0] + 17, group_y + item_places[item][1] + 17);
}

// A field of the dump's leaf (pen, size) or top level (tick, fore_colour) as text.
std::string field(const std::string& json, const std::string& name) {
    const size_t key = json.find("\"" + name + "\": ");
    if (key == std::string::npos) return "";
    size_t start = key + name.size() + 4, end = start;
    while (end < json.size() && json[end] != ',' && json[end] != '}' && json[end] != '\n') ++end;
    std::string v = json.substr(start, end - start);
    v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
    return v;
}

// The pressure the program reads back from a pen sample: the tablet has 1023 levels.
float tablet_pressure(double p) {
    const float level = static_cast<float>(static_cast<unsigned long>(static_cast<float>(p) * 1023.0f + 0.5f));
    return level / 1023.0f;
}

struct sample {
    int x, y;
    double pressure;
};

// Pen samples 12 ms apart, then the pen lifted.
std::string pen_samples(const std::vector<sample>& samples) {
    std::string s;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i) s += "wait 12\n";
        char line[96];
        std::snprintf(line, sizeof line, "pen %d %d %.3f\n", samples[i].x, samples[i].y, samples[i].pressure);
        s += line;
    }
    return s + "pen " + at(samples.back().x, samples.back().y) + " 0\nwait 12\n";
}

// A wave from (x0, y) to (x1, y) with the pressure rising to full and back.
std::vector<sample> wave(int x0, int x1, int y, int amplitude) {
    std::vector<sample> out;
    const int n = 30;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        out.push_back({x0 + int((x1 - x0) * t), y + int(amplitude * std::sin(t * 6.283)),
                       std::round((0.2 + 0.8 * std::sin(t * 3.1416)) * 1000) / 1000});
    }
    return out;
}

int differing(const std::string& a, const std::string& b, const std::string& crop = "") {
    std::string out;
    run_command("compare -metric AE '" + a + crop + "' '" + b + crop + "' null: 2>&1", &out);
    return std::atoi(out.c_str());
}

TEST(pen_probe, a_stroke_chosen_by_clicks_is_moxtools_stroke_and_one_undo_step) {
    temp_folder folder;
    // A 400 x 300 picture with a red square in its corner, shown at (440, 250) at zoom 1.
    const int doc_x = 440, doc_y = 250;
    const std::string picture = folder.file("picture.png"), doc = folder.file("picture.mox");
    ASSERT_EQ(run_command("convert -size 400x300 xc:white -fill '#D23C14' -draw 'rectangle 0,0 39,39' PNG24:" + picture),
              0);
    ASSERT_EQ(run_command(tool("moxtool") + " mox import " + picture + " " + doc), 0);
    const std::vector<sample> stroke = wave(doc_x + 60, doc_x + 360, doc_y + 150, 60);
    std::string script = "wait 1000\n";
    // On the board: the fill group, then the pen group again.
    script += click(fill_group_button_x, fill_group_button_y) + "dump " + folder.file("fill.json") + "\n";
    script += click(pen_group_button_x, pen_group_button_y) + "dump " + folder.file("pens.json") + "\n";
    // The colour picker page takes the red of the square; the colour dialog is given a blue.
    script += click_item(11) + click(doc_x + 20, doc_y + 20) + "dump " + folder.file("colour.json") + "\n";
    script += type_foreground({30, 100, 200}) + "dump " + folder.file("typed.json") + "\n";
    // The ink brush page, its fourth pen from the chooser, and a size from the slider's track.
    script += click_item(7) + "dump " + folder.file("ink.json") + "\n" + click(picker_icon_x, picker_icon_y) +
              click(fourth_pen_x, fourth_pen_y) + click(leaf_x + 395, leaf_y + 52);
    script += "move " + at(rest_x, rest_y) + "\nwait 100\nshot " + folder.file("before.png") + "\ndump " +
              folder.file("stroke.json") + "\n";
    script += pen_samples(stroke);
    script += "move " + at(rest_x, rest_y) + "\nwait 100\nshot " + folder.file("after.png") + "\n";
    script += "key CONTROL\nkey Z\nkeyup Z\nkeyup CONTROL\nwait 100\nshot " + folder.file("undone.png") + "\nquit\n";
    write_file(folder.file("script.txt"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(folder) + tool("moxprobe") + " --screen 1280x800 " + folder.file("script.txt") +
                              " " + doc,
                          &out),
              0)
        << out;

    // The clicks chose what they were meant to.
    EXPECT_EQ(field(read_file(folder.file("fill.json")), "group"), "1");
    EXPECT_EQ(field(read_file(folder.file("pens.json")), "group"), "0");
    // The dump shows the colour as its COLORREF: blue, green, red.
    EXPECT_EQ(field(read_file(folder.file("colour.json")), "fore_colour"), "143CD2");
    EXPECT_EQ(field(read_file(folder.file("typed.json")), "fore_colour"), "C8641E");
    EXPECT_EQ(field(read_file(folder.file("ink.json")), "pen"), "61");
    const std::string state = read_file(folder.file("stroke.json"));
    ASSERT_EQ(field(state, "pen"), "64");
    const std::string size = field(state, "size"), tick = field(state, "tick");
    EXPECT_NE(size, "0.5000"); // the click on the track moved the slider
    EXPECT_NE(state.find("\"scroll_x\": 440, \"scroll_y\": 250"), std::string::npos) << state;

    // moxtool paints the same samples, as the program read them, in document pixels.
    std::ostringstream path;
    for (size_t i = 0; i < stroke.size(); ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%d %d %.9g %d\n", stroke[i].x - doc_x, stroke[i].y - doc_y,
                      double(tablet_pressure(stroke[i].pressure)), int(12 * i));
        path << line;
    }
    write_file(folder.file("path.txt"), path.str());
    ASSERT_EQ(run_command(tool("moxtool") + " stroke --pen 64 --size " + size +
                              " --colour 1E64C8 --canvas 400x300 --path " + folder.file("path.txt") + " --seed " +
                              tick + " " + folder.file("stroke.png"),
                          &out),
              0)
        << out;
    // With the picture's square drawn in, it is the document's part of the frame.
    ASSERT_EQ(run_command("convert " + folder.file("stroke.png") + " -fill '#D23C14' -draw 'rectangle 0,0 39,39' " +
                          folder.file("expected.png") + " && convert " + folder.file("after.png") +
                          " -crop 400x300+440+250 +repage " + folder.file("shown.png")),
              0);
    EXPECT_GT(differing(folder.file("before.png"), folder.file("after.png")), 1000);
    EXPECT_EQ(differing(folder.file("shown.png"), folder.file("expected.png")), 0);
    // One undo step: the document is the one before the stroke again (on the tool strip the
    // redo button is on now).
    EXPECT_EQ(differing(folder.file("before.png"), folder.file("undone.png"), "[400x300+440+250]"), 0);
}

// Each of the twelve painting pages paints a stroke in a band of its own: the band changes, and
// a second run of the same script gives the same frames. The eraser erases a stroke of the ink
// brush; the clone brush copies the ink brush's band after its source was set.
TEST(pen_probe, every_painting_page_paints_a_visible_stroke_the_same_every_time) {
    temp_folder folder;
    const std::string doc = folder.file("bands.mox");
    ASSERT_EQ(run_command(tool("moxtool") + " mox new 600 520 " + doc), 0);
    const int doc_x = 340, doc_y = 140; // the document's corner at zoom 1
    auto band_y = [&](int band) { return doc_y + 20 + 40 * band; };
    const int brush_pages[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12};
    struct shot_pair {
        std::string before, after;
        int band;
        std::string page;
    };
    std::vector<shot_pair> pairs;
    auto script_for = [&](const std::string& run) {
        std::string s = "wait 1000\n";
        auto shot = [&](const std::string& name) {
            return "move " + at(rest_x, rest_y) + "\nwait 100\nshot " + folder.file(run + "_" + name + ".png") + "\n";
        };
        int band = 0;
        for (int item : brush_pages) {
            s += click_item(item) + shot("before" + std::to_string(band));
            s += pen_samples(wave(doc_x + 60, doc_x + 540, band_y(band), 10)) + shot("after" + std::to_string(band));
            ++band;
        }
        // The eraser over a stroke of the ink brush.
        s += click_item(7) + pen_samples(wave(doc_x + 60, doc_x + 540, band_y(band), 0)) +
             shot("before" + std::to_string(band));
        s += click_item(9) + pen_samples(wave(doc_x + 100, doc_x + 500, band_y(band), 0)) +
             shot("after" + std::to_string(band));
        ++band;
        // The clone brush: its source on the ink brush's band, then a stroke one band lower.
        s += click_item(10) + click(doc_x + 60, band_y(7)) + shot("before" + std::to_string(band));
        s += pen_samples(wave(doc_x + 60, doc_x + 540, band_y(band), 0)) + shot("after" + std::to_string(band));
        return s + "quit\n";
    };
    const char* names[12] = {"pencil", "pen", "gun",  "water", "brush",  "crayon",
                             "mark",   "mao", "cust", "soft",  "eraser", "clone"};
    for (const char* run : {"a", "b"}) {
        // Each run in a world of its own, as at a first start.
        temp_folder world;
        write_file(folder.file(std::string(run) + ".txt"), script_for(run));
        std::string out;
        ASSERT_EQ(run_command(private_world(world) + tool("moxprobe") + " --screen 1280x800 " +
                                  folder.file(std::string(run) + ".txt") + " " + doc,
                              &out),
                  0)
            << out;
    }
    for (int band = 0; band < 12; ++band) {
        SCOPED_TRACE(names[band]);
        const std::string b = std::to_string(band);
        // The band's strip of the document.
        char crop[64];
        std::snprintf(crop, sizeof crop, "[600x40+%d+%d]", doc_x, band_y(band) - 20);
        EXPECT_GT(differing(folder.file("a_before" + b + ".png"), folder.file("a_after" + b + ".png"), crop), 300);
        EXPECT_EQ(differing(folder.file("a_after" + b + ".png"), folder.file("b_after" + b + ".png")), 0);
    }
}

} // namespace

namespace {

// Under Xvfb with the GTK backend: xdotool picks the ink brush page in the real window and a pen
// from its pen-type chooser, and drags a stroke across the document with the mouse; the
// screenshot shows it on the document, and Ctrl+Z takes it away again.
TEST(pen_window, a_stroke_dragged_in_a_real_window_shows_and_undoes) {
    temp_folder t;
    const std::string doc = t.file("doc.mox");
    ASSERT_EQ(run_command(tool("moxtool") + " mox new 400 300 " + doc), 0);
    // On a 1280 x 800 screen, as on the headless one: the document at (440, 250).
    const int doc_x = 440, doc_y = 250;
    std::string drag = "xdotool mousemove " + at(doc_x + 60, doc_y + 150) + " mousedown 1\n";
    for (int i = 1; i <= 75; ++i)
        drag += "xdotool mousemove " + at(doc_x + 60 + 4 * i, doc_y + 150 + int(50 * std::sin(i / 75.0 * 6.283))) +
                "\nsleep 0.02\n";
    drag += "xdotool mouseup 1\n";
    write_file(
        t.file("x.sh"),
        "set -u\n"
        "M='" +
            tool("moxmain") +
            "'\n"
            "\"$M\" '" +
            doc +
            "' & first=$!\n"
            "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
            "for i in $(seq 200); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null); [ -n \"$win\" ] && break; "
            "sleep 0.1; done\n"
            // A busy machine may take long to draw the document: wait (at most a minute) for
            // its white centre before the first shot.
            "for i in $(seq 120); do [ \"$(import -window root -crop 1x1+" +
            std::to_string(doc_x + 200) + "+" + std::to_string(doc_y + 150) +
            " png:- | convert - -alpha off -format '%[hex:p{0,0}]' info:)\" = FFFFFF ] "
            "&& break; sleep 0.5; done\n"
            "sleep 2\n"
            "xdotool mousemove " +
            at(rest_x, rest_y) +
            "\nsleep 1\n"
            "import -window root '" +
            t.file("before.png") +
            "'\n"
            // The ink brush page of the open pen group, and its fourth pen from the pen-type
            // chooser that its picker icon opens.
            "xdotool mousemove " +
            at(group_x + item_places[7][0] + 17, group_y + item_places[7][1] + 17) +
            " click 1\nsleep 1\n"
            "xdotool mousemove " +
            at(rest_x, rest_y) +
            "\nsleep 1\n"
            "import -window root '" +
            t.file("page.png") +
            "'\n"
            // A busy machine may answer a click late: wait (at most 20 s each) until the
            // chooser shows above the page, and until the page's icon is the chosen pen's.
            "xdotool mousemove " +
            at(picker_icon_x, picker_icon_y) +
            " click 1\n"
            "for i in $(seq 40); do sleep 0.5; import -window root '" +
            t.file("chooser.png") +
            "'; "
            "[ \"$(compare -metric AE '" +
            t.file("page.png") + "[300x60+290+660]' '" + t.file("chooser.png") +
            "[300x60+290+660]' null: 2>&1)\" != 0 ] && break; done\nsleep 0.5\n"
            "import -window root '" +
            t.file("chooser.png") +
            "'\n"
            "xdotool mousemove " +
            at(fourth_pen_x, fourth_pen_y) +
            " click 1\n"
            "xdotool mousemove " +
            at(rest_x, rest_y) +
            "\n"
            "for i in $(seq 40); do sleep 0.5; import -window root '" +
            t.file("chosen.png") +
            "'; "
            "[ \"$(compare -metric AE '" +
            t.file("page.png") + "[50x50+304+736]' '" + t.file("chosen.png") +
            "[50x50+304+736]' null: 2>&1)\" != 0 ] && break; done\nsleep 0.5\n" + drag + "xdotool mousemove " +
            at(rest_x, rest_y) +
            "\n"
            // A busy machine may take a while to draw: look again for up to 10 s.
            "for i in $(seq 20); do sleep 0.5; import -window root '" +
            t.file("after.png") +
            "'; "
            "[ \"$(compare -metric AE '" +
            t.file("before.png") + "[400x300+440+250]' '" + t.file("after.png") +
            "[400x300+440+250]' null: 2>&1)\" != 0 ] && break; done\n"
            "xdotool key ctrl+z\n"
            "for i in $(seq 20); do sleep 0.5; import -window root '" +
            t.file("undone.png") +
            "'; "
            "[ \"$(compare -metric AE '" +
            t.file("before.png") + "[400x300+440+250]' '" + t.file("undone.png") +
            "[400x300+440+250]' null: 2>&1)\" = 0 ] && break; done\n"
            "\"$M\" -close; echo \"close=$?\"\n"
            "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
            "wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "timeout 300 xvfb-run -a -s '-screen 0 1280x800x24' bash '" +
                              t.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    // The document's part of the screen: a dark stroke along the drag, and nothing afterwards.
    const std::string document = "[400x300+440+250]";
    EXPECT_GT(differing(t.file("before.png"), t.file("after.png"), document), 1500);
    std::string dark;
    ASSERT_EQ(run_command("convert '" + t.file("after.png") + document +
                              "' -colorspace Gray -threshold 50% -negate -format '%[fx:mean*w*h]' info:",
                          &dark),
              0);
    EXPECT_GT(std::atof(dark.c_str()), 1500) << dark;
    EXPECT_EQ(differing(t.file("before.png"), t.file("undone.png"), document), 0);
    // The chooser showed its icons above the page, and the page's icon became the chosen pen's.
    EXPECT_GT(differing(t.file("page.png"), t.file("chooser.png"), "[300x60+290+660]"), 2000);
    EXPECT_GT(differing(t.file("page.png"), t.file("after.png"), "[50x50+304+736]"), 100);
}

} // namespace

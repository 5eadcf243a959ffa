// The character stamp in the running program: a click stamps the chosen character's action at
// the pointer, playing it first; the stamp is one undo step, lands where ImageMagick puts one of
// the action's frames (unpacked by moxtool lib) over white, and the next click plays the next
// action. Animations still playing when the document changes under them are dropped.
#include "tests/panels/paint_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int stamp_group = 6;
// The stock cat's frames are 112 x 120; a stamp is centred on the click.
constexpr int cat_width = 112, cat_height = 120;

std::string bin(const std::string& name) { return build_dir() + "/bin/" + name; }

TEST(stamp_probe, a_click_plays_the_action_then_stamps_one_of_its_frames_as_one_undo_step) {
    paint_probe p;
    const std::string doc = p.new_document("stamp.mox");
    const probe_point at = p.screen(300, 200);
    std::string s = p.open_tool(stamp_group, 0) + "dump " + p.file("open.json") + "\n";
    s += probe_click(at) + "wait 60\ndump " + p.file("playing.json") + "\nwait 3000\ndump " + p.file("done.json") +
         "\n" + probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    const std::string opened = read_file(p.file("open.json"));
    EXPECT_NE(json_page(opened).find("\"page\": \"stamp\", \"folder\": 0, \"characters\": 1, \"character\": 0"),
              std::string::npos)
        << json_page(opened);
    // While the action plays nothing is in the layer yet; afterwards one step can be undone.
    const std::string playing = read_file(p.file("playing.json"));
    EXPECT_NE(json_page(playing).find("\"animations\": 1"), std::string::npos) << json_page(playing);
    const std::string done = read_file(p.file("done.json"));
    EXPECT_NE(json_page(done).find("\"action\": 1, \"state\": 0, \"animations\": 0"), std::string::npos)
        << json_page(done);
    EXPECT_EQ(json_number(done, "undo_steps"), 1);
    const std::string ours = p.layer_png(doc, "ours.png");

    // The stamp is one of the first action's frames, composed over white at its place.
    temp_folder frames;
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' lib unpack '" + build_dir() + "/share/mox/GLIB/girl/0/00.gir' '" +
                              frames.path() + "'",
                          &out),
              0)
        << out;
    long best = -1;
    for (int f = 1; f < 6; f++) {
        char name[32];
        std::snprintf(name, sizeof name, "/0000%02d.png", f);
        const std::string theirs = p.file("theirs" + std::to_string(f) + ".png");
        ASSERT_EQ(run_command("convert -size 600x400 xc:white '" + frames.path() + name + "' -geometry +" +
                              std::to_string(300 - cat_width / 2) + "+" + std::to_string(200 - cat_height / 2) +
                              " -composite -alpha off '" + theirs + "'"),
                  0);
        const long differing = pixels_differing(ours, theirs, "1%");
        if (best < 0 || differing < best) best = differing;
    }
    EXPECT_EQ(best, 0);
    // Undo takes the whole stamp back: the canvas is white where the cat was.
    ASSERT_TRUE(p.run(p.open_tool(stamp_group, 0) + probe_click(at) + "wait 3000\n" + probe_ctrl_key("Z") +
                          // The pointer (with the stamp cursor) away from where the cat was.
                          "move " + std::to_string(at.x + 200) + " " + std::to_string(at.y) + "\nwait 300\nshot " +
                          p.file("undone.png") + "\ndump " + p.file("undone.json") + "\nquit\n",
                      p.new_document("again.mox")));
    EXPECT_EQ(json_number(read_file(p.file("undone.json")), "undo_steps"), 0);
    std::string mean;
    run_command("convert '" + p.file("undone.png") + "' -crop " + std::to_string(cat_width) + "x" +
                    std::to_string(cat_height) + "+" + std::to_string(at.x - cat_width / 2) + "+" +
                    std::to_string(at.y - cat_height / 2) + " -alpha off -format '%[fx:minima.intensity]' info:",
                &mean);
    EXPECT_EQ(mean, "1") << "ink left after the undo";
}

// The third stamp item is the penguin: two clicks play and stamp its first two actions, each a
// frame of its action (unpacked by moxtool lib from the shipped set) over white where it was
// clicked, in the document saved and read back.
TEST(stamp_probe, the_third_item_stamps_the_penguins_first_two_actions) {
    constexpr int side = 128; // the penguin's frames
    paint_probe p;
    const std::string doc = p.new_document("penguin.mox");
    const probe_point first = p.screen(150, 200), second = p.screen(450, 200);
    ASSERT_TRUE(p.run(p.open_tool(stamp_group, 2) + "dump " + p.file("open.json") + "\n" + probe_click(first) +
                          "wait 3000\n" + probe_click(second) + "wait 3000\ndump " + p.file("done.json") + "\n" +
                          probe_save(p.file("saved.json")) + "quit\n",
                      doc));
    const std::string opened = json_page(read_file(p.file("open.json")));
    EXPECT_NE(opened.find("\"page\": \"stamp\", \"folder\": 2, \"characters\": 1, \"character\": 0"), std::string::npos)
        << opened;
    EXPECT_NE(json_page(read_file(p.file("done.json"))).find("\"action\": 2, \"state\": 0"), std::string::npos);
    const std::string layer = p.layer_png(doc, "layer.png");
    temp_folder frames;
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' lib unpack '" + build_dir() + "/share/mox/GLIB/girl/2/00.gir' '" +
                              frames.path() + "'",
                          &out),
              0)
        << out;
    const int centres[2] = {150, 450};
    for (int action = 0; action < 2; ++action) {
        SCOPED_TRACE("action " + std::to_string(action));
        const std::string ours = p.file("ours" + std::to_string(action) + ".png");
        ASSERT_EQ(run_command("convert '" + layer + "' -crop " + std::to_string(side) + "x" + std::to_string(side) +
                              "+" + std::to_string(centres[action] - side / 2) + "+" + std::to_string(200 - side / 2) +
                              " +repage -alpha off PNG24:'" + ours + "'"),
                  0);
        long best = -1;
        for (int f = 0; f < 8; f++) {
            char name[32];
            std::snprintf(name, sizeof name, "/00%02d%02d.png", action, f);
            if (!file_exists(frames.path() + name)) continue;
            const std::string theirs = p.file("theirs.png");
            ASSERT_EQ(run_command("convert -size " + std::to_string(side) + "x" + std::to_string(side) + " xc:white '" +
                                  frames.path() + name + "' -composite -alpha off PNG24:'" + theirs + "'"),
                      0);
            const long differing = pixels_differing(ours, theirs, "1%");
            if (best < 0 || differing < best) best = differing;
        }
        EXPECT_EQ(best, 0);
    }
    // Nothing between the two stamps.
    std::string least;
    run_command("convert '" + layer + "' -crop 100x100+250+150 -alpha off -format '%[fx:minima.intensity]' info:",
                &least);
    EXPECT_EQ(least, "1");
}

// A character whose thumbnail is offered but whose set cannot be loaded stamps nothing: five
// presses with it leave the undo steps as they were (one real stamp, then undone, so that a redo
// is waiting), the document unmodified and the redo still there.
TEST(stamp_probe, presses_with_a_character_whose_set_is_missing_push_no_undo_step) {
    paint_probe p;
    const std::string doc = p.new_document("missing.mox");
    // The user's tree offers a second cat (its thumbnail) without any set behind it.
    const std::string own = p.file("data") + "/mox/GLIB/girl/0";
    ASSERT_EQ(run_command("mkdir -p '" + own + "' && cp '" + build_dir() + "/share/mox/GLIB/girl/0/00i.jpg' '" + own +
                          "/01i.jpg'"),
              0);
    // The leaf body's corner is at (255, 710); the list's second slot is 67 pixels right of the first.
    const probe_point second_slot{255 + 40 + 32 + 67, 710 + 25 + 26};
    const probe_point at = p.screen(300, 200);
    std::string s = p.open_tool(stamp_group, 0) + probe_click(at) + "wait 3000\n" + probe_ctrl_key("Z") + "wait 100\n" +
                    "dump " + p.file("before.json") + "\n" + probe_click(second_slot) + "wait 200\ndump " +
                    p.file("chosen.json") + "\n";
    for (int i = 0; i < 5; ++i) s += probe_click(p.screen(100 + 80 * i, 120)) + "wait 100\n";
    s += "wait 1000\ndump " + p.file("after.json") + "\n" + probe_ctrl_key("Y") + "wait 200\ndump " +
         p.file("redone.json") + "\nquit\n";
    ASSERT_TRUE(p.run(s, doc));
    const std::string before = read_file(p.file("before.json"));
    EXPECT_EQ(json_number(before, "undo_steps"), 0) << before;
    const std::string chosen = read_file(p.file("chosen.json"));
    ASSERT_NE(json_page(chosen).find("\"characters\": 2, \"character\": 1"), std::string::npos) << json_page(chosen);
    const std::string after = read_file(p.file("after.json"));
    EXPECT_EQ(json_number(after, "undo_steps"), 0) << after;
    EXPECT_EQ(json_number(after, "modified"), json_number(before, "modified")) << after;
    EXPECT_NE(json_page(after).find("\"state\": 0, \"animations\": 0"), std::string::npos) << json_page(after);
    // The undone stamp can still be redone.
    EXPECT_EQ(json_number(read_file(p.file("redone.json")), "undo_steps"), 1);
}

// An undo, a new document and a layer change all come while the cat's blink is still playing:
// the animation is dropped and never lands afterwards, in the old layer or the new one.
TEST(stamp_probe, animations_still_playing_are_dropped_on_an_undo_a_new_document_or_a_layer_change) {
    struct row {
        const char* name;
        std::string change;
        int layers; // in the document afterwards: the bottom one stays white, any other clear
        // Afterwards: the press pushed its step (which the undo takes back; a new document starts
        // a new history; the layer's add pushes one more).
        int undo_steps;
    };
    // The layer panel's add button on a 1280 x 800 screen (the panel's body at (1135, 74)).
    const std::string add_layer = probe_click(1135 + 9 + 12, 74 + 209 + 12);
    // Ctrl+N on the unmodified document, and OK in the size box (the same size).
    const std::string new_document = "answer-dialog 1\n" + probe_ctrl_key("N");
    for (const row& r : {row{"an undo", probe_ctrl_key("Z"), 1, 0}, row{"a new document", new_document, 1, 0},
                         row{"a layer change", add_layer, 2, 2}}) {
        SCOPED_TRACE(r.name);
        paint_probe p;
        const std::string doc = p.new_document("dropped.mox");
        std::string s = p.open_tool(stamp_group, 0) + probe_click(p.screen(300, 200)) + "wait 60\ndump " +
                        p.file("playing.json") + "\n" + r.change + "wait 3000\ndump " + p.file("after.json") + "\n";
        for (int i = 0; i < r.layers; ++i)
            s += "layer " + std::to_string(i) + " " + p.file("layer" + std::to_string(i) + ".png") + "\n";
        ASSERT_TRUE(p.run(s + "quit\n", doc));
        EXPECT_NE(json_page(read_file(p.file("playing.json"))).find("\"animations\": 1"), std::string::npos);
        const std::string after = read_file(p.file("after.json"));
        EXPECT_NE(json_page(after).find("\"state\": 0, \"animations\": 0"), std::string::npos) << json_page(after);
        EXPECT_EQ(json_number(after, "layers"), r.layers) << after;
        EXPECT_EQ(json_number(after, "undo_steps"), r.undo_steps) << after;
        const std::string white = p.file("white.png");
        ASSERT_EQ(run_command("convert -size 600x400 xc:white '" + white + "'"), 0);
        EXPECT_EQ(pixels_differing(p.file("layer0.png"), white), 0);
        for (int i = 1; i < r.layers; ++i) {
            std::string most;
            run_command("convert '" + p.file("layer" + std::to_string(i) + ".png") +
                            "' -alpha extract -format '%[fx:maxima]' info:",
                        &most);
            EXPECT_EQ(most, "0") << "ink in layer " << i;
        }
    }
}

// Ctrl+Z while the cat's action still plays first lets it land, then takes the stamp back; Ctrl+Y
// then brings back exactly what the stamp left to finish on its own lays down (another run of
// the same clicks on the virtual clock, whose random choices are the same).
TEST(stamp_probe, undo_while_the_stamp_plays_then_redo_restores_the_stamp_left_to_finish) {
    temp_folder kept;
    const bool undo_at_once[] = {false, true};
    for (bool undo : undo_at_once) {
        SCOPED_TRACE(undo ? "undone at once, then redone" : "left to finish");
        paint_probe p;
        const std::string doc = p.new_document("replay.mox");
        std::string s = p.open_tool(stamp_group, 0) + probe_click(p.screen(300, 200)) + "wait 60\ndump " +
                        p.file("playing.json") + "\n";
        if (undo) s += probe_ctrl_key("Z") + "dump " + p.file("undone.json") + "\n" + probe_ctrl_key("Y");
        s += "wait 3000\ndump " + p.file("after.json") + "\nlayer 0 " + kept.file(undo ? "redone.png" : "left.png") +
             "\nquit\n";
        ASSERT_TRUE(p.run(s, doc));
        EXPECT_NE(json_page(read_file(p.file("playing.json"))).find("\"animations\": 1"), std::string::npos);
        if (undo) {
            // The undo took the whole stamp back and nothing plays on.
            const std::string u = read_file(p.file("undone.json"));
            EXPECT_EQ(json_number(u, "undo_steps"), 0) << u;
            EXPECT_NE(json_page(u).find("\"state\": 0, \"animations\": 0"), std::string::npos) << json_page(u);
        }
        const std::string a = read_file(p.file("after.json"));
        EXPECT_EQ(json_number(a, "undo_steps"), 1) << a;
    }
    // The stamp is there, and pixel for pixel the same in both runs.
    const std::string white = kept.file("white.png");
    ASSERT_EQ(run_command("convert -size 600x400 xc:white '" + white + "'"), 0);
    EXPECT_GT(pixels_differing(kept.file("left.png"), white), 1000);
    EXPECT_EQ(pixels_differing(kept.file("redone.png"), kept.file("left.png")), 0);
}

// In a real window: xdotool opens the stamp page and clicks twice on the canvas; the cat's first
// two actions play and land, Ctrl+S saves and moxtool reads the layer back. The screenshot is
// kept in the test's folder (window.png).
TEST(stamp_window, two_clicks_stamp_two_actions_in_a_real_window) {
    paint_probe p(1920, 1080);
    const std::string doc = p.new_document("window.mox");
    const probe_point left = p.screen(180, 200), right = p.screen(420, 200);
    const bool second_page = p.group_on_second_page(stamp_group);
    std::string out;
    ASSERT_TRUE(p.run_window(doc, left,
                             xdo_click(second_page ? p.scroll_down() : p.group_button(stamp_group)) +
                                 (second_page ? xdo_click(p.group_button(stamp_group)) : std::string()) +
                                 xdo_click(p.item_button(stamp_group, 0)) + xdo_click(left) + "ink " + at(left) + "\n" +
                                 xdo_click(right) + "ink " + at(right) + "\nsettle\n",
                             &out))
        << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    // Both stamps are in the layer: the cat's orange fur around each click, white between them.
    const std::string layer = p.layer_png(doc, "layer.png");
    auto orange_near = [&](int x, int y) {
        std::string v;
        run_command("convert '" + layer + "' -crop 60x60+" + std::to_string(x - 30) + "+" + std::to_string(y - 30) +
                        " -alpha off -fx 'r>0.8 && g>0.45 && g<0.75 && b<0.4' -format '%[fx:mean*3600]' info:",
                    &v);
        return std::atof(v.c_str());
    };
    EXPECT_GT(orange_near(180, 200), 200) << "the first stamp";
    EXPECT_GT(orange_near(420, 200), 200) << "the second stamp";
    EXPECT_LT(orange_near(300, 200), 1) << "nothing between";
}

} // namespace

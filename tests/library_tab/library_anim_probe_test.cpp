// The animation library in the running program: a GIF of 150 frames imported as an own
// animation keeps its first 100 with a 61 x 46 thumbnail; dragged onto the document and
// committed it is a placed animation of the saved document, and after the document is opened
// again it plays on the canvas while the animation group is open (its frames advance with the
// clock) and stands still while only the library tab is open.
#include "tests/library_tab/library_probe.h"
#include "tests/support/fixture_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

// Stock animation folders the build made come first in the group, the user's own row last.
int own_anim_row() {
    int rows = 0;
    for (int n = 0; n <= 10; ++n)
        if (std::filesystem::is_directory(lib_stock("GLIB/lib/anim" + std::to_string(n)))) ++rows;
    return rows;
}

// The normalised root-mean-square difference of two pictures (ImageMagick's compare).
double lib_rms(const std::string& a, const std::string& b) {
    std::string out;
    run_command("compare -metric RMSE '" + a + "' '" + b + "' null: 2>&1", &out);
    const size_t open = out.find('(');
    return open == std::string::npos ? 2 : std::atof(out.c_str() + open + 1);
}

int32_t field(const std::string& bytes, size_t at) {
    if (bytes.size() < at + 4) return -1;
    return int32_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
                   uint32_t(uint8_t(bytes[at + 3])) << 24);
}

// A GIF of frames of 60 x 40, each a different colour with a white square moving across, 100 ms
// a frame.
std::string make_gif(const temp_folder& t, int frames) {
    const std::string gif = t.file("anim.gif");
    EXPECT_TRUE(make_animated_gif(gif, 60, 40, frames, 100));
    return gif;
}

TEST(LibraryAnimations, AGifIsImportedPlacedSavedAndPlaysAfterReopening) {
    lib_world w;
    const std::string gif = make_gif(w.t, 150);
    const std::string doc = w.new_document("doc.mox");
    const lib_point centre = lib_doc_point(150, 100);
    const std::string placed = w.file("placed.json");
    ASSERT_TRUE(w.run(lib_open_group(2) + lib_click(lib_row(own_anim_row())) + "wait 1200\nanswer-file " + gif + "\n" +
                          lib_click(lib_add_button()) + "wait 300\n" + lib_drag(lib_slot(0), centre) + "dump " +
                          placed + "\n" + lib_key("RETURN") + "wait 300\n" + lib_ctrl_key("S"),
                      doc));
    // The record holds the first 100 frames of 60 x 40; the thumbnail is 61 x 46.
    const std::string own = w.user_tree() + "GLIB/lib/animme/";
    const std::string record = read_file(own + "000.pam");
    EXPECT_EQ(field(record, 8), 100);
    EXPECT_EQ(field(record, 24), 60);
    EXPECT_EQ(field(record, 28), 40);
    std::string size;
    run_command("identify -format '%wx%h' '" + own + "000i.jpg'", &size);
    EXPECT_EQ(size, "61x46");
    EXPECT_EQ(lib_json_number(read_file(placed), "tool_mode"), 1);
    // The saved document holds it, centred on the drop point.
    std::string info;
    ASSERT_EQ(run_command(lib_tool("moxtool") + " mox info '" + doc + "'", &info), 0) << info;
    EXPECT_NE(info.find("animations 1"), std::string::npos) << info;
    EXPECT_NE(info.find("frames 100"), std::string::npos) << info;
    EXPECT_NE(info.find("at 120,80, size 60 x 40"), std::string::npos) << info;
    // Opened again: with the library tab alone it stands still; with the animation group open
    // its frames advance every third tick of the 50 ms timer.
    // The background group is opened first, whichever group the board remembers.
    const std::string still = "wait 1000\n" + lib_click({95, 761}) + "wait 1200\n" + lib_click({143, 721}) +
                              "wait 1200\nmove 1200 780\nshot " + w.file("still0.png") + "\nwait 600\nshot " +
                              w.file("still1.png") + "\n";
    const std::string playing = lib_click({71, 653}) + "wait 1200\nmove 1200 780\nshot " + w.file("play0.png") +
                                "\nwait 600\nshot " + w.file("play1.png") + "\n";
    ASSERT_TRUE(w.run(still + playing, doc));
    const std::string crop = " -crop 60x40+610+380 +repage ";
    for (const char* name : {"still0", "still1", "play0", "play1"})
        ASSERT_EQ(run_command("convert '" + w.file(std::string(name) + ".png") + "'" + crop + "PNG24:'" +
                              w.file(std::string(name) + "_c.png") + "'"),
                  0);
    EXPECT_EQ(lib_pixels_differing(w.file("still0_c.png"), w.file("still1_c.png")), 0);
    EXPECT_GT(lib_pixels_differing(w.file("play0_c.png"), w.file("play1_c.png")), 100);
    // What shows is the animation, not the white document.
    ASSERT_EQ(run_command("convert -size 60x40 xc:white PNG24:'" + w.file("white.png") + "'"), 0);
    EXPECT_GT(lib_pixels_differing(w.file("play0_c.png"), w.file("white.png")), 1000);
    // After the restarts the own animation is still offered: placed again, the document holds two.
    ASSERT_TRUE(w.run("wait 1000\n" + lib_click({95, 761}) + "wait 1200\n" + lib_click({143, 721}) + "wait 1200\n" +
                          lib_click({71, 653}) + "wait 1200\n" + lib_click(lib_row(own_anim_row())) + "wait 1200\n" +
                          lib_drag(lib_slot(0), lib_doc_point(60, 50)) + lib_key("RETURN") + "wait 300\n" +
                          lib_ctrl_key("S"),
                      doc));
    ASSERT_EQ(run_command(lib_tool("moxtool") + " mox info '" + doc + "'", &info), 0) << info;
    EXPECT_NE(info.find("animations 2"), std::string::npos) << info;
    EXPECT_NE(info.find("at 30,30, size 60 x 40"), std::string::npos) << info;
}

// A stock animation dragged onto the document and committed keeps every frame, centred on the
// drop point. The document lies centred in the window, so the view is not the document's own
// place: the frames come back through the view and are cut to the pixels they cover, the cut's
// corner added to the place. The creature of the second library covers only part of its frame,
// so a node stored uncut, or cut without moving its place, shows; the covered box is read from
// the record by the tests' own reader.
TEST(LibraryAnimations, AStockAnimationIsPlacedAtTheDropPointCutToWhatItCovers) {
    lib_world w;
    const std::string stock = lib_stock("GLIB/lib/anim1/000.pam");
    const std::string record = read_file(stock);
    const int32_t frames = field(record, 8), width = field(record, 24), height = field(record, 28);
    ASSERT_GT(frames, 1);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    std::string covered;
    ASSERT_EQ(run_command("/usr/bin/python3 '" + source_dir() + "/tests/library_formats/lib_reader.py' '" + stock +
                              "' --covered",
                          &covered),
              0)
        << covered;
    int left = 0, top = 0, right = 0, bottom = 0;
    const size_t at_box = covered.find("covered ");
    ASSERT_NE(at_box, std::string::npos) << covered;
    ASSERT_EQ(std::sscanf(covered.c_str() + at_box, "covered %d,%d,%d,%d", &left, &top, &right, &bottom), 4) << covered;
    // The fixture shows a cut only while the creature leaves part of its frame empty.
    ASSERT_LT(right - left, width) << covered;
    ASSERT_LT(bottom - top, height) << covered;
    const std::string doc = w.new_document("doc.mox");
    ASSERT_TRUE(w.run(lib_open_group(2) + lib_click(lib_row(1)) + "wait 1200\n" +
                          lib_drag(lib_slot(0), lib_doc_point(150, 100)) + lib_key("RETURN") + "wait 300\n" +
                          lib_ctrl_key("S"),
                      doc));
    std::string info;
    ASSERT_EQ(run_command(lib_tool("moxtool") + " mox info '" + doc + "'", &info), 0) << info;
    EXPECT_NE(info.find("animations 1"), std::string::npos) << info;
    EXPECT_NE(info.find("frames " + std::to_string(frames) + ","), std::string::npos) << info;
    const std::string at = "at " + std::to_string(150 - width / 2 + left) + "," +
                           std::to_string(100 - height / 2 + top) + ", size " + std::to_string(right - left) + " x " +
                           std::to_string(bottom - top) + "\n";
    EXPECT_NE(info.find(at), std::string::npos) << at << info;
}

// Everything by mouse: the group's second sub-library row and then its first open their pages
// while a page is open; the smiling sun (a face whose eyes lie above its middle) dropped on the
// document is moved and resized by its handles, flipped by its top handle and committed by its
// bottom-right one; clicked where it covers the document, the placed sun is edited again, moved
// and committed. The saved document holds one animation at the place and size the handles gave.
TEST(LibraryAnimations, ADroppedAnimationIsMovedResizedFlippedAndCommittedByMouse) {
    lib_world w;
    const std::string record = read_file(lib_stock("GLIB/lib/anim0/003.pam"));
    const int32_t width = field(record, 24), height = field(record, 28);
    // Its handle frame is 200 x 200 about its centre.
    ASSERT_GT(width, 40);
    ASSERT_LE(width + 20, 150);
    ASSERT_LE(height + 10, 150);
    const std::string doc = w.new_document("doc.mox");
    auto dump = [&](const char* name) { return "dump " + w.file(name) + "\n"; };
    auto shot = [&](const char* name) { return "move 1200 780\nwait 100\nshot " + w.file(name) + "\n"; };
    // Dropped on the document's centre (640, 400); moved by (20, 10): the frame's corners are
    // (560, 310) and (760, 510).
    const lib_point centre{640, 400}, moved{660, 410};
    std::string s = lib_open_group(2) + lib_click(lib_row(1)) + "wait 1200\n" + dump("second.json") +
                    lib_click(lib_row(0)) + "wait 1200\n" + dump("first.json") + lib_drag(lib_slot(3), centre) +
                    dump("dropped.json") + lib_drag(centre, moved) + lib_drag({760, 310}, {770, 305}) +
                    lib_click({660, 310}) + lib_click({760, 510}) + dump("committed.json") + shot("committed.png") +
                    lib_ctrl_key("S");
    ASSERT_TRUE(w.run(s, doc));
    for (const auto& [name, library] : {std::pair{"second.json", 1}, std::pair{"first.json", 0}}) {
        const std::string wanted = "\"page\": \"library\", \"group\": 2, \"library\": " + std::to_string(library);
        const std::string j = read_file(w.file(name));
        EXPECT_NE(j.find(wanted), std::string::npos) << name << ": " << j.substr(0, 2000);
    }
    EXPECT_EQ(lib_json_number(read_file(w.file("dropped.json")), "tool_mode"), 1);
    EXPECT_EQ(lib_json_number(read_file(w.file("committed.json")), "tool_mode"), 0);
    // Committed, the node is trimmed to the pixels its frames cover: the union of the frames'
    // covered boxes (moxtool unpacks them), grown by the resize and turned upside down.
    std::string out;
    ASSERT_EQ(run_command("mkdir -p '" + w.file("frames") + "' && " + lib_tool("moxtool") + " lib unpack '" +
                              lib_stock("GLIB/lib/anim0/003.pam") + "' '" + w.file("frames") + "' && convert '" +
                              w.file("frames") + "'/*.png -background none -layers merge -format '%@' info:",
                          &out),
              0)
        << out;
    // The sun's face on the screen (the handles gone, its middle at (660, 410)) is that of its
    // first frame grown by the resize and turned upside down (the mouth above the eyes), not
    // the face the right way up.
    const int left = 640 + 20 - (width + 20) / 2, top = 400 + 10 - (height + 10) / 2;
    const std::string face_crop = " -crop 44x36+" + std::to_string(660 - 22 - left) + "+" +
                                  std::to_string(410 - 18 - top) + " +repage PNG24:'";
    const std::string grown = "convert '" + w.file("frames") + "/003$00.png' -resize " + std::to_string(width + 20) +
                              "x" + std::to_string(height + 10) + "! -background white -flatten ";
    ASSERT_EQ(run_command(grown + "-flip" + face_crop + w.file("turned.png") + "'"), 0);
    ASSERT_EQ(run_command(grown + face_crop + w.file("upright.png") + "'"), 0);
    ASSERT_EQ(run_command("convert '" + w.file("committed.png") + "' -crop 44x36+638+392 +repage -alpha off PNG24:'" +
                          w.file("shown.png") + "'"),
              0);
    EXPECT_LT(lib_rms(w.file("shown.png"), w.file("turned.png")), lib_rms(w.file("shown.png"), w.file("upright.png")))
        << "the sun was not turned upside down";
    int tw = 0, th = 0, tx = 0, ty = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%dx%d+%d+%d", &tw, &th, &tx, &ty), 4) << out;
    const double sx = double(width + 20) / width, sy = double(height + 10) / height;
    auto check_placed = [&](int shift) {
        std::string info;
        ASSERT_EQ(run_command(lib_tool("moxtool") + " mox info '" + doc + "'", &info), 0) << info;
        EXPECT_NE(info.find("animations 1"), std::string::npos) << info;
        int x = 0, y = 0, pw = 0, ph = 0;
        const size_t at = info.find(" at ");
        ASSERT_NE(at, std::string::npos) << info;
        ASSERT_EQ(std::sscanf(info.c_str() + at, " at %d,%d, size %d x %d", &x, &y, &pw, &ph), 4) << info;
        EXPECT_NEAR(pw, tw * sx, 3) << info;
        EXPECT_NEAR(ph, th * sy, 3) << info;
        EXPECT_NEAR(x, left - 490 + shift + tx * sx, 3) << info;
        EXPECT_NEAR(y, top - 300 + (height - ty - th) * sy, 3) << info;
    };
    check_placed(0);
    // Opened again: a click on the sun's face edits it; its centre handle moves it 30 to the
    // left and the bottom-right handle commits.
    const lib_point face{660, 410}, further{630, 410};
    ASSERT_TRUE(w.run("wait 1000\n" + lib_click({95, 761}) + "wait 1200\n" + lib_click({143, 721}) + "wait 1200\n" +
                          lib_click({71, 653}) + "wait 1200\n" + lib_click(face) + dump("editing.json") +
                          lib_drag(face, further) + lib_click({730, 510}) + dump("edited.json") + lib_ctrl_key("S"),
                      doc));
    EXPECT_EQ(lib_json_number(read_file(w.file("editing.json")), "tool_mode"), 1) << "the click edits the sun";
    EXPECT_EQ(lib_json_number(read_file(w.file("edited.json")), "tool_mode"), 0);
    check_placed(-30);
}

// An own animation library holding 200 numbers is full: no file is asked for or written.
TEST(LibraryAnimations, AFullOwnLibraryRefusesTheAdd) {
    lib_world w;
    const std::string own = w.user_tree() + "GLIB/lib/animme/";
    std::filesystem::create_directories(own);
    for (int n = 0; n < 200; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", n);
        std::filesystem::copy_file(lib_stock("GLIB/lib/anim0/000i.jpg"), own + name + "i.jpg");
        std::filesystem::copy_file(lib_stock("GLIB/lib/anim0/000.pam"), own + name + ".pam");
    }
    const std::string gif = make_gif(w.t, 3);
    const std::string state = w.file("state.json");
    ASSERT_TRUE(w.run(lib_open_group(2) + lib_click(lib_row(own_anim_row())) + "wait 1200\nanswer-file " + gif + "\n" +
                      lib_click(lib_add_button()) + "wait 300\ndump " + state + "\n"));
    // The add button is disabled (state 2).
    EXPECT_NE(read_file(state).find("\"add_button\": 2}"), std::string::npos) << read_file(state);
    EXPECT_FALSE(file_exists(own + "200.pam"));
    EXPECT_FALSE(file_exists(own + "200i.jpg"));
}

} // namespace

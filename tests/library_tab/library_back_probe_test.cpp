// The background library in the running program: a stock pattern applied to a 300 x 200
// document is exactly ImageMagick's composite of the pattern centred on it, as one undo step;
// the blank document of a start without a file takes one too; the user's own pictures are
// added, kept over a restart, and a full own library refuses the add.
#include "tests/library_tab/library_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int own_row = 3; // patterns, scenery, textures, then the user's own

std::string identify_size(const std::string& path) {
    std::string out;
    run_command("identify -format '%wx%h' '" + path + "'", &out);
    return out;
}

TEST(LibraryBackgrounds, AStockPatternIsCentredOnTheDocumentAsImageMagickComposesIt) {
    lib_world w;
    const std::string doc = w.new_document("doc.mox");
    // Pattern 0 of the first sub-library, 512 x 384, pasted once at its own size, centred.
    ASSERT_TRUE(w.run(lib_open_group(0) + lib_click(lib_row(0)) + "wait 1200\n" + lib_click(lib_slot(0)) +
                          lib_ctrl_key("S") + "dump " + w.file("after.json") + "\n",
                      doc));
    const std::string layer = w.layer_png(doc, "layer.png");
    const std::string expected = w.file("expected.png");
    ASSERT_EQ(run_command("convert -size 300x200 xc:white '" + lib_stock("GLIB/lib/back0/000.bmp") +
                          "' -geometry -106-92 -composite PNG24:'" + expected + "'"),
              0);
    EXPECT_EQ(lib_pixels_differing(layer, expected), 0);
}

TEST(LibraryBackgrounds, ApplyingIsOneUndoStep) {
    lib_world w;
    const std::string doc = w.new_document("doc.mox");
    ASSERT_TRUE(w.run(lib_open_group(0) + lib_click(lib_row(0)) + "wait 1200\n" + lib_click(lib_slot(3)) +
                          lib_ctrl_key("Z") + lib_ctrl_key("S"),
                      doc));
    const std::string white = w.file("white.png");
    ASSERT_EQ(run_command("convert -size 300x200 xc:white PNG24:'" + white + "'"), 0);
    EXPECT_EQ(lib_pixels_differing(w.layer_png(doc, "layer.png"), white), 0);
}

// Started without a file the program works on a blank white document of its own (it never runs
// without one): a pattern clicked there is centred on that document as on any other, and the
// document is then modified with one step to undo.
TEST(LibraryBackgrounds, StartedWithoutAFileThePatternGoesOnTheBlankDocument) {
    lib_world w;
    const std::string before = w.file("before.png"), layer = w.file("layer.png");
    ASSERT_TRUE(w.run("wait 1000\nlayer 0 " + before + "\n" + lib_open_group(0) + lib_click(lib_row(0)) + "wait 1200\n" +
                      lib_click(lib_slot(0)) + "dump " + w.file("d.json") + "\nlayer 0 " + layer + "\n"));
    const std::string dump = read_file(w.file("d.json"));
    EXPECT_NE(dump.find("\"tab\": 2"), std::string::npos);
    EXPECT_NE(dump.find("\"modified\": 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"undo_steps\": 1,"), std::string::npos) << dump;
    const std::string size = identify_size(before);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &width, &height), 2) << size;
    const std::string white = w.file("white.png"), expected = w.file("expected.png");
    ASSERT_EQ(run_command("convert -size " + size + " xc:white PNG24:'" + white + "'"), 0);
    EXPECT_EQ(lib_pixels_differing(before, white), 0) << "a blank white document";
    // Pattern 0 of the first sub-library is 512 x 384, centred.
    const int x = (width - 512) / 2, y = (height - 384) / 2;
    auto signed_offset = [](int v) { return (v < 0 ? "" : "+") + std::to_string(v); };
    ASSERT_EQ(run_command("convert -size " + size + " xc:white '" + lib_stock("GLIB/lib/back0/000.bmp") +
                          "' -geometry " + signed_offset(x) + signed_offset(y) + " -composite PNG24:'" + expected + "'"),
              0);
    EXPECT_EQ(lib_pixels_differing(layer, expected), 0);
}

TEST(LibraryBackgrounds, AnOwnPictureIsAddedWithItsThumbnailAndOfferedAfterARestart) {
    lib_world w;
    const std::string picture = w.file("own.png");
    ASSERT_EQ(run_command("convert -size 120x80 xc:'#2060c0' -fill '#f0c020' -draw 'circle 60,40 60,10' PNG24:'" +
                          picture + "'"),
              0);
    ASSERT_TRUE(w.run(lib_open_group(0) + lib_click(lib_row(own_row)) + "wait 1200\nanswer-file " + picture + "\n" +
                      lib_click(lib_add_button()) + "wait 300\n"));
    const std::string own = w.user_tree() + "GLIB/lib/backme/";
    ASSERT_TRUE(file_exists(own + "000.jpg"));
    ASSERT_TRUE(file_exists(own + "000i.jpg"));
    EXPECT_EQ(identify_size(own + "000.jpg"), "120x80");
    EXPECT_EQ(identify_size(own + "000i.jpg"), "61x46");
    // A new start finds it again: applying it covers the document with the stretched picture.
    const std::string doc = w.new_document("doc.mox");
    ASSERT_TRUE(w.run(lib_open_group(0) + lib_click(lib_row(own_row)) + "wait 1200\n" + lib_click(lib_slot(0)) +
                          lib_ctrl_key("S"),
                      doc));
    const std::string expected = w.file("expected.png");
    ASSERT_EQ(run_command("convert '" + own + "000.jpg' -resize 300x200! PNG24:'" + expected + "'"), 0);
    // Bilinear stretches by two programs: close, not equal.
    EXPECT_LT(lib_pixels_differing(w.layer_png(doc, "layer.png"), expected, "6%"), 300 * 200 / 20);
}

// A write that fails is reported and leaves nothing behind: here the picture's own name is taken
// by a folder, so the picture cannot be written; no thumbnail is written either (the number is
// not listed), the folder stays, and the message box says so until Return closes it.
TEST(LibraryBackgrounds, AFailedWriteIsReportedAndLeavesNothing) {
    lib_world w;
    const std::string own = w.user_tree() + "GLIB/lib/backme/";
    std::filesystem::create_directories(own + "000.jpg");
    const std::string picture = w.file("own.png");
    ASSERT_EQ(run_command("convert -size 40x30 xc:red PNG24:'" + picture + "'"), 0);
    const std::string open = w.file("open.json"), closed = w.file("closed.json");
    ASSERT_TRUE(w.run(lib_open_group(0) + lib_click(lib_row(own_row)) + "wait 1200\nanswer-file " + picture + "\n" +
                      lib_click(lib_add_button()) + "wait 300\ndump " + open + "\n" + lib_key("RETURN") +
                      "wait 300\ndump " + closed + "\n"));
    EXPECT_TRUE(std::filesystem::is_directory(own + "000.jpg"));
    EXPECT_FALSE(file_exists(own + "000i.jpg"));
    // The message box (dialog 3) is up, and Return closes it.
    EXPECT_NE(read_file(open).find("\"dialogs\": [{\"id\": 3"), std::string::npos);
    EXPECT_NE(read_file(closed).find("\"dialogs\": []"), std::string::npos);
}

// A list holding number 199 has no number left that the start-up scan would find again, and a
// list of 200 numbers is full: the add button is disabled (state 2 in the dump) and a click asks
// for no file and writes none. With room for one more (199) the add works and then disables it.
TEST(LibraryBackgrounds, AFullOwnLibraryRefusesTheAdd) {
    struct row {
        const char* name;
        int first, last; // the numbers already in the list
        int state_before, state_after;
        bool adds; // as number 199
    };
    for (const row& r : {row{"only 198: room for 199", 198, 198, 0, 2, true}, row{"only 199", 199, 199, 2, 2, false},
                         row{"200 numbers", 0, 199, 2, 2, false}}) {
        SCOPED_TRACE(r.name);
        lib_world w;
        const std::string own = w.user_tree() + "GLIB/lib/backme/";
        std::filesystem::create_directories(own);
        const std::string thumb = lib_stock("GLIB/lib/back1/000i.jpg");
        for (int n = r.first; n <= r.last; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "%03d", n);
            std::filesystem::copy_file(thumb, own + name + "i.jpg");
            std::filesystem::copy_file(lib_stock("GLIB/lib/back1/000.jpg"), own + name + ".jpg");
        }
        const std::string picture = w.file("own.png");
        ASSERT_EQ(run_command("convert -size 40x30 xc:red PNG24:'" + picture + "'"), 0);
        const std::string before = w.file("before.json"), after = w.file("after.json");
        ASSERT_TRUE(w.run(lib_open_group(0) + lib_click(lib_row(own_row)) + "wait 1200\ndump " + before +
                          "\nanswer-file " + picture + "\n" + lib_click(lib_add_button()) + "wait 300\ndump " + after +
                          "\n"));
        EXPECT_NE(read_file(before).find("\"add_button\": " + std::to_string(r.state_before) + "}"), std::string::npos)
            << read_file(before);
        EXPECT_NE(read_file(after).find("\"add_button\": " + std::to_string(r.state_after) + "}"), std::string::npos)
            << read_file(after);
        EXPECT_EQ(file_exists(own + "199.jpg"), r.adds || r.last == 199);
        EXPECT_EQ(file_exists(own + "199i.jpg"), r.adds || r.last == 199);
        EXPECT_FALSE(file_exists(own + "200.jpg"));
        EXPECT_FALSE(file_exists(own + "200i.jpg"));
        EXPECT_EQ(file_exists(own + "000.jpg"), r.first == 0);
    }
}

} // namespace

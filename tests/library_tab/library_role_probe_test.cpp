// The character library in the running program: a character dragged onto the document, resized
// by its corner handle and pasted is one undo step that changes the layer where the character
// lies and nowhere else; Escape leaves the layer alone; a drop beside the document starts
// nothing.
#include "tests/library_tab/library_probe.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The first animal is 160 x 170; dropped on the document's centre (screen (640, 400)) its
// handle frame is 200 x 200 around it: the resize handle at the top-right corner (740, 300).
const lib_point drop = lib_doc_point(150, 100);
const lib_point resize_handle{740, 300};

// The bounding box of the pixels that differ from white, "" when none.
std::string changed_box(const std::string& png) {
    std::string out;
    run_command("convert '" + png + "' -fill black -fuzz 0 +opaque white -trim -format '%wx%h%X%Y' info: 2>/dev/null",
                &out);
    return out;
}

long non_white(const std::string& png, const std::string& world_file) {
    run_command("convert -size 300x200 xc:white PNG24:'" + world_file + "'");
    return lib_pixels_differing(png, world_file);
}

TEST(LibraryCharacters, ResizedByAHandleAndPastedIsOneUndoStepWhereTheCharacterLies) {
    lib_world w;
    const std::string doc = w.new_document("doc.mox");
    const std::string dump = w.file("placed.json"), after = w.file("after.json"), undone = w.file("undone.png");
    ASSERT_TRUE(w.run(lib_open_group(1) + lib_click(lib_row(0)) + "wait 1200\n" + lib_drag(lib_slot(0), drop) + "dump " +
                          dump + "\n" + lib_drag(resize_handle, {760, 290}) + lib_key("RETURN") + "wait 300\n" +
                          lib_ctrl_key("S") + "dump " + after + "\n" + lib_ctrl_key("Z") + "layer 0 " + undone + "\n",
                      doc));
    EXPECT_EQ(lib_json_number(read_file(dump), "tool_mode"), 1) << "the drop starts a placement";
    const std::string state = read_file(after);
    EXPECT_EQ(lib_json_number(state, "tool_mode"), 0);
    EXPECT_EQ(lib_json_number(state, "undo_steps"), 1);
    // The cat (160 x 170, its outline covering 126 x 139 from (17, 18)) grown by twice the drag
    // (20 right, 10 up) to 200 x 190 about the same centre, document (50, 5): its outline now
    // covers about 158 x 155 from (71, 25), and nothing outside it changed.
    const std::string box = changed_box(w.layer_png(doc, "layer.png"));
    int bw = 0, bh = 0, bx = 0, by = 0;
    char sign = 0;
    std::istringstream in(box);
    in >> bw >> sign >> bh >> bx >> by;
    EXPECT_NEAR(bw, 158, 3) << box;
    EXPECT_NEAR(bh, 155, 3) << box;
    EXPECT_NEAR(bx, 71, 2) << box;
    EXPECT_NEAR(by, 25, 2) << box;
    // One undo brings back the white layer.
    const std::string flat = w.file("undone_flat.png");
    ASSERT_EQ(run_command("convert '" + undone + "' -alpha off PNG24:'" + flat + "'"), 0);
    EXPECT_EQ(non_white(flat, w.file("white.png")), 0);
}

TEST(LibraryCharacters, EscapeLeavesTheLayerAndADropBesideTheDocumentStartsNothing) {
    lib_world w;
    const std::string doc = w.new_document("doc.mox");
    const std::string beside = w.file("beside.json");
    ASSERT_TRUE(w.run(lib_open_group(1) + lib_click(lib_row(1)) + "wait 1200\n" + lib_drag(lib_slot(2), drop) +
                          lib_key("ESCAPE") + "wait 300\n" + lib_drag(lib_slot(2), {1000, 150}) + "dump " + beside +
                          "\n" + lib_ctrl_key("S"),
                      doc));
    EXPECT_EQ(lib_json_number(read_file(beside), "tool_mode"), 0);
    EXPECT_EQ(lib_json_number(read_file(beside), "undo_steps"), 0);
    EXPECT_EQ(non_white(w.layer_png(doc, "layer.png"), w.file("white.png")), 0);
}

// A character moved wholly off the picture by its centre handle and pasted changes nothing: no
// undo step, so the count stays and the paste undone before can still be redone.
TEST(LibraryCharacters, PastedWhollyOffThePicturePushesNoStep) {
    lib_world w;
    const std::string doc = w.new_document("doc.mox");
    const std::string undone = w.file("undone.json"), committed = w.file("committed.json"),
                      redone = w.file("redone.json");
    // The cat (160 x 170) dropped on the centre, its centre handle there dragged 200 up: the
    // character then lies above the document's top edge (screen y 300).
    const std::string place = lib_drag(lib_slot(0), drop) + "wait 300\n";
    ASSERT_TRUE(w.run(lib_open_group(1) + lib_click(lib_row(0)) + "wait 1200\n" + place + lib_key("RETURN") +
                          "wait 300\n" + lib_ctrl_key("Z") + "dump " + undone + "\n" + place +
                          lib_drag({drop.x, drop.y}, {drop.x, drop.y - 200}) + "wait 300\n" + lib_key("RETURN") +
                          "wait 300\ndump " + committed + "\n" + lib_ctrl_key("Y") + lib_ctrl_key("S") + "dump " +
                          redone + "\n",
                      doc));
    EXPECT_EQ(lib_json_number(read_file(undone), "undo_steps"), 0);
    const std::string state = read_file(committed);
    EXPECT_EQ(lib_json_number(state, "tool_mode"), 0) << "the placement ended";
    EXPECT_EQ(lib_json_number(state, "undo_steps"), 0);
    EXPECT_EQ(lib_json_number(read_file(redone), "undo_steps"), 1);
    // The redone first paste is all the layer holds: the cat at the document's centre.
    const std::string box = changed_box(w.layer_png(doc, "layer.png"));
    int bw = 0, bh = 0, bx = 0, by = 0;
    char sign = 0;
    std::istringstream in(box);
    in >> bw >> sign >> bh >> bx >> by;
    EXPECT_NEAR(bw, 126, 3) << box;
    EXPECT_NEAR(by, 33, 3) << box;
}

} // namespace

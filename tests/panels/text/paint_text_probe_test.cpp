// The text tool in the running program: "Mox 画" typed with a Noto CJK face through the input
// method's characters and committed by a click elsewhere lands on the layer where Pango (through
// pango-view) puts the same string at the same size; moving the pending text with Ctrl and a
// drag moves the result by the same amount; a capital V typed is a letter, not a paste.
#include "tests/panels/paint_probe.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

constexpr int text_group = 5;
constexpr const char* face = "Noto Sans CJK SC";
// The page's next-font button (at (264, 30) of the leaf panel, 20 x 14; the panel's body at
// (255, 710) on a 1280 x 800 screen).
constexpr probe_point next_font{255 + 264 + 10, 710 + 30 + 7};

struct box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

box parse_box(const std::string& text) {
    box b;
    std::istringstream(text) >> b.left >> b.top >> b.right >> b.bottom;
    return b;
}

// The script that opens the text page and chooses the face with the next button.
std::string choose_face(paint_probe& p) {
    if (!p.run(p.open_tool(text_group, -1) + "dump " + p.file("fonts.json") + "\nquit\n")) return "";
    const std::string page = json_page(read_file(p.file("fonts.json")));
    const int current = json_number(page, "font_index");
    const size_t names = page.find("\"font_names\": [");
    EXPECT_NE(names, std::string::npos) << page;
    std::vector<std::string> list;
    static const std::string name("\"([^\"]*)\"");
    const std::string part = page.substr(names + 15);
    for (const text_match& m : text_search_all(part, name)) list.push_back(m[1]);
    int wanted = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == face) wanted = int(i);
    EXPECT_GE(wanted, current) << face << " is not listed after the interface face: " << page;
    std::string s = p.open_tool(text_group, -1);
    // Apart by more than the double-click time, so that each click is a press of its own.
    for (int i = current; i < wanted; ++i) s += probe_click(next_font) + "wait 600\n";
    return s;
}

// Types the text at document (150, 150), optionally moves it, commits it with a click elsewhere
// and saves; the ink box of the layer.
box type_and_commit(paint_probe& p, const std::string& document, probe_point move_by, std::string* pending) {
    std::string s = choose_face(p);
    const probe_point at = p.screen(150, 150);
    s += probe_click(at) + "char Mox 画\nwait 100\ndump " + p.file("typed.json") + "\n";
    if (move_by.x || move_by.y) {
        const probe_point grab = {at.x + 20, at.y + 30};
        s += "key CONTROL\n" + probe_drag(grab, {grab.x + move_by.x, grab.y + move_by.y}) + "keyup CONTROL\n";
    }
    s += "wait 50\ndump " + p.file("moved.json") + "\n" + probe_click(p.screen(150, 360)) + "wait 100\n" +
         probe_save(p.file("saved.json")) + "quit\n";
    if (!p.run(s, document)) return {};
    *pending = json_page(read_file(p.file("typed.json")));
    return parse_box(p.oracle("bbox '" + p.layer_png(document, "text.png") + "' 128"));
}

// The faces the page lists, from a state dump of the open page.
std::vector<std::string> listed_faces(const std::string& page) {
    std::vector<std::string> list;
    const size_t names = page.find("\"font_names\": [");
    if (names == std::string::npos) return list;
    static const std::string name("\"([^\"]*)\"");
    const std::string part = page.substr(names + 15);
    for (const text_match& m : text_search_all(part, name)) list.push_back(m[1]);
    return list;
}

// The font list leaves out every family of which fontconfig reports a face with a symbol
// character map: one it marks as a symbol font, or one whose characters write no language (a
// Type 1 face of its own encoding, an icon font of private-use characters).
TEST(text_probe, the_font_list_holds_no_face_with_a_symbol_character_map) {
    paint_probe p;
    ASSERT_TRUE(p.run(p.open_tool(text_group, -1) + "dump " + p.file("fonts.json") + "\nquit\n"));
    const std::vector<std::string> listed = listed_faces(json_page(read_file(p.file("fonts.json"))));
    ASSERT_GT(listed.size(), 3u);
    std::string faces;
    ASSERT_EQ(run_command("fc-list -f '%{family}|%{lang}|%{symbol}\\n'", &faces), 0);
    std::set<std::string> symbol_families;
    std::istringstream lines(faces);
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find('|'), second = line.find('|', bar + 1);
        if (bar == std::string::npos || second == std::string::npos) continue;
        const std::string languages = line.substr(bar + 1, second - bar - 1), symbol = line.substr(second + 1);
        if (!languages.empty() && symbol != "True") continue;
        std::istringstream names(line.substr(0, bar));
        for (std::string family; std::getline(names, family, ',');) symbol_families.insert(family);
    }
    for (const std::string& name : listed) EXPECT_EQ(symbol_families.count(name), 0u) << name << " is a symbol face";
    // Faces that write languages stay listed.
    EXPECT_NE(std::find(listed.begin(), listed.end(), face), listed.end()) << face;
}

TEST(text_probe, typed_text_lands_where_pango_puts_it_and_moves_with_the_pending_text) {
    paint_probe p;
    const std::string doc = p.new_document("text.mox");
    std::string pending;
    const box ours = type_and_commit(p, doc, {0, 0}, &pending);
    EXPECT_NE(pending.find(std::string("\"font\": \"") + face + "\""), std::string::npos) << pending;
    EXPECT_NE(pending.find("\"size\": 60"), std::string::npos) << pending;
    EXPECT_NE(pending.find("\"text\": \"Mox 画\""), std::string::npos) << pending;

    // Pango's rendering of the same string at the size whose line (ascent and descent) is 60
    // pixels high, as the text's cell height asks.
    std::string out;
    ASSERT_EQ(run_command(std::string("pango-view -q --margin=0 --font='") + face + " 1000px' --text='Mox 画' -o '" +
                              p.file("big.png") + "' && identify -format '%h' '" + p.file("big.png") + "'",
                          &out),
              0)
        << out;
    const double pixels = 60.0 * 1000.0 / std::stod(out);
    char size[32];
    std::snprintf(size, sizeof size, "%.3f", pixels);
    ASSERT_EQ(run_command(std::string("pango-view -q --margin=0 --font='") + face + " " + size +
                              "px' --text='Mox 画' -o '" + p.file("pango.png") + "'",
                          &out),
              0)
        << out;
    const box theirs = parse_box(p.oracle("bbox '" + p.file("pango.png") + "' 128"));
    // Both boxes relative to the text's top-left corner (document (150, 150)).
    EXPECT_NEAR(ours.left - 150, theirs.left, 2);
    EXPECT_NEAR(ours.top - 150, theirs.top, 2);
    EXPECT_NEAR(ours.right - ours.left, theirs.right - theirs.left, 3);
    EXPECT_NEAR(ours.bottom - ours.top, theirs.bottom - theirs.top, 3);

    // The same text moved by (40, 25) while pending lands 40 right and 25 down.
    paint_probe q;
    const std::string moved_doc = q.new_document("moved.mox");
    const box moved = type_and_commit(q, moved_doc, {40, 25}, &pending);
    EXPECT_EQ(moved.left, ours.left + 40);
    EXPECT_EQ(moved.top, ours.top + 25);
    EXPECT_EQ(moved.right, ours.right + 40);
    EXPECT_EQ(moved.bottom, ours.bottom + 25);
}

// Shift+V is the menu's shortcut for pasting the clipboard's picture; typed into a text it is
// the letter V, and the document stays as it was (a paste would place the picture, selected).
TEST(text_probe, a_capital_v_typed_into_the_text_is_a_letter) {
    paint_probe p;
    const std::string doc = p.new_document("v.mox");
    ASSERT_EQ(run_command("convert -size 50x40 xc:red 'PNG24:" + p.file("red.png") + "'"), 0);
    std::string s = "clip-image " + p.file("red.png") + "\n" + p.open_tool(text_group, -1) +
                    probe_click(p.screen(100, 100));
    s += "key SHIFT\nkey V\nkeyup V\nkeyup SHIFT\nwait 100\ndump " + p.file("typed.json") + "\nquit\n";
    ASSERT_TRUE(p.run(s, doc));
    const std::string json = read_file(p.file("typed.json"));
    EXPECT_NE(json_page(json).find("\"text\": \"V\""), std::string::npos) << json_page(json);
    EXPECT_NE(json.find("\"modified\": 0, \"layers\": 1, \"current_layer\": 0, \"selection\": false"), std::string::npos)
        << json;
}

// Text moved wholly off the picture changes nothing when it is committed: it pushes no undo
// step, so the count stays and the step undone before can still be redone.
TEST(text_probe, text_committed_wholly_off_the_picture_pushes_no_step) {
    paint_probe p;
    const std::string doc = p.new_document("off.mox");
    const probe_point first = p.screen(100, 100), second = p.screen(100, 250);
    std::string s = p.open_tool(text_group, -1) + probe_click(first) + "char Hi\nkey RETURN\nkeyup RETURN\nwait 100\n" +
                    probe_ctrl_key("Z") + "dump " + p.file("undone.json") + "\n";
    // A new text, Ctrl+dragged 350 pixels up: above the picture's top edge, its shadow too.
    const probe_point grab{second.x + 20, second.y + 30};
    s += probe_click(second) + "char Hi\nwait 100\nkey CONTROL\n" + probe_drag(grab, {grab.x, grab.y - 350}) +
         "keyup CONTROL\nwait 50\ndump " + p.file("moved.json") + "\nkey RETURN\nkeyup RETURN\nwait 100\ndump " +
         p.file("committed.json") + "\n" + probe_ctrl_key("Y") + "dump " + p.file("redone.json") + "\n" +
         probe_save(p.file("saved.json")) + "quit\n";
    ASSERT_TRUE(p.run(s, doc));
    EXPECT_EQ(json_number(read_file(p.file("undone.json")), "undo_steps"), 0);
    text_match origin;
    const std::string moved = json_page(read_file(p.file("moved.json")));
    ASSERT_TRUE(text_search(moved, origin, "\"origin\": \\[(-?\\d+), (-?\\d+)\\]")) << moved;
    EXPECT_LT(std::stoi(origin[2]), p.screen(0, 0).y - 60) << moved;
    EXPECT_EQ(json_number(read_file(p.file("committed.json")), "undo_steps"), 0);
    EXPECT_EQ(json_number(read_file(p.file("redone.json")), "undo_steps"), 1);
    // The redone first text is on the layer; nothing else is.
    const std::string ink = p.oracle("bbox '" + p.layer_png(doc, "off.png") + "' 128");
    ASSERT_NE(ink, "none");
    std::istringstream in(ink);
    int left = 0, top = 0, right = 0, bottom = 0;
    in >> left >> top >> right >> bottom;
    EXPECT_GE(top, 100) << ink;
    EXPECT_LT(bottom, 200) << ink;
}

} // namespace

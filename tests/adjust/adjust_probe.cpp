/*
 * Composes moxprobe input scripts from text fragments, runs them, and turns the screenshots and
 * state dumps they leave into values the tests can compare. Each fragment ends with a newline, so
 * callers join them with plain concatenation in the order the actions should happen. A test makes
 * its document first, since the reference pictures are computed from the original.png left in the
 * same folder. Files are passed between steps by name within that temp_folder.
 */
#include "tests/adjust/adjust_probe.h"

#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
// Outside the document's rectangle (x 490 to 789, y 300 to 499), so the resting pointer cannot
// land in a document_part crop.
constexpr int rest_x = 1200, rest_y = 780;

} // namespace

std::string tool(const char* name) { return build_dir() + "/bin/" + name; }

std::string click(int x, int y) {
    return "move " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\nwait 600\n";
}

std::string shot(const temp_folder& folder, const std::string& name) {
    return "move " + at(rest_x, rest_y) + "\nwait 100\nshot " + folder.file(name + ".png") + "\n";
}

std::string open_dark_tab() { return "wait 1000\n" + click(67, 718); }

std::string open_group(int row) {
    // The group buttons rest on the board's arc.
    constexpr int places[4][2] = {{143, 721}, {111, 681}, {71, 653}, {25, 639}};
    // The row is not checked: it must be 0 to 3.
    return click(places[row][0], places[row][1]);
}

// Items count across, then down, and the 17 aims inside the button. Item 7 is column 1, row 3: x =
// 6 + 36 + 17 = 59, y = 280 + 108 + 17 = 405.
std::string click_item(int item) { return click(6 + 36 * (item % 2) + 17, 280 + 36 * (item / 2) + 17); }

std::string click_column_item(int item) { return click(24 + 17, 280 + 40 * item + 17); }

// Control goes down before Z and comes up after it, so that Z arrives as a shortcut.
std::string undo() { return "key CONTROL\nkey Z\nkeyup Z\nkeyup CONTROL\nwait 100\n"; }

std::string make_test_document(const temp_folder& folder) {
    const std::string picture = folder.file("original.png"), doc = folder.file("picture.mox");
    const std::string make = "convert -size 300x200 xc: -sparse-color bilinear "
                             "'0,0 #D23C28 299,0 #F0D250 0,199 #2846B4 299,199 #3CC878' "
                             "-fill black -draw 'rectangle 10,10 49,49' -fill '#141414' -draw 'rectangle 60,10 99,49' "
                             "-fill '#808080' -draw 'rectangle 110,10 149,49' PNG24:" +
                             picture;
    std::string out;
    EXPECT_EQ(run_command(make, &out), 0) << out;
    EXPECT_EQ(run_command(tool("moxtool") + " mox import " + picture + " " + doc, &out), 0) << out;
    return doc;
}

bool run_probe(const temp_folder& folder, const std::string& script, const std::string& document) {
    write_file(folder.file("script.txt"), script);
    std::string out;
    // An empty document leaves only a trailing space, so the program starts without a file
    // argument.
    const int status = run_command(private_world(folder) + tool("moxprobe") + " --screen 1280x800 " +
                                       folder.file("script.txt") + " " + document,
                                   &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

std::vector<int> leaf_values(const std::string& dump) {
    std::vector<int> values;
    text_match m;
    // Only the first list in the dump is read: "values": [315, 2] gives {315, 2}.
    if (!text_search(dump, m, "\"values\": \\[([-0-9, ]*)\\]")) return values;
    const std::string list = m[1];
    const std::string number("-?[0-9]+");
    for (const text_match& found : text_search_all(list, number)) values.push_back(std::atoi(found[0].c_str()));
    return values;
}

std::string document_part(const temp_folder& folder, const std::string& name) {
    const std::string out = folder.file(name + "_doc.png");
    // Without +repage the crop could keep its offset on the old canvas; the exit status is dropped
    // here.
    run_command("convert " + folder.file(name + ".png") + " -crop " + std::to_string(doc_w) + "x" +
                std::to_string(doc_h) + "+" + std::to_string(doc_x) + "+" + std::to_string(doc_y) +
                " +repage PNG24:" + out);
    return out;
}

int differing(const std::string& a, const std::string& b) {
    std::string out;
    // compare prints its count on stderr, hence 2>&1, and exits non-zero for pictures that merely
    // differ, so the status says nothing useful. The -1 for failure fails checks for equality with
    // 0 and for more than 0 alike.
    run_command("compare -metric AE '" + a + "' '" + b + "' null: 2>&1", &out);
    // A failed comparison (missing file, other size) prints no number.
    if (out.empty() || !std::isdigit(static_cast<unsigned char>(out[0]))) return -1;
    return std::atoi(out.c_str());
}

bool oracle_picture(const temp_folder& folder, const std::string& name, const std::vector<std::string>& args,
                    const std::string& out) {
    std::string line = "convert " + folder.file("original.png") + " -depth 8 " + folder.file("original.ppm") +
                       " && python3 " + source_dir() + "/tests/adjust/adjust_oracle.py " + name;
    // Arguments reach the shell unquoted, so colours are passed as 000000: a leading # would start
    // a comment.
    for (const std::string& a : args) line += " " + a;
    line += " " + folder.file("original.ppm") + " " + folder.file(out);
    std::string output;
    const int status = run_command(line, &output);
    EXPECT_EQ(status, 0) << output;
    return status == 0;
}

bool moxtool_adjust_picture(const temp_folder& folder, const std::string& name, const std::vector<std::string>& args,
                            const std::string& out) {
    std::string line = tool("moxtool") + " adjust " + name;
    for (const std::string& a : args) line += " " + a;
    line += " " + folder.file("original.png") + " " + folder.file(out);
    std::string output;
    const int status = run_command(line, &output);
    EXPECT_EQ(status, 0) << output;
    return status == 0;
}

/*
 * Builds moxprobe scripts as text, runs them and the moxtool commands through the shell, and
 * measures what they leave behind. The script pieces end in a newline, so a test joins them with +
 * in the order they are to be played. The point helpers give screen positions that hold only for
 * the 1280 x 800 screen lib_world::run asks for. The scripts, documents and pictures lib_world
 * makes go into its own temp folder, where a later call with the same name overwrites the earlier
 * file.
 */
#include "tests/library_tab/library_probe.h"

#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::string xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y) + "\n"; }

// The leaf panel's body sits at (255, 710) on this screen; its slots start at (40, 25), 67 apart,
// 64 x 52 each. The group's rows are 70 x 62 at (6, 286 + 64 n).
constexpr int leaf_x = 255, leaf_y = 710;

} // namespace

std::string lib_tool(const char* name) { return build_dir() + "/bin/" + name; }
std::string lib_stock(const std::string& relative) { return build_dir() + "/share/mox/" + relative; }

std::string lib_click(lib_point p) {
    return "move " + xy(p.x, p.y) + "down " + xy(p.x, p.y) + "up " + xy(p.x, p.y) + "wait 300\n";
}

// Multiplies before dividing, so the last move lands exactly on the target: from x 327 to 640 in 4
// steps the moves go to 405, 483, 561 and 640.
std::string lib_drag(lib_point from, lib_point to, int steps) {
    std::string s = "move " + xy(from.x, from.y) + "down " + xy(from.x, from.y);
    for (int i = 1; i <= steps; ++i)
        s += "move " + xy(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    return s + "up " + xy(to.x, to.y) + "wait 300\n";
}

std::string lib_key(const char* key) { return std::string("key ") + key + "\nkeyup " + key + "\nwait 100\n"; }

// CONTROL stays down until the letter is released, so both of the letter's events arrive with it
// held.
std::string lib_ctrl_key(const char* key) {
    return std::string("key CONTROL\nkey ") + key + "\nkeyup " + key + "\nkeyup CONTROL\nwait 300\n";
}

// The group indexes the table unchecked and must be 0 to 2; group 1 clicks the tab, waits, then
// clicks (111, 681).
std::string lib_open_group(int group) {
    constexpr int places[3][2] = {{143, 721}, {111, 681}, {71, 653}};
    const std::string tab = "wait 1000\n" + lib_click({95, 761}) + "wait 1200\n";
    if (group == 0) return tab;
    return tab + lib_click({places[group][0], places[group][1]}) + "wait 1200\n";
}

lib_point lib_row(int shown_index) { return {41, 317 + 64 * shown_index}; }
// The middle of a 64 x 52 slot: slot 0 is at (327, 761), slot 2 at (461, 761).
lib_point lib_slot(int slot) { return {leaf_x + 40 + 32 + 67 * slot, leaf_y + 25 + 26}; }
lib_point lib_add_button() { return {leaf_x + 400 + 22, leaf_y + 36 + 13}; }

// Half the space left over is the margin: for 300 x 200 it is (490, 300), so document point (150,
// 100) is at (640, 400).
lib_point lib_doc_point(int x, int y, int doc_width, int doc_height) {
    return {(1280 - doc_width) / 2 + x, (800 - doc_height) / 2 + y};
}

std::string lib_world::new_document(const std::string& name, int width, int height) {
    const std::string path = t.file(name);
    std::string out;
    EXPECT_EQ(run_command(lib_tool("moxtool") + " mox new " + std::to_string(width) + " " + std::to_string(height) +
                              " '" + path + "'",
                          &out),
              0)
        << out;
    return path;
}

// The script must end in a newline, or the added quit would join its last line. A failing run also
// fails the test here, and the output is handed over before the status is checked.
bool lib_world::run(const std::string& script, const std::string& document, std::string* output) {
    write_file(t.file("script.txt"), script + "quit\n");
    std::string out;
    const int status = run_command(private_world(t) + lib_tool("moxprobe") + " --screen 1280x800 '" +
                                       t.file("script.txt") + "'" + (document.empty() ? "" : " '" + document + "'"),
                                   &out);
    if (output) *output = out;
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

// Reads the document's file, so a run's changes show only if its script saved them.
std::string lib_world::layer_png(const std::string& document, const std::string& name, int layer) {
    const std::string png = t.file(name);
    write_file(t.file("export.txt"),
               "open " + document + "\nlayer " + std::to_string(layer) + "\nexport-layer " + png + "\n");
    std::string out;
    EXPECT_EQ(run_command(lib_tool("moxtool") + " doc run '" + t.file("export.txt") + "'", &out), 0) << out;
    return png;
}

// The exit status is ignored because compare also returns non-zero for pictures that merely
// differ; the count comes on stderr, hence the redirection.
long lib_pixels_differing(const std::string& a, const std::string& b, const char* fuzz) {
    std::string out;
    run_command("compare -metric AE -fuzz " + std::string(fuzz) + " '" + a + "' '" + b + "' null: 2>&1", &out);
    return std::strtol(out.c_str(), nullptr, 10);
}

// Returns -100 when the field is missing, so a check for 0 or 1 fails instead of passing by
// chance.
int lib_json_number(const std::string& json, const std::string& name) {
    text_match m;
    return text_search(json, m, "\"" + name + "\": (-?\\d+)") ? std::stoi(m[1]) : -100;
}

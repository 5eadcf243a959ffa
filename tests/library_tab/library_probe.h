#pragma once
// The library tab driven through moxprobe on a 1280 x 800 headless screen, the way a user drives
// it: the tab's button, a group's sub-library row, a thumbnail slot, the canvas. Documents are
// made and read back with moxtool.
#include "tests/support/test_paths.h"

#include <string>

struct lib_point {
    int x = 0, y = 0;
};

std::string lib_tool(const char* name);
std::string lib_stock(const std::string& relative);
std::string lib_click(lib_point p);
std::string lib_drag(lib_point from, lib_point to, int steps = 4);
std::string lib_key(const char* key);
std::string lib_ctrl_key(const char* key);
// Opens the library tab and one of its groups (0 backgrounds, 1 characters, 2 animations), at
// the start of a run: the tab comes with its first group open, whose button is then left alone
// (a click on the open group's button would hide its list).
std::string lib_open_group(int group);
// The n-th sub-library row shown in the open group (in folder order) and a thumbnail slot of
// the open page.
lib_point lib_row(int shown_index);
lib_point lib_slot(int slot);
// The add button of an own page.
lib_point lib_add_button();
// Where document point (x, y) is on the screen (a 300 x 200 document is centred at zoom 1).
lib_point lib_doc_point(int x, int y, int doc_width = 300, int doc_height = 200);

class lib_world {
public:
    // A white document of the size; its path.
    std::string new_document(const std::string& name, int width = 300, int height = 200);
    // Runs a script (a "quit" is added); false (with the output) when moxprobe fails.
    bool run(const std::string& script, const std::string& document = "", std::string* output = nullptr);
    // A layer of a document as a PNG; its path.
    std::string layer_png(const std::string& document, const std::string& name, int layer = 0);
    std::string file(const std::string& name) const { return t.file(name); }
    // The user's data tree of this world ("<data>/mox/").
    std::string user_tree() const { return t.file("data") + "/mox/"; }
    temp_folder t;
};

// The count of pixels that differ (ImageMagick compare -metric AE).
long lib_pixels_differing(const std::string& a, const std::string& b, const char* fuzz = "0");
int lib_json_number(const std::string& json, const std::string& name);

#pragma once
// The paint tools in the running program, driven by moxprobe on the headless backend (1280 x 800)
// the way a user drives them: the board's buttons are found in the program's state dump, a page
// is opened by clicking its group and item, the canvas is clicked and dragged, the document is
// saved with Ctrl+S and its layer read back with moxtool, and what the tool did is compared with
// outside oracles (ImageMagick, pango-view and the Python script beside these tests).
#include "tests/support/test_paths.h"

#include <string>
#include <vector>

struct probe_point {
    int x = 0, y = 0;
};

// The document every probe test works on: 600 x 400, centred on the screen at zoom 1.
constexpr int probe_doc_width = 600, probe_doc_height = 400;

class paint_probe {
public:
    // A world of its own on a screen of this size (the board's buttons found once per size).
    explicit paint_probe(int screen_width = 1280, int screen_height = 800);

    // Runs a script (ending with "quit"); the program gets the document on its command line
    // when one is given. false with the output on failure.
    bool run(const std::string& script, const std::string& document = "", std::string* output = nullptr);
    // The script lines that open a paint-tab group and one of its items (-1: a group without
    // items), waiting for the panels to settle.
    std::string open_tool(int group, int item);
    // The screen point of a document point.
    probe_point screen(int doc_x, int doc_y) const;
    // Where the board's buttons are: a group's (on the list page it is on) and an item's, and
    // the list's scroll-down button.
    probe_point group_button(int group) const;
    bool group_on_second_page(int group) const;
    probe_point item_button(int group, int item) const;
    probe_point scroll_down() const;
    probe_point scroll_up() const;
    // The environment of the world (its own home, data, configuration and runtime folders).
    std::string world() const;
    // A new white document of the standard size; its path.
    std::string new_document(const std::string& name);
    // A picture as a one-layer document of its own size; its path.
    std::string import_document(const std::string& picture, const std::string& name);
    // The document's bottom layer as a PNG; its path.
    std::string layer_png(const std::string& document, const std::string& name, int layer = 0);
    std::string file(const std::string& name) const { return t.file(name); }
    // Runs an oracle script beside these tests with arguments; its output (trailing newline
    // removed).
    std::string oracle(const std::string& arguments, const char* script = "paint_oracle.py");
    // A real window under Xvfb on a screen of this size, driven by xdotool: starts the program on
    // the document, waits until it answers, its window shows and the screen point `blank` is
    // white, plays the actions (shell lines: xdotool and the functions described at xdo_click),
    // saves with Ctrl+S and waits until the file changed, keeps a screenshot (window.png), asks
    // the program to close and waits for it to end. The output holds "close=N" and "exit=N";
    // false (the output tells why) when the session failed or waited in vain for ink, for white
    // or for the save.
    bool run_window(const std::string& document, probe_point blank, const std::string& actions, std::string* output);

    temp_folder t;
    int width, height;
};

std::string probe_click(int x, int y);
std::string probe_click(probe_point p);
// Press, a few moves along the line, release.
std::string probe_drag(probe_point from, probe_point to, int steps = 4);
std::string probe_key(const char* key);
std::string probe_ctrl_key(const char* key);
// Ctrl+S and a dump.
std::string probe_save(const std::string& dump_path);
// A field of a JSON dump ("-100" when missing) and the board's open page as text.
int json_number(const std::string& json, const std::string& name);
std::string json_page(const std::string& json);
// The number pairs of a JSON array of points ("points": [[x, y], ...]).
std::vector<probe_point> json_points(const std::string& json);
// Checks the rows "name covered far worst" of outline_oracle.py's follow: ink along at least 99%
// of each outline and none farther from it than the tolerance. Returns the number of rows.
int expect_outlines_followed(const std::string& rows);
// The count of pixels that differ by more than the fuzz (ImageMagick compare -metric AE).
long pixels_differing(const std::string& a, const std::string& b, const char* fuzz = "0");

// Real windows (run_window): a click followed by the wait until the panels stand still (the
// shell function settle); the shell functions settle, ink X Y, white X Y and changed FILE SUM are
// described in paint_probe.cpp. A point as "X Y".
std::string xdo_click(probe_point p);
std::string at(probe_point p);

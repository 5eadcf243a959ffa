#pragma once
// The selection and transform pages in the running program, driven by moxprobe with clicks,
// drags and keys as a user makes them. The fixture makes a picture to work on, finds where the
// board's groups, items and mode buttons and the document are on the screen (from the program's
// own dumps), and reads dumps and pictures back.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace selection_probe_support {

struct point {
    int x, y;
};

std::string n(int v);
std::string at(point p);
// Script lines: a click (with a wait after it), a drag in two moves, Ctrl with a key.
std::string click(point p, int wait_ms = 300);
std::string drag(point a, point b);
std::string ctrl_key(const char* key);

// The number after "name": in the part of a dump that starts at the first mention of within
// (the whole dump when within is empty); -99999 when missing.
int number_in(const std::string& json, const std::string& within, const std::string& name);
// The dump's document selection rectangle (left, top, right, bottom); all -1 when missing.
struct rect {
    int left = -1, top = -1, right = -1, bottom = -1;
};
rect selection_rect_in(const std::string& json);

// Where things are on the screen.
struct layout {
    point group_select{}, group_transform{};
    point items_select[9]{};
    point items_transform[5]{};
    point kind[4]{}; // the combine-mode buttons of a selection page
    point offset{};  // the document's top-left corner in view coordinates
};

class selection_probe : public ::testing::Test {
protected:
    static constexpr int screen_w = 1280, screen_h = 800;
    static constexpr int doc_w = 400, doc_h = 300;

    void SetUp() override;

    // Runs a script after the picture was opened (as a dropped file) and the panels settled.
    void run(const std::string& name, const std::string& body);
    // Finds the buttons and the document's place (once for the whole program: the layout is the
    // same in every run).
    void discover();
    // The document pixel (x, y) in view coordinates.
    point view(int x, int y) const { return point{x + where.offset.x, y + where.offset.y}; }
    // Script lines that open the selection group's rectangle page in replace mode and drag the
    // rectangle [left, right) x [top, bottom) of the document.
    std::string select_rectangle(int left, int top, int right, int bottom) const;
    // A picture as raw bytes: "gray" (one a pixel) or "rgb".
    std::string raw(const std::string& png, const char* format);
    std::string bin(const char* name) const;

    temp_folder folder;
    std::string picture;
    layout where;
};

} // namespace selection_probe_support

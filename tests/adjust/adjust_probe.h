#pragma once
// What the tests of the adjustment tab in the running program share: where things are on a
// 1280 x 800 screen, a test picture as a document, moxprobe runs, and the pictures to compare.
#include "tests/support/test_paths.h"

#include <string>
#include <vector>

// The leaf window's body has its corner at (255, 710); OK and Cancel are 44 x 26 at (380, 30)
// and (430, 30) of it.
constexpr int leaf_x = 255, leaf_y = 710;
constexpr int ok_x = leaf_x + 380 + 22, ok_y = leaf_y + 30 + 13;
constexpr int cancel_x = leaf_x + 430 + 22, cancel_y = leaf_y + 30 + 13;
// The 300 x 200 document at zoom 1 has its corner here.
constexpr int doc_x = 490, doc_y = 300, doc_w = 300, doc_h = 200;

std::string click(int x, int y);
// The pointer moved off everything, and a shot of the frame as NAME.png.
std::string shot(const temp_folder& folder, const std::string& name);
// The adjustment tab's button on the board; then the group's button of a row (0 adjust,
// 1 filters, 2 styles, 3 shading).
std::string open_dark_tab();
std::string open_group(int row);
// An item of the open group's page (two columns, 36 pixels apart, from (6, 280)).
std::string click_item(int item);
// A page of one column (the filter and style groups: 40 pixels apart from (24, 280)).
std::string click_column_item(int item);
std::string undo();

// A 300 x 200 picture of soft colours with a black and a near-black block, saved as
// original.png and imported as a document; returns the document's path.
std::string make_test_document(const temp_folder& folder);
// Runs the script with the document in a private world; false (with the output) on failure.
bool run_probe(const temp_folder& folder, const std::string& script, const std::string& document);
// The open leaf's roller values from a state dump (empty without a leaf that shows values).
std::vector<int> leaf_values(const std::string& dump);
// The document's part of a shot NAME.png, cropped into NAME_doc.png; returns its path.
std::string document_part(const temp_folder& folder, const std::string& name);
// The number of pixels in which two pictures differ (ImageMagick's compare).
int differing(const std::string& a, const std::string& b);
// original.png through the formulas' script, or through moxtool adjust, into OUT.
bool oracle_picture(const temp_folder& folder, const std::string& name, const std::vector<std::string>& args,
                    const std::string& out);
bool moxtool_adjust_picture(const temp_folder& folder, const std::string& name, const std::vector<std::string>& args,
                            const std::string& out);
std::string tool(const char* name);

// The adjustment group in the running program, driven by moxprobe with clicks: each roller
// panel opened from the board, its rollers set by clicks on their tracks and OK pressed leaves
// the layer equal to an independent script of the adjustments' integer formulas and to moxtool
// adjust with the same values, as one undo step; Cancel on each gives back the exact original; the
// one-click actions (invert against ImageMagick's -negate).
#include "tests/adjust/adjust_probe.h"

#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct roller_case {
    const char* name;
    int item;
    std::vector<int> clicks; // x offsets along each roller's track, one per roller
    const char* oracle;      // the name in the script and in moxtool adjust
};

// Tracks of the three-roller panels run from x 196 to 337 of the leaf's body (hue 361
// positions, the others 201 or 256); brightness/contrast from 197; the range from 186.
const roller_case roller_cases[] = {
    {"hue_saturation_lightness", 0, {86, 30, 100}, "hsv"},
    {"brightness_contrast", 1, {100, 40}, "brightness-contrast"},
    {"channel_percent", 2, {20, 110, 90}, "channel-percent"},
    {"channel_offset", 3, {30, 15, 90}, "channel-offset"},
    {"colour_range", 4, {40}, "replace-colour"},
};

constexpr int track_left[5] = {196, 197, 196, 196, 186};
constexpr int track_y[5][3] = {{25, 49, 73}, {34, 67, 0}, {25, 49, 73}, {25, 49, 73}, {28, 0, 0}};

std::string roller_clicks(const roller_case& c) {
    std::string s;
    for (size_t i = 0; i < c.clicks.size(); ++i)
        s += click(leaf_x + track_left[c.item] + c.clicks[i], leaf_y + track_y[c.item][i]);
    return s;
}

// Each panel is a test of its own (a program run each), so that sharding spreads them.
class adjust_roller : public ::testing::TestWithParam<roller_case> {};

TEST_P(adjust_roller, gives_the_formulas_result_as_one_undo_step) {
    const roller_case& c = GetParam();
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    std::string script = open_dark_tab() + shot(folder, "before") + click_item(c.item) + roller_clicks(c);
    script += "dump " + folder.file("state.json") + "\n" + shot(folder, "preview");
    script += click(ok_x, ok_y) + "dump " + folder.file("closed.json") + "\n" + shot(folder, "ok");
    script += undo() + shot(folder, "undone");
    // Opened again and moved the same way, then Cancel.
    script += click_item(c.item) + roller_clicks(c) + shot(folder, "moved_again");
    script += click(cancel_x, cancel_y) + "dump " + folder.file("cancel_closed.json") + "\n" +
              shot(folder, "cancelled") + "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    const std::vector<int> values = leaf_values(read_file(folder.file("state.json")));
    ASSERT_EQ(values.size(), c.clicks.size());
    // Each click moved its roller off neutral.
    for (int v : values) EXPECT_NE(v, 0);
    std::vector<std::string> args;
    for (int v : values) args.push_back(std::to_string(v));
    if (std::string(c.oracle) == "replace-colour")
        args = {"000000", "FFFFFF", std::to_string(values[0])}; // the board's two colours
    // The expected layer, from the script and from moxtool.
    ASSERT_TRUE(oracle_picture(folder, c.oracle, args, "expected.ppm"));
    ASSERT_TRUE(moxtool_adjust_picture(folder, c.oracle, args, "moxtool.png"));
    EXPECT_EQ(differing(folder.file("expected.ppm"), folder.file("moxtool.png")), 0);
    const std::string shown = document_part(folder, "ok");
    EXPECT_EQ(differing(shown, folder.file("expected.ppm")), 0);
    // The result was shown before OK, and OK kept it.
    EXPECT_EQ(differing(document_part(folder, "preview"), shown), 0);
    EXPECT_GT(differing(document_part(folder, "before"), shown), 0);
    // OK closed the panel; one undo step gives the original back exactly.
    EXPECT_EQ(leaf_values(read_file(folder.file("closed.json"))).size(), 0u);
    EXPECT_EQ(differing(document_part(folder, "undone"), folder.file("original.png")), 0);
    // Cancel closes the panel and gives back the exact original from what it showed.
    EXPECT_EQ(differing(document_part(folder, "moved_again"), shown), 0);
    EXPECT_EQ(leaf_values(read_file(folder.file("cancel_closed.json"))).size(), 0u);
    EXPECT_EQ(differing(document_part(folder, "cancelled"), folder.file("original.png")), 0);
}

INSTANTIATE_TEST_SUITE_P(every_panel, adjust_roller, ::testing::ValuesIn(roller_cases),
                         [](const ::testing::TestParamInfo<roller_case>& info) { return std::string(info.param.name); });

TEST(adjust_probe, cancel_and_neutral_ok_leave_the_layer_exactly_as_it_was) {
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    // Hue/saturation/lightness moved twice, then Cancel; then opened again, a roller moved and
    // brought back to neutral, OK; then the brightness panel opened and OK at once.
    std::string script = open_dark_tab() + click_item(0);
    script += click(leaf_x + 196 + 86, leaf_y + 25) + click(leaf_x + 196 + 20, leaf_y + 49) + shot(folder, "moved");
    script += click(cancel_x, cancel_y) + shot(folder, "cancelled");
    // Saturation moved, then back to the middle of its track, which is its neutral position.
    script += click_item(0) + click(leaf_x + 196 + 20, leaf_y + 49);
    script += "dump " + folder.file("moved_again.json") + "\n";
    script += click(leaf_x + 196 + 64, leaf_y + 49) + "dump " + folder.file("neutral.json") + "\n";
    script += shot(folder, "neutral") + click(ok_x, ok_y) + shot(folder, "neutral_ok");
    script += click_item(1) + click(ok_x, ok_y) + shot(folder, "bc_ok") + "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    const std::string original = folder.file("original.png");
    EXPECT_GT(differing(document_part(folder, "moved"), original), 1000);
    EXPECT_EQ(differing(document_part(folder, "cancelled"), original), 0);
    EXPECT_NE(leaf_values(read_file(folder.file("moved_again.json"))), std::vector<int>({0, 0, 0}));
    ASSERT_EQ(leaf_values(read_file(folder.file("neutral.json"))), std::vector<int>({0, 0, 0}));
    // The integer round trip through hue, saturation and value is not exact: neutral values
    // must not run it.
    EXPECT_EQ(differing(document_part(folder, "neutral"), original), 0);
    EXPECT_EQ(differing(document_part(folder, "neutral_ok"), original), 0);
    EXPECT_EQ(differing(document_part(folder, "bc_ok"), original), 0);
}

// A neutral OK, recorded: the macro holds hue 0, saturation 0, lightness 0 (and brightness 0,
// contrast 0), and playing it back leaves the picture exactly as it was.
TEST(adjust_probe, a_neutral_ok_records_zeros_that_replay_as_no_change) {
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    // The macro panel's record, stop and save buttons on a 1280 x 800 screen.
    const int record_x = 1280 - 144 + 76, record_y = 800 - 415 + 140;
    const int stop_x = 1280 - 144 + 113, save_x = record_x, save_y = 800 - 415 + 179;
    std::string script = "wait 1000\n" + click(record_x, record_y) + open_dark_tab();
    script += click_item(0) + click(ok_x, ok_y) + click_item(1) + click(ok_x, ok_y) + shot(folder, "final");
    script += click(stop_x, record_y) + "answer-file " + folder.file("rec.mxm") + "\n" + click(save_x, save_y) +
              "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    const std::string original = folder.file("original.png");
    EXPECT_EQ(differing(document_part(folder, "final"), original), 0);
    std::string dump;
    ASSERT_EQ(run_command(tool("moxtool") + " macro dump " + folder.file("rec.mxm"), &dump), 0) << dump;
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << dump;
    EXPECT_TRUE(text_search(lines[0], "^0 adjust sub 1 .* values 0 0 0")) << lines[0];
    EXPECT_TRUE(text_search(lines[1], "^1 adjust sub 2 .* values 0 0 0")) << lines[1];
    std::string out;
    ASSERT_EQ(run_command(tool("moxtool") + " macro play " + folder.file("rec.mxm") + " " + original + " " +
                              folder.file("played.png"),
                          &out),
              0)
        << out;
    EXPECT_EQ(differing(folder.file("played.png"), original), 0);
}

TEST(adjust_probe, grey_threshold_and_invert_act_at_once_as_one_undo_step) {
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    std::string script = open_dark_tab();
    for (int item : {7, 5, 6})
        script += click_item(item) + shot(folder, "after" + std::to_string(item)) + undo() +
                  shot(folder, "undone" + std::to_string(item));
    script += "dump " + folder.file("state.json") + "\nquit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    const std::string original = folder.file("original.png");
    // Invert is ImageMagick's negation exactly.
    ASSERT_EQ(run_command("convert " + original + " -negate " + folder.file("negated.png")), 0);
    EXPECT_EQ(differing(document_part(folder, "after7"), folder.file("negated.png")), 0);
    ASSERT_TRUE(moxtool_adjust_picture(folder, "grey", {}, "grey.png"));
    EXPECT_EQ(differing(document_part(folder, "after5"), folder.file("grey.png")), 0);
    ASSERT_TRUE(moxtool_adjust_picture(folder, "threshold", {}, "threshold.png"));
    EXPECT_EQ(differing(document_part(folder, "after6"), folder.file("threshold.png")), 0);
    for (int item : {5, 6, 7})
        EXPECT_EQ(differing(document_part(folder, "undone" + std::to_string(item)), original), 0);
    // No panel opened for them.
    EXPECT_EQ(leaf_values(read_file(folder.file("state.json"))).size(), 0u);
}

// The layer changed under an open panel (here by undoing the step the panel pushed when it
// opened): the panel takes what is there as its new backup and its rollers return to neutral,
// so a later Cancel keeps the change.
TEST(adjust_probe, a_layer_changed_under_the_panel_becomes_its_new_backup) {
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    std::string script = open_dark_tab() + click_item(7) + shot(folder, "inverted");
    script += click_item(1) + click(leaf_x + 197 + 100, leaf_y + 34) + "dump " + folder.file("moved.json") + "\n" +
              shot(folder, "moved");
    // Two undo steps: the brightness panel's own, then the inversion.
    script += undo() + undo() + "dump " + folder.file("undone.json") + "\n" + shot(folder, "undone");
    script += click(cancel_x, cancel_y) + shot(folder, "cancelled") + "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    const std::string original = folder.file("original.png");
    EXPECT_NE(leaf_values(read_file(folder.file("moved.json"))), std::vector<int>({0, 0}));
    EXPECT_GT(differing(document_part(folder, "moved"), document_part(folder, "inverted")), 1000);
    EXPECT_EQ(leaf_values(read_file(folder.file("undone.json"))), std::vector<int>({0, 0}));
    EXPECT_EQ(differing(document_part(folder, "undone"), original), 0);
    // Cancel gives back the new backup, not the picture the panel opened on.
    EXPECT_EQ(differing(document_part(folder, "cancelled"), original), 0);
}

} // namespace

// Scanning from the running program with SANE's test device, enabled through the tests' own
// SANE configurations: the layer panel's scan button puts the device's colour pattern into the
// current layer (centred), and File > Scan makes it a new document, in colour and in grey; the
// oracle is what scanimage, SANE's own frontend, reads from the same device. Without a device
// the scan button and both commands are disabled.
#include "tests/media/media_probe_support.h"
#include "tests/support/dump_query.h"
#include "tests/support/fixture_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace media_test;

std::string sane(const char* config) { return "SANE_CONFIG_DIR='" + sane_config(config) + "'"; }

// scanimage's picture of the configuration's device as a PNG, its size in *w and *h.
bool oracle(const temp_folder& t, const char* config, const std::string& png, int* w, int* h) {
    std::string out;
    if (scanimage_reads_into(sane_config(config), t.file("oracle.pnm")) != 0 ||
        run_command("convert '" + t.file("oracle.pnm") + "' -type TrueColor PNG24:'" + png +
                        "' && identify -format '%w %h' '" + png + "'",
                    &out) != 0)
        return false;
    return std::sscanf(out.c_str(), "%d %d", w, h) == 2;
}

// Pixels of the region of a that differ from b (both as RGB, alpha dropped); -1 when the
// comparison could not run.
long differing(const std::string& a, const std::string& region, const std::string& b) {
    std::string out;
    run_command("convert '" + a + "' -alpha off -crop " + region + " +repage PNG24:- | compare -metric AE - '" + b +
                    "' null: 2>&1",
                &out);
    char* end = nullptr;
    const double v = std::strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : static_cast<long>(v);
}

// The state of the layer panel's buttons in a dump (the scan button is the ninth).
int scan_button_state(const std::string& json) {
    const size_t at = json.find("\"buttons\": [", json.find("\"layer_panel\""));
    int s[9] = {};
    if (at == std::string::npos || std::sscanf(json.c_str() + at, "\"buttons\": [%d, %d, %d, %d, %d, %d, %d, %d, %d]",
                                               &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8]) != 9)
        return -1;
    return s[8];
}

TEST(scanner_probe, the_layer_panels_scan_button_puts_the_test_pattern_into_the_current_layer) {
    temp_folder t;
    int w = 0, h = 0;
    ASSERT_TRUE(oracle(t, "colour", t.file("want.png"), &w, &h));
    const std::string doc = t.file("scan.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 400 300 '" + doc + "'"), 0);
    std::string out;
    ASSERT_EQ(probe(t, sane("colour"),
                    "wait 1500\ndump " + t.file("before.json") + "\n" + scan_button + "wait 500\ndump " +
                        t.file("after.json") + "\nkey CONTROL\nkey S\nkeyup S\nkeyup CONTROL\nwait 300\nquit\n",
                    &out, "'" + doc + "'"),
              0)
        << out;
    const std::string before = read_file(t.file("before.json"));
    EXPECT_NE(scan_button_state(before), 5) << "enabled with a device";
    EXPECT_NE(scan_button_state(before), -1);
    const std::string after = read_file(t.file("after.json"));
    EXPECT_NE(after.find("\"modified\": 1"), std::string::npos);
    EXPECT_NE(after.find("\"window\": true"), std::string::npos);
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox render '" + doc + "' '" + t.file("got.png") + "'"), 0);
    // Centred in the 400 x 300 layer, pixel for pixel.
    const std::string region = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string((400 - w) / 2) + "+" +
                               std::to_string((300 - h) / 2);
    EXPECT_EQ(differing(t.file("got.png"), region, t.file("want.png")), 0);
    // Outside it the layer is as it was.
    EXPECT_GT(differing(t.file("got.png"), region.substr(0, region.find('+')) + "+0+0", t.file("want.png")), 1000);
}

// One scan into the layer is one step of the history: a single Ctrl+Z gives the layer back as
// it was, and nothing is left to undo.
TEST(scanner_probe, one_scan_into_the_layer_is_one_undo_step) {
    temp_folder t;
    const std::string doc = t.file("scan.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 400 300 '" + doc + "'"), 0);
    const std::string undo = "key CONTROL\nkey Z\nkeyup Z\nkeyup CONTROL\nwait 300\n";
    std::string out;
    ASSERT_EQ(probe(t, sane("colour"),
                    "wait 1500\nlayer 0 " + t.file("before.png") + "\n" + scan_button + "wait 500\nlayer 0 " +
                        t.file("scanned.png") + "\ndump " + t.file("scanned.json") + "\n" + undo + "layer 0 " +
                        t.file("undone.png") + "\ndump " + t.file("undone.json") + "\nquit\n",
                    &out, "'" + doc + "'"),
              0)
        << out;
    const std::string buttons = "(d['strip']['undo_buttons'][0]['state'], d['strip']['undo_buttons'][1]['state'])";
    EXPECT_GT(differing(t.file("scanned.png"), "400x300+0+0", t.file("before.png")), 1000) << "the scan landed";
    EXPECT_EQ(dump_value(t.file("scanned.json"), buttons), "(0, 2)") << "undo offered, nothing to redo";
    EXPECT_EQ(differing(t.file("undone.png"), "400x300+0+0", t.file("before.png")), 0);
    EXPECT_EQ(dump_value(t.file("undone.json"), buttons), "(2, 0)") << "nothing left to undo, the scan to redo";
}

// A scan made a new document that exists nowhere else: closing the program asks to save it, and
// saving keeps it.
TEST(scanner_probe, closing_after_a_scan_into_a_new_document_asks_to_save_it) {
    temp_folder t;
    int w = 0, h = 0;
    ASSERT_TRUE(oracle(t, "colour", t.file("want.png"), &w, &h));
    const std::string doc = t.file("old.mox"), saved = t.file("scanned.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 300 200 '" + doc + "'"), 0);
    std::string out;
    // Quit? Yes. Save the changes first? Yes, as scanned.mox.
    ASSERT_EQ(probe(t, sane("colour"),
                    "wait 1500\n" + scan_command + "wait 500\ndump " + t.file("scanned.json") +
                        "\nanswer-dialog 6\nanswer-dialog 6\nanswer-file " + saved + "\nclose\n",
                    &out, "'" + doc + "'"),
              0)
        << out;
    EXPECT_EQ(dump_value(t.file("scanned.json"),
                         "(d['document_state']['modified'], d['document']['width'], d['document']['height'])"),
              "(1, " + std::to_string(w) + ", " + std::to_string(h) + ")");
    ASSERT_TRUE(file_exists(saved)) << "closing did not offer to save the scan";
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox render '" + saved + "' '" + t.file("got.png") + "'"), 0);
    EXPECT_EQ(differing(t.file("got.png"), std::to_string(w) + "x" + std::to_string(h) + "+0+0", t.file("want.png")), 0);
}

class scanner_new_document : public ::testing::TestWithParam<const char*> {};

TEST_P(scanner_new_document, file_scan_makes_the_scanned_picture_a_new_document) {
    temp_folder t;
    int w = 0, h = 0;
    ASSERT_TRUE(oracle(t, GetParam(), t.file("want.png"), &w, &h));
    const std::string doc = t.file("old.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 300 200 '" + doc + "'"), 0);
    const std::string saved = t.file("scanned.mox");
    std::string out;
    ASSERT_EQ(probe(t, sane(GetParam()),
                    "wait 1500\n" + scan_command + "wait 500\ndump " + t.file("after.json") + "\nanswer-file " + saved +
                        "\n" + save_as_command + "wait 300\nquit\n",
                    &out, "'" + doc + "'"),
              0)
        << out;
    std::string info;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox info '" + saved + "'", &info), 0) << info << out;
    EXPECT_NE(info.find("layers 1\n"), std::string::npos) << info;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox render '" + saved + "' '" + t.file("got.png") + "'"), 0);
    EXPECT_EQ(differing(t.file("got.png"), std::to_string(w) + "x" + std::to_string(h) + "+0+0", t.file("want.png")), 0);
    std::string size;
    run_command("identify -format '%w %h' '" + t.file("got.png") + "'", &size);
    EXPECT_EQ(size, std::to_string(w) + " " + std::to_string(h));
}

INSTANTIATE_TEST_SUITE_P(modes, scanner_new_document, ::testing::Values("colour", "grey"));

TEST(scanner_probe, without_a_device_the_scan_button_and_commands_are_disabled) {
    temp_folder t;
    const std::string doc = t.file("doc.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 200 100 '" + doc + "'"), 0);
    std::string out;
    ASSERT_EQ(probe(t, sane("none"),
                    "wait 1500\n" + click(250, 17) + "dump " + t.file("menu.json") +
                        "\nkey ESCAPE\nkeyup ESCAPE\nwait 200\n" + scan_button + "wait 300\ndump " +
                        t.file("after.json") + "\nquit\n",
                    &out, "'" + doc + "'"),
              0)
        << out;
    const std::string menu = read_file(t.file("menu.json"));
    EXPECT_EQ(menu_enabled(menu, 102), 0);
    EXPECT_EQ(menu_enabled(menu, 104), 1) << "the menu's states were read";
    const std::string after = read_file(t.file("after.json"));
    EXPECT_EQ(scan_button_state(after), 5) << "disabled";
    EXPECT_NE(after.find("\"modified\": 0"), std::string::npos);
}

} // namespace

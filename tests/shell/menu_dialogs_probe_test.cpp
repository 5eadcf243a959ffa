// The File menu's commands through the real dialogs, end to end in the running program
// (moxprobe on the headless backend): Ctrl+N makes a canvas of the size typed into the
// canvas-size box, Ctrl+O opens a PNG chosen in the file box, and New, Open and
// Open-from-address on a modified document ask with the real message box, whose Escape, No and
// Yes (through the save box) decide what happens to the changes.
#include "tests/platform/http_test_server.h"
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int screen_w = 1280, screen_h = 800;

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// The question box (410 x 190) is centred on the screen; its Yes button (32 x 26) sits at
// (336, 5) inside it and No at (371, 5).
constexpr int box_x = (screen_w - 410) / 2, box_y = (screen_h - 190) / 2;
std::string click(int x, int y) {
    const std::string xy = std::to_string(x) + " " + std::to_string(y);
    return "move " + xy + "\ndown " + xy + "\nup " + xy + "\nwait 100\n";
}
std::string click_yes() { return click(box_x + 336 + 16, box_y + 5 + 13); }
std::string click_no() { return click(box_x + 371 + 16, box_y + 5 + 13); }

std::string chord(const char* key) {
    return std::string("key CONTROL\nkey ") + key + "\nkeyup " + key + "\nkeyup CONTROL\nwait 300\n";
}
// Alt+Del fills the current layer with the foreground colour: the document is modified.
const std::string modify = "key MENU\nkey DELETE\nkeyup DELETE\nkeyup MENU\nwait 100\n";
// In the canvas-size box: a width, Tab, a height, Return.
std::string type_size(int width, int height) {
    return "char " + std::to_string(width) + "\nkey TAB\nchar " + std::to_string(height) + "\nkey RETURN\nwait 300\n";
}

void probe(const temp_folder& t, const std::string& script, const std::string& arguments = "") {
    write_file(t.file("script.txt"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen " + std::to_string(screen_w) + "x" +
                              std::to_string(screen_h) + " '" + t.file("script.txt") + "' " + arguments,
                          &out),
              0)
        << out;
}

int number_field(const std::string& json, const std::string& name) {
    text_match m;
    return text_search(json, m, "\"" + name + "\": (-?\\d+)") ? std::stoi(m[1]) : -100;
}

struct document_seen {
    std::string path;
    int width = -1, height = -1;
};

document_seen document_of(const std::string& json) {
    text_match m;
    document_seen d;
    static const std::string pattern(
        "\"document\": \\{\"path\": \"([^\"]*)\", \"width\": (\\d+), \"height\": (\\d+)\\}");
    if (text_search(json, m, pattern)) d = {m[1], std::stoi(m[2]), std::stoi(m[3])};
    return d;
}

// The open dialogs of a dump, as its "dialogs" list reads.
bool no_dialog_open(const std::string& json) { return json.find("\"dialogs\": []") != std::string::npos; }

std::string mox_info(const std::string& path) {
    std::string info;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' mox info '" + path + "'", &info), 0) << info;
    return info;
}

TEST(menu_dialogs, ctrl_n_makes_a_canvas_of_the_size_typed_into_the_canvas_size_box) {
    temp_folder t;
    probe(t, "wait 2000\nmove 640 400\n" + chord("N") + type_size(321, 123) + "dump " + t.file("d.json") + "\nquit\n");
    const std::string d = read_file(t.file("d.json"));
    const document_seen doc = document_of(d);
    EXPECT_EQ(doc.width, 321) << d;
    EXPECT_EQ(doc.height, 123) << d;
    EXPECT_EQ(number_field(d, "modified"), 0) << d;
    EXPECT_TRUE(no_dialog_open(d)) << d;
}

// The PNG opened through the file box is the picture: saved as a .mox through the save box
// (a document made from a picture is named by the user), its layer exports back to the same
// pixels as the PNG ImageMagick made.
TEST(menu_dialogs, ctrl_o_opens_a_png_that_saves_back_to_the_same_pixels) {
    temp_folder t;
    const std::string png = t.file("gradient.png"), saved = t.file("from_png.mox");
    std::string out;
    ASSERT_EQ(run_command("convert -size 90x60 gradient:'#ff0000-#0000ff' PNG24:'" + png + "'", &out), 0) << out;
    probe(t, "wait 2000\nmove 640 400\nanswer-file " + png + "\n" + chord("O") + "dump " + t.file("open.json") +
                 "\nanswer-file " + saved + "\n" + chord("S") + "dump " + t.file("save.json") + "\nquit\n");
    const std::string opened = read_file(t.file("open.json"));
    EXPECT_EQ(document_of(opened).width, 90) << opened;
    EXPECT_EQ(document_of(opened).height, 60) << opened;
    EXPECT_EQ(number_field(opened, "layers"), 1) << opened;
    const std::string after = read_file(t.file("save.json"));
    EXPECT_EQ(document_of(after).path, saved) << after;
    EXPECT_EQ(number_field(after, "modified"), 0) << after;
    const std::string info = mox_info(saved);
    EXPECT_NE(info.find("size 90 x 60"), std::string::npos) << info;
    EXPECT_NE(info.find("layers 1\n"), std::string::npos) << info;
    write_file(t.file("export.txt"), "open " + saved + "\nlayer 0\nexport-layer " + t.file("layer0.png") + "\n");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("export.txt") + "'", &out), 0) << out;
    ASSERT_EQ(run_command("compare -metric AE '" + png + "' '" + t.file("layer0.png") + "' null: 2>&1", &out), 0) << out;
    EXPECT_EQ(out, "0") << out;
}

// New, Open and Open-from-address on a modified document: the question box's answer decides.
// Escape keeps the document and its changes (no box of the command follows); No lets the
// changes go and the command goes on through its own box, the file left as it was; Yes saves
// through the save box first; a save that fails, or a save box cancelled, keeps the document,
// its changes and its name. Open's file box is answered before the command, so that a command
// that went on when it should not would open the picture.
// Each command is a test of its own (six program runs each), which sharding spreads.
class menu_dialogs_asking : public ::testing::TestWithParam<size_t> {};

TEST_P(menu_dialogs_asking, new_open_and_open_from_address_ask_on_a_modified_document_and_the_answer_decides) {
    temp_folder t;
    const std::string png = t.file("opened.png"), served = t.file("served.png");
    std::string out;
    ASSERT_EQ(run_command("convert -size 90x60 xc:'#3080C0' PNG24:'" + png +
                              "' && convert -size 37x23 xc:'#C08030' PNG24:'" + served + "'",
                          &out),
              0)
        << out;
    struct command_case {
        const char* name;
        std::string keys;     // gives the command
        std::string queued;   // answers for the command's own box, queued before it
        std::string go_on;    // what the user does in the command's box once it goes on
        document_seen result; // the document the command makes (a picture opened is named as a
                              // .mox of its name, with changes to save)
        int modified;         // and its modified flag
    };
    // Open from the internet is the File menu's third row: offered because the program takes
    // the machine as online.
    const std::string third_file_row =
        "online\nkey MENU\nkey F\nkeyup F\nkeyup MENU\nkey DOWN\nkeyup DOWN\nkey DOWN\nkeyup DOWN\nkey RETURN\nkeyup RETURN\n"
        "wait 300\n";
    // The picture served at that address.
    auto commands = [&](const std::string& address) {
        return std::vector<command_case>{
            {"new", chord("N"), "", type_size(321, 123), {"", 321, 123}, 0},
            {"open", chord("O"), "answer-file " + png + "\n", "", {t.file("opened.mox"), 90, 60}, 1},
            {"open from address",
             third_file_row,
             "",
             "char " + address + "\nkey RETURN\nwait 100\nwait-download 20000\nwait 300\n",
             {"", 37, 23},
             1},
        };
    };
    struct answer_case {
        const char* name;
        bool titled;          // the document was opened from a file (else the start's untitled one)
        std::string save_box; // answers for the save box, queued before the command
        std::string answer;   // after the command: the question box's answer and what follows it
        bool goes_on;         // the command went on through its box
        const char* saved_as; // the file the changes were saved to ("" none)
    };
    const std::string locked = t.file("locked");
    write_file(locked, "a file where a folder should be"); // no save into it, even for root
    const std::vector<answer_case> answers = {
        {"escape keeps the document", true, "", "key ESCAPE\nwait 300\n", false, ""},
        {"no lets the changes go", true, "", click_no(), true, ""},
        {"yes on an untitled document saves through the save box", false, "answer-file " + t.file("named.mox") + "\n",
         click_yes(), true, "named.mox"},
        {"return answers yes too", false, "answer-file " + t.file("by_return.mox") + "\n", "key RETURN\nwait 300\n",
         true, "by_return.mox"},
        {"a save that fails keeps the document", false, "answer-file " + locked + "/stuck.mox\n",
         click_yes() + "key RETURN\nwait 300\n", false, ""},
        {"a save box cancelled keeps the document", false, "answer-file\n", click_yes(), false, ""},
    };
    const size_t k = GetParam();
    for (const answer_case& c : answers) {
        // A server of its own for each run (a server ends two minutes after it starts).
        http_test_server server;
        ASSERT_TRUE(server.running());
        const command_case command = commands(server.url("/file?p=" + served))[k];
        SCOPED_TRACE(std::string(command.name) + ": " + c.name);
        const std::string doc = t.file("kept.mox");
        ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 200 150 '" + doc + "'", &out), 0) << out;
        for (const char* name : {"named.mox", "by_return.mox"}) std::remove(t.file(name).c_str());
        const std::string before = read_file(doc);
        probe(t,
              "wait 2000\nmove 640 400\n" + modify + "dump " + t.file("before.json") + "\n" + c.save_box +
                  command.queued + command.keys + c.answer + (c.goes_on ? command.go_on : "") + "dump " +
                  t.file("after.json") + "\nquit\n",
              c.titled ? "'" + doc + "'" : "");
        const std::string first = read_file(t.file("before.json")), d = read_file(t.file("after.json"));
        const document_seen was = document_of(first), now = document_of(d);
        EXPECT_EQ(number_field(first, "modified"), 1) << first;
        EXPECT_TRUE(no_dialog_open(d)) << d;
        if (c.goes_on) {
            EXPECT_EQ(now.path, command.result.path) << d;
            EXPECT_EQ(now.width, command.result.width) << d;
            EXPECT_EQ(now.height, command.result.height) << d;
            EXPECT_EQ(number_field(d, "modified"), command.modified) << d;
        } else {
            EXPECT_EQ(now.path, was.path) << d;
            EXPECT_EQ(now.width, was.width) << d;
            EXPECT_EQ(now.height, was.height) << d;
            EXPECT_EQ(number_field(d, "modified"), 1) << d;
        }
        EXPECT_EQ(read_file(doc), before) << "the titled file is written only by a save";
        if (*c.saved_as) {
            const std::string info = mox_info(t.file(c.saved_as));
            EXPECT_NE(info.find("size " + std::to_string(was.width) + " x " + std::to_string(was.height)),
                      std::string::npos)
                << info;
        }
        EXPECT_FALSE(file_exists(locked + "/stuck.mox"));
    }
}

INSTANTIATE_TEST_SUITE_P(new_open_address, menu_dialogs_asking, ::testing::Range(size_t(0), size_t(3)));

} // namespace

// The input dialogs in the running program, opened by name with moxprobe: their fields sit where
// they belong, typing, Tab, Return, Escape and the buttons give the caller's answer.
#include "tests/dialogs/dialog_probe_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dialog_test;

// Builds a piece of moxprobe's dump exactly as it is written there. The tests look it up as plain
// text, so key order, commas and single spaces all have to match, and whatever a caller joins to
// either end must stand right beside the rectangle in the dump.
std::string rect_json(int x, int y, int w, int h) {
    return "\"rect\": {\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
           ", \"width\": " + std::to_string(w) + ", \"height\": " + std::to_string(h) + "}";
}

// One dialog opened, worked and closed. The input has to end with a newline (or be empty), because
// run_cases puts its next command straight after it, and the expected line leaves out the leading
// "dialog " that dialog_lines cuts off.
struct dialog_case {
    const char* name;
    std::string open;     // the open-dialog words
    std::string input;    // after it opened
    std::string expected; // moxprobe's line
};

// Plays all the cases in one moxprobe run, one after the other, so each input must leave its
// dialog closed before the next opens. A failed ASSERT leaves only this function; the calling test
// carries on with its next step.
void run_cases(const std::vector<dialog_case>& cases) {
    std::string script = "wait 1500\n", expected;
    for (const dialog_case& c : cases) {
        script += "open-dialog " + c.open + "\nwait 300\n" + c.input + "wait 300\n";
        expected += c.expected + "\n";
    }
    temp_folder t;
    std::string out;
    ASSERT_EQ(probe(t, script + "quit\n", &out), 0) << out;
    // The whole list is compared at once: a missing, extra or reordered answer fails it, and the
    // printed output shows where.
    EXPECT_EQ(dialog_lines(out), expected) << out;
}

// The canvas size dialog (410 x 130, centred): width field at (74, 89), height at (256, 89),
// 90 x 18; OK at (336, 5), Cancel at (371, 5).
constexpr int new_w = 410, new_h = 130;
// On the 1280 x 800 screen this gives (435, 335). Dump rectangles and clicks are in screen
// coordinates, so every place inside the dialog is added to this corner.
const int new_x = centred_x(new_w), new_y = centred_y(new_h);

TEST(input_dialogs, the_canvas_size_fields_take_digits_and_refuse_sizes_past_the_limits) {
    const std::string ok = click(new_x + 336 + 16, new_y + 5 + 13), cancel = click(new_x + 371 + 16, new_y + 5 + 13);
    // The old number starts out selected, so typing replaces it and a single BACK empties it; the
    // letter in 12a3 is dropped, leaving 123. After the refused 99999, typing 2000 gives 2000, so
    // it replaces the refused number too. In the last case the answer 0 comes from Escape, which
    // shows that Return had left the dialog open on 32000 x 32000.
    run_cases({
        {"typed width, tab, typed height, return", "new 640 480", "char 12a3\nkey TAB\nchar 456\nkey RETURN\n",
         "new 1 123 456"},
        {"emptied width keeps the old", "new 640 480", "key BACK\nkey RETURN\n", "new 1 640 480"},
        {"ok button", "size 800 600", "char 1024\n" + ok, "size 1 1024 600"},
        {"cancel button keeps the record", "new 640 480", "char 999\n" + cancel, "new 0 640 480"},
        {"escape", "size 800 600", "char 77\nkey ESCAPE\n", "size 0 800 600"},
        // 99999 is past the largest side: refused with the dialog left open, then mended.
        {"too wide is refused, then mended", "new 640 480", "char 99999\nkey RETURN\nwait 200\nchar 2000\nkey RETURN\n",
         "new 1 2000 480"},
        {"too large an area is refused", "new 640 480",
         "char 32000\nkey TAB\nchar 32000\nkey RETURN\nwait 200\nkey ESCAPE\n", "new 0 640 480"},
    });
}

// Opens the same dialog under both of its names in one run and dumps each while it is still open;
// Escape then closes it so that the next can open.
TEST(input_dialogs, the_canvas_size_frame_has_its_fields_and_title_by_mode) {
    temp_folder t;
    std::string out;
    ASSERT_EQ(probe(t,
                    "wait 1500\nopen-dialog new 640 480\nwait 300\ndump " + t.file("new.json") +
                        "\nkey ESCAPE\nwait 200\nopen-dialog size 800 600\nwait 300\ndump " + t.file("size.json") +
                        "\nkey ESCAPE\nwait 200\nquit\n",
                    &out),
              0)
        << out;
    const std::string n = read_file(t.file("new.json")), s = read_file(t.file("size.json"));
    EXPECT_NE(n.find("{\"id\": 6, " + rect_json(new_x, new_y, new_w, new_h) + ", \"title\": \"New picture\""),
              std::string::npos)
        << n;
    // The width has the focus with all three digits selected, which is what lets the cases above
    // type over it without deleting first.
    EXPECT_NE(n.find("{\"id\": 1, " + rect_json(new_x + 74, new_y + 89, 90, 18) +
                     ", \"text\": \"640\", \"focused\": 1, \"selection\": [0, 3]}"),
              std::string::npos)
        << n;
    EXPECT_NE(n.find("{\"id\": 2, " + rect_json(new_x + 256, new_y + 89, 90, 18) +
                     ", \"text\": \"480\", \"focused\": 0, \"selection\": [0, 0]}"),
              std::string::npos)
        << n;
    EXPECT_NE(s.find("\"title\": \"Canvas size\""), std::string::npos) << s;
}

// The layer name (345 x 110): its field at (26, 70), 298 x 20, at most 64 bytes; OK at (266, 10).
// The field takes the focus with the caret before the name.
TEST(input_dialogs, the_layer_name_takes_at_most_64_bytes_and_never_comes_back_empty) {
    constexpr int w = 345, h = 110;
    // Integer division drops the half pixel: (1280 - 345) / 2 is 467.
    const int x = centred_x(w), y = centred_y(h);
    const std::string long_name(70, 'n');
    // One BACK for each of the seven characters of "Layer 1". The cases press END first, since the
    // caret starts before the name and BACK would find nothing to delete there.
    std::string seven_backs;
    for (int i = 0; i < 7; ++i) seven_backs += "key BACK\n";
    // Typing inserts before the old name here, so "Sky " gives "Sky Layer 1". In "char  Sea" the
    // first blank ends the command word and the second is typed. For the limit, the "a" already
    // takes one of the 64 bytes, so 63 of the 70 typed letters fit and the rest are dropped.
    run_cases({
        {"typed", "layername Layer 1", "char Sky \nkey RETURN\n", "layername 1 [Sky Layer 1]"},
        {"emptied becomes four blanks", "layername Layer 1", "key END\n" + seven_backs + "key RETURN\n",
         "layername 1 [    ]"},
        {"escape keeps the name", "layername Layer 1", "char Sky\nkey ESCAPE\n", "layername 0 [Layer 1]"},
        {"ok button", "layername Layer 1", "key END\nchar  Sea\n" + click(x + 266 + 16, y + 10 + 13),
         "layername 1 [Layer 1 Sea]"},
        {"cancel button", "layername Layer 1", "char Sea\n" + click(x + 301 + 16, y + 10 + 13), "layername 0 [Layer 1]"},
        {"no more than 64 bytes", "layername a", "char " + long_name + "\nkey RETURN\n",
         "layername 1 [" + long_name.substr(0, 63) + "a]"},
    });
    temp_folder t;
    std::string out;
    ASSERT_EQ(probe(t,
                    "wait 1500\nopen-dialog layername Layer 1\nwait 300\ndump " + t.file("d.json") +
                        "\nkey ESCAPE\nwait 200\nquit\n",
                    &out),
              0)
        << out;
    EXPECT_NE(read_file(t.file("d.json")).find(rect_json(x + 26, y + 70, 298, 20) + ", \"text\": \"Layer 1\""),
              std::string::npos)
        << read_file(t.file("d.json"));
}

// The address (410 x 135): its field at (45, 95), 320 x 17. Cancel still hands back the text.
TEST(input_dialogs, the_address_comes_back_on_ok_and_on_cancel) {
    // Unlike the layer name, the typed text replaces the whole old address. On Escape only the
    // leading 0 tells the caller that the dialog was cancelled, as the text is already the new
    // one.
    run_cases({
        {"typed", "internet http://a.example/", "char http://b.example/p.png\nkey RETURN\n",
         "internet 1 [http://b.example/p.png]"},
        {"escape hands the text back too", "internet x", "char http://c.example/\nkey ESCAPE\n",
         "internet 0 [http://c.example/]"},
    });
    temp_folder t;
    std::string out;
    ASSERT_EQ(probe(t,
                    "wait 1500\nopen-dialog internet http://a.example/\nwait 300\ndump " + t.file("d.json") +
                        "\nkey ESCAPE\nwait 200\nquit\n",
                    &out),
              0)
        << out;
    EXPECT_NE(read_file(t.file("d.json"))
                  .find(rect_json(centred_x(410) + 45, centred_y(135) + 95, 320, 17) +
                        ", \"text\": \"http://a.example/\""),
              std::string::npos)
        << read_file(t.file("d.json"));
}

// The movie options (410 x 170): the speed slider along (146, 83)-(266, 83), the loop toggle at
// (90, 112) only with a loop choice.
TEST(input_dialogs, the_movie_options_slide_and_toggle) {
    constexpr int w = 410, h = 170;
    const int x = centred_x(w), y = centred_y(h);
    // Offsets are from the dialog's left edge. The press must land on the thumb where the starting
    // speed puts it: 146 + 2 for speed 0, 266 - 2 for 100, 146 + 61 for 50, about the middle of
    // the track. The pointer passes a halfway point before it reaches the end.
    auto drag = [&](int from, int to) {
        return "move " + at(x + from, y + 83) + "\ndown " + at(x + from, y + 83) + "\nmove " +
               at(x + (from + to) / 2, y + 83) + "\nmove " + at(x + to, y + 83) + "\nup " + at(x + to, y + 83) +
               "\nwait 100\n";
    };
    const std::string toggle = click(x + 90 + 11, y + 112 + 11);
    // The answer puts 1 or 0 for accepted or cancelled before the three values given on opening.
    // The drags end at 400 and 20, well beyond the track's ends at 266 and 146, so the speed must
    // stop at 100 and 0. A loop value of -1 comes back as -1 even after a click where the toggle
    // would be. The last case changes both loop and speed, so Escape has to restore the two.
    run_cases({
        {"unchanged", "movie 1 50 0", "key RETURN\n", "movie 1 1 50 0"},
        {"dragged far right", "movie 0 0 -1", drag(146 + 2, 400) + "key RETURN\n", "movie 1 0 100 -1"},
        {"dragged far left", "movie 1 100 1", drag(266 - 2, 20) + "key RETURN\n", "movie 1 1 0 1"},
        {"loop turned on", "movie 1 50 0", toggle + "key RETURN\n", "movie 1 1 50 1"},
        {"loop turned off", "movie 1 50 1", toggle + "key RETURN\n", "movie 1 1 50 0"},
        {"no loop choice: nothing there to toggle", "movie 0 50 -1", toggle + "key RETURN\n", "movie 1 0 50 -1"},
        {"escape keeps all", "movie 1 50 0", toggle + drag(146 + 61, 400) + "key ESCAPE\n", "movie 0 1 50 0"},
    });
}

TEST(input_dialogs, the_about_box_closes_on_return_and_escape) {
    // Escape answers 1 just as Return does, whereas in the other dialogs here it gives 0.
    run_cases({
        {"return", "about", "key RETURN\n", "about 1"},
        {"escape", "about", "key ESCAPE\n", "about 1"},
    });
}

} // namespace

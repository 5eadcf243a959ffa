// The pen-type chooser, the print progress window, the About box's credits and the file boxes
// in the running program, opened by name with moxprobe.
#include "tests/dialogs/dialog_probe_support.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;

// A dialog's part of a state dump: from the object of id N in the "dialogs" list on (the
// tests open one dialog at a time, so what follows is its own); empty when it is not open.
std::string dialog_of(const std::string& dump, int id) {
    const size_t list = dump.find("\"dialogs\": [");
    if (list == std::string::npos) return "";
    const size_t at = dump.find("{\"id\": " + std::to_string(id) + ", \"rect\"", list);
    return at == std::string::npos ? "" : dump.substr(at);
}

int number_after(const std::string& text, const std::string& key) {
    text_match m;
    if (!text_search(text, m, "\"" + key + "\": (-?[0-9]+)")) return -999;
    return std::stoi(m[1]);
}

// The pen-type chooser covers the root window's client area (the whole 1280 x 800 screen);
// its popup lies at (100, 100): item i at (123 + 55 i, 116), 50 x 50, the up arrow at
// (108, 135) and the down arrow at (450, 135), 14 x 24 each.
std::string item(int i) { return click(123 + 55 * i + 25, 116 + 25); }
const std::string up_arrow = click(108 + 7, 135 + 12), down_arrow = click(450 + 7, 135 + 12);

TEST(pen_type_dialog, items_arrows_keys_and_clicks_give_the_callers_answer) {
    struct pen_case {
        const char* name;
        std::string open;
        std::string input;
        const char* expected;
    };
    // "cust" lists 16 pens (pages 0-5, 6-11, 12-15); "soft" three.
    const std::vector<pen_case> cases = {
        {"an item of the page that holds the chosen one", "cust 13", item(1), "pentype 1 13 16"},
        {"the first item of that page", "cust 13", item(0), "pentype 1 12 16"},
        {"a click beside the popup cancels", "cust 13", click(700, 500), "pentype 0 13 16"},
        {"a click on the popup beside the items cancels", "cust 13", click(101, 101), "pentype 0 13 16"},
        {"up a page, then an item", "cust 13", up_arrow + item(2), "pentype 1 8 16"},
        {"up twice reaches the first page", "cust 13", up_arrow + up_arrow + item(5), "pentype 1 5 16"},
        {"down from the first page", "cust 0", down_arrow + down_arrow + item(3), "pentype 1 15 16"},
        {"return keeps the list's choice", "cust 4", "key RETURN\n", "pentype 1 4 16"},
        {"escape", "cust 4", "key ESCAPE\n", "pentype 0 4 16"},
        {"a short list", "soft 2", item(0), "pentype 1 0 3"},
        {"no down arrow on a short list: its place cancels", "soft 0", down_arrow, "pentype 0 0 3"},
    };
    std::string script = "wait 1500\n", expected;
    for (const pen_case& c : cases) {
        script += "open-dialog pentype " + c.open + "\nwait 300\n" + c.input + "wait 300\n";
        expected += std::string(c.expected) + "\n";
    }
    temp_folder t;
    std::string out;
    ASSERT_EQ(probe(t, script + "quit\n", &out), 0) << out;
    EXPECT_EQ(dialog_lines(out), expected) << out;
}

TEST(pen_type_dialog, opens_on_the_page_of_the_chosen_pen_with_its_arrows_and_frame) {
    temp_folder t;
    std::string out;
    const std::string script = "wait 1500\nopen-dialog pentype cust 13\nwait 300\ndump " + t.file("last.json") +
                               "\nshot " + t.file("last.png") + "\n" + up_arrow + "dump " + t.file("middle.json") +
                               "\nkey ESCAPE\nwait 300\nopen-dialog pentype soft 1\nwait 300\ndump " +
                               t.file("short.json") + "\nkey ESCAPE\nwait 300\nquit\n";
    ASSERT_EQ(probe(t, script, &out), 0) << out;
    const std::string last = dialog_of(read_file(t.file("last.json")), 11);
    ASSERT_FALSE(last.empty()) << read_file(t.file("last.json"));
    // The whole root window, as a copy of the desktop.
    EXPECT_NE(last.find("\"rect\": {\"x\": 0, \"y\": 0, \"width\": 1280, \"height\": 800}"), std::string::npos) << last;
    // Items 12 to 15 on the last page, only the up arrow, 13 highlighted.
    EXPECT_NE(last.find(
                  "\"popup\": [100, 100], \"first\": 12, \"count\": 16, \"highlighted\": 13, \"up\": 1, \"down\": 0, "
                  "\"items\": [[123, 116, 173, 166], [178, 116, 228, 166], [233, 116, 283, 166], "
                  "[288, 116, 338, 166]]"),
              std::string::npos)
        << last;
    // The highlighted item is framed in 0x0C62D2 (red D2, green 62, blue 0C) one pixel outside it.
    std::string pixel;
    ASSERT_EQ(run_command("convert '" + t.file("last.png") +
                              "' -alpha off -format '%[hex:p{177,115}] %[hex:p{177,140}]' info:",
                          &pixel),
              0);
    EXPECT_EQ(pixel, "D2620C D2620C");
    const std::string middle = dialog_of(read_file(t.file("middle.json")), 11);
    EXPECT_NE(middle.find("\"first\": 6, \"count\": 16, \"highlighted\": 13, \"up\": 1, \"down\": 1"), std::string::npos)
        << middle;
    // Three pens: no arrows, the popup picture for three items.
    const std::string short_list = dialog_of(read_file(t.file("short.json")), 11);
    EXPECT_NE(short_list.find("\"first\": 0, \"count\": 3, \"highlighted\": 1, \"up\": 0, \"down\": 0"),
              std::string::npos)
        << short_list;
}

// The print progress window (410 x 190, centred): its title and text, no button; the print
// loop goes on (0) while it is open and stops (1) once it is closed.
TEST(print_progress, shows_its_text_while_open_and_lets_the_job_run) {
    temp_folder t;
    std::string out;
    const std::string script = "wait 1500\nshot " + t.file("before.png") + "\nopen-dialog print\nwait 300\ndump " +
                               t.file("open.json") + "\nshot " + t.file("open.png") +
                               "\nopen-dialog print-close\nwait 300\ndump " + t.file("closed.json") + "\nshot " +
                               t.file("closed.png") + "\nquit\n";
    ASSERT_EQ(probe(t, script, &out), 0) << out;
    EXPECT_EQ(dialog_lines(out), "print 1 0\nprint-close 1\n") << out;
    const std::string open = dialog_of(read_file(t.file("open.json")), 2);
    EXPECT_NE(open.find(
                  "\"rect\": {\"x\": " + std::to_string(centred_x(410)) + ", \"y\": " + std::to_string(centred_y(190)) +
                  ", \"width\": 410, \"height\": 190}, \"title\": \"Printing\", \"edits\": [], \"text\": \"Sending the "
                  "picture to the printer"),
              std::string::npos)
        << read_file(t.file("open.json"));
    EXPECT_EQ(dialog_of(read_file(t.file("closed.json")), 2), "");
    // Drawn while open (its text rect holds ink), gone once closed.
    const std::string text_area = "[372x20+" + std::to_string(centred_x(410) + 18) + "+" +
                                  std::to_string(centred_y(190) + 58) + "]";
    EXPECT_GT(differing(t.file("before.png") + text_area, t.file("open.png") + text_area), 200);
    EXPECT_EQ(differing(t.file("before.png"), t.file("closed.png")), 0);
}

// The About box (424 x 224, centred): its credits (a strip of 300 rows) scroll 5 rows a tick
// of 500 ms through their 396 x 100 view at (12, 110), and come round again after 60 ticks.
TEST(about_box, its_credits_scroll_on_the_timer_and_wrap_around) {
    temp_folder t;
    std::string out;
    const std::string script = "wait 1500\nopen-dialog about\nwait 100\ndump " + t.file("a.json") + "\nshot " +
                               t.file("a.png") + "\nwait 500\ndump " + t.file("b.json") + "\nshot " + t.file("b.png") +
                               "\nwait 29500\ndump " + t.file("c.json") + "\nshot " + t.file("c.png") +
                               "\nkey RETURN\nwait 300\nquit\n";
    ASSERT_EQ(probe(t, script, &out), 0) << out;
    EXPECT_EQ(dialog_lines(out), "about 1\n") << out;
    const std::string a = dialog_of(read_file(t.file("a.json")), 5), b = dialog_of(read_file(t.file("b.json")), 5),
                      c = dialog_of(read_file(t.file("c.json")), 5);
    const int x = centred_x(424), y = centred_y(224);
    EXPECT_NE(a.find("\"step\": 5, \"height\": 300, \"scrolling\": 1, \"view\": [12, 110, 408, 210]"), std::string::npos)
        << a;
    const int first = number_after(a, "offset");
    ASSERT_GE(first, 0);
    EXPECT_EQ(number_after(b, "offset"), (first + 5) % 300) << b;
    EXPECT_EQ(number_after(c, "offset"), first) << c;
    const std::string view = "[396x100+" + std::to_string(x + 12) + "+" + std::to_string(y + 110) + "]";
    EXPECT_GT(differing(t.file("a.png") + view, t.file("b.png") + view), 100);
    EXPECT_EQ(differing(t.file("a.png") + view, t.file("c.png") + view), 0);
    // Only the view moves.
    const std::string above = "[396x100+" + std::to_string(x + 12) + "+" + std::to_string(y) + "]";
    EXPECT_EQ(differing(t.file("a.png") + above, t.file("b.png") + above), 0);
}

// The colour picker's information line shows whole in its rectangle (20, 130)-(150, 145), in
// both languages: the text needs no more room than the rectangle has.
TEST(colour_picker_text, the_information_line_fits_its_rectangle_in_both_languages) {
    for (const char* locale : {"en_GB.UTF-8", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(locale);
        temp_folder t;
        write_file(t.file("script.txt"), "wait 1500\nopen-dialog color 0\nwait 300\ndump " + t.file("d.json") +
                                             "\nkey ESCAPE\nwait 300\nquit\n");
        std::string out;
        ASSERT_EQ(run_command(private_world(t) + "LC_ALL=" + locale + " '" + bin("moxprobe") + "' --screen 1280x800 '" +
                                  t.file("script.txt") + "'",
                              &out),
                  0)
            << out;
        const std::string dialog = dialog_of(read_file(t.file("d.json")), 4);
        const size_t info = dialog.find("\"info\": {\"text\": \"");
        ASSERT_NE(info, std::string::npos) << dialog;
        const std::string colour = dialog.substr(info);
        EXPECT_EQ(number_after(colour, "width"), 130);
        EXPECT_EQ(number_after(colour, "height"), 15);
        const int needed_w = number_after(colour, "needed_width"), needed_h = number_after(colour, "needed_height");
        EXPECT_GT(needed_w, 20) << colour;
        EXPECT_LE(needed_w, 130) << colour;
        EXPECT_LE(needed_h, 15) << colour;
    }
}

// The fields take the focus as each dialog says: the layer name's caret before the name with
// nothing selected (its content only focuses the field), the address and the canvas size
// with their whole text selected (typing replaces it).
TEST(dialog_fields, the_caret_and_selection_of_each_field_when_it_opens) {
    temp_folder t;
    std::string out;
    std::string script = "wait 1500\n";
    for (const char* open : {"layername Layer 1", "internet http://a.example/", "new 640 480"}) {
        const std::string name = std::string(open).substr(0, std::string(open).find(' '));
        script += std::string("open-dialog ") + open + "\nwait 300\ndump " + t.file(name + ".json") +
                  "\nkey ESCAPE\nwait 300\n";
    }
    ASSERT_EQ(probe(t, script + "quit\n", &out), 0) << out;
    const std::string layer = read_file(t.file("layername.json")), address = read_file(t.file("internet.json")),
                      size = read_file(t.file("new.json"));
    EXPECT_NE(layer.find("\"text\": \"Layer 1\", \"focused\": 1, \"selection\": [0, 0]"), std::string::npos) << layer;
    EXPECT_NE(address.find("\"text\": \"http://a.example/\", \"focused\": 1, \"selection\": [0, 17]"), std::string::npos)
        << address;
    EXPECT_NE(size.find("\"text\": \"640\", \"focused\": 1, \"selection\": [0, 3]"), std::string::npos) << size;
}

// The file boxes: each purpose's box with its title and filters, the extension of the chosen
// filter appended to a saved name (or kept, as the table of cases says), the filter remembered,
// and a name without room for its extension refused as a cancelled box is.
TEST(file_boxes, each_purpose_asks_its_box_and_appends_the_extension_of_its_filter) {
    temp_folder t;
    const std::string d = t.file("pics");
    ASSERT_EQ(run_command("mkdir -p '" + d + "'"), 0);
    write_file(t.file("pics/old.png"), "x");
    const std::string long_name = d + "/" + std::string(510 - d.size() - 1, 'n');
    struct box_case {
        const char* name;
        std::string answer;   // the moxprobe line that answers the box (empty: none, a cancel)
        std::string open;     // open-dialog file ...
        std::string expected; // the start of moxprobe's line
    };
    const std::string documents =
        "*.*,MOX(*.mox),BMP(*.bmp),GIF(*.gif),JPG(*.jpg),JPEG(*.jpeg),PCX(*.pcx),PNG(*.png),PSD(*.psd),RLE(*.rle),"
        "TGA(*.tga),TIF(*.tif)";
    const std::string save_as = "MOX(*.mox),BMP(*.bmp),GIF(*.gif),JPG(*.jpg),PNG(*.png),PSD(*.psd)";
    const std::vector<box_case> cases = {
        {
            "a trailing dot gives the document extension",
            "answer-file-filter 1 " + d + "/pic.",
            "save",
            "file save 1 [" + d + "/pic.mox] box save [Save] folder [",
        },
        {"the save box knows only documents", "answer-file " + d + "/a.bmp", "save",
         "file save 1 [" + d + "/a.bmp.mox]"},
        {"save-as: the chosen filter's extension", "answer-file-filter 4 " + d + "/pic", "saveas",
         "file saveas 1 [" + d + "/pic.jpg] box save [Save as] folder ["},
        {"save-as: a listed extension stays as typed", "answer-file-filter 4 " + d + "/pic.PNG", "saveas",
         "file saveas 1 [" + d + "/pic.PNG]"},
        {"save-as remembers the filter", "answer-file " + d + "/next", "saveas", "file saveas 1 [" + d + "/next.jpg]"},
        {"the movie box", "answer-file-filter 2 " + d + "/clip", "movie",
         "file movie 1 [" + d + "/clip.gif] box save [Save the movie] folder ["},
        {"the export box", "answer-file-filter 3 " + d + "/layer", "export",
         "file export 1 [" + d +
             "/layer.jpg] box save [Export the layer] folder [] file [] filter 1 of "
             "[BMP(*.bmp),GIF(*.gif),JPG(*.jpg),PNG(*.png)]"},
        {"a macro", "answer-file " + d + "/steps", "macro-save",
         "file macro-save 1 [" + d + "/steps.mxm] box save [Save]"},
        {"an open box keeps the name", "answer-file-filter 8 " + d + "/old.png", "open",
         "file open 1 [" + d + "/old.png] box open [Open] folder ["},
        {"the open box remembers the filter", "answer-file " + d + "/old.png", "open",
         "file open 1 [" + d + "/old.png] box open [Open] folder [" + d + "] file [old.png] filter 8 of [" + documents +
             "]"},
        {"the add box in capitals", "answer-file " + d + "/old.png", "add IMG",
         "file add 1 [" + d +
             "/old.png] box open [Add a file] folder [] file [] filter 1 of [*.*,MOX(*.mox),BMP(*.bmp),"
             "GIF(*.gif),JPG(*.jpg),JPEG(*.jpeg),PCX(*.pcx),PNG(*.png),RLE(*.rle),TGA(*.tga),TIF(*.tif)]"},
        {"the add box for sounds", "answer-file " + d + "/a.wav", "add wav",
         "file add 1 [" + d + "/a.wav] box open [Add a file] folder [] file [] filter 1 of [WAV(*.wav)]"},
        {"an unknown kind shows no box", "", "add bmp", "file add 0 [] nobox"},
        {"a cancelled box hands nothing back", "", "saveas", "file saveas 0 [] box save [Save as]"},
        {"no room for the extension: refused", "answer-file " + long_name, "save", "file save 0 [] box save [Save]"},
        {"a path that has its extension fits", "answer-file " + long_name.substr(0, long_name.size() - 4) + ".mox",
         "save", "file save 1 [" + long_name.substr(0, long_name.size() - 4) + ".mox]"},
    };
    std::string script = "wait 1500\n";
    for (const box_case& c : cases) {
        if (!c.answer.empty()) script += c.answer + "\n";
        script += "open-dialog file " + c.open + "\nwait 100\n";
    }
    std::string out;
    ASSERT_EQ(probe(t, script + "quit\n", &out), 0) << out;
    std::vector<std::string> lines;
    const std::string all = dialog_lines(out);
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\n', at);
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), cases.size()) << out;
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, cases[i].expected.size()), cases[i].expected) << cases[i].name << "\n" << lines[i];
    // The save-as box offered its list with the remembered filter the second time.
    EXPECT_NE(lines[4].find("filter 4 of [" + save_as + "]"), std::string::npos) << lines[4];
}

// Every purpose of the file boxes, first asked in a fresh program and cancelled: the box (open
// or save), its title, its first folder (the work folder for documents, save-as and movies,
// the macro folder for macros, none for export and add) and its filters; then the purposes
// that take a path start in that path's folder with its name; a chosen file and filter are
// what the purpose's next box starts from (the box opens in the chosen file's folder), while
// the add box starts afresh every time.
TEST(file_boxes, every_purpose_opens_its_box_with_its_title_folder_and_filters) {
    temp_folder t;
    const std::string d = t.file("pics");
    ASSERT_EQ(run_command("mkdir -p '" + d + "'"), 0);
    write_file(t.file("pics/tune.mid"), "x");
    const std::string work = t.file("data") + "/mox/WORK/", macros = t.file("data") + "/mox/MACRO/";
    const std::string documents =
        "*.*,MOX(*.mox),BMP(*.bmp),GIF(*.gif),JPG(*.jpg),JPEG(*.jpeg),PCX(*.pcx),PNG(*.png),PSD(*.psd),RLE(*.rle),"
        "TGA(*.tga),TIF(*.tif)";
    const std::string pictures =
        "*.*,MOX(*.mox),BMP(*.bmp),GIF(*.gif),JPG(*.jpg),JPEG(*.jpeg),PCX(*.pcx),PNG(*.png),RLE(*.rle),TGA(*.tga),"
        "TIF(*.tif)";
    struct row {
        std::string answer; // the moxprobe line that answers the box (empty: cancelled)
        std::string open;   // open-dialog file ...
        std::string line;   // moxprobe's whole line
    };
    auto box = [](const std::string& head, const char* kind, const char* title, const std::string& folder,
                  const std::string& file, int filter, const std::string& filters) {
        return head + " box " + kind + " [" + title + "] folder [" + folder + "] file [" + file + "] filter " +
               std::to_string(filter) + " of [" + filters + "]";
    };
    const std::vector<row> rows = {
        {"", "open", box("file open 0 []", "open", "Open", work, "", 1, documents)},
        {"", "save", box("file save 0 []", "save", "Save", work, "", 1, "MOX(*.mox)")},
        {"", "saveas",
         box("file saveas 0 []", "save", "Save as", work, "", 1,
             "MOX(*.mox),BMP(*.bmp),GIF(*.gif),JPG(*.jpg),PNG(*.png),PSD(*.psd)")},
        {"", "movie",
         box("file movie 0 []", "save", "Save the movie", work, "", 1,
             "AVI(*.avi),Animation GIF(*.gif),Sequence PNG(*.png)")},
        {"", "export",
         box("file export 0 []", "save", "Export the layer", "", "", 1, "BMP(*.bmp),GIF(*.gif),JPG(*.jpg),PNG(*.png)")},
        {"", "macro-open", box("file macro-open 0 []", "open", "Open", macros, "", 1, "MXM(*.mxm)")},
        {"", "macro-save", box("file macro-save 0 []", "save", "Save", macros, "", 1, "MXM(*.mxm)")},
        {"", "add img", box("file add 0 []", "open", "Add a file", "", "", 1, pictures)},
        {"", "add midi", box("file add 0 []", "open", "Add a file", "", "", 1, "MID(*.mid)")},
        {"", "add wav", box("file add 0 []", "open", "Add a file", "", "", 1, "WAV(*.wav)")},
        {"", "add anim", box("file add 0 []", "open", "Add a file", "", "", 1, "GIF(*.gif)")},
        // A given path: its folder and name.
        {"", "open " + d + "/doc.mox",
         box("file open 0 [" + d + "/doc.mox]", "open", "Open", d + "/", "doc.mox", 1, documents)},
        {"", "save " + d + "/doc.mox",
         box("file save 0 [" + d + "/doc.mox]", "save", "Save", d + "/", "doc.mox", 1, "MOX(*.mox)")},
        {"", "macro-open " + d + "/a.mxm",
         box("file macro-open 0 [" + d + "/a.mxm]", "open", "Open", d + "/", "a.mxm", 1, "MXM(*.mxm)")},
        {"", "macro-save " + d + "/b.mxm",
         box("file macro-save 0 [" + d + "/b.mxm]", "save", "Save", d + "/", "b.mxm", 1, "MXM(*.mxm)")},
        // A choice, then the next box of the purpose starts from it.
        {"answer-file-filter 3 " + d + "/one", "movie",
         box("file movie 1 [" + d + "/one.png]", "save", "Save the movie", work, "", 1,
             "AVI(*.avi),Animation GIF(*.gif),Sequence PNG(*.png)")},
        {"", "movie",
         box("file movie 0 []", "save", "Save the movie", d, "one", 3,
             "AVI(*.avi),Animation GIF(*.gif),Sequence PNG(*.png)")},
        {"answer-file " + d + "/tune.mid", "add midi",
         box("file add 1 [" + d + "/tune.mid]", "open", "Add a file", "", "", 1, "MID(*.mid)")},
        {"", "add midi", box("file add 0 []", "open", "Add a file", "", "", 1, "MID(*.mid)")},
    };
    std::string script = "wait 1500\n";
    for (const row& r : rows) {
        if (!r.answer.empty()) script += r.answer + "\n";
        script += "open-dialog file " + r.open + "\nwait 100\n";
    }
    std::string out;
    ASSERT_EQ(probe(t, script + "quit\n", &out), 0) << out;
    std::istringstream in(dialog_lines(out));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), rows.size()) << out;
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(lines[i], rows[i].line) << "open-dialog file " << rows[i].open;
}

// The services that save through the boxes, from the menus of the running program: File >
// Save as with the PNG filter, File > Export a movie with the animated GIF filter (its movie
// options box comes up, Return takes them) and Layer > Save the layer as a picture with the JPG
// filter; each file is written under the name the box gave, with the filter's extension, and
// ImageMagick reads it. A 1280 x 800 screen: the menu bar's items at (250 + 40 m, 17), popup row
// k at (290 + 40 m, 48 + 22 k).
TEST(file_boxes, the_save_as_movie_and_layer_services_write_what_their_boxes_name) {
    temp_folder t;
    const std::string doc = t.file("picture.mox"), d = t.file("out");
    ASSERT_EQ(run_command("mkdir -p '" + d + "'"), 0);
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 200 150 '" + doc + "'", &out), 0) << out;
    auto menu_row = [](int menu, int row) { return click(250 + 40 * menu, 17) + click(290 + 40 * menu, 48 + 22 * row); };
    const std::string script = "wait 2000\nanswer-file-filter 5 " + d + "/copy\n" + menu_row(0, 6) + "wait 300\n" +
                               "answer-file-filter 2 " + d + "/clip\n" + menu_row(0, 7) + "wait 300\ndump " +
                               t.file("movie.json") + "\nkey RETURN\nwait 500\n" + "answer-file-filter 3 " + d +
                               "/layer\n" + menu_row(2, 8) + "wait 300\nquit\n";
    ASSERT_EQ(probe(t, script, &out, "'" + doc + "'"), 0) << out;
    // The movie options box of the export, centred, over the program.
    EXPECT_NE(dialog_of(read_file(t.file("movie.json")), 12).find("\"title\": \"Movie\""), std::string::npos)
        << read_file(t.file("movie.json"));
    for (const char* name : {"copy.png", "clip.gif", "layer.jpg"}) {
        SCOPED_TRACE(name);
        std::string size;
        EXPECT_EQ(run_command("identify -format '%w %h\\n' '" + d + "/" + name + "' | head -1", &size), 0) << size;
        EXPECT_EQ(size, "200 150\n");
    }
}

} // namespace

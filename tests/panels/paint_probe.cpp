/*
 * Drives the paint tools through moxprobe scripts and turns the program's JSON dumps into points
 * and numbers that a test can check. Constructing a paint_probe fills the button layout for its
 * screen size, from the run's cache or by discovery runs; open_tool, screen and the button getters
 * read that shared table. The strings from open_tool, probe_click, probe_drag and probe_save are
 * joined into one script that run writes to the probe's temporary folder and plays. run_window is
 * the second path: it generates a shell script for a real window under Xvfb and judges the session
 * by its exit status and printed text.
 */
#include "tests/panels/paint_probe.h"

#include "tests/support/run_cache.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include <sys/stat.h>

namespace {

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// An environment prefix for a command line, ending in a space so that the program's path can
// follow. The XDG specification asks for mode 0700 on the runtime folder; on a repeated call mkdir
// finds the folder there and its result is ignored. The paths stand in single quotes, so they must
// not contain one.
std::string world(const temp_folder& t) {
    ::mkdir(t.file("run").c_str(), 0700);
    return "env HOME='" + t.path() + "' XDG_DATA_HOME='" + t.file("data") + "' XDG_CONFIG_HOME='" + t.file("config") +
           "' XDG_RUNTIME_DIR='" + t.file("run") + "' ";
}

struct button_at {
    int row = -1;
    probe_point centre;
};

// Cuts the named array out of a dump and returns the row and middle point of its buttons. The
// pattern expects flat objects with exactly these keys, order and spacing, and the first ']' after
// the name ends the array, so no entry may hold one. A missing list gives an empty vector.
std::vector<button_at> buttons(const std::string& json, const std::string& list) {
    std::vector<button_at> out;
    const size_t at = json.find("\"" + list + "\": [");
    if (at == std::string::npos) return out;
    const size_t end = json.find(']', at);
    const std::string part = json.substr(at, end - at);
    static const std::string row(
        "\\{\"row\": (\\d+), \"x\": (-?\\d+), \"y\": (-?\\d+), \"width\": (\\d+), \"height\": (\\d+)\\}");
    for (const text_match& m : text_search_all(part, row)) {
        // Integer halves: x 10 with width 25 gives 10 + 12 = 22.
        out.push_back({std::stoi(m[1]), {std::stoi(m[2]) + std::stoi(m[4]) / 2, std::stoi(m[3]) + std::stoi(m[5]) / 2}});
    }
    return out;
}

// Where the board shows the paint tab's buttons: found once by running the program.
struct board_layout {
    // Set once the table is filled, by discovery or from the cache; later probes of the same size
    // then skip both.
    bool known = false;
    probe_point group[8];
    // 0 for a group on the list page shown at the start, 1 for one seen after a click on
    // scroll-down. The point in `group` holds only while that page is showing.
    int group_page[8] = {};
    probe_point down, up;
    // The offset that screen() adds to a document point.
    probe_point scroll_origin;
    // Keyed by group, then by the item's row; discovery fills it for groups 1, 4, 6 and 7.
    std::map<int, std::map<int, probe_point>> items;
};

// Keyed by screen width and height and shared by the probes of this process. A std::map keeps its
// elements in place, so references to a layout stay valid when other sizes are added.
std::map<std::pair<int, int>, board_layout> g_layouts;

// The layout as lines of text for the run's cache, and back (false when the text is not a whole
// layout).
std::string layout_text(const board_layout& l) {
    std::ostringstream out;
    for (int g = 0; g < 8; ++g)
        out << "group " << g << ' ' << l.group[g].x << ' ' << l.group[g].y << ' ' << l.group_page[g] << '\n';
    out << "down " << l.down.x << ' ' << l.down.y << "\nup " << l.up.x << ' ' << l.up.y << "\norigin "
        << l.scroll_origin.x << ' ' << l.scroll_origin.y << '\n';
    for (const auto& [group, rows] : l.items)
        for (const auto& [row, p] : rows) out << "item " << group << ' ' << row << ' ' << p.x << ' ' << p.y << '\n';
    // read_layout accepts a text only when it reaches this word, so a file cut short is refused.
    out << "end\n";
    return out.str();
}

// Parses into a local layout and copies it out only at "end", so a refused text leaves *l as it
// was. An empty text returns false.
bool read_layout(const std::string& text, board_layout* l) {
    board_layout read;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word == "end") {
            read.known = true;
            *l = read;
            return true;
        }
        // An unknown word, or a group outside 0 to 7, leaves p null, and the check below refuses
        // the text.
        int g = -1, row = 0;
        probe_point* p = nullptr;
        if (word == "group" && in >> g && g >= 0 && g < 8) {
            p = &read.group[g];
        } else if (word == "item" && in >> g >> row) {
            p = &read.items[g][row];
        } else if (word == "down" || word == "up" || word == "origin") {
            p = word == "down" ? &read.down : word == "up" ? &read.up : &read.scroll_origin;
        }
        // The reading order must match layout_text: "group 3 40 120 1" puts (40, 120) into
        // group[3] and 1 into group_page[3].
        if (!p || !(in >> p->x >> p->y) || (word == "group" && !(in >> read.group_page[g]))) return false;
    }
    return false;
}

} // namespace

std::string probe_click(int x, int y) {
    const std::string xy = std::to_string(x) + " " + std::to_string(y) + "\n";
    return "move " + xy + "down " + xy + "up " + xy;
}

std::string probe_click(probe_point p) { return probe_click(p.x, p.y); }

// The moves multiply before dividing, so rounding does not build up and the last one lands exactly
// on `to`: from x 0 to 10 in 4 steps gives 2, 5, 7, 10. With steps 0 the loop is skipped, leaving
// a press at `from` and a release at `to`.
std::string probe_drag(probe_point from, probe_point to, int steps) {
    std::string s = "move " + std::to_string(from.x) + " " + std::to_string(from.y) + "\ndown " +
                    std::to_string(from.x) + " " + std::to_string(from.y) + "\n";
    for (int i = 1; i <= steps; ++i)
        s += "move " + std::to_string(from.x + (to.x - from.x) * i / steps) + " " +
             std::to_string(from.y + (to.y - from.y) * i / steps) + "\n";
    return s + "up " + std::to_string(to.x) + " " + std::to_string(to.y) + "\n";
}

std::string probe_key(const char* key) { return std::string("key ") + key + "\nkeyup " + key + "\n"; }

// CONTROL goes down first and up last, so the key is pressed and released while it is held.
std::string probe_ctrl_key(const char* key) {
    return std::string("key CONTROL\nkey ") + key + "\nkeyup " + key + "\nkeyup CONTROL\n";
}

std::string probe_save(const std::string& dump_path) {
    return probe_ctrl_key("S") + "wait 100\ndump " + dump_path + "\n";
}

// Takes the first field of that name anywhere in the dump. The name becomes part of the pattern,
// so characters special to regular expressions keep their meaning.
int json_number(const std::string& json, const std::string& name) {
    text_match m;
    return text_search(json, m, "\"" + name + "\": (-?\\d+)") ? std::stoi(m[1]) : -100;
}

// Returns the text from the "page" key to the end of its line, so it relies on the dump writing
// that object on a single line. Without the key the result is empty.
std::string json_page(const std::string& json) {
    const size_t at = json.find("\"page\": {");
    if (at == std::string::npos) return "";
    return json.substr(at, json.find('\n', at) - at);
}

std::vector<probe_point> json_points(const std::string& json) {
    std::vector<probe_point> out;
    const size_t at = json.find("\"points\": [");
    if (at == std::string::npos) return out;
    // The 11 is the length of the searched text, so the part starts just after the opening
    // bracket. The count is measured from `at`, which carries the part beyond the start of "]]"
    // and keeps the closing bracket that the last pair needs to match.
    const std::string part = json.substr(at + 11, json.find("]]", at) - at);
    static const std::string pair("\\[(-?\\d+), (-?\\d+)\\]");
    for (const text_match& m : text_search_all(part, pair)) out.push_back({std::stoi(m[1]), std::stoi(m[2])});
    return out;
}

// compare prints the metric on stderr, hence 2>&1, and null: drops the difference picture. It also
// exits nonzero when the pictures merely differ, so the count is read from the output and not from
// the status.
long pixels_differing(const std::string& a, const std::string& b, const char* fuzz) {
    std::string out;
    run_command("compare -metric AE -fuzz " + std::string(fuzz) + " '" + a + "' '" + b + "' null: 2>&1", &out);
    return std::strtol(out.c_str(), nullptr, 10);
}

paint_probe::paint_probe(int screen_width, int screen_height) : width(screen_width), height(screen_height) {
    // Creates an empty entry on first use, which is what lets open_tool find this size with at()
    // during the discovery below.
    board_layout& g_layout = g_layouts[{width, height}];
    if (g_layout.known) return;
    // Once per test program (once per ctest run where the run keeps it): the paint tab's group
    // buttons on both list pages, and the item buttons of every group that has them.
    const std::string cache_key = "paint_board_" + std::to_string(width) + "x" + std::to_string(height);
    if (read_layout(run_cache_read(cache_key), &g_layout)) return;
    temp_folder discover;
    const std::string doc = discover.file("d.mox");
    run_command("'" + bin("moxtool") + "' mox new " + std::to_string(probe_doc_width) + " " +
                std::to_string(probe_doc_height) + " '" + doc + "'");
    bool every_run_ended_well = true;
    // Plays one script in a fresh moxprobe process and returns the state dumped at its end. A
    // nonzero exit does not stop the discovery, but it keeps the result out of the cache.
    auto dump_run = [&](const std::string& script) {
        write_file(discover.file("s.txt"), script + "dump " + discover.file("d.json") + "\nquit\n");
        // Without this, a run that fails before its dump would hand back the previous run's file.
        std::remove(discover.file("d.json").c_str());
        std::string out;
        if (run_command(::world(discover) + "'" + bin("moxprobe") + "' --screen " + std::to_string(width) + "x" +
                            std::to_string(height) + " '" + discover.file("s.txt") + "' '" + doc + "'",
                        &out) != 0)
            every_run_ended_well = false;
        return read_file(discover.file("d.json"));
    };
    std::string first = dump_run("wait 1000\n");
    text_match m;
    if (text_search(first, m, "\"scroll_x\": (-?\\d+), \"scroll_y\": (-?\\d+)"))
        g_layout.scroll_origin = {std::stoi(m[1]), std::stoi(m[2])};
    for (const button_at& b : buttons(first, "groups")) g_layout.group[b.row] = b.centre;
    // The same list gives the down button before the scroll and the up button after it.
    for (const button_at& b : buttons(first, "group_scroll")) g_layout.down = b.centre;
    std::string second = dump_run("wait 1000\n" + probe_click(g_layout.down) + "wait 1500\n");
    // Entries of the second page overwrite those of the first, so a group visible on both counts
    // as page 1 and is clicked at its place there.
    for (const button_at& b : buttons(second, "groups")) {
        g_layout.group[b.row] = b.centre;
        g_layout.group_page[b.row] = 1;
    }
    for (const button_at& b : buttons(second, "group_scroll")) g_layout.up = b.centre;
    g_layout.known = true;
    // open_tool needs only the group points, their pages and the down button here, all set above.
    // Item -1 keeps it from looking up items that are still being collected.
    for (int group : {1, 4, 6, 7}) {
        const std::string opened = dump_run(open_tool(group, -1));
        for (const button_at& b : buttons(opened, "items")) g_layout.items[group][b.row] = b.centre;
    }
    // Other test programs may read this entry, so a layout from a failed run stays within this
    // process.
    if (every_run_ended_well) run_cache_write(cache_key, layout_text(g_layout));
}

std::string paint_probe::world() const { return ::world(t); }

probe_point paint_probe::group_button(int group) const { return g_layouts.at({width, height}).group[group]; }
bool paint_probe::group_on_second_page(int group) const { return g_layouts.at({width, height}).group_page[group] == 1; }
probe_point paint_probe::scroll_down() const { return g_layouts.at({width, height}).down; }
probe_point paint_probe::scroll_up() const { return g_layouts.at({width, height}).up; }
// Throws std::out_of_range for a group or item that discovery did not find.
probe_point paint_probe::item_button(int group, int item) const {
    return g_layouts.at({width, height}).items.at(group).at(item);
}

// Scrolls down when needed but never up, so the lines expect the list to be on its first page, as
// at the start of a script. An item that is not in the layout throws from at().
std::string paint_probe::open_tool(int group, int item) {
    const board_layout& g_layout = g_layouts.at({width, height});
    std::string s = "wait 1000\n";
    if (g_layout.group_page[group] == 1) s += probe_click(g_layout.down) + "wait 1500\n";
    s += probe_click(g_layout.group[group]) + "wait 1500\n";
    if (item >= 0) s += probe_click(g_layout.items.at(group).at(item)) + "wait 1500\n";
    return s;
}

// Adds the offset without scaling, so it holds for zoom 1 and the scroll position seen at
// discovery. With an origin of (340, 200), document point (10, 20) is at (350, 220).
probe_point paint_probe::screen(int doc_x, int doc_y) const {
    const board_layout& g_layout = g_layouts.at({width, height});
    return {doc_x + g_layout.scroll_origin.x, doc_y + g_layout.scroll_origin.y};
}

// Each call overwrites script.txt. The output is handed over before the status is checked, and a
// failure is both recorded in the test and returned, since EXPECT_EQ does not end the test.
bool paint_probe::run(const std::string& script, const std::string& document, std::string* output) {
    write_file(t.file("script.txt"), script);
    std::string out;
    const int status = run_command(::world(t) + "'" + bin("moxprobe") + "' --screen " + std::to_string(width) + "x" +
                                       std::to_string(height) + " '" + t.file("script.txt") + "'" +
                                       (document.empty() ? "" : " '" + document + "'"),
                                   &out);
    if (output) *output = out;
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

std::string paint_probe::new_document(const std::string& name) {
    const std::string path = t.file(name);
    std::string out;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' mox new " + std::to_string(probe_doc_width) + " " +
                              std::to_string(probe_doc_height) + " '" + path + "'",
                          &out),
              0)
        << out;
    return path;
}

std::string paint_probe::import_document(const std::string& picture, const std::string& name) {
    const std::string path = t.file(name);
    std::string out;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' mox import '" + picture + "' '" + path + "'", &out), 0) << out;
    return path;
}

// Exports through a small moxtool script written to export.txt. The path is returned even when the
// export failed; the failed expectation is what reports it.
std::string paint_probe::layer_png(const std::string& document, const std::string& name, int layer) {
    const std::string png = t.file(name);
    write_file(t.file("export.txt"),
               "open " + document + "\nlayer " + std::to_string(layer) + "\nexport-layer " + png + "\n");
    std::string out;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("export.txt") + "'", &out), 0) << out;
    return png;
}

// The arguments go to the shell as they are, so the caller quotes paths in them. A nonzero exit
// fails the test, but the output is still returned.
std::string paint_probe::oracle(const std::string& arguments, const char* script) {
    std::string out;
    EXPECT_EQ(run_command("python3 '" + source_dir() + "/tests/panels/" + script + "' " + arguments, &out), 0) << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// A click, then the wait until the panels stand still (their animations run on the program's
// timers, which a busy machine slows down).
std::string xdo_click(probe_point p) {
    return "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1\nsettle\n";
}

// Waits until three shots of the left part of the screen, 0.4 s apart, are the same (at most
// about a minute). `ink X Y` waits (at most a minute) until a 5 x 5 square of the screen around
// a point holds a dark pixel, `white X Y` until the pixel is white; `changed FILE SUM` until the
// file's checksum differs from SUM. A busy machine may take long to start and to draw.
namespace {

// Shell functions placed at the top of run_window's script. settle needs two matches in a row,
// hence three equal shots, and gives up silently. The others print "no ink", "not white" or
// "unchanged" when they give up, and run_window searches for those words, so both places must
// change together. ink widens its point by 2 each way: 100 100 covers 98 to 102. md5sum reads from
// stdin so that its output carries no file name and compares equal to SUM.
const char* const settle_function =
    "settle() {\n"
    "  sleep 0.5; prev=''; same=0\n"
    "  for i in $(seq 150); do\n"
    "    cur=$(import -window root -crop 900x1080+0+0 rgb:- | md5sum)\n"
    "    if [ \"$cur\" = \"$prev\" ]; then same=$((same + 1)); [ $same -ge 2 ] && return; else same=0; fi\n"
    "    prev=$cur; sleep 0.4\n"
    "  done\n"
    "}\n"
    "ink() {\n"
    "  for i in $(seq 120); do\n"
    "    [ \"$(import -window root -crop 5x5+$(($1 - 2))+$(($2 - 2)) png:- | convert - -format '%[fx:minima.intensity<0.5]' "
    "info:)\" = 1 ] && return; sleep 0.5\n"
    "  done; echo \"no ink at $1 $2\"\n"
    "}\n"
    "white() {\n"
    "  for i in $(seq 120); do\n"
    "    [ \"$(import -window root -crop 1x1+$1+$2 png:- | convert - -alpha off -format '%[hex:p{0,0}]' info:)\" = FFFFFF ] && "
    "return; sleep 0.5\n"
    "  done; echo \"not white at $1 $2\"\n"
    "}\n"
    "changed() {\n"
    "  for i in $(seq 120); do [ \"$(md5sum < \"$1\")\" != \"$2\" ] && return; sleep 0.5; done; echo \"$1 unchanged\"\n"
    "}\n";

} // namespace

// The actions are pasted directly before the line that takes the checksum, so they must end with a
// newline unless empty. They can use $M, $first and $win. The checksum is taken after them and
// before Ctrl+S, so the wait ends only on a later change of the file.
bool paint_probe::run_window(const std::string& document, probe_point blank, const std::string& actions,
                             std::string* output) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The start-up loops allow about 60 s for -check to exit with 1 and 120 s for a visible
    // window, plus the time of the calls themselves. After -close the script polls for about 20 s
    // and then collects the program's exit code with wait.
    write_file(file("x.sh"),
               "set -u\n" + std::string(settle_function) + "M='" + bin("moxmain") +
                   "'\n"
                   "\"$M\" '" +
                   document +
                   "' & first=$!\n"
                   "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
                   "for i in $(seq 1200); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null); "
                   "[ -n \"$win\" ] && break; sleep 0.1; done\n"
                   "white " +
                   at(blank) + "\nsettle\n" + actions + "sum=$(md5sum < '" + document +
                   "')\nxdotool key ctrl+s\nchanged '" + document +
                   "' \"$sum\"\nsettle\n"
                   "import -window root '" +
                   file("window.png") +
                   "'\n"
                   "\"$M\" -close; echo \"close=$?\"\n"
                   "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                   "wait $first; echo \"exit=$?\"\n");
    std::string out;
    // The script ends with an echo, so a bad exit code of the program does not make this status
    // nonzero; callers read it from "exit=N". The timeout of 400 s bounds the whole session,
    // including the final wait.
    bool ok = run_command(world() + "timeout 400 xvfb-run -a -s '-screen 0 " + size + "x24' bash '" + file("x.sh") +
                              "' 2>&1",
                          &out) == 0;
    // The shell functions return normally after a vain wait, so their messages are the only sign
    // of it.
    for (const char* waited : {"no ink", "not white", "unchanged"}) ok = ok && out.find(waited) == std::string::npos;
    if (output) *output = out;
    return ok;
}

std::string at(probe_point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Reading stops at the first row that does not parse, and an empty text passes without a failed
// expectation. Callers should compare the returned count with the number of outlines they expect.
int expect_outlines_followed(const std::string& rows) {
    std::istringstream in(rows);
    int seen = 0;
    std::string name;
    double covered = 0, worst = 0;
    long far = 0;
    while (in >> name >> covered >> far >> worst) {
        ++seen;
        EXPECT_GE(covered, 0.99) << name << ": the ink stops short of the outline";
        EXPECT_EQ(far, 0) << name << ": ink " << worst << " pixels from the outline";
    }
    return seen;
}

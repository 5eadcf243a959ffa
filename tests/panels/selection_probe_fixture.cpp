/*
 * Turns clicks, drags and keys into text scripts for moxprobe, runs the program on them, and reads
 * button positions and pixels back from the dumps and pictures. SetUp makes the picture that each
 * run opens, so it comes before any run. The scripts aim at screen positions held in where, so
 * discover has to fill it before view or select_rectangle is used. The positions found are shared
 * through found_layout and, as text, through the run cache, which spares later tests the three
 * program runs of a search.
 */
#include "tests/panels/selection_probe_fixture.h"

#include "tests/support/run_cache.h"
#include "tests/support/text_match.h"

#include <sstream>
#include <vector>

namespace selection_probe_support {

std::string n(int v) { return std::to_string(v); }
std::string at(point p) { return n(p.x) + " " + n(p.y); }

std::string click(point p, int wait_ms) {
    return "move " + at(p) + "\ndown " + at(p) + "\nup " + at(p) + "\nwait " + n(wait_ms) + "\n";
}

// The stop halfway gives the drag a move between press and end: from (10, 20) to (31, 40) it
// passes (20, 30), halves being cut.
std::string drag(point a, point b) {
    return "move " + at(a) + "\ndown " + at(a) + "\nmove " + at(point{(a.x + b.x) / 2, (a.y + b.y) / 2}) + "\nmove " +
           at(b) + "\nup " + at(b) + "\nwait 100\n";
}

std::string ctrl_key(const char* key) {
    return std::string("key CONTROL\nkey ") + key + "\nkeyup " + key + "\nkeyup CONTROL\nwait 100\n";
}

// The part searched runs from within to the end of the text, so the first match after it counts,
// even in a later object.
int number_in(const std::string& json, const std::string& within, const std::string& name) {
    const size_t from = within.empty() ? 0 : json.find("\"" + within + "\"");
    if (from == std::string::npos) return -99999;
    text_match m;
    const std::string rest = json.substr(from);
    if (!text_search(rest, m, "\"" + name + "\": (-?\\d+)")) return -99999;
    return std::stoi(m[1]);
}

rect selection_rect_in(const std::string& json) {
    text_match m;
    rect r;
    if (text_search(json, m, "\"selection_rect\": \\[(-?\\d+), (-?\\d+), (-?\\d+), (-?\\d+)\\]"))
        r = rect{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return r;
}

namespace {

// The centre of the board's button of a row in the dump's "groups" or "items" list.
point button_centre(const std::string& json, const char* list, int row) {
    const size_t from = json.find(std::string("\"") + list + "\": [");
    if (from == std::string::npos) return {-1, -1};
    text_match m;
    const std::string rest = json.substr(from);
    // The comma after the row number keeps row 1 from matching row 10. A button at x 10 with width
    // 37 has its centre at 10 + 18 = 28.
    const std::string one("\\{\"row\": " + n(row) +
                          ", \"x\": (-?\\d+), \"y\": (-?\\d+), \"width\": (\\d+), \"height\": (\\d+)");
    if (!text_search(rest, m, one)) return {-1, -1};
    return {std::stoi(m[1]) + std::stoi(m[3]) / 2, std::stoi(m[2]) + std::stoi(m[4]) / 2};
}

// The corner of a panel's body in the dump's "bodies".
point body_corner(const std::string& json, int id) {
    text_match m;
    if (!text_search(json, m,
                     std::string("\\{\"id\": " + n(id) + ", \"state\": -?\\d+, \"x\": (-?\\d+), \"y\": (-?\\d+)")))
        return {-1, -1};
    return {std::stoi(m[1]), std::stoi(m[2])};
}

// Holds positions only once layout_found is true. Both outlive the fixture object, which
// googletest makes anew for each test.
layout found_layout;
bool layout_found = false;

// Every point of a layout, in one order, for the run's cache.
std::vector<point*> points_of(layout& l) {
    // Writing and reading both follow this order, 3 + 9 + 5 + 4 = 21 points. A point added to
    // layout must be added here too, or it is lost on the way through the cache.
    std::vector<point*> all{&l.group_select, &l.group_transform, &l.offset};
    for (point& p : l.items_select) all.push_back(&p);
    for (point& p : l.items_transform) all.push_back(&p);
    for (point& p : l.kind) all.push_back(&p);
    return all;
}

std::string layout_text(layout l) {
    std::ostringstream out;
    for (const point* p : points_of(l)) out << p->x << ' ' << p->y << '\n';
    return out.str() + "end\n";
}

// False when the text is not a whole layout.
bool read_layout(const std::string& text, layout* l) {
    // Filled apart from *l, so that a text which breaks off leaves the caller's layout untouched.
    // Empty text fails at the first number.
    layout read{};
    std::istringstream in(text);
    for (point* p : points_of(read))
        if (!(in >> p->x >> p->y)) return false;
    // The end word shows that the last number is whole and that no further points follow.
    std::string end;
    if (!(in >> end) || end != "end") return false;
    *l = read;
    return true;
}

} // namespace

void selection_probe::SetUp() {
    // The wand test clicks (60, 240) in the rectangle drawn from (20, 200) to (120, 280). With
    // both edges it has 101 x 81 = 8181 pixels, just above the 8000 that test demands.
    picture = folder.file("pic.png");
    // Flat areas for the wand, a gradient and a disc to see transforms by.
    ASSERT_EQ(run_command("convert -size " + n(doc_w) + "x" + n(doc_h) +
                          " gradient:'#e03020'-'#2040d0' -fill '#3050c0' -draw 'rectangle 20,200 120,280' "
                          "-fill '#f0d020' -draw 'circle 200,150 250,150' -fill '#20a040' -draw 'rectangle 300,20 380,90' "
                          "-depth 8 'PNG24:" +
                          picture + "'"),
              0);
}

std::string selection_probe::bin(const char* name) const { return build_dir() + "/bin/" + name; }

// A failed ASSERT leaves only this function, so callers check HasFatalFailure before they use the
// run's files. The body must end in a newline, or quit would join its last line.
void selection_probe::run(const std::string& name, const std::string& body) {
    const std::string script = folder.file(name + ".txt");
    write_file(script, "wait 300\ndrop " + picture + "\nwait 1500\n" + body + "quit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(folder) + "'" + bin("moxprobe") + "' --screen " + n(screen_w) + "x" +
                              n(screen_h) + " '" + script + "'",
                          &out),
              0)
        << out;
}

void selection_probe::discover() {
    const std::string cache_key = "selection_board_" + n(screen_w) + "x" + n(screen_h);
    if (!layout_found) layout_found = read_layout(run_cache_read(cache_key), &found_layout);
    if (layout_found) {
        where = found_layout;
        return;
    }
    run("find0", "dump " + folder.file("find0.json") + "\n");
    if (HasFatalFailure()) return;
    const std::string d0 = read_file(folder.file("find0.json"));
    where.group_select = button_centre(d0, "groups", 2);
    where.group_transform = button_centre(d0, "groups", 3);
    ASSERT_GE(where.group_select.x, 0) << d0;
    ASSERT_GE(where.group_transform.x, 0) << d0;
    where.offset = point{number_in(d0, "view", "scroll_x"), number_in(d0, "view", "scroll_y")};
    // view only adds the offset, which is right only for an unscaled, unturned document.
    ASSERT_EQ(number_in(d0, "view", "zoom"), 1);
    ASSERT_EQ(number_in(d0, "view", "rotation"), 0);
    run("find1", click(where.group_select, 1200) + "dump " + folder.file("find1.json") + "\n");
    if (HasFatalFailure()) return;
    const std::string d1 = read_file(folder.file("find1.json"));
    for (int i = 0; i < 9; ++i) {
        where.items_select[i] = button_centre(d1, "items", i);
        ASSERT_GE(where.items_select[i].x, 0) << i << d1;
    }
    // Each run starts the program afresh, so the group is opened again here. The first dump shows
    // the rectangle page, the second the transform group's items.
    run("find2", click(where.group_select, 1200) + click(where.items_select[1], 1000) + "dump " +
                     folder.file("find2.json") + "\n" + click(where.group_transform, 1200) + "dump " +
                     folder.file("find3.json") + "\n");
    if (HasFatalFailure()) return;
    // The mode buttons' places on the leaf page (36 x 36 frames).
    const point leaf = body_corner(read_file(folder.file("find2.json")), 6);
    ASSERT_GE(leaf.x, 0);
    const point kind_at[4] = {{120, 13}, {113, 49}, {240, 13}, {240, 50}};
    // Half of 36 is 18, so the first button's centre lies at leaf + (138, 31).
    for (int k = 0; k < 4; ++k) where.kind[k] = point{leaf.x + kind_at[k].x + 18, leaf.y + kind_at[k].y + 18};
    const std::string d3 = read_file(folder.file("find3.json"));
    for (int i = 0; i < 5; ++i) {
        where.items_transform[i] = button_centre(d3, "items", i);
        ASSERT_GE(where.items_transform[i].x, 0) << i << d3;
    }
    // Reached only when every check above has passed, so a failed search is not kept and the next
    // test searches again.
    found_layout = where;
    layout_found = true;
    run_cache_write(cache_key, layout_text(where));
}

std::string selection_probe::select_rectangle(int left, int top, int right, int bottom) const {
    return click(where.group_select, 1200) + click(where.items_select[1], 600) + click(where.kind[0]) +
           drag(view(left, top), view(right, bottom));
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value. Without alpha,
// gray gives 400 x 300 = 120000 bytes for a picture of the document's size.
std::string selection_probe::raw(const std::string& png, const char* format) {
    const std::string out = png + "." + format + ".raw";
    EXPECT_EQ(run_command("convert '" + png + "' -alpha off -depth 8 " + std::string(format) + ":'" + out + "'"), 0);
    return read_file(out);
}

} // namespace selection_probe_support

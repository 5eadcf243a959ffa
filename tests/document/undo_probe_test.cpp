// Every kind of change a user makes, made through the running program (moxprobe on the
// headless backend) on a large document, undone with Ctrl+Z and redone with Ctrl+Y, twice: the
// layer stack after each undo is byte for byte the stack before the change, after each redo
// the stack after it (moxprobe's stack: every layer's planes, painted box, thumbnail and
// attributes), and the selection follows alike. One program run a change; the rows are tests of
// their own so that ctest's shards share them.
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "tests/panels/paint_probe.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// 1000 x 640: sixteen by ten of undo's 64-pixel tiles, shown whole at zoom 1 on the screen.
constexpr int doc_w = 1000, doc_h = 640;
constexpr int fill_group = 1, transform_group = 3, draw_group = 4, text_group = 5, stamp_group = 6, effect_group = 7;

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string click(int x, int y) {
    return "move " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\nwait 600\n";
}
std::string click(probe_point p) { return click(p.x, p.y); }
std::string chord(const char* modifier, const char* key) {
    return std::string("key ") + modifier + "\nkey " + key + "\nkeyup " + key + "\nkeyup " + modifier + "\nwait 300\n";
}
std::string ctrl(const char* key) { return chord("CONTROL", key); }

// Where things are on a 1280 x 800 screen (as the panels' own probe tests find them): the pen
// group's button and its body's items, the layer panel's buttons and cards, the macro panel's
// buttons, the adjustment tab with its groups, items and the leaf's rollers and OK.
constexpr int pen_group_x = 143, pen_group_y = 721;
constexpr int pen_items[13][2] = {{8, 44},   {44, 44}, {8, 80},   {44, 80}, {8, 116}, {44, 116}, {8, 152},
                                  {44, 152}, {8, 188}, {44, 224}, {8, 224}, {8, 260}, {44, 188}};
std::string pen_page(int item) {
    return click(pen_group_x, pen_group_y) + click(-2 + pen_items[item][0] + 17, 236 + pen_items[item][1] + 17);
}
constexpr int layers_x = 1135, layers_y = 74;
const probe_point layer_add{layers_x + 21, layers_y + 221}, layer_delete{layers_x + 48, layers_y + 221},
    layer_merge{layers_x + 48, layers_y + 249}, layer_clone{layers_x + 21, layers_y + 249},
    layer_up{layers_x + 102, layers_y + 221}, layer_down{layers_x + 75, layers_y + 221};
probe_point layer_card(int slot) { return {layers_x + 96, layers_y + 175 - 32 * slot + 12}; }
constexpr int macro_x = 1280 - 144, macro_y = 800 - 415;
const probe_point macro_play{macro_x + 41, macro_y + 140}, macro_record{macro_x + 76, macro_y + 140},
    macro_stop{macro_x + 113, macro_y + 140};
constexpr int leaf_x = 255, leaf_y = 710;
const probe_point adjust_ok{leaf_x + 380 + 22, leaf_y + 30 + 13};
std::string adjust_tab() { return click(67, 718); }
std::string adjust_item(int item) { return click(6 + 36 * (item % 2) + 17, 280 + 36 * (item / 2) + 17); }
std::string filter_group() { return click(111, 681); }
std::string filter_item(int item) { return click(24 + 17, 280 + 40 * item + 17); }
constexpr int rest_x = 1200, rest_y = 780;

// Pen samples 12 ms apart along a wave with the pressure rising and falling, then the pen lifted.
std::string pen_wave(probe_point from, probe_point to, int amplitude) {
    std::string s;
    const int n = 30;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        char line[96];
        std::snprintf(line, sizeof line, "pen %d %d %.3f\nwait 12\n", from.x + int((to.x - from.x) * t),
                      from.y + int((to.y - from.y) * t) + int(amplitude * std::sin(t * 6.283)),
                      0.2 + 0.8 * std::sin(t * 3.1416));
        s += line;
    }
    return s + "pen " + at(to.x, to.y) + " 0\nwait 12\n";
}

std::string drag(probe_point from, probe_point to) {
    std::string s = "move " + at(from.x, from.y) + "\ndown " + at(from.x, from.y) + "\n";
    for (int i = 1; i <= 6; ++i)
        s += "move " + at(from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6) + "\nwait 12\n";
    return s + "up " + at(to.x, to.y) + "\nwait 600\n";
}

// The document: a photo-like bottom layer; over it a layer with alpha whose painted part holds
// every alpha from transparent to opaque, colours under its transparent pixels too (bytes a
// careless undo would lose without a visible sign); on top diagonal stripes half transparent.
// The middle layer is current.
std::string make_document(const temp_folder& t) {
    const std::string path = t.file("large.mox");
    mox_file doc;
    EXPECT_EQ(doc.init(), 1);
    EXPECT_EQ(doc.new_document(doc_w, doc_h), 1);
    doc.data->add_layer(true);
    doc.data->add_layer(true);
    auto paint = [&](int index, auto pixel) {
        layer_bitmap* b = doc.data->layer_bitmap(index);
        for (int y = 0; y < doc_h; ++y)
            for (int x = 0; x < doc_w; ++x) {
                BYTE* p = dib_pixel_ptr(b->image, x, y);
                BYTE alpha = 255;
                pixel(x, y, p, &alpha);
                if (b->alpha) *dib_pixel_ptr(b->alpha, x, y) = alpha;
            }
        layer_bitmap_compute_painted_box(b);
        layer_bitmap_update_thumbnail(b);
    };
    paint(0, [](int x, int y, BYTE* p, BYTE*) {
        p[0] = BYTE((x + 2 * y) % 256), p[1] = BYTE(y * 255 / doc_h), p[2] = BYTE(x * 255 / doc_w);
    });
    paint(1, [](int x, int y, BYTE* p, BYTE* a) {
        p[0] = BYTE(x * 3), p[1] = BYTE(y * 5), p[2] = BYTE(x + 2 * y);
        const bool inside = x >= 150 && x < 850 && y >= 90 && y < 550;
        *a = inside && (x / 7 + y / 5) % 6 != 0 ? BYTE((x + y) % 255 + 1) : 0;
    });
    paint(2, [](int x, int y, BYTE* p, BYTE* a) {
        const bool stripe = (x + y) / 40 % 3 == 0;
        p[0] = stripe ? 40 : BYTE(y), p[1] = BYTE(x), p[2] = stripe ? 210 : 0;
        *a = stripe ? 140 : 0;
    });
    doc.data->current = 1;
    EXPECT_EQ(doc.save(path.c_str()), 1) << doc.last_error();
    return path;
}

struct change_row {
    const char* name;
    // What the change needs first (a tool open, a selection) and the change itself.
    std::string (*setup)(paint_probe& p, const probe_point& origin);
    std::string (*change)(paint_probe& p, const probe_point& origin);
};

probe_point doc_point(const probe_point& origin, int x, int y) { return {origin.x + x, origin.y + y}; }

std::string nothing(paint_probe&, const probe_point&) { return ""; }
std::string select_all(paint_probe&, const probe_point&) { return ctrl("A"); }
// The centre of the first item button of a group's page, from the program's own dump.
probe_point first_item(paint_probe& p, int group) {
    const std::string json = p.file("items.json");
    if (!p.run(p.open_tool(group, -1) + "dump " + json + "\nquit\n", "")) return {};
    text_match m;
    const std::string dump = read_file(json);
    const std::string first(
        "\"items\": \\[\\{\"row\": 0, \"x\": (-?\\d+), \"y\": (-?\\d+), \"width\": (\\d+), \"height\": (\\d+)\\}");
    EXPECT_TRUE(text_search(dump, m, first)) << dump;
    if (m.empty()) return {};
    return {std::stoi(m[1]) + std::stoi(m[3]) / 2, std::stoi(m[2]) + std::stoi(m[4]) / 2};
}

std::string wave(const probe_point& o) { return pen_wave(doc_point(o, 120, 300), doc_point(o, 880, 360), 120); }

const change_row change_rows[] = {
    {"textured_tip_pen", [](paint_probe&, const probe_point&) { return pen_page(0); },
     [](paint_probe&, const probe_point& o) { return wave(o); }},
    {"raster_brush_pen", [](paint_probe&, const probe_point&) { return pen_page(1); },
     [](paint_probe&, const probe_point& o) { return wave(o); }},
    {"bitmap_tip_pen", [](paint_probe&, const probe_point&) { return pen_page(8); },
     [](paint_probe&, const probe_point& o) { return wave(o); }},
    {"eraser", [](paint_probe&, const probe_point&) { return pen_page(9); },
     [](paint_probe&, const probe_point& o) { return wave(o); }},
    {"clone_brush", [](paint_probe&, const probe_point& o) { return pen_page(10) + click(doc_point(o, 300, 150)); },
     [](paint_probe&, const probe_point& o) { return wave(o); }},
    {"flood_fill", [](paint_probe& p, const probe_point&) { return p.open_tool(fill_group, 1); },
     [](paint_probe&, const probe_point& o) { return click(doc_point(o, 500, 320)); }},
    {"gradient_fill", [](paint_probe& p, const probe_point&) { return p.open_tool(fill_group, 4); },
     [](paint_probe&, const probe_point& o) { return drag(doc_point(o, 200, 200), doc_point(o, 800, 420)); }},
    // The lens bends a layer without alpha: the bottom one is chosen first.
    {"lens_effect",
     [](paint_probe& p, const probe_point&) { return click(layer_card(0)) + p.open_tool(effect_group, 1); },
     [](paint_probe&, const probe_point& o) { return click(doc_point(o, 500, 320)); }},
    {"light_effect", [](paint_probe& p, const probe_point&) { return p.open_tool(effect_group, 4); },
     [](paint_probe&, const probe_point& o) { return click(doc_point(o, 430, 280)); }},
    {"ellipse_shape", [](paint_probe& p, const probe_point&) { return p.open_tool(draw_group, 2); },
     [](paint_probe&, const probe_point& o) { return drag(doc_point(o, 260, 180), doc_point(o, 740, 470)); }},
    {"text", [](paint_probe& p, const probe_point&) { return p.open_tool(text_group, -1); },
     [](paint_probe&, const probe_point& o) {
         return click(doc_point(o, 300, 250)) + "char Mox 画\nwait 100\n" + click(doc_point(o, 700, 560)) + "wait 100\n";
     }},
    {"character_stamp", [](paint_probe& p, const probe_point&) { return p.open_tool(stamp_group, 0); },
     [](paint_probe&, const probe_point& o) { return click(doc_point(o, 480, 300)) + "wait 3000\n"; }},
    {"soften_filter", [](paint_probe&, const probe_point&) { return adjust_tab() + filter_group() + filter_item(0); },
     [](paint_probe&, const probe_point&) { return click(leaf_x + 187 + 40, leaf_y + 50) + click(adjust_ok); }},
    {"hue_adjustment", [](paint_probe&, const probe_point&) { return adjust_tab() + adjust_item(0); },
     [](paint_probe&, const probe_point&) {
         return click(leaf_x + 196 + 86, leaf_y + 25) + click(leaf_x + 196 + 30, leaf_y + 49) +
                click(leaf_x + 196 + 100, leaf_y + 73) + click(adjust_ok);
     }},
    {"invert_adjustment", [](paint_probe&, const probe_point&) { return adjust_tab(); },
     [](paint_probe&, const probe_point&) { return adjust_item(7); }},
    // The layer's content selected, floated by opening the move page, its centre handle
    // dragged, Return commits.
    {"transform", [](paint_probe& p, const probe_point&) { return ctrl("A") + p.open_tool(transform_group, -1); },
     [](paint_probe& p, const probe_point& o) {
         return click(first_item(p, transform_group)) + "wait 1000\n" +
                drag(doc_point(o, 500, 320), doc_point(o, 537, 299)) + "key RETURN\nkeyup RETURN\nwait 600\n";
     }},
    {"paste", [](paint_probe&, const probe_point&) { return ctrl("A") + ctrl("C"); },
     [](paint_probe&, const probe_point&) {
         return ctrl("V") + "move 640 400\ndown 640 400\nmove 660 410\nmove 690 430\nwait 50\nup 690 430\nwait 50\n" +
                "key RETURN\nkeyup RETURN\nwait 300\n";
     }},
    {"picture_placed",
     [](paint_probe& p, const probe_point&) {
         const std::string png = p.file("placed.png");
         EXPECT_EQ(run_command("convert -size 300x200 gradient:'#ff8000-#0040ff' PNG24:'" + png + "'"), 0);
         return "clip-image " + png + "\n";
     },
     [](paint_probe&, const probe_point&) { return chord("SHIFT", "V"); }},
    {"cut", select_all, [](paint_probe&, const probe_point&) { return ctrl("X"); }},
    {"fill_selection", select_all, [](paint_probe&, const probe_point&) { return ctrl("DELETE"); }},
    {"selection_change", nothing, [](paint_probe&, const probe_point&) { return ctrl("A"); }},
    {"selection_inverted", select_all, [](paint_probe&, const probe_point&) { return ctrl("I"); }},
    {"macro_replay",
     [](paint_probe&, const probe_point& o) {
         return click(macro_record) + pen_page(1) + pen_wave(doc_point(o, 150, 500), doc_point(o, 850, 140), 60) +
                click(macro_stop);
     },
     [](paint_probe&, const probe_point&) { return click(macro_play) + "move " + at(rest_x, rest_y) + "\nwait 3000\n"; }},
    {"layer_added", nothing, [](paint_probe&, const probe_point&) { return click(layer_add); }},
    {"layer_deleted", nothing, [](paint_probe&, const probe_point&) { return click(layer_delete); }},
    {"layer_moved_up", nothing, [](paint_probe&, const probe_point&) { return click(layer_up); }},
    {"layer_moved_down", [](paint_probe&, const probe_point&) { return click(layer_card(2)); },
     [](paint_probe&, const probe_point&) { return click(layer_down); }},
    {"layer_merged_down", nothing, [](paint_probe&, const probe_point&) { return click(layer_merge); }},
    {"layer_cloned", nothing, [](paint_probe&, const probe_point&) { return click(layer_clone); }},
    {"canvas_size", nothing,
     [](paint_probe&, const probe_point&) { return ctrl("M") + "char 900\nkey TAB\nchar 700\nkey RETURN\nwait 600\n"; }},
};

class undo_probe : public ::testing::TestWithParam<change_row> {};

std::string row_name(const ::testing::TestParamInfo<change_row>& i) { return i.param.name; }

TEST_P(undo_probe, undo_and_redo_give_back_the_layer_stack_byte_for_byte) {
    const change_row& row = GetParam();
    paint_probe p;
    const std::string doc = make_document(p.t);
    const probe_point origin{(1280 - doc_w) / 2, (800 - doc_h) / 2};
    auto capture = [&](const std::string& name) {
        return "move " + at(rest_x, rest_y) + "\nwait 300\nstack " + p.file(name + ".stack") + "\nselection " +
               p.file(name + ".png") + "\ndump " + p.file(name + ".json") + "\n";
    };
    std::string s = "wait 1000\n" + row.setup(p, origin) + capture("before") + row.change(p, origin) + capture("after");
    for (const char* round : {"1", "2"})
        s += ctrl("Z") + capture(std::string("undone") + round) + ctrl("Y") + capture(std::string("redone") + round);
    ASSERT_TRUE(p.run(s + "quit\n", doc));

    const std::string before = read_file(p.file("before.stack")), after = read_file(p.file("after.stack"));
    const std::string selected = read_file(p.file("before.png")), selected_after = read_file(p.file("after.png"));
    ASSERT_GT(before.size(), size_t(doc_w) * doc_h * 4);
    // The change did change something (and the view shows the document at zoom 1 where the
    // clicks were aimed: its origin is as expected).
    EXPECT_TRUE(before != after || selected != selected_after) << "nothing changed";
    const std::string state = read_file(p.file("before.json"));
    EXPECT_NE(state.find("\"scroll_x\": " + std::to_string(origin.x) + ", \"scroll_y\": " + std::to_string(origin.y)),
              std::string::npos);
    for (const char* round : {"1", "2"}) {
        SCOPED_TRACE(std::string("round ") + round);
        EXPECT_TRUE(read_file(p.file(std::string("undone") + round + ".stack")) == before) << "undo";
        EXPECT_TRUE(read_file(p.file(std::string("redone") + round + ".stack")) == after) << "redo";
        EXPECT_TRUE(read_file(p.file(std::string("undone") + round + ".png")) == selected) << "undo, selection";
        EXPECT_TRUE(read_file(p.file(std::string("redone") + round + ".png")) == selected_after) << "redo, selection";
    }
}

INSTANTIATE_TEST_SUITE_P(changes, undo_probe, ::testing::ValuesIn(change_rows), row_name);

} // namespace

// The layer panel in the running program, driven by moxprobe with clicks and keys: each step's
// dump agrees with what the step did (names given through the layer-name dialog among them),
// and the document saved at the end reads back with moxtool with the same layers.
#include "tests/support/screen_pixels.h"
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string tool(const char* name) { return build_dir() + "/bin/" + name; }

// Where things are on a 1280 x 800 screen: the layer panel's body has its corner at (1135, 74).
constexpr int body_x = 1135, body_y = 74;
struct point {
    int x, y;
};
// The button centres (24 x 24 buttons at the panel's places).
constexpr point add{body_x + 9 + 12, body_y + 209 + 12}, remove{body_x + 36 + 12, body_y + 209 + 12},
    merge{body_x + 36 + 12, body_y + 237 + 12}, clone{body_x + 9 + 12, body_y + 237 + 12},
    up{body_x + 90 + 12, body_y + 209 + 12}, down{body_x + 63 + 12, body_y + 209 + 12};
// The eye of slot s (14 x 12, 16 left of the card and 8 down).
point eye(int slot) { return point{body_x + 36 - 16 + 7, body_y + 175 - 32 * slot + 8 + 6}; }

// The card of slot s: a press on the current layer's card asks for its name.
point card(int slot) { return point{body_x + 36 + 60, body_y + 175 - 32 * slot + 12}; }

// The layer-name dialog in the middle of the screen: its OK and Cancel buttons.
constexpr point name_ok{748, 368}, name_cancel{783, 368};

std::string click(point p) {
    return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\ndown " + std::to_string(p.x) + " " +
           std::to_string(p.y) + "\nup " + std::to_string(p.x) + " " + std::to_string(p.y) + "\nwait 600\n";
}

// The value of a field of the dump's "layer_panel" or "document_state" as text.
std::string field(const std::string& json, const std::string& object, const std::string& name) {
    const size_t at = json.find("\"" + object + "\": ");
    if (at == std::string::npos) return "";
    const size_t key = json.find("\"" + name + "\": ", at);
    if (key == std::string::npos) return "";
    size_t start = key + name.size() + 4, end = start;
    int depth = 0;
    while (end < json.size()) {
        const char c = json[end];
        if (c == '[' || c == '{') ++depth;
        if (c == ']' || c == '}') {
            if (depth == 0) break;
            --depth;
        }
        if (c == ',' && depth == 0) break;
        ++end;
    }
    return json.substr(start, end - start);
}

struct slot {
    int layer, visible;
    double opacity;
    bool current;
    std::string name;
};

std::vector<slot> slots_of(const std::string& json) {
    std::vector<slot> out;
    const std::string list = field(json, "layer_panel", "slots");
    const std::string one(
        R"re(\{"slot": \d+, "layer": (\d+), "name": "([^"]*)", "visible": (\d), "opacity": ([0-9.]+), "current": (true|false)\})re");
    for (const text_match& m : text_search_all(list, one))
        out.push_back({std::stoi(m[1]), std::stoi(m[3]), std::stod(m[4]), m[5] == "true", m[2]});
    return out;
}

// The document as moxtool reads it back agrees with the layer panel's slots: the count, the
// current layer, and each layer's visibility, opacity and stored name.
void expect_file_agrees(const std::string& doc, const std::string& dump) {
    const std::vector<slot> panel = slots_of(dump);
    std::string info;
    ASSERT_EQ(run_command(tool("moxtool") + " mox info " + doc, &info), 0) << info;
    EXPECT_NE(info.find("layers " + std::to_string(panel.size()) + "\n"), std::string::npos) << info;
    int current = -1;
    for (const slot& s : panel) current = s.current ? s.layer : current;
    EXPECT_NE(info.find("current layer " + std::to_string(current) + "\n"), std::string::npos) << info;
    const std::string layer_line(R"re(layer (\d+): visible (\d), opacity ([0-9.]+), name "([^"]*)")re");
    size_t n = 0;
    const std::vector<text_match> lines = text_search_all(info, layer_line);
    for (auto it = lines.begin(), end = lines.end(); it != end; ++it, ++n) {
        ASSERT_LT(n, panel.size());
        EXPECT_EQ(std::stoi((*it)[2]), panel[n].visible) << n;
        EXPECT_NEAR(std::stod((*it)[3]), panel[n].opacity, 0.001) << n;
        // A document whose layers all keep their default names stores none (they are given
        // again on opening); a name of the file is the panel's.
        if ((*it)[4].length() > 0) {
            EXPECT_EQ((*it)[4], panel[n].name) << n;
        }
    }
    EXPECT_EQ(n, panel.size());
}

TEST(layer_probe, clicks_and_keys_on_the_layer_panel_agree_with_the_document_and_its_file) {
    temp_folder folder;
    const std::string doc = folder.file("layers.mox");
    ASSERT_EQ(run_command(tool("moxtool") + " mox new 400 300 " + doc), 0);
    std::string script = "wait 500\ndump " + folder.file("d0.json") + "\n";
    struct step {
        std::string actions;
        int layers, current;
    };
    const std::vector<step> steps = {
        {click(add), 2, 1},
        {click(add), 3, 2},
        {click(clone), 4, 3},
        {click(down), 4, 2},
        {click(up), 4, 3},
        {click(eye(3)), 4, 3},                                            // hides layer 3
        {"key MENU\nkey 0xDD\nkeyup 0xDD\nkeyup MENU\nwait 100\n", 4, 0}, // Alt+] wraps to the bottom
        {"key MENU\nkey 0xDB\nkeyup 0xDB\nkeyup MENU\nwait 100\n", 4, 3}, // Alt+[ wraps to the top
        {click(remove), 3, 2},
        {click(merge), 2, 1},
    };
    for (size_t i = 0; i < steps.size(); ++i)
        script += steps[i].actions + "dump " + folder.file("d" + std::to_string(i + 1) + ".json") + "\n";
    // The steps work on a copy of the document, saved at the end.
    const std::string steps_doc = folder.file("steps.mox");
    ASSERT_EQ(run_command("cp '" + doc + "' '" + steps_doc + "'"), 0);
    write_file(folder.file("steps.txt"), script + "key CONTROL\nkey S\nkeyup S\nkeyup CONTROL\nwait 100\nquit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(folder) + tool("moxprobe") + " --screen 1280x800 " + folder.file("steps.txt") +
                              " " + steps_doc,
                          &out),
              0)
        << out;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string json = read_file(folder.file("d" + std::to_string(i + 1) + ".json"));
        EXPECT_EQ(field(json, "document_state", "layers"), std::to_string(steps[i].layers));
        EXPECT_EQ(field(json, "document_state", "current_layer"), std::to_string(steps[i].current));
        const std::vector<slot> shown = slots_of(json);
        ASSERT_EQ(int(shown.size()), steps[i].layers);
        for (size_t s = 0; s < shown.size(); ++s) {
            EXPECT_EQ(shown[s].layer, int(s));
            EXPECT_EQ(shown[s].current, int(s) == steps[i].current);
        }
    }
    // After the eye: layer 3 hidden.
    EXPECT_EQ(slots_of(read_file(folder.file("d6.json")))[3].visible, 0);
    expect_file_agrees(steps_doc, read_file(folder.file("d10.json")));

    // A second run: names, the opacity roller and the eye, then Ctrl+S; the file agrees.
    const std::string last = read_file(folder.file("d10.json"));
    const std::string thumb = field(last, "layer_panel", "opacity_thumb");
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(thumb.c_str(), "[%d, %d, %d, %d]", &l, &t, &r, &b), 4) << thumb;
    const int tx = (l + r) / 2, ty = (t + b) / 2;
    // Names through the layer-name dialog: typed and confirmed, typed and cancelled, and a
    // confirmed name taken back with Ctrl+Z.
    auto rename = [&](const std::string& typed, point answer) {
        std::string keys = click(card(1)) + "key END\nkeyup END\n";
        for (int i = 0; i < 30; ++i) keys += "key BACK\nkeyup BACK\n";
        return keys + "char " + typed + "\nwait 100\n" + click(answer);
    };
    std::string save = "wait 500\n" + click(add) + rename("Sky", name_ok) + "dump " + folder.file("named.json") + "\n" +
                       rename("Zzz", name_cancel) + "dump " + folder.file("cancelled.json") + "\n" +
                       rename("Sea", name_ok) + "dump " + folder.file("renamed.json") + "\n" +
                       "key CONTROL\nkey Z\nkeyup Z\nkeyup CONTROL\nwait 100\ndump " + folder.file("undone.json") +
                       "\n" + "move " + std::to_string(tx) + " " + std::to_string(ty) + "\ndown " + std::to_string(tx) +
                       " " + std::to_string(ty) + "\nmove " + std::to_string(tx - 50) + " " + std::to_string(ty) +
                       "\nup " + std::to_string(tx - 50) + " " + std::to_string(ty) + "\nwait 600\n" + click(eye(0)) +
                       "key CONTROL\nkey S\nkeyup S\nkeyup CONTROL\nwait 100\ndump " + folder.file("saved.json") +
                       "\nquit\n";
    write_file(folder.file("save.txt"), save);
    ASSERT_EQ(run_command(private_world(folder) + tool("moxprobe") + " --screen 1280x800 " + folder.file("save.txt") +
                              " " + doc,
                          &out),
              0)
        << out;
    const struct {
        const char* dump;
        const char* name;
    } names[] = {{"named.json", "Sky"}, {"cancelled.json", "Sky"}, {"renamed.json", "Sea"}, {"undone.json", "Sky"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.dump);
        const std::vector<slot> shown = slots_of(read_file(folder.file(n.dump)));
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].name, n.name);
        EXPECT_TRUE(shown[1].current);
    }
    EXPECT_EQ(field(read_file(folder.file("named.json")), "document_state", "modified"), "1");
    const std::string saved = read_file(folder.file("saved.json"));
    EXPECT_EQ(field(saved, "document_state", "modified"), "0");
    const std::vector<slot> panel = slots_of(saved);
    ASSERT_EQ(panel.size(), 2u);
    EXPECT_LT(panel[1].opacity, 0.8);
    EXPECT_EQ(panel[0].visible, 0);
    EXPECT_EQ(panel[1].name, "Sky");
    EXPECT_TRUE(panel[1].current);
    expect_file_agrees(doc, saved);
}

TEST(layer_probe, at_twenty_layers_add_and_clone_are_disabled) {
    temp_folder folder;
    const std::string doc = folder.file("many.mox");
    ASSERT_EQ(run_command(tool("moxtool") + " mox new 200 100 " + doc), 0);
    std::string script = "wait 500\n";
    for (int i = 0; i < 22; ++i) script += click(add);
    script += "dump " + folder.file("full.json") + "\nquit\n";
    write_file(folder.file("full.txt"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(folder) + tool("moxprobe") + " --screen 1280x800 " + folder.file("full.txt") +
                              " " + doc,
                          &out),
              0)
        << out;
    const std::string json = read_file(folder.file("full.json"));
    EXPECT_EQ(field(json, "document_state", "layers"), "20");
    const std::string buttons = field(json, "layer_panel", "buttons");
    int state[9] = {};
    ASSERT_EQ(std::sscanf(buttons.c_str(), "[%d, %d, %d, %d, %d, %d, %d, %d, %d]", &state[0], &state[1], &state[2],
                          &state[3], &state[4], &state[5], &state[6], &state[7], &state[8]),
              9)
        << buttons;
    EXPECT_EQ(state[0], 5); // add
    EXPECT_EQ(state[3], 5); // clone
    EXPECT_EQ(state[1], 0); // delete
    // Five slots show the top five layers.
    const std::vector<slot> shown = slots_of(json);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].layer, 15);
    EXPECT_TRUE(shown[4].current);
}

} // namespace

namespace {

// Under Xvfb with the GTK backend: xdotool adds two layers with the layer panel's add button
// and hides the bottom one, which holds the red picture; the screenshots (shown.png before the
// eye's click, layers.png after it, in the test's folder) show three cards, the top one marked
// current, and the red picture gone from the canvas once the bottom layer is hidden.
TEST(layer_window, the_layer_panel_in_a_real_window) {
    temp_folder t;
    const std::string doc = t.file("window.mox");
    ASSERT_EQ(run_command("convert -size 300x200 xc:'#e01010' PNG24:'" + t.file("red.png") + "'"), 0);
    write_file(t.file("make.txt"), "new 300 200\nimport " + t.file("red.png") + "\nsave " + doc + "\n");
    ASSERT_EQ(run_command(tool("moxtool") + " doc run '" + t.file("make.txt") + "'"), 0);
    // A 1920 x 1080 screen: the layer panel's body at (1775, 214).
    const int bx = 1775, by = 214;
    const int add_x = bx + 21, add_y = by + 221;
    const int eye_x = bx + 27, eye_y = by + 175 + 14;
    const int stripe_x = bx + 36 + 92;
    auto stripe_y = [&](int slot) { return std::to_string(by + 175 - 32 * slot + 12); };
    // The script waits for the program rather than for the clock: for the document to be open
    // (the developer log says so), then after each click for the card it expects to be marked.
    write_file(t.file("x.sh"),
               "set -u\n"
               "M='" +
                   tool("moxmain") +
                   "'\n"
                   "LOG='" +
                   t.file("data/mox/TEMP/developer.log") +
                   "'\n"
                   "marked() { # slot's card shows the accent stripe\n"
                   "  for i in $(seq 300); do\n"
                   "    import -window root '" +
                   t.file("poll.png") +
                   "' 2>/dev/null\n"
                   "    v=$(convert '" +
                   t.file("poll.png") + "' -alpha off -format '%[fx:int(255*(p{" + std::to_string(stripe_x) +
                   ",'$1'}.r-p{" + std::to_string(stripe_x) +
                   ",'$1'}.b))]' info: 2>/dev/null)\n"
                   "    [ \"${v:-0}\" -gt 100 ] && return 0; sleep 0.2\n"
                   "  done; echo \"slot $1 never marked\"; return 1\n"
                   "}\n"
                   "MOX_DEVELOPER_LOG=1 \"$M\" '" +
                   doc +
                   "' & first=$!\n"
                   "for i in $(seq 600); do grep -q '^document ' \"$LOG\" 2>/dev/null && break; sleep 0.1; done\n"
                   "marked " +
                   stripe_y(0) +
                   "\n"
                   "xdotool mousemove " +
                   std::to_string(add_x) + " " + std::to_string(add_y) +
                   " click 1\n"
                   "marked " +
                   stripe_y(1) +
                   "\n"
                   "sleep 0.6\n"
                   "xdotool mousemove " +
                   std::to_string(add_x) + " " + std::to_string(add_y) +
                   " click 1\n"
                   "marked " +
                   stripe_y(2) +
                   "\n"
                   "sleep 0.6\n"
                   "xdotool mousemove 900 500\n"
                   "sleep 1\n"
                   "import -window root '" +
                   t.file("shown.png") +
                   "'\n"
                   "xdotool mousemove " +
                   std::to_string(eye_x) + " " + std::to_string(eye_y) +
                   " click 1\n"
                   "sleep 2\n"
                   "xdotool mousemove 900 500\n"
                   "sleep 1\n"
                   "import -window root '" +
                   t.file("layers.png") +
                   "'\n"
                   "\"$M\" -close; echo \"close=$?\"\n"
                   "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                   "wait $first; echo \"exit=$?\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              t.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("close=0"), std::string::npos) << out;
    auto red = [&](int x, int y) {
        std::string value;
        run_command("convert '" + t.file("layers.png") + "' -alpha off -format '%[fx:int(255*p{" + std::to_string(x) +
                        "," + std::to_string(y) + "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," +
                        std::to_string(y) + "}.b)]' info:",
                    &value);
        int r = -1, b = -1;
        std::sscanf(value.c_str(), "%d,%d", &r, &b);
        return r - b; // the accent is strongly red, the paper nearly grey
    };
    // The current layer's card (slot 2) carries the accent stripe at its right edge; the
    // others do not.
    EXPECT_GT(red(stripe_x, by + 175 - 64 + 12), 100);
    EXPECT_LT(red(stripe_x, by + 175 - 32 + 12), 60);
    EXPECT_LT(red(stripe_x, by + 175 + 12), 60);
    // The 300 x 200 document is centred on the screen at (960, 540): red over all of it while
    // the bottom layer shows, and nowhere once it is hidden (the layers above are empty).
    for (const auto& [x, y] : {std::pair<int, int>{960, 540}, {815, 445}, {1105, 445}, {815, 635}, {1105, 635}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(pixel_hex(t.file("shown.png"), x, y), "E01010");
        EXPECT_NE(pixel_hex(t.file("layers.png"), x, y), "E01010");
    }
}

} // namespace

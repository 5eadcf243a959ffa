// The filter and style panels in the running program: the preview above the panel shows the
// effect applied to the preview's own copy of the layer, and OK applies the same effect to the
// whole layer as one undo step; Cancel changes nothing. Both are compared with the effects
// written out in tests/adjust/effect_oracle.py (kernels, sampling lines, noise), applied to the
// unprocessed preview and to the picture the document was made from.
#include "tests/adjust/adjust_probe.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The preview's picture of a 300 x 200 document: 200 x 133 in the middle of its 200 x 150
// picture, which lies at (21, 24) of the frame at (30, -178) of the leaf's body.
constexpr int preview_x = leaf_x + 30 + 21, preview_y = leaf_y - 178 + 24 + 8;
constexpr int preview_w = 200, preview_h = 133;

std::string preview_part(const temp_folder& folder, const std::string& name) {
    const std::string out = folder.file(name + "_preview.png");
    run_command("convert " + folder.file(name + ".png") + " -crop " + std::to_string(preview_w) + "x" +
                std::to_string(preview_h) + "+" + std::to_string(preview_x) + "+" + std::to_string(preview_y) +
                " +repage PNG24:" + out);
    return out;
}

// The effect oracle's NAME ARGS applied `times` times to a picture; the result's path.
std::string oracle_times(const temp_folder& folder, const std::string& in, const std::string& effect, int times,
                         const std::string& out_name) {
    const std::string from = folder.file(out_name + "_in.ppm"), to = folder.file(out_name + ".ppm");
    const std::string result = folder.file(out_name + ".png");
    std::string output;
    EXPECT_EQ(run_command("convert '" + in + "' -depth 8 PPM:'" + from + "' && /usr/bin/python3 '" + source_dir() +
                              "/tests/adjust/effect_oracle.py' " + effect + " '" + from + "' '" + to + "' " +
                              std::to_string(times) + " && convert '" + to + "' PNG24:'" + result + "'",
                          &output),
              0)
        << output;
    return result;
}

struct preview_case {
    const char* name;
    int group; // 1 filters, 2 styles
    int item;
    std::vector<int> clicks;     // x offsets along each roller's track
    std::vector<int> track_left; // body x of each track's left end
    std::vector<int> track_y;
    // The effect oracle's words for the values the dump shows, and how often it runs.
    std::string (*effect)(const std::vector<int>& values);
    int (*times)(const std::vector<int>& values);
    // A scatter draws its own random numbers: its result is checked by where each pixel came from
    // (tests/adjust/scatter_oracle.py), not pixel for pixel.
    bool scatter = false;
};

// Pixels of AFTER that no pixel of BEFORE within the reach (right and below) explains, for a
// scatter of radius 4 run PASSES times; -1 when the script fails. *changed: pixels that differ.
int unexplained_by_scatter(const temp_folder& folder, const std::string& before, const std::string& after, int passes,
                           int* changed) {
    const std::string a = folder.file("scatter_before.ppm"), b = folder.file("scatter_after.ppm");
    std::string out;
    if (run_command("convert '" + before + "' -depth 8 PPM:'" + a + "' && convert '" + after + "' -depth 8 PPM:'" + b +
                        "' && python3 " + source_dir() + "/tests/adjust/scatter_oracle.py '" + a + "' '" + b + "' " +
                        std::to_string(3 * passes),
                    &out) != 0)
        return -1;
    int unexplained = -1;
    if (std::sscanf(out.c_str(), "%d %d", &unexplained, changed) != 2) return -1;
    return unexplained;
}

int once(const std::vector<int>&) { return 1; }
int repeat(const std::vector<int>& v) { return v[0]; }

const preview_case preview_cases[] = {
    {"sharpen", 1, 0, {40}, {187}, {50}, [](const std::vector<int>&) { return std::string("filter 9"); }, repeat},
    {"soften", 1, 1, {20}, {187}, {50}, [](const std::vector<int>&) { return std::string("filter 10"); }, repeat},
    {"motion_blur",
     1,
     2,
     {30, 50},
     {186, 186},
     {36, 67},
     [](const std::vector<int>& v) { return "motion " + std::to_string(v[0]) + " " + std::to_string(v[1]); },
     once},
    {"spin_blur", 1, 3, {20}, {187}, {50}, [](const std::vector<int>& v) { return "spin " + std::to_string(v[0]); }, once},
    {"oil_paint", 2, 1, {30}, {187}, {50}, [](const std::vector<int>&) { return std::string("filter 5"); }, repeat},
    {"scatter", 2, 2, {25}, {187}, {50}, nullptr, repeat, true},
    {"edges", 2, 3, {20}, {187}, {50}, [](const std::vector<int>&) { return std::string("edge 7"); }, repeat},
    {"noise",
     2,
     4,
     {30, 40},
     {297, 297},
     {33, 67},
     [](const std::vector<int>& v) { return "noise 000000 " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " 1"; },
     once},
};

void PrintTo(const preview_case& c, std::ostream* os) { *os << c.name; }

// One test per panel, so that the panels run side by side (ctest's shards) on a busy machine.
class preview_panels : public ::testing::TestWithParam<preview_case> {};

TEST_P(preview_panels, show_the_effect_on_their_copy_and_apply_it_on_ok) {
    const preview_case& c = GetParam();
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    // The soften panel shows the preview's copy unprocessed when it opens.
    std::string script = open_dark_tab() + open_group(1) + click_column_item(0) + shot(folder, "opened");
    if (c.group != 1) script += open_group(c.group);
    script += click_column_item(c.item);
    for (size_t i = 0; i < c.clicks.size(); ++i)
        script += click(leaf_x + c.track_left[i] + c.clicks[i], leaf_y + c.track_y[i]);
    script += "dump " + folder.file("state.json") + "\n" + shot(folder, "preview");
    script += click(ok_x, ok_y) + shot(folder, "ok") + undo() + shot(folder, "undone");
    script += click_column_item(c.item) + click(leaf_x + c.track_left[0] + c.clicks[0], leaf_y + c.track_y[0]);
    script += click(cancel_x, cancel_y) + shot(folder, "cancelled") + "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    const std::vector<int> values = leaf_values(read_file(folder.file("state.json")));
    ASSERT_EQ(values.size(), c.clicks.size());
    for (int v : values) EXPECT_GT(v, 0);
    const std::string original = folder.file("original.png");
    // Nothing changed the layer before OK.
    EXPECT_EQ(differing(document_part(folder, "preview"), original), 0);
    // The preview: the effect on the unprocessed copy the panel opened with.
    const std::string unprocessed = preview_part(folder, "opened");
    const std::string shown = preview_part(folder, "preview");
    EXPECT_GT(differing(unprocessed, shown), 0);
    const std::string ok = document_part(folder, "ok");
    if (c.scatter) {
        // Every pixel of the program's scatter, preview and layer, comes from within the reach
        // of its passes, and most pixels moved.
        for (const auto& [before, after] : {std::pair{unprocessed, shown}, std::pair{original, ok}}) {
            SCOPED_TRACE(after);
            int changed = 0;
            EXPECT_EQ(unexplained_by_scatter(folder, before, after, c.times(values), &changed), 0);
            EXPECT_GT(changed, 1000);
        }
    } else {
        // The preview: the effect on the unprocessed copy; OK: the same effect on the whole layer.
        EXPECT_EQ(differing(oracle_times(folder, unprocessed, c.effect(values), c.times(values), "small"), shown), 0);
        EXPECT_EQ(differing(ok, oracle_times(folder, original, c.effect(values), c.times(values), "full")), 0);
    }
    EXPECT_EQ(differing(document_part(folder, "undone"), original), 0);
    EXPECT_EQ(differing(document_part(folder, "cancelled"), original), 0);
}

INSTANTIATE_TEST_SUITE_P(adjust_probe, preview_panels, ::testing::ValuesIn(preview_cases),
                         [](const ::testing::TestParamInfo<preview_case>& info) {
                             return std::string(info.param.name);
                         });

// The normalised root-mean-square difference of two pictures (ImageMagick's compare).
double rms_difference(const std::string& a, const std::string& b) {
    std::string out;
    run_command("compare -metric RMSE '" + a + "' '" + b + "' null: 2>&1", &out);
    const size_t open = out.find('(');
    return open == std::string::npos ? -1 : std::atof(out.c_str() + open + 1);
}

// The caption of a filter item in a shipped language file.
std::string filter_caption(const char* language, int item) {
    const std::string xml = read_file(build_dir() + "/share/mox/LAN/" + language + "/config.xml");
    const std::string key = "DARK_FILT_BUT" + std::to_string(item) + ">";
    const size_t from = xml.find("<" + key);
    if (from == std::string::npos) return "";
    const size_t start = from + key.size() + 1, end = xml.find("</", start);
    return xml.substr(start, end - start);
}

// The first two filter items, captioned in both languages: what each preview shows lies nearer to
// ImageMagick's sharpening or to its blur of the unprocessed copy, as its caption says.
TEST(adjust_probe, the_first_two_filter_captions_name_what_their_previews_do) {
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    std::string script = open_dark_tab() + open_group(1);
    for (int item = 0; item < 2; ++item) {
        const std::string n = std::to_string(item);
        script += click_column_item(item) + shot(folder, "opened" + n) + click(leaf_x + 187 + 40, leaf_y + 50) +
                  shot(folder, "preview" + n) + click(cancel_x, cancel_y);
    }
    ASSERT_TRUE(run_probe(folder, script + "quit\n", doc));
    for (int item = 0; item < 2; ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        const std::string n = std::to_string(item);
        const std::string unprocessed = preview_part(folder, "opened" + n), shown = preview_part(folder, "preview" + n);
        const std::string sharp = folder.file("sharp" + n + ".png"), soft = folder.file("soft" + n + ".png");
        ASSERT_EQ(run_command("convert '" + unprocessed + "' -sharpen 0x1 PNG24:'" + sharp + "'"), 0);
        ASSERT_EQ(run_command("convert '" + unprocessed + "' -blur 0x1 PNG24:'" + soft + "'"), 0);
        const double to_sharp = rms_difference(shown, sharp), to_soft = rms_difference(shown, soft);
        ASSERT_GE(to_sharp, 0);
        ASSERT_GE(to_soft, 0);
        const bool sharpens = to_sharp < to_soft;
        const std::string enu = filter_caption("enu", item), chs = filter_caption("chs", item);
        EXPECT_EQ(enu, sharpens ? "Sharpen" : "Soften") << to_sharp << " " << to_soft;
        EXPECT_EQ(chs, sharpens ? "锐化" : "柔化") << to_sharp << " " << to_soft;
    }
}

TEST(adjust_probe, the_gradient_map_maps_the_layer_through_its_strip) {
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    // The strip from the foreground (black) to the background colour (white) between start and
    // end: the start roller's thumb dragged right, the end roller's left.
    const int track_x = leaf_x + 45 + 6, track_y = leaf_y + 38;
    // The soften panel shows the preview's copy unprocessed when it opens.
    std::string script = open_dark_tab() + open_group(1) + click_column_item(0) + shot(folder, "raw");
    script += open_group(2) + click_column_item(0);
    script += "move " + std::to_string(track_x) + " " + std::to_string(track_y) + "\ndown " + std::to_string(track_x) +
              " " + std::to_string(track_y) + "\nmove " + std::to_string(track_x + 40) + " " + std::to_string(track_y) +
              "\nup " + std::to_string(track_x + 40) + " " + std::to_string(track_y) + "\nwait 300\n";
    const int end_x = leaf_x + 320 - 6;
    script += "move " + std::to_string(end_x) + " " + std::to_string(track_y) + "\ndown " + std::to_string(end_x) +
              " " + std::to_string(track_y) + "\nmove " + std::to_string(end_x - 60) + " " + std::to_string(track_y) +
              "\nup " + std::to_string(end_x - 60) + " " + std::to_string(track_y) + "\nwait 300\n";
    script += "dump " + folder.file("state.json") + "\n" + shot(folder, "preview");
    script += click(ok_x, ok_y) + shot(folder, "ok") + undo() + shot(folder, "undone") + "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    const std::vector<int> values = leaf_values(read_file(folder.file("state.json")));
    ASSERT_EQ(values.size(), 3u);
    const int start = values[0], end = values[1];
    EXPECT_GT(start, 0);
    EXPECT_LT(end, 255);
    EXPECT_EQ(values[2], 0);
    // The map: a grey ramp from black at start to white at end, through the largest channel.
    const std::string map = "grey-map " + std::to_string(start) + " " + std::to_string(end);
    EXPECT_EQ(differing(document_part(folder, "ok"),
                        oracle_times(folder, folder.file("original.png"), map, 1, "mapped")),
              0);
    EXPECT_EQ(differing(document_part(folder, "undone"), folder.file("original.png")), 0);
    EXPECT_EQ(differing(preview_part(folder, "preview"),
                        oracle_times(folder, preview_part(folder, "raw"), map, 1, "small")),
              0);
}

// The noise panel's texture chooser lists the stock drawing textures (at (49, 26) of the leaf:
// its down arrow at (109, 58) steps to the next, its up arrow at (109, 14) to the one before,
// wrapping from none to the last); with a texture chosen, OK paints the noise in the texture's
// colours: the noise paints the texture's pixels instead of the foreground colour.
TEST(adjust_probe, the_noise_panel_lists_the_drawing_textures_and_paints_with_one) {
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    const int down_x = leaf_x + 109 + 10, down_y = leaf_y + 58 + 7, up_x = leaf_x + 109 + 10, up_y = leaf_y + 14 + 7;
    std::string script = open_dark_tab() + open_group(2) + click_column_item(4);
    script += "dump " + folder.file("opened.json") + "\n" + click(up_x, up_y) + "dump " + folder.file("last.json") +
              "\n" + click(down_x, down_y) + click(down_x, down_y) + click(down_x, down_y) + click(down_x, down_y) +
              "dump " + folder.file("third.json") + "\n";
    script += click(leaf_x + 297 + 30, leaf_y + 33) + click(leaf_x + 297 + 40, leaf_y + 67);
    script += "dump " + folder.file("state.json") + "\n" + click(ok_x, ok_y) + shot(folder, "ok") + "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    auto texture_of = [&](const std::string& name) {
        const std::string dump = read_file(folder.file(name));
        text_match m;
        EXPECT_TRUE(text_search(dump, m, "\"texture\": \\{[^}]*\\}")) << dump;
        return m.size() ? m[0] : std::string();
    };
    // Eight stock textures (none of the user's in a fresh tree); none chosen at first.
    EXPECT_NE(texture_of("opened.json").find("\"choice\": 0, \"stock\": 8, \"user\": 0, \"width\": 0"),
              std::string::npos);
    // Up from none wraps to the last texture; down from there: none, then the first three.
    EXPECT_NE(texture_of("last.json").find("\"choice\": 8, \"stock\": 8, \"user\": 0, \"width\": 256, \"height\": 256"),
              std::string::npos);
    EXPECT_NE(texture_of("third.json").find("\"choice\": 3, \"stock\": 8, \"user\": 0, \"width\": 256, \"height\": 256"),
              std::string::npos);

    const std::vector<int> values = leaf_values(read_file(folder.file("state.json")));
    ASSERT_EQ(values.size(), 2u);
    const std::string texture = folder.file("texture.ppm");
    ASSERT_EQ(run_command("convert '" + build_dir() + "/share/mox/GLIB/tex/draw/tex2.jpg' -depth 8 PPM:'" + texture +
                          "'"),
              0);
    const std::string noise = " " + std::to_string(values[0]) + " " + std::to_string(values[1]) + " 1";
    const std::string original = folder.file("original.png");
    const std::string textured = oracle_times(folder, original, "noise '" + texture + "'" + noise, 1, "textured");
    const std::string plain = oracle_times(folder, original, "noise 000000" + noise, 1, "plain");
    EXPECT_EQ(differing(document_part(folder, "ok"), textured), 0);
    // The texture's colours, not the foreground colour's.
    EXPECT_GT(differing(textured, plain), 1000);
}

// The shade group needs a layer with alpha: a PSD of a grey background and a red square on a
// transparent layer, whose upper layer is chosen in the layer panel. The shade panel opens with
// the group, at angle 315 and distance 2; OK with distance 0 does nothing and keeps the panel;
// OK with a distance draws the shadow in the background colour (white) under the square, moved
// by the angle and distance, as one undo step.
TEST(adjust_probe, the_shade_panel_draws_the_shadow_on_ok_and_never_at_distance_zero) {
    temp_folder folder;
    ASSERT_EQ(run_command("convert -size 300x200 xc:'#808080' PNG32:" + folder.file("grey.png") +
                          " && convert -size 300x200 xc:none -fill '#C83C28' -draw 'rectangle 100,50 199,149' PNG32:" +
                          folder.file("square.png")),
              0);
    const std::string doc = folder.file("two.psd");
    ASSERT_EQ(run_command(tool("moxtool") + " psd write " + doc + " " + folder.file("grey.png") + " " +
                          folder.file("square.png")),
              0);
    // The upper layer's card in the layer panel, then the shade group's button.
    std::string script = open_dark_tab() + click(1240, 230) + open_group(3);
    script += "dump " + folder.file("opened.json") + "\n" + shot(folder, "opened");
    // The distance's thumb (near its left end) dragged to the end (a drag stays near the
    // track): distance 0.
    const int thumb_x = leaf_x + 187 + 6 + 1, distance_y = leaf_y + 67;
    script += "move " + std::to_string(thumb_x) + " " + std::to_string(distance_y) + "\ndown " +
              std::to_string(thumb_x) + " " + std::to_string(distance_y) + "\nmove " + std::to_string(thumb_x - 4) +
              " " + std::to_string(distance_y) + "\nup " + std::to_string(thumb_x - 4) + " " +
              std::to_string(distance_y) + "\nwait 300\n";
    script += click(ok_x, ok_y) + "dump " + folder.file("zero.json") + "\n" + shot(folder, "zero");
    script += click(leaf_x + 187 + 6 + 9, distance_y) + "dump " + folder.file("moved.json") + "\n" +
              shot(folder, "moved");
    script += click(ok_x, ok_y) + "dump " + folder.file("ok.json") + "\n" + shot(folder, "ok");
    script += undo() + shot(folder, "undone") + "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    EXPECT_EQ(leaf_values(read_file(folder.file("opened.json"))), std::vector<int>({315, 2}));
    EXPECT_EQ(leaf_values(read_file(folder.file("zero.json"))), std::vector<int>({315, 0}));
    const std::vector<int> moved = leaf_values(read_file(folder.file("moved.json")));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_GT(moved[1], 4);
    // After OK the panel and its group are closed.
    EXPECT_TRUE(leaf_values(read_file(folder.file("ok.json"))).empty());
    const std::string opened = document_part(folder, "opened");
    EXPECT_EQ(differing(document_part(folder, "zero"), opened), 0);
    EXPECT_EQ(differing(document_part(folder, "moved"), opened), 0);
    // The preview moved with the distance.
    EXPECT_GT(differing(preview_part(folder, "moved"), preview_part(folder, "opened")), 0);
    EXPECT_EQ(differing(document_part(folder, "undone"), opened), 0);
    // The shadow: the square's alpha filled with the background colour (white), moved by
    // (trunc(d cos a), -trunc(d sin a)), under the square itself; over the grey layer.
    const float angle = 315 * 3.1415925f / 180;
    const int dx = int(float(moved[1]) * std::cos(angle)), dy = -int(float(moved[1]) * std::sin(angle));
    EXPECT_GT(dx, 0);
    EXPECT_GT(dy, 0);
    ASSERT_EQ(run_command("convert -size 300x200 xc:'#808080' -fill white -draw 'rectangle " +
                          std::to_string(100 + dx) + "," + std::to_string(50 + dy) + " " + std::to_string(199 + dx) +
                          "," + std::to_string(149 + dy) +
                          "' -fill '#C83C28' -draw 'rectangle 100,50 199,149' PNG24:" + folder.file("expected.png")),
              0);
    const std::string shown = document_part(folder, "ok");
    EXPECT_GT(differing(shown, opened), 100);
    EXPECT_EQ(differing(shown, folder.file("expected.png")), 0);
}

// Recording: with the macro panel recording, every action of the tab is one record of its kind
// with the values the panels showed (Cancel records nothing), and moxtool plays the saved macro
// onto the picture to the very layer the program shows.
TEST(adjust_probe, every_action_is_recorded_and_the_macro_replays_it) {
    temp_folder folder;
    const std::string doc = make_test_document(folder);
    // The macro panel's record, stop and save buttons on a 1280 x 800 screen.
    const int record_x = 1280 - 144 + 76, record_y = 800 - 415 + 140;
    const int stop_x = 1280 - 144 + 113, save_x = record_x, save_y = 800 - 415 + 179;
    std::string script = "wait 1000\n" + click(record_x, record_y) + open_dark_tab() + click_item(7);
    script += click_item(0) + click(leaf_x + 196 + 86, leaf_y + 25) + "dump " + folder.file("hsl.json") + "\n" +
              click(ok_x, ok_y);
    script += click_item(1) + click(leaf_x + 197 + 100, leaf_y + 34) + click(cancel_x, cancel_y);
    script += open_group(1) + click_column_item(0) + click(leaf_x + 187 + 40, leaf_y + 50) + "dump " +
              folder.file("soften.json") + "\n" + click(ok_x, ok_y);
    script += click_column_item(2) + click(leaf_x + 186 + 30, leaf_y + 36) + click(leaf_x + 186 + 50, leaf_y + 67) +
              "dump " + folder.file("motion.json") + "\n" + click(ok_x, ok_y);
    script += open_group(2) + click_column_item(3) + click(leaf_x + 187 + 20, leaf_y + 50) + "dump " +
              folder.file("edge.json") + "\n" + click(ok_x, ok_y);
    script += click_column_item(0) + click(ok_x, ok_y) + shot(folder, "final");
    script += click(stop_x, record_y) + "answer-file " + folder.file("rec.mxm") + "\n" + click(save_x, save_y) +
              "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    const std::vector<int> hsl = leaf_values(read_file(folder.file("hsl.json")));
    const std::vector<int> soften = leaf_values(read_file(folder.file("soften.json")));
    const std::vector<int> motion = leaf_values(read_file(folder.file("motion.json")));
    const std::vector<int> edge = leaf_values(read_file(folder.file("edge.json")));
    ASSERT_EQ(hsl.size(), 3u);
    ASSERT_EQ(soften.size(), 1u);
    ASSERT_EQ(motion.size(), 2u);
    ASSERT_EQ(edge.size(), 1u);
    std::string dump;
    ASSERT_EQ(run_command(tool("moxtool") + " macro dump " + folder.file("rec.mxm"), &dump), 0) << dump;
    auto n = [](int v) { return std::to_string(v); };
    const std::vector<std::string> expected = {
        "adjust sub 8 .* values 0 0 0",
        "adjust sub 1 .* values " + n(hsl[0]) + " " + n(hsl[1]) + " " + n(hsl[2]),
        "filter sub 9 .* values " + n(soften[0]) + " 4 ",
        "blur sub 0 .* values " + n(motion[0]) + " " + n(motion[1]) + " ",
        "edge sub 7 .* values " + n(edge[0]) + " ",
        "gradient sub 0 .* values 0 255 0",
    };
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), expected.size()) << dump;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(text_search(lines[i], "^" + std::to_string(i) + " " + expected[i])) << lines[i];
    // The macro played onto the picture is the layer the program shows.
    std::string out;
    ASSERT_EQ(run_command(tool("moxtool") + " macro play " + folder.file("rec.mxm") + " " +
                              folder.file("original.png") + " " + folder.file("played.png"),
                          &out),
              0)
        << out;
    EXPECT_EQ(differing(document_part(folder, "final"), folder.file("played.png")), 0);
}

// Recording the rest of the tab: grey and threshold, the four other roller panels, the second
// filter and the spin blur, the other two repeated styles, the noise and the shade (on the
// upper layer of a two-layer PSD, which has alpha); each is one record of its kind, sub-kind
// and the values its panel showed.
TEST(adjust_probe, every_other_action_is_recorded_with_its_kind_and_values) {
    temp_folder folder;
    ASSERT_EQ(run_command("convert -size 300x200 xc:'#808080' PNG32:" + folder.file("grey.png") +
                          " && convert -size 300x200 xc:none -fill '#C83C28' -draw 'rectangle 100,50 199,149' PNG32:" +
                          folder.file("square.png")),
              0);
    const std::string doc = folder.file("two.psd");
    ASSERT_EQ(run_command(tool("moxtool") + " psd write " + doc + " " + folder.file("grey.png") + " " +
                          folder.file("square.png")),
              0);
    const int record_x = 1280 - 144 + 76, record_y = 800 - 415 + 140;
    const int stop_x = 1280 - 144 + 113, save_x = record_x, save_y = 800 - 415 + 179;
    auto values_then_ok = [&](const std::string& name) {
        return "dump " + folder.file(name + ".json") + "\n" + click(ok_x, ok_y);
    };
    auto on = [](int track_left, int x, int y) { return click(leaf_x + track_left + x, leaf_y + y); };
    std::string script = "wait 1000\n" + click(record_x, record_y) + open_dark_tab() + click(1240, 230);
    script += click_item(5) + click_item(6);
    script += click_item(1) + on(197, 100, 34) + on(197, 40, 67) + values_then_ok("bc");
    script += click_item(2) + on(196, 20, 25) + on(196, 110, 49) + on(196, 90, 73) + values_then_ok("rgb");
    script += click_item(3) + on(196, 30, 25) + on(196, 15, 49) + on(196, 90, 73) + values_then_ok("glass");
    script += click_item(4) + on(186, 40, 28) + values_then_ok("range");
    script += open_group(1) + click_column_item(1) + on(187, 20, 50) + values_then_ok("sharpen");
    script += click_column_item(3) + on(187, 20, 50) + values_then_ok("spin");
    script += open_group(2) + click_column_item(1) + on(187, 30, 50) + values_then_ok("oil");
    script += click_column_item(2) + on(187, 30, 50) + values_then_ok("style2");
    script += click_column_item(4) + on(297, 30, 33) + on(297, 40, 67) + values_then_ok("noise");
    script += open_group(3) + on(187, 6 + 9, 67) + values_then_ok("shade");
    script += click(stop_x, record_y) + "answer-file " + folder.file("rec.mxm") + "\n" + click(save_x, save_y) +
              "quit\n";
    ASSERT_TRUE(run_probe(folder, script, doc));

    auto shown = [&](const std::string& name, size_t count) {
        std::vector<int> v = leaf_values(read_file(folder.file(name + ".json")));
        EXPECT_EQ(v.size(), count) << name;
        for (int x : v) EXPECT_NE(x, 0) << name;
        v.resize(3, 0);
        return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]);
    };
    auto repeated = [&](const std::string& name) {
        std::vector<int> v = leaf_values(read_file(folder.file(name + ".json")));
        EXPECT_EQ(v.size(), 1u) << name;
        return (v.empty() ? std::string("?") : std::to_string(v[0])) + " 4 0";
    };
    const std::vector<std::string> expected = {
        "adjust sub 6 .* values 0 0 0",
        "adjust sub 7 .* values 0 0 0",
        "adjust sub 2 .* values " + shown("bc", 2),
        "adjust sub 3 .* values " + shown("rgb", 3),
        "adjust sub 4 .* values " + shown("glass", 3),
        "adjust sub 5 .* values " + shown("range", 1),
        "filter sub 10 .* values " + repeated("sharpen"),
        "blur sub 1 .* values " + shown("spin", 1),
        "filter sub 5 .* values " + repeated("oil"),
        "filter sub 15 .* values " + repeated("style2"),
        "noise sub 0 .* values " + shown("noise", 2),
        "shade sub 0 .* values " + shown("shade", 2),
    };
    std::string dump;
    ASSERT_EQ(run_command(tool("moxtool") + " macro dump " + folder.file("rec.mxm"), &dump), 0) << dump;
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), expected.size()) << dump;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(text_search(lines[i], "^" + std::to_string(i) + " " + expected[i] + "$")) << expected[i] << "\n"
                                                                                              << lines[i];
}

// On the blank document the program starts with (no file given: one opaque white layer) the
// roller and preview panels open with their values and close on OK and Cancel. The program has
// no state without a document; the shade preview's guard for one is in shade_guard_test.cpp.
TEST(adjust_probe, on_the_blank_starting_document_the_panels_open_and_close_on_ok_and_cancel) {
    temp_folder folder;
    std::string script = open_dark_tab();
    script += click_item(0) + click(leaf_x + 196 + 86, leaf_y + 25) + "dump " + folder.file("hsl.json") + "\n" +
              click(ok_x, ok_y) + "dump " + folder.file("hsl_ok.json") + "\n";
    script += click_item(1) + click(leaf_x + 197 + 100, leaf_y + 34) + click(cancel_x, cancel_y);
    script += open_group(1) + click_column_item(0) + click(leaf_x + 187 + 40, leaf_y + 50) + "dump " +
              folder.file("soften.json") + "\n" + click(ok_x, ok_y);
    script += click_column_item(2) + click(leaf_x + 186 + 30, leaf_y + 36) + click(ok_x, ok_y);
    script += open_group(2) + click_column_item(0) + click(ok_x, ok_y);
    script += click_column_item(4) + click(leaf_x + 297 + 30, leaf_y + 33) + "dump " + folder.file("noise.json") +
              "\n" + click(cancel_x, cancel_y) + "dump " + folder.file("closed.json") + "\nquit\n";
    ASSERT_TRUE(run_probe(folder, script, ""));
    EXPECT_EQ(leaf_values(read_file(folder.file("hsl.json"))).size(), 3u);
    EXPECT_TRUE(leaf_values(read_file(folder.file("hsl_ok.json"))).empty());
    EXPECT_EQ(leaf_values(read_file(folder.file("soften.json"))).size(), 1u);
    EXPECT_EQ(leaf_values(read_file(folder.file("noise.json"))).size(), 2u);
    EXPECT_TRUE(leaf_values(read_file(folder.file("closed.json"))).empty());
}

} // namespace

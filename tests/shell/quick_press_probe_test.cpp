// A quick second press (within the double-click time and distance, which makes it a double
// click) is a press for every receiver that gives a double click no meaning of its own: the
// layer panel's buttons, a pen stroke, the effect pages. Driven by moxprobe on the virtual
// clock, so that "quick" is exact.
#include "tests/panels/paint_probe.h"
#include "tests/support/screen_pixels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int effect_group = 7, lens_item = 1;

// Clicks at the point with the given pause after each (a pause under the double-click time of
// 500 ms makes the next click at the same point a double click).
std::string clicks(probe_point p, int count, int pause_ms) {
    std::string s;
    for (int i = 0; i < count; ++i) s += probe_click(p) + "wait " + std::to_string(pause_ms) + "\n";
    return s;
}

// The layer panel's add button on a 1280 x 800 screen (the panel's body has its corner at
// (1135, 74); the 24 x 24 button at (9, 209) in it).
constexpr probe_point add_layer{1135 + 9 + 12, 74 + 209 + 12};

TEST(quick_press, three_quick_clicks_on_add_give_three_layers) {
    paint_probe p;
    const std::string doc = p.new_document("layers.mox");
    ASSERT_TRUE(p.run("wait 1000\n" + clicks(add_layer, 3, 100) + "wait 600\ndump " + p.file("quick.json") + "\n" +
                          clicks(add_layer, 3, 600) + "dump " + p.file("slow.json") + "\nquit\n",
                      doc));
    EXPECT_EQ(json_number(read_file(p.file("quick.json")), "layers"), 4);
    EXPECT_EQ(json_number(read_file(p.file("slow.json")), "layers"), 7);
}

TEST(quick_press, two_quick_strokes_from_one_point_paint_two) {
    paint_probe p;
    const std::string doc = p.new_document("strokes.mox");
    // From the same point: right, then at once down.
    const probe_point from = p.screen(300, 200);
    ASSERT_TRUE(p.run("wait 1000\n" + probe_drag(from, p.screen(420, 200)) + "wait 100\n" +
                          probe_drag(from, p.screen(300, 320)) + "wait 600\n" + probe_save(p.file("saved.json")) +
                          "quit\n",
                      doc));
    const std::string layer = p.layer_png(doc, "layer.png");
    EXPECT_NE(pixel_hex(layer, 380, 200), "FFFFFF") << "the first stroke";
    EXPECT_NE(pixel_hex(layer, 300, 280), "FFFFFF") << "the second stroke";
}

TEST(quick_press, the_lens_page_takes_both_clicks) {
    paint_probe p;
    const std::string picture = p.file("striped.png");
    ASSERT_EQ(run_command("convert -size 600x400 xc: -channel R -fx '(i%32)/32' -channel G -fx '(j%24)/24' -channel B "
                          "-fx '((i+j)%40)/40' +channel -depth 8 'PNG24:" +
                          picture + "'"),
              0);
    // One click, two quick clicks and two slow clicks at the same point, each on its own copy.
    std::string layers[3];
    const int counts[3] = {1, 2, 2}, pauses[3] = {600, 100, 600};
    for (int run = 0; run < 3; ++run) {
        const std::string doc = p.import_document(picture, "lens" + std::to_string(run) + ".mox");
        ASSERT_TRUE(p.run(p.open_tool(effect_group, lens_item) + clicks(p.screen(300, 200), counts[run], pauses[run]) +
                              "wait 600\n" + probe_save(p.file("saved.json")) + "quit\n",
                          doc));
        layers[run] = p.layer_png(doc, "lens" + std::to_string(run) + ".png");
    }
    EXPECT_GT(pixels_differing(layers[0], layers[1]), 0) << "the second quick click was lost";
    EXPECT_EQ(pixels_differing(layers[1], layers[2]), 0) << "a quick second click is not the same as a slow one";
}

} // namespace

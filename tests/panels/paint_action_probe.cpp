// The fill and effect actions through their pages against their oracles, with their undo.
#include "tests/panels/paint_action_probe.h"

#include <sstream>

namespace {

// A white page with a black frame and a few near-white specks inside and outside it.
std::string framed_picture(paint_probe& p) {
    const std::string png = p.file("framed.png");
    EXPECT_EQ(run_command("convert -size 600x400 xc:white -fill none -stroke black -strokewidth 1 -draw 'rectangle 100,80 "
                          "500,320' -stroke none -fill 'rgb(245,245,245)' -draw 'point 200,150' -draw 'point 201,150' "
                          "-draw 'point 420,300' -draw 'point 50,50' -depth 8 'PNG24:" +
                          png + "'"),
              0);
    return png;
}

// A busy picture for the effects: stripes of colour in both directions.
std::string striped_picture(paint_probe& p) {
    const std::string png = p.file("striped.png");
    EXPECT_EQ(run_command("convert -size 600x400 xc: -channel R -fx '(i%32)/32' -channel G -fx '(j%24)/24' -channel B "
                          "-fx '((i+j)%40)/40' +channel -depth 8 'PNG24:" +
                          png + "'"),
              0);
    return png;
}

// The tolerance roller of the flood page, clicked at about two fifths of its track.
std::string set_flood_tolerance() { return probe_click(255 + 293 + 56, 710 + 50); }

std::string act(paint_probe& p, const action_case& c) {
    std::string s = p.open_tool(c.group, c.item);
    if (c.kind == 2) s += set_flood_tolerance() + "wait 50\n";
    if (c.kind == 1)
        s += probe_drag(p.screen(c.from.x, c.from.y), p.screen(c.to.x, c.to.y));
    else
        s += probe_click(p.screen(300, 200));
    return s + "wait 100\n";
}

// The outside result of the case on the picture.
std::string oracle_result(paint_probe& p, const action_case& c, const std::string& picture, int tolerance) {
    const std::string out = p.file("oracle.png");
    const std::string name = c.name;
    std::string command;
    if (name == "flood") {
        // Our tolerance compares grey levels against its square scaled to 0..255; the picture
        // holds only white, near white (10 below) and black, so any fuzz that takes the near
        // white and not the black is the same fill.
        const int square = int(255 * (tolerance / 255.0f) * (tolerance / 255.0f));
        EXPECT_GE(square, 10) << tolerance;
        EXPECT_LT(square, 255) << tolerance;
        command = "convert '" + picture +
                  "' -fill black -fuzz 10% -draw 'color 300,200 floodfill' -depth 8 'PNG24:" + out + "'";
    } else if (name == "linear" || name == "radial") {
        const std::string fx = p.oracle(name + " 600 400 " + std::to_string(c.from.x) + " " + std::to_string(c.from.y) +
                                        " " + std::to_string(c.to.x - c.from.x) + " " +
                                        std::to_string(c.to.y - c.from.y) + " '#000000' '#ffffff'");
        std::istringstream channels(fx);
        std::string r, g, b;
        std::getline(channels, r, ';');
        std::getline(channels, g, ';');
        std::getline(channels, b, ';');
        // A channel worked out as red is copied from it: each -fx costs its expression's length a pixel.
        if (g == r) g = "r";
        if (b == r) b = "r";
        command = "convert -size 600x400 xc: -channel R -fx '" + r + "' -channel G -fx '" + g + "' -channel B -fx '" +
                  b + "' +channel -depth 8 'PNG24:" + out + "'";
    } else if (name == "push") {
        // The page pushes once per move of the drag (its four steps), each from the point the
        // last push reached, at its default radius 20 and rate 2.0.
        std::string in = picture;
        for (int i = 1; i <= 4; ++i) {
            const std::string step = p.file("push" + std::to_string(i) + ".png");
            const auto along = [&](int k, int a, int b) { return std::to_string(a + (b - a) * k / 4); };
            command += std::string(i > 1 ? " && " : "") + "'" + build_dir() + "/bin/moxtool' fx warp 20 " +
                       along(i - 1, c.from.x, c.to.x) + " " + along(i - 1, c.from.y, c.to.y) + " " +
                       along(i, c.from.x, c.to.x) + " " + along(i, c.from.y, c.to.y) + " 2.0 '" + in + "' '" +
                       (i == 4 ? out : step) + "'";
            in = step;
        }
    } else {
        // The wide light is dragged straight to the right: its default spread of a quarter turn
        // lights from 45 degrees below that direction to 45 above.
        const std::string fx = name == "lens"   ? "lens 300 200 20 0.6"
                               : name == "drop" ? "drop 300 200 16"
                               : name == "wide" ? "wide-light 300 200 -45 45 50 1.0 '#000000' 1.0"
                                                : "light 300 200 50 1.0 '#000000' 1.0";
        command = "'" + build_dir() + "/bin/moxtool' fx " + fx + " '" + picture + "' '" + out + "'";
    }
    std::string output;
    EXPECT_EQ(run_command(command, &output), 0) << output;
    return out;
}

TEST_P(action_probe, equals_its_oracle_and_undoes_exactly) {
    const action_case& c = GetParam();
    paint_probe p;
    const std::string picture = c.striped ? striped_picture(p) : framed_picture(p);
    const std::string doc = p.import_document(picture, "act.mox");
    ASSERT_TRUE(
        p.run(act(p, c) + "dump " + p.file("acted.json") + "\n" + probe_save(p.file("saved.json")) + "quit\n", doc));
    const std::string acted = read_file(p.file("acted.json"));
    EXPECT_EQ(json_number(read_file(p.file("saved.json")), "modified"), 0);
    const std::string ours = p.layer_png(doc, "ours.png");
    const std::string theirs = oracle_result(p, c, picture, json_number(json_page(acted), "tolerance"));
    EXPECT_LE(pixels_differing(ours, theirs, c.fuzz), c.allowed) << json_page(acted);
    EXPECT_GT(pixels_differing(ours, picture, "0"), 100) << "the action changed nothing";

    // Again on the untouched picture, then Ctrl+Z: the picture exactly as it was.
    paint_probe q;
    const std::string again = q.import_document(picture, "again.mox");
    ASSERT_TRUE(q.run(act(q, c) + probe_ctrl_key("Z") + probe_save(q.file("saved.json")) + "quit\n", again));
    EXPECT_EQ(pixels_differing(q.layer_png(again, "undone.png"), picture, "0"), 0);
}

} // namespace

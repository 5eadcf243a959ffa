// PSD files whose layers reach far past their canvas, opened by the running program (moxprobe,
// the file on its command line): each costs the memory its canvas shows, measured as the
// process's peak resident memory (GNU time), not by the image core's counter, which never sees
// the library's memory. A canvas of 100 x 100 with one or three layers of 16000 x 16000 (ZIP
// zeros around a pattern, some 250 KB a channel), or with one of 16385 x 16385 (more pixels than
// one picture may have) hanging over it on every side, stays under 150 MB (in the sanitizer
// build, whose shadow memory makes a plain start cost more, within the same 100 MB of the same
// file with its layers cut to the canvas); a 4000 x 3000 one with a layer reaching 10000 pixels
// past its right edge takes at most 20% more than that file with the layer cut to the canvas.
// Each opens with the pixels psd-tools reads from the cut file where the layers meet the canvas.
#include "tests/imagefile/m_file_api.h"
#include "tests/support/dump_query.h"
#include "tests/support/fixture_files.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr long long mb = 1024; // GNU time reports kilobytes
constexpr long long small_canvas_bound_kb = 150 * mb;
// What the release build's plain start leaves of that bound, as the margin over the cut file.
constexpr long long small_canvas_margin_kb = 100 * mb;

std::string python() { return "/usr/bin/python3 "; }

std::string make_psd(const temp_folder& t, const std::string& name, int width, int height, bool cut,
                     const std::vector<std::string>& layers) {
    const std::string path = t.file(name);
    EXPECT_TRUE(make_canvas_psd(path, width, height, layers, cut)) << name;
    return path;
}

struct program_run {
    long long peak_kb = -1;
    std::string dump;
    std::vector<rgba_picture> layers; // those asked for, by index
};

// Starts the program on the file, waits for it to open, writes the layers asked for and the
// state, and quits; the peak resident memory of the whole run.
program_run open_in_program(const temp_folder& t, const std::string& psd, const std::vector<int>& layers) {
    program_run run;
    const std::string stem = psd.substr(psd.find_last_of('/') + 1);
    std::string script = "wait 300\n";
    for (int i : layers)
        script += "layer " + std::to_string(i) + " " + t.file(stem + "-" + std::to_string(i) + ".png\n");
    run.dump = t.file(stem + ".json");
    script += "dump " + run.dump + "\nquit\n";
    const std::string script_path = t.file(stem + ".txt"), peak = t.file(stem + ".peak");
    write_file(script_path, script);
    std::string out;
    EXPECT_EQ(run_command(private_world(t) + "/usr/bin/time -f %M -o " + shell_quoted(peak) + " " +
                              shell_quoted(build_dir() + "/bin/moxprobe") + " --screen 640x480 " +
                              shell_quoted(script_path) + " " + shell_quoted(psd),
                          &out),
              0)
        << out;
    const std::string kb = read_file(peak);
    if (!kb.empty()) run.peak_kb = std::stoll(kb);
    for (int i : layers) run.layers.push_back(read_png(t.file(stem + "-" + std::to_string(i) + ".png")));
    return run;
}

// psd-tools' reading of each layer of a file, laid on its canvas.
std::vector<rgba_picture> psd_tools_layers(const temp_folder& t, const std::string& psd, int width, int height) {
    const std::string out = t.file("psd-tools");
    run_command("rm -rf " + shell_quoted(out) + " && mkdir " + shell_quoted(out));
    std::string said;
    EXPECT_EQ(run_command(python() + shell_quoted(source_dir() + "/tests/imagefile/psd_tools_layers.py") + " " +
                              shell_quoted(psd) + " " + shell_quoted(out),
                          &said),
              0)
        << said;
    std::vector<rgba_picture> layers;
    for (int i = 0; file_exists(out + "/layer_" + std::to_string(i) + ".rgba"); ++i) {
        rgba_picture p;
        p.width = width, p.height = height;
        const std::string bytes = read_file(out + "/layer_" + std::to_string(i) + ".rgba");
        p.pixels.assign(bytes.begin(), bytes.end());
        EXPECT_EQ(p.pixels.size(), size_t(width) * height * 4) << i;
        layers.push_back(p);
    }
    return layers;
}

// Pixels that differ: in transparency, or in colour where a pixel shows (-1 for another size).
long long differing_pixels(const rgba_picture& ours, const rgba_picture& expected) {
    if (ours.width != expected.width || ours.height != expected.height) return -1;
    long long differ = 0;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            const uint8_t *a = ours.at(x, y), *b = expected.at(x, y);
            if (a[3] != b[3] || (b[3] > 0 && (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]))) ++differ;
        }
    return differ;
}

std::string document_size(const program_run& run) {
    return dump_value(run.dump, "(d['document']['width'], d['document']['height'], d['document_state']['layers'])");
}

bool sanitizer_build() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

TEST(psd_canvas_probe, layers_far_larger_than_a_small_canvas_cost_the_canvas) {
    temp_folder t;
    // One layer whose canvas part lies in the middle of its top rows; beside it, one hanging over
    // the canvas's top and reaching far right, and one reaching far left.
    const std::vector<std::string> layers = {"-7950,0,16000,16000", "0,-60,16000,16000", "-15950,0,16000,16000"};
    const std::string one = make_psd(t, "one.psd", 100, 100, false, {layers[0]});
    const std::string three = make_psd(t, "three.psd", 100, 100, false, layers);
    const std::string cut = make_psd(t, "three_cut.psd", 100, 100, true, layers);
    // A layer of 2^28 + 32769 pixels over the whole canvas, as the first one is: its pixels there
    // are the first layer's of the cut file.
    const std::string past_the_limit = make_psd(t, "past_the_limit.psd", 100, 100, false, {"-8000,-1,16385,16385"});
    ASSERT_LT(read_file(three).size(), 4u << 20);
    const std::vector<rgba_picture> expected = psd_tools_layers(t, cut, 100, 100);
    ASSERT_EQ(expected.size(), 3u);

    const program_run reference = open_in_program(t, cut, {});
    ASSERT_GT(reference.peak_kb, 0);
    struct row {
        const char* what;
        std::string psd;
        int layers;
    };
    for (const row& r : {row{"one layer of 16000 x 16000", one, 1}, row{"three layers of 16000 x 16000", three, 3},
                         row{"one layer of 16385 x 16385 over every side", past_the_limit, 1}}) {
        SCOPED_TRACE(r.what);
        std::vector<int> indexes;
        for (int i = 0; i < r.layers; ++i) indexes.push_back(i);
        const program_run run = open_in_program(t, r.psd, indexes);
        EXPECT_EQ(document_size(run), "(100, 100, " + std::to_string(r.layers) + ")");
        ASSERT_GT(run.peak_kb, 0);
        if (!sanitizer_build()) {
            EXPECT_LT(run.peak_kb, small_canvas_bound_kb);
        }
        EXPECT_LT(run.peak_kb, reference.peak_kb + small_canvas_margin_kb) << "the cut file took " << reference.peak_kb;
        for (int i = 0; i < r.layers; ++i) EXPECT_EQ(differing_pixels(run.layers[i], expected[i]), 0) << "layer " << i;
    }
}

TEST(psd_canvas_probe, a_layer_far_past_the_right_edge_costs_what_the_canvas_shows_of_it) {
    temp_folder t;
    const std::vector<std::string> layers = {"0,0,4000,3000", "2000,500,12000,2000"};
    const std::string wide = make_psd(t, "wide.psd", 4000, 3000, false, layers);
    const std::string cut = make_psd(t, "wide_cut.psd", 4000, 3000, true, layers);
    ASSERT_LT(read_file(wide).size(), 4u << 20);
    const std::vector<rgba_picture> expected = psd_tools_layers(t, cut, 4000, 3000);
    ASSERT_EQ(expected.size(), 2u);

    // Both runs do the same: open, then write the layer that reaches past the edge.
    const program_run reference = open_in_program(t, cut, {1});
    const program_run run = open_in_program(t, wide, {1});
    EXPECT_EQ(document_size(run), "(4000, 3000, 2)");
    ASSERT_GT(reference.peak_kb, 0);
    EXPECT_LE(run.peak_kb, reference.peak_kb * 6 / 5) << "the cut file took " << reference.peak_kb;
    EXPECT_EQ(differing_pixels(run.layers[0], expected[1]), 0);
    EXPECT_EQ(differing_pixels(reference.layers[0], expected[1]), 0);
}

} // namespace

// Movie export, judged by outside readers: ffprobe and ffmpeg read the AVI (codec, frame count,
// rate, size, the pixels of a frame), ImageMagick reads the animated GIF and python's PIL the
// PNG sequence. The document is a portrait one of an odd width, so that rows are padded and
// the bottom layer's lower part lies outside the top square.
#include "document/file/movie_options.h"
#include "platform/devices/win_avi.h"
#include "platform/system/win_error.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace doc_test;

namespace {

constexpr int W = 21, H = 34;

struct paint {
    int layer;
    RECT rect;
    BYTE r, g, b;
    float opacity;
};
// The bottom layer's lower part is red; layer 2 a green square at half opacity; layer 4 a
// yellow bar; layer 5 a blue bar reaching into the red part.
const paint paints[] = {
    {0, RECT{0, 22, W, H}, 200, 40, 40, 1.0f},
    {2, RECT{2, 2, 12, 12}, 40, 180, 60, 0.5f},
    {4, RECT{0, 16, W, 19}, 220, 200, 70, 1.0f},
    {5, RECT{8, 14, 18, 30}, 30, 60, 220, 1.0f},
};

void build_document(mox_file& doc, std::initializer_list<int> visible) {
    ASSERT_EQ(doc.init(), 1);
    ASSERT_EQ(doc.new_document(W, H), 1);
    for (int i = 1; i < 6; i++) ASSERT_GT(doc.data->add_layer(true), 0);
    ASSERT_EQ(doc.data->count, 6);
    for (const paint& p : paints) {
        paint_rect(doc.data->layer_bitmap(p.layer), p.rect, p.r, p.g, p.b, 255);
        doc.data->set_layer_opacity(p.layer, p.opacity);
    }
    for (int i = 0; i < 6; i++) doc.data->set_layer_visible(i, 0);
    for (int i : visible) doc.data->set_layer_visible(i, 1);
}

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The expected RGB of a frame showing `layer` over the bottom layer (when it shows) over white.
void expected_rgb(int layer, bool bottom_visible, int x, int y, int out[3]) {
    out[0] = out[1] = out[2] = 255;
    for (const paint& p : paints) {
        if (!inside(p.rect, x, y) || (p.layer == 0 ? !bottom_visible : p.layer != layer)) continue;
        const int colour[3] = {p.r, p.g, p.b};
        for (int c = 0; c < 3; c++) out[c] = int(out[c] + (colour[c] - out[c]) * p.opacity);
    }
}

// ffprobe's key=value lines for the first video stream, frames counted.
std::map<std::string, std::string> probe(const std::string& path) {
    std::string out;
    run_command("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                    path + "'",
                &out);
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

int channel_distance(const std::string& rgb, int x, int y, const int expected[3]) {
    int worst = 0;
    for (int c = 0; c < 3; c++)
        worst = std::max(worst, std::abs(int(BYTE(rgb[(size_t(y) * W + x) * 3 + c])) - expected[c]));
    return worst;
}

// AVI: frames, repetitions by speed, rate, size and the pixels of the first sample of every
// frame, each against the expected picture.
TEST(MovieExport, AviFramesRepeatBySpeedAndShowEachLayerOverTheBottomLayer) {
    struct row {
        std::initializer_list<int> visible;
        int speed;
        std::vector<int> frame_layers; // the layer each frame shows
        int repeats;
    };
    // clang-format off: one row to a line, each with its comment
    const row rows[] = {
        {{0, 2, 5}, 0, {2, 5}, 5},  {{0, 2, 5}, 50, {2, 5}, 3}, {{0, 2, 5}, 100, {2, 5}, 1}, {{0, 2, 5}, 19, {2, 5}, 5},
        {{0, 2, 5}, 80, {2, 5}, 1}, {{0, 2, 5}, -1, {2, 5}, 1}, {{2, 5}, 100, {2, 5}, 1}, // bottom hidden: over white
        {{0}, 60, {0}, 2},  // only the bottom layer: one frame, itself over white
        {{4}, 100, {4}, 1}, // one visible upper layer: its only frame
    };
    // clang-format on
    for (const row& r : rows) {
        bound_shell shell;
        mox_file doc;
        build_document(doc, r.visible);
        const bool bottom = doc.data->layer_visible(0) != 0;
        SCOPED_TRACE("speed " + std::to_string(r.speed) + ", bottom " + std::to_string(bottom));
        const std::string avi = shell.temp_file("movie.avi");
        const movie_options options{MOVIE_KIND_AVI, r.speed, -1};
        ASSERT_EQ(doc.export_movie(&options, avi.c_str()), 1) << doc.last_error();
        auto info = probe(avi);
        EXPECT_EQ(info["codec_name"], "rawvideo");
        EXPECT_EQ(info["width"], std::to_string(W));
        EXPECT_EQ(info["height"], std::to_string(H));
        EXPECT_EQ(info["r_frame_rate"], "5/1");
        EXPECT_EQ(info["nb_read_frames"], std::to_string(r.frame_layers.size() * size_t(r.repeats)));
        for (size_t f = 0; f < r.frame_layers.size(); f++) {
            const size_t sample = f * size_t(r.repeats);
            const std::string raw = shell.temp_file("frame.rgb");
            ASSERT_EQ(run_command("ffmpeg -v error -y -i '" + avi + "' -vf 'select=eq(n\\," + std::to_string(sample) +
                                  ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'"),
                      0);
            const std::string rgb = read_file(raw);
            ASSERT_EQ(rgb.size(), size_t(W * H * 3));
            int worst = 0;
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    int want[3];
                    expected_rgb(r.frame_layers[f], bottom, x, y, want);
                    worst = std::max(worst, channel_distance(rgb, x, y, want));
                }
            EXPECT_LE(worst, 1) << "frame " << f;
        }
    }
}

// GIF: frame count, transparency exactly where nothing covers when the bottom layer is hidden,
// the loop count as asked (any non-zero loop value loops).
TEST(MovieExport, GifFramesAreTransparentWhereNothingCoversWithoutTheBottomLayer) {
    struct row {
        std::initializer_list<int> visible;
        int speed;
        int loop;
        int frames;
    };
    const row rows[] = {
        {{2, 5}, 50, 1, 6},
        {{0, 2, 5}, 100, 0, 2},
        {{0, 2, 5}, 100, -1, 2},
    };
    for (const row& r : rows) {
        bound_shell shell;
        mox_file doc;
        build_document(doc, r.visible);
        const bool bottom = doc.data->layer_visible(0) != 0;
        SCOPED_TRACE("bottom " + std::to_string(bottom) + ", loop " + std::to_string(r.loop));
        const std::string gif = shell.temp_file("movie.gif");
        const movie_options options{MOVIE_KIND_GIF, r.speed, r.loop};
        ASSERT_EQ(doc.export_movie(&options, gif.c_str()), 1) << doc.last_error();
        std::string out;
        ASSERT_EQ(run_command("identify -format '%wx%h\\n' '" + gif + "'", &out), 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), r.frames);
        EXPECT_EQ(out.substr(0, out.find('\n')), std::to_string(W) + "x" + std::to_string(H));
        // The loop count of the application block: 0 loops for ever, 1 plays once.
        const std::string bytes = read_file(gif);
        const size_t netscape = bytes.find("NETSCAPE2.0\x03\x01");
        ASSERT_NE(netscape, std::string::npos);
        EXPECT_EQ(int(BYTE(bytes[netscape + 13])), r.loop != 0 ? 0 : 1);
        // The last frame shows layer 5: its bar is opaque, the rest shows the bottom layer or,
        // without it, nothing.
        const std::string raw = shell.temp_file("frame.rgba");
        ASSERT_EQ(run_command("convert '" + gif + "[" + std::to_string(r.frames - 1) + "]' -coalesce -depth 8 rgba:'" +
                              raw + "'"),
                  0);
        const std::string rgba = read_file(raw);
        ASSERT_EQ(rgba.size(), size_t(W * H * 4));
        auto alpha = [&](int x, int y) { return int(BYTE(rgba[(size_t(y) * W + x) * 4 + 3])); };
        auto blue = [&](int x, int y) { return int(BYTE(rgba[(size_t(y) * W + x) * 4 + 2])); };
        EXPECT_EQ(alpha(0, 0), bottom ? 255 : 0);
        EXPECT_EQ(alpha(0, H - 1), bottom ? 255 : 0);
        EXPECT_EQ(alpha(10, 20), 255);
        EXPECT_GT(blue(10, 20), 160);
    }
}

// PNG files: name_01.png on, nothing under the chosen name, RGBA (transparent where nothing
// covers) without the bottom layer and RGB with it; no repetition.
TEST(MovieExport, PngSequenceWritesNumberedFilesOnly) {
    struct row {
        std::initializer_list<int> visible;
        int files;
        const char* channels; // as ImageMagick names the file's colour type
    };
    const row rows[] = {
        {{2, 4, 5}, 3, "srgba"},
        {{0, 2, 4, 5}, 3, "srgb"},
        {{0}, 1, "srgb"},
    };
    for (const row& r : rows) {
        bound_shell shell;
        mox_file doc;
        build_document(doc, r.visible);
        SCOPED_TRACE(r.channels);
        const std::string chosen = shell.temp_file("anim.png");
        const movie_options options{MOVIE_KIND_PNG, 0, -1};
        ASSERT_EQ(doc.export_movie(&options, chosen.c_str()), 1) << doc.last_error();
        EXPECT_FALSE(file_exists(chosen));
        for (int k = 1; k <= r.files + 1; k++) {
            const std::string name = shell.temp_file("anim_0" + std::to_string(k) + ".png");
            ASSERT_EQ(file_exists(name), k <= r.files) << name;
            if (k > r.files) continue;
            std::string out;
            ASSERT_EQ(run_command("identify -format '%[channels] %w %h %[fx:p{0,0}.a]' '" + name + "'", &out), 0);
            EXPECT_EQ(out, std::string(r.channels) + " " + std::to_string(W) + " " + std::to_string(H) + " " +
                               (std::string(r.channels) == "srgba" ? "0" : "1"));
        }
    }
}

// What fails writes nothing and keeps the file that was there.
TEST(MovieExport, FailuresKeepTheOldFileAndWriteNothing) {
    bound_shell shell;
    mox_file doc;
    build_document(doc, {0, 2, 5});
    const std::string old_file = shell.temp_file("old.avi");
    write_file(old_file, "old contents");
    const movie_options avi{MOVIE_KIND_AVI, 100, -1}, negative{-1, 100, -1};
    EXPECT_EQ(doc.export_movie(nullptr, old_file.c_str()), 0);
    EXPECT_EQ(doc.export_movie(&negative, old_file.c_str()), 0);
    for (int i = 0; i < 6; i++) doc.data->set_layer_visible(i, 0);
    EXPECT_EQ(doc.export_movie(&avi, old_file.c_str()), 0);
    EXPECT_EQ(read_file(old_file), "old contents");
    doc.data->set_layer_visible(2, 1);
    for (int kind : {MOVIE_KIND_AVI, MOVIE_KIND_GIF, MOVIE_KIND_PNG}) {
        const movie_options options{kind, 100, 1};
        const std::string missing = shell.temp_file("no-such-folder/movie.x");
        EXPECT_EQ(doc.export_movie(&options, missing.c_str()), 0) << kind;
        EXPECT_NE(std::string(doc.last_error()), "") << kind;
    }
    // The writer itself: a movie without samples, or given up after one, leaves the old file.
    AVIFileInit();
    for (bool give_up : {false, true}) {
        PAVIFILE file = nullptr;
        PAVISTREAM stream = nullptr;
        ASSERT_EQ(AVIFileOpenA(&file, old_file.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
        AVISTREAMINFOA info{};
        info.fccType = streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = 5;
        ASSERT_EQ(AVIFileCreateStreamA(file, &stream, &info), AVIERR_OK);
        BITMAPINFOHEADER format{40, 3, 2, 1, 24, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(AVIStreamSetFormat(stream, 0, &format, 40), AVIERR_OK);
        std::vector<BYTE> pixels(24, 7);
        EXPECT_EQ(AVIStreamWrite(stream, 0, 1, pixels.data(), 23, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_BADPARAM);
        if (give_up) {
            ASSERT_EQ(AVIStreamWrite(stream, 0, 1, pixels.data(), 24, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
            avi_file_discard(file);
        }
        AVIStreamRelease(stream);
        AVIFileRelease(file);
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
        EXPECT_EQ(read_file(old_file), "old contents");
    }
    AVIFileExit();
}

// moxtool doc run exports a movie too.
TEST(MovieExport, MoxtoolDocRunExportsAMovie) {
    bound_shell shell;
    const std::string script = shell.temp_file("script.txt"), avi = shell.temp_file("tool.avi");
    write_file(script, "new 40 30\nlayer add\nexport-movie 0 50 -1 " + avi + "\n");
    std::string out;
    ASSERT_EQ(run_command(build_dir() + "/bin/moxtool doc run '" + script + "' 2>&1", &out), 0) << out;
    auto info = probe(avi);
    EXPECT_EQ(info["nb_read_frames"], "3");
    EXPECT_EQ(info["width"], "40");
    write_file(script, "export-movie 3 50 -1 " + avi + "\n");
    EXPECT_NE(run_command(build_dir() + "/bin/moxtool doc run '" + script + "' 2>&1", &out), 0);
}

} // namespace

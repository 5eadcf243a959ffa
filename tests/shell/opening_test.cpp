// Opening files from outside the program as File > Open does, in the running program: a file
// that cannot be opened (a junk .mox, a 30000 x 30000 PNG) is told with File > Open's box when
// it comes from the command line, from a drop or from a second copy handing it over (a real
// window under Xvfb); a path of 512 bytes or more is told, never cut; a document of more than 20
// layers (a .mox of 21 or 1000 layers, a PSD of 30) says how many layers were left out and
// cannot be replaced by a plain save; an animated GIF opens as its first frame alone.
#include "tests/shell/files_probe.h"
#include "tests/support/fixture_files.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace files_probe;

namespace {

// A box shown while the program starts is answered with Return once it shows.
const std::string start_box_ok = "wait 2000\nkey RETURN\nkeyup RETURN\nwait 100\nmove 640 400\n";
const std::string ctrl_o = "key CONTROL\nkey O\nkeyup O\nkeyup CONTROL\nwait 300\n";
const std::string ctrl_s = "key CONTROL\nkey S\nkeyup S\nkeyup CONTROL\nwait 300\n";
const std::string no_open = "This file could not be opened. It may be damaged or of a kind Mox does not read.";
const std::string too_long = "This file’s path is too long: Mox opens files whose whole path is shorter than 512 bytes.";

std::string left_out_text(int n) {
    return std::to_string(n) +
           " of this file’s layers were left out: a picture holds at most 20 layers. Saving will not replace the "
           "original file; choose a new name for this picture.";
}

// Runs moxprobe with the script and the program's command line.
void probe(const temp_folder& t, const std::string& script, const std::string& arguments = "") {
    write_file(t.file("script.txt"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 LANG=C LC_ALL=C '" + bin("moxprobe") +
                              "' --screen 1280x800 '" + t.file("script.txt") + "' " + arguments,
                          &out),
              0)
        << out;
}

// A PNG that declares 30000 x 30000 RGB pixels and holds no picture data: a reader must refuse
// it from its header, before it asks for 2.7 GB.
void write_huge_png(const std::string& path) {
    std::string out;
    ASSERT_EQ(run_command(
                  "python3 -c \"import struct, zlib, sys\n"
                  "def chunk(kind, data):\n"
                  "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
                  "ihdr = struct.pack('>IIBBBBB', 30000, 30000, 8, 2, 0, 0, 0)\n"
                  "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', ihdr) + chunk(b'IEND', b''))\n"
                  "\" '" +
                      path + "'",
                  &out),
              0)
        << out;
}

// A .mox file of n opaque layers of w x h, each a stored (not
// compressed) bitmap block filled with one grey level; no animations, no sound.
std::string layer_record(int w, int h, uint8_t grey) {
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u, pixels = stride * uint32_t(h);
    std::string picture = le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) + le16(24) + le32(0) +
                          le32(pixels) + le32(0) + le32(0) + le32(0) + le32(0) + std::string(pixels, char(grey));
    const uint32_t size = uint32_t(picture.size());
    const std::string opacity_one("\x00\x00\x80\x3f", 4);
    return le32(1) + opacity_one + le16(0) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(0xFFFC) + le32(size) +
           le32(size) + picture + le16(0xFFFF);
}
void write_layered_mox(const std::string& path, int n) {
    std::string file = le16(1063) + le32(16) + le32(12) + le32(uint32_t(n - 1)) + le32(uint32_t(n));
    for (int i = 0; i < n; ++i) file += layer_record(16, 12, uint8_t(i * 7));
    write_file(path, file + le32(0) + le32(0));
}

// A folder path of `length` bytes or more under the test's folder, with an existing picture in it.
std::string long_path_picture(const temp_folder& t, size_t length) {
    std::string folder = t.path();
    while (folder.size() + 20 < length) folder += "/" + std::string(200, 'd');
    // The program could not write a document there either: one is made beside and moved in.
    std::string out;
    EXPECT_EQ(run_command("mkdir -p '" + folder + "' && '" + bin("moxtool") + "' mox new 30 20 '" + t.file("p.mox") +
                              "' && mv '" + t.file("p.mox") + "' '" + folder + "/p.mox'",
                          &out),
              0)
        << out;
    return folder + "/p.mox";
}

} // namespace

// A junk .mox and a PNG too large to hold, given on the command line, dropped, and chosen in
// File > Open: the same box each time, and the open document stays as it was.
TEST(opening, a_file_that_cannot_be_opened_is_told_alike_from_the_command_line_a_drop_and_file_open) {
    temp_folder t;
    const std::string junk = t.file("junk.mox"), huge = t.file("huge.png");
    write_file(junk, "this is not a picture");
    write_huge_png(huge);
    for (const std::string& bad : {junk, huge}) {
        SCOPED_TRACE(bad);
        temp_folder run;
        probe(run,
              start_box_ok + answer_ok + "drop " + bad + "\nwait 100\n" + answer_ok + "answer-file " + bad + "\n" +
                  ctrl_o + "dump " + run.file("d.json") + "\nquit\n",
              "'" + bad + "'");
        EXPECT_EQ(asked(run), std::vector<std::string>(3, no_open));
        const std::string d = read_file(run.file("d.json"));
        EXPECT_EQ(number_field(d, "modified"), 0) << d;
        EXPECT_NE(d.find("\"dialogs\": []"), std::string::npos) << d;
    }
}

// A path of 512 bytes or more to an existing document, on the command line or dropped, is told
// and opens nothing (it is never cut into the path of another file).
TEST(opening, a_path_of_512_bytes_or_more_is_told) {
    temp_folder t;
    const std::string path = long_path_picture(t, 600);
    ASSERT_GE(path.size(), 512u);
    probe(t, start_box_ok + answer_ok + "drop " + path + "\nwait 100\ndump " + t.file("d.json") + "\nquit\n",
          "'" + path + "'");
    EXPECT_EQ(asked(t), std::vector<std::string>(2, too_long));
    const std::string d = read_file(t.file("d.json"));
    EXPECT_EQ(d.find("p.mox"), std::string::npos) << d;
}

// A .mox of 21 and of 1000 layers opens with 20, says how many were left out, and a plain save
// (Ctrl+S) does not replace it: it asks for a name (cancelled here), the file keeps its bytes and
// the document stays modified. A PSD of 30 layers says the same of its 10.
TEST(opening, layers_past_twenty_are_told_and_a_plain_save_keeps_the_original) {
    temp_folder t;
    struct layered {
        std::string path;
        int left_out;
    };
    const std::vector<layered> files = {{t.file("21.mox"), 1}, {t.file("1000.mox"), 980}, {t.file("30.psd"), 10}};
    write_layered_mox(files[0].path, 21);
    write_layered_mox(files[1].path, 1000);
    std::string pngs, out;
    for (int i = 0; i < 30; ++i) {
        const std::string png = t.file("l" + std::to_string(i) + ".png");
        ASSERT_EQ(run_command("convert -size 16x12 xc:'rgb(" + std::to_string(i * 8) + ",20,40)' PNG32:'" + png + "'",
                              &out),
                  0)
            << out;
        pngs += " '" + png + "'";
    }
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' psd write '" + files[2].path + "'" + pngs, &out), 0) << out;
    for (const layered& f : files) {
        SCOPED_TRACE(f.path);
        temp_folder run;
        const std::string before = read_file(f.path);
        probe(run, start_box_ok + ctrl_s + "dump " + run.file("d.json") + "\nquit\n", "'" + f.path + "'");
        EXPECT_EQ(asked(run), std::vector<std::string>{left_out_text(f.left_out)});
        const std::string d = read_file(run.file("d.json"));
        EXPECT_EQ(number_field(d, "layers"), 20) << d;
        EXPECT_EQ(number_field(d, "modified"), 1) << d;
        EXPECT_EQ(read_file(f.path), before);
    }
}

// An animated GIF of 300 whole frames of 2040 x 2040 (frames that together state 1.25 G pixels,
// a file of 1.3 MB) opened from the command line is its first frame: only that frame is
// decoded, so the image core's peak of live bytes stays within a few frames' worth (one is
// 12.5 MB as a picture), and the picture has the first frame's colour (which ImageMagick reads
// there too), not the second's.
TEST(opening, an_animated_gif_opens_as_its_first_frame_alone) {
    temp_folder t;
    const std::string gif = t.file("many.gif");
    ASSERT_TRUE(make_flat_animated_gif(gif, 2040, 2040, 300, 100));
    std::string first;
    ASSERT_EQ(run_command("convert '" + gif + "[0]' -format '%[hex:p{100,100}]' info:", &first), 0) << first;
    ASSERT_EQ(first, FLAT_GIF_FIRST_HEX);
    probe(t, "wait 2000\ndump " + t.file("d.json") + "\nlayer 0 " + t.file("layer.png") + "\nquit\n", "'" + gif + "'");
    const std::string d = read_file(t.file("d.json"));
    EXPECT_NE(d.find("\"width\": 2040, \"height\": 2040"), std::string::npos) << d;
    EXPECT_TRUE(asked(t).empty());
    const long long frame = 2040LL * 2040 * 3;
    text_match m;
    ASSERT_TRUE(text_search(d, m, "\"image_bytes\": \\{\"live\": \\d+, \"peak\": (\\d+)")) << d;
    EXPECT_LT(std::stoll(m[1]), 6 * frame) << "more than the first frame was decoded";
    EXPECT_EQ(pixel_hex(t.file("layer.png"), 100, 100), FLAT_GIF_FIRST_HEX);
}

// Under Xvfb with the GTK backend: a second copy hands the running copy a junk .mox, a PNG too
// large to hold and a path of more than 512 bytes; each is told in the running copy's window
// (answered with Return), and the copy keeps running.
TEST(opening_window, a_file_handed_over_by_a_second_copy_is_told) {
    temp_folder t;
    const std::string junk = t.file("junk.mox"), huge = t.file("huge.png");
    write_file(junk, "this is not a picture");
    write_huge_png(huge);
    const std::string long_path = long_path_picture(t, 600);
    const std::string log = t.file("data/mox/TEMP/developer.log");
    std::string script =
        "set -u\n"
        "M='" +
        bin("moxmain") +
        "'\n"
        "L='" +
        log +
        "'\n"
        "export MOX_DEVELOPER_LOG=1 LANG=C LC_ALL=C\n"
        "answered() { for i in $(seq 200); do [ \"$(grep -c '^answer ' \"$L\" 2>/dev/null)\" -ge $1 ] && "
        "return 0; sleep 0.1; done; return 1; }\n"
        "asked() { for i in $(seq 200); do [ \"$(grep -c '^ask ' \"$L\" 2>/dev/null)\" -ge $1 ] && return 0; "
        "sleep 0.1; done; return 1; }\n"
        "\"$M\" & first=$!\n"
        "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
        "for i in $(seq 200); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null); "
        "[ -n \"$win\" ] && break; sleep 0.1; done\n";
    int n = 0;
    for (const std::string& path : {junk, huge, long_path}) {
        ++n;
        script += "\"$M\" '" + path + "'; echo \"hand-over-" + std::to_string(n) + "=$?\"\n";
        script += "asked " + std::to_string(n) + " && echo asked-" + std::to_string(n) + "\n";
        script += "xdotool windowfocus $win; xdotool key Return\n";
        script += "answered " + std::to_string(n) + "\n";
    }
    script += "\"$M\" -check; echo \"check-after=$?\"\n"
              "\"$M\" -close\n"
              "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
              "wait $first; echo \"first-exit=$?\"\n";
    write_file(t.file("run.sh"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              t.file("run.sh") + "'",
                          &out),
              0)
        << out;
    for (const char* line : {"hand-over-1=0", "asked-1", "hand-over-2=0", "asked-2", "hand-over-3=0", "asked-3",
                             "check-after=1", "first-exit=0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(asked(t), (std::vector<std::string>{no_open, no_open, too_long}));
}

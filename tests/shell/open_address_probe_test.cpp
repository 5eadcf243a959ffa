// File > Open from the internet in the running program (moxprobe on the headless backend)
// against a small HTTP server of the test's own on 127.0.0.1, one program run serving a table
// of addresses: a picture is opened only when the size its header states is within 100 million
// pixels (one stating 16000 x 16000, a file of some 250 KB, is refused with its size before any
// of it is decoded: the image core's peak of live bytes stays far below its 768 MB); a file that
// arrives whole but is no picture the program reads (a web page, a PNG of a header alone) is
// told as that, not as a failed fetch; an address the server does not have is a failed fetch, a
// file larger than a download may bring is told with the limit; a
// 4000 x 3000 PNG opens; a PSD is bounded by its canvas times the layers the document would keep
// (one of 6000 x 6000 in three layers is refused with that said, a small one of two layers
// opens, and so does a small one with a layer of more pixels than a picture may have hanging over
// it). Each refusal leaves the picture open before it as it was and nothing of the download
// in the temporary folder. A picture the program reads but has no memory for (under a limit of
// the address space) is told as that, not as no picture. Quitting while a download trickles in
// stops it.
#include "tests/platform/http_test_server.h"
#include "tests/shell/files_probe.h"
#include "tests/support/fixture_files.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace files_probe;

namespace {

const std::string not_fetched = "The picture could not be fetched from that address.";
const std::string not_a_picture = "A file arrived from that address, but it is not a picture Mox reads.";
const std::string too_big_file = "The file at that address is larger than 128 MiB, the most Mox fetches from the "
                                 "internet; nothing of it was opened.";
std::string too_large(int w, int h) {
    return "The picture at that address is " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels. Mox opens pictures from the internet of at most 100 million pixels (10000 x 10000); nothing of "
           "it was opened.";
}
std::string too_large_in_layers(int w, int h, int layers) {
    return "The picture at that address is " + std::to_string(w) + " x " + std::to_string(h) + " pixels in " +
           std::to_string(layers) +
           " layers. Mox opens pictures from the internet of at most 100 million pixels (10000 x 10000) in all their "
           "layers together; nothing of it was opened.";
}
const std::string no_memory = "This picture could not be opened: there is not enough memory for it. Nothing of it was "
                              "opened, and the picture you had open is as it was.";

// File > Open from the internet (the File menu's third row, offered while online), the address
// typed into its box, and the download awaited (unless it is to go on); and the answer to the box
// that tells the outcome.
std::string open_address(const std::string& address, bool awaited = true) {
    return "key MENU\nkey F\nkeyup F\nkeyup MENU\nkey DOWN\nkeyup DOWN\nkey DOWN\nkeyup DOWN\nkey RETURN\nkeyup RETURN\n"
           "wait 300\nchar " +
           address + "\nkey RETURN\nkeyup RETURN\nwait 100\n" + (awaited ? "wait-download 30000\n" : "") + "wait 300\n";
}
const std::string answer_box = "key RETURN\nkeyup RETURN\nwait 300\n";
// The open of an address after a picture opened from one first offers to save it: answered No.
const std::string save_question = "The picture has changed. Save it first?";
const std::string answer_no_to_saving = "answer-dialog 7\n";

// A PNG of 8-bit grey pixels of that size, all black, made by python's zlib (a few hundred KB
// for 16000 x 16000); with header_only, the signature, the header and the end alone.
void write_png(const std::string& path, int width, int height, bool header_only) {
    const std::string script =
        "import struct, sys, zlib\n"
        "def chunk(kind, data):\n"
        "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
        "w, h, header_only = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == '1'\n"
        "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0))\n"
        "if not header_only:\n"
        "    packer = zlib.compressobj(9)\n"
        "    row = bytes(1 + w)\n"
        "    png += chunk(b'IDAT', b''.join(packer.compress(row) for _ in range(h)) + packer.flush())\n"
        "open(sys.argv[1], 'wb').write(png + chunk(b'IEND', b''))\n";
    const std::string script_path = path + ".py";
    write_file(script_path, script);
    std::string out;
    ASSERT_EQ(run_command("python3 '" + script_path + "' '" + path + "' " + std::to_string(width) + " " +
                              std::to_string(height) + " " + (header_only ? "1" : "0"),
                          &out),
              0)
        << out;
}

struct document_seen {
    int width = -1, height = -1;
    int modified = -1;
    int layers = -1;
};
document_seen document_of(const std::string& json) {
    text_match m;
    document_seen d;
    static const std::string size("\"document\": \\{\"path\": \"[^\"]*\", \"width\": (\\d+), \"height\": (\\d+)\\}");
    if (text_search(json, m, size)) d.width = std::stoi(m[1]), d.height = std::stoi(m[2]);
    d.modified = number_field(json, "modified");
    d.layers = number_field(json, "layers");
    return d;
}
long long peak_bytes(const std::string& json) {
    text_match m;
    static const std::string peak("\"image_bytes\": \\{\"live\": \\d+, \"peak\": (\\d+)\\}");
    return text_search(json, m, peak) ? std::stoll(m[1]) : -1;
}

// The files the downloads left in the program's temporary folder.
std::vector<std::string> downloads_left(const temp_folder& t) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(t.file("data/mox/TEMP"), error)) {
        const std::string name = e.path().filename().string();
        if (name.find("{internet}") != std::string::npos) names.push_back(name);
    }
    return names;
}

TEST(open_address_probe, pictures_are_opened_by_their_stated_size_and_what_is_no_picture_is_told_so) {
    temp_folder t;
    http_test_server server;
    ASSERT_TRUE(server.running());
    const std::string huge = t.file("huge.png"), header = t.file("header.png"), big = t.file("big.png");
    write_png(huge, 16000, 16000, false);
    ASSERT_LT(read_file(huge).size(), 1u << 20);
    write_png(header, 40, 30, true);
    std::string out;
    ASSERT_EQ(run_command("convert -size 4000x3000 xc:'#2080C0' -type TrueColor PNG24:'" + big + "'", &out), 0) << out;
    write_file(t.file("page.html"), "<!DOCTYPE html><html><body><p>Not a picture.</p></body></html>\n");
    // Three small layers on a canvas of 36 million pixels; two on a small one.
    const std::string layered = t.file("layered.psd"), small = t.file("small.psd");
    ASSERT_TRUE(make_canvas_psd(layered, 6000, 6000, {"0,0,10,10", "5,5,10,10", "20,20,10,10"}));
    ASSERT_TRUE(make_canvas_psd(small, 64, 48, {"0,0,64,48", "3,3,20,20"}));
    // One layer of 2^28 + 32769 pixels hanging over every side of a small canvas: only its part
    // there is kept.
    const std::string overhanging = t.file("overhanging.psd");
    ASSERT_TRUE(make_canvas_psd(overhanging, 100, 100, {"-8000,-1,16385,16385"}));
    struct address_case {
        const char* what;
        std::string address;
        std::string told;  // the box that tells the outcome ("" none)
        int width, height; // of the document it opens as (none when told)
        int layers;
    };
    const std::string psd_type = "&t=image/vnd.adobe.photoshop";
    const std::vector<address_case> cases = {
        {"a picture stating 16000 x 16000", server.url("/file?p=" + huge + "&t=image/png"), too_large(16000, 16000), 0,
         0, 0},
        {"a web page", server.url("/file?p=" + t.file("page.html") + "&t=text/html"), not_a_picture, 0, 0, 0},
        {"a PNG of a header alone", server.url("/file?p=" + header + "&t=image/png"), not_a_picture, 0, 0, 0},
        {"an address the server does not have", server.url("/missing"), not_fetched, 0, 0, 0},
        {"a file announced larger than a download may bring", server.url("/huge"), too_big_file, 0, 0, 0},
        {"a PSD of 6000 x 6000 in three layers", server.url("/file?p=" + layered + psd_type),
         too_large_in_layers(6000, 6000, 3), 0, 0, 0},
        {"a PSD of two layers", server.url("/file?p=" + small + psd_type), "", 64, 48, 2},
        {"a PSD with a layer past the picture limits over its canvas", server.url("/file?p=" + overhanging + psd_type),
         "", 100, 100, 1},
        {"a picture of 4000 x 3000", server.url("/file?p=" + big + "&t=image/png"), "", 4000, 3000, 1},
    };
    std::string script = "wait 2000\nmove 640 400\nonline\ndump " + t.file("start.json") + "\n";
    std::vector<std::string> told;
    for (size_t i = 0; i < cases.size(); ++i) {
        const bool after_an_open = i > 0 && cases[i - 1].told.empty();
        if (after_an_open) told.push_back(save_question);
        if (!cases[i].told.empty()) told.push_back(cases[i].told);
        script += (after_an_open ? answer_no_to_saving : "") + open_address(cases[i].address) +
                  (cases[i].told.empty() ? "" : answer_box) + "dump " + t.file(std::to_string(i) + ".json") + "\n";
    }
    write_file(t.file("script.txt"), script + "quit\n");
    ASSERT_EQ(run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 LANG=C LC_ALL=C '" + bin("moxprobe") +
                              "' --screen 1280x800 '" + t.file("script.txt") + "'",
                          &out),
              0)
        << out;
    EXPECT_EQ(asked(t), told);
    document_seen before = document_of(read_file(t.file("start.json")));
    ASSERT_GT(before.width, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string d = read_file(t.file(std::to_string(i) + ".json"));
        const document_seen now = document_of(d);
        EXPECT_NE(d.find("\"dialogs\": []"), std::string::npos) << d;
        if (cases[i].told.empty()) {
            EXPECT_EQ(now.width, cases[i].width) << d;
            EXPECT_EQ(now.height, cases[i].height) << d;
            EXPECT_EQ(now.layers, cases[i].layers) << d;
            EXPECT_EQ(now.modified, 1) << d;
        } else {
            EXPECT_EQ(now.width, before.width) << d;
            EXPECT_EQ(now.height, before.height) << d;
            EXPECT_EQ(now.modified, before.modified) << d;
        }
        before = now;
    }
    // Refused by its header: nothing of the 768 MB its pixels would take was ever held.
    const long long peak = peak_bytes(read_file(t.file("0.json")));
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 64LL << 20) << "the picture stating 16000 x 16000 was decoded";
    // Only the pictures opened are left of the downloads.
    std::vector<std::string> left = downloads_left(t);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"{internet}file.png", "{internet}file.psd"}));
}

// Under a limit of the address space that leaves the program room to run and to open a small
// PSD, a PSD within the bounds of an address (7000 x 4000 in two layers) whose layers find no
// memory is told as that; the picture open before it stays. (Not in the sanitizer build, whose
// shadow memory takes terabytes of address space.) The C library's allocator keeps one arena:
// by default each thread that allocates may reserve 64 MB of address space of its own, so the
// room left under the limit would depend on how many threads the machine's load lets run at
// once, and a thread the program starts could find none.
TEST(open_address_probe, a_picture_without_memory_to_open_it_is_told_so) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address space of the sanitizer build cannot be limited";
#endif
    temp_folder t;
    http_test_server server;
    ASSERT_TRUE(server.running());
    const std::string small = t.file("small.psd"), large = t.file("large.psd");
    ASSERT_TRUE(make_canvas_psd(small, 64, 48, {"0,0,64,48", "3,3,20,20"}));
    // One layer of 2^28 + 32769 pixels hanging over every side of a small canvas: only its part
    // there is kept.
    const std::string overhanging = t.file("overhanging.psd");
    ASSERT_TRUE(make_canvas_psd(overhanging, 100, 100, {"-8000,-1,16385,16385"}));
    ASSERT_TRUE(make_canvas_psd(large, 7000, 4000, {"0,0,10,10", "5,5,10,10"}));
    const std::string psd_type = "&t=image/vnd.adobe.photoshop";
    const std::string script = "wait 2000\nmove 640 400\nonline\n" +
                               open_address(server.url("/file?p=" + small + psd_type)) + "dump " + t.file("small.json") +
                               "\n" + answer_no_to_saving + open_address(server.url("/file?p=" + large + psd_type)) +
                               "dump " + t.file("large.json") + "\n" + answer_box + "quit\n";
    write_file(t.file("script.txt"), script);
    std::string out;
    constexpr long long address_space = 300ll << 20;
    ASSERT_EQ(run_command(private_world(t) +
                              "MOX_DEVELOPER_LOG=1 LANG=C LC_ALL=C GLIBC_TUNABLES=glibc.malloc.arena_max=1 prlimit --as=" +
                              std::to_string(address_space) + " '" + bin("moxprobe") + "' --screen 1280x800 '" +
                              t.file("script.txt") + "'",
                          &out),
              0)
        << out;
    EXPECT_EQ(asked(t), (std::vector<std::string>{save_question, no_memory}));
    const document_seen opened = document_of(read_file(t.file("small.json")));
    EXPECT_EQ(opened.width, 64);
    EXPECT_EQ(opened.layers, 2);
    const document_seen after = document_of(read_file(t.file("large.json")));
    EXPECT_EQ(after.width, 64);
    EXPECT_EQ(after.height, 48);
    EXPECT_EQ(after.layers, 2);
    // The refused download went, with the file of the same name the small one had opened from.
    EXPECT_TRUE(downloads_left(t).empty());
}

// Quitting (the window's close, the quit question answered Yes) while the download box waits
// on a body that would trickle in for a minute: the download stops and the program ends at
// once, leaving nothing of the download behind.
TEST(open_address_probe, quitting_during_a_download_stops_it) {
    temp_folder t;
    http_test_server server;
    ASSERT_TRUE(server.running());
    write_file(t.file("script.txt"), "wait 2000\nmove 640 400\nonline\n" + open_address(server.url("/slow"), false) +
                                         "dump " + t.file("waiting.json") + "\nclose\nwait 300\nkey RETURN\n");
    std::string out;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 LANG=C LC_ALL=C '" + bin("moxprobe") +
                              "' --screen 1280x800 '" + t.file("script.txt") + "'",
                          &out),
              0)
        << out;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50)) << "the program waited for the body";
    const std::string waiting = read_file(t.file("waiting.json"));
    EXPECT_NE(waiting.find("\"title\": \"Fetching the picture\""), std::string::npos) << waiting;
    EXPECT_EQ(asked(t), std::vector<std::string>{"Quit Mox now?"});
    EXPECT_TRUE(downloads_left(t).empty());
}

} // namespace

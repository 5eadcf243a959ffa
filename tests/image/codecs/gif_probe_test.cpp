// GIFs of a small screen whose frames state 65535 x 65535 pixels (a 1.6 MB file of one such
// frame, a 2 MB one of two whose data fill 40000 rows each, and the 1.6 MB one interlaced) in the
// running program (moxprobe, Chinese interface, where ads are on), each shown as an ad, opened
// from a file and opened from an address, all served by a local HTTP server. Each opens or is
// refused with its reason, and the reader's count of the indices its LZW expansions produced
// (the dump's gif_indices) shows what each cost: a frame stored row after row stops at the
// screen's bottom edge, so only its rows there are decoded; the interlaced one is decoded up to
// the budget of frame pixels and refused there.
#include "tests/dialogs/ad_server.h"
#include "tests/support/dump_query.h"
#include "tests/support/fixture_files.h"
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

long long json_number(const std::string& json, const std::string& pattern) {
    text_match m;
    return text_search(json, m, pattern) ? std::stoll(m[1]) : -1;
}
long long indices_of(const std::string& json) { return json_number(json, "\"gif_indices\": (\\d+)"); }
std::string document_size(const std::string& json) {
    text_match m;
    static const std::string size("\"document\": \\{\"path\": \"[^\"]*\", \"width\": (\\d+), \"height\": (\\d+)\\}");
    return text_search(json, m, size) ? m[1] + "x" + m[2] : "none";
}
// A text of the Chinese language file's "msg" section, as the program shows it.
std::string message(const char* key) {
    std::string out;
    run_command("'" + bin("moxtool") + "' xml get '" + build_dir() + "/share/mox/LAN/chs/config.xml' msg " + key, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The message boxes the program showed, in order (its developer's record).
std::vector<std::string> asked(const temp_folder& t) {
    std::vector<std::string> lines;
    for (const text_match& m : text_search_all(read_file(t.file("data/mox/TEMP/developer.log")), "(^|\n)ask ([^\n]*)"))
        lines.push_back(m[2]);
    return lines;
}

const std::string ctrl_o = "key CONTROL\nkey O\nkeyup O\nkeyup CONTROL\nwait 300\n";
// File > Open from the internet (the File menu's third row), the address typed, the download awaited.
std::string open_address(const std::string& address) {
    return "key MENU\nkey F\nkeyup F\nkeyup MENU\nkey DOWN\nkeyup DOWN\nkey DOWN\nkeyup DOWN\nkey RETURN\nkeyup RETURN\n"
           "wait 300\nchar " +
           address + "\nkey RETURN\nkeyup RETURN\nwait 100\nwait-download 30000\nwait 300\n";
}

} // namespace

TEST(gif_probe, huge_frames_cost_what_the_screen_shows_as_an_ad_from_a_file_and_from_an_address) {
    temp_folder t;
    const std::string www = t.file("www");
    ASSERT_EQ(run_command("mkdir -p '" + www + "/appw'"), 0);
    constexpr long long side = EXPANDING_FRAME_SIDE, longest_string = 4091, budget = 1LL << 26;
    struct gif_case {
        const char* name;
        int screen;                          // the logical screen's side
        std::vector<expanding_frame> frames; // each 65535 x 65535
        size_t largest;                      // the file's size is under this
        bool opens;
    } cases[] = {
        {"one.gif", 1, {{side * side, false}}, 1700000, true},
        {"two.gif", 16, {{side * 40000, false}, {side * 40000, false}}, 2000000, true},
        {"interlaced.gif", 1, {{side * side, true}}, 1700000, false},
    };
    std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mox>\n<info>\n<num>3</num>\n</info>\n";
    ad_server server(www, t.file("requests.log"));
    ASSERT_GT(server.port(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const gif_case& c = cases[i];
        ASSERT_TRUE(make_expanding_gif(www + "/" + c.name, c.screen, c.screen, c.frames));
        ASSERT_LT(read_file(www + "/" + c.name).size(), c.largest) << c.name;
        const std::string s = "ad" + std::to_string(i);
        list += "<" + s + ">\n<kind>img</kind>\n<title>" + c.name + "</title>\n<img>http://" + server.host() + "/" +
                c.name + "</img>\n<t_total>2000</t_total>\n</" + s + ">\n";
    }
    write_file(www + "/appw/ad.aspx", list + "</mox>\n");
    set_ad_host_setting(t.file("config"), server.host());

    // Every ad once (each stays 2 s, the first shown some 750 ms after the list is ready), then
    // each file through File > Open, then each address; after each a dump. A refusal's box is
    // answered; the question whether to save the picture opened before is answered No.
    std::string script = "wait-ads 60000\nwait 50\ndump " + t.file("start.json") + "\nwait 800\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "dump " + t.file("ad" + std::to_string(i) + ".json") + "\nwait 2000\n";
    script += "move 640 400\nonline\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += std::string(i > 0 ? "answer-dialog 7\n" : "") + "answer-file " + www + "/" + cases[i].name + "\n" +
                  (cases[i].opens ? "" : "answer-dialog 1\n") + ctrl_o + "dump " +
                  t.file("file" + std::to_string(i) + ".json") + "\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "answer-dialog 7\n" + open_address("http://" + server.host() + "/" + cases[i].name) +
                  (cases[i].opens ? "" : "key RETURN\nkeyup RETURN\nwait 300\n") + "dump " +
                  t.file("address" + std::to_string(i) + ".json") + "\n";
    write_file(t.file("script.txt"), script + "quit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 LC_ALL=zh_CN.UTF-8 timeout 300 '" + bin("moxprobe") +
                              "' --screen 1280x800 '" + t.file("script.txt") + "'",
                          &out),
              0)
        << out;

    const std::string save = message("save"), no_open = message("noopen"), no_picture = message("internet_nopicture");
    ASSERT_FALSE(no_open.empty());
    EXPECT_EQ(asked(t), (std::vector<std::string>{save, save, no_open, save, save, save, no_picture}));
    long long indices = indices_of(read_file(t.file("start.json")));
    ASSERT_GE(indices, 0);
    std::string picture = "none"; // the document open before each step
    for (const char* way : {"ad", "file", "address"}) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const gif_case& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + " from " + way);
            const std::string d = read_file(t.file(way + std::to_string(i) + ".json"));
            const long long now = indices_of(d), cost = now - indices;
            indices = now;
            // An ad reads every frame; a still picture its first.
            const long long frames = std::string(way) == "ad" ? (long long)c.frames.size() : 1;
            if (c.opens) {
                EXPECT_LE(cost, frames * (c.screen * side + longest_string)) << "indices past the screen's rows";
            } else {
                EXPECT_GT(cost, 0);
                EXPECT_LE(cost, budget) << "indices past the budget";
            }
            if (std::string(way) == "ad") {
                // The ad on show: its place in the list, whether its picture is loaded, its frames.
                EXPECT_EQ(dump_value(t.file("ad" + std::to_string(i) + ".json"),
                                     "(d['ads']['panel']['current'], d['ads']['panel']['item']['loaded'], "
                                     "d['ads']['panel']['item']['frames'])"),
                          "(" + std::to_string(i) + (c.opens ? ", 1, " + std::to_string(c.frames.size()) : ", 0, 0") +
                              ")");
                continue;
            }
            if (c.opens) picture = std::to_string(c.screen) + "x" + std::to_string(c.screen);
            EXPECT_EQ(document_size(d), picture);
        }
    }
}

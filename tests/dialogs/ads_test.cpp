// The ad panel in the running program (Chinese interface, where ads are on), driven by
// moxprobe: the list served by a local HTTP server that carries a hostile list (pictures
// reached through "..", absolute paths and a planted link; file:, mailto:, javascript: and
// program addresses; a list past the size limit), a list of more entries than the panel keeps,
// the shipped list when no host is set, the popup buttons' animations and the rotation on the
// virtual clock. An inotify watch on a folder outside the ad folders shows that nothing there is
// opened, read or deleted; the headless backend's launch log shows what would have been opened.
#include "tests/dialogs/ad_server.h"
#include "tests/dialogs/dialog_probe_support.h"
#include "tests/support/fixture_files.h"
#include "tests/support/screen_pixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dialog_test;

// The ad panel's body sits 201 pixels from the right and the bottom of the 1280 x 800 screen;
// the text box, the scrolling line and the picture cell all hold its point (95, 52).
constexpr int body_x = screen_w - 201, body_y = screen_h - 201;
const std::string item_point = at(body_x + 95, body_y + 52);
const std::string exit_point = at(body_x + 163, body_y + 20);

void set_ad_host(const temp_folder& t, const std::string& host) { set_ad_host_setting(t.file("config"), host); }

// Serves `list` as the ad list (www/appw/ad.aspx in t, the requests logged to requests.log) and
// points the program's ad host at the server; null when the folder or the server cannot be made.
std::unique_ptr<ad_server> serve_ad_list(const temp_folder& t, const std::string& list) {
    const std::string www = t.file("www");
    if (run_command("mkdir -p '" + www + "/appw'") != 0) return nullptr;
    write_file(www + "/appw/ad.aspx", list);
    auto server = std::make_unique<ad_server>(www, t.file("requests.log"));
    if (server->port() <= 0) return nullptr;
    set_ad_host(t, server->host());
    return server;
}

// A value of a dump, by a python expression over it (d).
std::string query(const std::string& dump, const std::string& expression) {
    const std::string expression_file = dump + ".query";
    write_file(expression_file, expression);
    std::string out;
    run_command("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(eval(open(sys.argv[2]).read()))' '" +
                    dump + "' '" + expression_file + "'",
                &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string real(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Runs a Chinese interface (ads on) through moxprobe.
int probe_chs(const temp_folder& t, const std::string& script, std::string* out) {
    write_file(t.file("script.txt"), script);
    return run_command(private_world(t) + "MOX_DEVELOPER_LOG=1 LC_ALL=zh_CN.UTF-8 timeout 300 '" + bin("moxprobe") +
                           "' --screen " + std::to_string(screen_w) + "x" + std::to_string(screen_h) + " '" +
                           t.file("script.txt") + "'",
                       out);
}

// The start of every script: the download ends, the ready poll starts the 14-frame opening
// animation on the next timer tick, and after it the panel shows its first entry.
const std::string opening = "wait-ads 60000\nwait 50\n";

constexpr const char* shipped_titles = "['小提示', '小提示', '小提示', '小提示', 'Mox 绘画', '笔刷小提示']";

} // namespace

TEST(ads, a_hostile_list_reads_nothing_outside_the_ad_folders_opens_only_web_links_and_rotates_what_is_valid) {
    temp_folder t;
    // What lies outside every ad folder: a picture and a page, watched from here on.
    const std::string outside = t.file("outside");
    ::mkdir(outside.c_str(), 0755);
    ASSERT_EQ(run_command("convert -size 120x30 xc:'#FF00FF' PNG24:'" + outside + "/secret.png'"), 0);
    write_file(outside + "/victim.htm", "<html>not an ad</html>");
    // The served pictures: a good one, an animated GIF of 3 frames, a PNG that is cut short and
    // a text that is no picture at all.
    const std::string www = t.file("www");
    ::mkdir(www.c_str(), 0755);
    ::mkdir((www + "/appw").c_str(), 0755);
    ASSERT_EQ(run_command("convert -size 120x30 xc:'#00FF00' PNG24:'" + www + "/good.png'"), 0);
    ASSERT_EQ(run_command("convert -size 40x10 xc:red xc:lime xc:blue -loop 0 '" + www + "/anim.gif'"), 0);
    write_file(www + "/broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    write_file(www + "/note.png", "just text");

    ad_server server(www, t.file("requests.log"));
    ASSERT_GT(server.port(), 0);
    const std::string served = "http://" + server.host() + "/";
    // A link already in the ad cache, named as the cache names the address, leading outside.
    const std::string cache = t.file("data/mox/TEMP/ad");
    ASSERT_EQ(run_command("mkdir -p '" + cache + "'"), 0);
    const std::string planted = cache + "/http---127.0.0.1-" + std::to_string(server.port()) + "-planted.png";
    ASSERT_EQ(::symlink((outside + "/secret.png").c_str(), planted.c_str()), 0);

    std::string up;
    for (int i = 0; i < 20; ++i) up += "../";
    struct hostile {
        const char* kind;
        std::string img, url, info;
    };
    const std::vector<hostile> ads = {
        {"img", up + outside.substr(1) + "/secret.png", "file:///etc/passwd", ""}, // 0: ".." out of the folder
        {"img", outside + "/secret.png", "/usr/bin/xterm", ""},                    // 1: absolute path
        {"img", served + "good.png", "https://example.org/good", ""},              // 2: fetched into the cache
        {"text", "", "mailto:someone@example.org", "hello"},                       // 3
        {"texthor", "", "javascript:alert(1)", "a line far too long for the panel to hold at once"}, // 4
        {"img", served + "broken.png", "", ""},                      // 5: unreadable, kept
        {"img", served + "planted.png", "", ""},                     // 6: planted link
        {"img", served + "anim.gif", served + "page", ""},           // 7: opened (http)
        {"text", "", up + outside.substr(1) + "/victim.htm", "doc"}, // 8: a page outside
        {"text", "", "tips.htm", "tips"},                            // 9: the stock page
        {"img", served + "note.png", "", ""},                        // 10: no picture
        {"img", "file://" + outside + "/secret.png", "", ""},        // 11: a file: address
    };
    std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mox>\n<info>\n<num>100000</num>\n</info>\n";
    for (size_t i = 0; i < ads.size(); ++i) {
        const hostile& a = ads[i];
        const std::string s = "ad" + std::to_string(i);
        list += "<" + s + ">\n<kind>" + a.kind + "</kind>\n<title>ad " + std::to_string(i) + "</title>\n<img>" + a.img +
                "</img>\n<url>" + a.url + "</url>\n<info>" + a.info + "</info>\n<tip>tip " + std::to_string(i) +
                "</tip>\n<t_total>2000</t_total>\n<t_act>500</t_act>\n</" + s + ">\n";
    }
    write_file(www + "/appw/ad.aspx", list + "</mox>\n");
    set_ad_host(t, server.host());

    const int watch_fd = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch_fd, 0);
    ASSERT_GE(::inotify_add_watch(watch_fd, outside.c_str(),
                                  IN_ACCESS | IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_DELETE_SELF |
                                      IN_MOVED_FROM),
              0);

    // Each entry stays 2 s: the panel shows at about 750 ms after the ready poll, so entry k is on
    // show 1.1 s + 2 s x k later; each is clicked in its area and the state dumped.
    std::string script = opening + "wait 800\ndump " + t.file("shown.json") + "\nwait 1000\n";
    for (size_t i = 0; i < ads.size(); ++i) {
        script += "dump " + t.file("ad" + std::to_string(i) + ".json") + "\nmove " + item_point + "\ndown " +
                  item_point + "\nup " + item_point + "\nwait 2000\n";
    }
    script += "dump " + t.file("end.json") + "\nquit\n";
    std::string out;
    ASSERT_EQ(probe_chs(t, script, &out), 0) << out;

    // Nothing of the outside folder was opened, read, changed or deleted.
    char events[4096];
    const ssize_t got = ::read(watch_fd, events, sizeof events);
    EXPECT_LE(got, 0) << "the outside folder saw events";
    ::close(watch_fd);
    EXPECT_TRUE(file_exists(outside + "/secret.png"));
    EXPECT_TRUE(file_exists(outside + "/victim.htm"));
    // Nothing was deleted on the list's say: the planted link and the unreadable picture stay.
    struct stat st {};
    EXPECT_EQ(::lstat(planted.c_str(), &st), 0);
    const std::string broken = cache + "/http---127.0.0.1-" + std::to_string(server.port()) + "-broken.png";
    EXPECT_TRUE(file_exists(broken));

    // Every picture the entries hold lies in the cache or the stock ad folders; those that
    // reached outside got the stock picture.
    const std::string last = t.file("end.json");
    const std::string stock_common = real(stock("LAN/chs/RES/ad/common.jpg"));
    const std::string cache_real = real(cache);
    const int entries = std::atoi(query(last, "len(d['ads']['panel']['entries'])").c_str());
    ASSERT_EQ(entries, static_cast<int>(ads.size())) << read_file(last);
    for (int i = 0; i < entries; ++i) {
        const std::string img = query(last, "d['ads']['panel']['entries'][" + std::to_string(i) + "]['img']");
        if (img.empty()) continue;
        std::string native = img;
        for (char& c : native)
            if (c == '\\') c = '/';
        const std::string r = real(native);
        SCOPED_TRACE("entry " + std::to_string(i) + ": " + img);
        EXPECT_TRUE(r.rfind(cache_real + "/", 0) == 0 || r.rfind(real(stock("RES/ad")) + "/", 0) == 0 ||
                    r.rfind(real(stock("LAN/chs/RES/ad")) + "/", 0) == 0);
        if (i == 0 || i == 1 || i == 6 || i == 10 || i == 11) {
            EXPECT_EQ(r, stock_common);
        }
        if (i == 2 || i == 5 || i == 7) {
            EXPECT_EQ(r.rfind(cache_real + "/http---127.0.0.1-", 0), 0u);
        }
    }
    // Only the http(s) links and the stock page were handed to the desktop, in click order.
    EXPECT_EQ(query(last, "d['launched']"), "['https://example.org/good', '" + served + "page', 'file://" +
                                                real(stock("LAN/chs/RES/ad/tips.htm")) + "']");
    // The server was asked for the list and the three remote pictures not yet cached.
    EXPECT_EQ(read_file(t.file("requests.log")), "/appw/ad.aspx\n/good.png\n/broken.png\n/anim.gif\n/note.png\n");

    // The rotation: entry k is on show in its own dump, its item of its kind.
    EXPECT_EQ(query(t.file("shown.json"),
                    "(d['ads']['popup_state'], d['ads']['panel']['enabled'], d['ads']['panel']['current'])"),
              "(3, 1, 0)");
    for (size_t i = 0; i < ads.size(); ++i) {
        const std::string dump = t.file("ad" + std::to_string(i) + ".json");
        SCOPED_TRACE("ad" + std::to_string(i));
        EXPECT_EQ(
            query(dump,
                  "(d['ads']['panel']['current'], d['ads']['panel']['item']['kind'], d['ads']['panel']['item']['title'])"),
            "(" + std::to_string(i) + ", '" + ads[i].kind + "', 'ad " + std::to_string(i) + "')");
    }
    // The good picture and the GIF are shown; the cut-short picture leaves its item empty.
    EXPECT_EQ(query(t.file("ad2.json"), "(d['ads']['panel']['item']['loaded'], d['ads']['panel']['item']['frames'])"),
              "(1, 1)");
    EXPECT_EQ(query(t.file("ad5.json"), "d['ads']['panel']['item']['loaded']"), "0");
    EXPECT_EQ(query(t.file("ad7.json"), "(d['ads']['panel']['item']['loaded'], d['ads']['panel']['item']['frames'])"),
              "(1, 3)");
    // The long line moves on by 20 pixels a step, a step on the tick after each 500 ms: one step
    // by its dump, 0.9 s after it came.
    EXPECT_EQ(query(t.file("ad4.json"), "d['ads']['panel']['item']['offset']"), "20");
}

// A small file may state a huge picture: a PNG of 16000 x 16000 grey pixels (a file of some
// 250 KB, far under the download cap) is refused by the size its header states, before any of it
// is decoded. An animated GIF whose frames together state more than a gigabyte of pixels (300
// whole frames of 2040 x 2040, a file of 1.3 MB) passes the side guard: it is shown, each frame
// drawn into its cell as it is read, so it costs the ad's budget (its logical screen, the frame
// being read and the cells; the widest strip holds 273 cells) whatever its frame count. A good
// picture beside them shows; each picture is decoded once however often its ad comes round.
TEST(ads, huge_pictures_cost_no_more_than_the_ads_budget_and_each_picture_is_decoded_once) {
    temp_folder t;
    const std::string www = t.file("www");
    ASSERT_EQ(run_command("mkdir -p '" + www + "/appw'"), 0);
    write_file(t.file("huge.py"),
               "import struct, sys, zlib\n"
               "def chunk(kind, data):\n"
               "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
               "side = 16000\n"
               "packer = zlib.compressobj(9)\n"
               "row = bytes(1 + side)\n"
               "data = b''.join(packer.compress(row) for _ in range(side)) + packer.flush()\n"
               "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 0, 0, 0, 0))\n"
               "png += chunk(b'IDAT', data) + chunk(b'IEND', b'')\n"
               "open(sys.argv[1], 'wb').write(png)\n");
    ASSERT_EQ(run_command("python3 '" + t.file("huge.py") + "' '" + www + "/huge.png'"), 0);
    std::string size;
    ASSERT_EQ(run_command("identify -ping -format '%w %h' '" + www + "/huge.png'", &size), 0) << size;
    ASSERT_EQ(size, "16000 16000");
    ASSERT_LT(read_file(www + "/huge.png").size(), 2u << 20);
    ASSERT_EQ(run_command("convert -size 240x60 xc:'#00FF00' PNG24:'" + www + "/good.png'"), 0);
    ASSERT_TRUE(make_flat_animated_gif(www + "/many.gif", 2040, 2040, 300, 100));
    ASSERT_LT(read_file(www + "/many.gif").size(), 2u << 20);
    ad_server server(www, t.file("requests.log"));
    ASSERT_GT(server.port(), 0);
    const std::string served = "http://" + server.host() + "/";
    const char* pictures[] = {"huge.png", "good.png", "many.gif"};
    const int count = int(std::size(pictures));
    std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mox>\n<info>\n<num>" + std::to_string(count) +
                       "</num>\n</info>\n";
    for (int i = 0; i < count; ++i) {
        const std::string s = "ad" + std::to_string(i);
        list += "<" + s + ">\n<kind>img</kind>\n<title>ad " + std::to_string(i) + "</title>\n<img>" + served +
                pictures[i] + "</img>\n<t_total>2000</t_total>\n</" + s + ">\n";
    }
    write_file(www + "/appw/ad.aspx", list + "</mox>\n");
    set_ad_host(t, server.host());
    // Each entry stays 2 s: every picture, then every picture again; the screen with each.
    std::string script = opening + "wait 1800\n";
    for (int k = 0; k < 2 * count; ++k)
        script += "dump " + t.file(std::to_string(k) + ".json") + "\nshot " + t.file(std::to_string(k) + ".png") +
                  "\nwait 2000\n";
    std::string out;
    ASSERT_EQ(probe_chs(t, script + "quit\n", &out), 0) << out;
    const std::string item =
        "(d['ads']['panel']['current'], d['ads']['panel']['item']['loaded'], d['ads']['panel']['item']['frames'])";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int k = round * count;
        EXPECT_EQ(query(t.file(std::to_string(k) + ".json"), item), "(0, 0, 0)") << "the huge picture is not shown";
        EXPECT_EQ(query(t.file(std::to_string(k + 1) + ".json"), item), "(1, 1, 1)");
        const std::string gif_dump = t.file(std::to_string(k + 2) + ".json");
        EXPECT_EQ(query(gif_dump, item), "(2, 1, 16)") << "the GIF's first 16 frames, in cells";
        // Frame n of the GIF is its n % 2 colour, and its cell shows it.
        const int frame = std::atoi(query(gif_dump, "d['ads']['panel']['item']['frame']").c_str());
        EXPECT_EQ(pixel_hex(t.file(std::to_string(k + 2) + ".png"), body_x + 95, body_y + 52),
                  frame % 2 ? FLAT_GIF_SECOND_HEX : FLAT_GIF_FIRST_HEX)
            << "frame " << frame;
    }
    // Three pictures, three decodes (the huge one refused by its header) over six turns.
    const std::string last = t.file(std::to_string(2 * count - 1) + ".json");
    EXPECT_EQ(query(last, "d['ads']['panel']['picture_decodes']"), "3");
    // The ad's budget: a logical screen of at most 2048 x 2048 drawn as a picture, the frame drawn
    // from it with its mask, the frame being read and the cells: some 40 MB beside what the
    // program holds anyway, never the gigabyte the GIF's frames state.
    const long long peak = std::atoll(query(last, "d['image_bytes']['peak']").c_str());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 96LL << 20) << "a picture was decoded past the ad's budget";
    std::string record;
    run_command("grep -c '^gif cut .*many.gif 16 frames within 67108864 frame pixels$' '" +
                    t.file("data/mox/TEMP/developer.log") + "'",
                &record);
    EXPECT_EQ(record, "1\n") << "the cut is in the developer's record once";
}

// A list past the size limit is not taken: the shipped list serves, and the cache keeps no list.
// With no host nothing is asked of any server and the shipped list serves too; its entries
// rotate by their own display times, and its picture ad's link opens the stock page.
TEST(ads, an_oversized_list_or_no_host_gives_the_shipped_list) {
    temp_folder t;
    std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mox>\n<info>\n<num>1</num>\n</info>\n<!-- " +
                       std::string(70 * 1024, 'x') +
                       " -->\n<ad0>\n<kind>text</kind>\n<title>big</title>\n<info>too big</info>\n</ad0>\n</mox>\n";
    const auto server = serve_ad_list(t, list);
    ASSERT_TRUE(server);
    std::string out;
    ASSERT_EQ(probe_chs(t, opening + "wait 800\ndump " + t.file("big.json") + "\nquit\n", &out), 0) << out;
    EXPECT_EQ(read_file(t.file("requests.log")), "/appw/ad.aspx\n");
    EXPECT_EQ(query(t.file("big.json"), "d['ads']['list_url']"), "http://" + server->host() + "/appw/ad.aspx");
    EXPECT_EQ(query(t.file("big.json"), "[e['title'] for e in d['ads']['panel']['entries']]"), shipped_titles);
    EXPECT_FALSE(file_exists(t.file("data/mox/TEMP/ad/ad.xml")));

    temp_folder n;
    // The shipped entries stay 8, 8, 10, 8, 5 and 6 s; each change comes on the 50 ms tick
    // after its time: entry 5 runs from about 39.3 s to 45.3 s after the panel showed.
    const std::string script = opening + "wait 800\ndump " + n.file("0.json") + "\nwait 9000\ndump " +
                               n.file("1.json") + "\nwait 8000\ndump " + n.file("2.json") + "\nwait 24000\ndump " +
                               n.file("5.json") + "\nmove " + item_point + "\ndown " + item_point + "\nup " +
                               item_point + "\nwait 5000\n" + "dump " + n.file("6.json") + "\nquit\n";
    ASSERT_EQ(probe_chs(n, script, &out), 0) << out;
    EXPECT_EQ(query(n.file("0.json"), "(d['ads']['list_url'], d['ads']['panel']['current'])"), "('', 0)");
    EXPECT_EQ(query(n.file("0.json"), "[e['title'] for e in d['ads']['panel']['entries']]"), shipped_titles);
    EXPECT_EQ(query(n.file("1.json"), "d['ads']['panel']['current']"), "1");
    EXPECT_EQ(query(n.file("2.json"), "d['ads']['panel']['current']"), "2");
    EXPECT_EQ(query(n.file("5.json"), "(d['ads']['panel']['current'], d['ads']['panel']['item']['frames'])"), "(5, 4)");
    EXPECT_EQ(query(n.file("6.json"), "(d['ads']['panel']['current'], d['launched'])"),
              "(0, ['file://" + real(stock("LAN/chs/RES/ad/tips.htm")) + "'])");
    EXPECT_FALSE(file_exists(n.file("data/mox/TEMP/ad/ad.xml")));
}

// A list of more valid entries than the panel keeps, well within the size limit: the first 64
// are offered in their order, and no more.
TEST(ads, a_list_of_more_than_sixty_four_entries_offers_the_first_sixty_four) {
    for (const int count : {65, 70}) {
        SCOPED_TRACE(count);
        temp_folder t;
        std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mox>\n<info>\n<num>" + std::to_string(count) +
                           "</num>\n</info>\n";
        for (int i = 0; i < count; ++i) {
            const std::string s = "ad" + std::to_string(i);
            list += "<" + s + ">\n<kind>text</kind>\n<title>ad " + std::to_string(i) +
                    "</title>\n<url></url>\n<info>entry " + std::to_string(i) +
                    "</info>\n<tip>tip</tip>\n<t_total>2000</t_total>\n<t_act>500</t_act>\n</" + s + ">\n";
        }
        list += "</mox>\n";
        ASSERT_LT(list.size(), 64u * 1024u);
        const auto server = serve_ad_list(t, list);
        ASSERT_TRUE(server);
        std::string out;
        ASSERT_EQ(probe_chs(t, opening + "wait 800\ndump " + t.file("list.json") + "\nquit\n", &out), 0) << out;
        const std::string dump = t.file("list.json");
        EXPECT_EQ(query(dump, "len(d['ads']['panel']['entries'])"), "64");
        EXPECT_EQ(query(dump, "[e['title'] for e in d['ads']['panel']['entries']] == ['ad %d' % i for i in range(64)]"),
                  "True");
    }
}

// The popup buttons: the opening animation advances a frame a tick and shows the panel after
// its 14 frames; the close button plays the 6-frame closing one, and the panel stays closed.
// With ads off (an English interface) nothing of it exists.
TEST(ads, the_popup_opens_with_fourteen_frames_and_closes_for_good) {
    temp_folder t;
    std::string script = opening + "dump " + t.file("f0.json") + "\nwait 300\ndump " + t.file("f6.json") +
                         "\nwait 350\ndump " + t.file("f13.json") + "\nwait 50\ndump " + t.file("open.json") + "\n" +
                         "move " + exit_point + "\ndown " + exit_point + "\nup " + exit_point + "\ndump " +
                         t.file("closing.json") + "\nwait 300\ndump " + t.file("closed.json") + "\nwait 20000\ndump " +
                         t.file("later.json") + "\nquit\n";
    std::string out;
    ASSERT_EQ(probe_chs(t, script, &out), 0) << out;
    auto popup = [&](const char* name) {
        return query(t.file(name), "(d['ads']['popup_state'], d['ads']['in_frame'], d['ads']['out_frame'], "
                                   "d['ads']['panel']['enabled'])");
    };
    EXPECT_EQ(popup("f0.json"), "(1, 0, 0, 0)");
    EXPECT_EQ(popup("f6.json"), "(1, 6, 0, 0)");
    EXPECT_EQ(popup("f13.json"), "(1, 13, 0, 0)");
    EXPECT_EQ(popup("open.json"), "(3, 13, 0, 1)");
    EXPECT_EQ(popup("closing.json"), "(4, 13, 0, 0)");
    EXPECT_EQ(popup("closed.json"), "(0, 13, 5, 0)");
    EXPECT_EQ(popup("later.json"), "(0, 13, 5, 0)");
    EXPECT_EQ(query(t.file("later.json"), "d['ads']['panel']['paused']"), "1");

    temp_folder e;
    write_file(e.file("script.txt"), "wait 2000\ndump " + e.file("enu.json") + "\nquit\n");
    ASSERT_EQ(run_command(private_world(e) + "LC_ALL=C timeout 120 '" + bin("moxprobe") + "' '" + e.file("script.txt") +
                              "'",
                          &out),
              0)
        << out;
    EXPECT_EQ(query(e.file("enu.json"),
                    "(d['ads_enabled'], d['ads']['popup_live'], d['ads']['in_frame'], d['ads']['panel'])"),
              "(0, 0, -1, None)");
}

// On a screen smaller than the 1024 x 768 the program is laid out for, the panel first shows a
// notice saying so, under the application's title, for 5 s; it then leaves the rotation for
// good. The close button's hint is the panel's hide hint.
TEST(ads, a_small_screen_shows_its_notice_once_first) {
    temp_folder t;
    const std::string exit_small = at(1000 - 201 + 163, 700 - 201 + 20);
    const std::string script = opening + "wait 800\ndump " + t.file("notice.json") + "\nmove " + exit_small +
                               "\nwait 1500\ndump " + t.file("hint.json") + "\nmove 500 300\nwait 4000\ndump " +
                               t.file("after.json") + "\nwait 50000\ndump " + t.file("round.json") + "\nquit\n";
    write_file(t.file("script.txt"), script);
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "LC_ALL=zh_CN.UTF-8 timeout 300 '" + bin("moxprobe") +
                              "' --screen 1000x700 '" + t.file("script.txt") + "'",
                          &out),
              0)
        << out;
    EXPECT_EQ(query(t.file("notice.json"),
                    "(len(d['ads']['panel']['entries']), d['ads']['panel']['entries'][0]['kind'], "
                    "d['ads']['panel']['entries'][0]['repeat'], d['ads']['panel']['item']['title'] == d['title'])"),
              "(7, 'screen', 0, True)");
    EXPECT_EQ(query(t.file("notice.json"), "d['ads']['panel']['item']['text']"),
              "Mox 适合至少 1024 x 768 像素的屏幕，在此屏幕上部分面板可能放不下。");
    EXPECT_EQ(query(t.file("hint.json"), "(d['tooltip']['shown'], d['tooltip']['text'])"), "(1, '隐藏面板')");
    EXPECT_EQ(query(t.file("after.json"), "(len(d['ads']['panel']['entries']), d['ads']['panel']['current'], "
                                          "d['ads']['panel']['item']['kind'])"),
              "(6, 0, 'text')");
    // A whole round later the notice has not come back.
    EXPECT_EQ(query(t.file("round.json"), "[e['kind'] for e in d['ads']['panel']['entries']].count('screen')"), "0");
}

// Under Xvfb with the GTK backend: the popup opens the ad panel in the bottom-right corner of
// a real window, its close button (clicked with xdotool) plays it away. The close button as
// moxprobe draws it on a screen of the same size is the oracle; the screenshots stay in the
// test's folder (open.png, closed.png).
TEST(ads, a_real_window_shows_the_ad_panel_and_closes_it) {
    temp_folder t;
    // The close button: 20 x 20 at (153, 10) of the body, 201 from the right and the bottom.
    const int bx = 1920 - 201 + 153, by = 1080 - 201 + 10;
    const std::string region = "20x20+" + std::to_string(bx) + "+" + std::to_string(by);
    temp_folder r;
    write_file(r.file("script.txt"), opening + "wait 800\nshot " + t.file("reference.png") + "\nquit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(r) + "LC_ALL=zh_CN.UTF-8 timeout 120 '" + bin("moxprobe") +
                              "' --screen 1920x1080 '" + r.file("script.txt") + "'",
                          &out),
              0)
        << out;
    ASSERT_EQ(run_command("convert '" + t.file("reference.png") + "' -crop " + region + " +repage '" +
                          t.file("button.png") + "'"),
              0);
    const std::string same = "compare -metric AE -fuzz 3% \"$1\" '" + t.file("button.png") + "' null: 2>&1";
    write_file(t.file("x.sh"), "set -u\n"
                               "M='" +
                                   bin("moxmain") +
                                   "'\n"
                                   "diff_px() { convert \"$2\" -crop " +
                                   region + " +repage \"$1\"; " + same +
                                   "; }\n"
                                   "\"$M\" & first=$!\n"
                                   "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
                                   // The list is the shipped one: the panel comes within a second or two; up to 30 s.
                                   "for i in $(seq 150); do import -window root '" +
                                   t.file("open.png") +
                                   "'; "
                                   "n=$(diff_px '" +
                                   t.file("o.png") + "' '" + t.file("open.png") +
                                   "'); [ \"$n\" = 0 ] && break; sleep 0.2; done\n"
                                   "echo \"open=$n\"\n"
                                   "xdotool mousemove " +
                                   std::to_string(bx + 10) + " " + std::to_string(by + 10) +
                                   " click 1\n"
                                   "for i in $(seq 150); do sleep 0.2; import -window root '" +
                                   t.file("closed.png") +
                                   "'; "
                                   "n=$(diff_px '" +
                                   t.file("c.png") + "' '" + t.file("closed.png") +
                                   "'); [ \"$n\" != 0 ] && break; done\n"
                                   "echo \"closed=$n\"\n"
                                   "sleep 1\nimport -window root '" +
                                   t.file("later.png") +
                                   "'\n"
                                   "echo \"later=$(diff_px '" +
                                   t.file("l.png") + "' '" + t.file("later.png") +
                                   "')\"\n"
                                   "\"$M\" -close; echo \"close=$?\"\n"
                                   "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                                   "wait $first; echo \"exit=$?\"\n");
    ASSERT_EQ(run_command(private_world(t) +
                              "LC_ALL=zh_CN.UTF-8 timeout 180 xvfb-run -a -s '-screen 0 1920x1080x24' bash '" +
                              t.file("x.sh") + "' 2>&1",
                          &out),
              0)
        << out;
    for (const char* line : {"open=0\n", "close=0", "exit=0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Once closed, the corner shows no close button, and it does not come back.
    EXPECT_EQ(out.find("closed=0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("later=0\n"), std::string::npos) << out;
}

// The stock tree holds every picture and text the dialogs read: each skin with its mask of the
// same size, the button strips with their frames, the colour table, the slider, toggle, arrows
// and pen-type popups, the About box's and the splash's pictures in both languages, and the
// titles, labels and hints in both language files.
#include "tests/dialogs/dialog_probe_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;

struct entry {
    std::string kind;
    int width = 0, height = 0, frames = 0;
};

std::map<std::string, entry> manifest() {
    std::map<std::string, entry> entries;
    std::ifstream in(source_dir() + "/resources/stock_manifest.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string path;
        entry e;
        if (words >> path >> e.kind >> e.width >> e.height >> e.frames) entries[path] = e;
    }
    return entries;
}

TEST(dialog_resources, every_picture_the_dialogs_read_is_in_the_stock_tree) {
    const std::map<std::string, entry> entries = manifest();
    ASSERT_FALSE(entries.empty());
    auto expect = [&](const std::string& path, int frames) {
        SCOPED_TRACE(path);
        auto it = entries.find(path);
        ASSERT_NE(it, entries.end());
        EXPECT_TRUE(file_exists(stock(path)));
        EXPECT_EQ(it->second.frames, frames);
        EXPECT_EQ(it->second.width % frames, 0);
    };
    // A skin and its 8-bit mask of the same size.
    auto skin = [&](const std::string& folder, const std::string& picture = "back", const std::string& mask = "backa") {
        SCOPED_TRACE(folder);
        const std::string p = folder + "/" + picture + ".jpg", m = folder + "/" + mask + ".bmp";
        expect(p, 1);
        expect(m, 1);
        auto a = entries.find(p), b = entries.find(m);
        if (a == entries.end() || b == entries.end()) return;
        EXPECT_EQ(b->second.kind, "bmp8");
        EXPECT_EQ(a->second.width, b->second.width);
        EXPECT_EQ(a->second.height, b->second.height);
    };
    for (const char* folder : {"msg", "color", "new", "internet", "layername", "movie", "print", "audiorec", "mail"})
        skin(std::string("RES/dlg/") + folder);
    for (const char* language : {"enu", "chs"}) {
        const std::string base = std::string("LAN/") + language + "/RES/dlg/";
        skin(base + "about");
        skin(base + "logo");
        skin(base + "about", "credit", "credita");
        expect(base + "about/ok.jpg", 4);
    }
    // Buttons: strips of four frames.
    for (const char* button :
         {"msg/yes",          "msg/no",        "msg/ok",        "color/yes",        "color/no",
          "new/ok",           "new/cancel",    "internet/ok",   "internet/cancel",  "layername/ok",
          "layername/cancel", "movie/ok",      "movie/cancel",  "audiorec/bplay",   "audiorec/brec",
          "audiorec/bstop",   "audiorec/bdel", "audiorec/badd", "audiorec/bcancel", "audiorec/bexit",
          "mail/yes",         "mail/no"})
        expect(std::string("RES/dlg/") + button + ".jpg", 4);
    // The colour table (24-bit, read pixel by pixel), the recent swatches' frame, the movie
    // slider's thumb and the two-frame loop toggle, the pen-type arrows of three frames and
    // the six popup pictures.
    expect("RES/dlg/color/tbl.bmp", 1);
    EXPECT_EQ(entries.at("RES/dlg/color/tbl.bmp").kind, "bmp24");
    skin("RES/dlg/color", "record", "recorda");
    skin("RES/dlg/movie", "roll", "rolla");
    expect("RES/dlg/movie/loop.jpg", 2);
    expect("RES/dlg/pentype/up.jpg", 3);
    expect("RES/dlg/pentype/upa.bmp", 3);
    expect("RES/dlg/pentype/down.jpg", 3);
    expect("RES/dlg/pentype/downa.bmp", 3);
    for (int i = 0; i <= 5; ++i) skin("RES/dlg/pentype", "back" + std::to_string(i), "alpha" + std::to_string(i));
}

TEST(dialog_resources, both_languages_hold_every_title_label_and_hint) {
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"dlg", "msg"},
        {"dlg", "color0"},
        {"dlg", "color1"},
        {"dlg", "new"},
        {"dlg", "size"},
        {"dlg", "layername"},
        {"dlg", "internet"},
        {"dlg", "movie"},
        {"dlg", "about"},
        {"dlg", "print"},
        {"dlg", "open"},
        {"dlg", "save"},
        {"dlg", "saveas"},
        {"dlg", "savemovie"},
        {"dlg", "export"},
        {"dlg", "add"},
        {"dlg_color", "info"},
        {"dlg_new", "info0"},
        {"dlg_new", "info1"},
        {"dlg_movie", "info0"},
        {"dlg_movie", "info1"},
        {"dlg_logo", "info"},
        {"dlg_about", "info"},
        {"dlg_print", "info"},
        {"hotspot", "dlg_msg_yes"},
        {"hotspot", "dlg_msg_no"},
        {"hotspot", "dlg_msg_ok"},
        {"hotspot", "dlg_color_yes"},
        {"hotspot", "dlg_color_no"},
        {"hotspot", "dlg_new_yes"},
        {"hotspot", "dlg_new_no"},
        {"hotspot", "dlg_layername_yes"},
        {"hotspot", "dlg_layername_no"},
        {"hotspot", "dlg_internet_yes"},
        {"hotspot", "dlg_internet_no"},
        {"hotspot", "dlg_movie_yes"},
        {"hotspot", "dlg_movie_no"},
        {"hotspot", "dlg_movie_loop0"},
        {"hotspot", "dlg_movie_loop1"},
        {"hotspot", "dlg_pentype_up"},
        {"hotspot", "dlg_pentype_down"},
        {"hotspot", "dlg_about_ok"},
        {"dlg", "audiorec"},
        {"dlg_audiorec", "info0"},
        {"dlg_audiorec", "info1"},
        {"dlg_audiorec", "info2"},
        {"dlg", "mail"},
        {"dlg_mail", "info0"},
        {"dlg_mail", "info1"},
        {"dlg_mail", "info2"},
        {"msg", "mailfail"},
        {"hotspot", "dlg_mail_yes"},
        {"hotspot", "dlg_mail_no"},
        {"INFO", "scanner"},
    };
    std::vector<std::pair<std::string, std::string>> all = keys;
    for (int i = 0; i <= 6; ++i) all.push_back({"hotspot", "dlg_audiorec_but" + std::to_string(i)});
    // One reading of each language file gives every value, one a line in the order asked.
    std::string asked;
    for (const auto& [section, key] : all) asked += " " + section + " " + key;
    for (const char* language : {"enu", "chs"}) {
        const std::string file = stock(std::string("LAN/") + language + "/config.xml");
        std::string values;
        EXPECT_EQ(run_command("'" + bin("moxtool") + "' xml get '" + file + "'" + asked, &values), 0) << values;
        std::istringstream lines(values);
        for (const auto& [section, key] : all) {
            SCOPED_TRACE(std::string(language) + " " + section + "/" + key);
            std::string value;
            EXPECT_TRUE(std::getline(lines, value));
            EXPECT_FALSE(value.empty());
        }
    }
}

} // namespace

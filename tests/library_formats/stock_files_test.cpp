// The stock tree's character sets and animations: they open in an independent python reader
// written from their layouts, their frames match what moxtool lib unpacks, and building the
// unpacked form again gives the same file byte for byte.
#include "library_formats/anim_stock.h"
#include "library_formats/girl_set.h"
#include "tests/library_formats/lib_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace lib_test;

namespace {

std::string stock(const std::string& rest) { return build_dir() + "/share/mox/" + rest; }
std::string moxtool() { return build_dir() + "/bin/moxtool"; }
std::string reader() { return source_dir() + "/tests/library_formats/lib_reader.py"; }

void check_round_trip(const std::string& file, const std::string& extension) {
    SCOPED_TRACE(file);
    temp_folder folder;
    std::string out;
    ASSERT_EQ(run_command(moxtool() + " lib unpack " + file + " " + folder.path(), &out), 0) << out;
    ASSERT_EQ(run_command("python3 " + reader() + " " + file + " " + folder.path(), &out), 0) << out;
    EXPECT_NE(out.find("frames match"), std::string::npos) << out;
    const std::string again = folder.file(std::filesystem::path(file).stem().string() + "." + extension);
    ASSERT_EQ(run_command(moxtool() + " lib build " + folder.path() + " " + again, &out), 0) << out;
    EXPECT_TRUE(read_file(file) == read_file(again)) << "rebuilt file differs";
}

// One set for each of the stamp tool's three items (the cat, the robot, the penguin).
TEST(StockLibrary, CharacterSetsHaveSixActionsEachAndRoundTrip) {
    for (int set = 0; set < 3; set++) {
        const std::string file = stock("GLIB/girl/" + std::to_string(set) + "/00.gir");
        girl_ptr s(girl_set_read_file(file.c_str()));
        ASSERT_TRUE(s) << file;
        EXPECT_GE(s->action_count, 6);
        for (int a = 0; a < s->action_count; a++) EXPECT_GE(s->frame_counts[a], 4) << a;
        check_round_trip(file, "gir");
    }
}

TEST(StockLibrary, AnimationLibrariesHaveSixLoopsEachAndRoundTrip) {
    for (const char* lib : {"anim0", "anim1"}) {
        for (int n = 0; n < 6; n++) {
            char name[64];
            std::snprintf(name, sizeof name, "GLIB/lib/%s/%03d.pam", lib, n);
            anim_ptr a(anim_read_pam_file(stock(name).c_str()));
            ASSERT_TRUE(a) << name;
            EXPECT_GE(a->frame_count, 6);
            check_round_trip(stock(name), "pam");
        }
    }
}

TEST(StockLibrary, ThePythonReaderRefusesWhatOursRefuses) {
    // The same damage both readers see: a frame count past the limit, a cut file.
    temp_folder folder;
    std::string pam = read_file(stock("GLIB/lib/anim0/000.pam"));
    std::string out;
    write_file(folder.file("000.pam"), le32(1) + le32(0) + le32(101) + pam.substr(12));
    EXPECT_NE(run_command("python3 " + reader() + " " + folder.file("000.pam"), &out), 0) << out;
    EXPECT_NE(run_command(moxtool() + " lib info " + folder.file("000.pam"), &out), 0);
    EXPECT_NE(out.find("frame count"), std::string::npos) << out;
    std::string gir = read_file(stock("GLIB/girl/0/00.gir"));
    write_file(folder.file("00.gir"), gir.substr(0, gir.size() - 3));
    EXPECT_NE(run_command("python3 " + reader() + " " + folder.file("00.gir"), &out), 0) << out;
    EXPECT_NE(run_command(moxtool() + " lib info " + folder.file("00.gir"), &out), 0);
    EXPECT_NE(out.find("strip"), std::string::npos) << out;
    // moxtool lib list names every file of a folder, with the thumbnails' size.
    ASSERT_EQ(run_command(moxtool() + " lib list " + stock("GLIB/lib/anim1"), &out), 0) << out;
    EXPECT_NE(out.find("003.pam animation: 8 frames, 128 x 96"), std::string::npos) << out;
    EXPECT_NE(out.find("003i.jpg thumbnail: 61 x 46"), std::string::npos) << out;
}

} // namespace

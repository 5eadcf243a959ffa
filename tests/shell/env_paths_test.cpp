/*
 * Pins down how short resource codes become paths, and how a version number becomes dotted text.
 * The first test builds paths from plain strings, the second lays out real user and stock folders
 * because its answer depends on which files exist, and the third checks number formatting. Each
 * runs a table of rows and prints the failing input, so a new case is normally one more row.
 */
#include "program/paths.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

TEST(env_paths, build_resource_path) {
    struct row {
        const char* language;
        const char* code;
        const char* expected;
    };
    // The first letter picks the root and the second a folder under it, in either case: "Cwx.mox"
    // gives "/c/", then "WORK\", then "x.mox". With a language, "R" moves under that language's
    // folder, so "CR" and "CHS" lead to "LAN\chs\RES\". An unknown root letter or an empty code
    // yields an empty string.
    const row rows[] = {
        {nullptr, "HTad\\ad.xml", "/h/TEMP\\ad\\ad.xml"},
        {nullptr, "Cwx.mox", "/c/WORK\\x.mox"},
        {"chs", "h.config.xml", "/h/LAN\\chs\\config.xml"},
        {"CHS", "CRdesktop\\back1.jpg", "/c/LAN\\chs\\RES\\desktop\\back1.jpg"},
        {"../x", "H.config.xml", "/h/LAN\\x\\config.xml"}, // the language cannot leave its folder
        {"..", "H.config.xml", "/h/config.xml"},
        {nullptr, "Xab", ""},
        {nullptr, "H", "/h/"},
        {nullptr, "", ""},
    };
    for (const row& r : rows) {
        // Left uninitialised, so the empty rows pass only if the function writes a terminator
        // itself.
        char out[RESOURCE_PATH_SIZE];
        size_t length = build_resource_path("/c/", out, "/h/", r.language, r.code);
        EXPECT_STREQ(out, r.expected) << r.code;
        // The returned length leaves out the terminator; zero therefore goes with an empty result.
        EXPECT_EQ(length, std::string(r.expected).size()) << r.code;
    }
    // A path too long for the buffer must come back empty with length 0, not cut short, since a
    // cut path could name another file.
    std::string long_code = "HR" + std::string(600, 'x');
    char out[RESOURCE_PATH_SIZE];
    EXPECT_EQ(build_resource_path("/c/", out, "/h/", nullptr, long_code.c_str()), 0u);
    EXPECT_STREQ(out, "");
}

// The user's tree first, the stock tree otherwise, with and without the language folder;
// names differing in case from the stock tree still resolve.
TEST(env_paths, resolve_resource_path) {
    temp_folder t;
    std::string h = t.path() + "/user/";
    std::string c = t.path() + "/stock/";
    // Parents come before their children because mkdir makes one level at a time and its result is
    // not checked here.
    for (const char* folder : {"user", "user/RES", "user/RES/desktop", "user/LAN", "user/LAN/chs", "stock", "stock/RES",
                               "stock/RES/desktop", "stock/RES/dlg", "stock/LAN", "stock/LAN/chs", "stock/LAN/chs/RES",
                               "stock/LAN/chs/RES/dlg", "stock/LAN/chs/RES/dlg/about"})
        ::mkdir(t.file(folder).c_str(), 0700);
    // back1.jpg is in both trees to show that the user's copy wins, while back2.jpg is only in
    // stock to force the fallback.
    write_file(t.file("user/RES/desktop/back1.jpg"), "user");
    write_file(t.file("stock/RES/desktop/back1.jpg"), "stock");
    write_file(t.file("stock/RES/desktop/back2.jpg"), "stock");
    write_file(t.file("user/LAN/chs/config.xml"), "user");
    write_file(t.file("stock/LAN/chs/menu.xml"), "stock");
    write_file(t.file("stock/LAN/chs/RES/dlg/about/back.jpg"), "stock");

    struct row {
        const char* language;
        const char* name;
        std::string expected;
    };
    const row rows[] = {
        {nullptr, "Rdesktop\\back1.jpg", h + "RES\\desktop\\back1.jpg"},
        {nullptr, "Rdesktop\\back2.jpg", c + "RES\\desktop\\back2.jpg"},
        {nullptr, "Rdesktop\\back9.jpg", c + "RES\\desktop\\back9.jpg"}, // missing in both: the stock path
        {"chs", ".config.xml", h + "LAN\\chs\\config.xml"},
        {"chs", ".menu.xml", c + "LAN\\chs\\menu.xml"},
        {"chs", "Rdlg\\about\\back.jpg", c + "LAN\\chs\\RES\\dlg\\about\\back.jpg"},
        {nullptr, "Rdesktop", h + "RES\\desktop"}, // a folder: no trailing separator
        {nullptr, "Rdlg", c + "RES\\dlg"},
        {nullptr, "RDESKTOP\\BACK2.JPG", c + "RES\\DESKTOP\\BACK2.JPG"},
        {nullptr, "Rdesktop\\BACK1.JPG", h + "RES\\desktop\\BACK1.JPG"}, // found ignoring case
    };
    for (const row& r : rows) {
        char out[RESOURCE_PATH_SIZE];
        resolve_resource_path(h.c_str(), r.language, out, r.name, c.c_str());
        // The comparison is exact, so a match that ignores case must still return the spelling
        // asked for.
        EXPECT_EQ(std::string(out), r.expected) << r.name;
    }
}

TEST(env_paths, version_text) {
    struct row {
        int version;
        const char* expected;
    };
    // Each digit becomes one part, with at least two parts: 12 gives "1.2" and 0 gives "0.0".
    // Negative numbers and those above three digits give empty text.
    for (const row& r :
         {row{123, "1.2.3"}, row{12, "1.2"}, row{1234, ""}, row{0, "0.0"}, row{999, "9.9.9"}, row{-5, ""}}) {
        char out[64];
        version_text(r.version, out, sizeof out);
        EXPECT_STREQ(out, r.expected) << r.version;
    }
}

} // namespace

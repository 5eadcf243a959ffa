/*
 * Loads the built setup library at run time and tests it from outside, as a separate program would
 * use it. The fixture opens the library and looks up its two functions afresh for each behaviour
 * test; the merge tests then write XML files to a temporary folder, call the function and compare
 * the target byte for byte. The export tests need no loaded library: they run nm and ldd on the
 * file and search the printed text.
 */
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

#include <dlfcn.h>

namespace {

using xml_insert_fn = void (*)(const char*, const char*, const char*);
using win_move_fn = int (*)(void*);

class m_setup_library : public testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves undefined functions at load, so a missing one fails here with a
        // dlerror text rather than at a later call.
        library = ::dlopen((build_dir() + "/lib/libm_setup.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        // dlsym returns an untyped pointer, so the compiler cannot check these casts: the aliases
        // above must be kept in step with the library's signatures.
        xml_insert = reinterpret_cast<xml_insert_fn>(::dlsym(library, "xml_insert"));
        win_move = reinterpret_cast<win_move_fn>(::dlsym(library, "win_move"));
        ASSERT_NE(xml_insert, nullptr);
        ASSERT_NE(win_move, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a fatal assertion in SetUp, when the handle may still be null.
        if (library) ::dlclose(library);
    }

    void* library = nullptr;
    xml_insert_fn xml_insert = nullptr;
    win_move_fn win_move = nullptr;
};

TEST_F(m_setup_library, xml_insert_merges_the_source_into_the_target) {
    temp_folder folder;
    std::string target = folder.file("config.xml");
    std::string source = folder.file("update.xml");
    write_file(target, "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n# keep me?\r\n<mox>\r\n<app>\r\n"
                       "<version>1.0</version>\r\n<name>Mox &amp; Co</name>\r\n</app>\r\n</mox>\r\n");
    write_file(source, "<mox>\r\n<app>\r\n<version>2.0</version>\r\n<update>http://x/?a=1&amp;b=2</update>\r\n</app>\r\n"
                       "<pen>\r\n<size>5</size>\r\n</pen>\r\n</mox>\r\n");
    xml_insert(target.c_str(), source.c_str(), "utf-8");
    // The version changes from 1.0 to 2.0 in place, the name found only in the target stays, and
    // update and pen are added after what was there. The third argument replaces gb2312 in the
    // declaration, and the # line is not carried over.
    EXPECT_EQ(read_file(target), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<mox>\r\n\t<app>\r\n"
                                 "\t\t<version>2.0</version>\r\n\t\t<name>Mox &amp; Co</name>\r\n"
                                 "\t\t<update>http://x/?a=1&amp;b=2</update>\r\n\t</app>\r\n"
                                 "\t<pen>\r\n\t\t<size>5</size>\r\n\t</pen>\r\n</mox>\r\n");
    std::string lint;
    EXPECT_EQ(run_command("xmllint --noout " + target, &lint), 0) << lint;
}

TEST_F(m_setup_library, xml_insert_does_nothing_when_a_file_is_unreadable) {
    temp_folder folder;
    std::string target = folder.file("config.xml");
    const std::string original = "<mox>\r\n<app>\r\n<a>1</a>\r\n</app>\r\n</mox>\r\n";
    write_file(target, original);
    write_file(folder.file("empty.xml"), "");
    xml_insert(target.c_str(), folder.file("missing.xml").c_str(), "utf-8");
    xml_insert(target.c_str(), folder.file("empty.xml").c_str(), "utf-8");
    EXPECT_EQ(read_file(target), original);
    xml_insert(folder.file("missing.xml").c_str(), target.c_str(), "utf-8");
    EXPECT_FALSE(file_exists(folder.file("missing.xml")));
}

// A target or source the reader stops in before its end: rewriting the target would drop what
// follows the stop, merging the source would take only part of it. Nothing is written.
TEST_F(m_setup_library, xml_insert_leaves_files_with_an_unreadable_line_as_they_were) {
    temp_folder folder;
    const std::string good = "<mox>\r\n<app>\r\n<a>1</a>\r\n</app>\r\n</mox>\r\n";
    const std::string broken = "<mox>\r\n<app>\r\n<a>1</a>\r\nnot a key\r\n<b>2</b>\r\n</app>\r\n</mox>\r\n";
    // The pen section opens after the root has closed and is itself never closed.
    const std::string cut = "<mox>\r\n<app>\r\n<a>1</a>\r\n</app>\r\n</mox>\r\n<pen>\r\n<size>5</size>\r\n";
    struct row {
        const char* what;
        std::string target, source;
    };
    // Each row pairs one bad file with a good one, so a failure points to one side. Even a merge
    // that changed no value would show, since a rewrite adds tabs.
    for (const row& r : {row{"a broken target", broken, good}, row{"a target cut short", cut, good},
                         row{"a broken source", good, broken}, row{"a source cut short", good, cut}}) {
        SCOPED_TRACE(r.what);
        const std::string target = folder.file("config.xml"), source = folder.file("update.xml");
        write_file(target, r.target);
        write_file(source, r.source);
        xml_insert(target.c_str(), source.c_str(), "utf-8");
        EXPECT_EQ(read_file(target), r.target);
    }
}

TEST_F(m_setup_library, win_move_refuses_what_is_not_a_window) { EXPECT_EQ(win_move(nullptr), 0); }

TEST(m_setup_exports, the_library_exports_both_functions) {
    std::string symbols;
    ASSERT_EQ(run_command("nm -D --defined-only " + build_dir() + "/lib/libm_setup.so", &symbols), 0);
    // The leading " T " and the newline demand the whole unmangled name; a C++ symbol such as
    // _Z10xml_insert... would not match.
    EXPECT_NE(symbols.find(" T xml_insert\n"), std::string::npos);
    EXPECT_NE(symbols.find(" T win_move\n"), std::string::npos);
}

// The outside setup program that loads the library gets the layer's core with it, and none of
// the libraries of text, drawing, sound, scanning or downloads the program itself uses.
TEST(m_setup_exports, the_library_brings_no_text_sound_or_scanning_library) {
    std::string needed;
    ASSERT_EQ(run_command("ldd " + build_dir() + "/lib/libm_setup.so", &needed), 0) << needed;
    EXPECT_NE(needed.find("libmox_platform_core.so => /"), std::string::npos) << needed;
    // "not found" is what ldd prints for an unresolved dependency. "libmox_platform.so" does not
    // match the permitted libmox_platform_core.so, because ".so" must follow directly.
    for (const char* library : {"not found", "libmox_platform.so", "libpango", "libcairo", "libfontconfig",
                                "libfreetype", "libharfbuzz", "libgstreamer", "libsane", "libcurl", "libgtk"}) {
        EXPECT_EQ(needed.find(library), std::string::npos) << library << " in\n" << needed;
    }
}

} // namespace

#include "platform/system/win_error.h"
#include "platform/system/win_registry.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points the settings store at a fresh folder for one test.
class registry : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved_ = old ? old : "";
        had_ = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
    }
    void TearDown() override {
        if (had_)
            ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    std::string settings(const char* file) const { return folder_.file(std::string("mox/") + file); }

    temp_folder folder_;
    std::string saved_;
    bool had_ = false;
};

std::string query_text(HKEY key, const char* name, LONG* status = nullptr) {
    char buffer[1024] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (status) *status = result;
    return result == ERROR_SUCCESS ? std::string(buffer, size ? size - 1 : 0) : std::string("<missing>");
}

// Values of every kind written through one handle come back through new handles (so from the
// file), with names compared ignoring case, and the file is one that an outside ini reader
// accepts.
TEST_F(registry, values_round_trip_through_the_key_file) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Varno Software\\Mox", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));

    struct row {
        const char* name;
        DWORD type;
        std::string bytes; // as written
        std::string back;  // as read
    };
    const std::string odd_name = "[x]=%@#; name ";
    const row rows[] = {
        {"VNInstallPath", REG_SZ, std::string("C:\\Program Files\\Mox\\", 22) + '\0',
         std::string("C:\\Program Files\\Mox\\") + '\0'},
        {"", REG_EXPAND_SZ, std::string("\"%1\" default\0", 13), std::string("\"%1\" default\0", 13)},
        {"lines", REG_SZ, std::string("one\ntwo\t\\three\0", 15), std::string("one\ntwo\t\\three\0", 15)},
        {"gbk", REG_SZ, std::string("\xc4\xe3\xba\xc3\xff", 5), std::string("\xc4\xe3\xba\xc3\xff\0", 6)},
        {"count", REG_DWORD, std::string("\x78\x56\x34\x12", 4), std::string("\x78\x56\x34\x12", 4)},
        {odd_name.c_str(), REG_BINARY, std::string("\0\x01\xfe", 3), std::string("\0\x01\xfe", 3)},
        {"@", REG_SZ, std::string("at"), std::string("at\0", 3)},
    };
    for (const row& r : rows)
        EXPECT_EQ(RegSetValueExA(key, r.name, 0, r.type, reinterpret_cast<const BYTE*>(r.bytes.data()),
                                 static_cast<DWORD>(r.bytes.size())),
                  ERROR_SUCCESS)
            << r.name;
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\VARNO SOFTWARE\\mox\\", 0, KEY_READ, &again), ERROR_SUCCESS);
    for (const row& r : rows) {
        std::string upper = r.name;
        for (char& c : upper) c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
        char buffer[256];
        DWORD size = sizeof buffer;
        DWORD type = 99;
        ASSERT_EQ(RegQueryValueExA(again, upper.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
                  ERROR_SUCCESS)
            << r.name;
        EXPECT_EQ(type, r.type) << r.name;
        EXPECT_EQ(std::string(buffer, size), r.back) << r.name;

        // Asking for the size first, then with one byte too few.
        DWORD needed = 0;
        EXPECT_EQ(RegQueryValueExA(again, r.name, nullptr, nullptr, nullptr, &needed), ERROR_SUCCESS);
        EXPECT_EQ(needed, r.back.size()) << r.name;
        DWORD small = needed - 1;
        EXPECT_EQ(RegQueryValueExA(again, r.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &small),
                  ERROR_MORE_DATA)
            << r.name;
        EXPECT_EQ(small, needed) << r.name;
    }
    LONG status;
    query_text(again, "nothing", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(again, "LINES"), ERROR_SUCCESS);
    query_text(again, "lines", &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    RegCloseKey(again);

    // Python's ini reader (no interpolation) reads the file we wrote.
    std::string out;
    write_file(folder_.file("read.py"),
               "import configparser, sys\n"
               "c = configparser.RawConfigParser(strict=True)\n"
               "c.optionxform = str\n"
               "c.read(sys.argv[1])\n"
               "print(c.get(chr(92).join(['SOFTWARE', 'Varno Software', 'Mox']), 'VNInstallPath'))\n");
    ASSERT_EQ(run_command("python3 " + folder_.file("read.py") + " " + settings("machine.ini"), &out), 0) << out;
    EXPECT_EQ(out, "s:C:\\\\Program Files\\\\Mox\\\\\n");
}

// Keys: intermediate keys exist once a deep key is created, a key with subkeys is not deleted,
// the roots are separate files, and handles that are not open are refused.
TEST_F(registry, keys_and_handles) {
    HKEY deep = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Mox.Image\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &deep, nullptr),
              ERROR_SUCCESS);
    const char* command = "\"/usr/bin/moxmain\" \"%1\"";
    EXPECT_EQ(RegSetValueExA(deep, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                             static_cast<DWORD>(std::strlen(command) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(deep);

    struct row {
        HKEY root;
        const char* path;
        LONG expected;
    };
    const row opens[] = {
        {HKEY_CLASSES_ROOT, "Mox.Image", ERROR_SUCCESS},
        {HKEY_CLASSES_ROOT, "MOX.IMAGE\\Shell", ERROR_SUCCESS},
        {HKEY_CLASSES_ROOT, "Mox.Image\\shell\\open\\command", ERROR_SUCCESS},
        {HKEY_CLASSES_ROOT, "Mox.Image\\other", ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, "Mox.Image", ERROR_FILE_NOT_FOUND},            // another root, another file
        {HKEY_CURRENT_USER, "Control Panel\\International", ERROR_SUCCESS}, // answered from the locale
    };
    for (const row& r : opens) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(r.root, r.path, 0, KEY_ALL_ACCESS, &key), r.expected) << r.path;
        if (key) RegCloseKey(key);
    }

    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Mox.Image"), ERROR_ACCESS_DENIED); // has subkeys
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Mox.Image\\shell\\open\\command"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Mox.Image\\shell\\open"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Mox.Image\\shell"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Mox.Image"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Mox.Image"), ERROR_FILE_NOT_FOUND);

    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a", 0, nullptr, 0, 0, nullptr, &opened, nullptr), ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExA(opened, "b\\c", 0, nullptr, 0, 0, nullptr, &child, nullptr), ERROR_SUCCESS);
    RegCloseKey(child);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a\\b", 0, 0, &child), ERROR_SUCCESS);
    RegCloseKey(child);
    RegCloseKey(opened);
    DWORD value = 1;
    EXPECT_EQ(RegSetValueExA(opened, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(opened), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "a", 0, 0, &child), ERROR_INVALID_HANDLE);
}

// A settings file that is not a key file reads as empty and is kept aside, not overwritten,
// when the store next writes.
TEST_F(registry, unreadable_file_is_kept) {
    ::mkdir(folder_.file("mox").c_str(), 0700);
    write_file(settings("user.ini"), "this is [not a key file\n\x01\x02");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "x", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(read_file(settings("user.ini.unreadable")), "this is [not a key file\n\x01\x02");
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, 0, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A damaged line near the top of a settings file costs only itself: every entry after it is
// read, a group header with damaged brackets or bytes is mended, the damaged file is kept under
// a name of its own (a second damage never replaces the first copy) and reported once, and the
// file is written again with what could be read.
TEST_F(registry, a_damaged_file_keeps_every_readable_entry_and_each_damaged_copy) {
    ::mkdir(folder_.file("mox").c_str(), 0700);
    const std::string tail = "[SOFTWARE\\Varno Software\\Mox]\nPara_FirstRun=s:0\nPara_BackGroundSeq_1=s:7\n";
    struct row {
        const char* name;
        std::string file;
        const char* kept;           // the value of Para_BackGroundSeq_1 read back ("<missing>": lost)
        std::string rewritten = ""; // the file written again, when the row checks it
    };
    const row rows[] = {
        {"a line that is no entry", "[SOFTWARE]\n\x01\x02 broken\n" + tail, "7"},
        {"text that is not UTF-8", "[SOFTWARE]\nPara_FirstRun=s:\xff\xfe\n" + tail, "7"},
        {"a header without its bracket",
         "[SOFTWARE\\Varno Software\\Mox\nPara_FirstRun=s:0\nPara_BackGroundSeq_1=s:7\n", "7"},
        {"a header with a control byte",
         "[SOFTWARE\\Varno Soft\x07ware\\Mox]\nPara_FirstRun=s:0\nPara_BackGroundSeq_1=s:7\n", "7"},
        {"an entry before any header", "lost=s:1\n" + tail, "7"},
        // A header with nothing readable left: its entries have no key to go under.
        {"a header of control bytes", "[\x01\x02]\nPara_BackGroundSeq_1=s:7\n", "<missing>"},
        // A line starting with ";" is no comment to a key file; the lines kept keep their own
        // line ends, Windows' and a carriage return at the very end included.
        {"a line of ';' among the line ends of Windows",
         "[SOFTWARE\\Varno Software\\Mox]\r\n; a note\r\nPara_FirstRun=s:0\r\nPara_BackGroundSeq_1=s:7\n"
         "Tail=s:end\r",
         "7", "[SOFTWARE\\Varno Software\\Mox]\r\nPara_FirstRun=s:0\r\nPara_BackGroundSeq_1=s:7\nTail=s:end\r"},
    };
    int copies = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write_file(settings("machine.ini"), r.file);
        HKEY key = nullptr;
        LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Varno Software\\Mox", 0, KEY_READ, &key);
        if (std::string(r.kept) == "<missing>") {
            EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
        } else {
            ASSERT_EQ(status, ERROR_SUCCESS);
            EXPECT_EQ(query_text(key, "Para_BackGroundSeq_1"), r.kept);
            EXPECT_EQ(query_text(key, "Para_FirstRun"), "0");
            RegCloseKey(key);
        }
        // The damaged original, byte for byte, under a name no earlier copy has.
        ++copies;
        const std::string copy = settings(copies == 1 ? "machine.ini.unreadable"
                                                      : ("machine.ini.unreadable-" + std::to_string(copies)).c_str());
        EXPECT_EQ(read_file(copy), r.file);
        for (int earlier = 1; earlier < copies; ++earlier)
            EXPECT_EQ(read_file(settings(earlier == 1 ? "machine.ini.unreadable"
                                                      : ("machine.ini.unreadable-" + std::to_string(earlier)).c_str())),
                      rows[earlier - 1].file);
        // Told once, with the copy's place.
        std::vector<settings_damage> told = platform_settings_damage();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].file, settings("machine.ini"));
        EXPECT_EQ(told[0].copy, copy);
        EXPECT_TRUE(platform_settings_damage().empty());
        if (!r.rewritten.empty()) {
            EXPECT_EQ(read_file(settings("machine.ini")), r.rewritten);
        }
        // The file is written again with what was read (checked below by another reader).
        write_file(folder_.file("mended-" + std::to_string(copies) + ".ini"), read_file(settings("machine.ini")));
    }
    // Another ini reader takes every mended file whole.
    std::string out;
    EXPECT_EQ(run_command("python3 -c 'import configparser, sys\nfor f in sys.argv[1:]:\n"
                          "    c = configparser.RawConfigParser(strict=True); c.read_file(open(f))' " +
                              folder_.file("mended-*.ini"),
                          &out),
              0)
        << out;
}

// When no copy can be kept (every name a copy may take is taken already) a damaged file is read
// the same way but never written over, and the report says no copy was kept.
TEST_F(registry, a_damaged_file_without_a_copy_is_never_written_over) {
    ::mkdir(folder_.file("mox").c_str(), 0700);
    write_file(settings("machine.ini.unreadable"), "copy 1");
    for (int n = 2; n <= 1000; ++n)
        write_file(settings(("machine.ini.unreadable-" + std::to_string(n)).c_str()), "copy");
    const std::string damaged = "[SOFTWARE\\Varno Software\\Mox]\n\x01\nPara_BackGroundSeq_1=s:7\n";
    write_file(settings("machine.ini"), damaged);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Varno Software\\Mox", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(query_text(key, "Para_BackGroundSeq_1"), "7");
    const BYTE value[] = "8";
    EXPECT_EQ(RegSetValueExA(key, "Para_BackGroundSeq_1", 0, REG_SZ, value, sizeof value), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(read_file(settings("machine.ini")), damaged);
    EXPECT_EQ(read_file(settings("machine.ini.unreadable")), "copy 1");
    std::vector<settings_damage> told = platform_settings_damage();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].copy, "");
}

ino_t inode_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void set_text(HKEY key, const char* name, const std::string& value) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS)
        << name;
}

// Changes within a batch are read back at once but written only when it ends, each changed file
// in one replacement; a batch that changes nothing writes nothing, and so does setting a value
// to what it holds.
TEST_F(registry, a_batch_writes_each_changed_file_once) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mox", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const std::string file = settings("machine.ini");
    const ino_t created = inode_of(file);
    ASSERT_NE(created, 0u);

    platform_settings_begin_batch();
    for (int i = 0; i < 20; ++i) set_text(key, ("Value" + std::to_string(i)).c_str(), std::to_string(i));
    EXPECT_EQ(query_text(key, "Value7"), "7");
    EXPECT_EQ(inode_of(file), created) << "nothing is written before the batch ends";
    EXPECT_EQ(platform_settings_end_batch().error, 0);
    const ino_t written = inode_of(file);
    EXPECT_NE(written, created);
    EXPECT_NE(read_file(file).find("Value19=s:19\n"), std::string::npos);

    platform_settings_begin_batch();
    set_text(key, "Value3", "3");
    EXPECT_EQ(platform_settings_end_batch().error, 0);
    set_text(key, "value3", "3");
    EXPECT_EQ(inode_of(file), written) << "nothing changed, nothing written";
    RegCloseKey(key);
}

// Another writer's change between two reads is seen, also one made in place within the same
// clock step and of the same size.
TEST_F(registry, a_change_made_by_another_writer_is_read) {
    ::mkdir(folder_.file("mox").c_str(), 0700);
    HKEY key = nullptr;
    for (const char* value : {"1", "2", "3"}) {
        write_file(settings("user.ini"), std::string("[k]\nv=s:") + value + "\n");
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "k", 0, KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(query_text(key, "v"), value);
        RegCloseKey(key);
    }
}

// A change rewrites the file with every line it did not change exactly as it was read: hand
// edits with the line ends of Windows, blanks around "=", comments, a carriage return inside a
// value or at the very end; a changed line keeps its own line end, and a new value goes after
// the last entry of its group.
TEST_F(registry, lines_the_store_does_not_change_stay_as_read) {
    ::mkdir(folder_.file("mox").c_str(), 0700);
    const std::string before = "# written by hand\r\n[SOFTWARE\\Mox]\r\nA=s:1\r\nSpaced = s:x  \r\nStray=s:a\rb\n\n"
                               "# about B\n[Other]\nB=s:2\nTail=s:end\r";
    write_file(settings("machine.ini"), before);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mox", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(query_text(key, "spaced"), "x  ");
    set_text(key, "A", "9");
    set_text(key, "New", "n");
    RegCloseKey(key);
    EXPECT_EQ(read_file(settings("machine.ini")), "# written by hand\r\n[SOFTWARE\\Mox]\r\nA=s:9\r\nSpaced = s:x  \r\n"
                                                  "Stray=s:a\rb\nNew=s:n\n\n# about B\n[Other]\nB=s:2\nTail=s:end\r");
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Other", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "B"), ERROR_SUCCESS);
    set_text(key, "C", "3");
    RegCloseKey(key);
    EXPECT_EQ(read_file(settings("machine.ini")), "# written by hand\r\n[SOFTWARE\\Mox]\r\nA=s:9\r\nSpaced = s:x  \r\n"
                                                  "Stray=s:a\rb\nNew=s:n\n\n# about B\n[Other]\nTail=s:end\r\nC=s:3\n");
}

// A settings file that is a link is written where it points, and the link stays; a settings
// folder that is a file is told as unwritable, with the error of the call that failed.
TEST_F(registry, a_settings_file_through_a_link_and_a_folder_that_cannot_be_written) {
    ::mkdir(folder_.file("mox").c_str(), 0700);
    write_file(folder_.file("kept.ini"), "[k]\n");
    ASSERT_EQ(::symlink("../kept.ini", settings("classes.ini").c_str()), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "k", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    set_text(key, "v", "1");
    RegCloseKey(key);
    struct stat st;
    ASSERT_EQ(::lstat(settings("classes.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(folder_.file("kept.ini")), "[k]\nv=s:1\n");
    EXPECT_EQ(platform_settings_check_writable().error, 0);

    ASSERT_EQ(run_command("rm -rf '" + folder_.file("mox") + "'"), 0);
    write_file(folder_.file("mox"), "not a folder");
    const settings_write_failure failure = platform_settings_check_writable();
    EXPECT_EQ(failure.error, ENOTDIR);
    EXPECT_EQ(failure.file, settings("machine.ini"));
}

// The system language from the locale, through the registry value the program reads.
TEST_F(registry, system_language_from_locale) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    struct row {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* expected;
    };
    const row rows[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", "chs"},
        {nullptr, nullptr, "zh_SG.GB2312", "chs"},
        {nullptr, nullptr, "zh_TW.UTF-8", "cht"},
        {nullptr, nullptr, "zh_HK", "cht"},
        {nullptr, nullptr, "zh_MO.UTF-8@stroke", "cht"},
        {nullptr, nullptr, "en_US.UTF-8", "enu"},
        {nullptr, nullptr, "C", "enu"},
        {nullptr, nullptr, nullptr, "enu"},
        {nullptr, nullptr, "zh", "enu"},
        {nullptr, nullptr, "de_DE", "enu"},
        {"zh_TW.UTF-8", "zh_CN.UTF-8", "C", "cht"}, // LC_ALL first
        {"", "zh_CN.UTF-8", "en_US", "chs"},        // then LC_MESSAGES (an empty one is skipped)
        {nullptr, "", "zh_SG", "chs"},              // then LANG
        {nullptr, nullptr, "../../etc", "enu"},     // nothing from the locale reaches a path
    };
    for (const row& r : rows) {
        const char* values[3] = {r.lc_all, r.lc_messages, r.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        EXPECT_EQ(query_text(key, "sLanguage"), r.expected) << (r.lang ? r.lang : "(unset)");
        RegCloseKey(key);
        char small[3];
        EXPECT_EQ(platform_system_language(small, sizeof small), 3u);
        EXPECT_EQ(small[0], 0); // does not fit: left empty
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            ::setenv(names[i], saved[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}

} // namespace

/*
 * Exercises the system helpers, from rounding, rectangles, bounded text and angles to file
 * copying, packed file records and registry entries. The tests that touch the disk each work in a
 * temporary folder of their own. Packed records are appended to one stream and read back in the
 * same order, so a failed append matters to the reads after it. The registry test depends on state
 * shared by the whole process, an environment variable and the current registry root, and its
 * steps build on one another.
 */
#include "framework/system/app_system.h"

#include "platform/system/win_file.h"
#include "platform/system/win_registry.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {

TEST(app_system, small_helpers) {
    struct rounding {
        float x;
        int32_t expected;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where adding 0.5 and truncating
    // would give -2.
    for (const rounding& r : {rounding{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-0.4f, 0}, {0.5f, 1}})
        EXPECT_EQ(round_to_int(r.x), r.expected) << r.x;

    // Left and top edges belong to the rectangle, right and bottom do not: x 29 is inside, x 30 is
    // outside.
    RECT rect{10, 20, 30, 40};
    EXPECT_EQ(point_in_rect(&rect, 10, 20), 1);
    EXPECT_EQ(point_in_rect(&rect, 29, 39), 1);
    EXPECT_EQ(point_in_rect(&rect, 30, 39), 0);
    EXPECT_EQ(point_in_rect(&rect, 29, 40), 0);
    RECT other{0, 25, 15, 50};
    // The result replaces the first rectangle: {10, 20, 30, 40} joined with {0, 25, 15, 50}
    // becomes {0, 20, 30, 50}.
    rect_union_into(&rect, &other);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, 50);
    // A null second rectangle changes nothing, which the next check relies on: x is (0 + 30) / 2 =
    // 15, and y is the bottom 50 plus 2.
    rect_union_into(&rect, nullptr);
    int x = 0, y = 0;
    rect_bottom_center(&rect, &x, &y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 52);

    char small[10];
    format_bounded(small, sizeof small, "%s", {"0123456789"}); // 10 characters: does not fit
    EXPECT_STREQ(small, "");
    format_bounded(small, sizeof small, "%s%d", {"01234567", 8}); // 9 characters: fits
    EXPECT_STREQ(small, "012345678");
    // The %n uses up no argument, so "a" still goes to %s; the %x has no argument left and stays
    // as text.
    format_bounded(small, sizeof small, "%n%s%x", {"a"}); // a hostile pattern prints literally
    EXPECT_STREQ(small, "%na%x");
    // Where format_bounded empties the buffer on overflow, copy_bounded keeps what fits: 9
    // characters and the terminator.
    copy_bounded(small, sizeof small, "0123456789abc");
    EXPECT_STREQ(small, "012345678");
    copy_bounded(small, sizeof small, nullptr);
    EXPECT_STREQ(small, "");
    // Cuts fall between characters: "ab" and four two-byte letters do not fit 9 bytes whole.
    copy_bounded(small, sizeof small, "ab\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB");
    // 2 + 3 * 2 = 8 bytes; the fourth letter would need 10, so the ninth byte stays unused rather
    // than holding half a letter.
    EXPECT_STREQ(small, "ab\xC3\xA9\xC3\xA8\xC3\xAA");
    // 7 + 3 = 10 bytes, one too many, so the whole letter goes.
    copy_bounded(small, sizeof small, "abcdefg\xE4\xB8\xAD");
    EXPECT_STREQ(small, "abcdefg");

    struct text_row {
        const char* text;
        int empty, http, picture;
    };
    const text_row texts[] = {
        {nullptr, 1, 0, 0},      {"", 1, 0, 0},      {"HTTPS://x/a.JPEG", 0, 1, 1}, {"http://x/a.pcx", 0, 1, 0},
        {"C:\\a.tifx", 0, 0, 0}, {"a.Mox", 0, 0, 1}, {"ftp://a.png", 0, 0, 1},
    };
    for (const text_row& t : texts) {
        EXPECT_EQ(is_empty_string(t.text), t.empty) << (t.text ? t.text : "(null)");
        EXPECT_EQ(is_http_url(t.text), t.http) << (t.text ? t.text : "(null)");
        EXPECT_EQ(has_picture_extension(t.text), t.picture) << (t.text ? t.text : "(null)");
    }
    EXPECT_EQ(equals_nocase("Title", "TITLE"), 1);
    EXPECT_EQ(equals_nocase("Title", "Titles"), 0);
    // Two null strings do not count as equal.
    EXPECT_EQ(equals_nocase(nullptr, nullptr), 0);
    // The suffix comes first; one longer than the text, as in the next check, simply does not
    // match.
    EXPECT_EQ(ends_with_nocase(".XML", "a.xml"), 1);
    EXPECT_EQ(ends_with_nocase("long.xml", ".xml"), 0);

    struct angle {
        float dx, dy, expected;
    };
    // Angles run from 0 up to 2 pi, never negative: (1, -1) gives 7/4 pi, about 5.498, not -pi/4.
    // The zero vector gives 0.
    const angle angles[] = {
        {0, 0, 0},           {1, 0, 0},           {-1, 0, 3.1415925f}, {0, 1, 1.5707963f},   {0, -1, 4.712389f},
        {1, -1, 5.4977871f}, {1, 1, 0.78539819f}, {-1, 1, 2.3561945f}, {-1, -1, 3.9269907f},
    };
    for (const angle& a : angles) EXPECT_NEAR(vector_angle(a.dx, a.dy), a.expected, 1e-6) << a.dx << "," << a.dy;
}

TEST(app_system, files_and_folders) {
    temp_folder t;
    std::string base = t.path();
    write_file(t.file("a.txt"), "A");
    write_file(t.file("empty"), "");
    ::mkdir(t.file("sub").c_str(), 0700);
    write_file(t.file("sub/keep"), "K");
    // The file was written through t.file and is looked up here with a backslash, so both
    // spellings must reach the same file.
    EXPECT_EQ(file_exists((base + "\\a.txt").c_str()), 1);
    EXPECT_EQ(file_exists(""), 0);
    EXPECT_EQ(file_is_nonempty((base + "\\a.txt").c_str()), 1);
    EXPECT_EQ(file_is_nonempty((base + "\\empty").c_str()), 0);

    std::string copy = base + "\\copy.txt";
    write_file(t.file("copy.txt"), "old");
    // A read-only target must not stop the copy, and the attribute is gone afterwards.
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(copy_file_over((base + "\\a.txt").c_str(), copy.c_str()), 1);
    EXPECT_EQ(read_file(t.file("copy.txt")), "A");
    EXPECT_EQ(GetFileAttributesA(copy.c_str()), FILE_ATTRIBUTE_NORMAL);
    // A missing source fails without touching the target, which keeps the "A" of the copy before.
    EXPECT_EQ(copy_file_over((base + "\\none").c_str(), copy.c_str()), 0);
    EXPECT_EQ(read_file(t.file("copy.txt")), "A");

    // Read-only files must be deleted too, but the clearing stays in the folder itself: sub/keep
    // survives.
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_READONLY);
    delete_folder_files(base.c_str());
    EXPECT_FALSE(file_exists(t.file("a.txt")));
    EXPECT_FALSE(file_exists(t.file("copy.txt")));
    EXPECT_TRUE(file_exists(t.file("sub/keep")));
}

TEST(app_system, packed_file_record) {
    temp_folder t;
    std::string source;
    // The 15-character text repeats, but the value mixed into it changes every 97 bytes, so the
    // data is regular without being one plain repetition.
    for (int i = 0; i < 20000; ++i) source += static_cast<char>("RIFF wave data "[i % 15] ^ (i / 97));
    write_file(t.file("sound.wav"), source);
    write_file(t.file("empty.wav"), "");

    FILE* out = std::fopen(t.file("stream").c_str(), "wb");
    EXPECT_EQ(append_packed_file(out, t.file("sound.wav").c_str()), 1);
    // An empty or missing file returns 0 but still writes a record of 8 bytes, which keeps a
    // reader of the stream in step.
    EXPECT_EQ(append_packed_file(out, t.file("empty.wav").c_str()), 0);
    EXPECT_EQ(append_packed_file(out, t.file("missing.wav").c_str()), 0);
    std::fclose(out);
    std::string stream = read_file(t.file("stream"));
    // Checked with ASSERT because the substr below counts back 16 bytes from the end, which would
    // wrap around on a shorter stream.
    ASSERT_GT(stream.size(), 24u);
    EXPECT_EQ(stream.substr(0, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(stream.substr(stream.size() - 16), std::string("\x01\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0", 16));

    write_file(t.file("target.wav"), "old");
    FILE* in = std::fopen(t.file("stream").c_str(), "rb");
    EXPECT_EQ(extract_packed_file(in, t.file("target.wav").c_str()), 1);
    EXPECT_EQ(read_file(t.file("target.wav")), source);
    // Reading goes on where the first record ended. An empty record returns 0 and also removes the
    // target, so the old sound does not linger.
    EXPECT_EQ(extract_packed_file(in, t.file("target.wav").c_str()), 0); // empty record
    EXPECT_FALSE(file_exists(t.file("target.wav")));
    std::fclose(in);

    struct bad {
        const char* what;
        std::string bytes;
    };
    // The lengths are spelled out because the bytes contain zeros, at which a plain literal would
    // end. The literals are split before "abc" because its letters are hex digits and would be
    // taken into the escape.
    const bad records[] = {
        {"flag only", std::string("\x01\0\0\0", 4)},
        {"longer than the stream", std::string("\x00\0\0\0\xff\xff\xff\x7f"
                                               "abc",
                                               11)},
        {"plain bytes cut short", std::string("\x00\0\0\0\x05\0\0\0"
                                              "abc",
                                              11)},
        {"packed data that does not decode", std::string("\x01\0\0\0\x04\0\0\0\xff\xff\xff\x7f", 12)},
    };
    for (const bad& b : records) {
        write_file(t.file("bad"), b.bytes);
        // Each record starts with an existing target, so its absence afterwards shows that a
        // failed extraction deleted it.
        write_file(t.file("target.wav"), "old");
        FILE* f = std::fopen(t.file("bad").c_str(), "rb");
        EXPECT_EQ(extract_packed_file(f, t.file("target.wav").c_str()), 0) << b.what;
        std::fclose(f);
        EXPECT_FALSE(file_exists(t.file("target.wav"))) << b.what;
    }
    // The counterpart of the short plain record above: the length 3 matches the bytes that follow,
    // and they are copied unchanged.
    write_file(t.file("plain"), std::string("\x00\0\0\0\x03\0\0\0xyz", 11));
    FILE* f = std::fopen(t.file("plain").c_str(), "rb");
    EXPECT_EQ(extract_packed_file(f, t.file("target.wav").c_str()), 1);
    std::fclose(f);
    EXPECT_EQ(read_file(t.file("target.wav")), "xyz");
}

// Registry helpers and file types, in a temporary settings folder.
TEST(app_system, registry_and_file_types) {
    temp_folder t;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, since setenv may invalidate the text getenv returned; after that, old is
    // only compared with null.
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", t.path().c_str(), 1);

    registry_set_root(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(registry_key_exists("SOFTWARE\\Varno Software\\Mox"), 0);
    EXPECT_EQ(registry_write_string("x", "v", "SOFTWARE\\Varno Software\\Mox"), 0); // key must exist
    EXPECT_EQ(registry_create_key("SOFTWARE\\Varno Software\\Mox"), 1);
    EXPECT_EQ(registry_write_string("C:\\Mox\\", "VNInstallPath", "SOFTWARE\\Varno Software\\Mox"), 1);
    char out[1023];
    EXPECT_EQ(registry_read_string("VNInstallPath", out, "SOFTWARE\\Varno Software\\Mox"), 1);
    EXPECT_STREQ(out, "C:\\Mox\\");
    std::string too_long(1100, 'x');
    // Writing accepts 1100 characters, but reading refuses a value that does not fit out's 1023
    // and empties the buffer, so the earlier path is not mistaken for the result.
    EXPECT_EQ(registry_write_string(too_long.c_str(), "long", "SOFTWARE\\Varno Software\\Mox"), 1);
    EXPECT_EQ(registry_read_string("long", out, "SOFTWARE\\Varno Software\\Mox"), 0);
    EXPECT_STREQ(out, "");

    // Registering again must succeed and replace the program; the command read below names the one
    // from the second round. The icon and the program may be null.
    for (int round = 0; round < 2; ++round) {
        const char* program = round == 0 ? "/opt/first/moxmain" : "/usr/bin/moxmain";
        EXPECT_EQ(register_file_type("/usr/share/mox/file.ico", ".mox", "Mox.Image", program), 1);
        EXPECT_EQ(register_file_type(nullptr, ".mxm", "Mxm.Image", nullptr), 1);
    }
    // register_file_type leaves the root changed from HKEY_LOCAL_MACHINE, and the short key names
    // below are looked up under this one.
    EXPECT_EQ(registry_root(), HKEY_CLASSES_ROOT);
    // A null name reads the default value of the key.
    EXPECT_EQ(registry_read_string(nullptr, out, ".mox"), 1);
    EXPECT_STREQ(out, "Mox.Image");
    EXPECT_EQ(registry_read_string("Content Type", out, ".mox"), 1);
    EXPECT_STREQ(out, "image/mox");
    EXPECT_EQ(registry_read_string(nullptr, out, "Mox.Image\\shell\\open\\command"), 1);
    EXPECT_STREQ(out, "\"/usr/bin/moxmain\" \"%1\"");
    EXPECT_EQ(registry_read_string(nullptr, out, "Mox.Image\\DefaultIcon"), 1);
    EXPECT_STREQ(out, "\"/usr/share/mox/file.ico\"");
    // Registered without a program, this type gets no shell key at all.
    EXPECT_EQ(registry_key_exists("Mxm.Image\\shell"), 0);

    // Removes the extension and the type together with its subkeys, and leaves the other
    // registered type in place.
    unregister_file_type("Mox.Image", ".mox");
    EXPECT_EQ(registry_key_exists(".mox"), 0);
    EXPECT_EQ(registry_key_exists("Mox.Image"), 0);
    EXPECT_EQ(registry_key_exists(".mxm"), 1);

    // An empty saved text could mean unset or set to nothing, so old decides which state to
    // restore.
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace

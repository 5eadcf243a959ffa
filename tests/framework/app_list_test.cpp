/*
 * Checks a linked list of copied items, a splitter that cuts text at a separator, and a splitter
 * that takes a path apart. The list test compares the count of live memory blocks before and after
 * the list's lifetime. The two splitting tests walk tables of input and expected result, building
 * a new object for each row, then add a case or two outside the table.
 */
#include "framework/app_list.h"

#include "image/dib_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(app_queue, copies_indexes_and_removal) {
    // Read before the list exists and compared after the inner block has closed, so the destructor
    // has to release the item still in the list.
    int64_t blocks_before = mem_live_blocks();
    {
        app_queue list(8);
        EXPECT_EQ(list.get_at(0), nullptr);
        EXPECT_EQ(list.remove_at(0), 0);
        const char items[3][8] = {"first", "second", "third"};
        for (const auto& item : items) EXPECT_EQ(list.append_copy(item), 1);
        EXPECT_EQ(mem_live_blocks() - blocks_before, 6); // a node and a copy each, counted
        EXPECT_EQ(list.count(), 3);
        // 3 equals the count, so it is the first index past the end; a refused index must leave
        // the count alone.
        for (int index : {-1, 3, 100}) {
            EXPECT_EQ(list.get_at(index), nullptr) << index;
            EXPECT_EQ(list.remove_at(index), 0) << index;
        }
        EXPECT_EQ(list.count(), 3);
        EXPECT_STREQ(static_cast<char*>(list.get_at(1)), "second");
        // Removing the middle item closes the gap: "third" moves from index 2 to 1.
        EXPECT_EQ(list.remove_at(1), 1);
        EXPECT_STREQ(static_cast<char*>(list.get_at(1)), "third");
        EXPECT_EQ(list.remove_at(0), 1);
        EXPECT_EQ(list.remove_at(0), 1);
        EXPECT_EQ(list.count(), 0);
        const char again[8] = "again";
        EXPECT_EQ(list.append_copy(again), 1); // becomes the head
        EXPECT_STREQ(static_cast<char*>(list.get_at(0)), "again");
    }
    EXPECT_EQ(mem_live_blocks(), blocks_before);
}

TEST(app_para, splitting) {
    struct row {
        const char* separator;
        const char* text;
        std::vector<std::string> fields;
    };
    const std::string long_piece(600, 'x');
    // 510 + 3 = 513 bytes pass the limit of 511. The letter and the "yz" after it are dropped, yet
    // splitting resumes at the comma and "b" is the next field.
    const std::string letter_at_the_cut = std::string(510, 'x') + "\xE4\xB8\xAD" + "yz,b";
    // Empty pieces are skipped, so "a,,b," gives two fields, and pieces after the tenth are
    // dropped. A separator is matched as a whole string, and an empty one leaves the text in one
    // piece.
    const row rows[] = {
        {",", "a,,b,", {"a", "b"}},
        {",", "x", {"x"}},
        {",", "", {}},
        {",", nullptr, {}},
        {",", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"--", "a--b----c", {"a", "b", "c"}},
        {",", long_piece.c_str(), {std::string(511, 'x')}},
        // A field cut at its size keeps whole characters: 510 bytes and a three-byte letter
        // do not fit 511.
        {",", letter_at_the_cut.c_str(), {std::string(510, 'x'), "b"}},
        {"", "a,b", {"a,b"}},
        {"Arial,SimSun", "DejaVu Sans, Arial", {"DejaVu Sans, Arial"}},
    };
    for (const row& r : rows) {
        app_para para(r.separator);
        para.split(r.text);
        std::vector<std::string> got;
        for (int i = 0; i < para.count; ++i) got.push_back(para.field[i]);
        EXPECT_EQ(got, r.fields) << (r.text ? r.text : "(null)");
    }
    // With no argument the separator is a comma; cutting at spaces would give 3 pieces here.
    app_para fonts;
    fonts.split("Missing Face,DejaVu Sans");
    EXPECT_EQ(fonts.count, 2);
}

TEST(app_filename, splitting) {
    struct row {
        const char* path;
        const char *folder, *name_ext, *name, *ext, *as_name;
    };
    const row rows[] = {
        {"C:\\dir\\pic.tar.gz", "C:\\dir\\", "pic.tar.gz", "pic.tar", "gz", "C--dir-pic.tar.gz"},
        {"plain", "", "plain", "plain", "", "plain"},
        {"C:\\dir\\", "C:\\dir\\", "C:\\dir\\", "C:\\dir\\", "", "C--dir-"},
        {"C:", "C:", "C:", "C:", "", "C-"},
        {"/home/u/a.mox", "/home/u/", "a.mox", "a", "mox", "-home-u-a.mox"},
        {"http://h/x?a=1|b*<>\"", "http://h/", "x?a=1|b*<>\"", "x?a=1|b*<>\"", "", "http---h-x-a=1-b----"},
        {"", "", "", "", "", ""},
    };
    for (const row& r : rows) {
        app_filename f(r.path);
        EXPECT_STREQ(f.folder, r.folder) << r.path;
        EXPECT_STREQ(f.name_ext, r.name_ext) << r.path;
        EXPECT_STREQ(f.name, r.name) << r.path;
        EXPECT_STREQ(f.ext, r.ext) << r.path;
        EXPECT_STREQ(f.path_as_name, r.as_name) << r.path;
    }
    std::string long_path(700, 'a');
    app_filename cut(long_path.c_str());
    EXPECT_EQ(std::string(cut.path), std::string(511, 'a'));
    app_filename none(nullptr);
    EXPECT_STREQ(none.path, "");
}

} // namespace

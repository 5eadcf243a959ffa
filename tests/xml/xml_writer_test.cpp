/*
 * Checks the writing side mostly by reading it back: a tree is built with set_value or parse_text,
 * turned into text, compared byte for byte, then parsed again and compared as dump_tree's one
 * line. Writer and reader have to agree on entities, length limits and names, so a change to one
 * of them alone shows up here as a failed round trip. The last tests cover merging two trees and
 * saving over files on disk.
 */
#include "tests/support/test_paths.h"
#include "tests/xml/xml_tree_dump.h"
#include "xml/app_xmlbuf.h"
#include "xml/app_xmlobj.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text_of(app_xmlobj& tree, const char* encoding) {
    app_xmlbuf* out = tree.to_text(encoding);
    EXPECT_NE(out, nullptr);
    // EXPECT_NE does not end the function, so a null result still has to be handled here.
    std::string text = out ? out->text : "";
    // to_text hands its buffer over to the caller; the text has been copied out by now.
    delete out;
    return text;
}

// The caller owns the tree. The buffer is gone when this returns, so the tree must hold its own
// copies of names and values. The parse result is not checked here; callers compare the tree
// itself.
app_xmlobj* parse_text(const std::string& text) {
    app_xmlbuf buffer;
    buffer.clear();
    buffer.append(text.c_str());
    auto* tree = new app_xmlobj;
    tree->parse_buffer(&buffer);
    return tree;
}

TEST(xml_writer, writes_the_exact_layout) {
    app_xmlobj tree;
    // set_value creates the levels that are missing, and the text keeps the order in which they
    // were first set.
    ASSERT_EQ(tree.set_value("mox", "app", "name", "Paint"), 1);
    ASSERT_EQ(tree.set_value("mox", "app", "empty", ""), 1);
    ASSERT_EQ(tree.set_value("mox", "pen", "size", "12"), 1);
    EXPECT_EQ(text_of(tree, "utf-8"), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
                                      "<mox>\r\n\t<app>\r\n\t\t<name>Paint</name>\r\n\t\t<empty></empty>\r\n\t</app>\r\n"
                                      "\t<pen>\r\n\t\t<size>12</size>\r\n\t</pen>\r\n</mox>\r\n");
    // Without an encoding there is no header; the reader reads it the same.
    std::string plain = text_of(tree, "");
    EXPECT_EQ(plain.rfind("<mox>", 0), 0u);
    std::unique_ptr<app_xmlobj> again(parse_text(plain));
    EXPECT_EQ(dump_tree(*again), "mox{app{name=Paint;empty=;}pen{size=12;}}");
    // A null encoding and an empty one both mean no header.
    EXPECT_EQ(text_of(tree, nullptr), plain);
}

struct value_case {
    const char* what;
    std::string value;
    std::string written; // the raw value on the key line
    std::string read_back;
};

class xml_value_round_trip : public testing::TestWithParam<value_case> {};

// The same value is checked at two points, as raw text on the key line and after decoding, so two
// errors that cancel out in the round trip are still caught.
TEST_P(xml_value_round_trip, encodes_and_decodes) {
    const value_case& c = GetParam();
    app_xmlobj tree;
    ASSERT_EQ(tree.set_value("mox", "s", "k", c.value.c_str()), 1);
    std::string text = text_of(tree, "");
    EXPECT_EQ(text, "<mox>\r\n\t<s>\r\n\t\t<k>" + c.written + "</k>\r\n\t</s>\r\n</mox>\r\n");
    std::unique_ptr<app_xmlobj> again(parse_text(text));
    EXPECT_EQ(dump_tree(*again), "mox{s{k=" + c.read_back + ";}}");
}

std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// An "&" brought in by the encoding is not encoded again: "<" becomes "&lt;", while "&lt;" given
// as text becomes "&amp;lt;". Quotes are written as they are. In the last case each CR LF takes 10
// characters, so "a" and 102 of them make 1021; one more would reach 1031, over the 1024 of the
// raw buffer.
INSTANTIATE_TEST_SUITE_P(
    cases, xml_value_round_trip,
    testing::Values(value_case{"less_than", "a<b", "a&lt;b", "a<b"},
                    value_case{"all_specials", "& < > \" '", "&amp; &lt; &gt; \" '", "& < > \" '"},
                    value_case{"entity_text_stays_text", "&lt;", "&amp;lt;", "&lt;"},
                    value_case{"crlf", "one\r\ntwo", "one&lt;br&gt;two", "one\r\ntwo"},
                    // A lone LF is written unchanged. The reader looks for CR LF first, so the LF stays
                    // inside the key line and the value reads back whole.
                    value_case{"lone_lf", "one\ntwo", "one\ntwo", "one\ntwo"},
                    value_case{"utf8", "\xe7\x94\xbb \xc3\xa9", "\xe7\x94\xbb \xc3\xa9", "\xe7\x94\xbb \xc3\xa9"},
                    value_case{"cut_to_512", std::string(600, 'x'), std::string(512, 'x'), std::string(512, 'x')},
                    // 512 ampersands would encode to 2560 characters: the raw buffer takes 204 whole entities.
                    value_case{"growth_cut_at_entity", std::string(512, '&'), repeat("&amp;", 204),
                               std::string(204, '&')},
                    value_case{"growth_cut_keeps_line_break_whole", std::string("a") + repeat("\r\n", 256),
                               std::string("a") + repeat("&lt;br&gt;", 102), std::string("a") + repeat("\r\n", 102)}),
    [](const testing::TestParamInfo<value_case>& info) { return std::string(info.param.what); });

TEST(xml_writer, set_value_finds_names_ignoring_case_and_appends_new_ones) {
    std::unique_ptr<app_xmlobj> tree(parse_text("<mox>\r\n<app>\r\n<a>1</a>\r\n</app>\r\n</mox>\r\n"));
    // The value changes but the names keep their first spelling, as the dump below shows.
    EXPECT_EQ(tree->set_value("MOX", "App", "A", "2"), 1);
    EXPECT_EQ(tree->set_value("mox", "app", "b", "3"), 1);
    EXPECT_EQ(tree->set_value("mox", "new", "c", "4"), 1);
    EXPECT_EQ(tree->set_value("other", "s", "d", "5"), 1);
    // A null value is refused and adds no key, unlike an empty string, which is a value.
    EXPECT_EQ(tree->set_value("mox", "app", "e", nullptr), 0);
    EXPECT_EQ(dump_tree(*tree), "mox{app{a=2;b=3;}new{c=4;}}other{s{d=5;}}");
}

// Every name the writer accepts reads back as itself, in every level; a name it could not
// read back (longer than 127 bytes, holding ">" or a line break) is refused and adds nothing.
TEST(xml_writer, names_read_back_as_written_or_are_refused) {
    struct row {
        const char* what;
        std::string name;
        bool accepted;
    };
    // The limit counts bytes, not characters: "x" and 63 two-byte characters are 64 characters but
    // 127 bytes, and just fit.
    const row rows[] = {
        {"125 bytes", std::string(125, 'a'), true},
        {"127 bytes", std::string(127, 'b'), true},
        {"127 bytes of two-byte characters and one", std::string("x") + repeat("\xc3\xa9", 63), true},
        {"128 bytes", std::string(128, 'c'), false},
        {"holding <", "a<b", true},
        {"starting with <", "<c", true},
        {"holding >", "a>b", false},
        {"ending with >", "c>", false},
        {"holding a line break", "a\nb", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Puts the name in turn at the place of the element, the section and the key, with good
        // names at the other two.
        for (int level = 0; level < 3; ++level) {
            app_xmlobj tree;
            const std::string element = level == 0 ? r.name : "mox", section = level == 1 ? r.name : "s",
                              key = level == 2 ? r.name : "k";
            EXPECT_EQ(tree.set_value(element.c_str(), section.c_str(), key.c_str(), "v"), r.accepted ? 1 : 0);
            if (!r.accepted) {
                // This also holds where the key alone is bad, so the three names have to be
                // checked before the first node is added; otherwise an empty element and section
                // would stay behind.
                EXPECT_EQ(tree.first_element, nullptr);
                continue;
            }
            std::unique_ptr<app_xmlobj> again(parse_text(text_of(tree, "utf-8")));
            EXPECT_EQ(again->complete, 1);
            EXPECT_EQ(dump_tree(*again), element + "{" + section + "{" + key + "=v;}}");
        }
    }
}

TEST(xml_writer, merge_keeps_target_keys_and_appends_new_ones_without_comments) {
    std::unique_ptr<app_xmlobj> target(parse_text("# settings\r\n<mox>\r\n<app>\r\n<a>1</a>\r\n; note\r\n"
                                                  "<b>2</b>\r\n</app>\r\n</mox>\r\n"));
    std::unique_ptr<app_xmlobj> source(parse_text("<mox>\r\n<app>\r\n<c>new</c>\r\n<a>one</a>\r\n</app>\r\n</mox>\r\n"));
    // The source's value wins for a key both have, and the target's order stays: "a" becomes "one"
    // in its old place, while "c" goes last although the source has it first. The target's
    // comments are lost because the tree holds none.
    EXPECT_EQ(source->merge_into(target.get()), 1);
    EXPECT_EQ(source->merge_into(nullptr), 0);
    EXPECT_EQ(text_of(*target, ""),
              "<mox>\r\n\t<app>\r\n\t\t<a>one</a>\r\n\t\t<b>2</b>\r\n\t\t<c>new</c>\r\n\t</app>\r\n</mox>\r\n");
}

TEST(xml_writer, save_replaces_read_only_files_and_reports_failures) {
    temp_folder folder;
    std::string path = folder.file("settings.xml");
    write_file(path, "old");
    // On POSIX systems the permission to replace a file belongs to its folder, which is still
    // writable.
    ASSERT_EQ(run_command("chmod a-w " + path), 0);
    app_xmlobj tree;
    tree.set_value("mox", "s", "k", "v");
    tree.save_file(path.c_str(), "utf-8");
    EXPECT_EQ(read_file(path),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<mox>\r\n\t<s>\r\n\t\t<k>v</k>\r\n\t</s>\r\n</mox>\r\n");

    app_xmlbuf empty;
    // A buffer that was given no text is refused, and the file already at that path stays.
    EXPECT_EQ(empty.save_file(path.c_str()), 0);
    app_xmlbuf text;
    text.clear();
    text.append("x");
    // Folders missing from the path are not created.
    EXPECT_EQ(text.save_file(folder.file("no/such/folder/x.xml").c_str()), 0);
    // Nothing but the file itself is left in the folder.
    std::string listing;
    // The -A makes ls list dot files too, so a leftover with a hidden name would show.
    run_command("ls -A " + folder.path(), &listing);
    EXPECT_EQ(listing, "settings.xml\n");
}

} // namespace

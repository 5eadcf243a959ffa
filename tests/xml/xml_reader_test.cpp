/*
 * Feeds texts through app_xmlbuf into app_xmlobj and compares the result as dump_tree's one line,
 * so that names, values, nesting and order are checked at once. The parse goes line by line, and a
 * line that fits no level ends it with the earlier nodes kept. The other tests cover what lies
 * around that path: how lines are split, how the buffer grows, loading by path, the count of live
 * blocks, and string helpers whose sizes include the terminator.
 */
#include "tests/support/test_paths.h"
#include "tests/xml/xml_tree_dump.h"
#include "xml/app_xmlbuf.h"
#include "xml/app_xmlobj.h"
#include "xml/xml_mem.h"
#include "xml/xml_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The 1 expected from parse_buffer does not mean that the text was read to its end: texts that
// stop the parse early return it too. What the parse reached shows in the returned line, and
// tree.complete tells the rest.
std::string parse(const std::string& text) {
    app_xmlbuf buffer;
    buffer.clear();
    buffer.append(text.c_str());
    app_xmlobj tree;
    EXPECT_EQ(tree.parse_buffer(&buffer), 1);
    return dump_tree(tree);
}

struct parse_case {
    // Also becomes the test's name, so it may hold letters, digits and underscores but no blanks.
    const char* what;
    std::string text;
    std::string tree;
};

class xml_parse : public testing::TestWithParam<parse_case> {};

TEST_P(xml_parse, builds_the_expected_tree) { EXPECT_EQ(parse(GetParam().text), GetParam().tree); }

// Six lines, a number the stop_line values further down are counted from.
const std::string body = "<mox>\r\n<app>\r\n<a>1</a>\r\n<b>two</b>\r\n</app>\r\n</mox>\r\n";

// Where a line fits no level, the expected tree is what had been built by then:
// key_inside_root_stops gives "mox{}", and the z element after it is not reached. Decoded text is
// not decoded again, so "&amp;lt;" gives "&lt;" and not "<", while "&lt;br&gt;" stands for a CR
// LF. A tag's name runs to the first ">", which is why "<m<>" opens an element named "m<".
INSTANTIATE_TEST_SUITE_P(
    cases, xml_parse,
    testing::Values(
        parse_case{"no_header", body, "mox{app{a=1;b=two;}}"},
        parse_case{"header", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n" + body, "mox{app{a=1;b=two;}}"},
        parse_case{"header_after_blank_lines", "\r\n\r\n  <?xml version=\"1.0\"?>\r\n" + body, "mox{app{a=1;b=two;}}"},
        parse_case{"comments_and_indents",
                   "# hash\r\n; semicolon\r\n\\ backslash\r\n<!-- xml comment -->\r\n<mox>\r\n\t<app>\r\n"
                   "   # inside\r\n\t\t<a>1</a>   \t\r\n\t</app>\r\n</mox>\r\n",
                   "mox{app{a=1;}}"},
        parse_case{"lone_lf", "<mox>\n<app>\n<a>1</a>\n</app>\n</mox>\n", "mox{app{a=1;}}"},
        parse_case{"lone_cr", "<mox>\r<app>\r<a>1</a>\r</app>\r</mox>\r", "mox{app{a=1;}}"},
        // Up to the first CR LF everything is one line, which opens and closes mox at once.
        parse_case{"lone_lf_before_crlf", "<mox>\n<app>\n<a>1</a>\n</app>\n</mox>\r\n<x>\r\n", ""},
        parse_case{"key_inside_root_stops", "<mox>\r\n<a>1</a>\r\n</mox>\r\n<z>\r\n<s>\r\n</s>\r\n</z>\r\n", "mox{}"},
        parse_case{"element_on_one_line_stops", "<mox></mox>\r\n" + body, ""},
        parse_case{"close_tag_ignores_case", "<mox>\r\n<app>\r\n<a>1</a>\r\n</APP>\r\n</Mox>\r\n", "mox{app{a=1;}}"},
        parse_case{"close_tag_needs_same_length", "<mox>\r\n<app>\r\n<a>1</a>\r\n</app >\r\n</mox>\r\n",
                   "mox{app{a=1;}}"},
        parse_case{"entities_in_order",
                   "<m>\r\n<s>\r\n<a>x&lt;y&gt;z&amp;w</a>\r\n<b>&amp;lt;</b>\r\n"
                   "<c>1&lt;br&gt;2</c>\r\n<d>&amp;amp;</d>\r\n</s>\r\n</m>\r\n",
                   "m{s{a=x<y>z&w;b=&lt;;c=1\r\n2;d=&amp;;}}"},
        parse_case{"text_around_key_ignored", "<m>\r\n<s>\r\njunk<a>1</a>tail</a>\r\n</s>\r\n</m>\r\n", "m{s{a=1;}}"},
        parse_case{"empty_value", "<m>\r\n<s>\r\n<a></a>\r\n</s>\r\n</m>\r\n", "m{s{a=;}}"},
        parse_case{"duplicates_kept_in_order",
                   "<m>\r\n<s>\r\n<a>1</a>\r\n<a>2</a>\r\n</s>\r\n<s>\r\n<a>3</a>\r\n</s>\r\n</m>\r\n<m>\r\n</m>\r\n",
                   "m{s{a=1;a=2;}s{a=3;}}m{}"},
        parse_case{"key_without_close_stops_and_keeps_earlier",
                   "<m>\r\n<s>\r\n<a>1</a>\r\n<b>2\r\n<c>3</c>\r\n</s>\r\n</m>\r\n", "m{s{a=1;}}"},
        parse_case{"gt_before_lt_is_no_key", "<m>\r\n<s>\r\n<a>1</a>\r\nx>y<z</z>\r\n</s>\r\n</m>\r\n", "m{s{a=1;}}"},
        parse_case{"text_ends_inside_element", "<m>\r\n<s>\r\n<a>1</a>\r\n", "m{s{a=1;}}"},
        parse_case{"utf8_value", "<m>\r\n<s>\r\n<a>\xe7\x94\xbb\xe7\xac\x94 \xc3\xa9</a>\r\n</s>\r\n</m>\r\n",
                   "m{s{a=\xe7\x94\xbb\xe7\xac\x94 \xc3\xa9;}}"},
        parse_case{"empty_text", "", ""}, parse_case{"only_comments", "# nothing\r\n", ""},
        // A name longer than a node holds (127 bytes) is no tag at all; the writer keeps to the
        // same limit.
        parse_case{"overlong_name_stops",
                   "<m>\r\n<" + std::string(128, 'n') + ">\r\n</" + std::string(128, 'n') + ">\r\n</m>\r\n", "m{}"},
        parse_case{"longest_name",
                   "<m>\r\n<" + std::string(127, 'n') + ">\r\n<" + std::string(127, 'k') + ">v</" +
                       std::string(127, 'k') + ">\r\n</" + std::string(127, 'n') + ">\r\n</m>\r\n",
                   "m{" + std::string(127, 'n') + "{" + std::string(127, 'k') + "=v;}}"},
        parse_case{"names_holding_lt", "<m<>\r\n<<s>\r\n<a<b>1</a<b>\r\n</<s>\r\n</m<>\r\n", "m<{<s{a<b=1;}}"}),
    [](const testing::TestParamInfo<parse_case>& info) { return std::string(info.param.what); });

// Whether a parse read the whole text, and where it stopped when not: a writer must not write
// such a tree back over its file.
TEST(xml_reader, a_parse_tells_whether_it_read_the_whole_text) {
    struct row {
        const char* what;
        std::string text;
        int complete;
        // Counted from 1, with 0 for a parse that read everything.
        int stop_line;
    };
    const row rows[] = {
        {"whole", body, 1, 0},
        {"whole with a header and comments", "<?xml version=\"1.0\"?>\r\n# note\r\n" + body + "\r\n; end\r\n", 1, 0},
        {"empty", "", 1, 0},
        {"a line that is no key", "<mox>\r\n<app>\r\n<a>1</a>\r\nnot a key\r\n<b>2</b>\r\n</app>\r\n</mox>\r\n", 0, 4},
        {"a key directly in the root", "<mox>\r\n<a>1</a>\r\n</mox>\r\n", 0, 2},
        {"a second root element that is cut", body + "<pen>\r\n<size>\r\n<a>1</a>\r\n", 0, 9},
        {"a stray line after the last element", body + "stray\r\n", 0, 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        app_xmlbuf buffer;
        buffer.clear();
        buffer.append(r.text.c_str());
        app_xmlobj tree;
        // This holds for the incomplete rows as well, so a caller about to write the tree back has
        // to look at complete, not at the return value.
        ASSERT_EQ(tree.parse_buffer(&buffer), 1);
        EXPECT_EQ(tree.complete, r.complete);
        EXPECT_EQ(tree.stop_line, r.stop_line);
    }
}

// A long file is read whole, every key in file order, with lone LF line ends as with CR LF (the
// reader's time grows with the file's size alone; bench/xml_bench measures it).
TEST(xml_reader, a_long_file_is_read_whole) {
    // The LF text holds no CR LF at all, so a search for one started afresh at each line would run
    // to the end of the text 20000 times.
    for (const char* end : {"\r\n", "\n"}) {
        std::string text = std::string("<mox>") + end + "<app>" + end;
        const int keys = 20000;
        for (int i = 0; i < keys; ++i)
            text += "<k" + std::to_string(i) + ">" + std::to_string(i * 7) + "</k" + std::to_string(i) + ">" + end;
        text += std::string("</app>") + end + "</mox>" + end;
        app_xmlbuf buffer;
        buffer.clear();
        buffer.append(text.c_str());
        app_xmlobj tree;
        ASSERT_EQ(tree.parse_buffer(&buffer), 1);
        EXPECT_EQ(tree.complete, 1);
        // Asserted before the walk, which follows first_element and first_section without checking
        // them for null.
        ASSERT_EQ(tree.key_count, keys);
        int i = 0;
        for (const xml_key* k = tree.first_element->first_section->first_key; k; k = k->next, ++i) {
            ASSERT_EQ(std::string(k->name), "k" + std::to_string(i));
            ASSERT_EQ(std::string(k->value), std::to_string(i * 7));
        }
        EXPECT_EQ(i, keys);
    }
}

TEST(xml_reader, value_longer_than_512_is_cut_to_512) {
    std::string tree = parse("<m>\r\n<s>\r\n<a>" + std::string(700, 'v') + "</a>\r\n</s>\r\n</m>\r\n");
    // The limit counts the bytes of the decoded value, without a terminator.
    EXPECT_EQ(tree, "m{s{a=" + std::string(512, 'v') + ";}}");
}

TEST(xml_reader, cut_value_keeps_utf8_characters_whole) {
    // 511 ASCII bytes, then a two-byte character that would straddle the 512-byte limit.
    std::string tree = parse("<m>\r\n<s>\r\n<a>" + std::string(511, 'v') + "\xc3\xa9xyz</a>\r\n</s>\r\n</m>\r\n");
    // The character would take bytes 512 and 513; a plain cut at 512 would leave a lone \xc3, so
    // the value ends one byte short of the limit.
    EXPECT_EQ(tree, "m{s{a=" + std::string(511, 'v') + ";}}");
}

TEST(xml_reader, long_line_remainder_is_the_next_line) {
    // 1557 blanks fill one line, which trims to nothing; the key after them is the next line.
    std::string tree = parse("<m>\r\n<s>\r\n" + std::string(1557, ' ') + "<a>1</a>\r\n</s>\r\n</m>\r\n");
    EXPECT_EQ(tree, "m{s{a=1;}}");
    // A line of exactly 1557 characters is read whole.
    EXPECT_EQ(parse("<m>\r\n<s>\r\n" + std::string(1549, ' ') + "<a>1</a>\r\n</s>\r\n</m>\r\n"), "m{s{a=1;}}");
    // One more and the cut falls inside the key line, which then fits no level.
    EXPECT_EQ(parse("<m>\r\n<s>\r\n" + std::string(1550, ' ') + "<a>1</a>\r\n</s>\r\n</m>\r\n"), "m{s{}}");
}

TEST(xml_reader, raw_value_over_1024_is_cut_at_an_entity_boundary) {
    // 1022 plain characters then "&amp;": the entity would straddle the 1024-byte raw buffer.
    std::string tree = parse("<m>\r\n<s>\r\n<a>" + std::string(1022, 'r') + "&amp;x</a>\r\n</s>\r\n</m>\r\n");
    // Two limits follow one another: the raw text is cut first, then the decoded value is cut to
    // 512.
    EXPECT_EQ(tree, "m{s{a=" + std::string(512, 'r') + ";}}");
    std::string encoded;
    for (int i = 0; i < 300; ++i) encoded += "&amp;";
    // Here the raw limit decides: 204 entities take 1020 bytes, and a 205th would end at 1025,
    // over 1024. Each decodes to one "&", and 204 of them are well below the 512 allowed for a
    // value.
    EXPECT_EQ(parse("<m>\r\n<s>\r\n<a>" + encoded + "</a>\r\n</s>\r\n</m>\r\n"),
              "m{s{a=" + std::string(204, '&') + ";}}");
}

struct line_case {
    const char* what;
    std::string text;
    // The size handed to read_line, terminator included: 4 gives pieces of at most 3 bytes.
    int size;
    std::vector<std::string> lines;
};

class xml_read_line : public testing::TestWithParam<line_case> {};

TEST_P(xml_read_line, splits_as_the_reader_does) {
    app_xmlbuf buffer;
    buffer.clear();
    buffer.append(GetParam().text.c_str());
    std::vector<std::string> lines;
    std::vector<char> line(static_cast<size_t>(GetParam().size));
    // The guard ends the loop if read_line stops moving forward, so that such a fault fails the
    // comparison instead of hanging the test.
    for (int guard = 0; !buffer.at_end() && guard < 100; ++guard) {
        buffer.read_line(line.data(), GetParam().size);
        lines.emplace_back(line.data());
    }
    EXPECT_EQ(lines, GetParam().lines);
}

// A line end closes the line before it and opens none after it, so "ab\r\ncd\r\n" gives two lines.
// In cut_keeps_utf8 a piece has room for 2 bytes: "a" and the first byte of the next character
// would fill it, so that byte is held back and the whole character comes in the second piece. The
// rest of a cut line is read as a line of its own, up to the line end.
INSTANTIATE_TEST_SUITE_P(cases, xml_read_line,
                         testing::Values(line_case{"crlf", "ab\r\ncd\r\n", 16, {"ab", "cd"}},
                                         line_case{"no_final_end", "ab\r\ncd", 16, {"ab", "cd"}},
                                         line_case{"empty_lines", "\r\n\r\nx", 16, {"", "", "x"}},
                                         line_case{"lone_cr", "ab\rcd\r", 16, {"ab", "cd"}},
                                         line_case{"lf_before_crlf", "a\nb\r\nc\nd", 16, {"a\nb", "c", "d"}},
                                         line_case{"cut_long", "abcdefgh\r\nij", 4, {"abc", "def", "gh", "ij"}},
                                         line_case{"cut_keeps_utf8",
                                                   "a\xc3\xa9"
                                                   "b\r\n",
                                                   3,
                                                   {"a", "\xc3\xa9", "b"}}),
                         [](const testing::TestParamInfo<line_case>& info) { return std::string(info.param.what); });

TEST(xml_buffer, reserve_rounds_to_the_grow_step_and_keeps_text) {
    app_xmlbuf buffer;
    EXPECT_EQ(buffer.reserve(0), 0);
    EXPECT_EQ(buffer.reserve(10), 1);
    // The first reservation on the empty buffer is taken as asked; with text in it the capacity
    // goes up in steps of 1024, to 1024 and then 3072.
    EXPECT_EQ(buffer.capacity, 10);
    buffer.append("0123456789");
    EXPECT_EQ(buffer.reserve(5), 1);
    EXPECT_EQ(buffer.capacity, 1024);
    // Growing must carry the text over to the larger storage.
    EXPECT_STREQ(buffer.text, "0123456789");
    EXPECT_EQ(buffer.reserve(2048), 1);
    EXPECT_EQ(buffer.capacity, 3072);
}

TEST(xml_file, load_reads_files_and_refuses_missing_or_empty_ones) {
    temp_folder folder;
    write_file(folder.file("a.xml"), body);
    write_file(folder.file("empty.xml"), "");

    app_xmlobj tree;
    // The good load comes first, so that the failed ones below have a tree they could damage.
    ASSERT_EQ(tree.load_file(folder.file("a.xml").c_str()), 1);
    EXPECT_EQ(dump_tree(tree), "mox{app{a=1;b=two;}}");
    // An unreadable file leaves the tree as it was.
    EXPECT_EQ(tree.load_file(folder.file("missing.xml").c_str()), 0);
    EXPECT_EQ(tree.load_file(folder.file("empty.xml").c_str()), 0);
    EXPECT_EQ(dump_tree(tree), "mox{app{a=1;b=two;}}");
    // The dump follows the lists and does not show the counts, so a failed load that reset them
    // would go unnoticed without these checks.
    EXPECT_EQ(tree.element_count, 1);
    EXPECT_EQ(tree.section_count, 1);
    EXPECT_EQ(tree.key_count, 2);
}

TEST(xml_file, program_paths_with_backslashes_and_other_case_resolve) {
    temp_folder folder;
    ASSERT_EQ(run_command("mkdir -p " + folder.file("LAN/enu")), 0);
    write_file(folder.file("LAN/enu/config.xml"), body);
    app_xmlobj tree;
    // Every part below the scratch folder differs in case from the one on disk, folders as well as
    // the file name, so matching the last part alone would not find the file.
    std::string windows_path = folder.path() + "\\lan\\ENU\\Config.xml";
    ASSERT_EQ(tree.load_file(windows_path.c_str()), 1);
    EXPECT_EQ(dump_tree(tree), "mox{app{a=1;b=two;}}");
}

TEST(xml_memory, the_tree_frees_every_block) {
    // The counters are compared with their values at the start rather than with zero, so blocks
    // held elsewhere in the program do not matter.
    long long blocks = xml_mem_live_blocks();
    long long bytes = xml_mem_live_bytes();
    {
        // The inner scope destroys the tree and the buffer before the counters are read again.
        app_xmlbuf buffer;
        buffer.clear();
        buffer.append(body.c_str());
        app_xmlobj tree;
        tree.parse_buffer(&buffer);
        EXPECT_GT(xml_mem_live_blocks(), blocks);
        tree.parse_buffer(&buffer); // a second parse drops the first tree
    }
    EXPECT_EQ(xml_mem_live_blocks(), blocks);
    EXPECT_EQ(xml_mem_live_bytes(), bytes);
}

struct replace_case {
    const char* what;
    std::string text;
    // The room for the result with its terminator: 9 allows 8 characters.
    int size;
    const char* pattern;
    const char* replacement;
    std::string result;
};

class xml_replace : public testing::TestWithParam<replace_case> {};

TEST_P(xml_replace, replaces_and_cuts_whole_pieces) {
    const replace_case& c = GetParam();
    // Large enough for the input even if that were longer than the stated size. The zero fill
    // supplies the terminator, which the memcpy leaves out.
    std::vector<char> text(static_cast<size_t>(std::max<int>(c.size, static_cast<int>(c.text.size()) + 1)), 0);
    std::memcpy(text.data(), c.text.data(), c.text.size());
    xml_replace_all(text.data(), c.size, c.pattern, c.replacement);
    EXPECT_EQ(std::string(text.data()), c.result);
}

// A replacement that does not fit is dropped whole, with everything after it. With size 9, "aaaa&"
// would need 9 characters and a terminator, so "aaaa" stays; "aaa&b" becomes "aaa&amp;", which
// fills the 9 bytes exactly, and the "b" is lost. A null replacement changes nothing, where an
// empty string might have been expected to delete the matches.
INSTANTIATE_TEST_SUITE_P(
    cases, xml_replace,
    testing::Values(replace_case{"every_occurrence", "a&b&c", 32, "&", "&amp;", "a&amp;b&amp;c"},
                    replace_case{"empty_pattern", "abc", 32, "", "x", "abc"},
                    replace_case{"null_replacement", "abc", 32, "b", nullptr, "abc"},
                    replace_case{"shrink", "x&lt;y", 32, "&lt;", "<", "x<y"},
                    replace_case{"cut_before_entity", "aaaa&", 9, "&", "&amp;", "aaaa"},
                    replace_case{"cut_after_entity", "aaa&b", 9, "&", "&amp;", "aaa&amp;"},
                    replace_case{"cut_keeps_earlier_entity", "ab&amp;c<", 10, "<", "&lt;", "ab&amp;c"},
                    replace_case{"cut_keeps_line_break_whole", "abc\r\n", 12, "\r\n", "&lt;br&gt;", "abc"}),
    [](const testing::TestParamInfo<replace_case>& info) { return std::string(info.param.what); });

TEST(xml_string, helpers) {
    char dst[4];
    // The result is the number of characters copied, without the terminator that takes the fourth
    // byte.
    EXPECT_EQ(xml_copy_bounded(dst, "abcdef", 4), 3);
    EXPECT_STREQ(dst, "abc");
    // dst still holds "abc" here, so the check that follows shows that a null source empties it.
    EXPECT_EQ(xml_copy_bounded(dst, nullptr, 4), 0);
    EXPECT_STREQ(dst, "");
    EXPECT_TRUE(xml_equal_nocase("Mox", "mOX"));
    EXPECT_FALSE(xml_equal_nocase("mox", "mox "));
    // Null is a valid argument and differs from any text here, while for xml_is_empty it counts as
    // empty.
    EXPECT_FALSE(xml_equal_nocase(nullptr, "mox"));
    EXPECT_TRUE(xml_prefix_nocase("ENUmeration", "enu", 3));
    EXPECT_TRUE(xml_is_empty(nullptr));
    EXPECT_TRUE(xml_is_empty(""));
    EXPECT_FALSE(xml_is_empty(" "));
}

} // namespace

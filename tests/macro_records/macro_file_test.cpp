// Macro files: the current layout written and read back, files that are refused (the open
// macro stays), saving through a temporary file, and the older layout converted with its kind
// table, checked against the python reader's own conversion.
#include "macro_records/macro_recorder.h"
#include "paint/pen/pen_table.h"
#include "tests/macro/macro_fixture.h"

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace macro_test;

macro_record make_record(uint8_t kind, uint8_t sub, int32_t seed) {
    macro_record r{};
    r.set_u8(macro_at::kind, kind);
    r.set_u8(macro_at::sub_kind, sub);
    r.set_i16(macro_at::doc_width, 400);
    r.set_i16(macro_at::doc_height, 300);
    for (int at = macro_at::payload; at + 4 <= MACRO_RECORD_SIZE; at += 4) r.set_i32(at, seed * 1000 + at);
    return r;
}

// A store holding three recognisable records, as a user's open macro.
void fill_open_macro(mox_macro_data* s) {
    s->clear();
    s->valid = 1;
    for (int i = 0; i < 3; i++) s->records[i] = make_record(uint8_t(11), uint8_t(i), i);
    s->count = 3;
    s->position = 1;
    s->set_name("/somewhere/open.mxm");
}

class MacroFiles : public ::testing::Test {
protected:
    std::unique_ptr<mox_macro_data> store = std::make_unique<mox_macro_data>();
    temp_folder folder;
};

TEST_F(MacroFiles, RecordsOfEveryKindSurviveASaveAndALoadByteForByte) {
    fill_open_macro(store.get());
    const uint8_t kinds[] = {0, 9, 17, 255, 1, 5};
    for (size_t i = 0; i < sizeof kinds; i++) store->records[i] = make_record(kinds[i], uint8_t(i + 1), int32_t(i));
    store->count = int32_t(sizeof kinds);
    const std::string path = folder.file("all.mxm");
    ASSERT_EQ(store->save(path.c_str()), 1);
    const std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 10u + 208u * sizeof kinds);

    auto loaded = std::make_unique<mox_macro_data>();
    ASSERT_EQ(loaded->load(path.c_str()), 1) << loaded->last_error();
    EXPECT_EQ(loaded->count, int32_t(sizeof kinds));
    EXPECT_EQ(loaded->position, 0);
    EXPECT_EQ(loaded->valid, 1);
    EXPECT_STREQ(loaded->file_name, path.c_str());
    for (size_t i = 0; i < sizeof kinds; i++)
        EXPECT_EQ(record_bytes(loaded->records[i]), record_bytes(store->records[i])) << i;
}

TEST_F(MacroFiles, AnEmptyMacroLoadsWithPositionZero) {
    const std::string path = folder.file("empty.mxm");
    write_file(path, file_header(MACRO_MAGIC, 0, 7));
    fill_open_macro(store.get());
    ASSERT_EQ(store->load(path.c_str()), 1);
    EXPECT_EQ(store->count, 0);
    EXPECT_EQ(store->position, 0);
}

TEST_F(MacroFiles, RefusedFilesSayWhyAndLeaveTheOpenMacroAsItWas) {
    const std::string two = record_bytes(make_record(1, 1, 5)) + record_bytes(make_record(4, 1, 6));
    struct bad_file {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string many = file_header(MACRO_MAGIC, 60000, 0);
    many.append(size_t(60000) * MACRO_RECORD_SIZE, '\0');
    const bad_file cases[] = {
        {"empty", "", "header"},
        {"one byte", "\x29", "header"},
        {"short header", le16(MACRO_MAGIC) + le32(2), "header"},
        {"wrong magic", file_header(0x1234, 2, 0) + two, "not a macro"},
        {"negative count", file_header(MACRO_MAGIC, -1, 0) + two, "negative"},
        {"most negative count", file_header(MACRO_MAGIC, INT32_MIN, 0), "negative"},
        {"60000 records", many, "50000"},
        {"count far beyond", file_header(MACRO_MAGIC, 0x7FFFFFFF, 0) + two, "50000"},
        {"three bytes of five records", file_header(MACRO_MAGIC, 5, 0) + "abc", "ends inside"},
        {"two of five records", file_header(MACRO_MAGIC, 5, 0) + two, "ends inside"},
        {"old negative", file_header(MACRO_MAGIC_OLD, -4, 0), "negative"},
        {"old too many", file_header(MACRO_MAGIC_OLD, 15001, 0), "15000"},
        {"old short", file_header(MACRO_MAGIC_OLD, 2, 0) + std::string(300, '\0'), "ends inside"},
    };
    for (const bad_file& c : cases) {
        fill_open_macro(store.get());
        const std::string before = record_bytes(store->records[0]) + record_bytes(store->records[2]);
        const std::string path = folder.file("bad.mxm");
        write_file(path, c.bytes);
        EXPECT_EQ(store->load(path.c_str()), 0) << c.what;
        EXPECT_NE(std::string(store->last_error()).find(c.reason), std::string::npos)
            << c.what << ": " << store->last_error();
        EXPECT_EQ(store->count, 3) << c.what;
        EXPECT_EQ(store->position, 1) << c.what;
        EXPECT_EQ(store->valid, 1) << c.what;
        EXPECT_STREQ(store->file_name, "/somewhere/open.mxm") << c.what;
        EXPECT_EQ(record_bytes(store->records[0]) + record_bytes(store->records[2]), before) << c.what;
    }
    fill_open_macro(store.get());
    EXPECT_EQ(store->load(folder.file("missing.mxm").c_str()), 0);
    EXPECT_EQ(store->count, 3);
}

TEST_F(MacroFiles, ExactlyFiftyThousandRecordsLoad) {
    std::string bytes = file_header(MACRO_MAGIC, MACRO_MAX_RECORDS, 0);
    bytes.append(size_t(MACRO_MAX_RECORDS) * MACRO_RECORD_SIZE, '\0');
    bytes[10 + size_t(MACRO_MAX_RECORDS - 1) * MACRO_RECORD_SIZE] = char(MACRO_KIND_FILTER);
    const std::string path = folder.file("full.mxm");
    write_file(path, bytes);
    ASSERT_EQ(store->load(path.c_str()), 1) << store->last_error();
    EXPECT_EQ(store->count, MACRO_MAX_RECORDS);
    EXPECT_EQ(store->records[MACRO_MAX_RECORDS - 1].kind(), MACRO_KIND_FILTER);
}

TEST_F(MacroFiles, SavingWithoutTheExtensionNamesTheMacroWithIt) {
    fill_open_macro(store.get());
    const std::string path = folder.file("picture.png");
    ASSERT_EQ(store->save(path.c_str()), 1);
    EXPECT_TRUE(file_exists(path));
    EXPECT_FALSE(file_exists(folder.file("picture.mxm")));
    EXPECT_EQ(std::string(store->file_name), folder.file("picture.mxm"));
    store->set_name("plain");
    EXPECT_STREQ(store->file_name, "plain.mxm");
    store->set_name("Keep.MXM");
    EXPECT_STREQ(store->file_name, "Keep.MXM");
    store->set_name("");
    EXPECT_STREQ(store->file_name, "");
}

// Saves that fail for every user, root included (as CI runs): into a folder that is a plain
// file, into a folder that does not exist, and over an old file when the disk takes no more
// bytes than the old file holds (a file-size limit, which binds root too). Each keeps the old
// file as it was, the macro's name, and leaves nothing beside the old file.
TEST_F(MacroFiles, AFailedSaveKeepsTheOldFileAndTheName) {
    const std::string plain = folder.file("plain");
    write_file(plain, "not a folder");
    const std::string old_folder = folder.file("old");
    ASSERT_EQ(::mkdir(old_folder.c_str(), 0755), 0);
    const std::string old_file = old_folder + "/macro.mxm";
    const std::string old_contents = "old contents";
    struct failing_save {
        const char* what;
        std::string target;
        bool disk_full;
    };
    for (const failing_save& f : {failing_save{"a folder that is a file", plain + "/macro.mxm", false},
                                  failing_save{"no such folder", folder.file("no/such/folder/m.mxm"), false},
                                  failing_save{"the disk takes no more than the old file", old_file, true}}) {
        SCOPED_TRACE(f.what);
        fill_open_macro(store.get());
        write_file(old_file, old_contents);
        int saved = -1;
        if (f.disk_full) {
            // Writes past the old file's length fail (EFBIG, with SIGXFSZ ignored) until the
            // limit is lifted again, before anything else is written.
            rlimit before{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
            rlimit limited = before;
            limited.rlim_cur = old_contents.size();
            void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
            saved = store->save(f.target.c_str());
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, was);
        } else {
            saved = store->save(f.target.c_str());
        }
        EXPECT_EQ(saved, 0);
        EXPECT_NE(std::string(store->last_error()), "");
        EXPECT_STREQ(store->file_name, "/somewhere/open.mxm");
        EXPECT_EQ(read_file(plain), "not a folder");
        EXPECT_EQ(read_file(old_file), old_contents);
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(old_folder))
            beside.push_back(entry.path().string());
        EXPECT_EQ(beside, std::vector<std::string>{old_file});
    }
    // The same save with the limit lifted succeeds: the macro is larger than the old file.
    ASSERT_EQ(store->save(old_file.c_str()), 1) << store->last_error();
    EXPECT_GT(read_file(old_file).size(), old_contents.size());
}

// An old-format record: the same header, a 192-byte payload.
std::string old_record(uint8_t kind, int32_t tip, int32_t size, int32_t texture) {
    std::string r(MACRO_OLD_RECORD_SIZE, '\0');
    r[0] = char(kind);
    r[1] = char(1);
    r.replace(2, 4, le16(400) + le16(300));
    r.replace(8, 12, le32(0x00102030) + le32(0x00405060) + le32(0x3F400000));
    for (int at = 20; at + 4 <= MACRO_OLD_RECORD_SIZE; at += 4)
        r.replace(size_t(at), 4, le32(uint32_t(kind * 100 + at)));
    if (kind >= 1 && kind <= 4) {
        r.replace(28, 8, std::string(8, '\0'));
        r.replace(44, 4, le32(uint32_t(tip)));
        r.replace(48, 4, le32(uint32_t(size)));
        r.replace(52, 4, le32(uint32_t(texture)));
    }
    if (kind == 7) r.replace(196, 4, le32(uint32_t(tip)));
    return r;
}

TEST_F(MacroFiles, OldFilesAreConvertedWithTheKindTable) {
    std::string body;
    for (int kind = 1; kind <= 16; kind++) body += old_record(uint8_t(kind), kind == 2 ? 5 : 3, 7 + kind, kind);
    // A pen record whose tip type no pen has is dropped, and so are the kinds without a
    // counterpart; kinds 0 and 17 and above are kept as they are.
    body += old_record(1, 14, 9, 0) + old_record(0, 0, 0, 0) + old_record(200, 0, 0, 0);
    const std::string old_path = folder.file("old.mxm");
    write_file(old_path, file_header(MACRO_MAGIC_OLD, 19, 40) + body);

    ASSERT_EQ(store->load(old_path.c_str()), 1) << store->last_error();
    const uint8_t expected_kinds[] = {1, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 0, 200};
    ASSERT_EQ(store->count, int32_t(sizeof expected_kinds));
    EXPECT_EQ(store->position, 0);
    for (size_t i = 0; i < sizeof expected_kinds; i++) EXPECT_EQ(store->records[i].kind(), expected_kinds[i]) << i;
    EXPECT_EQ(store->records[0].i32(macro_at::pen_key), pen_table_find_tip_type(3)->key);
    EXPECT_EQ(store->records[1].i32(macro_at::pen_key), 25);
    EXPECT_EQ(store->records[2].i32(macro_at::erasing), 1);
    EXPECT_EQ(store->records[3].i32(macro_at::pen_key), PEN_KEY_CLONE);
    EXPECT_FLOAT_EQ(store->records[0].f32(macro_at::size), 8.0f);

    // The python reader converts the same file with its own reading of the table.
    std::string tipmap;
    for (int tip = 1; tip <= 16; tip++)
        if (const pen_table_row* row = pen_table_find_tip_type(tip))
            tipmap += std::to_string(tip) + "=" + std::to_string(row->key) + ",";
    const std::string ours = folder.file("ours.mxm"), theirs = folder.file("theirs.mxm");
    ASSERT_EQ(store->save(ours.c_str()), 1);
    std::string output;
    ASSERT_EQ(run_command("python3 " + reader_script() + " convert " + old_path + " " + theirs + " " + tipmap, &output),
              0)
        << output;
    EXPECT_EQ(first_difference(read_file(ours), read_file(theirs)), -1);
}

} // namespace

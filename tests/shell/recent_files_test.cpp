/*
 * Tests the list of recently used documents by writing paths straight into the global parameters
 * and then driving the document's recent object. The fixture starts the environment, loads the
 * parameters and only then creates the document, and the restart test repeats the last two steps
 * in that order. Each test compares the paths and labels held in the parameters, so both sides
 * work on the same memory and nothing is copied back. The cases cover adding, label building, the
 * document operations that feed the list, and a save and reload.
 */
#include "document/file/mox_file_recent.h"
#include "document/mox_file.h"
#include "platform/system/win_file.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "tests/support/running_program.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using paths = std::vector<std::string>;

// The recent documents through the document the shell creates: the list is the parameters' own,
// and the labels come from the stock tree's English language file.
class recent_files : public shell_test {
protected:
    void SetUp() override {
        shell_test::SetUp();
        ASSERT_EQ(env_init(nullptr, ""), 1);
        load_parameters();
        start_document();
    }
    // The document goes first, while the parameters and the environment still exist. Clearing the
    // parameters keeps one test's list out of the next.
    void TearDown() override {
        delete_document_object(doc_);
        std::memset(&g_params, 0, sizeof g_params);
        env_free();
        shell_test::TearDown();
    }
    // Kept apart from SetUp because the restart test creates a second document after reloading the
    // parameters.
    void start_document() {
        doc_ = create_document_object();
        ASSERT_TRUE(doc_ && doc_->recent);
    }
    // Clears the whole table first, labels included, so nothing from an earlier row can satisfy a
    // check. The copy has no bounds check: callers pass at most five paths, each shorter than a
    // table row.
    static void set_list(const paths& list) {
        std::memset(g_params.recent_paths, 0, sizeof g_params.recent_paths);
        g_params.recent_count = static_cast<int32_t>(list.size());
        for (size_t i = 0; i < list.size(); ++i) std::strcpy(g_params.recent_paths[i], list[i].c_str());
    }
    static paths list() {
        paths out;
        for (int i = 0; i < g_params.recent_count; ++i) out.emplace_back(g_params.recent_paths[i]);
        return out;
    }
    // A table row holds the path and, RECENT_PATH_LENGTH bytes further on, its label. Every slot
    // is read whatever the count, so unused slots are checked too.
    static paths labels() {
        paths out;
        for (int i = 0; i < RECENT_DOCUMENTS; ++i) out.emplace_back(g_params.recent_paths[i] + RECENT_PATH_LENGTH);
        return out;
    }
    std::string file(const char* name) const { return folder_.file(name); }

    mox_file* doc_ = nullptr;
};

TEST_F(recent_files, adding_keeps_the_newest_five_in_order) {
    std::string cut;
    // Each é takes two bytes in UTF-8, so 255 of them make 510 bytes. One more would need 512,
    // over the limit of 511, and must be dropped whole rather than split.
    for (int i = 0; i < 255; ++i) cut += "é";
    struct row {
        const char* what;
        paths before;
        std::string added;
        int enabled;
        paths after;
    };
    const row rows[] = {
        {"first entry", {}, "a", 1, {"a"}},
        {"the third moves to the top, count unchanged", {"a", "b", "c", "d"}, "c", 1, {"c", "a", "b", "d"}},
        {"a sixth file drops the oldest", {"a", "b", "c", "d", "e"}, "f", 1, {"f", "a", "b", "c", "d"}},
        {"the fifth moves to the top", {"a", "b", "c", "d", "e"}, "e", 1, {"e", "a", "b", "c", "d"}},
        {"the newest stays", {"a", "b"}, "a", 1, {"a", "b"}},
        {"ASCII case is ignored", {"/x/Pic.mox", "b"}, "/x/PIC.MOX", 1, {"/x/PIC.MOX", "b"}},
        {"other letters' case is not", {"/x/É.mox"}, "/x/é.mox", 1, {"/x/é.mox", "/x/É.mox"}},
        {"a longer path is another file", {"/x/a.mox"}, "/x/a.mox2", 1, {"/x/a.mox2", "/x/a.mox"}},
        {"an empty path adds nothing", {"a"}, "", 1, {"a"}},
        {"disabled adds nothing", {"a", "b"}, "c", 0, {"a", "b"}},
        {"a long path is cut to 511 bytes of whole characters", {}, cut + "é", 1, {cut}},
    };
    for (const row& r : rows) {
        set_list(r.before);
        // Set for every row, otherwise the disabled row would also switch off the one after it.
        doc_->recent->enabled = r.enabled;
        doc_->recent->add(r.added.c_str());
        EXPECT_EQ(list(), r.after) << r.what;
        EXPECT_EQ(doc_->recent->count(), static_cast<int>(r.after.size())) << r.what;
    }
}

TEST_F(recent_files, labels) {
    std::string wide = "/d/";
    // Sixteen characters of three bytes each plus the extension make a name of 20 characters but
    // 52 bytes, so a limit counted in bytes would fail this row.
    for (int i = 0; i < 16; ++i) wide += "图";
    struct row {
        std::string path;
        std::string text; // the label after "1."
    };
    // The forms are tried from fullest to barest: two leading characters, dots and the name; the
    // name; the name without its extension; a fixed text. For abcdefghijklmn.mox the first form
    // would take 2 + 3 + 18 = 23 characters, which is already too long, so the name stands alone.
    const row rows[] = {
        {"C:\\work\\a.mox", "C:...a.mox"},
        {"/图片/画.mox", "/图...画.mox"},                         // two whole characters lead
        {"/home/me/abcdefghijklmn.mox", "abcdefghijklmn.mox"},    // 23 characters: the name
        {"/p/abcdefghijklmnopqr.mox", "abcdefghijklmnopqr"},      // name of 22: the bare name
        {"/p/abcdefghijklmnopqrstuvwxyz.mox", "(name too long)"}, // name of 30, bare name of 26
        {wide + ".mox", wide.substr(3) + ".mox"},                 // 20 characters, 64 bytes
        {"x", "x"},
        {"/", "/"},
    };
    for (const row& r : rows) {
        set_list({r.path});
        doc_->recent->build_labels();
        EXPECT_EQ(labels(), (paths{"1." + r.text, "2.(empty)", "3.(empty)", "4.(empty)", "5.(empty)"})) << r.path;
        EXPECT_STREQ(doc_->recent->label(0), ("1." + r.text).c_str());
    }
}

// Opening, saving and exporting on request add on success only; choosing an entry opens it,
// unless its file is gone.
TEST_F(recent_files, the_document_keeps_the_list) {
    set_list({});
    ASSERT_EQ(doc_->save(file("a.mox").c_str()), 1);
    ASSERT_EQ(doc_->save(file("b").c_str()), 1);
    EXPECT_EQ(list(), (paths{file("b.mox"), file("a.mox")})) << "the path saved, with its extension";

    EXPECT_EQ(doc_->save(file("missing/c.mox").c_str()), 0);
    write_file(file("bad.mox"), "not a document");
    EXPECT_EQ(doc_->open(file("bad.mox").c_str()), 0);
    EXPECT_EQ(doc_->open(file("none.mox").c_str()), 0);
    // With false the file is written but not listed; the same export with true further down adds
    // it.
    EXPECT_EQ(doc_->export_document(file("e.png").c_str(), false), 1);
    EXPECT_EQ(doc_->export_document(file("e.txt").c_str(), true), 0);
    EXPECT_EQ(doc_->open_as_new(file("a.mox").c_str()), 1);
    EXPECT_EQ(list(), (paths{file("b.mox"), file("a.mox")})) << "failures, exports not asked for and open-as-new";
    EXPECT_EQ(doc_->export_document(file("e.png").c_str(), true), 1);
    EXPECT_EQ(list(), (paths{file("e.png"), file("b.mox"), file("a.mox")}));

    std::remove(file("b.mox").c_str());
    // A path that no entry holds, so a refused entry that still changed the document's path would
    // show.
    doc_->set_path(file("now.mox").c_str());
    EXPECT_EQ(doc_->recent->open_entry(1), 0) << "a deleted file";
    // One slot below the range, the two unused ones after three entries, and one past the end.
    for (int slot : {-1, 3, 4, 5}) EXPECT_EQ(doc_->recent->open_entry(slot), 0) << slot;
    EXPECT_STREQ(doc_->path, file("now.mox").c_str());
    // Refusing the deleted file does not remove its entry; b.mox stays listed.
    EXPECT_EQ(list(), (paths{file("e.png"), file("b.mox"), file("a.mox")}));

    EXPECT_EQ(doc_->recent->open_entry(2), 1);
    EXPECT_STREQ(doc_->path, file("a.mox").c_str());
    EXPECT_EQ(list(), (paths{file("a.mox"), file("e.png"), file("b.mox")}));
    // No label building is requested here, so opening the entry must have refreshed the label
    // itself.
    EXPECT_EQ(doc_->recent->label(0), "1." + file("a.mox").substr(0, 2) + "...a.mox");
}

// The list is the parameters' own: saved at shutdown, read back by the next start, which drops
// files that are gone and builds the labels once.
TEST_F(recent_files, survive_a_restart) {
    set_list({});
    for (const char* name : {"a.mox", "b.mox", "c.mox"}) ASSERT_EQ(doc_->save(file(name).c_str()), 1);
    // The list is c, b, a at this point; losing the middle entry shows that the others close up in
    // order.
    std::remove(file("b.mox").c_str());
    delete_document_object(doc_);
    doc_ = nullptr;
    save_parameters();
    // The list in memory is empty after saving, so what appears below can only come from the
    // stored parameters.
    EXPECT_EQ(g_params.recent_count, 0);

    load_parameters();
    start_document();
    EXPECT_EQ(list(), (paths{file("c.mox"), file("a.mox")}));
    const std::string head = file("").substr(0, 2) + "...";
    EXPECT_EQ(labels(), (paths{"1." + head + "c.mox", "2." + head + "a.mox", "3.(empty)", "4.(empty)", "5.(empty)"}));
}

} // namespace

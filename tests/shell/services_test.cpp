// The shell's services that reach the document: the save and overwrite questions, the view's
// invalidation and the hit test on the document, and the document bound to the desktop.
#include "program/services.h"

#include "document/document_shell.h"
#include "document/mox_file.h"
#include "image/dib_core.h"
#include "platform/backends/backend.h"
#include "platform/system/win_system.h"
#include "platform/window/win_dialog.h"
#include "program/constants.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"
#include "shell/window/mox_desktop.h"
#include "tests/support/running_program.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

class services : public shell_test {
protected:
    void SetUp() override {
        shell_test::SetUp();
        ASSERT_EQ(env_init(nullptr, ""), 1);
        ASSERT_EQ(app_startup(), 1);
        ASSERT_NE(g_core.document, nullptr);
    }
    void TearDown() override {
        app_shutdown();
        env_free();
        shell_test::TearDown();
    }
};

TEST_F(services, save_questions_and_the_document_on_the_desktop) {
    mox_file* doc = g_core.document;
    // Unmodified: nothing to save and nothing asked.
    EXPECT_EQ(save_document(nullptr, 1), 0);
    // Untitled and modified: the save dialog names the file first; cancelled, nothing is saved.
    doc->modified = 1;
    EXPECT_EQ(save_document(nullptr, 0), 0);
    EXPECT_EQ(doc->modified, 1);
    // Nothing to overwrite: no question.
    EXPECT_EQ(confirm_overwrite("", nullptr), 1);
    EXPECT_EQ(confirm_overwrite(folder_.file("missing.png").c_str(), nullptr), 1);
    // The document's view reaches the desktop's back buffer through the shell's binding.
    ASSERT_NE(g_document_shell.desktop_back_buffer, nullptr);
    EXPECT_EQ(g_document_shell.desktop_back_buffer(), g_core.desktop->window ? g_core.desktop->back_buffer : nullptr);
    // Outside any document view nothing is on the document.
    EXPECT_EQ(point_on_document(-5, -5, 0), 0);
}

// A finished scan: the scanner's packed bitmap (24-bit as it is, 8-bit converted first) opens as
// a new document or lands centred in the current layer; the handle is freed in every case, and
// bytes that are no picture change nothing.
TEST_F(services, a_finished_scan_opens_or_places_its_picture) {
    mox_file* doc = g_core.document;
    struct row {
        const char* name;
        bool colour;
        int mode;
    };
    for (const row& r : {row{"24-bit as a document", true, 0}, row{"8-bit as a document", false, 0},
                         row{"24-bit into the layer", true, 1}, row{"8-bit into the layer", false, 1}}) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(doc->new_document(200, 150), 1);
        dib* picture = dib_create(40, 30, r.colour, 0);
        ASSERT_NE(picture, nullptr);
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 40; x++) {
                BYTE* p = dib_pixel_ptr(picture, x, y);
                if (r.colour) {
                    p[0] = BYTE(x * 6);
                    p[1] = BYTE(y * 8);
                    p[2] = BYTE(x + y);
                } else {
                    p[0] = BYTE(x * 6 + y);
                }
            }
        const size_t size = dib_total_size(picture);
        HGLOBAL handle = GlobalAlloc(GHND, size);
        std::memcpy(GlobalLock(handle), picture, size);
        GlobalUnlock(handle);
        g_env.scanner.image = handle;
        g_env.scanning = 1;
        g_env.scan_mode = r.mode;
        scan_finished();
        EXPECT_EQ(g_env.scanning, 0);
        EXPECT_EQ(g_env.scan_mode, 0);
        EXPECT_EQ(GlobalSize(handle), 0u); // freed
        // Where the picture's pixel (x, y) lands, and what it must read there (blue, green, red).
        const LONG ox = r.mode == 0 ? 0 : 80, oy = r.mode == 0 ? 0 : 60;
        EXPECT_EQ(doc->width(), r.mode == 0 ? 40 : 200);
        EXPECT_EQ(doc->height(), r.mode == 0 ? 30 : 150);
        for (POINT at : {POINT{0, 0}, POINT{39, 0}, POINT{17, 11}, POINT{39, 29}}) {
            const BYTE* want = dib_pixel_ptr(picture, at.x, at.y);
            const BYTE* got = dib_pixel_ptr(doc->data->layer_bitmap(0)->image, ox + at.x, oy + at.y);
            ASSERT_NE(got, nullptr);
            for (int c = 0; c < 3; c++) EXPECT_EQ(got[c], r.colour ? want[c] : want[0]) << at.x << "," << at.y;
        }
        if (r.mode == 1) {
            RECT selected;
            doc->selection_rect(&selected);
            EXPECT_EQ(selected.left, 80);
            EXPECT_EQ(selected.top, 60);
            EXPECT_EQ(selected.right, 120);
            EXPECT_EQ(selected.bottom, 90);
        }
        dib_free(picture);
    }
    // Bytes that are no picture: the document stays, the user is told (the message box takes
    // the answer queued for it), the handle is freed.
    int left = 0;
    while (platform_take_dialog_answer(&left)) {
    }
    HGLOBAL junk = GlobalAlloc(GHND, 64);
    std::memset(GlobalLock(junk), 0x5A, 64);
    GlobalUnlock(junk);
    g_env.scanner.image = junk;
    g_env.scanning = 1;
    g_env.scan_mode = 0;
    platform_queue_dialog_answer(IDOK);
    scan_finished();
    EXPECT_FALSE(platform_take_dialog_answer(&left)) << "nothing was told";
    EXPECT_EQ(GlobalSize(junk), 0u);
    EXPECT_EQ(doc->width(), 200);
    // A scan that ended without a picture (cancelled) just ends, and says nothing.
    g_env.scanning = 1;
    platform_queue_dialog_answer(IDOK);
    scan_finished();
    EXPECT_EQ(g_env.scanning, 0);
    EXPECT_TRUE(platform_take_dialog_answer(&left));
}

// The box around an object's handles: at least n handles a side, centred on the object, kept
// half a handle inside the desktop (1000 x 700 here, handles of 50 x 50).
TEST_F(services, handle_boxes_grow_and_stay_on_the_desktop) {
    mox_desktop* desktop = g_core.desktop;
    ASSERT_NE(desktop, nullptr);
    const HWND saved_window = desktop->window;
    const int32_t saved_w = desktop->width, saved_h = desktop->height;
    desktop->window = reinterpret_cast<HWND>(1); // only its presence counts here
    desktop->width = 1000;
    desktop->height = 700;
    g_env.handle_width = g_env.handle_height = 50;
    struct row {
        RECT in;
        int n;
        RECT out;
    };
    for (const row& r : {row{{100, 100, 110, 110}, 3, {30, 30, 180, 180}},    // grown about its middle
                         row{{0, 0, 10, 10}, 3, {25, 25, 175, 175}},          // pushed off the top-left corner
                         row{{990, 690, 1000, 700}, 2, {875, 575, 975, 675}}, // and off the bottom-right one
                         row{{200, 300, 600, 400}, 1, {200, 300, 600, 400}},  // big enough already
                         row{{-50, 10, 1100, 20}, 1, {25, 25, 975, 75}}}) {   // wider than the desktop
        RECT box = r.in;
        expand_handle_rect(&box, r.n);
        EXPECT_EQ(box.left, r.out.left) << r.in.left << "," << r.in.top;
        EXPECT_EQ(box.top, r.out.top) << r.in.left << "," << r.in.top;
        EXPECT_EQ(box.right, r.out.right) << r.in.left << "," << r.in.top;
        EXPECT_EQ(box.bottom, r.out.bottom) << r.in.left << "," << r.in.top;
    }
    desktop->window = saved_window;
    desktop->width = saved_w;
    desktop->height = saved_h;
}

// The answers queued for the message box (as moxprobe's "answer-dialog" does): IDOK is Yes,
// IDNO is No, and a question without a queued answer is dismissed as Escape dismisses it, which
// cancels. Whatever a row left unasked is dropped before the next.
void queue_answers(std::initializer_list<int> answers) {
    int left = 0;
    while (platform_take_dialog_answer(&left)) {
    }
    for (int answer : answers) platform_queue_dialog_answer(answer);
}

constexpr int yes = IDOK, no = IDNO;

// Quitting asks "quit now?" and then offers to save. Only a Yes to quitting and then a saved
// document, or a No to saving, closes; an unanswered question, a cancelled save dialog and a
// save that cannot be written keep the program open with the document still modified.
TEST_F(services, quitting_goes_on_only_when_the_changes_are_saved_or_let_go) {
    mox_file* doc = g_core.document;
    const int was_running = g_core.running;
    g_core.running = 1;
    struct row {
        const char* name;
        std::string path;
        std::initializer_list<int> answers;
        int closes;
        bool saved;
    };
    const row rows[] = {
        {"no answer to quitting", folder_.file("a.mox"), {}, 0, false},
        {"No to quitting", folder_.file("a.mox"), {no}, 0, false},
        {"no answer to saving", folder_.file("a.mox"), {yes}, 0, false},
        {"No to saving lets the changes go", folder_.file("a.mox"), {yes, no}, 1, false},
        {"untitled: the save dialog is cancelled", "", {yes, yes}, 0, false},
        {"a folder that does not exist", folder_.file("missing/picture.mox"), {yes, yes}, 0, false},
        {"a writable folder", folder_.file("picture.mox"), {yes, yes}, 1, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(doc->new_document(30, 20), 1);
        doc->set_path(r.path.c_str());
        doc->modified = 1;
        queue_answers(r.answers);
        EXPECT_EQ(confirm_exit(nullptr), r.closes);
        EXPECT_EQ(doc->modified, r.saved ? 0 : 1);
        if (!r.path.empty()) {
            EXPECT_EQ(file_exists(r.path), r.saved);
        }
    }
    // Nothing to save: a Yes to quitting closes, no answer does not.
    doc->modified = 0;
    queue_answers({yes});
    EXPECT_EQ(confirm_exit(nullptr), 1);
    queue_answers({});
    EXPECT_EQ(confirm_exit(nullptr), 0);
    g_core.running = was_running;
}

// The save itself: a No to the question saves nothing and lets the caller go on; a cancelled
// question or dialog, a refused overwrite and a failed write save nothing and stop it.
TEST_F(services, a_save_tells_a_let_go_from_a_stop) {
    mox_file* doc = g_core.document;
    const int was_running = g_core.running;
    g_core.running = 1;
    const std::string picture = folder_.file("picture.png");
    write_file(folder_.file("picture.mox"), "an older file");
    struct row {
        const char* name;
        std::string path; // a picture's path makes a document to be named through the dialog
        int ask;
        std::initializer_list<int> answers;
        int result;
        int goes_on;
    };
    const row rows[] = {
        {"No to the question", folder_.file("a.mox"), 1, {no}, 0, 1},
        {"the question unanswered", folder_.file("a.mox"), 1, {}, -1, 0},
        {"untitled, the save dialog cancelled", "", 0, {}, -1, 0},
        {"from a picture, the save dialog cancelled", picture, 1, {yes}, -1, 0},
        {"a write that fails", folder_.file("missing/b.mox"), 0, {}, -1, 0},
        {"a write that works", folder_.file("b.mox"), 0, {}, 1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(doc->new_document(30, 20), 1);
        doc->set_path(r.path.c_str());
        doc->modified = 1;
        queue_answers(r.answers);
        EXPECT_EQ(save_document_checked(nullptr, r.ask), r.result);
        EXPECT_EQ(doc->modified, r.result > 0 ? 0 : 1);
        // Offered, the save is asked for first: a Yes leads to the same save.
        doc->modified = 1;
        queue_answers(r.answers);
        if (!r.ask) queue_answers({yes});
        EXPECT_EQ(offer_to_save(nullptr), r.goes_on);
    }
    EXPECT_EQ(read_file(folder_.file("picture.mox")), "an older file");
    queue_answers({});
    g_core.running = was_running;
}

// A document handed over from outside (another copy of the program, a dropped file) replaces
// the open one only after the offer to save it: when the question is not answered, or the save
// the user asked for cannot be written, the open document stays as it was.
TEST_F(services, a_handed_over_document_waits_for_the_changes_to_be_saved_or_let_go) {
    mox_file* doc = g_core.document;
    const int was_running = g_core.running;
    g_core.running = 1;
    g_core.tool_mode = TOOL_MODE_NORMAL;
    const std::string other = folder_.file("other.mox");
    ASSERT_EQ(doc->new_document(12, 10), 1);
    ASSERT_EQ(doc->save(other.c_str()), 1);
    struct row {
        const char* name;
        std::string path;
        std::initializer_list<int> answers;
        bool replaced;
    };
    const row rows[] = {
        {"the question unanswered", folder_.file("kept.mox"), {}, false},
        {"untitled, the save dialog cancelled", "", {yes}, false},
        {"the save cannot be written", folder_.file("missing/kept.mox"), {yes}, false},
        {"the save is written", folder_.file("kept.mox"), {yes}, true},
        {"the changes let go", folder_.file("dropped.mox"), {no}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(doc->new_document(30, 20), 1);
        doc->set_path(r.path.c_str());
        doc->modified = 1;
        queue_answers(r.answers);
        const int before = outside_path_count();
        open_document_now(nullptr, other.c_str());
        EXPECT_EQ(outside_path_count() - before, r.replaced ? 1 : 0);
        EXPECT_EQ(doc->width(), r.replaced ? 12 : 30);
        EXPECT_EQ(std::string(doc->path), r.replaced ? other : r.path);
        EXPECT_EQ(doc->modified, r.replaced ? 0 : 1);
    }
    EXPECT_TRUE(file_exists(folder_.file("kept.mox")));
    EXPECT_FALSE(file_exists(folder_.file("dropped.mox")));
    queue_answers({});
    g_core.running = was_running;
}

} // namespace

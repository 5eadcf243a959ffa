// The dialog base and manager: the modal state as a depth over nested dialogs, refused
// duplicates that leave the open dialog alone, placement, and a skinned dialog run modally on
// the headless backend with its backdrop cut from the root window's picture.
#include "framework/windows/app_dlg.h"

#include "framework/system/app_system.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "image/dib_strip.h"
#include "platform/backends/backend.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_window.h"
#include "tests/framework/skin_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int g_deleted = 0;

// A dialog with a skin of its own size, which counts its deletions and, when run, records the
// modal depth it sees and draws a mark of its own in paint.
class test_dialog : public app_dlg_class {
public:
    test_dialog(int id, HWND parent_window, int w, int h) {
        back = dib_create(w, h, true, 0x2040C0);
        back_mask = nullptr;
        skinned = 1;
        set_placement(nullptr, nullptr, parent_window, id);
        active = 1;
    }
    ~test_dialog() override { ++g_deleted; }
    HBITMAP get_backdrop() override { return backdrop; }
    void paint(HDC back_dc, HDC, const RECT&) override {
        ++paints;
        RECT mark{0, 0, 4, 4};
        HBRUSH b = CreateSolidBrush(0x00FF00);
        FillRect(back_dc, &mark, b);
        DeleteObject(b);
    }

    HBITMAP backdrop = nullptr;
    int paints = 0;
};

class dialogs : public skin_test {
protected:
    void SetUp() override {
        skin_test::SetUp();
        g_deleted = 0;
        root = window(1024, 768);
        host_.dialogs = new app_dlg_manager;
    }
    void TearDown() override {
        delete host_.dialogs;
        host_.dialogs = nullptr;
        skin_test::TearDown();
    }
    HWND root = nullptr;
};

// Nested dialogs keep the root window modal until the last one closes (the host enters the modal
// state once for every dialog listed and leaves it once for every one unlisted); a second dialog
// with an open id is refused and the open one stays listed and untouched.
TEST_F(dialogs, the_modal_state_is_a_depth_and_duplicates_are_refused) {
    app_dlg_manager& m = *host_.dialogs;
    auto* outer = new test_dialog(7, root, 40, 30);
    auto* inner = new test_dialog(8, root, 40, 30);
    auto* duplicate = new test_dialog(7, root, 40, 30);
    ASSERT_EQ(m.add(outer), 1);
    EXPECT_EQ(host_.modal, 1);
    ASSERT_EQ(m.add(inner), 1);
    EXPECT_EQ(host_.modal, 2);
    EXPECT_EQ(m.add(duplicate), 0);
    EXPECT_EQ(m.add(nullptr), 0);
    EXPECT_EQ(host_.modal, 2);
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(m.find(7, nullptr), outer);
    delete duplicate;
    EXPECT_EQ(g_deleted, 1);

    EXPECT_EQ(m.remove(8), 1);
    EXPECT_EQ(host_.modal, 1) << "the outer dialog still holds the root window";
    EXPECT_EQ(m.remove(8), 0);
    EXPECT_EQ(host_.modal, 1);
    EXPECT_EQ(m.remove(7), 1);
    EXPECT_EQ(host_.modal, 0);
    EXPECT_EQ(m.remove(7), 0);
    EXPECT_EQ(host_.modal, 0) << "a dialog that is not listed leaves nothing";
    EXPECT_EQ(g_deleted, 3);
}

// Running a dialog whose id is open: it never runs, only the caller's object goes, and the open
// dialog keeps its skin and its place in the list.
TEST_F(dialogs, a_refused_dialog_never_runs_and_deletes_nothing_of_the_open_one) {
    auto* open = new test_dialog(9, root, 40, 30);
    ASSERT_EQ(host_.dialogs->add(open), 1);
    dib* skin = open->back;
    EXPECT_EQ(run_modal_dialog(new test_dialog(9, root, 40, 30), "MOX_TEST_DIALOG"), 0);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(host_.dialogs->find(9, nullptr), open);
    EXPECT_EQ(open->back, skin);
    EXPECT_EQ(dib_width(open->back), 40);
    EXPECT_EQ(host_.modal, 1);
    EXPECT_EQ(host_.dialogs->remove(9), 1);
}

// A centred 400 x 300 dialog over a 1024 x 768 client area sits at (312, 234); anchors place it
// from the edges; the title is cut to 127 bytes.
TEST_F(dialogs, placement_and_title) {
    test_dialog centred(3, root, 400, 300);
    centred.dialog = root; // any window: get_rect needs one
    RECT r{};
    centred.get_rect(&r);
    EXPECT_EQ(r.left, 312);
    EXPECT_EQ(r.top, 234);
    EXPECT_EQ(r.right, 712);
    EXPECT_EQ(r.bottom, 534);
    const app_anchor ax{1, -410}, ay{0, 20};
    test_dialog anchored(4, root, 400, 300);
    anchored.set_placement(&ax, &ay, root, 4);
    anchored.dialog = root;
    anchored.get_rect(&r);
    EXPECT_EQ(r.left, 1024 - 410);
    EXPECT_EQ(r.top, 20);
    char longer[300];
    std::memset(longer, 'a', sizeof longer - 1);
    longer[sizeof longer - 1] = 0;
    anchored.set_title(longer, 0, 0, 10, 10);
    EXPECT_EQ(std::strlen(anchored.title), 127u);
    centred.dialog = anchored.dialog = nullptr;
}

// A dialog run modally: the root window is modal while it runs and free again afterwards; its
// picture is the root window's backdrop under the transparent part of the skin, the skin where
// the mask covers it, and the dialog's own drawing over both.
TEST_F(dialogs, a_modal_run_shows_the_skin_over_the_backdrop_and_ends_with_its_answer) {
    // The backdrop: the root window's picture, here a flat orange.
    dib* orange = dib_create(1024, 768, true, 0x0080FF);
    HBITMAP backdrop = dib_to_hbitmap(orange);
    dib_free(orange);
    auto* d = new test_dialog(11, root, 60, 40);
    d->backdrop = backdrop;
    // The mask covers the left half of the skin.
    dib* mask_picture = dib_create(60, 40, false, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) *dib_pixel_ptr(mask_picture, x, y) = 255;
    d->back_mask = dib_strip_build(mask_picture, 1);
    dib_free(mask_picture);
    ASSERT_TRUE(d->back_mask);

    struct seen {
        test_host* host = nullptr;
        int modal = -1;
        uint32_t skin = 0, backdrop = 0, mark = 0;
    } s;
    static seen* current;
    s.host = &host_;
    current = &s;
    platform_set_idle_driver(
        [](void*) {
            app_dlg_class* open = current->host->dialogs->find(11, nullptr);
            HWND dialog = open ? open->dialog : nullptr;
            if (!dialog || current->modal >= 0) return;
            current->modal = current->host->modal;
            HWND content = GetDlgItem(dialog, DIALOG_CONTENT_ID_BASE + 11);
            UpdateWindow(content);
            std::vector<uint32_t> screen = platform_compose_screen(1024, 768);
            RECT r{};
            GetWindowRect(dialog, &r);
            current->mark = screen[static_cast<size_t>(r.top + 1) * 1024 + static_cast<size_t>(r.left + 1)];
            current->skin = screen[static_cast<size_t>(r.top + 20) * 1024 + static_cast<size_t>(r.left + 10)];
            current->backdrop = screen[static_cast<size_t>(r.top + 20) * 1024 + static_cast<size_t>(r.left + 50)];
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        },
        nullptr);
    EXPECT_EQ(run_modal_dialog(d, "MOX_TEST_DIALOG"), 1);
    platform_set_idle_driver(nullptr, nullptr);
    EXPECT_EQ(s.modal, 1);
    EXPECT_EQ(s.mark, 0x00FF00u);
    EXPECT_EQ(s.skin, rgb_of(0x2040C0));
    EXPECT_EQ(s.backdrop, rgb_of(0x0080FF));
    EXPECT_EQ(host_.modal, 0);
    EXPECT_EQ(host_.dialogs->count(), 0);
    EXPECT_EQ(g_deleted, 1);
    DeleteObject(backdrop);
}

} // namespace

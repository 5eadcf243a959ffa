// Dialogs as overlays over the root window, the modal loop, the dialog keys and the edit field.
#include "platform/backends/backend.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_input.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Steps run one per idle moment of whatever loop is running; with none left the loops end.
struct idle_script {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    // p is the script given to platform_set_idle_driver. next is raised before the step's body
    // runs, so a step that opens a nested modal loop lets that loop go on with the following step
    // instead of entering the same one again.
    static void run(void* p) {
        auto* s = static_cast<idle_script*>(p);
        if (s->next < s->steps.size()) {
            s->steps[s->next++]();
        } else {
            PostQuitMessage(99);
        }
    }
};

// What test_dialog_procedure has seen. Tests reset it by assigning a fresh dialog_log, which also
// drops on_init, so on_init has to be set after the reset and before the dialog is created.
struct dialog_log {
    std::vector<std::pair<UINT, WPARAM>> commands; // WM_COMMAND wParam and whether lParam was 0
    std::vector<WPARAM> edit_notices;
    // Set at WM_INITDIALOG and kept after the dialog ends, so a test can check that the handle is
    // no longer a window. A nested dialog overwrites it.
    HWND dialog = nullptr;
    std::function<void(HWND)> on_init;
};

dialog_log& dlog() {
    static dialog_log l;
    return l;
}

// Serves every dialog made here. The value it hands to EndDialog is what the modal call returns: 1
// for IDOK, 0 for IDCANCEL.
INT_PTR test_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        dlog().dialog = dialog;
        // Runs before the modal loop reaches its first idle step, so limits, selection and focus
        // set here are in place when a script starts typing.
        if (dlog().on_init) dlog().on_init(dialog);
        return TRUE;
    case WM_COMMAND:
        // The high word is looked at before the low one because small_dialog's edit field has id
        // 1, the same number as IDOK: a change of its text must not count as an OK.
        if (HIWORD(wparam) == EN_UPDATE || HIWORD(wparam) == EN_CHANGE) {
            dlog().edit_notices.push_back(HIWORD(wparam));
            return TRUE;
        }
        // BN_CLICKED is 0, so a plain WM_COMMAND posted with just IDCANCEL as wParam passes this
        // check too.
        if (HIWORD(wparam) != BN_CLICKED) return FALSE;
        dlog().commands.push_back({LOWORD(wparam), static_cast<WPARAM>(lparam == 0)});
        if (LOWORD(wparam) == IDOK) EndDialog(dialog, 1);
        if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
        return TRUE;
    // wParam is the edit field's device context, and the brush returned paints its background.
    // This is the white that the compositing test looks for; a stock brush needs no DeleteObject.
    case WM_CTLCOLOREDIT:
        SetTextColor(reinterpret_cast<HDC>(wparam), RGB(0x40, 0x40, 0x40));
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    default: return FALSE;
    }
}

// Positions and sizes are in dialog units, not pixels. The optional edit field starts with the
// text "start" and has id 1, by which tests fetch it with GetDlgItem.
dialog_template small_dialog(bool with_edit) {
    dialog_template t{WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, "", {}};
    if (with_edit)
        t.items.push_back({"edit", "start", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 50, 10, 1});
    return t;
}

class dialogs : public headless_fixture {
protected:
    // The messages from creating the root are pumped and then cleared from the log, so a test
    // finds only what it caused itself.
    void SetUp() override {
        headless_fixture::SetUp();
        dlog() = dialog_log{};
        root = make_window("rec", 0, 0, 400, 300);
        pump();
        rec().log.clear();
    }
    // dlog() is static and outlives the test, while on_init may hold references to the test's
    // locals; resetting it here drops them.
    void TearDown() override {
        platform_set_idle_driver(nullptr, nullptr);
        headless_fixture::TearDown();
        dlog() = dialog_log{};
    }
    // Runs the dialog to its end and returns its EndDialog value. The driver keeps a bare pointer
    // to the script, so it is taken off again before the caller's script goes out of scope. next
    // is not rewound: a script serves one run.
    INT_PTR run(idle_script& script, const dialog_template& t) {
        platform_set_idle_driver(&idle_script::run, &script);
        INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, root, test_dialog_procedure, 0);
        platform_set_idle_driver(nullptr, nullptr);
        return result;
    }
    HWND root = nullptr;
};

TEST_F(dialogs, enter_and_escape_end_the_dialog_through_wm_command) {
    struct key_case {
        int vk;
        INT_PTR result;
        UINT command;
    };
    for (const key_case& c : {key_case{VK_RETURN, 1, IDOK}, key_case{VK_ESCAPE, 0, IDCANCEL}}) {
        SCOPED_TRACE(c.vk);
        // Without this reset the second key would find the first key's command still in the list,
        // and the count of 1 would fail.
        dlog() = dialog_log{};
        idle_script script;
        script.steps = {[&] {
            platform_input_key(c.vk, true, c.vk == VK_RETURN ? "\r" : "\x1b");
            platform_input_key(c.vk, false, "");
        }};
        EXPECT_EQ(run(script, small_dialog(true)), c.result);
        ASSERT_EQ(dlog().commands.size(), 1u);
        EXPECT_EQ(dlog().commands[0].first, c.command);
        EXPECT_EQ(dlog().commands[0].second, 1u); // lParam 0: from the keyboard
        EXPECT_FALSE(IsWindow(dlog().dialog));
    }
    // A queued answer acts as that key would.
    platform_queue_dialog_answer(IDOK);
    // Has no steps, so no key is pressed: the result 1 has to come from the queued answer.
    idle_script none;
    dlog() = dialog_log{};
    EXPECT_EQ(run(none, small_dialog(false)), 1);
}

TEST_F(dialogs, the_modal_loop_holds_the_owner_and_keeps_serving_it) {
    // Due after 100 ms, which is exactly what the first step advances the clock by while the
    // dialog is open.
    SetTimer(root, 5, 100, nullptr);
    std::vector<bool> root_enabled;
    int inner_result = -1;
    idle_script script;
    script.steps = {
        [&] {
            root_enabled.push_back(IsWindowEnabled(root));
            InvalidateRect(root, nullptr, FALSE);
            platform_input_button(390, 290, 0, true); // on the root, outside the dialog: refused
            platform_input_button(390, 290, 0, false);
            platform_clock_advance(100);
        },
        [&] {
            // A second dialog over the same owner, run from inside the first one's loop.
            idle_script* outer = nullptr;
            (void)outer;
            // The modal call blocks inside this step. The Escape step that follows is therefore
            // run by the inner loop, and only once the inner dialog has ended does control come
            // back here.
            dialog_template t = small_dialog(false);
            // Posted before the inner dialog starts, so it is for the nested loop to deliver it to
            // the root.
            PostMessageA(root, WM_USER + 7, 0, 0);
            inner_result = static_cast<int>(DialogBoxIndirectParamA(nullptr, &t, root, test_dialog_procedure, 0));
            // The inner dialog found the root already disabled and has to leave it so; enabling it
            // would let the root take input while the outer dialog is still open.
            root_enabled.push_back(IsWindowEnabled(root)); // still held by the first dialog
        },
        [&] { platform_input_key(VK_ESCAPE, true, ""); }, // the inner dialog
        [&] { platform_input_key(VK_ESCAPE, false, ""); },
        [&] {
            platform_input_key(VK_RETURN, true, ""); // the outer dialog
            platform_input_key(VK_RETURN, false, "");
        },
    };
    EXPECT_EQ(run(script, small_dialog(true)), 1);
    EXPECT_EQ(inner_result, 0);
    EXPECT_EQ(root_enabled, (std::vector<bool>{false, false}));
    EXPECT_TRUE(IsWindowEnabled(root));
    // The checks below ask only whether a message arrived, not in which order. The button press
    // must be absent, since a disabled window gets no mouse input.
    auto seen = rec().only({WM_PAINT, WM_TIMER, WM_USER + 7, WM_LBUTTONDOWN});
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_PAINT), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_TIMER)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_USER + 7)), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_LBUTTONDOWN)), seen.end());
    EXPECT_EQ(GetActiveWindow(), root);
}

TEST_F(dialogs, the_edit_field_types_selects_pastes_and_keeps_its_limit) {
    // One entry per stage, read at the start of the step after the input, when the loop has had
    // its turn to deliver it.
    std::vector<std::string> texts;
    auto text_of = [](HWND edit) {
        char buffer[64] = {};
        GetWindowTextA(edit, buffer, sizeof buffer);
        return std::string(buffer);
    };
    HWND edit = nullptr;
    dlog().on_init = [&](HWND d) {
        edit = GetDlgItem(d, 1);
        SendMessageA(edit, EM_LIMITTEXT, 12, 0);
        // 0 to -1 selects the whole text, so the first typed characters replace "start" rather
        // than add to it.
        SendMessageA(edit, EM_SETSEL, 0, -1);
    };
    idle_script script;
    script.steps = {
        [&] { platform_input_text("\xC3\xA9t\xC3\xA9"); }, // replaces the selected "start"
        [&] {
            texts.push_back(text_of(edit));
            // Shift with Left extends the selection back by one character. The text is 2 + 1 + 2 =
            // 5 bytes, and the last character takes two, so the selection runs from 3 to 5.
            platform_input_key(VK_SHIFT, true, "");
            platform_input_key(VK_LEFT, true, "");
            platform_input_key(VK_LEFT, false, "");
            platform_input_key(VK_SHIFT, false, "");
        },
        [&] {
            DWORD a = 0, b = 0;
            SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
            texts.push_back(std::to_string(a) + "-" + std::to_string(b)); // "é" selected: bytes 3..5
            // A single-line field takes the paste only up to the line break: "ABC" replaces the
            // selected two bytes, which leaves 3 + 3 = 6 bytes.
            platform_current_backend()->set_clipboard_text("ABC\nsecond line");
            platform_input_key(VK_CONTROL, true, "");
            platform_input_key('V', true, "");
            platform_input_key('V', false, "");
            platform_input_key(VK_CONTROL, false, "");
        },
        [&] {
            texts.push_back(text_of(edit));
            // Offers 9 bytes where 12 - 6 = 6 are free.
            platform_input_text("\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD");
        },
        [&] {
            texts.push_back(text_of(edit));
            // Has to remove a whole character, three bytes here, taking the text from 12 bytes to
            // 9.
            platform_input_key(VK_BACK, true, "\b");
            platform_input_key(VK_BACK, false, "");
        },
        [&] {
            texts.push_back(text_of(edit));
            platform_input_key(VK_RETURN, true, "\r");
            platform_input_key(VK_RETURN, false, "");
        },
    };
    auto t = small_dialog(true);
    t.items.push_back({"edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 20, 50, 10, 2});
    EXPECT_EQ(run(script, t), 1);
    // The limit of 12 bytes lets two of the three 3-byte characters in.
    std::vector<std::string> expected = {"\xC3\xA9t\xC3\xA9", "3-5", "\xC3\xA9tABC",
                                         "\xC3\xA9tABC\xE4\xB8\xAD\xE4\xB8\xAD", "\xC3\xA9tABC\xE4\xB8\xAD"};
    EXPECT_EQ(texts, expected);
    // Every change told the parent: EN_UPDATE, then EN_CHANGE.
    ASSERT_GE(dlog().edit_notices.size(), 2u);
    // Walks the notices in pairs; the bound keeps i + 1 inside the list.
    for (size_t i = 0; i + 1 < dlog().edit_notices.size(); i += 2) {
        EXPECT_EQ(dlog().edit_notices[i], EN_UPDATE);
        EXPECT_EQ(dlog().edit_notices[i + 1], EN_CHANGE);
    }
}

TEST_F(dialogs, a_dialog_is_composited_over_its_owner) {
    // Paints the root in one blue. A COLORREF has red in its lowest byte, while composed pixels
    // have blue there, so RGB(0, 0, 200) is expected as 0x0000C8.
    rec().react = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_PAINT) {
            HDC dc = GetDC(w);
            RECT all{0, 0, 400, 300};
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 200));
            FillRect(dc, &all, b);
            DeleteObject(b);
            ReleaseDC(w, dc);
        }
        return false;
    };
    InvalidateRect(root, nullptr, FALSE);
    pump();
    std::vector<uint32_t> during;
    // Sized in advance because platform_compose_window writes into the caller's buffer, here 400
    // pixels per row; platform_compose_screen returns its own, 800 per row.
    std::vector<uint32_t> window_view(400 * 300);
    idle_script script;
    script.steps = {[&] {
        HWND d = dlog().dialog;
        // Places the dialog in pixels, from 100,80 to 220,140, so that the probe at 115,95 falls
        // inside it and 50,50 outside. The root sits at 0,0, so the same coordinates hold for the
        // screen and for the root's own view.
        SetWindowPos(d, nullptr, 100, 80, 120, 60, SWP_NOZORDER);
        // Paints at once, the dialog before its child, because the pictures are taken within this
        // same step, before the loop could deliver a WM_PAINT.
        UpdateWindow(d);
        HWND edit = GetDlgItem(d, 1);
        UpdateWindow(edit);
        during = platform_compose_screen(800, 600);
        platform_compose_window(root, RECT{0, 0, 400, 300}, window_view.data(), 400);
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }};
    run(script, small_dialog(true));
    auto after = platform_compose_screen(800, 600);
    // Rows follow one another, so 115,95 is element 95 * 800 + 115 = 76115 on the screen and 95 *
    // 400 + 115 = 38115 in the window's view.
    auto at = [](const std::vector<uint32_t>& p, int x, int y, int stride) {
        return p[static_cast<size_t>(y) * stride + x];
    };
    EXPECT_EQ(at(during, 50, 50, 800), 0x0000C8u);       // the root around the dialog
    EXPECT_EQ(at(during, 115, 95, 800), 0xFFFFFFu);      // the edit field's white inside the dialog
    EXPECT_EQ(at(window_view, 115, 95, 400), 0xFFFFFFu); // also in the root window's own view
    EXPECT_EQ(at(after, 115, 95, 800), 0x0000C8u);       // gone with the dialog, root intact
}

} // namespace

namespace {

// The splash: a modeless dialog without a parent is a top-level window of its own on the
// screen, shown while nothing else is; it holds nobody disabled.
TEST_F(dialogs, a_dialog_without_a_parent_is_a_window_of_its_own) {
    rec().react = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        // The root has the same window class and reaches this hook too; asking for a parent limits
        // the green to the splash's child.
        if (m == WM_PAINT && GetParent(w)) {
            HDC dc = GetDC(w);
            RECT all{0, 0, 100, 50};
            HBRUSH b = CreateSolidBrush(RGB(0, 160, 0));
            FillRect(dc, &all, b);
            DeleteObject(b);
            ReleaseDC(w, dc);
        }
        return false;
    };
    dialog_template t{WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, "", {{"rec", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, 101}}};
    // Returns at once without a modal loop, so no script is needed and pump() delivers the
    // messages.
    HWND splash = CreateDialogIndirectParamA(nullptr, &t, nullptr, test_dialog_procedure, 0);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(GetWindow(splash, GW_OWNER), nullptr);
    SetWindowPos(splash, nullptr, 500, 300, 100, 50, SWP_NOZORDER);
    MoveWindow(GetDlgItem(splash, 101), 0, 0, 100, 50, TRUE);
    pump();
    EXPECT_TRUE(IsWindowEnabled(root));
    auto screen = platform_compose_screen(800, 600);
    // 520,320 lies 20 pixels inside the splash. 600,350 below is the first point past its far
    // corner (500 + 100, 300 + 50) and beyond the 400 by 300 root, so nothing is drawn there.
    EXPECT_EQ(screen[static_cast<size_t>(320) * 800 + 520], 0x00A000u);
    EXPECT_EQ(screen[static_cast<size_t>(350) * 800 + 600], 0u);
    // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
    DestroyWindow(splash);
    EXPECT_FALSE(IsWindow(splash));
}

} // namespace

namespace {

// With ES_MULTILINE and ES_WANTRETURN, Enter breaks the line ("\r\n") instead of ending the
// dialog, the arrows move between lines, and pasted line breaks stay.
TEST_F(dialogs, a_multiline_edit_keeps_its_lines) {
    HWND edit = nullptr;
    dlog().on_init = [&](HWND d) {
        edit = GetDlgItem(d, 3);
        SetFocus(edit);
    };
    std::vector<std::string> texts;
    auto text_of = [](HWND e) {
        char buffer[128] = {};
        GetWindowTextA(e, buffer, sizeof buffer);
        return std::string(buffer);
    };
    idle_script script;
    script.steps = {
        [&] { platform_input_text("one"); },
        [&] {
            platform_input_key(VK_RETURN, true, "\r");
            platform_input_key(VK_RETURN, false, "");
        },
        [&] { platform_input_text("two"); },
        [&] {
            texts.push_back(text_of(edit));
            // The caret stands after "two", in column 3, and keeps that column on the line above,
            // so the "!" typed next lands after "one".
            platform_input_key(VK_UP, true, ""); // to the end of "one"
            platform_input_key(VK_UP, false, "");
        },
        [&] { platform_input_text("!"); },
        [&] {
            texts.push_back(text_of(edit));
            // The clipboard holds a bare "\n", but the field stores line breaks as "\r\n", so the
            // text becomes "one!a\r\nb\r\ntwo".
            platform_current_backend()->set_clipboard_text("a\nb");
            platform_input_key(VK_CONTROL, true, "");
            platform_input_key('V', true, "");
            platform_input_key('V', false, "");
            platform_input_key(VK_CONTROL, false, "");
        },
        [&] {
            texts.push_back(text_of(edit));
            // The caret is after the pasted "b". The first Backspace removes that letter, the
            // second the line break before it, leaving "one!a\r\ntwo".
            platform_input_key(VK_BACK, true, "\b"); // "\r\n" goes as one character
            platform_input_key(VK_BACK, false, "");
            platform_input_key(VK_BACK, true, "\b");
            platform_input_key(VK_BACK, false, "");
        },
        [&] {
            texts.push_back(text_of(edit));
            // Enter belongs to the field here, so the dialog is closed by a posted command, which
            // gives the result 0.
            PostMessageA(dlog().dialog, WM_COMMAND, IDCANCEL, 0);
        },
    };
    dialog_template t{WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, "", {}};
    t.items.push_back({"edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                       5, 5, 90, 40, 3});
    EXPECT_EQ(run(script, t), 0);
    std::vector<std::string> expected = {"one\r\ntwo", "one!\r\ntwo", "one!a\r\nb\r\ntwo", "one!a\r\ntwo"};
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(dlog().commands.size() == 1 && dlog().commands[0].first == IDCANCEL); // Enter did not end it
}

} // namespace

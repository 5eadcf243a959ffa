/*
 * Supplies the scripted panels and the input helpers that the panel tests run on. The tab creates
 * groups and a group creates leaves, all on demand; their event handlers append a line to one
 * shared log, and the press handlers answer with the value the test put in g_takers. SetUp starts
 * the program first and then resets the log, the takers and the leaf hooks. The selection rows and
 * the remembered group are statics outside that reset, so a test calls remember() before
 * install_test_tab(), which reads them while opening. Input helpers queue platform events and pump
 * them before returning.
 */
#include "tests/panels/panel_fixture.h"

#include "document/mox_file.h"
#include "panels/board/mox_board.h"
#include "panels/family/mox_item_pages.h"
#include "platform/backends/backend.h"
#include "platform/system/win_time.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"

#include <algorithm>
#include <cstring>
#include <new>

std::vector<std::string> g_panel_log;
chain_takers g_takers;
// A plain function pointer, so a callback cannot capture: it reaches the test's state through
// globals or statics.
void (*test_leaf::on_next_notify)() = nullptr;
const char* test_leaf::status_key = nullptr;

bool logged(const std::string& line) { return logged_count(line) > 0; }
// Compares whole lines, so asking for "leaf key 1" does not count "leaf key 13".
int logged_count(const std::string& line) { return int(std::count(g_panel_log.begin(), g_panel_log.end(), line)); }

namespace {

std::string hex(DWORD v) {
    char t[16];
    // No zero padding: 512 gives "0x200", the spelling a test has to use when it looks for the
    // line. The longest result, "0x" and eight digits, fits the buffer.
    text_format(t, sizeof t, "0x%x", {unsigned(v)});
    return t;
}

// Item rows of the test groups: plain bitmap strips of the stock tree (34 x 34, 6 frames).
#define ITEM(page, key, image, x, y)                                                                                   \
    { page, 0, key, nullptr, 0, image, "", x, y, 6 }
// The first field is the page. The third item can reuse position 8, 44 because it sits on page 1,
// apart from the first one on page 0.
fun_item g_items_0[3] = {ITEM(0, "T0_0", "Rpaint\\pen\\but0.jpg", 8, 44),
                         ITEM(0, "T0_1", "Rpaint\\pen\\but1.jpg", 44, 44),
                         ITEM(1, "T0_2", "Rpaint\\pen\\but2.jpg", 8, 44)};
fun_item g_items_1[1] = {ITEM(0, "T1_0", "Rpaint\\pen\\but3.jpg", 8, 44)};
fun_item g_items_7[6] = {ITEM(0, "T7_0", "Rpaint\\effect\\but0.jpg", 8, 44),
                         ITEM(0, "T7_1", "Rpaint\\effect\\but1.jpg", 44, 44),
                         ITEM(0, "T7_2", "Rpaint\\effect\\but2.jpg", 8, 80),
                         ITEM(0, "T7_3", "Rpaint\\effect\\but3.jpg", 44, 80),
                         ITEM(0, "T7_4", "Rpaint\\effect\\but4.jpg", 8, 116),
                         ITEM(0, "T7_5", "Rpaint\\effect\\but5.jpg", 44, 116)};
#undef ITEM

#define ROW(page, key, n, position)                                                                                    \
    { page, key, nullptr, 0, "Rpaint\\but" #n ".jpg", "Rpaint\\but" #n "a.bmp", position, 6 }
// Four rows to a page, so the positions 29 to 81 repeat. ROW turns n into both image names: 3
// gives but3.jpg and but3a.bmp.
list_item g_tab_rows[8] = {ROW(0, "PAINT_BUT0", 0, 29), ROW(0, "PAINT_BUT1", 1, 47), ROW(0, "PAINT_BUT2", 2, 64),
                           ROW(0, "PAINT_BUT3", 3, 81), ROW(1, "PAINT_BUT4", 4, 29), ROW(1, "PAINT_BUT5", 5, 47),
                           ROW(1, "PAINT_BUT6", 6, 64), ROW(1, "PAINT_BUT7", 7, 81)};
#undef ROW

remembered_selection g_selections[8];

} // namespace

// ---- the test family ----

int test_leaf::build(app_win_body*) {
    g_panel_log.push_back("leaf build " + std::to_string(item_index));
    if (status_key) set_status(status_key);
    return 1;
}
int test_leaf::canvas_lbutton_down(HWND, int, int) {
    g_panel_log.push_back("leaf down");
    return g_takers.leaf;
}
int test_leaf::canvas_mouse_move(HWND, int, int) {
    g_panel_log.push_back("leaf move");
    return 0;
}
int test_leaf::canvas_lbutton_up(HWND, int, int) {
    g_panel_log.push_back("leaf up");
    return g_takers.leaf;
}
int test_leaf::canvas_key_down(HWND, int key) {
    g_panel_log.push_back("leaf key " + std::to_string(key));
    return g_takers.leaf;
}
int test_leaf::canvas_timer(HWND, UINT_PTR id) {
    g_panel_log.push_back("leaf timer " + std::to_string(id));
    return 0;
}
int test_leaf::on_notify(HWND, DWORD key, DWORD) {
    g_panel_log.push_back("leaf notify " + hex(key));
    if (on_next_notify) {
        // The hook is copied and cleared before it runs. A notification delivered from inside the
        // callback then does not run it again, and a new hook the callback sets is kept. No member
        // of the leaf is touched after run().
        auto run = on_next_notify;
        on_next_notify = nullptr;
        run();
    }
    return 0;
}
void test_leaf::canvas_paint(dib*, const RECT*) { g_panel_log.push_back("leaf paint"); }
void test_leaf::reset_defaults(app_win_body*) { g_panel_log.push_back("leaf reset"); }

fun_item* test_group::item_table() {
    switch (group_index) {
    case 1: return g_items_1;
    case 2: return nullptr;
    case 7: return g_items_7;
    // Groups 3 to 6 share group 0's three rows, which agrees with the count of 3 that
    // test_tab::create_panel gives them.
    default: return g_items_0;
    }
}
mox_enum_class* test_group::create_panel(int item) {
    if (!activated) return nullptr;
    // A group without items still accepts item 0: with items_ at 0 the bound becomes 1, so item 0
    // gets a leaf and item 1 gets null.
    if (item < 0 || item >= std::max(items_, 1)) return nullptr;
    return new (std::nothrow) test_leaf(item, this);
}
int test_group::canvas_lbutton_down(HWND, int, int) {
    g_panel_log.push_back("group down");
    return g_takers.group;
}
int test_group::canvas_mouse_move(HWND, int, int) {
    g_panel_log.push_back("group move");
    return 0;
}
int test_group::canvas_timer(HWND, UINT_PTR id) {
    g_panel_log.push_back("group timer " + std::to_string(id));
    return 0;
}
int test_group::on_notify(HWND, DWORD key, DWORD) {
    g_panel_log.push_back("group notify " + hex(key));
    return 0;
}

remembered_selection* test_tab::group_selections() { return g_selections; }
list_item* test_tab::item_table() { return g_tab_rows; }
mox_fun_class* test_tab::create_panel(int group) {
    // Item counts by group index. Each must agree with the length of the table
    // test_group::item_table returns for that group; a larger one would let readers run past its
    // end.
    const int items[8] = {3, 1, 0, 3, 3, 3, 3, 6};
    if (group < 0 || group > 7) return nullptr;
    return new (std::nothrow) test_group(group, this, items[group]);
}
int test_tab::canvas_lbutton_down(HWND, int, int) {
    g_panel_log.push_back("tab down");
    return g_takers.tab;
}
int test_tab::canvas_mouse_move(HWND, int, int) {
    g_panel_log.push_back("tab move");
    // Fixed at 1, whatever g_takers holds, while the group and the leaf answer 0 to a move.
    return 1;
}
int test_tab::on_notify(HWND, DWORD key, DWORD) {
    g_panel_log.push_back("tab notify " + hex(key));
    return 0;
}
int test_tab::remembered_group = 0;
// Wipes all eight rows to item -1 before writing one, so nothing from an earlier call survives:
// remember(7, 3) leaves row 7 at item 3, page 0. The group is used as an index unchecked and must
// be 0 to 7.
void test_tab::remember(int group, int item, int page) {
    for (remembered_selection& s : g_selections) s = remembered_selection{-1, 0};
    g_selections[group] = remembered_selection{item, page};
    remembered_group = group;
}

// ---- the fixture ----

void panel_test::SetUp() {
    // A fatal assertion only leaves the function it fails in; the macro also stops here, before
    // g_core.document is read after a failed start.
    ASSERT_NO_FATAL_FAILURE(running_shell_test::SetUp());
    doc = g_core.document;
    ASSERT_NE(doc, nullptr);
    g_panel_log.clear();
    g_takers = chain_takers{};
    test_leaf::on_next_notify = nullptr;
    test_leaf::status_key = nullptr;
    tab_selection_table[0] = tab_selection_table[1] = tab_selection_table[2] = remembered_selection{0, 0};
}

void panel_test::press(int x, int y) {
    // The move goes first, so the pointer is already at the point when the button goes down.
    platform_input_move(x, y);
    platform_input_button(x, y, 0, true);
    pump();
}
void panel_test::release(int x, int y) {
    platform_input_button(x, y, 0, false);
    pump();
}
void panel_test::click(int x, int y) {
    // press() pumps before the release is queued, so the handlers of the press have finished by
    // then.
    press(x, y);
    release(x, y);
}
void panel_test::move(int x, int y) {
    platform_input_move(x, y);
    pump();
}
void panel_test::key(int vk) {
    platform_input_key(vk, true, "");
    platform_input_key(vk, false, "");
    pump();
}
void panel_test::drain() {
    notify_dispatch(g_env.main_hwnd);
    // Handles the messages that the notification handlers may have queued in their turn.
    pump();
}
// Pumps after each slice: wait(120) sleeps 50, 50 and 20 ms. With zero or less it returns without
// pumping.
void panel_test::wait(int ms) {
    // Timers never queue a backlog: the clock runs one tick of the 50 ms timers at a time.
    for (int left = ms; left > 0; left -= 50) {
        Sleep(DWORD(left < 50 ? left : 50));
        pump();
    }
}

mox_board* panel_test::board() const { return get_board_panel(); }

app_win* panel_test::window_of(int panel_id) const {
    return g_core.win_manager ? g_core.win_manager->find(panel_id) : nullptr;
}

// A missing window gives 0, 0, which a caller cannot tell from a body at the screen's origin.
POINT panel_test::body_corner(int panel_id) const {
    app_win* w = window_of(panel_id);
    RECT r{};
    if (w) w->get_body_rect(&r);
    return POINT{r.left, r.top};
}

test_tab* panel_test::install_test_tab() {
    mox_board* b = board();
    if (!b) return nullptr;
    b->open_tab(-1);
    // Written before open(), so that the tab finds the remembered group when it opens.
    tab_selection_table[0] = remembered_selection{test_tab::remembered_group, -1};
    auto* tab = new test_tab(b);
    if (!tab->open(b->body())) {
        // The board does not point at the tab yet, so a failed open is cleaned up here.
        delete tab;
        return nullptr;
    }
    b->list = tab;
    // Matches the tab id 0 that test_tab passes to its base, and is set before the buttons are
    // updated.
    b->current_tab = 0;
    b->update_tab_buttons();
    pump();
    return tab;
}

#pragma once
// The running program on the headless backend (1280 x 800), with its stock tree, and a small
// family of the tests' own: a tab whose groups record every event they get, and their leaves,
// so that the chain's routing can be watched.
#include "panels/family/mox_enum_class.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_list_class.h"
#include "tests/support/running_program.h"

#include <string>
#include <vector>

class mox_board;
class mox_file;

// What the test classes saw, one line per event: "tab down", "group move", "leaf notify 0x200".
extern std::vector<std::string> g_panel_log;
bool logged(const std::string& line);
int logged_count(const std::string& line);

// Which levels take the first-taker events.
struct chain_takers {
    int tab = 0, group = 0, leaf = 0;
};
extern chain_takers g_takers;

class test_leaf : public mox_enum_class {
public:
    test_leaf(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    int cursor_row() override { return 4 + item_index; }
    int build(app_win_body*) override;
    int canvas_lbutton_down(HWND, int x, int y) override;
    int canvas_mouse_move(HWND, int x, int y) override;
    int canvas_lbutton_up(HWND, int x, int y) override;
    int canvas_key_down(HWND, int key) override;
    int canvas_timer(HWND, UINT_PTR id) override;
    int on_notify(HWND, DWORD key, DWORD value) override;
    void canvas_paint(dib*, const RECT*) override;
    void reset_defaults(app_win_body*) override;

    // Runs once when a notification comes (then clears itself).
    static void (*on_next_notify)();
    // The build pushes this status key when it is set.
    static const char* status_key;
};

class test_group : public mox_fun_class {
public:
    test_group(int index, mox_list_class* tab, int items) : mox_fun_class(index, tab), items_(items) {}
    int shows_window() override { return 1; }
    int item_count() override { return items_; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
    int canvas_lbutton_down(HWND, int x, int y) override;
    int canvas_mouse_move(HWND, int x, int y) override;
    int canvas_timer(HWND, UINT_PTR id) override;
    int on_notify(HWND, DWORD key, DWORD value) override;

private:
    int items_;
};

// Rows: group 0 has 3 items (on pages 0, 0 and 1), group 1 one item, group 2 none (the default
// item), group 7 six items; the tab claims tab id 0, so group 7 follows the effect rows' rules.
class test_tab : public mox_list_class {
public:
    explicit test_tab(mox_board* board) : mox_list_class(board, 0) {}
    int item_count() override { return 8; }
    remembered_selection* group_selections() override;
    list_item* item_table() override;
    mox_fun_class* create_panel(int group) override;
    int canvas_lbutton_down(HWND, int x, int y) override;
    int canvas_mouse_move(HWND, int x, int y) override;
    int on_notify(HWND, DWORD key, DWORD value) override;
    // The tab opens this group, which opens this item (on this page; -1 the item's page).
    static void remember(int group, int item, int page = 0);
    static int remembered_group;
};

class panel_test : public running_shell_test {
protected:
    void SetUp() override;

    // Input through the platform layer, then the messages handled (pump() as the running
    // program's).
    void click(int x, int y);
    void press(int x, int y);
    void release(int x, int y);
    void move(int x, int y);
    void key(int vk);
    // Delivers the queued notifications, as the end of every input message does.
    void drain();
    // Lets the virtual clock run (timers fire).
    void wait(int ms);
    // Puts the test tab on the board, open (the remembered group opens with it).
    test_tab* install_test_tab();
    mox_board* board() const;
    // A point of the canvas that lies on the document and under no panel.
    POINT canvas_point() const { return POINT{640, 400}; }
    // The top-left corner of a panel's body.
    POINT body_corner(int panel_id) const;
    app_win* window_of(int panel_id) const;

    mox_file* doc = nullptr;
};

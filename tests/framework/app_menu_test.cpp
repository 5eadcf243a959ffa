// The menu bar over a skin of the test's own: its content and queries, hover, presses, keys and
// keyboard navigation, and what it draws.
#include "framework/menu/app_menu.h"

#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "tests/framework/skin_fixture.h"

#include <string>
#include <vector>

namespace {

// The bar at (100, 10): item i spans x 100 + 40 i .. 140 + 40 i, y 10 .. 30. A first-level popup
// starts 2 below its item: head 8, rows of 22, tail 13, 183 wide; a second-level one starts 11
// left of its row's right end, at the row's top, 163 wide.
constexpr int origin_x = 100, origin_y = 10;
int bar_x(int i) { return origin_x + 40 * i + 20; }
constexpr int bar_y = origin_y + 10;
int row_y(int k) { return origin_y + 20 + 2 + 8 + 22 * k + 11; }
int row_x(int i) { return origin_x + 40 * i + 60; }

class test_menu : public app_menu {
public:
    void get_origin(POINT* out) override { *out = POINT{origin_x, origin_y}; }
    const dib* get_item_icon(int) override { return nullptr; }
    const dib_strip* get_item_icon_mask(int) override { return nullptr; }
    void update_items() override { ++updates; }
    int run_command(HWND, int id) override {
        ran.push_back(id);
        return 1;
    }
    int updates = 0;
    std::vector<int> ran;
};

class menu_bar : public skin_test {
protected:
    void SetUp() override {
        skin_test::SetUp();
        auto paper = [](int, int) -> COLORREF { return 0xF0F0F0; };
        auto full = [](int, int) { return 255; };
        for (const char* level : {"p0", "p1"}) {
            const int w = level[1] == '0' ? 183 : 163;
            const std::string base = std::string("Rdesktop\\menu\\") + level;
            const int heights[3] = {8, 22, 13};
            const char* pieces[3] = {"_head", "_body", "_tail"};
            for (int p = 0; p < 3; ++p) {
                picture((base + pieces[p] + ".jpg").c_str(), w, heights[p], paper);
                mask((base + pieces[p] + "a.bmp").c_str(), w, heights[p], full);
            }
        }
        picture("Rdesktop\\menu\\arrow.jpg", 20, 12, [](int, int) -> COLORREF { return 0x000000; });
        mask("Rdesktop\\menu\\arrowa.bmp", 20, 12, full);
        picture("Rdesktop\\menu\\check.jpg", 24, 12, [](int, int) -> COLORREF { return 0x000000; });
        mask("Rdesktop\\menu\\checka.bmp", 24, 12, full);
        ASSERT_EQ(menu.load_skin(), 1);
        for (void* piece : menu.skin) ASSERT_NE(piece, nullptr);
        // File (1): New 11 Ctrl+N, a separator, Recent 6 with a second level (130, 131),
        // Disabled 12, Zero 0, Paste 25 Ctrl+V, Clip 1025 Shift+V. Edit (2): Undo 21 Ctrl+Z.
        // Off (3): disabled. Blank (0): never opens. Help (5): no popup.
        menu.append_bar_item(1, "File", 'F');
        menu.append_bar_item(2, "Edit", 'E');
        menu.append_bar_item(3, "Off", 'O');
        menu.append_bar_item(0, "Blank", 0);
        menu.append_bar_item(5, "Help", 'H');
        app_menu_popup0* file = menu.create_popup(1);
        ASSERT_NE(file, nullptr);
        file->add_item(11, "New", 'N', VK_CONTROL);
        file->add_separator();
        file->add_item(6, "Recent", 0, 0);
        file->add_item(12, "Disabled", 0, 0);
        file->add_item(0, "Zero", 0, 0);
        file->add_item(25, "Paste", 'V', VK_CONTROL);
        file->add_item(1025, "Clip", 'V', VK_SHIFT);
        app_menu_popup1* recent = file->create_popup(6);
        ASSERT_NE(recent, nullptr);
        recent->add_item(130, "First", 0, 0);
        recent->add_item(131, "Second", 0, 0);
        app_menu_popup0* edit = menu.create_popup(2);
        ASSERT_NE(edit, nullptr);
        edit->add_item(21, "Undo", 'Z', VK_CONTROL);
        ASSERT_NE(menu.create_popup(3), nullptr);
        menu.set_item_enabled(12, 0);
        menu.set_item_enabled(3, 0);
    }
    void TearDown() override {
        for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU}) platform_input_key(vk, false, "");
        skin_test::TearDown();
    }
    void move(int x, int y) { menu.on_mouse_move(nullptr, x, y); }
    void press(int x, int y) { menu.on_mouse_down(nullptr, x, y); }
    void key(int vk) { menu.on_key(nullptr, vk); }
    void hold(int vk, bool down) { platform_input_key(vk, down, ""); }

    test_menu menu;
};

TEST_F(menu_bar, an_empty_bar_ignores_everything) {
    test_menu empty;
    EXPECT_EQ(empty.on_mouse_move(nullptr, bar_x(0), bar_y), 0);
    EXPECT_EQ(empty.on_mouse_down(nullptr, bar_x(0), bar_y), 0);
    EXPECT_EQ(empty.on_key(nullptr, 'N'), 0);
    EXPECT_EQ(empty.hit_test(bar_x(0), bar_y), 0);
    EXPECT_EQ(host_.menu, 0);
    EXPECT_TRUE(empty.ran.empty());
}

TEST_F(menu_bar, hover_opens_switches_and_keeps_away_from_disabled_and_blank_items) {
    move(bar_x(0), bar_y);
    EXPECT_EQ(menu.open_id, 1);
    EXPECT_EQ(host_.menu, 1);
    EXPECT_EQ(menu.updates, 1);
    move(bar_x(1), bar_y);
    EXPECT_EQ(menu.open_id, 2);
    // Hovering over the disabled item or the item with id 0 changes nothing: Edit stays open
    // (its area is the box around it and its popup), and from a closed menu neither opens.
    for (int i : {2, 3}) {
        move(bar_x(1), bar_y);
        move(bar_x(i), bar_y);
        EXPECT_EQ(menu.open_id, 2) << i;
    }
    move(bar_x(0), 400);
    EXPECT_EQ(menu.open_id, 0);
    EXPECT_EQ(host_.menu, 0);
    for (int i : {2, 3}) {
        move(bar_x(i), bar_y);
        EXPECT_EQ(menu.open_id, 0) << i;
        EXPECT_EQ(host_.menu, 0) << i;
    }
}

TEST_F(menu_bar, rows_become_hot_and_the_second_level_opens_under_its_row) {
    move(bar_x(0), bar_y);
    struct row {
        int k;    // row under the pointer
        int hot1; // then
    };
    for (const row& r : {row{0, 11}, row{1, 11}, row{3, 11}, row{4, 11}, row{2, 6}}) {
        move(row_x(0), row_y(r.k));
        EXPECT_EQ(menu.hot1_id, r.hot1) << r.k; // separators, disabled rows and id 0 never get hot
    }
    RECT open{};
    menu.get_open_rect(&open);
    // The second level lies right of the first: 183 - 11 = 172 from the popup's left.
    EXPECT_EQ(open.right, origin_x + 172 + 163);
    const int second_x = origin_x + 172 + 60;
    move(second_x, row_y(2) + 22);
    EXPECT_EQ(menu.hot1_id, 6);
    EXPECT_EQ(menu.hot2_id, 131);
    press(second_x, row_y(2) + 22);
    EXPECT_EQ(menu.ran, std::vector<int>{131});
    EXPECT_EQ(menu.open_id, 0);
}

TEST_F(menu_bar, presses_run_enabled_rows_only_and_a_row_with_a_popup_never_runs) {
    // Clicked open: the press on the bar item tracks, the release keeps it open.
    press(bar_x(0), bar_y);
    EXPECT_EQ(menu.tracking, 1);
    EXPECT_EQ(menu.open_id, 1);
    for (int k : {1, 2, 3, 4}) {
        press(row_x(0), row_y(k));
        EXPECT_TRUE(menu.ran.empty()) << k;
        EXPECT_EQ(menu.open_id, 1) << k;
    }
    press(row_x(0), row_y(0));
    EXPECT_EQ(menu.ran, std::vector<int>{11});
    EXPECT_EQ(menu.open_id, 0);
    EXPECT_EQ(menu.tracking, 0);
    EXPECT_EQ(host_.menu, 0);
    // A press outside closes a tracked menu and runs nothing.
    press(bar_x(0), bar_y);
    press(700, 500);
    EXPECT_EQ(menu.open_id, 0);
    EXPECT_EQ(menu.ran.size(), 1u);
    // A bar item without a popup runs as a command.
    press(bar_x(4), bar_y);
    EXPECT_EQ(menu.ran, (std::vector<int>{11, 5}));
}

TEST_F(menu_bar, keys_close_then_run_the_first_matching_shortcut) {
    move(bar_x(0), bar_y);
    key(VK_ESCAPE);
    EXPECT_EQ(menu.open_id, 0);
    EXPECT_TRUE(menu.ran.empty());
    struct row {
        bool ctrl, shift;
        int key;
        int runs; // 0: none
    };
    const row rows[] = {
        {true, false, 'N', 11}, {false, false, 'N', 0}, {true, false, 'Z', 21}, {false, true, 'V', 1025},
        {true, false, 'V', 25}, {true, true, 'V', 25}, // both rows match: the first in menu order
        {true, false, 'Q', 0},
    };
    for (const row& r : rows) {
        menu.ran.clear();
        hold(VK_CONTROL, r.ctrl);
        hold(VK_SHIFT, r.shift);
        move(bar_x(1), bar_y);
        key(r.key);
        EXPECT_EQ(menu.open_id, 0);
        EXPECT_EQ(menu.ran, r.runs ? std::vector<int>{r.runs} : std::vector<int>{}) << char(r.key);
    }
    // A disabled row's shortcut does nothing.
    menu.set_item_enabled(11, 0);
    menu.ran.clear();
    hold(VK_CONTROL, true);
    key('N');
    EXPECT_TRUE(menu.ran.empty());
}

TEST_F(menu_bar, alt_keys_open_a_menu_and_the_arrows_walk_it) {
    hold(VK_MENU, true);
    key('F');
    hold(VK_MENU, false);
    EXPECT_EQ(menu.open_id, 1);
    EXPECT_EQ(menu.hot1_id, 11);
    EXPECT_EQ(menu.tracking, 1);
    EXPECT_EQ(host_.menu, 1);
    key(VK_DOWN); // over the separator
    EXPECT_EQ(menu.hot1_id, 6);
    key(VK_DOWN); // over the disabled row and the row with id 0
    EXPECT_EQ(menu.hot1_id, 25);
    key(VK_UP);
    EXPECT_EQ(menu.hot1_id, 6);
    key(VK_RIGHT); // into the second level
    EXPECT_EQ(menu.hot2_id, 130);
    key(VK_DOWN);
    EXPECT_EQ(menu.hot2_id, 131);
    key(VK_LEFT);
    EXPECT_EQ(menu.hot2_id, 0);
    EXPECT_EQ(menu.hot1_id, 6);
    key(VK_RETURN); // a row with a popup enters it rather than running
    EXPECT_EQ(menu.hot2_id, 130);
    EXPECT_TRUE(menu.ran.empty());
    key(VK_RETURN);
    EXPECT_EQ(menu.ran, std::vector<int>{130});
    EXPECT_EQ(menu.open_id, 0);
    // Right from a row without a popup moves on to the next menu with a popup; Left goes back.
    hold(VK_MENU, true);
    key('F');
    hold(VK_MENU, false);
    key(VK_RIGHT);
    EXPECT_EQ(menu.open_id, 2);
    EXPECT_EQ(menu.hot1_id, 21);
    key(VK_LEFT);
    EXPECT_EQ(menu.open_id, 1);
    key(VK_ESCAPE);
    EXPECT_EQ(menu.open_id, 0);
    EXPECT_EQ(host_.menu, 0);
    // A disabled item's access key and a letter without Alt open nothing.
    hold(VK_MENU, true);
    key('O');
    EXPECT_EQ(menu.open_id, 0);
    hold(VK_MENU, false);
    key('F');
    EXPECT_EQ(menu.open_id, 0);
}

TEST_F(menu_bar, content_and_queries) {
    app_menu_popup0* file = static_cast<app_menu_popup0*>(menu.find_item(1, nullptr)->popup);
    const int rows = file->row_count();
    EXPECT_EQ(file->add_item(11, "Again", 0, 0), 0);
    EXPECT_EQ(file->row_count(), rows);
    EXPECT_EQ(file->add_separator(), 1);
    EXPECT_EQ(file->add_separator(), 1);
    EXPECT_EQ(file->row_count(), rows + 2);
    // Two bar items with the same id: only the first answers.
    menu.append_bar_item(2, "Second edit", 0);
    int index = -1;
    EXPECT_EQ(menu.find_item(2, &index)->text, std::string("Edit"));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(menu.find_item(0, nullptr), nullptr);
    EXPECT_EQ(menu.find_item(-1, nullptr), nullptr);
    // Queries search the bar, then each popup and its second levels.
    EXPECT_EQ(menu.is_item_enabled(12), 0);
    EXPECT_EQ(menu.is_item_enabled(131), 1);
    EXPECT_EQ(menu.is_item_enabled(999), 0);
    EXPECT_EQ(menu.set_item_checked(131, 1), 1);
    app_menu_request request{};
    request.type = MENU_GET_CHECKED;
    request.id = 131;
    EXPECT_EQ(menu.query_item(&request), 1);
    EXPECT_EQ(request.checked, 1);
    EXPECT_NE(request.popup_item, nullptr);
    request = app_menu_request{};
    request.type = MENU_SET_ENABLED;
    request.id = 999;
    EXPECT_EQ(menu.query_item(&request), 0);
    // A text is cut to 63 bytes on a character boundary.
    std::string long_text;
    for (int i = 0; i < 30; ++i) long_text += "\xe6\x96\x87"; // 3 bytes each
    EXPECT_EQ(menu.set_item_text(130, long_text.c_str()), 1);
    EXPECT_EQ(std::string(file->find_item(6)->popup->find_item(130)->text), long_text.substr(0, 63));
    // Shortcut texts.
    struct shortcut {
        uint16_t key, modifier;
        const char* text;
    };
    for (const shortcut& s :
         {shortcut{'N', VK_CONTROL, "Ctrl+N"}, shortcut{'V', VK_SHIFT, "Shift+V"},
          shortcut{VK_DELETE, VK_CONTROL, "Ctrl+Del"}, shortcut{VK_F1, 0, "F1"}, shortcut{0, 0, ""}}) {
        char out[16];
        menu_shortcut_text(s.key, s.modifier, out, sizeof out);
        EXPECT_STREQ(out, s.text);
    }
}

TEST_F(menu_bar, draws_the_bar_the_hot_row_and_the_separator) {
    HWND w = window(500, 300);
    ASSERT_NE(w, nullptr);
    move(bar_x(0), bar_y);
    move(row_x(0), row_y(0));
    HDC dc = GetDC(w);
    const RECT all{0, 0, 500, 300};
    menu.draw(dc, all, dc);
    ReleaseDC(w, dc);
    // The open item and the hot row are highlighted; the separator is a grey line at mid-height.
    EXPECT_EQ(pixel(w, bar_x(0) - 15, origin_y + 3), 0xFD9800u);
    EXPECT_EQ(pixel(w, origin_x + 10, row_y(0) - 6), 0xFD9800u);
    EXPECT_EQ(pixel(w, origin_x + 100, row_y(1)), 0x808080u);
    // Each bar item has a grey line along its left edge, and the last one along its right.
    EXPECT_EQ(pixel(w, origin_x + 40, origin_y + 10), 0x808080u);
    EXPECT_EQ(pixel(w, origin_x + 200, origin_y + 10), 0x808080u);
    // The popup's body shows below the rows; nothing is drawn right of it.
    EXPECT_EQ(pixel(w, origin_x + 170, row_y(3)), 0xF0F0F0u);
    DestroyWindow(w);
}

} // namespace

namespace {

// A menu opened by a click stays open wherever the pointer goes, but the pointer highlights its
// rows and moves it to another menu of the bar.
TEST_F(menu_bar, a_clicked_menu_follows_the_pointer_without_closing) {
    press(bar_x(0), bar_y);
    ASSERT_EQ(menu.tracking, 1);
    menu.on_tracked_move(nullptr, row_x(0), row_y(0));
    EXPECT_EQ(menu.hot1_id, 11);
    menu.on_tracked_move(nullptr, 700, 500);
    EXPECT_EQ(menu.open_id, 1);
    EXPECT_EQ(menu.hot1_id, 11);
    menu.on_tracked_move(nullptr, bar_x(2), bar_y); // disabled: stays on File
    EXPECT_EQ(menu.open_id, 1);
    menu.on_tracked_move(nullptr, bar_x(1), bar_y);
    EXPECT_EQ(menu.open_id, 2);
    EXPECT_EQ(menu.tracking, 1);
    menu.on_tracked_move(nullptr, row_x(1), row_y(0));
    EXPECT_EQ(menu.hot1_id, 21);
    press(row_x(1), row_y(0));
    EXPECT_EQ(menu.ran, std::vector<int>{21});
    EXPECT_EQ(menu.open_id, 0);
    // Without a clicked menu it does nothing.
    EXPECT_EQ(menu.on_tracked_move(nullptr, bar_x(0), bar_y), 0);
    EXPECT_EQ(menu.open_id, 0);
}

} // namespace

// The main menu's texts in the running program, in both languages: every caption and shortcut
// fits the room its row gives it, measured with the menu's own font against the popup's width
// (which is its body picture's): a caption ends before the shortcut's band (from 70 to 20
// pixels inside the right edge) or, without a shortcut, before the marks right-aligned 20
// pixels inside it; a bar caption fits its 40-pixel item.
#include "framework/menu/app_menu.h"
#include "image/dib_core.h"
#include "image/drawing/dib_text.h"
#include "platform/gdi/win_gdi.h"
#include "shell/menu/mox_menu.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"
#include "tests/support/running_program.h"

#include <algorithm>
#include <string>

namespace {

constexpr int caption_left = 30, shortcut_band = 70, marks_end = 20, gap = 4, bar_item_width = 40;

using menu_captions = running_shell_language_test;

// The widest of the marks a row can show at its right end (the arrow, the check mark).
int mark_width(const app_menu& menu) {
    int widest = 0;
    for (const dib* mark : {menu.skin[0], menu.skin[1]})
        if (mark) widest = std::max(widest, int(dib_width(mark)) / 2);
    return widest;
}

TEST_P(menu_captions, every_caption_and_shortcut_fits_its_row) {
    ASSERT_STREQ(g_env.language, GetParam());
    mox_menu* menu = get_main_menu();
    ASSERT_NE(menu, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = get_font_by_role("menu");
    ASSERT_NE(font, nullptr);
    const int marks = mark_width(*menu);
    ASSERT_GT(marks, 0);
    auto check_popup = [&](const app_menu_popup* popup) {
        RECT place{};
        menu->popup_rect(popup, &place);
        const int w = place.right - place.left;
        ASSERT_GT(w, 0);
        for (int k = 0; k < popup->row_count(); ++k) {
            const app_menu_item* row = popup->row(k);
            if (row->id < 0) continue;
            SCOPED_TRACE(row->text);
            const int caption_end = caption_left + text_width(row->text, dc, font);
            if (row->key) {
                char shortcut[16];
                menu_shortcut_text(row->key, row->modifier, shortcut, sizeof shortcut);
                EXPECT_LE(caption_end + gap, w - shortcut_band) << "over the shortcut " << shortcut;
                EXPECT_LE(w - shortcut_band + text_width(shortcut, dc, font), w - marks_end) << shortcut;
            } else {
                EXPECT_LE(caption_end + gap, w - marks_end - marks) << "over the marks or the edge";
            }
        }
    };
    int popups = 0;
    for (int i = 0; i < menu->bar_count(); ++i) {
        const app_menu_item* item = menu->bar_item(i);
        SCOPED_TRACE(item->text);
        EXPECT_LE(text_width(item->text, dc, font) + 2 * gap, bar_item_width);
        auto* popup = static_cast<const app_menu_popup0*>(item->popup);
        if (!popup) continue;
        check_popup(popup);
        ++popups;
        for (int k = 0; k < popup->row_count(); ++k) {
            if (const auto* sub = static_cast<const app_menu_popup*>(popup->row(k)->popup)) {
                check_popup(sub);
                ++popups;
            }
        }
    }
    // Five menus, the recent pictures, the desktop backgrounds and thirteen groups of tools.
    EXPECT_EQ(popups, 20);
    DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(languages, menu_captions, ::testing::Values("enu", "chs"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

} // namespace

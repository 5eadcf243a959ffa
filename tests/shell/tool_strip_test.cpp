// The tool strip's canvas input in the running program (headless): the selection follows the
// arrow keys by two screen pixels whatever the zoom, follows a drag with the constrain key held,
// and Alt+Del fills it with the foreground colour as one undo step; the wheel waits while
// another tool mode runs.
#include "document/mox_file.h"
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/startup/shell_entry.h"
#include "tests/support/running_program.h"

namespace {

void press_key(int vk) {
    platform_input_key(vk, true, "");
    platform_input_key(vk, false, "");
    running_shell_test::pump();
}

class tool_strip : public running_shell_test {
protected:
    void SetUp() override {
        running_shell_test::SetUp();
        doc = g_core.document;
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->view && doc->view->usable());
    }
    // A 100 x 50 selection with its top-left corner at (x, y) of the document.
    void select(LONG x, LONG y) {
        rgn* r = rgn_create_rect(x, x + 100, y, y + 50);
        ASSERT_NE(r, nullptr);
        doc->set_selection(r);
        rgn_free(r);
        ASSERT_NE(doc->selection(), nullptr);
    }
    POINT corner() const { return POINT{doc->selection()->x, doc->selection()->y}; }

    mox_file* doc = nullptr;
};

TEST_F(tool_strip, arrow_keys_move_the_selection_two_screen_pixels) {
    struct row {
        int wheel_notches; // up (in) when positive
        LONG step;         // document pixels per arrow
    };
    for (const row& r : {row{0, 2}, row{1, 1}, row{-1, 4}}) {
        SCOPED_TRACE(r.wheel_notches);
        doc->view->fit_to_view();
        ASSERT_EQ(doc->view->zoom, 1);
        for (int i = 0; i < (r.wheel_notches < 0 ? -r.wheel_notches : r.wheel_notches); i++)
            platform_input_wheel(640, 400, r.wheel_notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA);
        pump();
        select(300, 200);
        press_key(VK_RIGHT);
        EXPECT_EQ(corner().x, 300 + r.step);
        EXPECT_EQ(corner().y, 200);
        press_key(VK_UP);
        press_key(VK_UP);
        EXPECT_EQ(corner().x, 300 + r.step);
        EXPECT_EQ(corner().y, 200 - 2 * r.step);
    }
}

TEST_F(tool_strip, a_drag_with_ctrl_moves_the_selection_only_from_inside) {
    // The document (800 x 600) lies centred at zoom 1: its corner at (240, 100) on the screen.
    ASSERT_EQ(doc->view->zoom, 1);
    select(300, 200);
    const int inside_x = 240 + 320, inside_y = 100 + 220;
    platform_input_key(VK_CONTROL, true, "");
    platform_input_move(inside_x, inside_y);
    platform_input_button(inside_x, inside_y, 0, true);
    platform_input_move(inside_x + 15, inside_y + 5);
    platform_input_move(inside_x + 30, inside_y + 20);
    platform_input_button(inside_x + 30, inside_y + 20, 0, false);
    pump();
    EXPECT_EQ(corner().x, 330);
    EXPECT_EQ(corner().y, 220);
    // From outside the selection the same drag moves nothing.
    platform_input_move(240 + 50, 100 + 50);
    platform_input_button(240 + 50, 100 + 50, 0, true);
    platform_input_move(240 + 90, 100 + 90);
    platform_input_button(240 + 90, 100 + 90, 0, false);
    platform_input_key(VK_CONTROL, false, "");
    pump();
    EXPECT_EQ(corner().x, 330);
    EXPECT_EQ(corner().y, 220);
}

TEST_F(tool_strip, alt_delete_fills_the_selection_as_one_undo_step) {
    select(300, 200);
    g_params.fore_colour.colour = RGB(200, 30, 10);
    g_params.opacity = 1.0f;
    platform_input_key(VK_MENU, true, "");
    press_key(VK_DELETE);
    platform_input_key(VK_MENU, false, "");
    pump();
    // The layer's picture is looked up each time: an undo step swaps it for its stored copy.
    auto pixel = [&](int x, int y) {
        const BYTE* p = dib_pixel_ptr(doc->current_layer_bitmap()->image, x, y);
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(pixel(350, 220), RGB(200, 30, 10));
    EXPECT_EQ(pixel(299, 220), RGB(255, 255, 255));
    EXPECT_EQ(doc->modified, 1);
    ASSERT_EQ(doc->undo(), 1);
    EXPECT_EQ(pixel(350, 220), RGB(255, 255, 255));
}

TEST_F(tool_strip, the_wheel_waits_while_another_tool_mode_runs) {
    ASSERT_EQ(doc->view->zoom, 1);
    for (int mode : {TOOL_MODE_VIEW, TOOL_MODE_PASTE, TOOL_MODE_PICK_COLOUR, TOOL_MODE_MACRO_PLAY}) {
        g_core.tool_mode = mode;
        platform_input_wheel(640, 400, WHEEL_DELTA);
        pump();
        EXPECT_EQ(doc->view->zoom, 1) << mode;
    }
    g_core.tool_mode = TOOL_MODE_NORMAL;
    platform_input_wheel(640, 400, WHEEL_DELTA);
    pump();
    EXPECT_EQ(doc->view->zoom, 2);
}

} // namespace

// The layer panel in the running program: its slots, buttons, keys, opacity roller, names and
// notifications, each checked against the document's layer stack.
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "panels/layer/mox_layer.h"
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "tests/panels/panel_fixture.h"

#include <cstring>

namespace {

// Drives the layer panel through its buttons, keys, slots and roller, and compares the result with
// the document's layer stack. The fixture gets the panel after the base set-up and puts a receiver
// on the notification queue that counts layer changes. Tests often write the current layer
// straight into the document and then call sync so that the panel catches up. Posted notifications
// wait in the queue until a drain, so counts are read after one. An undo mark taken before an
// action shows whether it pushed a step.
int g_layers_posted = 0;
// Starts at 99, a value no test expects, so a missing post cannot pass for a posted 0 or 1.
DWORD g_layers_value = 99;
// Records layer notifications and ignores other keys. The results go into globals because the
// receiver is a plain function with no fixture to write to.
int watch_layers(HWND, DWORD key, DWORD value) {
    if (key == NOTIFY_LAYERS) {
        ++g_layers_posted;
        g_layers_value = value;
    }
    return 0;
}

// Adds the panel, the notification watcher and input helpers to the common panel fixture.
class layer_panel : public panel_test {
protected:
    void SetUp() override {
        panel_test::SetUp();
        panel = get_layer_panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->created, 1);
        // Globals outlive a test, so they are reset here, before the receiver is set, and neither
        // an earlier test nor the start-up is counted.
        g_layers_posted = 0;
        g_layers_value = 99;
        notify_set_test_receiver(watch_layers);
    }
    void TearDown() override {
        // The receiver goes first, so that nothing posted while the base fixture is torn down
        // reaches it.
        notify_set_test_receiver(nullptr);
        panel_test::TearDown();
    }
    // Adds layers until the document holds n.
    void layers(int n) {
        while (doc->data->count < n) ASSERT_EQ(doc->data->add_layer(true), 1);
        // Handles what the adds posted before the test goes on; otherwise it would be counted
        // among the test's own notifications.
        drain();
    }
    POINT centre(const app_common_button& b) const {
        RECT r;
        b.get_rect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Alt stays down around the whole key press, and the pump afterwards lets the program handle
    // the four events.
    void alt_key(int vk) {
        platform_input_key(VK_MENU, true, "");
        platform_input_key(vk, true, "");
        platform_input_key(vk, false, "");
        platform_input_key(VK_MENU, false, "");
        pump();
    }
    // Where the undo ring stands: a push moves it.
    long undo_mark() const {
        // Packs three ring positions into one number to compare: cursor 3, oldest 0 and redo limit
        // 3 give 30003. Without a ring the mark is -1. Only equality matters, not the size.
        return doc->undo_steps
                   ? doc->undo_steps->cursor * 10000L + doc->undo_steps->oldest * 100L + doc->undo_steps->redo_limit
                   : -1;
    }

    mox_layer* panel = nullptr;
};

TEST_F(layer_panel, slots_show_the_layers_bottom_up_and_follow_the_current_one) {
    layers(3);
    EXPECT_EQ(panel->slot_layer(0), 0);
    EXPECT_EQ(panel->slot_layer(1), 1);
    EXPECT_EQ(panel->slot_layer(2), 2);
    EXPECT_EQ(panel->slot_layer(3), -1);
    EXPECT_EQ(panel->slot_layer(4), -1);
    layers(8);
    doc->data->current = 7;
    panel->sync(1);
    // Eight layers do not fit five slots. With layer 7 current the slots show 3 to 7, with layer 0
    // current they show 0 to 4.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(panel->slot_layer(s), 3 + s) << s;
    doc->data->current = 0;
    panel->sync(1);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(panel->slot_layer(s), s) << s;
}

TEST_F(layer_panel, alt_brackets_select_the_next_layer_round_and_round) {
    layers(3);
    doc->data->current = 2;
    panel->sync(1);
    alt_key(0xDD); // ]
    EXPECT_EQ(doc->data->current_index(), 0);
    alt_key(0xDB); // [
    EXPECT_EQ(doc->data->current_index(), 2);
    alt_key(0xDB);
    EXPECT_EQ(doc->data->current_index(), 1);
    // Without Alt the keys are not the panel's.
    key(0xDD);
    EXPECT_EQ(doc->data->current_index(), 1);
}

TEST_F(layer_panel, choosing_a_layer_posts_the_layer_change_marked_as_the_panels_own) {
    layers(3);
    doc->modified = 0;
    // The adds in layers() were counted too, so the count starts again here.
    g_layers_posted = 0;
    ASSERT_EQ(panel->select_layer(0), 1);
    const long mark = undo_mark();
    // Choosing the layer that is already current returns 0 and pushes no undo step.
    EXPECT_EQ(panel->select_layer(0), 0);
    EXPECT_EQ(undo_mark(), mark);
    drain();
    EXPECT_EQ(g_layers_posted, 1);
    EXPECT_EQ(g_layers_value, 1u);
    EXPECT_EQ(doc->modified, 1);
    ASSERT_EQ(doc->undo(), 1);
    // The choice of a layer is itself an undo step: undo goes back from layer 0 to layer 2.
    EXPECT_EQ(doc->data->current_index(), 2);
    // Past the last layer comes layer 0, below layer 0 the last.
    EXPECT_EQ(panel->select_layer(3), 1);
    EXPECT_EQ(doc->data->current_index(), 0);
    EXPECT_EQ(panel->select_layer(-1), 1);
    EXPECT_EQ(doc->data->current_index(), 2);
}

TEST_F(layer_panel, with_twenty_layers_add_and_clone_are_disabled_and_say_so) {
    layers(20);
    doc->data->current = 5;
    panel->sync(1);
    EXPECT_EQ(panel->buttons[mox_layer::add].state, BUTTON_DISABLED);
    EXPECT_EQ(panel->buttons[mox_layer::clone].state, BUTTON_DISABLED);
    EXPECT_EQ(panel->buttons[mox_layer::remove].state, BUTTON_NORMAL);
    const POINT p = centre(panel->buttons[mox_layer::add]);
    // The style starts at -1, so the 1 expected below has to come from the hit test.
    int hx, hy, style = -1;
    char text[HINT_TEXT_SIZE] = {};
    ASSERT_EQ(panel->hint_hit_test(p.x, p.y, &hx, &hy, text, &style, panel->win), 1);
    EXPECT_STREQ(text, "layer_but0");
    EXPECT_EQ(style, 1);
    click(p.x, p.y);
    EXPECT_EQ(doc->data->count, 20);
    // Called directly, past the disabled button, the command has to refuse by itself at the limit.
    EXPECT_EQ(panel->run_button(g_env.main_hwnd, mox_layer::clone), 0);
    EXPECT_EQ(doc->data->count, 20);
}

TEST_F(layer_panel, the_buttons_change_the_stack_as_one_undo_step_each) {
    layers(1);
    struct step {
        int button;
        // What the document must hold after the click.
        int count, current;
    };
    // add (1 -> 2 layers), clone (3), up is not possible at the top, down, delete, merge.
    const step steps[] = {{mox_layer::add, 2, 1},       {mox_layer::add, 3, 2},     {mox_layer::clone, 4, 3},
                          {mox_layer::move_down, 4, 2}, {mox_layer::move_up, 4, 3}, {mox_layer::remove, 3, 2},
                          {mox_layer::merge, 2, 1}};
    // The steps build on one another: each starts from the stack the previous one left, which is
    // why the redo at the end is needed. Reordering the table changes the expected numbers.
    for (const step& s : steps) {
        SCOPED_TRACE(s.button);
        wait(600);
        // Taken before the click, as the state the undo must restore.
        const LONG count = doc->data->count, current = doc->data->current_index();
        const POINT p = centre(panel->buttons[s.button]);
        ASSERT_EQ(panel->buttons[s.button].state, BUTTON_NORMAL);
        click(p.x, p.y);
        EXPECT_EQ(doc->data->count, s.count);
        EXPECT_EQ(doc->data->current_index(), s.current);
        // One undo step takes it back, and redo brings it again.
        ASSERT_EQ(doc->undo(), 1);
        drain();
        EXPECT_EQ(doc->data->count, count);
        EXPECT_EQ(doc->data->current_index(), current);
        ASSERT_EQ(doc->redo(), 1);
        drain();
        EXPECT_EQ(doc->data->count, s.count);
    }
}

TEST_F(layer_panel, the_opacity_roller_sets_the_layer_at_its_release_and_ignores_tiny_moves) {
    layers(2);
    panel->sync(1);
    doc->modified = 0;
    const long mark = undo_mark();
    // 255 to 254 changes the opacity by about 0.004: nothing happens.
    panel->opacity_roll->set_position(254);
    RECT thumb;
    panel->opacity_roll->get_thumb_rect(&thumb);
    const int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
    press(x, y);
    release(x, y);
    EXPECT_FLOAT_EQ(doc->data->layer_opacity(1), 1.0f);
    EXPECT_EQ(undo_mark(), mark);
    EXPECT_EQ(doc->modified, 0);
    // A drag: the layer changes at the release only, as one undo step, and the document is
    // marked changed.
    wait(600);
    press(x, y);
    move(x - 60, y);
    EXPECT_FLOAT_EQ(doc->data->layer_opacity(1), 1.0f);
    release(x - 60, y);
    // A loose bound, so the test does not depend on the exact number of opacity steps in 60
    // pixels.
    EXPECT_LT(doc->data->layer_opacity(1), 0.6f);
    EXPECT_NE(undo_mark(), mark);
    EXPECT_EQ(doc->modified, 1);
    ASSERT_EQ(doc->undo(), 1);
    EXPECT_FLOAT_EQ(doc->data->layer_opacity(1), 1.0f);
}

TEST_F(layer_panel, the_eye_hides_and_shows_a_layer) {
    layers(2);
    panel->sync(1);
    const POINT at = panel->slot_point(1);
    // Slot corner, plus the eye's offset in the slot, plus half a frame: the middle of the eye.
    const POINT eye{at.x + panel->eye_dx + panel->eye.frame_w / 2, at.y + panel->eye_dy + panel->eye.frame_h / 2};
    int hx, hy, style;
    char text[HINT_TEXT_SIZE] = {};
    ASSERT_EQ(panel->hint_hit_test(eye.x, eye.y, &hx, &hy, text, &style, panel->win), 1);
    // The hint names what a click would do, not the present state: a visible layer offers to hide.
    EXPECT_STREQ(text, "layer_hide");
    click(eye.x, eye.y);
    EXPECT_EQ(doc->data->layer_visible(1), 0);
    ASSERT_EQ(panel->hint_hit_test(eye.x, eye.y, &hx, &hy, text, &style, panel->win), 1);
    EXPECT_STREQ(text, "layer_show");
    wait(600);
    click(eye.x, eye.y);
    EXPECT_EQ(doc->data->layer_visible(1), 1);
}

TEST_F(layer_panel, a_card_selects_its_layer_and_the_name_hint_is_the_name_itself) {
    layers(3);
    doc->data->current = 2;
    panel->sync(1);
    // Percent signs and an ampersand would be altered if the name were used as a format string or
    // a menu label; the hint must return it unchanged.
    doc->data->set_layer_name(0, "50% & %s %n");
    const POINT at = panel->slot_point(0);
    click(at.x + 20, at.y + 10);
    EXPECT_EQ(doc->data->current_index(), 0);
    int hx, hy, style;
    char text[HINT_TEXT_SIZE] = {};
    ASSERT_EQ(panel->hint_hit_test(at.x + 60, at.y + 12, &hx, &hy, text, &style, panel->win), 1);
    EXPECT_STREQ(text, "50% & %s %n");
    EXPECT_EQ(style, 10);
}

TEST_F(layer_panel, the_card_of_the_current_layer_asks_for_a_name_and_a_cancel_changes_nothing) {
    layers(2);
    panel->sync(1);
    char before[65];
    std::strcpy(before, doc->data->layer_name(1));
    const long mark = undo_mark();
    const POINT at = panel->slot_point(1);
    // Layer 1 is already current, so this click asks for a name instead of selecting the layer.
    click(at.x + 20, at.y + 10);
    EXPECT_STREQ(doc->data->layer_name(1), before);
    // The same mark shows that the cancelled naming pushed no undo step.
    EXPECT_EQ(undo_mark(), mark);
}

TEST_F(layer_panel, without_layers_only_add_is_usable) {
    // A document being replaced has no layers for a moment: the panel shows none.
    doc->data->reset(800, 600);
    // There is no current layer here, and the sync has to cope with that.
    panel->sync(1);
    for (int i = 0; i < mox_layer::button_count; ++i)
        EXPECT_EQ(panel->buttons[i].state, i == mox_layer::add ? BUTTON_NORMAL : BUTTON_DISABLED) << i;
    EXPECT_EQ(panel->opacity_roll->enabled, 0);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(panel->slot_layer(s), -1);
}

} // namespace

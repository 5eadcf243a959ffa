// Panel bodies and the window manager: the eased slide and its end, the hide button, drags
// within bounds, the dispatch order through the z-order, what closed, moving, hidden and
// disabled panels receive, hints, class attachment, and which pass paints a background.
#include "framework/windows/app_win.h"

#include "framework/widgets/app_common.h"
#include "image/dib_core.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_window.h"
#include "tests/framework/skin_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A body of 100 x 50: the left 80 columns opaque, the right 20 transparent; the drag zone is
// its top 10 rows; the 10 x 10 hide button sits at (2, 30).
class test_body : public app_win_body {
public:
    test_body(int panel_id, uint16_t body_flags, app_anchor ox, app_anchor oy, app_anchor cx, app_anchor cy)
        : app_win_body(static_cast<uint16_t>(panel_id), body_flags, BODY_STATE_OPEN) {
        open_anchor[0] = ox;
        open_anchor[1] = oy;
        closed_anchor[0] = cx;
        closed_anchor[1] = cy;
    }
    int create() override {
        if (!load_skin("Rskin\\zone.bmp", "Rskin\\body.bmp", "Rskin\\bodya.bmp")) return 0;
        load_hide_button("Rskin\\hide.bmp", "Rskin\\hidea.bmp", 2, 30);
        return 1;
    }
};

// A content class that records what it is told and takes what it is told to take.
struct calls {
    std::vector<std::string> log;
    int destroyed = 0;
};

class test_class : public app_win_class {
public:
    explicit test_class(calls* record, bool takes = false) : record_(record), takes_(takes) {}
    ~test_class() override { ++record_->destroyed; }
    int is_enabled() override { return enabled; }
    int create(app_win*, app_win_body*) override {
        record_->log.push_back("create");
        return create_result;
    }
    int on_opened(HWND) override {
        record_->log.push_back("opened");
        return 0;
    }
    int on_closed(HWND) override {
        record_->log.push_back("closed");
        return 0;
    }
    int on_mouse_down(HWND, int, int, app_win* w) override {
        record_->log.push_back("down " + std::to_string(w->body->id));
        return takes_;
    }
    int on_mouse_move(HWND, int, int, app_win* w) override {
        record_->log.push_back("move " + std::to_string(w->body->id));
        return 0;
    }
    int on_mouse_up(HWND, int, int, app_win* w) override {
        record_->log.push_back("up " + std::to_string(w->body->id));
        return takes_;
    }
    int on_timer(HWND, UINT_PTR id, app_win* w) override {
        record_->log.push_back("tick " + std::to_string(id) + " " + std::to_string(w->body->id));
        return 0;
    }
    int hint_hit_test(int, int, int* hx, int* hy, char* key, int* greyed, app_win*) override {
        if (!hint) return 0;
        *hx = 1;
        *hy = 2;
        std::strcpy(key, hint);
        *greyed = 1;
        return 1;
    }
    int enabled = 1;
    int create_result = 1;
    const char* hint = nullptr;

private:
    calls* record_;
    int takes_;
};

class panels : public skin_test {
protected:
    void SetUp() override {
        skin_test::SetUp();
        host_.normal_mode = 1;
        host_.windows = &manager_;
        picture("Rskin\\body.bmp", 100, 50, [](int x, int) { return x < 80 ? RGB(200, 180, 160) : RGB(0, 0, 0); });
        mask("Rskin\\bodya.bmp", 100, 50, [](int x, int) { return x < 80 ? 255 : 0; });
        mask("Rskin\\zone.bmp", 100, 50, [](int, int y) { return y < 10 ? 255 : 0; });
        picture("Rskin\\hide.bmp", 60, 10, [](int x, int) { return RGB(x, 0, 0); });
        mask("Rskin\\hidea.bmp", 60, 10, [](int, int) { return 255; });
        root_ = window(800, 600);
    }
    void TearDown() override {
        manager_.set_parent_window(nullptr);
        while (app_win_manager::node* n = manager_.head) { // the classes are the test's
            manager_.head = n->next;
            if (n->win) n->win->cls = nullptr;
            delete n->win;
            delete n;
        }
        skin_test::TearDown();
    }
    // A panel with a body at the open anchor (ox, oy) and closed anchor (cx, cy), on top.
    app_win* add(int id, uint16_t flags, int ox, int oy, int cx, int cy, app_win_class* cls = nullptr) {
        auto* w = new app_win;
        auto* b = new test_body(id, flags, {0, ox}, {0, oy}, {0, cx}, {0, cy});
        EXPECT_TRUE(b->create());
        w->set_body(b);
        if (cls) {
            EXPECT_TRUE(app_win_class::attach(w, cls));
        }
        EXPECT_TRUE(manager_.add(w));
        return w;
    }
    void attach() { manager_.set_parent_window(root_); }
    // Presses and releases the body's hide button.
    void press_hide(app_win* w) {
        RECT r;
        w->body->hide_button->get_rect(&r);
        ASSERT_TRUE(manager_.on_mouse_down(root_, r.left + 5, r.top + 5));
        ASSERT_TRUE(manager_.on_mouse_up(root_, r.left + 5, r.top + 5));
    }

    app_win_manager manager_;
    HWND root_ = nullptr;
};

TEST_F(panels, a_body_slides_closed_and_open_in_six_decelerating_ticks) {
    calls seen;
    test_class cls(&seen);
    app_win* w = add(1, BODY_HIDE_BUTTON, 100, 100, 100, 300, &cls);
    attach();
    app_win_body* b = w->body;
    EXPECT_EQ(b->state, BODY_STATE_OPEN);
    EXPECT_EQ(b->y, 100);
    EXPECT_EQ(b->hide_button->frame, 0);
    seen.log.clear();
    press_hide(w);
    EXPECT_EQ(b->state, BODY_STATE_CLOSING);
    EXPECT_EQ(b->hide_button->frame, 3);                                 // the closed set
    EXPECT_EQ(seen.log, (std::vector<std::string>{"down 1", "closed"})); // the class saw the press first
    std::vector<int> ys;
    for (int tick = 0; tick < 6; ++tick) {
        EXPECT_EQ(manager_.on_timer(root_, 2), 1);
        ys.push_back(b->y);
    }
    EXPECT_EQ(b->state, BODY_STATE_CLOSED);
    EXPECT_EQ(ys.back(), 300);
    for (size_t i = 1; i + 1 < ys.size(); ++i) {
        EXPECT_GT(ys[i], ys[i - 1]);
        EXPECT_LE(ys[i + 1] - ys[i], ys[i] - ys[i - 1]) << "decelerates";
    }
    EXPECT_EQ(seen.log, (std::vector<std::string>{"down 1", "closed", "closed"}));
    for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(manager_.on_timer(root_, 2), 0); // nothing more moves
    EXPECT_EQ(b->y, 300);

    press_hide(w);
    EXPECT_EQ(b->state, BODY_STATE_OPENING);
    for (int tick = 0; tick < 6; ++tick) manager_.on_timer(root_, 2);
    EXPECT_EQ(b->state, BODY_STATE_OPEN);
    EXPECT_EQ(b->y, 100);
    EXPECT_EQ(seen.log.back(), "opened");
    EXPECT_EQ(b->hide_button->frame, 0);

    // A slide of 2 pixels has no path: it ends on the first tick.
    b->closed_anchor[1] = app_anchor{0, 102};
    b->start_close();
    EXPECT_EQ(manager_.on_timer(root_, 2), 1);
    EXPECT_EQ(b->state, BODY_STATE_CLOSED);
    EXPECT_EQ(b->y, 102);
    // Opening an open body slides over nothing and opens it again on the next tick.
    b->open(1);
    seen.log.clear();
    b->start_open();
    manager_.on_timer(root_, 2);
    EXPECT_EQ(seen.log, std::vector<std::string>{"opened"});
}

TEST_F(panels, bodies_drag_in_their_zone_within_their_bounds) {
    app_win* w = add(1, BODY_HIDE_BUTTON | BODY_DRAGGABLE, 50, 0, 50, 0);
    app_win_body* b = w->body;
    b->bounds_given = 1; // along the top edge, x from 0 to the client width - 500
    b->bounds[0] = {0, 0};
    b->bounds[1] = {0, 0};
    b->bounds[2] = {1, -500};
    b->bounds[3] = {0, 0};
    attach();
    struct drag_case {
        int to_x, to_y, x, y;
    };
    ASSERT_TRUE(manager_.on_mouse_down(root_, 60, 5)); // in the zone: grabbed 10, 5 from the corner
    EXPECT_EQ(host_.pressed, 1);
    for (const drag_case& c : {drag_case{500, 200, 300, 0}, drag_case{-100, -50, 0, 0}, drag_case{110, 5, 100, 0}}) {
        manager_.on_mouse_move(root_, c.to_x, c.to_y);
        EXPECT_EQ(b->x, c.x) << c.to_x;
        EXPECT_EQ(b->y, c.y) << c.to_x;
    }
    EXPECT_EQ(manager_.on_mouse_move(root_, 110, 5), 0); // the same place again: nothing moved
    EXPECT_EQ(manager_.on_mouse_up(root_, 110, 5), 0);   // the end of a drag is not taken
    EXPECT_EQ(host_.pressed, 0);

    // Without bounds a body may leave the client area until only its edge touches it.
    b->bounds_given = 0;
    ASSERT_TRUE(manager_.on_mouse_down(root_, 110, 5));
    manager_.on_mouse_move(root_, 5000, 5000);
    EXPECT_EQ(b->x, 800);
    EXPECT_EQ(b->y, 600);
    manager_.on_mouse_move(root_, -5000, -5000);
    EXPECT_EQ(b->x, -100);
    EXPECT_EQ(b->y, -50);
    manager_.on_mouse_up(root_, 0, 0);
    b->open(1);

    // Below the zone and off the button the press is not taken; in another tool mode only the
    // hide button works.
    EXPECT_EQ(manager_.on_mouse_down(root_, 120, 20), 0);
    host_.normal_mode = 0;
    EXPECT_EQ(manager_.on_mouse_down(root_, 60, 5), 0);
    RECT r;
    b->hide_button->get_rect(&r);
    EXPECT_EQ(manager_.on_mouse_down(root_, r.left + 1, r.top + 1), 1);
}

TEST_F(panels, input_goes_down_the_z_order_until_someone_takes_it) {
    calls seen;
    test_class lower(&seen, true), upper(&seen, false);
    add(1, BODY_HIDE_BUTTON, 100, 100, 100, 300, &lower);
    app_win* top = add(2, BODY_HIDE_BUTTON, 90, 120, 90, 300, &upper);
    attach();
    seen.log.clear();
    // The upper class does not take the press, nor does its body (off the zone): the lower
    // class gets it.
    ASSERT_TRUE(manager_.on_mouse_down(root_, 160, 125));
    EXPECT_EQ(seen.log, (std::vector<std::string>{"down 2", "down 1"}));
    // Moves reach every panel, releases stop at the first that takes them.
    seen.log.clear();
    manager_.on_mouse_move(root_, 160, 125);
    manager_.on_mouse_up(root_, 160, 125);
    EXPECT_EQ(seen.log, (std::vector<std::string>{"move 2", "move 1", "up 2", "up 1"}));
    // Hit tests go through the masks: the upper body's transparent columns show the lower one.
    EXPECT_EQ(manager_.hit_test(175, 130), 1); // the upper body is transparent there, the lower not
    EXPECT_EQ(manager_.hit_test(185, 130), 0); // both transparent
    EXPECT_EQ(manager_.hit_test(50, 50), 0);

    // A closed panel's class gets ticks of timer 1 but no input; a moving one gets nothing.
    top->body->close();
    seen.log.clear();
    manager_.on_mouse_down(root_, 5, 5);
    manager_.on_timer(root_, 1);
    EXPECT_EQ(seen.log, (std::vector<std::string>{"down 1", "tick 1 1", "tick 1 2"})); // ticks bottom up
    top->body->start_open();
    seen.log.clear();
    manager_.on_timer(root_, 1);
    EXPECT_EQ(seen.log, (std::vector<std::string>{"tick 1 1"}));
    EXPECT_EQ(manager_.on_timer(root_, 3), 0);
    EXPECT_EQ(manager_.on_timer(root_, 4), 0);
    // A class that is not enabled gets nothing.
    lower.enabled = 0;
    seen.log.clear();
    manager_.on_mouse_down(root_, 5, 5);
    manager_.on_timer(root_, 1);
    EXPECT_TRUE(seen.log.empty());
}

TEST_F(panels, hidden_and_disabled_panels_are_out_of_every_dispatch) {
    calls seen;
    test_class a(&seen, true), b(&seen, true);
    add(1, BODY_HIDE_BUTTON, 100, 100, 100, 300, &a);
    add(2, BODY_HIDE_BUTTON, 300, 100, 300, 300, &b);
    attach();
    seen.log.clear();
    EXPECT_EQ(manager_.hit_test(110, 110), 1);
    EXPECT_EQ(manager_.set_all_visible(0), 1);
    EXPECT_EQ(manager_.set_all_visible(0), 0);
    for (int x : {110, 310}) EXPECT_EQ(manager_.hit_test(x, 110), 0);
    EXPECT_EQ(manager_.on_mouse_down(root_, 110, 110), 0);
    EXPECT_TRUE(seen.log.empty());
    EXPECT_EQ(manager_.set_all_visible(1), 1);
    ASSERT_TRUE(manager_.set_enabled(2, 0));
    EXPECT_EQ(manager_.hit_test(310, 110), 0);
    EXPECT_EQ(manager_.hit_test(110, 110), 1);
    manager_.find(2)->body->start_close();
    EXPECT_EQ(manager_.all_settled(), 0); // a disabled panel still counts
    int index = -1;
    EXPECT_NE(manager_.find_by_id(&index, 2), nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(manager_.find_by_id(&index, 9), nullptr);
    // Painting under a point hides what lies there and shows it again elsewhere.
    manager_.set_enabled(2, 1);
    EXPECT_EQ(manager_.hide_under_point(110, 110), 1);
    EXPECT_EQ(manager_.find(1)->visible, 0);
    EXPECT_EQ(manager_.hide_under_point(600, 500), 1);
    EXPECT_EQ(manager_.find(1)->visible, 1);
}

TEST_F(panels, hints_come_from_the_topmost_panel_under_the_pointer) {
    calls seen;
    test_class lower(&seen), upper(&seen);
    lower.hint = "lower";
    app_win* bottom = add(1, BODY_HIDE_BUTTON, 100, 100, 100, 300, &lower);
    add(2, BODY_HIDE_BUTTON, 150, 100, 150, 300, &upper);
    attach();
    int id = 0, hx = 0, hy = 0, greyed = 0;
    char key[HINT_TEXT_SIZE] = {};
    EXPECT_EQ(manager_.hint_hit_test(120, 110, &id, &hx, &hy, key, &greyed), 1); // only the lower is there
    EXPECT_EQ(id, 1);
    EXPECT_STREQ(key, "lower");
    EXPECT_EQ(greyed, 1);
    // On the upper body, which gives no hint, the lower one gives none either.
    EXPECT_EQ(manager_.hint_hit_test(160, 110, &id, &hx, &hy, key, &greyed), 0);
    // The hide button's hint is anchored under its middle and names the way it works.
    RECT r;
    bottom->body->hide_button->get_rect(&r);
    lower.hint = nullptr;
    ASSERT_EQ(manager_.hint_hit_test(r.left + 1, r.top + 1, &id, &hx, &hy, key, &greyed), 1);
    EXPECT_STREQ(key, "win_button_hide");
    EXPECT_EQ(hx, (r.left + r.right) / 2);
    EXPECT_EQ(hy, r.bottom + 2);
    bottom->body->close();
    bottom->body->hide_button->get_rect(&r);
    ASSERT_EQ(manager_.hint_hit_test(r.left + 1, r.top + 1, &id, &hx, &hy, key, &greyed), 1);
    EXPECT_STREQ(key, "win_button_show");
}

TEST_F(panels, attaching_a_class_again_to_its_own_window_deletes_nothing) {
    calls seen;
    auto* first = new test_class(&seen);
    app_win* w = add(1, BODY_HIDE_BUTTON, 100, 100, 100, 300, first);
    EXPECT_EQ(w->cls, first);
    EXPECT_EQ(app_win_class::attach(w, first), 1); // again: nothing is deleted, create runs again
    EXPECT_EQ(seen.destroyed, 0);
    EXPECT_EQ(w->cls, first);
    EXPECT_EQ(first->active, 1);
    auto* second = new test_class(&seen);
    second->create_result = 0;
    EXPECT_EQ(app_win_class::attach(w, second), 0); // the old one goes; the new one stays, inert
    EXPECT_EQ(seen.destroyed, 1);
    EXPECT_EQ(w->cls, second);
    EXPECT_EQ(second->active, 0);
    EXPECT_EQ(app_win_class::attach(nullptr, second), 1);
    delete second;
    EXPECT_EQ(w->cls, nullptr); // a deleted class leaves no pointer behind
}

TEST_F(panels, backgrounds_go_into_the_back_buffer_only_while_every_body_is_settled) {
    app_win* drawn = add(1, BODY_HIDE_BUTTON | BODY_ALWAYS_DRAWN, 0, 0, 0, 300);
    app_win* plain = add(2, BODY_HIDE_BUTTON, 200, 0, 200, 300);
    attach();
    dib* back = dib_create(800, 600, true, 0);
    RECT all{0, 0, 800, 600};
    auto into_buffer = [&](int x) { return dib_get_pixel(back, x, 10) == RGB(200, 180, 160); };
    manager_.paint_bodies(all, back);
    EXPECT_TRUE(into_buffer(10));
    EXPECT_TRUE(into_buffer(210));
    dib_fill(back, 0, nullptr);
    plain->body->start_close();
    EXPECT_EQ(manager_.all_settled(), 0);
    manager_.paint_bodies(all, back);
    EXPECT_TRUE(into_buffer(10));
    EXPECT_FALSE(into_buffer(plain->body->x + 10));
    // The second pass paints the unsettled body onto the frame, the settled one not again.
    HDC dc = GetDC(root_);
    manager_.paint_classes(dc, dc, all);
    ReleaseDC(root_, dc);
    EXPECT_EQ(pixel(root_, plain->body->x + 10, plain->body->y + 10), rgb_of(RGB(200, 180, 160)));
    EXPECT_EQ(pixel(root_, 10, 10), 0u);
    (void)drawn;
    dib_free(back);
}

} // namespace

// The skinned controls: the slider's arithmetic (also on degenerate tracks), its input, the
// button frame rules of every kind, the mask hit threshold, masked drawing and the credits
// strip's wrap-around.
#include "framework/widgets/app_common.h"

#include "image/dib_core.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_window.h"
#include "tests/framework/skin_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class controls : public skin_test {
protected:
    // A 10 x 10 thumb with a full mask.
    void thumb() {
        picture("Rskin\\thumb.bmp", 10, 10, [](int, int) { return RGB(200, 0, 0); });
        mask("Rskin\\thumba.bmp", 10, 10, [](int, int) { return 255; });
    }
    // A strip of n frames of 8 x 8, frame f coloured (f * 40, 100, 200), fully masked.
    void strip(int n) {
        picture("Rskin\\button.bmp", 8 * n, 8, [](int x, int) { return RGB((x / 8) * 40, 100, 200); });
        mask("Rskin\\buttona.bmp", 8 * n, 8, [](int, int) { return 255; });
    }
};

TEST_F(controls, slider_positions_follow_the_item_index) {
    thumb();
    app_common_roll roll;
    // A vertical track from (10, 0) to (10, 110): the thumb's centre travels 100 pixels.
    ASSERT_TRUE(roll.load("Rskin\\thumb.bmp", "Rskin\\thumba.bmp", 10, 0, 10, 110, 2));
    EXPECT_EQ(roll.track_length, 100);
    struct position_case {
        int total, index, first, offset;
    };
    const position_case cases[] = {
        {4, 1, 1, 50},  // 3 positions: index 1 is exactly the middle
        {6, 2, 2, 50},  // 5 positions: index 2 is positions / 2
        {6, 1, 1, 20},  // truncate(1 / 5 x 100)
        {6, 3, 3, 60},  // truncate(3 / 5 x 100)
        {6, 4, 4, 100}, // the last position
        {6, 9, 4, 100}, // beyond it: clamped
        {0, 3, 0, 0},   // nothing to scroll
    };
    for (const position_case& c : cases) {
        roll.set_total(c.total);
        roll.set_position(c.index);
        EXPECT_EQ(roll.first, c.first) << c.total << " " << c.index;
        EXPECT_EQ(roll.thumb_offset, c.offset) << c.total << " " << c.index;
    }
    roll.set_total(6);
    roll.set_position(3);
    EXPECT_EQ(roll.set_position(-1), 0);
    EXPECT_EQ(roll.first, 3);
    EXPECT_EQ(roll.get_visible_count(), 2);
    roll.set_position(4);
    roll.set_total(5); // one item fewer: the position is clamped again
    EXPECT_EQ(roll.get_first(), 3);
    EXPECT_EQ(roll.get_visible_count(), 2);
}

TEST_F(controls, slider_input_rounds_halves_down_and_freezes_far_from_the_track) {
    thumb();
    app_common_roll roll;
    ASSERT_TRUE(roll.load("Rskin\\thumb.bmp", "Rskin\\thumba.bmp", 10, 0, 10, 110, 2));
    roll.set_total(6); // 5 positions over 100 pixels
    roll.set_position(4);
    RECT track;
    roll.get_track_rect(&track);
    EXPECT_EQ(track.left, 5);
    EXPECT_EQ(track.top, 0);
    EXPECT_EQ(track.bottom, 110);
    struct press_case {
        int offset, first;
    };
    // The item is offset x 5 / 100 rounded, an exact half down.
    for (const press_case& c : {press_case{10, 0}, press_case{30, 1}, press_case{31, 2}, press_case{90, 4}}) {
        roll.set_position(4); // keeps the thumb away from the point pressed
        if (c.offset >= 90) roll.set_position(0);
        ASSERT_EQ(roll.press(7, c.offset), 1) << c.offset;
        EXPECT_EQ(roll.first, c.first) << c.offset;
        EXPECT_EQ(roll.thumb_offset, c.offset) << c.offset;
    }
    // Grab the thumb (now at offset 90) 3 pixels below its top and drag it.
    ASSERT_EQ(roll.press(7, 93), 1);
    EXPECT_EQ(roll.dragging, 1);
    EXPECT_EQ(roll.drag(7, 43), 1);
    EXPECT_EQ(roll.thumb_offset, 40);
    EXPECT_EQ(roll.drag(5 - 21, 23), 0); // more than 20 pixels left of the track: frozen
    EXPECT_EQ(roll.thumb_offset, 40);
    EXPECT_EQ(roll.drag(5 - 20, 23), 1); // within 20: follows again
    EXPECT_EQ(roll.thumb_offset, 20);
    EXPECT_EQ(roll.end_drag(), 1);
    EXPECT_EQ(roll.end_drag(), 0);
    // Nothing to scroll: no input.
    roll.set_total(2);
    EXPECT_EQ(roll.press(7, 50), 0);
    EXPECT_EQ(roll.press_thumb(7, 5), 0);
}

TEST_F(controls, a_track_shorter_than_its_thumb_has_no_travel_and_divides_by_nothing) {
    thumb();
    for (int y2 : {9, 10, 0}) {
        app_common_roll roll;
        ASSERT_TRUE(roll.load("Rskin\\thumb.bmp", "Rskin\\thumba.bmp", 10, 0, 10, y2, 1));
        EXPECT_EQ(roll.track_length, 0) << y2;
        roll.set_total(10);
        roll.set_position(5);
        EXPECT_EQ(roll.thumb_offset, 0);
        roll.press(7, 2);
        roll.drag(7, 40);
        EXPECT_GE(roll.first, 0);
        EXPECT_LE(roll.first, 9);
        EXPECT_EQ(roll.thumb_offset, 0);
    }
}

TEST_F(controls, button_frames_follow_the_state_rules) {
    struct frame_case {
        int frames;
        int after_press, after_tick, state_after_tick, selected, disabled;
    };
    const frame_case cases[] = {
        {1, 0, 0, BUTTON_PRESSED, 0, 0},  {2, 1, 0, BUTTON_PRESSED, 0, 1}, {3, 1, 0, BUTTON_PRESSED, 1, 2},
        {4, 1, 1, BUTTON_PRESSED, 2, 3}, // reaches pressed on its first tick, still at frame 1
        {6, 1, 2, BUTTON_PRESSING, 4, 5},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.frames);
        strip(c.frames);
        app_common_button_simple b;
        ASSERT_TRUE(b.load("Rskin\\button.bmp", "Rskin\\buttona.bmp", 0, 20, 30, c.frames));
        EXPECT_EQ(b.frame_w, 8);
        EXPECT_EQ(b.press(19, 30), 0); // beside it
        ASSERT_EQ(b.press(20, 30), 1);
        EXPECT_EQ(b.state, BUTTON_PRESSING);
        EXPECT_EQ(b.frame, c.after_press);
        EXPECT_EQ(b.press(20, 30), 0); // only from the normal state
        b.tick();
        EXPECT_EQ(b.frame, c.after_tick);
        EXPECT_EQ(b.state, c.state_after_tick);
        b.set_selected();
        EXPECT_EQ(b.frame, c.selected);
        b.set_disabled();
        EXPECT_EQ(b.frame, c.disabled);
        EXPECT_EQ(b.tick(), 0);
        // Releasing steps back to the normal frame.
        b.state = BUTTON_RELEASING;
        b.frame = c.frames - 1;
        for (int guard = 0; guard < 10 && b.state != BUTTON_NORMAL; ++guard) b.tick();
        EXPECT_EQ(b.state, BUTTON_NORMAL);
        EXPECT_EQ(b.frame, 0);
    }
}

TEST_F(controls, ward_radio_and_action_buttons) {
    strip(6);
    app_common_button_ward ward;
    ASSERT_TRUE(ward.load("Rskin\\button.bmp", "Rskin\\buttona.bmp", 0, 0, 0, 6));
    ward.show_set(0);
    EXPECT_EQ(ward.frame, 0);
    EXPECT_EQ(ward.release(), 0);
    EXPECT_EQ(ward.press(3, 3), 1);
    EXPECT_EQ(ward.frame, 1);
    EXPECT_EQ(ward.press(3, 3), 0); // already pressed
    EXPECT_EQ(ward.release(), 1);   // wherever the pointer is
    EXPECT_EQ(ward.frame, 0);
    ward.show_set(1);
    EXPECT_EQ(ward.frame, 3);
    ward.press(3, 3);
    EXPECT_EQ(ward.frame, 4);

    strip(2);
    app_common_button_radio radio;
    ASSERT_TRUE(radio.load("Rskin\\button.bmp", "Rskin\\buttona.bmp", 0, 0, 0, 2));
    for (int expected : {1, 0, 1}) {
        EXPECT_EQ(radio.toggle(4, 4), 1);
        EXPECT_EQ(radio.state, expected);
        EXPECT_EQ(radio.frame, expected);
    }
    radio.state = BUTTON_SELECTED; // any other state counts as off
    radio.toggle(4, 4);
    EXPECT_EQ(radio.frame, 1);

    strip(4);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        app_common_button_action action;
        ASSERT_TRUE(action.load("Rskin\\button.bmp", "Rskin\\buttona.bmp", 0, 0, 0, 4));
        action.reversed = reversed ? 1 : 0;
        if (reversed) action.frame = 3;
        std::vector<int> frames;
        while (action.tick()) frames.push_back(action.frame);
        std::vector<int> expected = reversed ? std::vector<int>{2, 1, 0} : std::vector<int>{1, 2, 3, 3};
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(action.is_idle(), 1);
        EXPECT_EQ(action.tick(), 0);
    }
}

TEST_F(controls, masks_hit_above_20_and_frame_0_decides) {
    // Frame 0: column 0 has coverage 20, column 1 has 21, the rest full; frame 1 empty.
    picture("Rskin\\hit.bmp", 16, 8, [](int, int) { return RGB(1, 2, 3); });
    mask("Rskin\\hita.bmp", 16, 8, [](int x, int) { return x == 0 ? 20 : x == 1 ? 21 : x < 8 ? 255 : 0; });
    app_common_button_simple b;
    ASSERT_TRUE(b.load("Rskin\\hit.bmp", "Rskin\\hita.bmp", 0, 100, 50, 2));
    b.frame = 1; // what is shown does not matter
    struct hit_case {
        int x, y, hit;
    };
    for (const hit_case& c : {hit_case{100, 50, 0}, hit_case{101, 50, 1}, hit_case{107, 57, 1}, hit_case{108, 50, 0},
                              hit_case{103, 58, 0}, hit_case{99, 52, 0}}) {
        EXPECT_EQ(b.hit_test(c.x, c.y), c.hit) << c.x << "," << c.y;
    }
    app_common_canvas canvas;
    ASSERT_TRUE(canvas.load("Rskin\\thumb.bmp", "Rskin\\thumba.bmp", 0, 0) == 0); // not made yet: refused
    EXPECT_EQ(canvas.live, 0);
    EXPECT_EQ(canvas.hit_test(1, 1), 0);
    // A mask that does not match its picture is refused.
    mask("Rskin\\small.bmp", 15, 8, [](int, int) { return 255; });
    EXPECT_EQ(b.load("Rskin\\hit.bmp", "Rskin\\small.bmp", 0, 0, 0, 2), 0);
    EXPECT_EQ(b.live, 0);
    EXPECT_EQ(b.load("Rskin\\hit.bmp", "Rskin\\hita.bmp", 0, 0, 0, 3), 0); // 16 does not divide by 3
    EXPECT_EQ(b.load("Rskin\\hit.bmp", "Rskin\\hita.bmp", 0, 0, 0, 0), 0);
}

TEST_F(controls, masked_drawing_stays_inside_mask_and_clip) {
    // Frame 1 of a 2-frame strip: its left half covered, its right half not.
    picture("Rskin\\two.bmp", 20, 10, [](int x, int) { return x < 10 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    mask("Rskin\\twoa.bmp", 20, 10, [](int x, int) { return (x % 10) < 5 ? 255 : 0; });
    app_common_button_simple b;
    ASSERT_TRUE(b.load("Rskin\\two.bmp", "Rskin\\twoa.bmp", 0, 40, 20, 2));

    dib* target = dib_create(100, 50, true, RGB(128, 128, 128));
    RECT clip{0, 0, 43, 50}; // cuts the covered half at x 43
    b.draw_to_dib(clip, target, 1);
    EXPECT_EQ(dib_get_pixel(target, 41, 22), RGB(0, 0, 255));     // through the mask
    EXPECT_EQ(dib_get_pixel(target, 43, 22), RGB(128, 128, 128)); // outside the clip
    EXPECT_EQ(dib_get_pixel(target, 46, 22), RGB(128, 128, 128)); // mask 0
    dib_free(target);

    // The same onto a window's drawing surface, through a capture of what is there.
    HWND w = window(100, 50);
    HDC dc = GetDC(w);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    RECT all{0, 0, 100, 50};
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    b.draw(dc, clip, dc, 0);
    EXPECT_EQ(pixel(w, 41, 22), rgb_of(RGB(255, 0, 0)));
    EXPECT_EQ(pixel(w, 43, 22), rgb_of(RGB(128, 128, 128)));
    EXPECT_EQ(pixel(w, 46, 22), rgb_of(RGB(128, 128, 128)));
    b.draw(dc, all, dc, 2); // no such frame: nothing
    EXPECT_EQ(pixel(w, 43, 22), rgb_of(RGB(128, 128, 128)));
    ReleaseDC(w, dc);

    app_common_canvas canvas;
    mask("Rskin\\onea.bmp", 20, 10, [](int, int) { return 255; });
    ASSERT_TRUE(canvas.load("Rskin\\two.bmp", "Rskin\\onea.bmp", 5, 5));
    dib* same = dib_create(20, 10, true, 0);
    dib* other = dib_create(21, 10, true, 0);
    EXPECT_EQ(canvas.swap_image(other), nullptr); // a different size: kept
    dib* old = canvas.swap_image(same);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(canvas.picture, same);
    dib_free(old);
    dib_free(other);
}

TEST_F(controls, the_credits_strip_wraps_around_its_view) {
    // 100 x 300: blue rows 0-49, green in between, red rows 250-299.
    picture("LAN/enu/RES/dlg/about/credit.jpg", 100, 300, [](int, int y) {
        return y < 50 ? RGB(0, 0, 255) : y >= 250 ? RGB(255, 0, 0) : RGB(0, 255, 0);
    });
    mask("LAN/enu/RES/dlg/about/credita.bmp", 100, 300, [](int, int) { return 255; });
    app_common_canvas_loop credits;
    ASSERT_TRUE(credits.load());
    EXPECT_EQ(credits.scrolling, 1);
    credits.offset = 250;
    HWND w = window(424, 224);
    HDC dc = GetDC(w);
    RECT all{0, 0, 424, 224};
    credits.draw(dc, all, dc);
    ReleaseDC(w, dc);
    const int x = 12 + (396 - 100) / 2 + 50;
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift : {0, 8, 16}) {
            int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
            if (a - b > 24 || b - a > 24) return false;
        }
        return true;
    };
    EXPECT_TRUE(near(pixel(w, x, 110 + 10), 0xFF0000)) << std::hex << pixel(w, x, 120); // rows 250..299 on top
    EXPECT_TRUE(near(pixel(w, x, 110 + 70), 0x0000FF)) << std::hex << pixel(w, x, 180); // then rows 0..49
    EXPECT_EQ(pixel(w, x, 110 + 100), 0u);                                              // nothing below the view

    // A strip exactly as tall as the view does not scroll.
    picture("LAN/enu/RES/dlg/about/credit.jpg", 100, 100, [](int, int) { return RGB(0, 0, 255); });
    mask("LAN/enu/RES/dlg/about/credita.bmp", 100, 100, [](int, int) { return 255; });
    ASSERT_TRUE(credits.load());
    EXPECT_EQ(credits.scrolling, 0);
}

} // namespace

#pragma once
#include "platform/win_types.h"

class app_common_button;
class app_common_canvas;
class app_common_roll;
class app_win_body;
class mox_file;
class mox_tool;
class mox_tool_canvas;
struct app_gesture_result;

// The canvas view tools of the tool strip: translate (drag the view), rotate (a dial), scale
// (click to zoom) and reset (fit the document), the colour picker that picks the foreground
// colour from the picture, and the two-finger gestures. While translate, rotate or scale is
// active the program is in tool mode 2 and the strip hands them the canvas input.

// The document point grabbed by a press stays under the pointer while it drags the view; where
// the view's margins refuse to scroll, the system cursor is moved back onto the point. Shared
// by the translate tool and the Space drag of the normal tool mode.
struct view_drag {
    int32_t press_x = 0, press_y = 0, last_x = 0, last_y = 0;
    int32_t scroll_x = 0, scroll_y = 0, grab_x = 0, grab_y = 0;

    void begin(const mox_file* doc, int x, int y);
    // 1 when the view scrolled (the window is invalidated then).
    int follow(mox_file* doc, HWND window, int x, int y);
};

// The document shown in the view, when one with layers is open and the view usable.
mox_file* view_document();
// 1 when the application runs, a document is shown and the point lies on it and on no panel.
int press_on_document(int x, int y);

// One view tool; each operation's default does nothing and returns 0.
class mox_tool_canvas_op {
public:
    virtual ~mox_tool_canvas_op();
    // Called when the tool becomes active; 0 when it cannot work (the tool is not opened).
    virtual int open(mox_tool_canvas* owner, app_win_body* body);
    // Canvas press, move, release and keys in tool mode 2 (screen coordinates).
    virtual int on_press(HWND window, int x, int y);
    virtual int on_move(HWND window, int x, int y);
    virtual int on_release(HWND window, int x, int y);
    virtual int on_key(HWND window, int key);
    virtual int on_notify(HWND window, DWORD flags, DWORD value);
    // Presses, moves and releases on the strip's own panel that no button took.
    virtual int on_dial_press(HWND window, int x, int y);
    virtual int on_dial_move(HWND window, int x, int y);
    virtual int on_dial_release(HWND window, int x, int y);
    // The tool's own area beside the strip: hit test and repaint rectangle.
    virtual int hit_test(int x, int y);
    virtual int get_extra_rect(RECT* out);
    virtual void paint(HDC reference, const RECT& clip, HDC target);
};

class mox_tool_canvas_translate : public mox_tool_canvas_op {
public:
    ~mox_tool_canvas_translate() override;
    int open(mox_tool_canvas* owner, app_win_body* body) override;
    int on_press(HWND window, int x, int y) override;
    int on_move(HWND window, int x, int y) override;
    int on_release(HWND window, int x, int y) override;
    int on_key(HWND window, int key) override;

    int32_t opened = 0;
    int32_t dragging = 0;
    view_drag drag;
};

// The dial's slider positions 0..24 and the view's rotation 0..359: position 12 is 0 degrees.
constexpr int DIAL_STEP = 15;
constexpr int DIAL_POSITIONS = 360 / DIAL_STEP + 1;
int dial_position_of(int rotation);
int dial_rotation_of(int position);

class mox_tool_canvas_rotate : public mox_tool_canvas_op {
public:
    ~mox_tool_canvas_rotate() override;
    int open(mox_tool_canvas* owner, app_win_body* body) override;
    int on_key(HWND window, int key) override;
    int on_notify(HWND window, DWORD flags, DWORD value) override;
    int on_dial_press(HWND window, int x, int y) override;
    int on_dial_move(HWND window, int x, int y) override;
    int on_dial_release(HWND window, int x, int y) override;
    int hit_test(int x, int y) override;
    int get_extra_rect(RECT* out) override;
    void paint(HDC reference, const RECT& clip, HDC target) override;
    // The signed angle the dial shows, 15 p - 180.
    int shown_angle() const;

    int32_t opened = 0;
    app_win_body* body = nullptr;
    app_common_canvas* back = nullptr;
    app_common_roll* roll = nullptr;

private:
    int turn_to(HWND window, int rotation);
    void invalidate_dial(HWND window);
};

class mox_tool_canvas_scale : public mox_tool_canvas_op {
public:
    ~mox_tool_canvas_scale() override;
    int open(mox_tool_canvas* owner, app_win_body* body) override;
    int on_press(HWND window, int x, int y) override;
    int on_release(HWND window, int x, int y) override;

    int32_t opened = 0;
    int32_t pressed = 0;
    POINT press_point{0, 0};
};

// The four buttons and the active view tool.
class mox_tool_canvas {
public:
    static constexpr int TRANSLATE = 0, ROTATE = 1, SCALE = 2, RESET = 3;

    mox_tool_canvas();
    virtual ~mox_tool_canvas();
    mox_tool_canvas(const mox_tool_canvas&) = delete;
    mox_tool_canvas& operator=(const mox_tool_canvas&) = delete;

    int create(mox_tool* owner_strip, app_win_body* owner_body);
    // Makes a view tool active (-1: none, back to tool mode 0); 1 when it changed.
    int select_tool(int index, HWND window);
    void refresh_buttons();
    int hint_hit_test(int x, int y, int* hint_x, int* hint_y, char* key, int* greyed);
    int on_strip_press(HWND window, int x, int y);
    int on_strip_move(HWND window, int x, int y);
    int on_strip_release(HWND window, int x, int y);
    int on_timer(HWND window);
    void paint(HDC reference, const RECT& clip, HDC target);
    int on_canvas_press(HWND window, int x, int y);
    int on_canvas_move(HWND window, int x, int y);
    int on_canvas_release(HWND window, int x, int y);
    int on_key(HWND window, int key);
    int on_notify(HWND window, DWORD flags, DWORD value);

    int32_t created = 0;
    mox_tool* owner = nullptr;
    app_win_body* body = nullptr;
    app_common_button* buttons[4] = {};
    int32_t current = -1;
    mox_tool_canvas_op* tool = nullptr;

private:
    void release();
};

// The colour picker (tool mode 4): the foreground colour from the view's composite.
class mox_tool_color {
public:
    mox_tool_color();
    virtual ~mox_tool_color(); // gives the board's cursor back
    mox_tool_color(const mox_tool_color&) = delete;
    mox_tool_color& operator=(const mox_tool_color&) = delete;

    int pick_at(int x, int y);
    int on_press(int x, int y);
    int on_move(int x, int y);

    int32_t active = 0;
    int32_t picking = 0;
};

// Two-finger pan, zoom and rotate of the view.
class mox_tool_gesture {
public:
    explicit mox_tool_gesture(mox_tool* owner_strip);
    virtual ~mox_tool_gesture();
    mox_tool_gesture(const mox_tool_gesture&) = delete;
    mox_tool_gesture& operator=(const mox_tool_gesture&) = delete;

    int on_gesture(const app_gesture_result& gesture, HWND window);
    void begin(int x, int y);

    int32_t active = 1;
    mox_tool* owner = nullptr;
    int32_t kind = 0;
    POINT start{0, 0}, last{0, 0};
    int32_t scroll_x = 0, scroll_y = 0;
    int32_t zoom = 1;
    int32_t rotation = 0;

private:
    void reset();
};

#pragma once
#include "framework/app_ui.h"
#include "platform/win_types.h"

#include <cstddef>

// The panel model of the desktop. The side panels are not windows of their own: a panel
// window (app_win) pairs a skinned body (app_win_body: background picture with its alpha
// mask, place on the root window, hide/show button, drag zone, and the open/closed state
// machine that slides it between two anchors) with a content class (app_win_class, from which
// every panel's content derives). The window manager (app_win_manager) keeps the panel
// windows in z-order (the last on top) and is the one entry through which the root window
// hit-tests the panels, routes pointer input and timer ticks to them and paints them into its
// back buffer. Everything here runs on the UI thread.

class app_win;
class app_win_class;
class app_common_canvas;
class app_common_button_ward;
class dib_smart_trace;
class app_queue;
struct dib;
struct dib_strip;

// Body flags, fixed at construction.
constexpr uint16_t BODY_HIDE_BUTTON = 1; // has a hide/show button and can be closed
constexpr uint16_t BODY_DRAGGABLE = 2;   // can be dragged where its drag zone is hit
constexpr uint16_t BODY_RAISE_ON_PRESS = 4;
constexpr uint16_t BODY_ALWAYS_DRAWN = 8; // background always drawn straight into the back buffer

// Body states.
constexpr uint16_t BODY_STATE_NONE = 0;    // not placed: no hits, no animation, no class ticks
constexpr uint16_t BODY_STATE_OPEN = 1;    // at the open anchor
constexpr uint16_t BODY_STATE_CLOSED = 2;  // at the closed anchor
constexpr uint16_t BODY_STATE_OPENING = 3; // sliding towards the open anchor
constexpr uint16_t BODY_STATE_CLOSING = 4; // sliding towards the closed anchor

// The size of the key text a hint hands out (a key of the language file's hint texts, or the
// text itself).
constexpr size_t HINT_TEXT_SIZE = 512;

// A panel's skinned frame. Derived bodies (one per panel) say which skin they wear and where
// they sit; the board's body also carries the group and leaf panels along.
class app_win_body {
public:
    app_win_body(uint16_t body_id, uint16_t body_flags, uint16_t body_state);
    // Frees everything the body owns.
    virtual ~app_win_body();
    app_win_body(const app_win_body&) = delete;
    app_win_body& operator=(const app_win_body&) = delete;

    // Loads the skin, sets the anchors and bounds and the hide button; 1 on success. The plain
    // body has no skin to load.
    virtual int create();
    // Called last by apply_state, after the body was placed for a (new) parent window.
    virtual void on_reattached();
    // Called after every open, close, reset and animation start.
    virtual void on_state_changed();
    // Asked only while opening or closing: 1 when it widened the update rectangle.
    virtual int adjust_update_rect(RECT* rect);
    // Called after each animation step: 1 with an extra area to repaint in *out.
    virtual int on_animation_step(RECT* out);

    // Set-up.
    void init();    // everything cleared, id -1, grab offset -1
    void release(); // frees what the body owns, then init
    // Background picture with its mask at (0, 0) and the drag-zone strip; 0 when any fails.
    int load_skin(const char* zone_name, const char* back_name, const char* mask_name);
    // A 6-frame hide button at (bx, by) from the body's corner, only with BODY_HIDE_BUTTON;
    // with a mask name as picture and mask, else as a plain bitmap strip. One that fails to
    // load is simply absent.
    void load_hide_button(const char* image_name, const char* mask_name, int bx, int by);
    void update_hide_button();
    void get_open_anchor(int32_t out[4]) const;
    void get_rect(RECT* out) const; // empty without a parent or skin

    // State changes (each does nothing without a parent or skin, except set_state).
    void set_state(uint16_t new_state);
    void open(int force);
    void close();
    void start_open();
    void start_close();
    void reset_state();
    void apply_state();
    void move_to(int new_x, int new_y, RECT* dirty);
    void invalidate() const;

    // Queries and input, in root-window client coordinates. Input operations clear their dirty
    // rectangle first; the window invalidates it.
    int hit_test(int px, int py) const;
    void get_update_rect(RECT* out);
    int hide_button_hint(int px, int py, int* hint_x, int* hint_y, char* key) const;
    int on_mouse_down(int px, int py, RECT* dirty);
    int on_mouse_move(int px, int py, RECT* dirty);
    int on_mouse_up(RECT* dirty);
    int animation_step(RECT* dirty);

    // Painting: the background straight into the back buffer (when always drawn or every body
    // is settled), and the two passes onto the frame's DC (0: the background unless it went
    // into the back buffer; 1: the hide button).
    void paint_background_into(dib* back_buffer, const RECT& clip);
    void paint(HDC target, HDC window_dc, const RECT& clip, int pass);

    // Where the corner sits at the open and closed anchors for the current parent.
    POINT open_point() const;
    POINT closed_point() const;

    int32_t live = 0;
    app_win* win = nullptr;
    HWND parent = nullptr;
    app_common_canvas* background = nullptr;
    dib_strip* zone = nullptr;
    app_common_button_ward* hide_button = nullptr;
    uint16_t id = 0xFFFF;
    uint16_t flags = 0;
    uint16_t state = BODY_STATE_NONE;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    app_anchor open_anchor[2] = {};
    app_anchor closed_anchor[2] = {};
    int32_t bounds_given = 0;
    app_anchor bounds[4] = {};
    int32_t path_step = 0;
    dib_smart_trace* path = nullptr;
    int32_t dragging = 0;
    int32_t grab_dx = -1, grab_dy = -1;

private:
    void build_path(POINT target);
    void drop_path();
    bool drawn_into_back_buffer(const RECT& clip) const;
};

// Abstract base of every panel's content. The defaults take nothing and draw nothing.
class app_win_class {
public:
    app_win_class();
    virtual ~app_win_class();
    app_win_class(const app_win_class&) = delete;
    app_win_class& operator=(const app_win_class&) = delete;

    // Attaches a class to a window: the class's sub-object list is emptied and active cleared;
    // with a window, the class stores it, is marked active, the class the window held before
    // is deleted (unless it is this one) and this one installed, then create runs. 0 (the
    // class stays installed but inactive) when create fails; 0 without installing anything
    // when the list cannot be made. Without a window, only the list and active are cleared.
    static int attach(app_win* window, app_win_class* cls);
    // Frees the sub-object list (called by every panel class's destructor).
    void release_children();

    // 1: the sub-objects receive the same calls after the class (no class says so).
    virtual int routes_to_children();
    // The class takes mouse, timer and hint calls only while this says 1.
    virtual int is_enabled();
    virtual int on_opened(HWND hwnd);
    virtual int on_closed(HWND hwnd);
    virtual int reserved(int, int, int, int, int, int);
    // 1 when the class claims a point outside its body's mask.
    virtual int hit_content(int px, int py, app_win* window);
    // Builds the controls, once, from attach; 1 on success.
    virtual int create(app_win* window, app_win_body* body);
    virtual int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed, app_win* window);
    virtual int on_mouse_down(HWND hwnd, int px, int py, app_win* window);
    virtual int on_mouse_move(HWND hwnd, int px, int py, app_win* window);
    virtual int on_mouse_up(HWND hwnd, int px, int py, app_win* window);
    virtual int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window);
    // 1 when the class draws outside its body: the area is added to the update rectangle.
    virtual int get_extra_rect(RECT* out, app_win* window);
    // Draws the content between the body's two passes.
    virtual void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window);

    int32_t active = 0;
    app_win* win = nullptr;
    app_queue* children = nullptr;
};

// One panel window.
class app_win {
public:
    app_win();
    virtual ~app_win(); // deletes the body, never the class
    app_win(const app_win&) = delete;
    app_win& operator=(const app_win&) = delete;

    // Installs a body (deleting the one before) that points back to this window.
    void set_body(app_win_body* new_body);
    void get_body_rect(RECT* out) const;
    void offset_to_body(RECT* rect) const;
    // Places the body at its open anchor when it has a parent and a skin and is not open.
    void reopen();

    // The per-window steps of the manager's dispatch.
    int hide_if_under(HWND hwnd, int px, int py);
    int hint_hit_test(int px, int py, int* panel_id, int* hint_x, int* hint_y, char* key, int* greyed);
    int on_mouse_down(HWND hwnd, int px, int py);
    int on_mouse_move(HWND hwnd, int px, int py);
    int on_mouse_up(HWND hwnd, int px, int py);
    int on_timer(HWND hwnd, UINT_PTR timer_id);
    void paint(HDC target, HDC window_dc, const RECT& clip);

    // 1 when the class is there, active and enabled (the dispatch test).
    int class_takes_input() const;
    // The body is hit at the point or the active class claims it.
    int is_under(int px, int py);

    app_win_body* body = nullptr;
    app_win_class* cls = nullptr;
    int32_t visible = 1;
};

// The panel windows in z-order: the head is the bottom, the last node the top.
class app_win_manager {
public:
    app_win_manager();
    virtual ~app_win_manager(); // deletes every window (and so every body)
    app_win_manager(const app_win_manager&) = delete;
    app_win_manager& operator=(const app_win_manager&) = delete;

    struct node {
        app_win* win;
        int32_t enabled;
        node* next;
    };

    // Appends a window on top (taking it over); 0 when memory runs out (the window is not
    // taken).
    int add(app_win* window);
    // The first node, bottom up, whose window's body has the id, and its place in the list.
    node* find_by_id(int* index, int panel_id) const;
    app_win* find(int panel_id) const;
    int set_enabled(int panel_id, int enabled);
    int is_enabled(int panel_id) const;
    // Ids of the windows from the top of the z-order down (for checks and the state dump).
    int ids_top_down(int* ids, int capacity) const;

    // Every body takes the root window (null detaches them) and re-places itself.
    void set_parent_window(HWND window);
    int hit_test(int px, int py) const;
    int intersects_any(const RECT& rect);
    int hide_under_point(int px, int py);
    // Shows or hides every panel window that has a body; 1 when any changed.
    int set_all_visible(int visible);
    int hint_hit_test(int px, int py, int* panel_id, int* hint_x, int* hint_y, char* key, int* greyed);
    int on_mouse_down(HWND hwnd, int px, int py);
    int on_mouse_move(HWND hwnd, int px, int py);
    int on_mouse_up(HWND hwnd, int px, int py);
    int on_timer(HWND hwnd, UINT_PTR timer_id);
    void paint_bodies(const RECT& clip, dib* back_buffer);
    void paint_classes(HDC target, HDC window_dc, const RECT& clip);
    int all_settled() const;

    node* head = nullptr;
    HWND parent = nullptr;

private:
    // The nodes from the top of the z-order down.
    int top_down(node** out, int capacity) const;
};

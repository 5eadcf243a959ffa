#pragma once
#include "platform/win_types.h"

// The panel model of the desktop: a panel window (app_win) pairs a skinned body
// (app_win_body) with a content class (app_win_class); the window manager keeps the panel
// windows in z-order (the last on top) and finds them by the id of their body.
//
// What is here is what start-up and shutdown need: the records, creation, attachment, the
// z-order list and the switches that show, hide and re-parent every panel. Skins, hit tests,
// animation, input and painting join these same classes with the panel bodies.

class app_win;

// Body flags and states.
constexpr uint16_t BODY_HIDE_BUTTON = 1;
constexpr uint16_t BODY_DRAGGABLE = 2;
constexpr uint16_t BODY_RAISE_ON_PRESS = 4;
constexpr uint16_t BODY_ALWAYS_DRAWN = 8;

constexpr uint16_t BODY_STATE_NONE = 0;
constexpr uint16_t BODY_STATE_OPEN = 1;
constexpr uint16_t BODY_STATE_CLOSED = 2;
constexpr uint16_t BODY_STATE_OPENING = 3;
constexpr uint16_t BODY_STATE_CLOSING = 4;

// A panel's skinned frame.
class app_win_body {
public:
    app_win_body(uint16_t body_id, uint16_t body_flags, uint16_t body_state);
    virtual ~app_win_body();
    app_win_body(const app_win_body&) = delete;
    app_win_body& operator=(const app_win_body&) = delete;

    // Loads the skin; 1 on success. The plain body has no skin to load and stays not live.
    virtual int create();

    int32_t live = 0;
    app_win* win = nullptr;
    HWND parent = nullptr;
    uint16_t id = 0xFFFF;
    uint16_t flags = 0;
    uint16_t state = BODY_STATE_NONE;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Abstract base of every panel's content.
class app_win_class {
public:
    app_win_class();
    virtual ~app_win_class();
    app_win_class(const app_win_class&) = delete;
    app_win_class& operator=(const app_win_class&) = delete;

    // Attaches a class to a window: with a window, stores it, marks the class active, deletes
    // the class the window held before and installs this one, then runs create; 0 (the class
    // stays installed but inactive) when create fails. Without a window, only clears active.
    static int attach(app_win* window, app_win_class* cls);

    virtual int is_enabled();
    virtual int create(app_win* window, app_win_body* body);

    int32_t active = 0;
    app_win* win = nullptr;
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
    // Places the body at its open position when it has a parent and a skin and is not open.
    void reopen();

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
    // The window whose body has the id, or null; the node's enabled flag.
    app_win* find(int panel_id) const;
    int set_enabled(int panel_id, int enabled);
    int is_enabled(int panel_id) const;
    // Ids of the windows from the top of the z-order down (for checks and the state dump).
    int ids_top_down(int* ids, int capacity) const;
    // Every body takes the root window (null detaches them).
    void set_parent_window(HWND window);
    // Shows or hides every panel window.
    void set_all_visible(int visible);

    node* head = nullptr;
    HWND parent = nullptr;
};

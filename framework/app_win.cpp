/*
 * Keeps panel windows in a singly linked list owned by the manager. A window owns its body, and
 * set_body links the two to each other; a class is attached separately, and the window's
 * destructor only drops its pointer to it. Lookups walk from the head and skip windows without a
 * body, so among equal ids the lowest window in the z-order answers.
 */
#include "framework/app_win.h"

#include <new>

app_win_body::app_win_body(uint16_t body_id, uint16_t body_flags, uint16_t body_state)
    : id(body_id), flags(body_flags), state(body_state) {}
app_win_body::~app_win_body() = default;
int app_win_body::create() { return 1; }

app_win_class::app_win_class() = default;
app_win_class::~app_win_class() = default;
int app_win_class::is_enabled() { return 0; }
int app_win_class::create(app_win*, app_win_body*) { return 1; }

// The window and active are set before create runs, so an overriding create can already use them.
// The comparison with cls lets the same class be attached again without being deleted first.
int app_win_class::attach(app_win* window, app_win_class* cls) {
    if (!cls) return 0;
    cls->active = 0;
    if (!window) return 1;
    cls->win = window;
    cls->active = 1;
    if (window->cls && window->cls != cls) delete window->cls;
    window->cls = cls;
    if (!cls->create(window, window->body)) {
        cls->active = 0;
        return 0;
    }
    return 1;
}

app_win::app_win() = default;
app_win::~app_win() {
    delete body;
    body = nullptr;
    cls = nullptr;
    visible = 1;
}

void app_win::set_body(app_win_body* new_body) {
    if (body && body != new_body) delete body;
    body = new_body;
    if (body) body->win = this;
}

void app_win::reopen() {
    if (!body || !body->parent || !body->live || body->state == BODY_STATE_OPEN) return;
    body->state = BODY_STATE_OPEN;
}

app_win_manager::app_win_manager() = default;
app_win_manager::~app_win_manager() {
    while (head) {
        node* next = head->next;
        delete head->win;
        delete head;
        head = next;
    }
}

int app_win_manager::add(app_win* window) {
    if (!window) return 0;
    node* added = new (std::nothrow) node{window, 1, nullptr};
    if (!added) return 0;
    node** tail = &head;
    while (*tail) tail = &(*tail)->next;
    *tail = added;
    // The body must be in place by now to get the parent here; one installed later has none until
    // set_parent_window runs.
    if (window->body) window->body->parent = parent;
    return 1;
}

app_win* app_win_manager::find(int panel_id) const {
    for (node* n = head; n; n = n->next) {
        if (n->win && n->win->body && n->win->body->id == panel_id) return n->win;
    }
    return nullptr;
}

int app_win_manager::set_enabled(int panel_id, int enabled) {
    for (node* n = head; n; n = n->next) {
        if (n->win && n->win->body && n->win->body->id == panel_id) {
            n->enabled = enabled ? 1 : 0;
            return 1;
        }
    }
    return 0;
}

int app_win_manager::is_enabled(int panel_id) const {
    for (node* n = head; n; n = n->next) {
        if (n->win && n->win->body && n->win->body->id == panel_id) return n->enabled;
    }
    return 0;
}

int app_win_manager::ids_top_down(int* ids, int capacity) const {
    int total = 0;
    for (node* n = head; n; n = n->next) ++total;
    // The list runs bottom to top, so the array is filled from its end. With three windows and
    // capacity 2, the head (i = 2) is skipped, the other two land in ids[1] and ids[0], and 3 is
    // returned.
    int i = total;
    for (node* n = head; n; n = n->next) {
        --i;
        if (ids && i < capacity) ids[i] = n->win && n->win->body ? n->win->body->id : -1;
    }
    return total;
}

void app_win_manager::set_parent_window(HWND window) {
    parent = window;
    for (node* n = head; n; n = n->next) {
        if (n->win && n->win->body) n->win->body->parent = window;
    }
}

void app_win_manager::set_all_visible(int visible) {
    for (node* n = head; n; n = n->next) {
        if (n->win) n->win->visible = visible ? 1 : 0;
    }
}

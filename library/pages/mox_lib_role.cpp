// The character library: its pages, dragging a thumbnail onto the document and the user's own
// characters.
#include "library/pages/mox_lib_role.h"

#include "document/mox_file.h"
#include "document/view/mox_file_canvas.h"
#include "framework/system/app_system.h"
#include "image/codecs/dib_png.h"
#include "image/dib_core.h"
#include "library/pages/lib_scans.h"
#include "library/pages/mox_lib_role_op.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_page.h"
#include "platform/system/win_file.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/paths.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <cstdio>
#include <new>

namespace {

// An RGBA picture file: the image and its alpha (null when the file has none).
dib* read_png(const char* path, dib** alpha) {
    *alpha = nullptr;
    FILE* file = crt_fopen(path, "rb");
    return file ? dib_read_png(alpha, file) : nullptr; // the reader closes the file
}

} // namespace

mox_enum_class* mox_lib_role::create_panel(int item) {
    // An inactive group or an item outside 0 to LIB_ITEMS - 1 gets no panel; a failed allocation
    // also ends in null, so callers must test the result.
    if (!activated || item < 0 || item >= LIB_ITEMS) return nullptr;
    if (item == LIB_OWN_ITEM) return new (std::nothrow) mox_lib_role_enum1(item, this);
    return new (std::nothrow) mox_lib_role_enum0(item, this);
}

mox_lib_role_page::~mox_lib_role_page() { end_op(); }

int mox_lib_role_page::build(app_win_body* body) {
    // A placement still open from the previous build is pasted and deleted before the panel is
    // built again.
    end_op();
    return lib_page::build(body);
}

void mox_lib_role_page::end_op() {
    if (op) {
        // release() must run before the delete: it pastes an unfinished character, and skips one
        // that commit() or cancel() has already marked done.
        op->release();
        delete op;
        op = nullptr;
        set_tool_mode(TOOL_MODE_NORMAL);
    }
    drag_state = 0;
    pressed_item = -1;
}

void mox_lib_role_page::measure_item(int number, int32_t* width, int32_t* height) const {
    *width = *height = 0;
    char name[96];
    item_name(number, "%03d.png", name, sizeof name);
    dib* alpha = nullptr;
    // The whole picture is decoded just to learn its size; when that fails, the zeros set above
    // stay.
    dib* image = read_png(resource_path(name, 0), &alpha);
    if (image) {
        *width = dib_width(image);
        *height = dib_height(image);
    }
    dib_free(image);
    dib_free(alpha);
}

void mox_lib_role_page::item_pressed(int x, int y) {
    drag_state = 1;
    // pressed_item must already hold the pressed entry here. The size is taken before follow_drag
    // so that the drag starts with the dimensions of this picture.
    measure_item(file_number(pressed_item), &drag_width, &drag_height);
    follow_drag(nullptr, x, y);
}

int mox_lib_role_page::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    if (drag_state != 1) return 0;
    follow_drag(hwnd, x, y);
    return 1;
}

int mox_lib_role_page::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (drag_state == 1) {
        follow_drag(hwnd, x, y);
        return 1;
    }
    if (drag_state == 2 && op) return op->on_mouse_move(hwnd, x, y);
    return 0;
}

int mox_lib_role_page::canvas_lbutton_down(HWND hwnd, int x, int y) {
    return drag_state == 2 && op ? op->on_mouse_down(hwnd, x, y) : 0;
}

int mox_lib_role_page::canvas_lbutton_up(HWND hwnd, int x, int y) {
    if (drag_state == 1) {
        // Runs before start_placement, which centres the character on drag_x and drag_y.
        follow_drag(hwnd, x, y);
        // A drop on the document (under no panel) starts the placement.
        if (tool_press_accepted(x, y, 1) && start_placement(pressed_item)) {
            drag_state = 2;
        } else {
            // A drop over a panel, or a picture that cannot be placed, goes back to idle without
            // touching the document.
            pressed_item = -1;
            drag_state = 0;
        }
        if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    if (drag_state == 2 && op && op->active) return op->on_mouse_up(hwnd);
    return 0;
}

int mox_lib_role_page::canvas_key_down(HWND hwnd, int key) {
    // Keys reach the base page only when idle; during a thumbnail drag they are left unhandled.
    if (drag_state == 0) return lib_page::canvas_key_down(hwnd, key);
    if (drag_state == 2 && op) return op->on_key(hwnd, key);
    return 0;
}

int mox_lib_role_page::canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    return op ? op->tooltip(x, y, hint_x, hint_y, text, style) : 0;
}

int mox_lib_role_page::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (key != NOTIFY_LIBRARY) return 0;
    // The placement posts this key instead of deleting itself inside its own handler. By now it is
    // normally done, so end_op deletes it without a second paste; one still unfinished is pasted
    // first.
    end_op();
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

void mox_lib_role_page::canvas_paint(dib* area, const RECT* update) {
    if (drag_state == 1)
        paint_drag_outline(area, update);
    else if (drag_state == 2 && op)
        op->paint(area, update);
}

int mox_lib_role_page::start_placement(int entry) {
    const int number = file_number(entry);
    if (number < 0 || !tool_document()) return 0;
    char name[96];
    item_name(number, "%03d.png", name, sizeof name);
    dib* alpha = nullptr;
    dib* image = read_png(resource_path(name, 0), &alpha);
    int started = 0;
    // A picture without alpha starts no placement, because the sprite needs a mask.
    if (image && alpha) {
        op = new (std::nothrow) mox_lib_role_op;
        // init takes y before x. A 200 x 300 picture dropped at (500, 400) gets its corner at x =
        // 500 - 100 = 400 and y = 400 - 150 = 250.
        if (op && op->init(drag_y - dib_height(image) / 2, drag_x - dib_width(image) / 2, image, alpha)) {
            // Set only after init succeeds; end_op restores the normal mode.
            set_tool_mode(TOOL_MODE_LIBRARY_OP);
            started = 1;
        } else {
            delete op;
            op = nullptr;
        }
    }
    // Freed on success too, since the sprite holds its own copies.
    dib_free(image);
    dib_free(alpha);
    return started;
}

int mox_lib_role_enum1::add_item(HWND owner) { return add_own_picture(owner, true); }

#pragma once
#include "document/view/view_drawing.h"
#include "platform/win_types.h"

struct dib;
struct rgn;
class app_common_button;

// The floating paste (tool mode 3): the copy's pixels lie on a working layer above the current
// one, at the place they were copied from, with the outline of the pasted region and three
// buttons over the canvas: move (centre), commit (bottom right) and cancel (bottom left).
// Dragging the move button moves the pixels; commit merges them into the layer below, cancel
// removes the working layer. Both end the tool mode through NOTIFY_PASTE_END.
//
// The paste keeps its own copy of what was copied, so that moving the pixels draws the same
// copy whatever happens to the document's copy buffer meanwhile, and it finds its working
// layer by identity, wherever it is in the stack.
class mox_tool_paste {
public:
    mox_tool_paste();
    virtual ~mox_tool_paste();
    mox_tool_paste(const mox_tool_paste&) = delete;
    mox_tool_paste& operator=(const mox_tool_paste&) = delete;

    // 1 when the paste runs. Nothing is changed when there is nothing valid to paste or no
    // working layer can be added; a failure after that removes the working layer and gives the
    // selection back.
    int start();
    int on_press(HWND window, int x, int y);
    int on_move(HWND window, int x, int y);
    int on_release(HWND window);
    int on_key(int key, HWND window);
    // The outline, the frame, the buttons and the drag outline into the back buffer.
    void paint(dib* back_buffer, const RECT& clip);
    int hint_hit_test(int x, int y, char* key, int* hint_x, int* hint_y);

    int32_t running = 0;
    int32_t finished = 0;
    rgn* region = nullptr;
    RECT frame{0, 0, 0, 0}; // view coordinates
    int32_t origin_x = 0, origin_y = 0;
    int32_t press_x = -1, press_y = -1, drag_x = -1, drag_y = -1;
    int32_t pressed = -1;
    app_common_button* buttons[3] = {};
    ::copy_buffer source{0, nullptr, nullptr};

private:
    void apply();
    void commit(HWND window);
    void cancel();
    void layout_buttons();
    // The four corners of the region's rectangle moved by the drag, in view coordinates, and
    // the screen rectangle they cover; 0 unless the move button is held.
    int drag_outline(POINT corners[4], RECT* repaint) const;
    void release();
};

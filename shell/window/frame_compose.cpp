// The frame: the whole client area is one picture composed on every WM_PAINT in a fixed order
// into the desktop's back buffer, then copied to the screen in one BitBlt, so the panels never
// flicker. Every step is clipped to the update rectangle.
#include "framework/windows/app_win.h"
#include "platform/gdi/win_gdi.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/window/root_window.h"

namespace {

// Builds one frame in two stages that meet at desktop->paint. Steps before it that take a target
// get the back buffer; those after it draw through a memory DC holding the desktop's screen
// bitmap, which is what the final BitBlt copies. The small tests above compose_frame decide
// whether the desktop, the open list and the image cursor can take part. Later steps cover earlier
// ones, so their order is also the stacking order on the screen.
bool meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool desktop_attached() {
    mox_desktop* d = g_core.desktop;
    return d && d->live && d->window && d->back_buffer && d->screen_bitmap;
}

mox_list_class* open_list() {
    mox_board* board = get_board_panel();
    return board && board->active && board->list && board->list->alive ? board->list : nullptr;
}

bool image_cursor_shown() { return g_core.cursor && g_core.cursor->live && !g_env.system_cursor_shown; }

} // namespace

void compose_frame(HWND window, HDC paint_dc, const RECT& update) {
    // A detached desktop has no window, so between attach_to_window(nullptr) and the next attach
    // nothing is drawn.
    if (!g_core.main_mode || !desktop_attached() || !paint_dc) return;
    mox_desktop* desktop = g_core.desktop;
    dib* back = desktop->back_buffer;
    HDC memory = CreateCompatibleDC(paint_dc);
    if (!memory) return;
    HGDIOBJ old_bitmap = SelectObject(memory, desktop->screen_bitmap);
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, 0xFFFFFF);

    // The document through the view; where it draws nothing, the desktop background.
    if (!render_document(&update)) desktop->fill_area(update);
    mox_board* board = get_board_panel();
    if (board && board->active) board->on_canvas_paint(back, &update);
    mox_tool* tool = get_tool_panel();
    // The tool mode decides is_enabled(), so it is asked once and holds for both tool steps of
    // this frame.
    const bool tool_live = tool && tool->active && tool->is_enabled();
    RECT canvas{desktop->x, desktop->y, desktop->x + desktop->width, desktop->y + desktop->height};
    if (tool_live && g_core.tool_mode == TOOL_MODE_PASTE && meets(update, canvas)) tool->screen_paint(back, update);
    if (g_core.win_manager) g_core.win_manager->paint_bodies(update, back);
    // The image cursor is drawn at one of two depths: here, beneath the lists and window classes,
    // while it is over the free area, otherwise as the last step, on top of them.
    if (image_cursor_shown() && g_core.cursor->is_on_free_area()) g_core.cursor->paint_to_buffer(back, update);
    desktop->paint(memory, update, paint_dc);
    if (mox_list_class* list = open_list()) {
        list->dispatch_screen_paint(memory, paint_dc, &update);
        if (list->open_group) list->open_group->dispatch_screen_paint(memory, paint_dc, &update);
    }
    if (tool_live) tool->paint_view_tool(memory, paint_dc, update);
    if (g_core.hotspot && g_core.hotspot->live) g_core.hotspot->paint(paint_dc, memory, 0, 0, &update);
    if (g_core.win_manager) g_core.win_manager->paint_classes(memory, paint_dc, update);
    if (g_core.popup && g_core.popup->live && g_params.ads_enabled) g_core.popup->paint(memory, paint_dc, update);
    if (image_cursor_shown() && !g_core.cursor->is_on_free_area()) g_core.cursor->paint(memory, update, paint_dc);

    BitBlt(paint_dc, update.left, update.top, update.right - update.left, update.bottom - update.top, memory,
           update.left, update.top, SRCCOPY);
    // The screen bitmap belongs to the desktop and is needed for the next frame, so it is taken
    // out of the DC before the DC is deleted.
    SelectObject(memory, old_bitmap);
    DeleteDC(memory);
    (void)window;
}

// The program as the toolkit's host: its folder trees, language and instance from the
// environment record, the pointer's state flags kept there, the managers and the tooltip of the
// core objects, and the shell's modal state, cursor clip, fonts and texts.
#include "shell/startup/toolkit_host.h"

#include "framework/host/app_host.h"
#include "paint/pen/pen_type.h"
#include "program/services.h"
#include "shell/chrome/mox_hotspot.h"
#include "shell/core/core_startup.h"
#include "shell/core/notify_receivers.h"
#include "shell/startup/board_groups.h"
#include "shell/startup/env_init.h"
#include "shell/startup/program_services.h"
#include "shell/window/app_modal.h"

namespace {

// Keeps no state of its own: each call reads or changes g_env or g_core at that moment, so the
// toolkit sees a new value without being told. A manager pointer is therefore null for as long as
// the core record's is.
class shell_toolkit_host final : public app_host {
public:
    const char* install_base() override { return g_env.install_path; }
    const char* stock_base() override { return g_env.cd_path; }
    const char* language() override { return g_env.language; }
    HINSTANCE instance() override { return g_env.instance; }

    int cursor_clipped() override { return g_env.cursor_clipped; }
    int panel_pressed() override { return g_env.panel_pressed; }
    void set_panel_pressed(int pressed) override { g_env.panel_pressed = pressed; }
    int menu_open() override { return g_env.menu_open; }
    void set_menu_open(int open) override { g_env.menu_open = open; }
    // Stays 0 while the core is not running, even if tool_mode already holds the normal value.
    int normal_tool_mode() override { return g_core.running && g_core.tool_mode == TOOL_MODE_NORMAL; }

    app_win_manager* win_manager() override { return g_core.win_manager; }
    app_dlg_manager* dlg_manager() override { return g_core.dlg_manager; }

    // The leading :: selects the shell's free function; without it the method would call itself
    // endlessly. The same holds for leave_modal and board_text.
    void enter_modal(HWND window) override { ::enter_modal(window); }
    void leave_modal(HWND window) override { ::leave_modal(window); }
    void clip_cursor() override { clip_cursor_to_client(); }
    void release_cursor() override { release_cursor_clip(); }

    // The hotspot can be null, in which case the hint calls answer 0 and paint_hint draws nothing.
    int hide_hint() override { return g_core.hotspot ? g_core.hotspot->hide() : 0; }
    int track_hint(int kind, int x, int y, HWND window) override {
        return g_core.hotspot ? g_core.hotspot->on_mouse_move(kind, x, y, window) : 0;
    }
    void paint_hint(HDC reference, HDC target, int kind, int owner, const RECT* clip) override {
        if (g_core.hotspot) g_core.hotspot->paint(reference, target, kind, owner, clip);
    }

    HFONT font(const char* role) override { return get_font_by_role(role); }
    int board_text(char* out, const char* key) override { return ::board_text(out, key); }
};

// A static object, so the address given to app_set_host stays good for the whole run.
shell_toolkit_host g_toolkit_host;

} // namespace

// Each call gives a lower layer something of the shell's to call back, so control can go up from
// there without that layer naming the shell.
void bind_lower_layers() {
    app_set_host(&g_toolkit_host);
    install_program_services();
    install_board_groups();
    pen_set_type_chooser(show_pentype_dialog);
    install_notify_receivers();
}

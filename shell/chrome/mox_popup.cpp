// The popup buttons of the ad panel: an opening animation in the bottom-right corner once the
// ad list is ready, the ad panel shown when it has played, and the closing animation when the
// ad panel's close button is released. Nothing of it exists while ads are off.
#include "dialogs/ads/mox_ad.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "platform/json_text.h"
#include "platform/system/win_sync.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/ad_fetch.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"

#include <new>

namespace {

// Looked up again on each call, because the panel is only created once the ad list is ready and
// does not exist while ads are off. Callers have to handle null.
app_win* ad_window() { return g_core.win_manager ? g_core.win_manager->find(PANEL_AD) : nullptr; }

// The cast is unchecked; it holds because create_ad_panel installs a mox_ad as the content of
// PANEL_AD.
mox_ad* ad_class() {
    app_win* w = ad_window();
    return w && w->cls ? static_cast<mox_ad*>(w->cls) : nullptr;
}

// Back to the first frame, playing forwards.
void rewind(app_common_button_action* button) {
    if (!button) return;
    button->reversed = 0;
    button->frame = 0;
    button->state = 0;
}

} // namespace

mox_popup::mox_popup() = default;
mox_popup::~mox_popup() { release(); }

// Can run repeatedly, since the pointers are nulled. The window is kept, so a later create() can
// place its new buttons there at once.
void mox_popup::release() {
    delete in_button;
    delete out_button;
    in_button = out_button = nullptr;
    live = 0;
    state = idle;
    corner_w = corner_h = 0;
}

// Dropping earlier buttons first lets it be called again. With ads off it succeeds but leaves live
// at 0, which makes start_open, close_panel, on_timer, on_notify and paint return at once.
int mox_popup::create() {
    release();
    if (!g_params.ads_enabled) return 1;
    in_button = new (std::nothrow) app_common_button_action;
    out_button = new (std::nothrow) app_common_button_action;
    if (!in_button || !out_button) return 0;
    if (!in_button->load("Rdesktop\\popup\\in.jpg", "Rdesktop\\popup\\ina.bmp", 0, 0, 0, in_frames) ||
        !out_button->load("Rdesktop\\popup\\out.jpg", "Rdesktop\\popup\\outa.bmp", 0, 0, 0, out_frames)) {
        // One failed load drops both buttons, including one that has already loaded.
        release();
        return 0;
    }
    rewind(in_button);
    rewind(out_button);
    corner_w = corner_h = corner_size;
    state = idle;
    // Must be set before attach, which does nothing while live is 0.
    live = 1;
    if (window) attach(window);
    return 1;
}

// In a client area of 1000 x 800 both buttons go to 789, 589 (1000 - 211 and 800 - 211). The
// positions are stored, so a resized window needs another call.
void mox_popup::attach(HWND w) {
    if (!live || !g_params.ads_enabled || !w) return;
    RECT client{0, 0, 0, 0};
    GetClientRect(w, &client);
    for (app_common_button_action* b : {in_button, out_button}) {
        b->x = client.right - corner_size;
        b->y = client.bottom - corner_size;
    }
}

// The window is remembered even while live is 0, so that create() can attach to it later and
// show_ad_panel can use it as the parent.
void mox_popup::set_window(HWND w) {
    window = w;
    attach(w);
}

// Computed from the current client size on each call. Until create() has set the corner size, the
// rectangle is empty.
void mox_popup::corner_rect(HWND w, RECT* out) const {
    if (!out) return;
    RECT client{0, 0, 0, 0};
    if (w) GetClientRect(w, &client);
    *out = RECT{client.right - corner_w, client.bottom - corner_h, client.right, client.bottom};
}

void mox_popup::invalidate_corner(HWND w) const {
    if (!w) return;
    RECT r;
    corner_rect(w, &r);
    InvalidateRect(w, &r, FALSE);
}

// The panel is hidden first because on_timer shows it again only when the opening animation has
// played.
void mox_popup::start_open(HWND w) {
    if (!live) return;
    hide_ad_panel();
    rewind(in_button);
    state = opening;
    invalidate_corner(w);
}

void mox_popup::close_panel(HWND w) {
    if (!live) return;
    hide_ad_panel();
    rewind(out_button);
    state = closing;
    invalidate_corner(w);
}

// g_env.main_hwnd serves as the parent until set_window has supplied a window.
void mox_popup::show_ad_panel() {
    app_win* w = ad_window();
    if (!w || !w->cls) return;
    if (w->body) {
        w->body->parent = window ? window : g_env.main_hwnd;
        w->body->apply_state();
    }
    g_core.win_manager->set_enabled(PANEL_AD, 1);
    if (mox_ad* ad = ad_class(); ad && ad->initialised) {
        ad->drop_item();
        ad->load_current();
        ad->paused = 0;
    }
}

void mox_popup::hide_ad_panel() {
    app_win* w = ad_window();
    if (!w || !w->cls) return;
    if (mox_ad* ad = ad_class(); ad && ad->initialised) {
        ad->drop_item();
        // Makes ad_panel_running return 0, so on_notify ignores refreshes until the panel is shown
        // again.
        ad->paused = 1;
    }
    g_core.win_manager->set_enabled(PANEL_AD, 0);
}

int mox_popup::ad_panel_running() const {
    const mox_ad* ad = ad_class();
    return ad && ad->initialised && !ad->paused ? 1 : 0;
}

int mox_popup::on_timer(UINT_PTR timer_id, HWND w) {
    if (!live || !g_params.ads_enabled || timer_id != TIMER_UI) return 0;
    // A timeout of 0 only polls the event, so the timer handler never blocks here.
    if (g_ad_fetch.ready_event && WaitForSingleObject(g_ad_fetch.ready_event->handle, 0) == WAIT_OBJECT_0) {
        // Returns at once when the panel already exists; a further ready signal then just hides it
        // and replays the opening.
        create_ad_panel();
        start_open(w);
        return 1;
    }
    if (!ad_class()) return 0;
    int moved = 0;
    if (state == opening) {
        moved = in_button->tick();
        if (in_button->is_idle()) {
            show_ad_panel();
            state = shown;
            // From here on paint draws no animation, so the corner needs one more repaint to
            // remove the last frame.
            invalidate_corner(w);
        }
    } else if (state == closing) {
        moved = out_button->tick();
        if (out_button->is_idle()) {
            state = idle;
            invalidate_corner(w);
        }
    }
    if (moved) invalidate_corner(w);
    return moved;
}

int mox_popup::on_notify(DWORD key) {
    if (!live || !(key & NOTIFY_FULL_REFRESH) || !ad_panel_running()) return 0;
    if (mox_ad* ad = ad_class()) ad->restart();
    return 1;
}

// In the idle and shown states nothing is drawn.
void mox_popup::paint(HDC target, HDC window_dc, const RECT& clip) {
    if (!live) return;
    if (state == opening && in_button) in_button->draw(window_dc, clip, target, in_button->frame);
    if (state == closing && out_button) out_button->draw(window_dc, clip, target, out_button->frame);
}

// A frame of -1 means that the button does not exist; without a popup, live and state read 0.
std::string ads_state_json() {
    const mox_popup* p = g_core.popup;
    std::string j = "{\"popup_live\": " + std::to_string(p ? p->live : 0) +
                    ", \"popup_state\": " + std::to_string(p ? p->state : 0) +
                    ", \"in_frame\": " + std::to_string(p && p->in_button ? p->in_button->frame : -1) +
                    ", \"out_frame\": " + std::to_string(p && p->out_button ? p->out_button->frame : -1) +
                    ", \"list_url\": " + json_text(g_ad_fetch.list_url) +
                    ", \"cache_folder\": " + json_text(g_ad_fetch.cache_folder) +
                    ", \"done\": " + std::to_string(g_ad_fetch.done);
    return j + ", \"panel\": " + ad_panel_state_json() + "}";
}

#include "platform/system/single_instance.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <map>
#include <memory>
#include <string>

// Hand-over between copies of the program: the first window without an owner listens under its
// class name; another copy's FindWindowA finds it and its SendMessageA reaches it.

namespace {

bool g_hand_over = false;
HWND g_listening = nullptr;
std::string* g_listening_class = nullptr;
std::map<std::string, std::unique_ptr<platform_window>> g_remotes;

// Runs on the listener's thread: the message goes to the UI thread and its result comes back.
LRESULT hand_over_arrived(const single_instance_message& m, void* context) {
    const char* cls = static_cast<std::string*>(context)->c_str();
    constexpr DWORD wait_ms = 5000;
    if (m.kind == single_instance_kind::copy_data) {
        return platform_send_from_thread(cls, WM_COPYDATA, m.wparam, m.tag, m.data, m.size, wait_ms);
    }
    if (m.kind == single_instance_kind::close)
        return platform_send_from_thread(cls, WM_CLOSE, m.wparam, 0, nullptr, 0, wait_ms);
    return 0;
}

void start_listening(HWND w) {
    if (!g_hand_over || g_listening || (w->style & WS_CHILD) || w->owner || w->is_dialog) return;
    platform_internal::finish_listening();
    auto* name = new std::string(w->window_class->name);
    if (single_instance_listen(name->c_str(), hand_over_arrived, name)) {
        g_listening = w;
        g_listening_class = name;
    } else {
        delete name;
    }
}

// The listener stops once no message of it is being delivered: its thread may be waiting for
// the very message whose handling destroys the window.
bool g_stop_pending = false;

void stop_listening(HWND w) {
    if (w != g_listening) return;
    g_listening = nullptr;
    g_stop_pending = true;
}

} // namespace

void platform_enable_hand_over(bool enable) { g_hand_over = enable; }

namespace platform_internal {

void hand_over_window_created(HWND w) { start_listening(w); }
void hand_over_window_destroyed(HWND w) { stop_listening(w); }
HWND hand_over_window() { return g_listening; }

HWND find_remote_window(const char* class_name) {
    if (!g_hand_over || !single_instance_running(class_name)) return nullptr;
    auto& remote = g_remotes[class_name];
    if (!remote) {
        remote = std::make_unique<platform_window>();
        remote->text = class_name;
    }
    return remote.get();
}

void finish_listening() {
    if (!g_stop_pending) return;
    single_instance_stop();
    g_stop_pending = false;
    delete g_listening_class;
    g_listening_class = nullptr;
}


bool is_remote(HWND w) {
    for (auto& [name, remote] : g_remotes) {
        if (remote.get() == w) return true;
    }
    return false;
}

LRESULT send_remote(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    single_instance_message m{};
    m.wparam = wparam;
    if (message == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (!cds || (cds->cbData && !cds->lpData)) return 0;
        m.kind = single_instance_kind::copy_data;
        m.tag = cds->dwData;
        m.data = cds->lpData;
        m.size = cds->cbData;
    } else if (message == WM_CLOSE) {
        m.kind = single_instance_kind::close;
    } else {
        return 0; // only these cross to another copy
    }
    LRESULT result = 0;
    return single_instance_send(w->text.c_str(), m, &result) ? result : 0;
}

} // namespace platform_internal

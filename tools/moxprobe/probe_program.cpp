// The program as moxprobe's target: the shell's WinMain on the headless backend, with its
// command line made from the arguments after the script as the program's main makes it.
#include "platform/backends/backend.h"
#include "platform/devices/win_mapi.h"
#include "platform/window/win_window.h"
#include "platform/window/win_message.h"
#include "shell/startup/app_environment.h"
#include "shell/startup/app_parameters.h"
#include "shell/core/core_objects.h"
#include "shell/services/services_dialogs.h"
#include "shell/core/shell_constants.h"
#include "shell/startup/shell_entry.h"
#include "shell/core/state_dump.h"
#include "tools/moxprobe/probe_target.h"

#include <cstdio>
#include <string>

namespace {

// A dialog asked for by the script opens from a timer of the root window, so that it runs in
// the program's own message loop (its modal loop keeps playing the script).
constexpr UINT_PTR dialog_timer = 0x4D50;
std::string g_dialog_request;
std::string g_failure;

void open_requested_dialog(HWND window, UINT, UINT_PTR id, DWORD) {
    KillTimer(window, id);
    std::string report;
    if (open_dialog_by_name(g_dialog_request.c_str(), g_env.main_hwnd ? g_env.main_hwnd : window, &report)) {
        std::printf("dialog %s\n", report.c_str());
        std::fflush(stdout);
    } else if (g_failure.empty()) {
        g_failure = "open-dialog: " + report;
    }
}

class program_target : public probe_target {
public:
    const char* root_class() const override { return ROOT_WINDOW_CLASS; }

    int run(int argc, char** argv) override {
        std::string line;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (!line.empty()) line += ' ';
            line += !a.empty() && a[0] == '-' ? a : '"' + a + '"';
        }
        return WinMain(platform_instance(), nullptr, line.data(), SW_SHOW);
    }

    bool dump(const std::string& path, std::string* error) override {
        std::string j = shell_state_json();
        FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(j.data(), 1, j.size(), f) == j.size();
        if (f) ok = std::fclose(f) == 0 && ok;
        if (!ok) *error = "cannot write " + path;
        return ok;
    }

    bool selection_picture(const std::string& path, std::string* error) override {
        return shell_selection_picture(path.c_str(), error);
    }

    bool layer_picture(long index, const std::string& path, std::string* error) override {
        return shell_layer_picture(int(index), path.c_str(), error);
    }

    bool open_dialog(const std::string& request, std::string* error) override {
        HWND root = FindWindowA(ROOT_WINDOW_CLASS, nullptr);
        if (!root) {
            *error = "open-dialog: the program has no window yet";
            return false;
        }
        g_dialog_request = request;
        SetTimer(root, dialog_timer, 0, open_requested_dialog);
        return true;
    }

    bool wait_background(int ms, std::string* error) override {
        if (ad_thread_settle(static_cast<DWORD>(ms))) return true;
        *error = "wait-ads: the ad download did not end within " + std::to_string(ms) + " ms";
        return false;
    }

    bool wait_mail(int ms, std::string* error) override {
        if (mapi_settle_sends(ms)) return true;
        *error = "wait-mail: the mail program still runs after " + std::to_string(ms) + " ms";
        return false;
    }

    bool pretend_online(std::string*) override {
        g_params.internet_connected = 1;
        return true;
    }

    std::string failure() const override { return g_failure; }
};

} // namespace

std::unique_ptr<probe_target> make_program_target() { return std::make_unique<program_target>(); }

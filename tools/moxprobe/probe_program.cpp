// The program as moxprobe's target: the shell's WinMain on the headless backend, with its
// command line made from the arguments after the script as the program's main makes it.
#include "dialogs/dialog_services.h"
#include "document/mox_file.h"
#include "platform/backends/backend.h"
#include "platform/devices/win_mapi.h"
#include "platform/system/win_error.h"
#include "platform/system/win_sync.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/core/state_dump.h"
#include "shell/menu/open_address.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/startup/shell_entry.h"
#include "tools/moxprobe/probe_target.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A dialog asked for by the script opens from a timer of the root window, so that it runs in
// the program's own message loop (its modal loop keeps playing the script).
constexpr UINT_PTR dialog_timer = 0x4D50;
// Kept here because a timer callback takes no argument of its own. There is room for one request:
// a second one made before the timer fires replaces the first.
std::string g_dialog_request;
// Holds what goes wrong outside a direct call from the player, in the timer callback or before
// WinMain; main reads it after the run.
std::string g_failure;

// Low byte first whatever the host's order: 0x12345678 is written as 78 56 34 12.
void put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

// A picture's pixel rows from the top, without the padding of its rows.
void put_rows(std::string* out, const dib* d) {
    if (!d) return;
    // Rows in a DIB are padded to four bytes: 10 pixels of 24 bits take 30 bytes but are stored as
    // 32. Leaving out the padding keeps stray bytes from making equal pictures differ.
    const size_t row = size_t(dib_width(d)) * size_t(dib_bits_per_pixel(d) / 8);
    for (int y = 0; y < dib_height(d); ++y) out->append(reinterpret_cast<const char*>(dib_pixel_ptr(d, 0, y)), row);
}

// The layer stack byte for byte: what undo and redo must give back exactly.
std::string stack_of(const mox_file* doc) {
    // Writes the stack's counts and size, then for every layer its visibility, opacity, name,
    // kind, sizes, painted box and pixels. The order is fixed, so two dumps can be compared as
    // plain bytes. A missing picture adds nothing.
    std::string s;
    const mox_file_data* d = doc->data;
    for (LONG v : {d->count, d->current, d->width, d->height}) put32(&s, uint32_t(v));
    for (int i = 0; i < d->count; ++i) {
        const layer_record* r = d->layer_at(i);
        // Copied as raw bits, so no conversion can round away a small difference.
        uint32_t opacity;
        std::memcpy(&opacity, &r->opacity, 4);
        put32(&s, uint32_t(r->visible));
        put32(&s, opacity);
        // The bound covers a name that fills its field with no terminator; the zero added after it
        // keeps the name apart from the fields that follow.
        s.append(r->name, ::strnlen(r->name, LAYER_NAME_SIZE));
        s.push_back(0);
        const layer_bitmap* b = r->bitmap;
        for (LONG v : {LONG(b->kind), b->width, b->height, b->painted_box.left, b->painted_box.top,
                       b->painted_box.right, b->painted_box.bottom})
            put32(&s, uint32_t(v));
        put_rows(&s, b->image);
        put_rows(&s, b->alpha);
        put_rows(&s, b->thumbnail);
    }
    return s;
}

// The timer is stopped first: a modal dialog runs its own message loop, in which a live timer
// would fire again and open the dialog once more.
void open_requested_dialog(HWND window, UINT, UINT_PTR id, DWORD) {
    KillTimer(window, id);
    std::string report;
    // The main window owns the dialog if it is set, otherwise the window the timer ran on. The
    // same report string carries the result line or the reason for the failure.
    if (open_dialog_by_name(g_dialog_request.c_str(), g_env.main_hwnd ? g_env.main_hwnd : window, &report)) {
        std::printf("dialog %s\n", report.c_str());
        std::fflush(stdout);
    } else if (g_failure.empty()) {
        g_failure = "open-dialog: " + report;
    }
}

// Has no state of its own; it works on the program's globals. Apart from run and failure, its
// methods are called by the player from inside run, while the program waits.
class program_target : public probe_target {
public:
    const char* root_class() const override { return ROOT_WINDOW_CLASS; }

    int run(int argc, char** argv) override {
        // The program ends at once, silently, when another copy holds its one-copy lock: say so.
        HANDLE lock = CreateMutexA(nullptr, FALSE, INSTANCE_MUTEX_NAME);
        // The error code must be read right after CreateMutexA, before another call can change it.
        const bool held = lock && GetLastError() == ERROR_ALREADY_EXISTS;
        // The handle is closed before WinMain starts, or the program would find its lock taken by
        // this very check.
        if (lock) CloseHandle(lock);
        if (held) {
            g_failure = "a running copy of the program holds its one-copy lock " +
                        platform_mutex_lock_path(INSTANCE_MUTEX_NAME) +
                        "; a probe run needs a runtime folder (XDG_RUNTIME_DIR) no running copy uses";
            return 1;
        }
        std::string line;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (!line.empty()) line += ' ';
            // Words starting with a dash stay bare and others are quoted, so -x and my file.mox
            // become -x "my file.mox" and a path with blanks stays one argument.
            line += !a.empty() && a[0] == '-' ? a : '"' + a + '"';
        }
        return WinMain(platform_instance(), nullptr, line.data(), SW_SHOW);
    }

    bool dump(const std::string& path, std::string* error) override {
        std::string j = shell_state_json();
        FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(j.data(), 1, j.size(), f) == j.size();
        // Buffered data may reach the disk only on closing, so a failed fclose counts as a failed
        // write. It stands first in the condition so that the file is closed even after a short
        // write.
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

    bool stack_bytes(const std::string& path, std::string* error) override {
        const mox_file* doc = g_core.document;
        if (!doc || !doc->is_open || !doc->has_layers()) {
            *error = "no document with layers";
            return false;
        }
        const std::string bytes = stack_of(doc);
        FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f) ok = std::fclose(f) == 0 && ok;
        if (!ok) *error = "cannot write " + path;
        return ok;
    }

    bool open_dialog(const std::string& request, std::string* error) override {
        HWND root = FindWindowA(ROOT_WINDOW_CLASS, nullptr);
        if (!root) {
            *error = "open-dialog: the program has no window yet";
            return false;
        }
        // Stored before the timer is set. True means only that the dialog was asked for; if it
        // then fails to open, failure() tells.
        g_dialog_request = request;
        SetTimer(root, dialog_timer, 0, open_requested_dialog);
        return true;
    }

    // The script parser refuses negative times for all three waits; the cast to DWORD here would
    // turn -1 into 4294967295 ms.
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

    bool wait_download(int ms, std::string* error) override {
        if (settle_address_download(static_cast<DWORD>(ms))) return true;
        *error = "wait-download: the download did not end within " + std::to_string(ms) + " ms";
        return false;
    }

    bool pretend_online(std::string*) override {
        // Only sets the program's flag; no connection is made, so this cannot fail.
        g_params.internet_connected = 1;
        return true;
    }

    std::string failure() const override { return g_failure; }
};

} // namespace

std::unique_ptr<probe_target> make_program_target() { return std::make_unique<program_target>(); }

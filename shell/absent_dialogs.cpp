// Stands in for the dialogs' library while it is not part of the build. The splash is its
// waiting thread alone (no window), so start-up keeps its timing; the temporary folder is
// emptied as the file dialogs' set-up does it; every dialog answers as one the user cancelled,
// and the message box, which cannot be shown, answers Cancel: no question is answered for the
// user in a way that could lose work. An answer queued for the next modal dialog (moxprobe's
// "answer-dialog", the tests) is taken as the real box would take it: OK (1) or Yes is yes,
// Cancel (2) or No is no.
#include "framework/app_system.h"
#include "platform/backends/backend.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_filedialog.h"
#include "platform/system/win_thread.h"
#include "platform/system/win_time.h"
#include "shell/app_environment.h"
#include "shell/services_dialogs.h"

namespace {

HANDLE g_splash_event = nullptr;
app_thread* g_splash_thread = nullptr;
DWORD g_splash_start = 0;

DWORD splash_wait(void* event) {
    while (WaitForSingleObject(static_cast<HANDLE>(event), 100) != WAIT_OBJECT_0) {
    }
    return 0;
}

} // namespace

int start_splash() {
    if (g_splash_thread) return 1;
    g_splash_start = GetTickCount();
    g_splash_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_splash_thread = new app_thread;
    DWORD id = 0;
    g_splash_thread->handle = g_splash_event ? CreateThread(nullptr, 0, splash_wait, g_splash_event, 0, &id) : nullptr;
    if (!g_splash_thread->handle) {
        stop_splash();
        return 0;
    }
    g_splash_thread->id = id;
    copy_bounded(g_splash_thread->thread_name, sizeof g_splash_thread->thread_name, "thread_logo");
    return 1;
}

void stop_splash() {
    if (!g_splash_thread) return;
    if (g_splash_thread->handle) {
        DWORD shown = GetTickCount() - g_splash_start;
        if (shown < 1500) Sleep(1500 - shown);
        SetEvent(g_splash_event);
        WaitForSingleObject(g_splash_thread->handle, INFINITE);
        CloseHandle(g_splash_thread->handle);
    }
    delete g_splash_thread;
    g_splash_thread = nullptr;
    if (g_splash_event) CloseHandle(g_splash_event);
    g_splash_event = nullptr;
    g_splash_start = 0;
}

void init_file_dialog_folders() { delete_temporary_files(); }
void free_dialog_skin_cache() {}
int find_wavein_device() { return -1; }

int show_message_box(const char* text, HWND, int) {
    if (!text || !text[0]) return 0;
    int answer = 0;
    if (!platform_take_dialog_answer(&answer)) return MESSAGE_BOX_CANCEL;
    if (answer == IDOK || answer == IDYES) return 1;
    if (answer == IDCANCEL || answer == IDNO) return 0;
    return MESSAGE_BOX_CANCEL;
}
int show_new_dialog(canvas_size_record*, HWND) { return 0; }
int show_internet_dialog(HWND, char*) { return 0; }
int show_mail_dialog(HWND, const char*) { return 0; }
int show_about_dialog(HWND) { return 0; }
int show_audiorec_dialog(HWND) { return 0; }
int show_movie_dialog(movie_options*, HWND) { return 0; }
int show_color_dialog(colour_dialog_record*, HWND) { return 0; }
int show_layername_dialog(char*, HWND) { return 0; }
// The choice keeps the entry the caller filled in: the list's own.
int show_pentype_dialog(pen_type_choice*, HWND) { return 0; }
HWND open_print_window(HWND) { return nullptr; }
void close_print_window(HWND) {}
int print_window_continue() { return 1; }
int print_picture(const dib*, HWND) { return 0; }

int choose_document_to_open(char*, HWND) { return 0; }
int choose_save_as(char*, HWND) { return 0; }
int choose_document_to_save(char*, HWND) { return 0; }
int choose_movie_to_save(char*, HWND) { return 0; }
int choose_image_to_export(char*, HWND) { return 0; }
// The macro panel's boxes are the platform's plain file boxes until the dialogs' own arrive:
// the user still chooses (or cancels) every file.
namespace {
int choose_macro(char* path, HWND owner, bool save) {
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = "MXM(*.mxm)\0*.mxm\0";
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = 512;
    request.lpstrDefExt = "mxm";
    request.Flags = save ? OFN_HIDEREADONLY : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    return (save ? GetSaveFileNameA(&request) : GetOpenFileNameA(&request)) ? 1 : 0;
}
} // namespace
int choose_macro_to_open(char* path, HWND owner) { return path ? choose_macro(path, owner, false) : 0; }
int choose_macro_to_save(char* path, HWND owner) { return path ? choose_macro(path, owner, true) : 0; }
dib* pick_image(HWND, dib** alpha) {
    if (alpha) *alpha = nullptr;
    return nullptr;
}

mox_ad::mox_ad() = default;
mox_ad::~mox_ad() = default;
int mox_ad::is_enabled() { return 1; }
void mox_ad::load_current() {}
void mox_ad::restart() { paused = 0; }

/*
 * Takes the program from its command line to the message loop and back out again. WinMain first
 * lets parse_command_line settle the runs that end early, such as a switch or a document handed to
 * a running copy. Otherwise start_instance takes the mutex, registers the window class, sets up
 * the environment and the core objects and creates the root window, in that order. The document
 * path travels through WinMain's buffer into env_init, while a path that is too long leaves only a
 * flag to be collected later.
 */
#include "shell/startup/shell_entry.h"

#include "adapters/device/mm_device.h"
#include "framework/app_list.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "platform/backends/backend.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_error.h"
#include "platform/system/win_file.h"
#include "platform/system/win_sync.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/startup/desktop_file_types.h"
#include "shell/startup/env_init.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Open from start_instance until WinMain ends or a later start-up stage fails. The mutex is never
// owned: its mere existence is what a second copy detects.
HANDLE g_instance_mutex = nullptr;
// The command line named an existing file by a path too long to open (told once main mode
// starts).
bool g_command_path_too_long = false;

// One word of a Windows-style command line: quoted words may hold blanks.
struct command_word {
    std::string text;
    // Set when the word began with a quote. has_switch passes over such words, so a quoted
    // "-close" is not taken for a switch.
    bool quoted;
};

// Walks the line once, one word per turn; a null line gives an empty list. The line -check "C:\a
// b.mox" gives -check unquoted and C:\a b.mox quoted. A quote inside an unquoted word is kept as
// an ordinary character.
std::vector<command_word> split_command_line(const char* line) {
    std::vector<command_word> words;
    const char* p = line ? line : "";
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        // Blanks at the end of the line would otherwise add an empty word.
        if (!*p) break;
        command_word word{"", *p == '"'};
        if (word.quoted) {
            ++p;
            while (*p && *p != '"') word.text += *p++;
            // A quoted word without a closing quote runs to the end of the line, where there is
            // nothing to step over.
            if (*p == '"') ++p;
        } else {
            while (*p && *p != ' ' && *p != '\t') word.text += *p++;
        }
        words.push_back(word);
    }
    return words;
}

// Compares the whole word, case included: neither "-Check" nor "-checks" matches "-check".
bool has_switch(const std::vector<command_word>& words, const char* name) {
    for (const command_word& w : words) {
        if (!w.quoted && w.text == name) return true;
    }
    return false;
}

} // namespace

// Searches the raw line instead of the split words, because split_command_line ends a quoted word
// at the first quote it meets, and a file name here may contain one.
int hand_over_document(const char* command_line, char* remembered_path) {
    if (!command_line) return 0;
    const char* open_quote = std::strchr(command_line, '"');
    if (!open_quote) return 0;
    // The quoted argument ends at a quote that ends the word: file names here may hold quotes
    // themselves, and a path cut at one of them would name another file.
    const char* close_quote = open_quote + 1;
    // For "a"b.mox" the second quote is followed by b and is passed over; the third is followed by
    // the end of the line and closes the path, giving a"b.mox.
    while ((close_quote = std::strchr(close_quote, '"')) &&
           !(close_quote[1] == 0 || close_quote[1] == ' ' || close_quote[1] == '\t'))
        ++close_quote;
    if (!close_quote) return 0;
    const std::string path(open_quote + 1, static_cast<size_t>(close_quote - open_quote - 1));
    if (path.empty() || !file_exists(path.c_str())) return 0;
    // A path that does not fit is never cut into another path: the copy that receives it tells
    // the user it is too long instead of opening anything.
    const bool too_long = path.size() >= SHELL_PATH_SIZE;
    HWND running = FindWindowA(ROOT_WINDOW_CLASS, nullptr);
    if (!running) {
        if (too_long)
            g_command_path_too_long = true;
        else if (remembered_path)
            copy_bounded(remembered_path, SHELL_PATH_SIZE, path.c_str());
        return 0;
    }
    // ".mox=<path>": a path too long for the text is sent cut, which still reads as too long.
    std::string text = std::string(".mox=") + path;
    // One byte is kept for the terminating zero, so what is sent never exceeds HAND_OVER_SIZE
    // bytes with the zero counted.
    if (text.size() >= HAND_OVER_SIZE) text.resize(HAND_OVER_SIZE - 1);
    COPYDATASTRUCT data{0, static_cast<DWORD>(text.size() + 1), text.data()};
    // This must be sent, not posted: SendMessageA returns only after the receiver has handled the
    // message, so text stays alive while the other copy reads it.
    SendMessageA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return 1;
}

// Reads and clears the flag together, so a second call answers 0 and the user is told only once.
int take_command_path_too_long() {
    const int was = g_command_path_too_long ? 1 : 0;
    g_command_path_too_long = false;
    return was;
}

int parse_command_line(const char* command_line, int* exit_code, HINSTANCE instance, char* remembered_path) {
    // Both outputs are set before any return, so each early end leaves an empty path and exit code
    // 0 unless "-check" changes it.
    if (remembered_path) remembered_path[0] = 0;
    if (exit_code) *exit_code = 0;
    if (!command_line || !command_line[0]) return 1;
    std::vector<command_word> words = split_command_line(command_line);
    if (has_switch(words, "-install")) {
        register_document_types(instance);
        return 0;
    }
    if (has_switch(words, "-uninstall")) {
        unregister_document_types();
        return 0;
    }
    if (has_switch(words, "-check")) {
        if (exit_code) *exit_code = FindWindowA(ROOT_WINDOW_CLASS, nullptr) ? 1 : 0;
        return 0;
    }
    if (has_switch(words, "-close")) {
        // Sent with wparam 1, whereas the strip's close button posts WM_CLOSE with 0, so the
        // window procedure can tell the two apart.
        if (HWND running = FindWindowA(ROOT_WINDOW_CLASS, nullptr)) SendMessageA(running, WM_CLOSE, 1, 0);
        return 0;
    }
    return hand_over_document(command_line, remembered_path) ? 0 : 1;
}

void register_document_types(HINSTANCE) {
    char program[1024] = {};
    DWORD length = GetModuleFileNameA(nullptr, program, 1023);
    // The call returns 0 on failure and the given size, 1023, when the path was cut. Neither may
    // be registered as the program's path.
    if (!length || length >= 1023) return;
    app_filename split(program);
    char icon[1024];
    // The folder is joined directly to the file name, so split.folder has to end with its
    // separator.
    format_bounded(icon, sizeof icon, "%sfile.ico", {split.folder});
    register_file_type(icon[0] ? icon : nullptr, ".mox", "Mox.Image", program);
    format_bounded(icon, sizeof icon, "%smacro.ico", {split.folder});
    register_file_type(icon[0] ? icon : nullptr, ".mxm", "Mxm.Image", nullptr);
    char stock_tree[1024];
    find_cd_base(split.folder, stock_tree, sizeof stock_tree);
    install_desktop_file_types(program, stock_tree);
}

// The names and extensions must stay the same pairs that register_document_types uses; a type
// added there needs its counterpart here.
void unregister_document_types() {
    unregister_file_type("Mox.Image", ".mox");
    unregister_file_type("Mxm.Image", ".mxm");
    uninstall_desktop_file_types();
}

// Centres the wanted size on the screen and puts the border outside it. On a 1920 by 1080 screen
// with a wanted size of 1280 by 800 and a border of 1, x is 320 and y is 140, and the result is
// 319, 139, 1282, 802.
DWORD root_window_rect(RECT* out) {
    int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    int width = screen_w, height = screen_h;
    if (!g_env.full_screen) {
        width = g_env.window_width < screen_w ? g_env.window_width : screen_w;
        height = g_env.window_height < screen_h ? g_env.window_height : screen_h;
    }
    int x = (screen_w - width) / 2, y = (screen_h - height) / 2;
    int border_w = GetSystemMetrics(SM_CXBORDER), border_h = GetSystemMetrics(SM_CYBORDER);
    // Without room for the border at the left or top, as in full screen where x and y are 0, the
    // window gets none and keeps its full size for the client area.
    if (x < border_w || y < border_h) {
        if (out) *out = RECT{x, y, width, height};
        return WS_POPUP | WS_VISIBLE;
    }
    if (out) *out = RECT{x - border_w, y - border_h, width + 2 * border_w, height + 2 * border_h};
    return WS_POPUP | WS_VISIBLE | WS_BORDER;
}

namespace {

// Frames of other windows are ignored, as are frames that arrive before main_hwnd is set.
void note_first_frame(HWND window, int width, int height) {
    if (window && window == g_env.main_hwnd) developer_log("frame", "main", width, height);
}

} // namespace

int create_root_window() {
    // Set before the window exists, because ShowWindow and UpdateWindow below can already bring
    // its first paint.
    platform_observe_first_frames(note_first_frame);
    RECT r{};
    DWORD style = root_window_rect(&r);
    // The rectangle's right and bottom hold a width and a height here, which is what
    // CreateWindowExA expects.
    HWND window = CreateWindowExA(0, ROOT_WINDOW_CLASS, g_env.title, style, r.left, r.top, r.right, r.bottom, nullptr,
                                  nullptr, g_env.instance, nullptr);
    if (!window) {
        // The core objects and the environment are freed here, so start_instance must not free
        // them again when this fails; it only releases the class and the mutex.
        app_shutdown();
        env_free();
        return 0;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return 1;
}

// Returning 0 has two meanings. With *start_failed at 0 another copy already runs and WinMain ends
// with exit code 0; with 1 a stage failed and the exit code is 1.
int start_instance(HINSTANCE instance, const char* remembered_path, int* start_failed) {
    if (start_failed) *start_failed = 0;
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "mox: %s\n", why);
        if (start_failed) *start_failed = 1;
        return 0;
    };
    // CreateMutexA also gives a valid handle when the mutex already exists, and only the last
    // error shows the difference. It is cleared first so that an older code cannot be misread.
    SetLastError(0);
    g_instance_mutex = CreateMutexA(nullptr, FALSE, INSTANCE_MUTEX_NAME);
    if (!g_instance_mutex) return fail("cannot take the instance lock");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(g_instance_mutex);
        g_instance_mutex = nullptr;
        return 0;
    }
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = main_wnd_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "ICON");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // With a null brush Windows does not erase the background, so the window's own painting has to
    // cover it.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = ROOT_WINDOW_CLASS;
    RegisterClassA(&wc);
    // Undoes only the class and the mutex; the environment and the core objects have their own
    // calls, env_free and app_shutdown.
    auto release = [&]() {
        UnregisterClassA(ROOT_WINDOW_CLASS, instance);
        CloseHandle(g_instance_mutex);
        g_instance_mutex = nullptr;
    };
    if (!env_init(instance, remembered_path)) {
        release();
        return fail("cannot set up: the install tree cannot be made or no language file is installed");
    }
    if (!app_startup()) {
        env_free();
        release();
        // A skin file that neither the user's tree nor the stock tree gives is named.
        const std::string skin = last_skin_failure()[0] ? native_path(last_skin_failure()) : "";
        if (!skin.empty())
            return fail(("cannot create the program's objects: the skin file " + skin + " cannot be read").c_str());
        return fail("cannot create the program's objects");
    }
    if (!create_root_window()) {
        release();
        return fail("cannot create the main window");
    }
    return 1;
}

int WinMain(HINSTANCE instance, HINSTANCE, char* command_line, int) {
    int exit_code = 0;
    char remembered[SHELL_PATH_SIZE] = {};
    if (!parse_command_line(command_line, &exit_code, instance, remembered)) return exit_code;
    int failed = 0;
    if (!start_instance(instance, remembered, &failed)) return failed ? 1 : 0;

    MSG msg{};
    while (true) {
        // The message is only peeked at and left in the queue, so GetMessageA below finds it
        // waiting. GetMessageA returns 0 for WM_QUIT, which ends the loop.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            WaitMessage();
            continue;
        }
        if (!GetMessageA(&msg, nullptr, 0, 0)) break;
        // During a scan the scanner sees each message first. When it reports a result,
        // scan_finished runs and the message is not dispatched to a window.
        if (g_core.running && g_env.scanning) {
            if (TWScannerProcess(&g_env.scanner, &msg)) {
                scan_finished();
                continue;
            }
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    app_shutdown();
    env_free();
    UnregisterClassA(ROOT_WINDOW_CLASS, instance);
    if (g_instance_mutex) CloseHandle(g_instance_mutex);
    g_instance_mutex = nullptr;
    return 0;
}

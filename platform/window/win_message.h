#pragma once
#include "platform/win_types.h"

// Messages, the message queue and timers. One UI thread owns every window; PostMessage may be
// called from any thread, everything else only from the UI thread.
//
// Order in which GetMessage and PeekMessage hand out messages, as the program relies on it:
//   1. posted messages (PostMessage), oldest first;
//   2. input (mouse, keyboard, characters), in the order it happened;
//   3. WM_QUIT, once PostQuitMessage was called and nothing above waits;
//   4. WM_PAINT for a window with an invalid area, only when nothing above waits (parents
//      before their children); invalid areas accumulate until the window paints;
//   5. WM_TIMER for a due timer. A timer is due once its period has passed since it last fired;
//      when it fires, its next period starts then, so a late timer fires once, not once per
//      missed period.

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_GESTURE = 0x0119;
constexpr UINT WM_GESTURENOTIFY = 0x011A;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_TOUCH = 0x0240;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_USER = 0x0400;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// WM_ACTIVATE's wParam.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_SIZE's wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Hit-test code carried by WM_SETCURSOR.
constexpr LPARAM HTCLIENT = 1;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    // The characters a key press produces, handed to TranslateMessage (layer-private).
    char platform_text[16];
};

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    void* lpData;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// 0 for WM_QUIT, else nonzero. A null window takes messages of every window.
BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Returns when something arrives for the queue (input, a posted message, a due timer, paint).
BOOL WaitMessage();
// Posts the characters that a key press produces as WM_CHAR messages, one per UTF-8 byte.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
DWORD GetMessageTime();

// Window timers. A null procedure posts WM_TIMER to the window (wParam the id, lParam 0); a
// second SetTimer with the same window and id replaces the first.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// Called by DispatchMessageA with every message before its window procedure; a nonzero result
// means the hook handled it and the procedure is not called. One hook at a time; null removes it.
using platform_dispatch_hook = BOOL (*)(MSG* msg);
void platform_set_dispatch_hook(platform_dispatch_hook hook);

// The other side of the single-instance hand-over: any thread may call it with the bytes a
// second copy sent. The bytes are copied; on the UI thread the first live top-level window of
// the named class then receives WM_COPYDATA (sent, not posted) with them, dwData as given.
// Nothing happens when no such window exists by then.
void platform_post_copy_data(const char* class_name, ULONG_PTR data_id, const void* bytes, DWORD size);
// The same for WM_COPYDATA or WM_CLOSE with a wParam, waiting up to timeout_ms for the window
// procedure's result (0 when none came in time or no such window exists).
LRESULT platform_send_from_thread(const char* class_name, UINT message, WPARAM wparam, ULONG_PTR tag, const void* bytes,
                                  DWORD size, DWORD timeout_ms);

// Hand-over between copies of the program. When enabled (the program's start enables it),
// the first top-level window without an owner that is not a dialog listens, under its class
// name, for messages from a second copy, which arrive as WM_COPYDATA or WM_CLOSE sent to it;
// and FindWindowA for a class no local window has finds another copy's window of that class,
// to which SendMessageA sends WM_COPYDATA and WM_CLOSE.
void platform_enable_hand_over(bool enable);

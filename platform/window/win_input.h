#pragma once
#include "platform/win_types.h"

// Keyboard state, the pointer and its cursor, dropped files, screen metrics, and the pen and
// touch samples that the backends keep for the tablet and gesture providers.

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own codes.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F13 = 0x7C;
constexpr int VK_F14 = 0x7D;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA; // ; :
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;   // / ?
constexpr int VK_OEM_3 = 0xC0;   // ` ~
constexpr int VK_OEM_4 = 0xDB;   // [ {
constexpr int VK_OEM_5 = 0xDC;   // \ |
constexpr int VK_OEM_6 = 0xDD;   // ] }
constexpr int VK_OEM_7 = 0xDE;   // ' "
constexpr int VK_OEM_8 = 0xDF;   // ! beside the right Shift on French keyboards
constexpr int VK_OEM_102 = 0xE2; // < > beside the left Shift on ISO keyboards

// Button and modifier flags in the wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr int WHEEL_DELTA = 120;

// State of a key as of the last input message taken from the queue: the high bit (a negative
// result) while it is down, the low bit toggled on each press (Caps Lock and the like).
SHORT GetKeyState(int vk);
// State of a key now, whatever the queue holds.
SHORT GetAsyncKeyState(int vk);

// Mouse capture: while a window holds it, pointer input goes to it wherever the pointer is. The
// layer also captures implicitly from a press until the last button is released.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

UINT GetDoubleClickTime();

// The pointer in screen coordinates. SetCursorPos moves it (within any confinement), and the
// window under it receives a WM_MOUSEMOVE.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Confines the pointer to the rectangle (screen coordinates); null frees it.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);

// Cursor shapes. LoadCursorA with a null instance gives the system cursors below; ShowCursor
// keeps the display count and shows the cursor while it is 0 or more.
#define IDC_ARROW reinterpret_cast<const char*>(32512)
#define IDC_IBEAM reinterpret_cast<const char*>(32513)
#define IDC_WAIT reinterpret_cast<const char*>(32514)
#define IDC_CROSS reinterpret_cast<const char*>(32515)
#define IDC_SIZEALL reinterpret_cast<const char*>(32646)
#define IDC_HAND reinterpret_cast<const char*>(32649)
#define IDI_APPLICATION reinterpret_cast<const char*>(32512)
#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(id) reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<WORD>(id)))
#endif
inline bool IS_INTRESOURCE(const char* name) { return reinterpret_cast<uintptr_t>(name) >> 16 == 0; }

HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);

// The caret of the focused window; the input method places its candidate window at it.
BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL SetCaretPos(int x, int y);
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
BOOL DestroyCaret();

// Dropped files: a window receives WM_DROPFILES (wParam the drop) only after DragAcceptFiles.
void DragAcceptFiles(HWND window, BOOL accept);
// With index 0xFFFFFFFF the number of files; otherwise copies the path (cut to size - 1 bytes on
// a character boundary) and returns its length, or with a null buffer returns the length needed.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_DIGITIZER = 94;
constexpr int SM_MAXIMUMTOUCHES = 95;

int GetSystemMetrics(int index);

BOOL MessageBeep(UINT type);

// Keyboard layouts. The headless backend has one; the GTK backend lists the X keyboard groups.
using HKL = void*;
int GetKeyboardLayoutList(int count, HKL* layouts);
HKL GetKeyboardLayout(DWORD thread_id);
HKL ActivateKeyboardLayout(HKL layout, UINT flags);

// Pen samples, for the tablet provider. The backends record every pointer event of a pen or an
// eraser (GTK: the device's pressure axis and tool type; headless: the script's pen command).
struct platform_pen_sample {
    LONG x, y;      // screen coordinates
    float pressure; // 0..1
    bool eraser;    // the eraser end touches
    bool down;      // touching the surface
    DWORD time;     // tick count
};
// Whether a pen device is known (one was seen, or the backend found one when it started), and
// its name (empty when none).
bool platform_pen_present(char* name, size_t size);
// The latest sample; false when no pen was ever seen.
bool platform_pen_latest(platform_pen_sample* sample);
// Takes up to count samples, oldest first, out of the queue (the queue keeps the newest 256).
size_t platform_pen_take(platform_pen_sample* samples, size_t count);

// Touch points, for the gesture provider: the live sequences (GTK: touch events; headless: the
// script's touch command). The listener, when set, runs on the UI thread after each change with
// the top-level window under the touch.
struct platform_touch_point {
    DWORD id;
    LONG x, y; // screen coordinates
    int phase; // 0 down, 1 move, 2 up (an up point is reported once, then dropped)
};
size_t platform_touch_points(platform_touch_point* points, size_t count);
using platform_touch_listener = void (*)(HWND window, const platform_touch_point& changed);
void platform_set_touch_listener(platform_touch_listener listener);
// How many touch points the screen takes (0 without a touch screen; gives SM_DIGITIZER and
// SM_MAXIMUMTOUCHES). The backend sets it.
int platform_touch_capacity();
void platform_set_touch_capacity(int points);

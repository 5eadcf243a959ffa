#pragma once
#include <cstddef>
#include <cstdint>

// The Win32-shaped types the program is written against. Values that cross files or rely on
// 32-bit arithmetic keep Windows' widths; message parameters and handles are pointer-wide.

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using BOOL = int32_t;
using COLORREF = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using ATOM = uint16_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handles are distinct pointer types, so the compiler catches a bitmap passed for a font. GDI
// objects share a base so that they convert to HGDIOBJ as Windows code expects.
struct platform_window;
struct platform_module;
struct platform_dc;
struct platform_gdi_object {
    virtual ~platform_gdi_object() = default;
};
struct platform_bitmap;
struct platform_font;
struct platform_pen;
struct platform_brush;
struct platform_cursor;
struct platform_icon;
struct platform_menu;
struct platform_drop;
using HWND = platform_window*;
using HDC = platform_dc*;
using HGDIOBJ = platform_gdi_object*;
using HBITMAP = platform_bitmap*;
using HFONT = platform_font*;
using HPEN = platform_pen*;
using HBRUSH = platform_brush*;
using HCURSOR = platform_cursor*;
using HICON = platform_icon*;
using HMENU = platform_menu*;
using HDROP = platform_drop*;

// Kernel objects (events, threads, mutexes, downloads) are opaque handles; null is "none".
using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// A loaded module (the program itself or a shared library); an instance is the same thing.
using HMODULE = platform_module*;
using HINSTANCE = HMODULE;

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(
        static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFF) | (static_cast<uint32_t>(high) << 16)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>((static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}
// Signed halves of a mouse position (negative while the pointer is left of or above a window).
constexpr int GET_X_LPARAM(LPARAM v) { return static_cast<SHORT>(v & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM v) { return static_cast<SHORT>((v >> 16) & 0xFFFF); }

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

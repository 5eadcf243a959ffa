#pragma once
#include "platform/win_types.h"

// The tablet interface that the built-in "WINTAB32.DLL" provider offers over the backends' pen
// samples (GTK: a pen or eraser device's pressure axis; headless: the script's pen command).
// The device adapter binds these entry points by name through LoadLibraryA/GetProcAddress, as
// it would bind a tablet driver, and reads the records below. Without a pen device the provider
// says the tablet interface is absent (WTInfoA(0, 0, null) gives 0).

// Information categories and indices of WTInfoA.
constexpr UINT WTI_INTERFACE = 1;
constexpr UINT IFC_NDEVICES = 4;    // UINT: number of devices
constexpr UINT WTI_DEFSYSCTX = 4;   // wintab_context: the default system context
constexpr UINT WTI_DEVICES = 100;   // + device number
constexpr UINT DVC_NAME = 1;        // text, at most WINTAB_NAME_MAX bytes with its NUL
constexpr UINT DVC_NPRESSURE = 15;  // wintab_axis: the normal-pressure axis
constexpr UINT WTI_CURSORS = 200;   // + cursor number
constexpr UINT CSR_NAME = 1;        // text
constexpr UINT CSR_BUTTONMAP = 7;   // 32 bytes: logical button of each physical button
constexpr UINT CSR_NPBUTTON = 9;    // BYTE: the physical button that pressure belongs to
constexpr UINT CSR_NPBTNMARKS = 10; // two UINTs: release and press marks of that button

// Packet fields. A packet holds the fields its context asks for, in this bit order, each one
// 32 bits wide.
constexpr DWORD PK_STATUS = 0x0002;
constexpr DWORD PK_TIME = 0x0004;
constexpr DWORD PK_CURSOR = 0x0020;  // cursor number
constexpr DWORD PK_BUTTONS = 0x0040; // bit 0: the tip touches
constexpr DWORD PK_X = 0x0080;
constexpr DWORD PK_Y = 0x0100;
constexpr DWORD PK_NORMAL_PRESSURE = 0x0400; // on the device's normal-pressure axis

// Cursor numbers the provider reports: the pen's tip and its eraser end.
constexpr UINT WINTAB_CURSOR_PEN = 0;
constexpr UINT WINTAB_CURSOR_ERASER = 1;
constexpr size_t WINTAB_NAME_MAX = 256;

struct wintab_axis {
    LONG minimum;
    LONG maximum;
    UINT units;
    DWORD resolution;
};

// A tablet context: which packet fields to deliver and how tablet positions map to output
// coordinates. Output x = out_origin_x + screen x * out_extent_x / screen width; a negative
// y extent gives y growing downward (screen rows), a positive one y growing upward.
struct wintab_context {
    char name[40];
    UINT device;
    UINT options;
    DWORD packet_data; // PK_* fields delivered
    DWORD packet_mode; // fields reported relative (always treated as absolute here)
    DWORD move_mask;
    DWORD button_down_mask;
    DWORD button_up_mask;
    LONG in_extent_x; // the tablet's own resolution (the screen size here)
    LONG in_extent_y;
    LONG out_origin_x;
    LONG out_origin_y;
    LONG out_extent_x;
    LONG out_extent_y;
};

using HCTX = void*;

// The entry points, as the adapter calls them.
using wt_info_fn = UINT (*)(UINT category, UINT index, void* out);
using wt_open_fn = HCTX (*)(HWND window, wintab_context* context, BOOL enable);
using wt_get_fn = BOOL (*)(HCTX context, wintab_context* out);
using wt_queue_size_set_fn = BOOL (*)(HCTX context, int size);
using wt_close_fn = BOOL (*)(HCTX context);
using wt_packets_get_fn = int (*)(HCTX context, int max_packets, void* packets);
using wt_overlap_fn = BOOL (*)(HCTX context, BOOL to_top);

// Registers the provider under "WINTAB32.DLL" (the backends do it when they start).
void platform_wintab_register();

#pragma once
#include "platform/win_types.h"
#include "platform/window/win_message.h"

#include <cstdint>

// The exports of mm_device that the main program calls, both halves of the library: the pen
// tablet (Wintab) and the scanner (TWAIN). The tablet and scanner records belong to the caller
// (the main program keeps them in its environment record and zeroes them before use); the
// adapter fills them and owns only the tablet's packet buffer inside them. Every call runs on
// the caller's thread, which must be the thread that owns the attached window.

// The library is built with its own names hidden; these are its interface.
#pragma GCC visibility push(default)
extern "C" {

// One buffered pen position: client coordinates of the attached window and a pressure
// 0.001..1.
struct wacom_packet {
    int32_t x;
    int32_t y;
    float pressure;
};

constexpr int WACOM_PACKETS = 32;

struct wacom_tablet {
    void* context;    // the tablet context, null while none is open
    int32_t origin_x; // screen position subtracted from packet positions
    int32_t origin_y;
    float pressure;         // of the last packet read on a press, 1.0 when none gave one
    uint32_t cursor;        // cursor number of the latest packet
    uint32_t loaded_cursor; // cursor whose data below was read last
    uint32_t pressure_button;
    uint32_t release_mark;
    uint32_t mark_span;
    uint32_t pressure_minimum;
    uint32_t pressure_span;
    uint32_t packet_count; // packets stored by the last WacomTableInfoWhenMove, 0..32
    wacom_packet* packets; // WACOM_PACKETS entries while attached
};

// Binds the tablet interface ("WINTAB32.DLL"); 1 when it is present, else it is unloaded: 0.
int WacomTabletInit();
// Unloads it: the unload's result, 0 when it was not loaded.
int WacomTabletQuit();
int WacomTabletInUse();
// The name of tablet device 0 into name (512 bytes, emptied first); 1 when not empty.
int WacomTabletDeviceName(char* name);
// Opens a context for the window, whose client origin is at (origin_x, origin_y) on the screen;
// packets then arrive in its client coordinates. 1 on success; the record stays zeroed otherwise.
int WacomTabletAttach(wacom_tablet* tablet, HWND window, int origin_x, int origin_y);
// Frees the packet buffer, closes the context and zeroes the record (when the interface is bound).
int WacomTabletUnAttach(wacom_tablet* tablet);
// At a pen press: drains the queue; pressure = the last packet's; 1 when a packet was read.
int WacomTableInfoWhenPress(wacom_tablet* tablet);
// At a pen move: the queue's packets with the tip down (at most 32) into the buffer; 1 when any.
int WacomTableInfoWhenMove(wacom_tablet* tablet);
// 1 when the current cursor is the eraser end.
int WacomTableIsRubber(wacom_tablet* tablet);
// Drains the queue, dropping the packets.
int WacomTableRemoveEvent(wacom_tablet* tablet);
// Brings the context to the top of the overlap order (1) or sends it to the bottom (0).
int WacomTabletFocus(wacom_tablet* tablet, int on);
// Re-reads the current cursor's data after the interface reported a change.
int WacomTabletInfoChanged(wacom_tablet* tablet);

// The scanner record, filled by the adapter. The caller reads only the image handle that a
// completed transfer leaves in it.
struct tw_scanner {
    void* manager_entry;
    HMODULE manager_library;
    HWND parent;
    uint8_t application_identity[156];
    uint8_t source_identity[156];
    int32_t manager_open;
    int32_t source_open;
    HANDLE image; // packed bitmap in global memory, 0 until a transfer completes
};

// 1 when the source manager ("twain_32.dll") can be loaded; nothing else happens.
int TWScannerIsSupport();
// Zeroes the record, loads and opens the manager, lets the user choose a source and enables it
// for one picture (with the source's own dialog when show_ui is 1): 1 then. On any failure the
// record is cleared and the manager released: 0.
int TWScannerStart(tw_scanner* scanner, HWND parent, int show_ui);
// Offers a message of the caller's loop to the open source: 1 when it was the source's and
// ended the scan (a picture arrived in the record, or the source asked to close), 0 when the
// caller dispatches it as usual.
int TWScannerProcess(tw_scanner* scanner, MSG* message);
// Closes the source and the manager, releases the library and zeroes the record. The caller
// takes the image handle out first: it is not freed here.
int TWScannerEnd(tw_scanner* scanner);

} // extern "C"
#pragma GCC visibility pop

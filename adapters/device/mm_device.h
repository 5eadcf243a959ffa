#pragma once
#include "platform/win_types.h"

#include <cstdint>

// The exports of mm_device that the main program calls: the pen tablet (Wintab). The tablet
// record belongs to the caller (the main program keeps it in its environment record); the
// adapter fills it and owns only the packet buffer inside it. Every call runs on the caller's
// thread, which must be the thread that owns the attached window.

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
    void* context;            // the tablet context, null while none is open
    int32_t origin_x;         // screen position subtracted from packet positions
    int32_t origin_y;
    float pressure;           // of the last packet read on a press, 1.0 when none gave one
    uint32_t cursor;          // cursor number of the latest packet
    uint32_t loaded_cursor;   // cursor whose data below was read last
    uint32_t pressure_button;
    uint32_t release_mark;
    uint32_t mark_span;
    uint32_t pressure_minimum;
    uint32_t pressure_span;
    uint32_t packet_count;    // packets stored by the last WacomTableInfoWhenMove, 0..32
    wacom_packet* packets;    // WACOM_PACKETS entries while attached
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

} // extern "C"

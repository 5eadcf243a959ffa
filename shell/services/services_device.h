#pragma once
#include "platform/window/win_message.h"
#include "platform/win_types.h"

// What the shell needs of the device adapter library (mm_device): the tablet context and
// TWAIN scanning. The library fills these declarations; the two records live in the
// environment record (app_environment) and are zeroed by the shell before use.

extern "C" {

// One buffered pen position: client coordinates of the attached window and a pressure
// 0.001..1.
struct wacom_packet {
    int32_t x;
    int32_t y;
    float pressure;
};

// The tablet record, filled by the adapter (which owns only the packet buffer inside it).
struct wacom_tablet {
    void* context;             // the tablet context, null while none is open
    int32_t origin_x;          // screen position subtracted from packet positions
    int32_t origin_y;
    float pressure;            // of the last packet read on a press, 1.0 when none gave one
    uint32_t cursor;
    uint32_t loaded_cursor;
    uint32_t pressure_button;
    uint32_t release_mark;
    uint32_t mark_span;
    uint32_t pressure_minimum;
    uint32_t pressure_span;
    uint32_t packet_count;     // 0..32
    wacom_packet* packets;     // 32 packets while attached
};

// The scanner record, filled by the adapter. The shell reads only the image handle that a
// completed transfer leaves in it.
struct tw_scanner {
    void* manager_entry;
    HMODULE manager_library;
    HWND parent;
    uint8_t application_identity[156];
    uint8_t source_identity[156];
    int32_t manager_open;
    int32_t source_open;
    HANDLE image;              // packed bitmap in global memory, 0 until a transfer completes
};

int TWScannerIsSupport();
int TWScannerStart(tw_scanner* scanner, HWND parent, int show_ui);
int TWScannerProcess(tw_scanner* scanner, MSG* message);
int TWScannerEnd(tw_scanner* scanner);

int WacomTabletInit();
int WacomTabletQuit();
int WacomTabletInUse();
int WacomTabletDeviceName(char* name); // 512 bytes
int WacomTabletAttach(wacom_tablet* tablet, HWND window, int origin_x, int origin_y);
int WacomTabletUnAttach(wacom_tablet* tablet);
int WacomTableInfoWhenPress(wacom_tablet* tablet);
int WacomTableInfoWhenMove(wacom_tablet* tablet);
int WacomTableIsRubber(wacom_tablet* tablet);
int WacomTableRemoveEvent(wacom_tablet* tablet);
int WacomTabletFocus(wacom_tablet* tablet, int on);
int WacomTabletInfoChanged(wacom_tablet* tablet);

} // extern "C"

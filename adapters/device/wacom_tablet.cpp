// The pen-tablet half of mm_device: binds the tablet interface at run time, opens one context
// for the main window and turns its packets into pressure, buffered positions and the eraser
// state the painting engine reads.
#include "adapters/device/mm_device.h"
#include "platform/devices/win_wintab.h"
#include "platform/system/win_library.h"
#include "platform/window/win_input.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The packet layout this adapter asks for: cursor, buttons, x, y, normal pressure.
constexpr DWORD packet_fields = PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE; // 0x5E0
// The members must keep the order and sizes of the fields chosen in packet_fields, because
// WTPacketsGet writes straight into this struct. A field added to one has to be added to the other
// at the matching place.
struct packet {
    uint32_t cursor;
    uint32_t buttons;
    int32_t x;
    int32_t y;
    uint32_t normal_pressure;
};

constexpr float minimum_pressure = 0.001f;
constexpr int largest_queue = 1024;
// A drain never reads more than this many packets, so a queue that keeps filling cannot hold
// the caller.
constexpr int drain_limit = 4096;
constexpr size_t name_buffer = 512;
constexpr uint32_t no_cursor = 0xFFFFFFFFu;

// One binding serves all tablet records. WacomTabletInit clears it when an entry is missing, so
// later calls test the library alone before using the pointers.
struct wintab_module {
    HMODULE library = nullptr;
    wt_info_fn info = nullptr;
    wt_get_fn get = nullptr;
    wt_open_fn open = nullptr;
    wt_queue_size_set_fn queue_size_set = nullptr;
    wt_close_fn close = nullptr;
    wt_packets_get_fn packets_get = nullptr;
    wt_overlap_fn overlap = nullptr;
};

wintab_module g_wintab;

template <typename F> bool bind(F* out, const char* name) {
    *out = reinterpret_cast<F>(GetProcAddress(g_wintab.library, name));
    return *out != nullptr;
}

bool attached(const wacom_tablet* tablet) { return g_wintab.library && tablet && tablet->context; }

// Works on tablet->cursor, so that field must be set first. A pressure range or mark query that
// returns 0 leaves the earlier values in the record.
void read_cursor_info(wacom_tablet* tablet) {
    // The physical pressure button, as one byte into the low byte of an all-ones value, then
    // mapped through the cursor's button map when it indexes it.
    uint32_t button = 0xFFFFFFFFu;
    BYTE physical = 0;
    if (g_wintab.info(WTI_CURSORS + tablet->cursor, CSR_NPBUTTON, &physical)) button = (button & ~0xFFu) | physical;
    BYTE map[1024] = {};
    const UINT map_size = g_wintab.info(WTI_CURSORS + tablet->cursor, CSR_BUTTONMAP, map);
    if (button < map_size && button < sizeof map) button = map[button];
    tablet->pressure_button = button;

    wintab_context context{};
    // The pressure axis belongs to a device, so the open context is asked first which device it
    // uses.
    if (g_wintab.get(tablet->context, &context)) {
        wintab_axis axis{};
        if (g_wintab.info(WTI_DEVICES + context.device, DVC_NPRESSURE, &axis)) {
            tablet->pressure_minimum = static_cast<uint32_t>(axis.minimum);
            tablet->pressure_span = static_cast<uint32_t>(axis.maximum) - static_cast<uint32_t>(axis.minimum);
        }
    }
    UINT marks[2] = {0, 0};
    if (g_wintab.info(WTI_CURSORS + tablet->cursor, CSR_NPBTNMARKS, marks)) {
        tablet->release_mark = marks[0];
        tablet->mark_span = marks[1] - marks[0];
    }
}

// Scales a raw reading to 0.001..1.0 and reloads the cursor's data only when the cursor differs
// from the one loaded last. With minimum 0 and span 1023, a reading of 512 gives about 0.5, 0
// gives 0.001 and 1023 gives 1.0.
float packet_pressure(wacom_tablet* tablet, const packet& p) {
    if (p.cursor != tablet->loaded_cursor) {
        tablet->cursor = p.cursor;
        read_cursor_info(tablet);
        tablet->loaded_cursor = p.cursor;
    }
    // Without a known range there is nothing to divide by, so the pen counts as fully pressed.
    if (tablet->pressure_span == 0) return 1.0f;
    // A reading below the axis minimum is the lightest touch, never a wrapped-around maximum.
    if (p.normal_pressure <= tablet->pressure_minimum) return minimum_pressure;
    const float q = static_cast<float>(p.normal_pressure - tablet->pressure_minimum) /
                    static_cast<float>(tablet->pressure_span);
    if (q <= minimum_pressure) return minimum_pressure;
    return q >= 1.0f ? 1.0f : q;
}

// Takes one packet off the queue; false ends the callers' drain loops.
bool next_packet(wacom_tablet* tablet, packet* p) { return g_wintab.packets_get(tablet->context, 1, p) == 1; }

// Frees and closes whatever the record holds, so a new record has to be zeroed before its first
// attach. The origin and pressure are cleared as well.
void release_record(wacom_tablet* tablet) {
    std::free(tablet->packets);
    if (tablet->context && g_wintab.close) g_wintab.close(tablet->context);
    std::memset(tablet, 0, sizeof *tablet);
}

} // namespace

extern "C" {

int WacomTabletInit() {
    if (g_wintab.library) return 1;
    // The platform library name resolves only to the layer's own provider: no file on any
    // search path can stand in for it.
    g_wintab.library = LoadLibraryA("WINTAB32.DLL");
    if (!g_wintab.library) return 0;
    const bool bound = bind(&g_wintab.info, "WTInfoA") && bind(&g_wintab.get, "WTGetA") &&
                       bind(&g_wintab.open, "WTOpenA") && bind(&g_wintab.queue_size_set, "WTQueueSizeSet") &&
                       bind(&g_wintab.close, "WTClose") && bind(&g_wintab.packets_get, "WTPacketsGet") &&
                       bind(&g_wintab.overlap, "WTOverlap");
    // The library can load with no tablet service behind it; a 0 from this general query is
    // treated like a missing library.
    if (bound && g_wintab.info(0, 0, nullptr) != 0) return 1;
    FreeLibrary(g_wintab.library);
    g_wintab = wintab_module{};
    return 0;
}

// Attached records have to be released before this. Once the library is gone, WacomTabletUnAttach
// returns 0 and neither closes their context nor frees their packets.
int WacomTabletQuit() {
    if (!g_wintab.library) return 0;
    const int result = FreeLibrary(g_wintab.library);
    g_wintab = wintab_module{};
    return result;
}

int WacomTabletInUse() { return g_wintab.library ? 1 : 0; }

int WacomTabletDeviceName(char* name) {
    if (!name) return 0;
    name[0] = 0;
    if (!g_wintab.library) return 0;
    char buffer[name_buffer] = {};
    g_wintab.info(WTI_DEVICES, DVC_NAME, buffer);
    buffer[name_buffer - 1] = 0;
    // All 512 bytes are copied however short the text is, so name must have room for them.
    std::memcpy(name, buffer, name_buffer);
    return name[0] ? 1 : 0;
}

int WacomTabletAttach(wacom_tablet* tablet, HWND window, int origin_x, int origin_y) {
    if (!g_wintab.library || !tablet) return 0;
    // An earlier attachment ends here, even when one of the later steps fails.
    release_record(tablet);
    UINT devices = 0;
    if (!g_wintab.info(WTI_INTERFACE, IFC_NDEVICES, &devices) || static_cast<int>(devices) <= 0) return 0;
    wintab_context context{};
    if (!g_wintab.info(WTI_DEFSYSCTX, 0, &context)) return 0;
    context.packet_data = packet_fields;
    context.packet_mode = 0;
    // The move mask names the fields whose change produces a packet, so a change of pressure alone
    // is reported too.
    context.move_mask = packet_fields;
    // Releases are reported for the same buttons as presses.
    context.button_up_mask = context.button_down_mask;
    context.out_origin_x = 0;
    context.out_origin_y = 0;
    // The output range is the screen in pixels, so packets carry screen positions. The height is
    // negative because the tablet's y axis runs upward and the screen's runs downward.
    context.out_extent_x = GetSystemMetrics(SM_CXSCREEN);
    context.out_extent_y = -GetSystemMetrics(SM_CYSCREEN);
    HCTX handle = g_wintab.open(window, &context, TRUE);
    if (!handle) return 0;
    tablet->context = handle;
    tablet->origin_x = origin_x;
    tablet->origin_y = origin_y;
    // Asks for 1024 packets, then 512, 256 and so on down to 1, and stops at the first size
    // accepted.
    for (int size = largest_queue; size >= 1; size /= 2)
        if (g_wintab.queue_size_set(handle, size)) break;
    // No cursor's data is loaded yet, so the first packet reads its own, whatever its number.
    tablet->loaded_cursor = no_cursor;
    tablet->packet_count = 0;
    tablet->packets = static_cast<wacom_packet*>(std::calloc(WACOM_PACKETS, sizeof(wacom_packet)));
    if (!tablet->packets) {
        release_record(tablet);
        return 0;
    }
    return 1;
}

int WacomTabletUnAttach(wacom_tablet* tablet) {
    if (!g_wintab.library || !tablet) return 0;
    release_record(tablet);
    return 1;
}

int WacomTableInfoWhenPress(wacom_tablet* tablet) {
    if (!tablet) return 0;
    // Set ahead of the guard, so a caller with no tablet attached still gets full pressure.
    tablet->pressure = 1.0f;
    if (!attached(tablet)) return 0;
    int read = 0;
    packet p;
    while (read < drain_limit && next_packet(tablet, &p)) {
        tablet->cursor = p.cursor;
        tablet->pressure = packet_pressure(tablet, p);
        ++read;
    }
    return read > 0 ? 1 : 0;
}

int WacomTableInfoWhenMove(wacom_tablet* tablet) {
    if (!tablet) return 0;
    tablet->pressure = 1.0f;
    tablet->packet_count = 0;
    if (!attached(tablet) || !tablet->packets) return 0;
    int read = 0;
    packet p;
    while (read < drain_limit && next_packet(tablet, &p)) {
        ++read;
        // Packets with no button down, or beyond the 32nd stored one, are still taken off the
        // queue, so they do not turn up in the next call.
        if (p.buttons == 0 || tablet->packet_count >= WACOM_PACKETS) continue;
        tablet->cursor = p.cursor;
        wacom_packet& out = tablet->packets[tablet->packet_count++];
        // Screen position to client position: x = 500 with origin_x = 120 gives 380.
        out.x = p.x - tablet->origin_x;
        out.y = p.y - tablet->origin_y;
        out.pressure = packet_pressure(tablet, p);
    }
    return tablet->packet_count > 0 ? 1 : 0;
}

// The answer is for tablet->cursor, so it follows the packets last read by the press and move
// calls.
int WacomTableIsRubber(wacom_tablet* tablet) {
    if (!attached(tablet)) return 0;
    char name[WINTAB_NAME_MAX + 1] = {};
    g_wintab.info(WTI_CURSORS + tablet->cursor, CSR_NAME, name);
    name[WINTAB_NAME_MAX] = 0;
    // Lower case lets a name such as "Eraser" match the search below.
    for (char* c = name; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return std::strstr(name, "eraser") ? 1 : 0;
}

// Leaves the record's cursor and pressure as they were, and returns 0 whether or not packets were
// dropped.
int WacomTableRemoveEvent(wacom_tablet* tablet) {
    if (!attached(tablet)) return 0;
    packet p;
    for (int read = 0; read < drain_limit && next_packet(tablet, &p); ++read) {
    }
    return 0;
}

int WacomTabletFocus(wacom_tablet* tablet, int on) {
    if (!attached(tablet)) return 0;
    return g_wintab.overlap(tablet->context, on ? TRUE : FALSE);
}

// packet_pressure reloads only when the cursor changes, so without this call the same pen would
// keep its old range.
int WacomTabletInfoChanged(wacom_tablet* tablet) {
    if (!attached(tablet)) return 0;
    read_cursor_info(tablet);
    return 1;
}

} // extern "C"

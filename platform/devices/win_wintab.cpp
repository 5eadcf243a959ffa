/*
 * Answers the tablet calls a program looks up by name. The entry points are registered in a table,
 * and one global record says whether a context is open and holds a copy of its settings. A caller
 * normally asks WTInfoA for the default context, adjusts it, opens it, and then drains packets
 * with WTPacketsGet until WTClose. The packet layout and the axis mapping come from that stored
 * copy, so WTInfoA is the one call of use before an open.
 */
#include "platform/devices/win_wintab.h"

#include "platform/system/win_library.h"
#include "platform/window/win_input.h"

#include <algorithm>
#include <cstring>

// The provider keeps one context open at a time: the adapter opens one for the program's
// window. Packets are the backend's pen samples, taken out of its queue in order.

namespace {

// The highest axis value rather than a count: pressure runs from 0 to 1023.
constexpr LONG pressure_levels = 1023;
constexpr int queue_limit = 256; // the backend's sample queue
// WTPacketsGet can write just these fields. WTOpenA refuses a context that asks for others, since
// the caller would expect a longer record than it gets.
constexpr DWORD supported_fields = PK_STATUS | PK_TIME | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
constexpr const char* pen_cursor_name = "Pressure Pen";
constexpr const char* eraser_cursor_name = "Eraser";

struct open_context {
    bool open = false;
    wintab_context settings{};
};

open_context g_context;
// Its address serves as the context handle, which is non-null and cannot equal the address of
// another object.
char g_handle_marker;

HCTX handle() { return &g_handle_marker; }
// The handle value is the same after each open, so the open flag is what makes a closed handle
// invalid.
bool valid(HCTX context) { return context == handle() && g_context.open; }

bool pen_present(char* name, size_t size) { return platform_pen_present(name, size); }

// Never less than 1, because map_axis divides by the result.
LONG screen_size(int index) {
    const int v = GetSystemMetrics(index);
    return v > 0 ? v : 1;
}

// Asks for five fields, so a packet of the unchanged default context is 5 * 4 = 20 bytes. The
// output extents are positive screen sizes, which makes y grow upward.
wintab_context default_context() {
    wintab_context c{};
    std::strcpy(c.name, "Mox tablet");
    c.packet_data = PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
    c.move_mask = c.packet_data;
    c.button_down_mask = c.button_up_mask = 1;
    c.in_extent_x = screen_size(SM_CXSCREEN);
    c.in_extent_y = screen_size(SM_CYSCREEN);
    c.out_extent_x = c.in_extent_x;
    c.out_extent_y = c.in_extent_y;
    return c;
}

// Returns the size even when out is null, so a caller can ask for the size first. The buffer's
// length is not passed in; the caller must provide enough room.
template <typename T> UINT give(void* out, const T& value) {
    if (out) std::memcpy(out, &value, sizeof value);
    return sizeof value;
}

// Cuts the text to 255 bytes plus its NUL; the result counts the NUL, so "pen" gives 4.
UINT give_text(void* out, const char* text) {
    const size_t n = std::min(std::strlen(text), WINTAB_NAME_MAX - 1);
    if (out) {
        std::memcpy(out, text, n);
        static_cast<char*>(out)[n] = 0;
    }
    return static_cast<UINT>(n + 1);
}

// Scales a screen position to the output extent in 64 bits, so the product cannot overflow. Upward
// counts from the last row: on a 1080-row screen with extent 1080, v = 0 gives 1079 and v = 1079
// gives 0. The extent's sign is dropped here; the caller passes the direction as upward.
LONG map_axis(LONG v, LONG screen, LONG origin, LONG extent, bool upward) {
    const int64_t position = upward ? static_cast<int64_t>(screen) - 1 - v : v;
    const int64_t span = extent < 0 ? -static_cast<int64_t>(extent) : extent;
    return static_cast<LONG>(origin + position * span / screen);
}

UINT WTInfoA(UINT category, UINT index, void* out) {
    char name[WINTAB_NAME_MAX];
    if (!pen_present(name, sizeof name)) return 0;
    // Nothing is written to out here; the nonzero result tells the caller that the interface is
    // present.
    if (category == 0) return sizeof(wintab_context);
    if (category == WTI_INTERFACE && index == IFC_NDEVICES) return give(out, UINT(1));
    if (category == WTI_DEFSYSCTX) return give(out, default_context());
    if (category == WTI_DEVICES) {
        if (index == DVC_NAME) return give_text(out, name[0] ? name : "pen");
        if (index == DVC_NPRESSURE) return give(out, wintab_axis{0, pressure_levels, 0, 0});
        return 0;
    }
    if (category == WTI_CURSORS + WINTAB_CURSOR_PEN || category == WTI_CURSORS + WINTAB_CURSOR_ERASER) {
        const bool eraser = category == WTI_CURSORS + WINTAB_CURSOR_ERASER;
        switch (index) {
        case CSR_NAME: return give_text(out, eraser ? eraser_cursor_name : pen_cursor_name);
        case CSR_BUTTONMAP: {
            BYTE map[32];
            for (int i = 0; i < 32; ++i) map[i] = static_cast<BYTE>(i);
            // give takes the array by reference, so T is BYTE[32] and all 32 bytes are copied, not
            // a pointer.
            return give(out, map);
        }
        case CSR_NPBUTTON: return give(out, BYTE(0));
        case CSR_NPBTNMARKS: {
            const UINT marks[2] = {0, static_cast<UINT>(pressure_levels)};
            return give(out, marks);
        }
        default: return 0;
        }
    }
    return 0;
}

// Fails with null while another context is open, so the owner must call WTClose first. The
// settings are copied, and later changes to the caller's struct have no effect.
HCTX WTOpenA(HWND, wintab_context* context, BOOL) {
    if (!context || !pen_present(nullptr, 0) || g_context.open) return nullptr;
    if (context->packet_data & ~supported_fields) return nullptr;
    g_context.open = true;
    g_context.settings = *context;
    // Samples from before the context opened belong to nobody.
    platform_pen_sample drop[32];
    while (platform_pen_take(drop, 32) > 0) {
    }
    return handle();
}

BOOL WTGetA(HCTX context, wintab_context* out) {
    if (!valid(context) || !out) return FALSE;
    *out = g_context.settings;
    return TRUE;
}

// Only answers whether the size would fit; nothing is resized.
BOOL WTQueueSizeSet(HCTX context, int size) { return valid(context) && size >= 1 && size <= queue_limit; }

BOOL WTClose(HCTX context) {
    if (!valid(context)) return FALSE;
    g_context = open_context{};
    return TRUE;
}

BOOL WTOverlap(HCTX context, BOOL) { return valid(context); }

// Takes samples one at a time, so those beyond max_packets stay queued for the next call. The
// caller's buffer must hold max_packets times four bytes for each field asked for.
int WTPacketsGet(HCTX context, int max_packets, void* packets) {
    if (!valid(context) || max_packets <= 0) return 0;
    const wintab_context& c = g_context.settings;
    const LONG width = screen_size(SM_CXSCREEN), height = screen_size(SM_CYSCREEN);
    BYTE* out = static_cast<BYTE*>(packets);
    int taken = 0;
    platform_pen_sample s;
    while (taken < max_packets && platform_pen_take(&s, 1) == 1) {
        // Without a buffer the packets are dropped, as the interface does.
        if (out) {
            // Advances out through the reference, so the fields lie packed in the order of the
            // tests below, which must stay in ascending bit order.
            auto put = [&out](DWORD v) {
                std::memcpy(out, &v, 4);
                out += 4;
            };
            if (c.packet_data & PK_STATUS) put(0);
            if (c.packet_data & PK_TIME) put(s.time);
            if (c.packet_data & PK_CURSOR) put(s.eraser ? WINTAB_CURSOR_ERASER : WINTAB_CURSOR_PEN);
            if (c.packet_data & PK_BUTTONS) put(s.down ? 1u : 0u);
            if (c.packet_data & PK_X)
                put(static_cast<DWORD>(map_axis(s.x, width, c.out_origin_x, c.out_extent_x, false)));
            if (c.packet_data & PK_Y)
                put(static_cast<DWORD>(map_axis(s.y, height, c.out_origin_y, c.out_extent_y, c.out_extent_y > 0)));
            // Adding 0.5 rounds to the nearest level: pressure 0.5 gives 511.5 + 0.5 = 512, and
            // 1.0 gives 1023.5, cut to 1023.
            if (c.packet_data & PK_NORMAL_PRESSURE)
                put(static_cast<DWORD>(std::clamp(s.pressure, 0.0f, 1.0f) * static_cast<float>(pressure_levels) + 0.5f));
        }
        ++taken;
    }
    return taken;
}

// Erases the signature so that different functions fit one table; the caller must cast back to the
// matching type before calling.
template <typename F> FARPROC entry(F f) { return reinterpret_cast<FARPROC>(f); }

const platform_library_entry k_entries[] = {
    {"WTInfoA", 0, entry(&WTInfoA)},     {"WTOpenA", 0, entry(&WTOpenA)},
    {"WTGetA", 0, entry(&WTGetA)},       {"WTQueueSizeSet", 0, entry(&WTQueueSizeSet)},
    {"WTClose", 0, entry(&WTClose)},     {"WTPacketsGet", 0, entry(&WTPacketsGet)},
    {"WTOverlap", 0, entry(&WTOverlap)},
};

} // namespace

// Clears the context too, so a handle from before the registration is refused until WTOpenA is
// called again.
void platform_wintab_register() {
    g_context = open_context{};
    platform_library_register("WINTAB32.DLL", k_entries, sizeof k_entries / sizeof k_entries[0]);
}

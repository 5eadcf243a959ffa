/*
 * Answers the calls of a TWAIN application by driving SANE devices. DSM_Entry sorts each call by
 * data group and argument type and hands it to a control or image function; these share the state
 * in g_manager. The expected order is MSG_OPENDSM, MSG_OPENDS, MSG_ENABLEDS, then
 * MSG_PROCESSEVENT, which does the scan, then the image information, the native transfer and
 * MSG_ENDXFER. Closing runs the other way, and closing the manager also closes a source left open.
 * platform_twain_register makes the entry point available under its library name.
 */
#include "platform/devices/win_twain.h"

#include "platform/devices/sane_scan.h"
#include "platform/system/win_library.h"
#include "platform/system/win_system.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sane/sane.h>

// The source manager keeps one manager session and one open source at a time, on the caller's
// thread. Once enabled, the source posts TWAIN_SOURCE_MESSAGE to the parent window; when that
// message comes back through MSG_PROCESSEVENT the source reads the picture from the device and
// answers MSG_XFERREADY (a picture waits) or MSG_CLOSEDSREQ (cancelled or failed).

namespace {

// The device list is taken once at MSG_OPENDSM, so an index into it, and the id built from that
// index, stays valid until the manager closes.
struct manager_state {
    bool open = false;
    HWND parent = nullptr;
    std::vector<sane_device_entry> devices;
    size_t listed = 0; // the next source of MSG_GETNEXT
    int source = -1;   // index of the open source, -1 when none
    SANE_Handle device = nullptr;
    bool enabled = false;
    bool asked = false;   // the enabled source's message has been handled
    sane_picture picture; // waiting for the native transfer, or taken (bitmap null)
    // Becomes 1 after a successful scan and stays 1 through the native transfer, until
    // drop_picture clears it.
    int pending = 0;
};

manager_state g_manager;

// Cuts long text to 33 bytes and fills the rest with zeros, so the field ends with a NUL: a
// 40-byte name keeps its first 33 bytes.
void copy_name(char* out, const std::string& text) {
    std::memset(out, 0, TWAIN_NAME_SIZE);
    std::memcpy(out, text.data(), std::min(text.size(), TWAIN_NAME_SIZE - 1));
}

// The index must be valid. Ids start at 1, so the first device gets id 1 and an identity with id 0
// names no source by number.
void describe_source(size_t index, tw_identity* out) {
    std::memset(out, 0, sizeof *out);
    const sane_device_entry& d = g_manager.devices[index];
    out->id = static_cast<uint32_t>(index + 1);
    out->protocol_major = 1;
    out->protocol_minor = 9;
    out->supported_groups = DG_CONTROL_AND_IMAGE;
    copy_name(out->manufacturer, d.vendor);
    copy_name(out->product_family, d.model);
    copy_name(out->product_name, d.name);
}

// The source an identity names: by its id, else by its product name.
int find_source(const tw_identity* identity) {
    if (!identity) return -1;
    if (identity->id >= 1 && identity->id <= g_manager.devices.size()) return static_cast<int>(identity->id - 1);
    // The extra byte ends the string even when the caller's field is filled to its last byte
    // without a NUL.
    char name[TWAIN_NAME_SIZE + 1] = {};
    std::memcpy(name, identity->product_name, TWAIN_NAME_SIZE);
    for (size_t i = 0; i < g_manager.devices.size(); ++i)
        if (g_manager.devices[i].name == name) return static_cast<int>(i);
    return -1;
}

// The source the user works with: the one SANE_DEFAULT_DEVICE names when it is listed (the
// SANE frontends' own choice), else the first.
int chosen_source() {
    if (g_manager.devices.empty()) return -1;
    // The name must match a listed one exactly; an unset or unlisted name falls through to index
    // 0.
    if (const char* wanted = std::getenv("SANE_DEFAULT_DEVICE"))
        for (size_t i = 0; i < g_manager.devices.size(); ++i)
            if (g_manager.devices[i].name == wanted) return static_cast<int>(i);
    return 0;
}

// Frees a picture that was not handed over. After a native transfer the bitmap is already null, so
// the caller's memory is left alone.
void drop_picture() {
    if (g_manager.picture.bitmap) GlobalFree(g_manager.picture.bitmap);
    g_manager.picture = sane_picture{};
    g_manager.pending = 0;
}

// Works with no source open too, which lets MSG_CLOSEDSM call it without a check. The manager
// itself stays open.
void close_source() {
    drop_picture();
    if (g_manager.device) sane_close(g_manager.device);
    g_manager.device = nullptr;
    g_manager.source = -1;
    g_manager.enabled = false;
    g_manager.asked = false;
}

uint16_t control_parent(uint16_t message, void* data) {
    if (message == MSG_OPENDSM) {
        if (g_manager.open) return TWRC_FAILURE;
        // The SANE session has to run before the devices can be listed. An empty list does not
        // make the opening fail.
        if (!sane_session_begin()) return TWRC_FAILURE;
        g_manager = manager_state{};
        g_manager.open = true;
        g_manager.parent = data ? *static_cast<HWND*>(data) : nullptr;
        g_manager.devices = sane_local_devices();
        return TWRC_SUCCESS;
    }
    if (message == MSG_CLOSEDSM) {
        if (!g_manager.open) return TWRC_FAILURE;
        // The device handle is closed while the SANE session still runs, and before the reset
        // below would forget it.
        close_source();
        g_manager = manager_state{};
        sane_session_end();
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

uint16_t control_identity(uint16_t message, tw_identity* source) {
    if (!source) return TWRC_FAILURE;
    switch (message) {
    case MSG_GETDEFAULT:
    // No selection dialog is shown: the user's choice is the default source, and having no source
    // counts as a cancelled choice.
    case MSG_USERSELECT: {
        const int index = chosen_source();
        if (index < 0) return TWRC_CANCEL;
        describe_source(size_t(index), source);
        return TWRC_SUCCESS;
    }
    // With two devices MSG_GETFIRST gives id 1, MSG_GETNEXT gives id 2, and a further MSG_GETNEXT
    // gives TWRC_ENDOFLIST.
    case MSG_GETFIRST: g_manager.listed = 0; [[fallthrough]];
    case MSG_GETNEXT:
        if (g_manager.listed >= g_manager.devices.size()) return TWRC_ENDOFLIST;
        describe_source(g_manager.listed++, source);
        return TWRC_SUCCESS;
    case MSG_OPENDS: {
        if (g_manager.source >= 0) return TWRC_FAILURE;
        const int index = find_source(source);
        if (index < 0) return TWRC_FAILURE;
        SANE_Handle device = nullptr;
        if (sane_open(g_manager.devices[size_t(index)].name.c_str(), &device) != SANE_STATUS_GOOD || !device)
            return TWRC_FAILURE;
        // The state changes after the device has opened, so a failed attempt leaves no source
        // behind and another can be tried.
        g_manager.device = device;
        g_manager.source = index;
        // Fills in the caller's identity in full, so a source found by its name now carries its id
        // as well.
        describe_source(size_t(index), source);
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (g_manager.source < 0) return TWRC_FAILURE;
        close_source();
        return TWRC_SUCCESS;
    default: return TWRC_FAILURE;
    }
}

// Checks a requested setting against what the source does anyway; nothing is stored. The transfer
// count is read as 16 bits signed, so 0x0000FFFF and 0xFFFFFFFF both mean -1 and are accepted like
// 1.
uint16_t control_capability(uint16_t message, tw_capability* capability) {
    if (!capability || message != MSG_SET || capability->container_type != TWON_ONEVALUE) return TWRC_FAILURE;
    const void* bytes = GlobalLock(capability->container);
    if (!bytes || GlobalSize(capability->container) < sizeof(tw_onevalue)) return TWRC_FAILURE;
    tw_onevalue value;
    // The value is copied out so that the container can be unlocked before the value is judged.
    std::memcpy(&value, bytes, sizeof value);
    GlobalUnlock(capability->container);
    // One picture per scan, handed over whole (a native transfer); anything else is refused.
    if (capability->capability == CAP_XFERCOUNT)
        return int16_t(value.item) == 1 || int16_t(value.item) == -1 ? TWRC_SUCCESS : TWRC_FAILURE;
    if (capability->capability == ICAP_XFERMECH) return value.item == TWSX_NATIVE ? TWRC_SUCCESS : TWRC_FAILURE;
    return TWRC_FAILURE;
}

uint16_t control_user_interface(uint16_t message, tw_userinterface* ui) {
    if (g_manager.source < 0) return TWRC_FAILURE;
    if (message == MSG_ENABLEDS) {
        if (g_manager.enabled) return TWRC_FAILURE;
        g_manager.enabled = true;
        g_manager.asked = false;
        // The window given with this call wins over the one given at MSG_OPENDSM. With neither,
        // nobody could hand the message back, so enabling fails and is undone.
        HWND parent = ui && ui->parent ? ui->parent : g_manager.parent;
        if (!parent || !PostMessageA(parent, TWAIN_SOURCE_MESSAGE, 0, 0)) {
            g_manager.enabled = false;
            return TWRC_FAILURE;
        }
        return TWRC_SUCCESS;
    }
    if (message == MSG_DISABLEDS) {
        // The source stays open and a waiting picture is kept; a source message that arrives later
        // is answered with TWRC_NOTDSEVENT.
        g_manager.enabled = false;
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

uint16_t control_event(tw_event* event) {
    if (!event) return TWRC_FAILURE;
    // Set first, so that each return before the scan reports no source message.
    event->message = MSG_NULL;
    const MSG* message = static_cast<const MSG*>(event->event);
    if (!message || message->message != TWAIN_SOURCE_MESSAGE || !g_manager.enabled) return TWRC_NOTDSEVENT;
    // The same message may be handed in more than once; it is still claimed as the source's, but
    // it starts no second scan.
    if (g_manager.asked) return TWRC_DSEVENT;
    g_manager.asked = true;
    // A picture from an earlier scan that was not fetched is freed before the new one takes its
    // place.
    drop_picture();
    // Reading the device holds this thread: what the caller changed before (its status line,
    // its disabled window) is drawn first.
    if (g_manager.parent) UpdateWindow(g_manager.parent);
    const sane_scan_result result = sane_scan_picture(g_manager.device, &g_manager.picture);
    if (result == sane_scan_result::picture) {
        g_manager.pending = 1;
        event->message = MSG_XFERREADY;
    } else {
        event->message = MSG_CLOSEDSREQ;
    }
    return TWRC_DSEVENT;
}

uint16_t control_pending(uint16_t message, tw_pendingxfers* pending) {
    if (g_manager.source < 0) return TWRC_FAILURE;
    // One scan gives one picture, so ending this transfer and dropping the remaining ones come to
    // the same thing. The count record is optional here, while MSG_GET needs it.
    if (message == MSG_ENDXFER || message == MSG_RESET) {
        drop_picture();
        if (pending) *pending = tw_pendingxfers{0, 0};
        return TWRC_SUCCESS;
    }
    if (message == MSG_GET) {
        if (pending) *pending = tw_pendingxfers{uint16_t(g_manager.pending), 0};
        return pending ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    return TWRC_FAILURE;
}

uint16_t image_info(tw_imageinfo* info) {
    const sane_picture& p = g_manager.picture;
    // Fails once the native transfer has taken the bitmap, so the information has to be asked for
    // before that.
    if (!info || !p.bitmap) return TWRC_FAILURE;
    std::memset(info, 0, sizeof *info);
    const int16_t whole = int16_t(p.dpi);
    // The fraction counts in 1/65536: 299.5 dpi becomes whole 299 and fraction 32768.
    info->x_resolution = tw_fix32{whole, uint16_t((p.dpi - whole) * 65536.0)};
    info->y_resolution = info->x_resolution;
    info->image_width = p.width;
    info->image_length = p.height;
    // 24 bits give 3 samples of 8 bits and pixel type 2; 8 bits give 1 sample and pixel type 1.
    info->samples_per_pixel = int16_t(p.bits / 8);
    for (int i = 0; i < info->samples_per_pixel; ++i) info->bits_per_sample[i] = 8;
    info->bits_per_pixel = int16_t(p.bits);
    info->pixel_type = p.bits == 8 ? 1 : 2;
    return TWRC_SUCCESS;
}

uint16_t native_transfer(HANDLE* out) {
    if (!out || !g_manager.picture.bitmap) return TWRC_FAILURE;
    // The picture is the caller's from now on.
    *out = g_manager.picture.bitmap;
    // Clearing the handle passes ownership on: a second transfer fails, and drop_picture does not
    // free what the caller now holds.
    g_manager.picture.bitmap = nullptr;
    return TWRC_XFERDONE;
}

uint16_t DSM_Entry(tw_identity* origin, tw_identity* destination, uint32_t group, uint16_t type, uint16_t message,
                   void* data) {
    if (!origin) return TWRC_FAILURE;
    // Handled before the check for an open manager, because MSG_OPENDSM has to work while it is
    // closed.
    if (group == DG_CONTROL && type == DAT_PARENT) return control_parent(message, data);
    if (!g_manager.open) return TWRC_FAILURE;
    if (group == DG_CONTROL) {
        switch (type) {
        case DAT_IDENTITY: return control_identity(message, static_cast<tw_identity*>(data));
        case DAT_CAPABILITY: return control_capability(message, static_cast<tw_capability*>(data));
        case DAT_USERINTERFACE: return control_user_interface(message, static_cast<tw_userinterface*>(data));
        case DAT_EVENT: return message == MSG_PROCESSEVENT ? control_event(static_cast<tw_event*>(data)) : TWRC_FAILURE;
        case DAT_PENDINGXFERS: return control_pending(message, static_cast<tw_pendingxfers*>(data));
        default: return TWRC_FAILURE;
        }
    }
    // The destination has to be given but is not compared with the open source; the picture comes
    // from whichever source is open.
    if (group == DG_IMAGE && message == MSG_GET && destination && g_manager.source >= 0) {
        if (type == DAT_IMAGEINFO) return image_info(static_cast<tw_imageinfo*>(data));
        if (type == DAT_IMAGENATIVEXFER) return native_transfer(static_cast<HANDLE*>(data));
    }
    return TWRC_FAILURE;
}

const platform_library_entry k_entries[] = {
    {"DSM_Entry", 1, reinterpret_cast<FARPROC>(&DSM_Entry)},
};

} // namespace

void platform_twain_register() {
    // The device check is passed on as a pointer, not called here.
    platform_library_register("twain_32.dll", k_entries, sizeof k_entries / sizeof k_entries[0], &sane_any_device);
}

// The scanner half of mm_device: one scan at a time through the source manager
// ("twain_32.dll"), driven from the caller's message loop. The manager lets the user pick a
// source, the source is asked for one picture by native transfer, and the packed bitmap it
// hands over is left in the caller's record as a global memory handle, which the caller frees.
#include "adapters/device/mm_device.h"
#include "platform/devices/win_twain.h"
#include "platform/system/win_library.h"
#include "platform/system/win_system.h"
#include "platform/utf8_text.h"

#include <cstring>

namespace {

constexpr const char* manager_name = "twain_32.dll";
// How often the picture's information and the picture itself are asked for before the transfer
// is given up as failed.
constexpr int transfer_attempts = 8;

// The identity's fixed text fields: a longer text is cut to the field, which stays terminated.
void set_name(char* field, const char* text) { utf8_copy_bounded(field, text, TWAIN_NAME_SIZE); }

tw_identity application_identity() {
    tw_identity id{};
    id.id = 0;
    id.version.major = 1;
    id.version.minor = 703;
    id.version.language = 13;
    id.version.country = 1;
    set_name(id.version.info, "TWAIN_32 Dizudor 1.7.0.3  01/18/1999");
    id.protocol_major = 1;
    id.protocol_minor = 8;
    id.supported_groups = DG_CONTROL_AND_IMAGE;
    set_name(id.manufacturer, "TWAIN Working Group");
    set_name(id.product_family, "TWAIN Toolkit");
    set_name(id.product_name, "DIZUDOR_32");
    return id;
}

// The record keeps both identities as plain bytes; calls work on copies that go back after.
struct identities {
    explicit identities(tw_scanner* s) : scanner(s) {
        std::memcpy(&application, s->application_identity, sizeof application);
        std::memcpy(&source, s->source_identity, sizeof source);
    }
    ~identities() {
        std::memcpy(scanner->application_identity, &application, sizeof application);
        std::memcpy(scanner->source_identity, &source, sizeof source);
    }
    identities(const identities&) = delete;
    identities& operator=(const identities&) = delete;
    tw_scanner* scanner;
    tw_identity application;
    tw_identity source;
};

twain_entry_fn entry_of(const tw_scanner* s) { return reinterpret_cast<twain_entry_fn>(s->manager_entry); }

uint16_t to_manager(tw_scanner* s, uint16_t type, uint16_t message, void* data) {
    identities ids(s);
    return entry_of(s)(&ids.application, nullptr, DG_CONTROL, type, message, data);
}

uint16_t to_source(tw_scanner* s, uint32_t group, uint16_t type, uint16_t message, void* data) {
    identities ids(s);
    return entry_of(s)(&ids.application, &ids.source, group, type, message, data);
}

bool open_manager(tw_scanner* s) {
    if (!platform_library_available(manager_name)) return false;
    s->manager_library = LoadLibraryA(manager_name);
    if (!s->manager_library) return false;
    s->manager_entry = reinterpret_cast<void*>(GetProcAddress(s->manager_library, MAKEINTRESOURCEA(1)));
    if (!s->manager_entry) return false;
    HWND parent = s->parent;
    if (to_manager(s, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) return false;
    s->manager_open = 1;
    return true;
}

bool open_source(tw_scanner* s) {
    std::memset(s->source_identity, 0, sizeof s->source_identity);
    {
        identities ids(s);
        if (entry_of(s)(&ids.application, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &ids.source) !=
            TWRC_SUCCESS)
            return false;
    }
    {
        identities ids(s);
        if (entry_of(s)(&ids.application, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &ids.source) != TWRC_SUCCESS)
            return false;
    }
    s->source_open = 1;
    return true;
}

// One capability set to one value; the source's answer.
uint16_t set_capability(tw_scanner* s, uint16_t capability, uint32_t value) {
    HGLOBAL container = GlobalAlloc(GHND, sizeof(tw_onevalue));
    if (!container) return TWRC_FAILURE;
    if (void* bytes = GlobalLock(container)) {
        const tw_onevalue one{TWTY_UINT16, value};
        std::memcpy(bytes, &one, sizeof one);
        GlobalUnlock(container);
    }
    tw_capability request{capability, TWON_ONEVALUE, container};
    const uint16_t result = to_source(s, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &request);
    GlobalFree(container);
    return result;
}

bool set_capabilities(tw_scanner* s) {
    set_capability(s, CAP_XFERCOUNT, 1);
    // The picture comes by native transfer, so that is the mechanism asked for.
    return set_capability(s, ICAP_XFERMECH, TWSX_NATIVE) == TWRC_SUCCESS;
}

bool enable_source(tw_scanner* s, int show_ui) {
    tw_userinterface ui{static_cast<uint16_t>(show_ui ? 1 : 0), 1, s->parent};
    return to_source(s, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS;
}

void end_transfer(tw_scanner* s) {
    tw_pendingxfers pending{};
    if (to_source(s, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS) {
        // At most one picture per scan: whatever else the source holds is dropped.
        to_source(s, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    }
}

void reset_transfers(tw_scanner* s) {
    tw_pendingxfers pending{};
    to_source(s, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

void transfer_picture(tw_scanner* s) {
    for (int attempt = 0; attempt < transfer_attempts; ++attempt) {
        tw_imageinfo info{};
        if (to_source(s, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) continue;
        HANDLE picture = nullptr;
        switch (to_source(s, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &picture)) {
        case TWRC_XFERDONE:
            s->image = picture;
            end_transfer(s);
            return;
        case TWRC_CANCEL: end_transfer(s); return;
        case TWRC_FAILURE: reset_transfers(s); return;
        default: break;
        }
    }
    // Asked too often without an answer: the transfer ends as a failure.
    reset_transfers(s);
}

} // namespace

extern "C" {

int TWScannerIsSupport() { return platform_library_available(manager_name) ? 1 : 0; }

int TWScannerStart(tw_scanner* scanner, HWND parent, int show_ui) {
    if (!scanner) return 0;
    std::memset(scanner, 0, sizeof *scanner);
    const tw_identity application = application_identity();
    std::memcpy(scanner->application_identity, &application, sizeof application);
    scanner->parent = parent;
    if (open_manager(scanner) && open_source(scanner) && set_capabilities(scanner) && enable_source(scanner, show_ui))
        return 1;
    TWScannerEnd(scanner);
    return 0;
}

int TWScannerProcess(tw_scanner* scanner, MSG* message) {
    if (!scanner || !message || !scanner->manager_open || !scanner->source_open) return 0;
    tw_event event{message, MSG_NULL};
    to_source(scanner, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    switch (event.message) {
    case MSG_XFERREADY: transfer_picture(scanner); return 1;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK: return 1;
    default: return 0;
    }
}

int TWScannerEnd(tw_scanner* scanner) {
    if (!scanner) return 0;
    if (scanner->source_open && scanner->manager_entry) {
        tw_userinterface ui{1, 0, scanner->parent};
        to_source(scanner, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        identities ids(scanner);
        entry_of(scanner)(&ids.application, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &ids.source);
    }
    if (scanner->manager_open && scanner->manager_entry) {
        HWND parent = scanner->parent;
        to_manager(scanner, DAT_PARENT, MSG_CLOSEDSM, &parent);
    }
    if (scanner->manager_library) FreeLibrary(scanner->manager_library);
    std::memset(scanner, 0, sizeof *scanner);
    return 0;
}

} // extern "C"

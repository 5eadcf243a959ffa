#pragma once
#include "platform/win_types.h"

#include <cstdint>

// The scanning interface that the built-in "twain_32.dll" provider offers over SANE: one
// source-manager entry point (ordinal 1) taking the caller's identity, the source's identity,
// a data group, a data argument type, a message and a data pointer, with the numbers of the
// TWAIN protocol. The sources are the SANE devices found on this machine (local ones only);
// without any, the provider is absent and LoadLibraryA("twain_32.dll") fails as it would
// without a source manager. A scan reads the device with its current settings (the SANE
// configuration's) into a packed bitmap: 8-bit grey or 24-bit colour.

// Data groups.
constexpr uint32_t DG_CONTROL = 0x0001;
constexpr uint32_t DG_IMAGE = 0x0002;

// Data argument types.
constexpr uint16_t DAT_CAPABILITY = 0x0001;
constexpr uint16_t DAT_EVENT = 0x0002;
constexpr uint16_t DAT_IDENTITY = 0x0003;
constexpr uint16_t DAT_PARENT = 0x0004;
constexpr uint16_t DAT_PENDINGXFERS = 0x0005;
constexpr uint16_t DAT_USERINTERFACE = 0x0009;
constexpr uint16_t DAT_IMAGEINFO = 0x0101;
constexpr uint16_t DAT_IMAGENATIVEXFER = 0x0104;

// Messages.
constexpr uint16_t MSG_NULL = 0x0000;
constexpr uint16_t MSG_GET = 0x0001;
constexpr uint16_t MSG_GETDEFAULT = 0x0003;
constexpr uint16_t MSG_GETFIRST = 0x0004;
constexpr uint16_t MSG_GETNEXT = 0x0005;
constexpr uint16_t MSG_SET = 0x0006;
constexpr uint16_t MSG_RESET = 0x0007;
constexpr uint16_t MSG_XFERREADY = 0x0101;
constexpr uint16_t MSG_CLOSEDSREQ = 0x0102;
constexpr uint16_t MSG_CLOSEDSOK = 0x0103;
constexpr uint16_t MSG_OPENDSM = 0x0301;
constexpr uint16_t MSG_CLOSEDSM = 0x0302;
constexpr uint16_t MSG_OPENDS = 0x0401;
constexpr uint16_t MSG_CLOSEDS = 0x0402;
constexpr uint16_t MSG_USERSELECT = 0x0403;
constexpr uint16_t MSG_DISABLEDS = 0x0501;
constexpr uint16_t MSG_ENABLEDS = 0x0502;
constexpr uint16_t MSG_PROCESSEVENT = 0x0601;
constexpr uint16_t MSG_ENDXFER = 0x0701;

// Return codes.
constexpr uint16_t TWRC_SUCCESS = 0;
constexpr uint16_t TWRC_FAILURE = 1;
constexpr uint16_t TWRC_CANCEL = 3;
constexpr uint16_t TWRC_DSEVENT = 4;
constexpr uint16_t TWRC_NOTDSEVENT = 5;
constexpr uint16_t TWRC_XFERDONE = 6;
constexpr uint16_t TWRC_ENDOFLIST = 7;

// Capabilities, containers and values.
constexpr uint16_t CAP_XFERCOUNT = 0x0001;
constexpr uint16_t ICAP_XFERMECH = 0x0103;
constexpr uint16_t TWON_ONEVALUE = 5;
constexpr uint16_t TWTY_INT16 = 1;
constexpr uint16_t TWTY_UINT16 = 4;
constexpr uint32_t TWSX_NATIVE = 0;
constexpr uint32_t TWSX_MEMORY = 2;

constexpr uint32_t DG_CONTROL_AND_IMAGE = DG_CONTROL | DG_IMAGE;
constexpr size_t TWAIN_NAME_SIZE = 34;

// The records are laid out with 2-byte packing, as the protocol fixes them.
#pragma pack(push, 2)
struct tw_version {
    uint16_t major;
    uint16_t minor;
    uint16_t language;
    uint16_t country;
    char info[TWAIN_NAME_SIZE];
};
struct tw_identity {
    uint32_t id;
    tw_version version;
    uint16_t protocol_major;
    uint16_t protocol_minor;
    uint32_t supported_groups;
    char manufacturer[TWAIN_NAME_SIZE];
    char product_family[TWAIN_NAME_SIZE];
    char product_name[TWAIN_NAME_SIZE];
};
struct tw_onevalue {
    uint16_t item_type;
    uint32_t item;
};
#pragma pack(pop)
static_assert(sizeof(tw_identity) == 156, "the identity record holds 156 bytes");

struct tw_userinterface {
    uint16_t show_ui;
    uint16_t modal_ui;
    HWND parent;
};
// A capability: its number, its container kind and the global memory handle of the container.
struct tw_capability {
    uint16_t capability;
    uint16_t container_type;
    HANDLE container;
};
// The message to look at, and the source's answer in message.
struct tw_event {
    void* event;
    uint16_t message;
};
struct tw_pendingxfers {
    uint16_t count;
    uint32_t end_of_job;
};
struct tw_fix32 {
    int16_t whole;
    uint16_t fraction;
};
struct tw_imageinfo {
    tw_fix32 x_resolution;
    tw_fix32 y_resolution;
    int32_t image_width;
    int32_t image_length;
    int16_t samples_per_pixel;
    int16_t bits_per_sample[8];
    int16_t bits_per_pixel;
    uint16_t planar;
    int16_t pixel_type; // 1 grey, 2 RGB
    uint16_t compression;
};

using twain_entry_fn = uint16_t (*)(tw_identity* origin, tw_identity* destination, uint32_t group, uint16_t type,
                                    uint16_t message, void* data);

// The message the provider posts to the parent window once an enabled source holds a picture
// (or failed to get one); the caller hands it back through MSG_PROCESSEVENT.
constexpr UINT TWAIN_SOURCE_MESSAGE = 0xBF2A;

// Registers the provider under "twain_32.dll" (the backends do it when they start).
void platform_twain_register();

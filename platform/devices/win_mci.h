#pragma once
#include "platform/win_types.h"

// Video playback shaped like the MCI "avivideo" device, over GStreamer. Opening the device type
// gives the driver's device; opening a file element gives a clip device with its own video
// window, a child of the parent the caller names (created hidden; MCI_WINDOW shows it). Frames
// are decoded in order and the window shows the frame the program's clock has reached since
// play started (so under the virtual clock the frame shown follows the clock exactly). When a
// play request ends (it reached its last frame, or another request or a close cut it short),
// a request that asked for notification sends MM_MCINOTIFY to its callback window (wParam
// MCI_NOTIFY_SUCCESSFUL, _SUPERSEDED or _ABORTED, lParam the device). The time format is frames
// or milliseconds. The clip's sound plays with its frames from where each play request starts
// (to its last frame) and pauses with them; it is heard while audio is on and the speed is the
// clip's own (1000), muted otherwise.

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_SEEK = 0x0807;
constexpr UINT MCI_STOP = 0x0808;
constexpr UINT MCI_PAUSE = 0x0809;
constexpr UINT MCI_SET = 0x080D;
constexpr UINT MCI_STATUS = 0x0814;
constexpr UINT MCI_WINDOW = 0x0841;
constexpr UINT MCI_WHERE = 0x0843;

constexpr DWORD MCI_NOTIFY = 0x00000001;
constexpr DWORD MCI_WAIT = 0x00000002;
constexpr DWORD MCI_FROM = 0x00000004;
constexpr DWORD MCI_TO = 0x00000008;
constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
constexpr DWORD MCI_OPEN_ALIAS = 0x00000400;
constexpr DWORD MCI_OPEN_TYPE = 0x00002000;
constexpr DWORD MCI_DGV_OPEN_WS = 0x00010000;
constexpr DWORD MCI_DGV_OPEN_PARENT = 0x00020000;
constexpr DWORD MCI_STATUS_ITEM = 0x00000100;
constexpr DWORD MCI_STATUS_LENGTH = 0x00000001;
constexpr DWORD MCI_STATUS_POSITION = 0x00000002;
constexpr DWORD MCI_DGV_STATUS_HWND = 0x00004001;
constexpr DWORD MCI_DGV_STATUS_FRAME_RATE = 0x0000400E;
constexpr DWORD MCI_DGV_WHERE_SOURCE = 0x00020000;
constexpr DWORD MCI_DGV_WINDOW_STATE = 0x00040000;
constexpr DWORD MCI_SET_TIME_FORMAT = 0x00000400;
constexpr DWORD MCI_SET_AUDIO = 0x00000800;
constexpr DWORD MCI_SET_ON = 0x00002000;
constexpr DWORD MCI_SET_OFF = 0x00004000;
constexpr DWORD MCI_DGV_SET_SPEED = 0x00020000;
constexpr DWORD MCI_SET_AUDIO_ALL = 0x00000000;
constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
constexpr DWORD MCI_FORMAT_FRAMES = 3;

constexpr UINT MM_MCINOTIFY = 0x3B9;
constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;
constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 0x0002;
constexpr WPARAM MCI_NOTIFY_ABORTED = 0x0004;

constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr MCIERROR MCIERR_HARDWARE = 262;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
constexpr MCIERROR MCIERR_OUT_OF_RANGE = 265;
constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = 272;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
constexpr MCIERROR MCIERR_INVALID_FILE = 296;
constexpr MCIERROR MCIERR_NONAPPLICABLE_FUNCTION = 302;

struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};

struct MCI_DGV_OPEN_PARMSA {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    const char* lpstrDeviceType;
    const char* lpstrElementName;
    const char* lpstrAlias;
    DWORD dwStyle;
    HWND hWndParent;
};

struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};

struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
};

struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};

struct MCI_DGV_RECT_PARMS {
    DWORD_PTR dwCallback;
    RECT rc;
};

struct MCI_DGV_WINDOW_PARMSA {
    DWORD_PTR dwCallback;
    HWND hWnd;
    UINT nCmdShow;
    const char* lpstrText;
};

struct MCI_DGV_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
    DWORD dwFileFormat;
    DWORD dwSpeed;
};

// Frame rates are reported in thousandths of a frame a second; speeds in thousandths of the
// normal speed (1000). 0 or an MCIERR code.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
// The device opened under that name (the device type, or the alias), or 0.
MCIDEVICEID mciGetDeviceIDA(const char* name);

// mm_avi: a small state machine over the "avivideo" device's commands.
#include "adapters/avi/mm_avi.h"

#include "platform/devices/win_mci.h"
#include "platform/window/win_window.h"

namespace {

// Plays one AVI clip at a time by sending MCI commands, with g_avi as the shared record of what is
// open. Avi_Init opens the device, Avi_Open replaces any earlier clip and prepares its window, and
// the play, pause and query calls then work on the stored clip id. Guards compare the state, so
// Avi_Open needs Avi_Init first and Avi_Start needs an open clip. The state follows the requests
// made here; the end of playback does not change it.
constexpr const char* device_type = "avivideo";

// The order matters: tests such as state < AVI_CLIP and state > AVI_DEVICE take a higher value to
// include what the lower ones stand for.
enum avi_state : int32_t { AVI_NONE = 0, AVI_DEVICE = 1, AVI_CLIP = 2, AVI_PLAYING = 3, AVI_PAUSED = 4 };

struct avi_module {
    int32_t state = AVI_NONE;
    MCIDEVICEID clip = 0;
    HWND parent = nullptr;
    HWND window = nullptr;
    int32_t length = 0;
};

avi_module g_avi;

// Goes back to the device alone. The state is only lowered, so AVI_NONE survives an Avi_Stop made
// before Avi_Init.
void close_clip() {
    if (g_avi.clip) {
        MCI_GENERIC_PARMS p{};
        mciSendCommandA(g_avi.clip, MCI_CLOSE, MCI_WAIT, DWORD_PTR(&p));
    }
    g_avi.clip = 0;
    g_avi.window = nullptr;
    if (g_avi.state > AVI_DEVICE) g_avi.state = AVI_DEVICE;
}

// A play request with notification to the parent; MCI_FROM when first >= 0, MCI_TO when last
// is not -1.
int play(long first, long last) {
    MCI_PLAY_PARMS p{};
    p.dwCallback = reinterpret_cast<DWORD_PTR>(g_avi.parent);
    // With MCI_NOTIFY and no MCI_WAIT the command returns while the clip is still running.
    DWORD_PTR flags = MCI_NOTIFY;
    // Without MCI_FROM the device starts at its current position; 0 still counts as an explicit
    // start frame.
    if (first >= 0) {
        flags |= MCI_FROM;
        p.dwFrom = DWORD(first);
    }
    if (last != -1) {
        flags |= MCI_TO;
        p.dwTo = DWORD(last);
    }
    mciSendCommandA(g_avi.clip, MCI_PLAY, flags, DWORD_PTR(&p));
    g_avi.state = AVI_PLAYING;
    return 1;
}

} // namespace

extern "C" {

int Avi_Init() {
    if (g_avi.state > AVI_NONE) return 1;
    MCI_DGV_OPEN_PARMSA p{};
    p.lpstrDeviceType = device_type;
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, DWORD_PTR(&p)) != 0) return 0;
    g_avi.state = AVI_DEVICE;
    return 1;
}

int Avi_Quit() {
    if (g_avi.state == AVI_NONE) return 0;
    close_clip();
    MCI_GENERIC_PARMS p{};
    // Avi_Init keeps no device id, so it is looked up by type name. The MCI error code becomes the
    // result, where 0 means success.
    const MCIERROR result = mciSendCommandA(mciGetDeviceIDA(device_type), MCI_CLOSE, MCI_WAIT, DWORD_PTR(&p));
    g_avi = avi_module{};
    return int(result);
}

int Avi_Open(const char* path, HWND parent, int x, int y, int width, int height, int audio) {
    if (g_avi.state == AVI_NONE) return 0;
    close_clip();
    MCI_DGV_OPEN_PARMSA open{};
    open.lpstrDeviceType = device_type;
    open.lpstrElementName = path;
    open.dwStyle = WS_CHILD;
    open.hWndParent = parent;
    const MCIERROR refused = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_DGV_OPEN_PARENT | MCI_DGV_OPEN_WS,
                                             DWORD_PTR(&open));
    if (!refused) {
        g_avi.clip = open.wDeviceID;
        g_avi.parent = parent;
        MCI_STATUS_PARMS status{};
        status.dwItem = MCI_DGV_STATUS_HWND;
        mciSendCommandA(g_avi.clip, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&status));
        g_avi.window = reinterpret_cast<HWND>(status.dwReturn);
        // A width of 0 replaces both sizes, whatever height was passed. MCI_WHERE gives the width
        // in rc.right and the height in rc.bottom.
        if (width == 0) {
            MCI_DGV_RECT_PARMS where{};
            mciSendCommandA(g_avi.clip, MCI_WHERE, MCI_DGV_WHERE_SOURCE, DWORD_PTR(&where));
            width = where.rc.right;
            height = where.rc.bottom;
        }
        MoveWindow(g_avi.window, x, y, width, height, FALSE);
        MCI_DGV_WINDOW_PARMSA show{};
        show.nCmdShow = SW_SHOW;
        mciSendCommandA(g_avi.clip, MCI_WINDOW, MCI_DGV_WINDOW_STATE, DWORD_PTR(&show));
        MCI_DGV_SET_PARMS set{};
        set.dwTimeFormat = MCI_FORMAT_FRAMES;
        // This comes before Avi_Length and any play request, so that lengths, positions and the
        // from and to values count frames.
        mciSendCommandA(g_avi.clip, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, DWORD_PTR(&set));
        // The state has to change first, because below AVI_CLIP both Avi_Audio and Avi_Length
        // return 0 without sending anything.
        g_avi.state = AVI_CLIP;
        Avi_Audio(audio);
        Avi_Length();
    }
    // The parent shows the clip's window (or its own picture again after a failure).
    if (parent) InvalidateRect(parent, nullptr, FALSE);
    return refused ? 0 : 1;
}

int Avi_Play(const char* path, HWND parent, int x, int y, int width, int height, int audio, int last_frame) {
    if (!Avi_Open(path, parent, x, y, width, height, audio)) return 0;
    return play(0, last_frame);
}

// Stopping closes the clip, so Avi_Start is refused until Avi_Open has succeeded again.
int Avi_Stop() {
    close_clip();
    return 1;
}

int Avi_Pause() {
    if (g_avi.state != AVI_PLAYING) return 0;
    MCI_GENERIC_PARMS p{};
    mciSendCommandA(g_avi.clip, MCI_PAUSE, MCI_WAIT, DWORD_PTR(&p));
    g_avi.state = AVI_PAUSED;
    return 1;
}

int Avi_Resume() {
    if (g_avi.state != AVI_PAUSED) return 0;
    // The current position becomes the start, and -1 leaves the end open, so an earlier last frame
    // does not carry over.
    return play(Avi_GetCurrent(), -1);
}

int Avi_Start(int first_frame, int last_frame) {
    if (g_avi.state < AVI_CLIP) return 0;
    return play(first_frame, last_frame);
}

int Avi_Audio(int on) {
    if (g_avi.state < AVI_CLIP) return 0;
    MCI_DGV_SET_PARMS p{};
    p.dwAudio = MCI_SET_AUDIO_ALL;
    mciSendCommandA(g_avi.clip, MCI_SET, MCI_SET_AUDIO | (on ? MCI_SET_ON : MCI_SET_OFF) | MCI_WAIT, DWORD_PTR(&p));
    return 1;
}

// A result of 0 stands for no open clip as well as for a refused query.
int Avi_Length() {
    if (g_avi.state < AVI_CLIP) return 0;
    MCI_STATUS_PARMS p{};
    p.dwItem = MCI_STATUS_LENGTH;
    if (mciSendCommandA(g_avi.clip, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&p)) != 0) return 0;
    g_avi.length = int32_t(p.dwReturn);
    return g_avi.length;
}

int Avi_GetSpeed() {
    if (g_avi.state < AVI_CLIP) return 0;
    MCI_STATUS_PARMS p{};
    p.dwItem = MCI_DGV_STATUS_FRAME_RATE;
    if (mciSendCommandA(g_avi.clip, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&p)) != 0) return 0;
    // The device reports frames per second times 1000, and the fraction is dropped: 29970 gives
    // 29.
    return int(p.dwReturn / 1000);
}

int Avi_SetSpeed(unsigned int a, unsigned int b) {
    if (b == 0) return 0;
    MCI_DGV_SET_PARMS p{};
    // The device takes 1000 as normal speed: a = 3 and b = 2 give 3000 / 2 = 1500.
    p.dwSpeed = a * 1000u / b;
    mciSendCommandA(g_avi.clip, MCI_SET, MCI_DGV_SET_SPEED, DWORD_PTR(&p));
    return 1;
}

int Avi_GetCurrent() {
    if (g_avi.state < AVI_CLIP) return 0;
    MCI_STATUS_PARMS p{};
    p.dwItem = MCI_STATUS_POSITION;
    if (mciSendCommandA(g_avi.clip, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&p)) != 0) return 0;
    return int(p.dwReturn);
}

int Avi_SetCurrent(int frame) {
    if (g_avi.state < AVI_CLIP) return 0;
    MCI_SEEK_PARMS p{};
    p.dwTo = DWORD(frame);
    mciSendCommandA(g_avi.clip, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&p));
    return 1;
}

int Avi_IsInit() { return g_avi.state > AVI_NONE ? 1 : 0; }
int Avi_IsOpen() { return g_avi.state > AVI_DEVICE ? 1 : 0; }
int Avi_IsPlay() { return g_avi.state == AVI_PLAYING ? 1 : 0; }
int Avi_IsPause() { return g_avi.state == AVI_PAUSED ? 1 : 0; }
}

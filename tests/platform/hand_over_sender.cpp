// Helper of the hand-over test: a second copy that finds the first copy's window by its class
// and sends it a document path (WM_COPYDATA) or a close (WM_CLOSE with wParam 1).
#include "platform/backends/backend.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    platform_start_headless(100, 100);
    platform_enable_hand_over(true);
    HWND w = FindWindowA(argv[1], nullptr);
    if (!w) {
        std::printf("none\n");
        return 1;
    }
    LRESULT result = 0;
    if (std::strcmp(argv[2], "copy") == 0) {
        std::string text = std::string(".mox=") + argv[3];
        COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size() + 1), text.data()};
        result = SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    } else {
        result = SendMessageA(w, WM_CLOSE, 1, 0);
    }
    std::printf("result %ld\n", static_cast<long>(result));
    platform_stop();
    return 0;
}

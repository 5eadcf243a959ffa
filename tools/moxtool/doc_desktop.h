#pragma once
// What moxtool's document commands stand in for: the desktop the view draws into (a back
// buffer of the area's size filled with the desktop's grey where the document does not cover
// it), a root window of the headless backend so that the view is usable, and a scratch folder
// of this run for the document's temporary files (its sound, the PSD exchange).
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "image/dib_core.h"
#include "platform/backends/backend.h"
#include "platform/window/win_window.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace moxtool_doc {

// The desktop's colour where it has no background picture.
constexpr COLORREF desktop_grey = 0x808080;

class desktop {
public:
    desktop(LONG width, LONG height) {
        std::string pattern = (std::filesystem::temp_directory_path() / "moxtool-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) folder_ = std::string(made) + "/";
        scratch() = folder_;
        area() = RECT{0, 0, width, height};
        back() = dib_create(width, height, true, desktop_grey);
        g_document_shell.build_path = [](char* out, const char* code) {
            out[0] = 0;
            if ((code[0] == 'H' || code[0] == 'h') && (code[1] == 'T' || code[1] == 't') && !scratch().empty()) {
                std::string p = scratch() + (code + 2);
                if (p.size() < 512) std::memcpy(out, p.c_str(), p.size() + 1);
            }
        };
        g_document_shell.desktop_rect = [](RECT* out) {
            *out = area();
            return back() ? 1 : 0;
        };
        g_document_shell.desktop_back_buffer = []() { return back(); };
        g_document_shell.desktop_fill_area = [](const RECT* r) {
            dib* b = back();
            if (!b || !r) return;
            for (LONG y = r->top < 0 ? 0 : r->top; y < r->bottom && y < dib_height(b); y++)
                for (LONG x = r->left < 0 ? 0 : r->left; x < r->right && x < dib_width(b); x++) {
                    BYTE* p = dib_pixel_ptr(b, x, y);
                    p[0] = GetBValue(desktop_grey);
                    p[1] = GetGValue(desktop_grey);
                    p[2] = GetRValue(desktop_grey);
                }
        };
        platform_start_headless(width < 640 ? 640 : width, height < 480 ? 480 : height);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MOXTOOL_DESKTOP";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "MOXTOOL_DESKTOP", "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                                  nullptr);
    }
    ~desktop() {
        if (window_) DestroyWindow(window_);
        platform_stop();
        g_document_shell.build_path = nullptr;
        g_document_shell.desktop_rect = nullptr;
        g_document_shell.desktop_back_buffer = nullptr;
        g_document_shell.desktop_fill_area = nullptr;
        dib_free(back());
        back() = nullptr;
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
        scratch().clear();
    }
    desktop(const desktop&) = delete;
    desktop& operator=(const desktop&) = delete;

    bool ready() const { return back() && window_; }
    HWND window() const { return window_; }
    dib* back_buffer() const { return back(); }

    // Gives the document's view the window, as main mode does.
    void attach(mox_file& doc) const {
        if (doc.view) doc.view->window = window_;
    }

private:
    static std::string& scratch() {
        static std::string folder;
        return folder;
    }
    static RECT& area() {
        static RECT r{0, 0, 0, 0};
        return r;
    }
    static dib*& back() {
        static dib* buffer = nullptr;
        return buffer;
    }
    std::string folder_;
    HWND window_ = nullptr;
};

} // namespace moxtool_doc

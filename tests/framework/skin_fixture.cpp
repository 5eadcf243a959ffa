/*
 * Builds the world a toolkit test runs in: a headless 800 x 600 screen, a host whose two trees are
 * one temporary folder, and a registered window class. Pictures and masks are computed pixel by
 * pixel and saved into that folder, where the toolkit can load them by the same short names. SetUp
 * has to run before a window is made, since the window needs the class, and TearDown takes the
 * host away again.
 */
#include "tests/framework/skin_fixture.h"

#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "platform/backends/backend.h"
#include "platform/window/win_window.h"

#include <sys/stat.h>

namespace {

// A short name ("Rskin\\a.bmp") or, when it holds a '/', a path inside the tree as it stands.
std::string native_of(const std::string& root, const char* short_name) {
    std::string rest(short_name);
    std::string path = root + "/";
    // The leading R is swapped for RES/, so Rskin\a.bmp ends up as RES/skin/a.bmp under the root.
    if (rest.find('/') == std::string::npos && !rest.empty() && rest[0] == 'R') {
        path += "RES/";
        rest = rest.substr(1);
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    path += rest;
    // The search starts behind the root's own '/', so only folders below the root are made.
    for (size_t at = path.find('/', root.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0755);
    return path;
}

LRESULT plain_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

} // namespace

void skin_test::SetUp() {
    platform_start_headless(800, 600);
    host_.install = host_.stock = folder_.path() + "/";
    host_.lang = "enu";
    app_set_host(&host_);
    WNDCLASSA wc{};
    wc.lpfnWndProc = plain_procedure;
    wc.lpszClassName = "SKIN_TEST";
    RegisterClassA(&wc);
}

void skin_test::TearDown() {
    platform_stop();
    UnregisterClassA("SKIN_TEST", nullptr);
    app_set_host(nullptr);
}

void skin_test::picture(const char* short_name, int w, int h, const std::function<COLORREF(int, int)>& colour) {
    dib* d = dib_create(w, h, true, 0);
    ASSERT_NE(d, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = colour(x, y);
            BYTE* p = dib_pixel_ptr(d, x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    std::string path = native_of(folder_.path(), short_name);
    bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    ASSERT_TRUE(jpeg ? dib_save_jpeg(path.c_str(), d) : dib_save_bmp(path.c_str(), d)) << path;
    dib_free(d);
}

void skin_test::mask(const char* short_name, int w, int h, const std::function<int(int, int)>& value) {
    BYTE grey[256 * 3];
    // Entry i is the grey (i, i, i), so a mask value serves as palette index and level at once.
    for (int i = 0; i < 256; ++i) grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = BYTE(i);
    dib* d = dib_create_paletted(256, w, h, grey);
    ASSERT_NE(d, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *dib_pixel_ptr(d, x, y) = BYTE(value(x, y));
    std::string path = native_of(folder_.path(), short_name);
    ASSERT_TRUE(dib_save_bmp(path.c_str(), d)) << path;
    dib_free(d);
}

HWND skin_test::window(int w, int h) {
    return CreateWindowExA(0, "SKIN_TEST", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
}

uint32_t skin_test::pixel(HWND w, int x, int y) {
    int width = 0, height = 0;
    const uint32_t* pixels = nullptr;
    // A failed read gives 0xFFFFFFFF, which no real pixel can equal because the top byte is masked
    // off below.
    if (!platform_window_pixels(w, &width, &height, &pixels) || x < 0 || y < 0 || x >= width || y >= height)
        return 0xFFFFFFFF;
    return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
}

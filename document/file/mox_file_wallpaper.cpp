// The document as the desktop wallpaper: the flattened picture stretched over the whole screen,
// written as "moxwall.bmp" in the system folder and handed to the desktop.
#include "document/mox_file.h"

#include "document/document_shell.h"
#include "document/working_layer_aside.h"
#include "image/codecs/dib_bmp.h"
#include "image/dib_geometry.h"
#include "platform/system/win_system.h"
#include "platform/window/win_input.h"

#include <string>

namespace {

constexpr const char* wallpaper_name = "moxwall.bmp";

// "<system folder>\moxwall.bmp", the folder's trailing separator dropped first; empty when the
// folder is unknown or the path would not fit the program's path buffers.
std::string wallpaper_path() {
    char folder[MOX_PATH_SIZE];
    const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return std::string();
    std::string path(folder, length);
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    path += '\\';
    path += wallpaper_name;
    return path.size() < MOX_PATH_SIZE ? path : std::string();
}

} // namespace

int mox_file::set_as_wallpaper() {
    begin_write_command();
    if (!is_open || !has_layers()) {
        error_ = "there is no document";
        return 0;
    }
    const std::string path = wallpaper_path();
    if (path.empty()) {
        error_ = "the folder for the wallpaper picture is unknown";
        return 0;
    }
    doc_wait_cursor();
    const int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
    if (screen_width <= 0 || screen_height <= 0 || !dib_size_allowed(screen_width, screen_height, 24)) {
        error_ = "the screen's size is unusable";
        return 0;
    }
    working_layer_aside aside(this);
    if (!aside.ok()) {
        error_ = "not enough memory to set the working layer aside";
        return 0;
    }
    dib* flat = data->flatten(nullptr);
    if (!flat) {
        error_ = "not enough memory to flatten the document";
        return 0;
    }
    // The whole screen, black under the picture, which is stretched over all of it with
    // smoothing and without keeping its aspect.
    dib* screen = dib_create(screen_width, screen_height, true, 0x000000);
    const bool drawn = screen && dib_copy_scaled(screen, flat, true);
    dib_free(flat);
    // The picture is written aside and renamed over the old one: a failed write leaves no part
    // of a file behind.
    const bool written = drawn && dib_save_bmp(path.c_str(), screen);
    dib_free(screen);
    if (!written) {
        error_ = drawn ? "the wallpaper picture could not be written" : "not enough memory for the wallpaper picture";
        return end_write_command(0, drawn ? path.c_str() : nullptr);
    }
    if (!SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()),
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
        error_ = "the desktop does not let the program set its wallpaper";
        return 0;
    }
    return 1;
}

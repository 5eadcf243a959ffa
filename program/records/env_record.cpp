/*
 * Holds the environment record and the readers built on it. resource_path writes into the record's
 * shared buffer, stock_resource_path into the caller's, and the rest serve fonts, the display
 * check and clearing the temporary folder.
 */
#include "program/records/env_record.h"

#include "framework/host/resource_paths.h"
#include "framework/system/app_system.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_window.h"

#include <string>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

app_environment g_env;

void delete_temporary_files() {
    // Without an absolute install path the name below would be relative and point into the current
    // directory.
    if (g_env.install_path[0] != '/') return;
    std::string folder = std::string(g_env.install_path) + "TEMP";
    struct stat st {};
    // lstat reports a link itself, so a TEMP that links elsewhere fails S_ISDIR and its target is
    // left alone.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return;
    delete_folder_files(folder.c_str());
}

const char* resource_path(const char* short_name, int with_language) {
    // Each call overwrites the same buffer, so a result needed later has to be copied first.
    resolve_resource_path(g_env.install_path, with_language ? g_env.language : nullptr, g_env.path_buffer, short_name,
                          g_env.cd_path);
    return g_env.path_buffer;
}

void stock_resource_path(const char* short_name, int with_language, char* out) {
    resolve_stock_resource_path(g_env.install_path, with_language ? g_env.language : nullptr, out, short_name,
                                g_env.cd_path);
}

int display_is_capable(int min_width, int min_height) {
    HDC screen = GetDC(nullptr);
    if (!screen) return 1;
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    int width = GetDeviceCaps(screen, HORZRES);
    int height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    return bits >= 16 && width >= min_width && height >= min_height ? 1 : 0;
}

HFONT get_font_by_role(const char* role) {
    if (!role) return nullptr;
    struct entry {
        const char* name;
        int index;
    };
    // The indices are slots of g_env.fonts and must match the order in which that array is filled.
    constexpr entry roles[] = {{"normal", 0}, {"info", 2}, {"menu", 4}, {"title", 5}, {"number", 8}};
    for (const entry& e : roles) {
        if (strcasecmp(role, e.name) == 0) return g_env.fonts[e.index];
    }
    return nullptr;
}

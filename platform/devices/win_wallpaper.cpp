// The system folder and the desktop wallpaper setting.
#include "platform/backends/backend.h"
#include "platform/system/win_error.h"
#include "platform/system/win_file.h"
#include "platform/system/win_system.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user's data folder: XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string user_data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    const char* env_home = std::getenv("HOME");
    if (env_home && env_home[0] == '/') {
        home = env_home;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    }
    if (home.empty()) return home;
    if (home.back() != '/') home += '/';
    return home + ".local/share";
}

} // namespace

UINT GetWindowsDirectoryA(char* buffer, UINT size) {
    std::string folder = user_data_folder();
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/mox";
    if (folder.size() >= UINT_MAX) return 0;
    const UINT length = UINT(folder.size());
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return length;
}

BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT flags) {
    (void)param;
    (void)flags; // the desktop's settings are always stored and announced
    if (action != SPI_SETDESKWALLPAPER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* path = static_cast<const char*>(value);
    if (!path || !path[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The desktop reads the picture itself, later and from elsewhere: it gets the absolute path
    // of a regular file that exists now.
    const std::string native = native_path(path);
    char* absolute = realpath(native.c_str(), nullptr);
    struct stat info;
    const bool usable = absolute && stat(absolute, &info) == 0 && S_ISREG(info.st_mode);
    const std::string resolved = usable ? absolute : "";
    std::free(absolute);
    if (!usable) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    platform_backend* backend = platform_current_backend();
    if (!backend || !backend->set_wallpaper(resolved)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return TRUE;
}

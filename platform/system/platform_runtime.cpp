/*
 * Picks one per-user folder, checks it before returning its path, and turns free text into a
 * single file name. No state is kept between calls, so the folder is created if missing and
 * checked afresh each time.
 */
#include "platform/system/platform_runtime.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the folder when missing and checks that only this user can use it.
bool private_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    // lstat looks at the name itself, so a link there fails S_ISDIR even when it points to a
    // folder.
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

} // namespace

std::string platform_runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && runtime[0] == '/') {
        struct stat st;
        if (::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
        folder = std::string(runtime) + "/mox";
    } else {
        folder = "/tmp/mox-" + std::to_string(::getuid());
    }
    return private_folder(folder) ? folder : std::string();
}

std::string platform_runtime_name(const char* name) {
    std::string out;
    for (const char* p = name; p && *p && out.size() < 64; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.';
        out += ok ? c : '_';
    }
    // Both names pass the filter above but mean folders, not files.
    if (out == "." || out == "..") out = "_";
    return out;
}

/*
 * Narrows a folder to its owner through an open descriptor and creates uniquely named files inside
 * it. Both entry points go through the same check, so no file is made before the folder passes.
 */
#include "platform/system/private_temp.h"

#include "platform/system/win_file.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string native_folder(const char* folder) {
    // Trailing slashes must go: with one, open would follow a link in spite of O_NOFOLLOW. A lone
    // "/" stays.
    std::string native = native_path(folder);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

// The folder is opened without following a link and checked and narrowed through that one
// handle, so nothing can be swapped in between the check and the change.
bool folder_private(const std::string& native) {
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool own = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    // Mode 0755 leaves 055 under the mask and is changed; 0700 leaves 0 and is not touched.
    const bool private_now = own && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return private_now;
}

} // namespace

int make_folder_private(const char* folder) {
    if (!folder || !folder[0]) return 0;
    return folder_private(native_folder(folder)) ? 1 : 0;
}

int create_private_temp_file(const char* folder, const char* stem, const char* extension, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!folder || !folder[0] || !stem || !extension) return 0;
    const std::string native = native_folder(folder);
    if (!folder_private(native)) return 0;
    std::string pattern = native + "/" + stem + "XXXXXX" + extension;
    if (pattern.size() >= size) return 0;
    // mkstemps writes the six random characters into pattern itself, so pattern holds the real
    // name afterwards.
    const int fd = ::mkstemps(pattern.data(), int(std::strlen(extension)));
    if (fd < 0) return 0;
    ::fchmod(fd, 0600);
    ::close(fd);
    std::memcpy(out, pattern.c_str(), pattern.size() + 1);
    return 1;
}

#include "platform/system/private_temp.h"

#include "platform/system/win_file.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int create_private_temp_file(const char* folder, const char* stem, const char* extension, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!folder || !folder[0] || !stem || !extension) return 0;
    std::string native = native_path(folder);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    struct stat st{};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return 0;
    if ((st.st_mode & 077) != 0 && ::chmod(native.c_str(), 0700) != 0) return 0;
    std::string pattern = native + "/" + stem + "XXXXXX" + extension;
    if (pattern.size() >= size) return 0;
    const int fd = ::mkstemps(pattern.data(), int(std::strlen(extension)));
    if (fd < 0) return 0;
    ::fchmod(fd, 0600);
    ::close(fd);
    std::memcpy(out, pattern.c_str(), pattern.size() + 1);
    return 1;
}

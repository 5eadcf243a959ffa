/*
 * Finds the file a Windows-style path means on a case-sensitive file system and carries out
 * opening, attribute and replacement requests on it. The public functions send their path through
 * native_path first, so they agree on which file a name refers to. Nothing is cached: a lookup
 * asks the disk again, at the cost of reading folders when the exact spelling is missing.
 */
#include "platform/win_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Follows symbolic links, so a dangling link counts as missing, as does a path that cannot be
// examined.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The single entry of folder whose name equals name ignoring case, or "" when none or several.
std::string find_nocase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    int matches = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            ++matches;
        }
    }
    ::closedir(dir);
    // Two names that differ only in case give no way to choose, so the lookup gives up.
    return matches == 1 ? found : std::string();
}

} // namespace

std::string native_path(const char* path) {
    if (!path) return {};
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    // An exact match wins, so folders are searched only when it is missing.
    if (p.empty() || exists(p)) return p;

    // Rebuild the path component by component, matching missing ones ignoring case.
    std::string built = p[0] == '/' ? "/" : "";
    size_t pos = p[0] == '/' ? 1 : 0;
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        std::string part = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // After the last component this moves past the end and stops the loop.
        pos = slash == std::string::npos ? p.size() + 1 : slash + 1;
        if (part.empty()) continue;
        std::string candidate = built.empty() || built.back() == '/' ? built + part : built + "/" + part;
        if (!exists(candidate)) {
            // If the disk holds data/Stock.txt, then "DATA\stock.TXT" finds data first and then
            // Stock.txt inside it.
            std::string match = find_nocase(built.empty() ? "." : built, part);
            if (match.empty()) return p; // nothing better than the path as given
            candidate = built.empty() || built.back() == '/' ? built + match : built + "/" + match;
        }
        built = candidate;
    }
    // The loop skips empty parts and so loses a trailing slash; it is put back here.
    if (!p.empty() && p.back() == '/' && (built.empty() || built.back() != '/')) built += '/';
    return built;
}

FILE* crt_fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(native_path(path).c_str(), mode);
}

BOOL SetFileAttributesA(const char* path, DWORD attributes) {
    std::string p = native_path(path);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return FALSE;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only removes write permission for everybody; clearing it gives it back to the
    // owner alone.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return ::chmod(p.c_str(), mode) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesA(const char* path) {
    struct stat st;
    if (::stat(native_path(path).c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool write_file_replacing(const char* path, const void* data, size_t size) {
    if (!path) return false;
    std::string target = native_path(path);
    // It sits beside the target because rename replaces a file in one step only within the same
    // file system.
    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;

    struct stat st;
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = (st.st_mode & 0777) | S_IWUSR; // keep the old file's permissions, writable
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // mode 0644.
        mode_t mask = ::umask(0); // a new file gets what open() would give it
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    const char* bytes = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the loop continues from where it stopped and
    // retries after a signal.
    for (size_t done = 0; ok && done < size;) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // The call stands before && ok so that it runs even after an earlier failure; the same order
    // makes sure the descriptor is closed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

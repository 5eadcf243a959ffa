/*
 * Turns a failed write into a cause that a message can name. The errno recorded for the staged
 * write is tried first; if it gives no known cause, the path and its folder are examined as they
 * are now. Those checks run from the path's length through the folder's existence and permissions
 * to its free room, and the first that matches decides.
 */
#include "platform/system/write_failure.h"

#include "platform/system/staged_file.h"
#include "platform/system/win_file.h"

#include <cerrno>
#include <climits>
#include <string>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Less room than this left on the folder's disk counts as full: a write that failed for want
// of room frees what it had written, so a little may show as free afterwards.
constexpr unsigned long long nearly_full_bytes = 1024ull * 1024ull;

} // namespace

write_failure_cause cause_of_write_error(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return write_failure_cause::disk_full;
    case EACCES:
    case EPERM:
    case EROFS: return write_failure_cause::not_allowed;
    case ENAMETOOLONG: return write_failure_cause::name_too_long;
    case ENOENT:
    case ENOTDIR: return write_failure_cause::no_folder;
    case EISDIR: return write_failure_cause::folder_in_way;
    default: return write_failure_cause::unknown;
    }
}

write_failure_cause diagnose_write_failure(const char* path) {
    if (!path || !path[0]) return write_failure_cause::unknown;
    const std::string native = native_path(path);
    const write_failure_cause told = cause_of_write_error(staged_failure_error(native));
    if (told != write_failure_cause::unknown) return told;
    const size_t slash = native.rfind('/');
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    // "/home/u/a.txt" gives "/home/u", "/a.txt" gives "/" rather than an empty name, and "a.txt"
    // gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    // PATH_MAX counts the terminator and NAME_MAX does not, hence >= for one and > for the other.
    if (native.size() >= PATH_MAX || name.size() > NAME_MAX) return write_failure_cause::name_too_long;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        // A single overlong folder name inside a path of allowed length shows up only here.
        if (errno == ENAMETOOLONG) return write_failure_cause::name_too_long;
        return errno == EACCES ? write_failure_cause::not_allowed : write_failure_cause::no_folder;
    }
    if (!S_ISDIR(st.st_mode)) return write_failure_cause::no_folder;
    if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return write_failure_cause::folder_in_way;
    // Creating an entry in a folder takes both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return write_failure_cause::not_allowed;
    struct statvfs disk;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. It is widened
    // first so that the product is computed in 64 bits.
    if (::statvfs(folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < nearly_full_bytes)
        return write_failure_cause::disk_full;
    return write_failure_cause::unknown;
}

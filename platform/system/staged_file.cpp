#include "platform/system/staged_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr const char* save_tag = ".moxsave-";
constexpr size_t suffix_length = 6;
// Writes go in pieces of this size: the kernel takes the page cache for a write in blocks
// of up to its size, and large blocks can cost a compaction of memory first.
constexpr size_t write_piece_bytes = size_t(1) << 16;

std::atomic<bool> g_without_unnamed{false};

std::string folder_of(const std::string& target) {
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

// ".NAME.moxsave-": the start of the hidden names of a target's temporary files (the name cut
// so that the whole stays within a file name's limit).
std::string hidden_start(const std::string& target) {
    const size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const size_t room = NAME_MAX - 1 - std::strlen(save_tag) - suffix_length;
    if (name.size() > room) name.resize(room);
    return "." + name + save_tag;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Follows a path's symbolic links to the file they name, which need not exist. False (errno
// ELOOP) when the links go round or nest beyond what the system follows.
constexpr int most_links = 40;

bool follow_links(const std::string& path, std::string* out) {
    std::string current = path;
    for (int hop = 0; hop <= most_links; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = current;
            return true;
        }
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) {
            *out = current;
            return true;
        }
        to.resize(static_cast<size_t>(n));
        // A relative link is read from its own folder; ".." is left for the system to resolve,
        // since the folder may itself be reached through a link.
        current = to[0] == '/' ? to : in_folder(folder_of(current), to);
    }
    errno = ELOOP;
    return false;
}

// The developer's fault: the nth write call of every staged file fails with this error.
std::atomic<int> g_fault_nth{0};
std::atomic<int> g_fault_error{0};

int error_named(const char* name) {
    static const struct {
        const char* name;
        int error;
    } known[] = {{"ENOSPC", ENOSPC}, {"ENAMETOOLONG", ENAMETOOLONG}, {"EACCES", EACCES}, {"EROFS", EROFS}, {"EIO", EIO},
                 {"EDQUOT", EDQUOT}};
    for (const auto& k : known)
        if (std::strcmp(k.name, name) == 0) return k.error;
    return 0;
}

void read_fault_from_environment() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* fault = std::getenv("MOX_STAGED_WRITE_FAULT");
        if (!fault || !fault[0]) return;
        char* end = nullptr;
        const long nth = std::strtol(fault, &end, 10);
        if (end == fault || *end != ':' || nth < 1 || nth > 1000000) return;
        const int error = error_named(end + 1);
        if (error) staged_files_fail_write(static_cast<int>(nth), error);
    });
}

// The last failure of a staged write on this thread, with the error its failing call gave.
struct staged_failure {
    std::string asked, target;
    int error = 0;
};
thread_local staged_failure t_failure;

// Notes errno as the cause of s's failure and leaves it set.
void note_failure(const staged_file* s) {
    const int error = errno;
    t_failure = staged_failure{s->asked, s->target, error};
    errno = error;
}

// Six letters or digits, different on every call.
std::string random_suffix() {
    static std::atomic<unsigned long long> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long v = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^
                           static_cast<unsigned long long>(now.tv_sec) ^
                           (static_cast<unsigned long long>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (size_t i = 0; i < suffix_length; i++) {
        s += letters[v % 36];
        v /= 36;
    }
    return s;
}

// Removes the hidden temporary files earlier saves of this target left when they were killed.
void remove_leftovers(const std::string& target) {
    const std::string folder = folder_of(target), start = hidden_start(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if (length == start.size() + suffix_length && std::strncmp(entry->d_name, start.c_str(), start.size()) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// The permissions a replacement gets: the old file's (kept writable), else what open() gives.
mode_t replacement_mode(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return (st.st_mode & 0777) | S_IWUSR;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the open unnamed file a fresh hidden name beside its target.
bool name_unnamed(staged_file* s) {
    const std::string folder = folder_of(s->target), start = hidden_start(s->target);
    for (int attempt = 0; attempt < 100; attempt++) {
        const std::string name = in_folder(folder, start + random_suffix());
        if (::linkat(AT_FDCWD, descriptor_path(s->fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            s->temp = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool open_named(staged_file* s, mode_t mode) {
    s->temp = in_folder(folder_of(s->target), hidden_start(s->target)) + "XXXXXX";
    s->fd = ::mkostemp(s->temp.data(), O_CLOEXEC);
    if (s->fd < 0) {
        s->temp.clear();
        return false;
    }
    if (::fchmod(s->fd, mode) != 0) {
        const int error = errno;
        staged_discard(s);
        errno = error;
        return false;
    }
    return true;
}

} // namespace

bool staged_open(staged_file* s, const std::string& target) {
    staged_discard(s);
    read_fault_from_environment();
    s->asked = target;
    s->writes = 0;
    if (t_failure.asked == target || t_failure.target == target) t_failure = staged_failure{};
    if (!follow_links(target, &s->target)) {
        s->target = target;
        note_failure(s);
        return false;
    }
    remove_leftovers(s->target);
    const mode_t mode = replacement_mode(s->target);
#ifdef O_TMPFILE
    if (!g_without_unnamed.load()) {
        const int fd = ::open(folder_of(s->target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // The file is named later through /proc; without /proc it would have to be named now.
        if (fd >= 0 && ::access(descriptor_path(fd).c_str(), F_OK) == 0 && ::fchmod(fd, mode) == 0) {
            s->fd = fd;
            s->unnamed = true;
            return true;
        }
        if (fd >= 0) ::close(fd);
    }
#endif
    if (open_named(s, mode)) return true;
    note_failure(s);
    return false;
}

bool staged_write(staged_file* s, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        const int nth = g_fault_nth.load();
        ssize_t n = -1;
        if (++s->writes == nth)
            errno = g_fault_error.load();
        else
            n = ::write(s->fd, bytes + done, std::min(size - done, write_piece_bytes));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC; // a write that takes nothing has no room left
        if (n <= 0) {
            note_failure(s);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool staged_sync(staged_file* s) {
    if (::fsync(s->fd) == 0) return true;
    note_failure(s);
    return false;
}

FILE* staged_stream(staged_file* s) {
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
        // A stream takes 0 as a failed write (errno stays as the failing call left it).
        return staged_write(static_cast<staged_file*>(cookie), data, size) ? static_cast<ssize_t>(size) : 0;
    };
    // Writers that patch sizes in afterwards (a movie's chunks) move about in the file.
    io.seek = [](void* cookie, off64_t* offset, int whence) {
        const off_t at = ::lseek(static_cast<staged_file*>(cookie)->fd, static_cast<off_t>(*offset), whence);
        if (at < 0) return -1;
        *offset = at;
        return 0;
    };
    io.close = [](void*) { return 0; }; // the descriptor stays open for staged_commit
    return ::fopencookie(s, "wb", io);
}

bool staged_commit(staged_file* s, bool keep_existing) {
    if (s->fd < 0) {
        errno = EBADF;
        return false;
    }
    bool ok = !s->unnamed || name_unnamed(s);
    int error = errno;
    if (::close(s->fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    s->fd = -1;
    if (ok) {
        // keep_existing: link never replaces, so a target that appeared meanwhile still wins.
        ok = keep_existing ? ::link(s->temp.c_str(), s->target.c_str()) == 0
                           : ::rename(s->temp.c_str(), s->target.c_str()) == 0;
        error = errno;
        if (ok && !keep_existing) s->temp.clear();
    }
    staged_discard(s);
    errno = error;
    if (!ok) note_failure(s);
    return ok;
}

void staged_discard(staged_file* s) {
    const int error = errno;
    if (s->fd >= 0) ::close(s->fd);
    s->fd = -1;
    if (!s->temp.empty()) ::unlink(s->temp.c_str());
    s->temp.clear();
    s->unnamed = false;
    errno = error;
}

std::string staged_target_of(const std::string& path) {
    std::string target;
    return follow_links(path, &target) ? target : path;
}

int staged_failure_error(const std::string& path) {
    if (!t_failure.error || path.empty()) return 0;
    if (path == t_failure.asked || path == t_failure.target || staged_target_of(path) == t_failure.target)
        return t_failure.error;
    return 0;
}

void staged_files_without_unnamed(bool without) { g_without_unnamed.store(without); }

void staged_files_fail_write(int nth, int error) {
    g_fault_error.store(error);
    g_fault_nth.store(nth > 0 && error ? nth : 0);
}

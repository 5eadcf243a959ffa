#include "platform/system/staged_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr const char* save_tag = ".moxsave-";
constexpr size_t suffix_length = 6;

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

// Six letters or digits, different on every call.
std::string random_suffix() {
    static std::atomic<unsigned long long> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long v = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^ static_cast<unsigned long long>(now.tv_sec) ^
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
    s->target = target;
    remove_leftovers(target);
    const mode_t mode = replacement_mode(target);
#ifdef O_TMPFILE
    if (!g_without_unnamed.load()) {
        const int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // The file is named later through /proc; without /proc it would have to be named now.
        if (fd >= 0 && ::access(descriptor_path(fd).c_str(), F_OK) == 0 && ::fchmod(fd, mode) == 0) {
            s->fd = fd;
            s->unnamed = true;
            return true;
        }
        if (fd >= 0) ::close(fd);
    }
#endif
    return open_named(s, mode);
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
    return ok;
}

void staged_discard(staged_file* s) {
    if (s->fd >= 0) ::close(s->fd);
    s->fd = -1;
    if (!s->temp.empty()) ::unlink(s->temp.c_str());
    s->temp.clear();
    s->unnamed = false;
}

void staged_files_without_unnamed(bool without) { g_without_unnamed.store(without); }

/*
 * Carries out Windows-style file calls on top of POSIX ones. Paths pass through native_path before
 * they reach the file system, so callers may use backslashes and the wrong case. Content that must
 * not be left half written goes into a staged file first; a commit then puts it in the target's
 * place, or a discard drops it. The folder, move, copy and search calls report failure as a
 * Windows last error, mostly translated from errno. A search takes a sorted snapshot of a folder
 * and keeps it in a set of live handles guarded by g_find_lock.
 */
#include "platform/system/win_file.h"

#include "platform/system/win_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat() follows links, so a link whose target is gone counts as missing, as does a path that may
// not be looked up.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The single entry of folder whose name equals name ignoring case, or "" when none or several.
std::string find_nocase(const std::string& folder, const std::string& name) {
    // An empty folder stands for the current directory, since opendir("") would fail.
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
    return matches == 1 ? found : std::string();
}

} // namespace

std::string native_path(const char* path) {
    if (!path) return {};
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    // The path as given wins when it exists, so the slower search ignoring case runs for misses
    // alone.
    if (p.empty() || exists(p)) return p;

    // Rebuild the path component by component, matching missing ones ignoring case.
    std::string built = p[0] == '/' ? "/" : "";
    // With "docs/readme.txt" on disk, "Docs\Readme.TXT" becomes "Docs/Readme.TXT", then built
    // grows to "docs" and to "docs/readme.txt". The leading '/' of an absolute path is put into
    // built beforehand, because empty parts are skipped below.
    size_t pos = p[0] == '/' ? 1 : 0;
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        std::string part = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // Past the last component pos becomes size + 1, which ends the loop; size itself is still
        // a valid start and yields an empty part after a trailing slash.
        pos = slash == std::string::npos ? p.size() + 1 : slash + 1;
        if (part.empty()) continue;
        std::string candidate = built.empty() || built.back() == '/' ? built + part : built + "/" + part;
        if (!exists(candidate)) {
            std::string match = find_nocase(built.empty() ? "." : built, part);
            if (match.empty()) return p; // nothing better than the path as given
            candidate = built.empty() || built.back() == '/' ? built + match : built + "/" + match;
        }
        built = candidate;
    }
    // The loop drops a trailing slash along with the other empty parts, so it is put back for
    // callers that append a name to the result.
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
    // Keeps the permission, set-id and sticky bits and drops the file type, which chmod() does not
    // take.
    mode_t mode = st.st_mode & 07777;
    // Setting read-only takes write permission from everybody, while clearing it gives it back to
    // the owner alone: 0666 becomes 0444 and then 0644.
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
    // FILE_ATTRIBUTE_NORMAL stands for the absence of other attributes, so it is returned alone
    // and is not combined with them.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

namespace {

// Writes every byte to the staged file (and, when durable, to the disk).
bool write_staged(staged_file* staged, const void* data, size_t size, bool durable) {
    return staged_write(staged, data, size) && (!durable || staged_sync(staged));
}

} // namespace

bool write_file_replacing(const char* path, const void* data, size_t size, bool durable) {
    if (!path) return false;
    staged_file staged;
    // Resolving the path first lets a target that differs only in case be replaced under its
    // existing name instead of gaining a second file beside it.
    if (!staged_open(&staged, native_path(path))) return false;
    if (write_staged(&staged, data, size, durable) && staged_commit(&staged, false)) return true;
    staged_discard(&staged);
    return false;
}

replacing_file_set::~replacing_file_set() { abandon(); }

bool replacing_file_set::add(const char* path, const void* data, size_t size) {
    if (!path || !path[0]) return false;
    staged_.emplace_back();
    // This pointer holds only until the next emplace_back, which may move the elements.
    staged_file* staged = &staged_.back();
    if (staged_open(staged, native_path(path)) && write_staged(staged, data, size, true)) return true;
    // One failed add drops the files staged before it too, so a commit straight afterwards finds
    // an empty set and returns false.
    abandon();
    return false;
}

bool replacing_file_set::commit() {
    bool ok = !staged_.empty();
    // After the first failure the short circuit skips the remaining commits, and abandon() then
    // discards what is still staged. An empty set counts as a failure.
    for (staged_file& staged : staged_) ok = ok && staged_commit(&staged, false);
    abandon();
    return ok;
}

void replacing_file_set::abandon() {
    for (staged_file& staged : staged_) staged_discard(&staged);
    staged_.clear();
}

replacing_file::~replacing_file() { abandon(); }

FILE* replacing_file::open(const char* path) {
    // Drops any file still in progress, so one object can serve several open() calls in turn.
    abandon();
    if (!path || !path[0] || !staged_open(&staged_, native_path(path))) return nullptr;
    // Every write of the stream goes through the staged file, which notes a failing call's
    // cause as it happens.
    if (!(file_ = staged_stream(&staged_))) staged_discard(&staged_);
    return file_;
}

// The order matters: fflush hands the stream's buffer on, ferror reveals an earlier write that
// failed, the sync comes after the last byte, and the rename happens once the stream is closed
// without error.
bool replacing_file::commit() {
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = ok && staged_sync(&staged_);
    // fclose stands first in the expression so that the stream is closed even when an earlier step
    // failed. Clearing file_ afterwards keeps abandon() from closing it twice.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && staged_commit(&staged_, false)) return true;
    staged_discard(&staged_);
    return false;
}

void replacing_file::abandon() {
    // Closing may still flush buffered bytes through the staged file, so the discard has to come
    // after it.
    if (file_) std::fclose(file_);
    file_ = nullptr;
    staged_discard(&staged_);
}

namespace {

DWORD error_from_errno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // Causes not listed, such as a full disk or an I/O error, are also reported as access denied.
    default: return ERROR_ACCESS_DENIED;
    }
}

// Must run before any other call that could change errno. The FALSE it returns also serves as the
// 0 that means failure in the functions returning a count or a number.
BOOL fail_errno() {
    SetLastError(error_from_errno(errno));
    return FALSE;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool is_read_only(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

// Copies the bytes of one open file to another, checking every write.
bool copy_bytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // write() may take fewer bytes than offered: of 65536 read, a first write of 40000 leaves
        // 25536 for the next round.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

bool wildcard_match(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return true;
    // Iterative match with backtracking to the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && ::tolower(static_cast<unsigned char>(*pattern)) ==
                                                       ::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            // On a mismatch the last '*' swallows one more character and matching starts again
            // behind it. For "*ab" against "aab", the first try fails at the second 'a'; resume
            // moves to index 1 and "ab" then matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // "name.*" also matches "name" without an extension, as on Windows.
    if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == 0) return true;
    return *pattern == 0;
}

// Shifts the Unix epoch by the 11644473600 seconds between 1601 and 1970. Time 0 gives
// 116444736000000000 ticks, split into high 0x019DB1DE and low 0xD53E8000.
FILETIME to_filetime(const struct timespec& ts) {
    // 100 ns ticks since 1601-01-01.
    uint64_t ticks = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                     static_cast<uint64_t>(ts.tv_nsec) / 100u;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

struct find_entry {
    std::string name;
    DWORD attributes;
    uint64_t size;
    FILETIME changed;
    FILETIME accessed;
    FILETIME written;
};

// One running search. The entries are fixed when it starts, and next is the index of the entry
// FindNextFileA hands out next.
struct find_state {
    std::vector<find_entry> entries;
    size_t next = 0;
};

std::mutex g_find_lock;
// The searches still open, each owned by this set until FindClose. Callers must hold g_find_lock
// while they use the set or a state taken from it.
std::unordered_set<find_state*>& finds() {
    static auto* states = new std::unordered_set<find_state*>; // lives until the process ends
    return *states;
}

void fill_find_data(const find_entry& entry, WIN32_FIND_DATAA* data) {
    // Clears the reserved fields and the alternate name, which are not filled in below.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = entry.attributes;
    // This is st_ctim, the last change of the file's status, so it can be later than the real
    // creation.
    data->ftCreationTime = entry.changed;
    data->ftLastAccessTime = entry.accessed;
    data->ftLastWriteTime = entry.written;
    // A size of 5 GiB, 0x140000000, is split into high 1 and low 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(entry.size);
    // Fits because FindFirstFileA skips names of MAX_PATH bytes or more; the longest, 259 bytes,
    // fills the 260-byte array with its terminator.
    std::memcpy(data->cFileName, entry.name.c_str(), entry.name.size() + 1);
}

DWORD attributes_of(const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

} // namespace

BOOL CreateDirectoryA(const char* path, SECURITY_ATTRIBUTES*) {
    if (!path || !path[0]) return fail(ERROR_PATH_NOT_FOUND);
    if (::mkdir(native_path(path).c_str(), 0777) != 0) {
        // For mkdir, ENOENT means that a folder above is missing, so it is reported as a missing
        // path and not as a missing file.
        if (errno == ENOENT) return fail(ERROR_PATH_NOT_FOUND);
        return fail_errno();
    }
    return TRUE;
}

BOOL RemoveDirectoryA(const char* path) {
    if (!path || !path[0]) return fail(ERROR_PATH_NOT_FOUND);
    return ::rmdir(native_path(path).c_str()) == 0 ? TRUE : fail_errno();
}

BOOL DeleteFileA(const char* path) {
    if (!path || !path[0]) return fail(ERROR_FILE_NOT_FOUND);
    std::string p = native_path(path);
    struct stat st;
    // lstat looks at a link itself, in keeping with unlink, which removes the link and leaves its
    // target.
    if (::lstat(p.c_str(), &st) != 0) return fail_errno();
    // unlink asks for write permission on the folder, not on the file, so the Windows rule for
    // read-only files has to be checked here. Links are exempt.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && is_read_only(st))) return fail(ERROR_ACCESS_DENIED);
    return ::unlink(p.c_str()) == 0 ? TRUE : fail_errno();
}

BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
    if (!from || !to || !from[0] || !to[0]) return fail(ERROR_INVALID_PARAMETER);
    std::string source = native_path(from);
    std::string target = native_path(to);
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return fail_errno();
    struct stat existing;
    if (::lstat(target.c_str(), &existing) == 0) {
        bool same = existing.st_dev == st.st_dev && existing.st_ino == st.st_ino; // a change of case
        // An existing folder is refused even with MOVEFILE_REPLACE_EXISTING; that flag covers file
        // targets.
        if (!same && (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(existing.st_mode)))
            return fail(ERROR_ALREADY_EXISTS);
        // rename() would replace a read-only file without complaint, as it needs write permission
        // on the folder alone.
        if (!same && is_read_only(existing)) return fail(ERROR_ACCESS_DENIED);
    }
    return ::rename(source.c_str(), target.c_str()) == 0 ? TRUE : fail_errno();
}

BOOL MoveFileA(const char* from, const char* to) { return MoveFileExA(from, to, 0); }

BOOL CopyFileA(const char* from, const char* to, BOOL fail_if_exists) {
    if (!from || !to || !from[0] || !to[0]) return fail(ERROR_INVALID_PARAMETER);
    std::string source = native_path(from);
    std::string target = native_path(to);
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail_errno();
    struct stat st;
    // fstat describes the very file that was opened, even if the path is replaced meanwhile. A
    // folder can be opened for reading, so the type check is what turns it away.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return fail(ERROR_ACCESS_DENIED);
    }
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0) {
        DWORD error = 0;
        if (fail_if_exists)
            error = ERROR_FILE_EXISTS;
        else if (!S_ISREG(existing.st_mode) || is_read_only(existing))
            error = ERROR_ACCESS_DENIED;
        else if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
            error = ERROR_ACCESS_DENIED;
        if (error) {
            ::close(in);
            return fail(error);
        }
    }
    staged_file staged;
    if (!staged_open(&staged, target)) {
        // close() may overwrite errno, so the cause of the failed open is kept across it.
        const int error = errno;
        ::close(in);
        errno = error;
        return fail_errno();
    }
    // Permissions come from the source, with owner write added: a 0444 source gives a 0644 copy,
    // so the copy does not start out read-only.
    bool ok = ::fchmod(staged.fd, (st.st_mode & 0777) | S_IWUSR) == 0 && copy_bytes(in, staged.fd);
    ok = ::fsync(staged.fd) == 0 && ok;
    ::close(in);
    if (!ok) {
        staged_discard(&staged);
        return fail(ERROR_ACCESS_DENIED);
    }
    // With fail_if_exists a target that appeared meanwhile still wins: it is never replaced.
    if (staged_commit(&staged, fail_if_exists != FALSE)) return TRUE;
    // EEXIST here means that the target appeared after the check above, and gets the same error as
    // that check.
    return errno == EEXIST ? fail(ERROR_FILE_EXISTS) : fail_errno();
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !pattern[0] || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string whole(pattern);
    size_t cut = whole.find_last_of("\\/");
    // The separator stays with the folder, so "\*.*" searches "/" and not an empty path. For
    // "brushes\*.abr" the folder is "brushes/" and the mask "*.abr".
    std::string folder = cut == std::string::npos ? "." : native_path(whole.substr(0, cut + 1).c_str());
    std::string mask = cut == std::string::npos ? whole : whole.substr(cut + 1);
    if (folder.empty()) folder.assign(1, '/');
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto* state = new find_state;
    // The whole folder is read now, so files made or removed later do not disturb FindNextFileA.
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (std::strlen(name) >= MAX_PATH || !wildcard_match(mask.c_str(), name)) continue;
        struct stat st;
        std::string full = folder + (folder.back() == '/' ? "" : "/") + name;
        if (::stat(full.c_str(), &st) != 0) continue; // a dangling link is not listed
        state->entries.push_back(find_entry{name, attributes_of(st), static_cast<uint64_t>(st.st_size),
                                            to_filetime(st.st_ctim), to_filetime(st.st_atim), to_filetime(st.st_mtim)});
    }
    ::closedir(dir);
    // readdir gives no particular order; sorting by byte value makes the listing repeatable, with
    // capitals before small ASCII letters.
    std::sort(state->entries.begin(), state->entries.end(),
              [](const find_entry& a, const find_entry& b) { return a.name < b.name; });
    if (state->entries.empty()) {
        delete state;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    fill_find_data(state->entries[0], data);
    state->next = 1;
    // The state is registered last, when it is complete, and from then on it is reached under the
    // lock.
    std::lock_guard<std::mutex> guard(g_find_lock);
    finds().insert(state);
    return state;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
    std::lock_guard<std::mutex> guard(g_find_lock);
    auto* state = static_cast<find_state*>(find);
    // The handle is looked up as a bare pointer value before it is dereferenced, so an unknown or
    // closed one gives an error. Reaching the end keeps the search open; FindClose still has to
    // free it.
    if (!finds().count(state) || !data) return fail(ERROR_INVALID_HANDLE);
    if (state->next >= state->entries.size()) return fail(ERROR_NO_MORE_FILES);
    fill_find_data(state->entries[state->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    std::lock_guard<std::mutex> guard(g_find_lock);
    auto* state = static_cast<find_state*>(find);
    if (!finds().erase(state)) return fail(ERROR_INVALID_HANDLE);
    delete state;
    return TRUE;
}

static DWORD copy_out(const std::string& text, DWORD size, char* buffer) {
    // Two results share one number: for "/tmp/" a size of 5 returns 6, the room needed with the
    // terminator, while a size of 6 copies the text and returns 5. A result below size therefore
    // means success.
    if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

DWORD GetTempPathA(DWORD size, char* buffer) {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is empty or relative is ignored, as its meaning would change with the current
    // directory.
    std::string path = tmp && tmp[0] == '/' ? tmp : "/tmp";
    if (path.back() != '/') path += '/';
    return copy_out(path, size, buffer);
}

UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* out) {
    if (!folder || !out) return fail(ERROR_INVALID_PARAMETER);
    std::string base = native_path(folder);
    if (base.empty()) base.assign(1, '.');
    if (base.back() != '/') base += '/';
    std::string start = prefix ? std::string(prefix).substr(0, 3) : std::string();
    auto name_for = [&](UINT number) {
        char hex[16];
        // The number is cut to 16 bits and written without padding: prefix "backup" with 0x1A2B
        // gives "bac1A2B.tmp".
        std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
        return base + start + hex + ".tmp";
    };
    if (unique != 0) {
        std::string path = name_for(unique);
        if (path.size() >= MAX_PATH) return fail(ERROR_INVALID_NAME);
        std::memcpy(out, path.c_str(), path.size() + 1);
        return unique & 0xFFFF;
    }
    UINT seed = static_cast<UINT>(::getpid()) ^ static_cast<UINT>(::time(nullptr));
    for (UINT tries = 0; tries < 0x10000; ++tries) {
        // 0 is replaced by 1 because a returned 0 means failure.
        UINT number = ((seed + tries) & 0xFFFF) ? ((seed + tries) & 0xFFFF) : 1;
        std::string path = name_for(number);
        if (path.size() >= MAX_PATH) return fail(ERROR_INVALID_NAME);
        // O_EXCL makes the test and the creation one step, so two processes that start from the
        // same number cannot both get the file. EEXIST moves on to the next number; other errors
        // end the search.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            std::memcpy(out, path.c_str(), path.size() + 1);
            return number;
        }
        if (errno != EEXIST) return fail_errno();
    }
    return fail(ERROR_FILE_EXISTS);
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
    char path[PATH_MAX];
    if (!::getcwd(path, sizeof path)) return fail_errno();
    return copy_out(path, size, buffer);
}

BOOL SetCurrentDirectoryA(const char* path) {
    if (!path || !path[0]) return fail(ERROR_PATH_NOT_FOUND);
    return ::chdir(native_path(path).c_str()) == 0 ? TRUE : fail_errno();
}

int crt_access(const char* path, int mode) {
    if (!path || !path[0]) return -1;
    // The mode goes straight to access(), and no last error is set, unlike in the calls above.
    return ::access(native_path(path).c_str(), mode) == 0 ? 0 : -1;
}

/*
 * Decides whether a link or path may go to the desktop and hands it over as a single URI.
 * ShellExecuteA turns away other verbs and extra arguments, then platform_shell_target_uri sorts
 * the target by its prefix; an empty URI means refusal, with the reason beside it. File targets
 * must lie below a folder in a mutex-guarded list that platform_shell_allow_folder fills, so until
 * one is added files are refused. Folder and file both pass through realpath first, so the match
 * compares absolute paths without links.
 */
#include "platform/system/win_shell.h"

#include "platform/backends/backend.h"
#include "platform/system/win_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr size_t max_link_length = 2047;

std::mutex g_folders_lock;
// The closing slash keeps a prefix match on a folder boundary: "/a/stock/" does not match
// "/a/stock2/x".
std::vector<std::string> g_folders; // resolved, each ending with '/'

bool starts_with_nocase(const char* text, const char* prefix) {
    return ::strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// A link is handed on only when it is printable ASCII without spaces and has something after
// its scheme.
bool plain_link(const char* text, size_t scheme_length) {
    const size_t n = std::strlen(text);
    if (n <= scheme_length || n > max_link_length) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return true;
}

// Empty when realpath fails, as it does for a path that does not exist; callers take that as the
// missing case.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The path as a file:// URI: every byte outside the unreserved set and '/' is percent-encoded.
std::string file_uri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Bytes are read as unsigned so that both hex digits index within the table: a space (0x20)
    // becomes "%20", and 0xC3 becomes "%C3".
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

} // namespace

void platform_shell_allow_folder(const char* folder) {
    if (!folder || !folder[0]) return;
    std::string real = resolved(native_path(folder));
    if (real.empty()) return;
    // The root folder "/" already ends with its slash and must not get a second one.
    if (real.back() != '/') real += '/';
    std::lock_guard<std::mutex> hold(g_folders_lock);
    for (const std::string& f : g_folders) {
        if (f == real) return;
    }
    g_folders.push_back(real);
}

void platform_shell_clear_folders() {
    std::lock_guard<std::mutex> hold(g_folders_lock);
    g_folders.clear();
}

std::string platform_shell_target_uri(const char* file, intptr_t* reason) {
    intptr_t why = SE_ERR_ACCESSDENIED;
    std::string uri;
    if (file && file[0]) {
        if (starts_with_nocase(file, "http://") || starts_with_nocase(file, "https://")) {
            if (plain_link(file, starts_with_nocase(file, "https://") ? 8 : 7)) uri = file;
        } else if (starts_with_nocase(file, "mailto:")) {
            // A bare "mailto:" opens the mail program on a new message.
            if (std::strlen(file) == 7 || plain_link(file, 7)) uri = file;
        } else if (!std::strchr(file, ':') || file[0] == '/' || file[0] == '\\') {
            const std::string real = resolved(native_path(file));
            struct stat info {};
            if (real.empty()) {
                why = SE_ERR_FNF;
            } else if (::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                std::lock_guard<std::mutex> hold(g_folders_lock);
                for (const std::string& folder : g_folders) {
                    // A path shorter than the folder compares unequal, so it cannot match by
                    // accident.
                    if (real.compare(0, folder.size(), folder) == 0) uri = file_uri(real);
                }
            }
        }
    }
    if (reason) *reason = uri.empty() ? why : SE_OPENED;
    return uri;
}

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char* parameters, const char* directory, int) {
    // The HINSTANCE is only a number in pointer form, never an address to follow.
    auto result = [](intptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
    if (verb && verb[0] && ::strcasecmp(verb, "open") != 0) return result(SE_ERR_ACCESSDENIED);
    // Arguments for a program are never passed on: only the target itself is opened.
    if ((parameters && parameters[0]) || (directory && directory[0])) return result(SE_ERR_ACCESSDENIED);
    intptr_t reason = 0;
    const std::string uri = platform_shell_target_uri(file, &reason);
    if (uri.empty()) return result(reason);
    platform_backend* backend = platform_current_backend();
    if (!backend || !backend->open_uri(uri)) return result(SE_ERR_NOASSOC);
    return result(SE_OPENED);
}

#include "framework/system/app_download.h"

#include "framework/app_list.h"
#include "framework/system/app_system.h"
#include "platform/system/win_file.h"
#include "platform/system/win_inet.h"
#include "platform/system/win_sync.h"
#include "platform/text_format.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct connection {
    HINTERNET session = nullptr;
    HINTERNET request = nullptr;
    ~connection() {
        if (request) InternetCloseHandle(request);
        if (session) InternetCloseHandle(session);
    }
};

// Opens the address and checks the status: 1 when the body may be read. A cancel event, when
// given, stops the request wherever it stands.
int open_checked(const char* url, connection& c, char* content_type, DWORD type_size, HANDLE cancel = nullptr) {
    content_type[0] = 0;
    if (!url) return 0;
    c.session = InternetOpenA("HTTP_VARNO", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!c.session) return 0;
    if (cancel) platform_inet_set_session_cancel(c.session, cancel);
    c.request = InternetOpenUrlA(c.session, url, nullptr, 0, INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (!c.request) return 0;
    char status_text[4096] = {};
    DWORD length = sizeof status_text - 1;
    if (!HttpQueryInfoA(c.request, HTTP_QUERY_STATUS_CODE, status_text, &length, nullptr)) return 0;
    long status = std::strtol(status_text, nullptr, 10);
    if (status <= 0 || status >= 400) return 0; // an error page is not the file asked for
    length = type_size - 1;
    if (!HttpQueryInfoA(c.request, HTTP_QUERY_CONTENT_TYPE, content_type, &length, nullptr)) content_type[0] = 0;
    return 1;
}

// "<folder><bare name>.<extension from the content type>", or the path unchanged when the
// type gives no extension.
void path_for_type(const char* path, const char* content_type, char* out, size_t size) {
    copy_bounded(out, size, path);
    char extension[32];
    content_type_extension(content_type, extension, sizeof extension);
    if (!extension[0]) return;
    app_filename parts(path);
    char built[1024];
    format_bounded(built, sizeof built, "%s%s.%s", {parts.folder, parts.name, extension});
    if (built[0] && std::strlen(built) < size) copy_bounded(out, size, built);
}

// What a transfer may not pass: a body size and a real-time deadline (none when max_ms is 0);
// and who watches it.
struct transfer_limits {
    unsigned long long max_bytes = ~0ULL;
    unsigned max_ms = 0;
    download_watch* watch = nullptr;
};

// Reads the body; with a path, into a temporary file renamed over the path at the end.
int receive(connection& c, const char* path, const transfer_limits& limits = transfer_limits{}) {
    const auto started = std::chrono::steady_clock::now();
    auto too_late = [&] {
        return limits.max_ms && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(limits.max_ms);
    };
    FILE* file = nullptr;
    std::string temp;
    if (path && path[0]) {
        temp = native_path(path) + ".part-XXXXXX";
        int fd = ::mkstemp(temp.data());
        if (fd < 0) return 0; // nowhere to write: not a success
        ::fchmod(fd, 0644);
        file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            ::unlink(temp.c_str());
            return 0;
        }
    }
    char chunk[4096];
    unsigned long long total = 0;
    bool ok = true;
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(c.request, chunk, sizeof chunk, &read)) {
            ok = false;
            break;
        }
        if (read == 0) break;
        total += read;
        if (limits.watch) limits.watch->received.store(total);
        if (total > limits.max_bytes || too_late()) {
            if (total > limits.max_bytes && limits.watch) limits.watch->too_large.store(true);
            ok = false;
            break;
        }
        if (file && std::fwrite(chunk, 1, read, file) != read) {
            ok = false;
            break;
        }
    }
    if (!file) return ok && total > 0 ? 1 : 0;
    ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && total > 0) {
        if (limits.watch && limits.watch->before_commit) limits.watch->before_commit();
        // A stopped download puts nothing at the path: whoever stopped it may have removed what
        // was there, or started a new download into it. Only its own temporary file goes.
        std::unique_lock<std::mutex> held;
        if (limits.watch) held = std::unique_lock<std::mutex>(limits.watch->lock);
        if (!limits.watch || !limits.watch->stopped_locked()) {
            std::string target = native_path(path);
            SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
            if (std::rename(temp.c_str(), target.c_str()) == 0) return 1;
        }
    }
    ::unlink(temp.c_str());
    return 0;
}

} // namespace

void download_watch::stop() {
    std::lock_guard<std::mutex> held(lock);
    stopped_ = true;
    if (cancel) SetEvent(cancel);
}

int download_url_capped(const char* url, const char* path, unsigned long long max_bytes, unsigned max_ms,
                        download_watch* watch) {
    if (!path || !path[0]) return 0;
    connection c;
    char content_type[4096];
    if (!open_checked(url, c, content_type, sizeof content_type, watch ? watch->cancel : nullptr)) return 0;
    // A body announced larger than allowed is not fetched at all.
    DWORD announced = 0, length = sizeof announced;
    if (HttpQueryInfoA(c.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced, &length, nullptr) &&
        announced > max_bytes) {
        if (watch) watch->too_large.store(true);
        return 0;
    }
    transfer_limits limits;
    limits.max_bytes = max_bytes;
    limits.max_ms = max_ms;
    limits.watch = watch;
    return receive(c, path, limits);
}

void content_type_extension(const char* content_type, char* out, unsigned size) {
    if (!out || size == 0) return;
    out[0] = 0;
    const char* slash = content_type ? std::strchr(content_type, '/') : nullptr;
    if (!slash) return;
    std::string extension;
    for (const char* p = slash + 1; *p && *p != ';' && *p != ' ' && *p != '\t' && extension.size() < 16; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-') extension += c;
    }
    copy_bounded(out, size, extension.c_str());
}

int download_url(const char* url, const char* path) {
    connection c;
    char content_type[4096];
    if (!open_checked(url, c, content_type, sizeof content_type)) return 0;
    char target[512] = {};
    if (path && path[0]) path_for_type(path, content_type, target, sizeof target);
    return receive(c, target[0] ? target : nullptr);
}

int download_url_as_image(const char* url, char* out_path, const char* path) {
    if (!url || !out_path || !path) return 0;
    copy_bounded(out_path, 512, path);
    connection c;
    char content_type[4096];
    if (!open_checked(url, c, content_type, sizeof content_type)) return 0;
    if (!has_picture_extension(path)) path_for_type(path, content_type, out_path, 512);
    if (!out_path[0] || !has_picture_extension(out_path)) return 0;
    return receive(c, out_path);
}

/*
 * Offers WinINet-style calls on top of libcurl. A session holds the agent string and a cancel
 * event; opening a URL makes a request with its own easy and multi handle and blocks until the
 * final headers are in. The transfer is driven by pump on the caller's thread, where on_header and
 * on_body fill the handle that the query and read calls then consult. Handles given out are kept
 * in a set guarded by g_lock, and a cancel event, global or per session, ends a wait early.
 */
#include "platform/system/win_inet.h"

#include "platform/system/win_error.h"
#include "platform/system/win_sync.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>

namespace {

constexpr long k_connect_timeout_ms = 15000;
// A transfer fails after this long below one byte per second. There is no limit on its total time,
// so a slow but steady download may finish.
constexpr long k_stall_seconds = 30;
constexpr long k_max_redirects = 5;
constexpr uint64_t k_max_body = 1ull << 30;
constexpr size_t k_buffer_limit = 4u << 20; // transfer pauses while this much waits unread
// Longest single wait in pump, and so roughly how long a cancel can go unnoticed while the network
// is idle.
constexpr int k_poll_ms = 50;

std::atomic<HANDLE> g_cancel{nullptr};

// Sessions and requests share this type, and the request flag tells them apart. Each call checks
// the flag for the kind it needs, except closing, which takes both.
struct inet_handle {
    bool request = false;
    std::string agent;             // session
    HANDLE cancel_event = nullptr; // the session's own, taken by its requests
    // request
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    bool headers_done = false;
    bool block_is_redirect = false;
    // Status of the header block being read; it is copied to status once the block proves to be
    // the final one.
    long block_status = 0;
    bool finished = false;
    CURLcode result = CURLE_OK;
    bool paused = false;
    bool too_large = false;
    std::string body;
    // Offset of the first unread byte in body, so body.size() - body_read bytes are waiting.
    // body_total counts the whole transfer and is not reduced by reading.
    size_t body_read = 0;
    uint64_t body_total = 0;
    long status = 0;
    std::string content_type;
    std::string content_length;
    bool has_content_length = false;
};

std::mutex g_lock;
std::unordered_set<inet_handle*>& handles() {
    static auto* live = new std::unordered_set<inet_handle*>; // lives until the process ends
    return *live;
}

// Compares the pointer with the live set before anything dereferences it. The lock is released on
// return, so a handle must not be closed while another call is using it.
inet_handle* find(HINTERNET handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto* h = static_cast<inet_handle*>(handle);
    return handles().count(h) ? h : nullptr;
}

// The global event stops every request; the handle's own event stops those of one session.
bool cancelled(const inet_handle* h) {
    HANDLE event = g_cancel.load();
    if (event && platform_event_peek(event)) return true;
    return h && h->cancel_event && platform_event_peek(h->cancel_event);
}

// libcurl's progress callback: a non-zero answer aborts the transfer where it stands.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cancelled(static_cast<const inet_handle*>(user)) ? 1 : 0;
}

void init_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Takes a length because libcurl's header data is not null-terminated. Line ends are stripped too,
// so the blank line that closes a block becomes an empty string.
std::string trim(const char* start, size_t length) {
    while (length && (*start == ' ' || *start == '\t')) ++start, --length;
    while (length && (start[length - 1] == '\r' || start[length - 1] == '\n' || start[length - 1] == ' ' ||
                      start[length - 1] == '\t'))
        --length;
    return std::string(start, length);
}

// Headers arrive block by block, one block per response (redirects and 1xx included); the
// last block that is neither is the final response.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* h = static_cast<inet_handle*>(user);
    size_t length = size * count;
    std::string line = trim(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A status line opens a new block, so what the previous response left behind is forgotten.
        // After a 302 with a Location, the blank line publishes nothing; the following 200 resets
        // the fields, and its blank line sets status to 200 and headers_done.
        h->block_is_redirect = false;
        h->block_status = 0;
        size_t space = line.find(' ');
        if (space != std::string::npos) h->block_status = std::strtol(line.c_str() + space + 1, nullptr, 10);
        h->content_type.clear();
        h->content_length.clear();
        h->has_content_length = false;
    } else if (line.empty()) {
        bool informational = h->block_status >= 100 && h->block_status < 200;
        if (!informational && !h->block_is_redirect) {
            h->headers_done = true;
            h->status = h->block_status;
        }
    } else if (::strncasecmp(line.c_str(), "location:", 9) == 0) {
        // A Location outside 3xx, as in a 201 answer, does not make the block a redirect.
        if (h->block_status >= 300 && h->block_status < 400) h->block_is_redirect = true;
    } else if (::strncasecmp(line.c_str(), "content-type:", 13) == 0) {
        h->content_type = trim(line.c_str() + 13, line.size() - 13);
    } else if (::strncasecmp(line.c_str(), "content-length:", 15) == 0) {
        h->content_length = trim(line.c_str() + 15, line.size() - 15);
        h->has_content_length = true;
    }
    // libcurl takes any other count as an error and ends the transfer.
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* h = static_cast<inet_handle*>(user);
    size_t length = size * count;
    if (h->body_total + length > k_max_body) {
        h->too_large = true;
        return 0; // ends the transfer with an error
    }
    // libcurl delivers the same bytes again after a pause, so nothing may be stored or counted
    // before this point. The limit is tested before appending, so the buffer can exceed it by one
    // delivery.
    if (h->body.size() - h->body_read >= k_buffer_limit) {
        h->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    h->headers_done = true; // a body means the final headers are in
    if (h->status == 0) h->status = h->block_status;
    h->body.append(data, length);
    h->body_total += length;
    return length;
}

DWORD error_of(CURLcode code) {
    switch (code) {
    // Covers both the connect timeout and a stalled transfer. Codes not listed, TLS failures among
    // them, fall to the default.
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    default: return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

// Runs the transfer until done() holds, it finishes, or the cancel event is set.
// False (with the last error set) when it was cancelled or failed before done() held.
template <typename Done> bool pump(inet_handle* h, Done done) {
    while (!done()) {
        // While headers are awaited, a cancel also ends the transfer through on_progress. Testing
        // for it before finished reports a cancel and not a broken connection.
        if (cancelled(h)) {
            SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
            return false;
        }
        if (h->finished) {
            if (done()) return true;
            // A transfer can complete without error and still not give what the caller waits for;
            // that is reported as an aborted connection.
            SetLastError(h->result == CURLE_OK ? ERROR_INTERNET_CONNECTION_ABORTED : error_of(h->result));
            return false;
        }
        int running = 0;
        curl_multi_perform(h->multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(h->multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                h->finished = true;
                h->result = message->data.result;
            }
        }
        // done() is asked again so that data which has just arrived is handed over without waiting
        // for the poll.
        if (!h->finished && !done()) curl_multi_poll(h->multi, nullptr, 0, k_poll_ms, nullptr);
    }
    return true;
}

void free_request(inet_handle* h) {
    // libcurl wants the easy handle taken out of the multi handle before either is cleaned up. The
    // struct goes last because the easy handle points to its error buffer. For a session both are
    // null and just the struct is freed.
    if (h->multi && h->easy) curl_multi_remove_handle(h->multi, h->easy);
    if (h->easy) curl_easy_cleanup(h->easy);
    if (h->multi) curl_multi_cleanup(h->multi);
    delete h;
}

} // namespace

void platform_inet_set_cancel_event(HANDLE event) { g_cancel.store(event); }

BOOL platform_inet_set_session_cancel(HINTERNET session, HANDLE event) {
    inet_handle* h = find(session);
    if (!h || h->request) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Requests copy the event when they are opened, so a change affects later ones only. Nothing
    // here closes the event; it must outlive the session and its requests.
    h->cancel_event = event;
    return TRUE;
}

HINTERNET InternetOpenA(const char* agent, DWORD, const char*, const char*, DWORD) {
    init_curl();
    auto* h = new inet_handle;
    h->agent = agent ? agent : "";
    std::lock_guard<std::mutex> guard(g_lock);
    handles().insert(h);
    return h;
}

// Returns once the final headers have arrived, and the handle enters the live set only then. The
// extra headers, flags and context are ignored.
HINTERNET InternetOpenUrlA(HINTERNET session, const char* url, const char*, DWORD, DWORD, DWORD_PTR) {
    inet_handle* owner = find(session);
    if (!owner || owner->request) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!url || (::strncasecmp(url, "http://", 7) != 0 && ::strncasecmp(url, "https://", 8) != 0)) {
        SetLastError(url ? ERROR_INTERNET_UNRECOGNIZED_SCHEME : ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    if (cancelled(owner)) {
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return nullptr;
    }
    auto* h = new inet_handle;
    h->request = true;
    h->cancel_event = owner->cancel_event;
    h->easy = curl_easy_init();
    h->multi = curl_multi_init();
    if (!h->easy || !h->multi) {
        free_request(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CURL* e = h->easy;
    curl_easy_setopt(e, CURLOPT_URL, url);
    curl_easy_setopt(e, CURLOPT_USERAGENT, owner->agent.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // The scheme check above sees just the first address; this holds redirects to the same two
    // schemes.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, k_max_redirects);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, k_connect_timeout_ms);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, k_stall_seconds);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, h->error);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, h);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, h);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, h);
    // Progress reports are off by default, and on_progress would not be called without this.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_multi_add_handle(h->multi, e);

    if (!pump(h, [h] { return h->headers_done; })) {
        // The error is saved because the cleanup could overwrite it.
        DWORD error = GetLastError();
        free_request(h);
        SetLastError(error);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    handles().insert(h);
    return h;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD info_level, void* buffer, DWORD* length, DWORD*) {
    inet_handle* h = find(request);
    if (!h || !h->request) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The low 16 bits select the field; the number flag is tested separately below.
    DWORD level = info_level & 0xFFFF;
    std::string text;
    if (level == HTTP_QUERY_STATUS_CODE && h->status > 0) {
        text = std::to_string(h->status);
    } else if (level == HTTP_QUERY_CONTENT_TYPE && !h->content_type.empty()) {
        text = h->content_type;
    } else if (level == HTTP_QUERY_CONTENT_LENGTH && h->has_content_length) {
        text = h->content_length;
    } else {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    if (info_level & HTTP_QUERY_FLAG_NUMBER) {
        char* end = nullptr;
        unsigned long long number = std::strtoull(text.c_str(), &end, 10);
        // Text that does not start with a number, or a value beyond 32 bits such as a 5 GiB
        // length, is refused here but can still be read as text.
        if (end == text.c_str() || number > 0xFFFFFFFFull) {
            SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
            return FALSE;
        }
        if (!buffer || *length < sizeof(DWORD)) {
            *length = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        DWORD value = static_cast<DWORD>(number);
        std::memcpy(buffer, &value, sizeof value);
        *length = sizeof value;
        return TRUE;
    }
    // For "200" a length of 3 fails and is set to 4, the room needed with the terminator; a length
    // of 4 succeeds and is set to 3, the text alone.
    if (!buffer || *length <= text.size()) {
        *length = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = static_cast<DWORD>(text.size());
    return TRUE;
}

BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read) {
    if (read) *read = 0;
    inet_handle* h = find(request);
    if (!h || !h->request || !read || (!buffer && size)) {
        SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto waiting = [h] { return h->body.size() - h->body_read; };
    if (h->paused && waiting() < k_buffer_limit) {
        // Cleared before resuming, because curl_easy_pause may call on_body at once, and that call
        // can set the flag again.
        h->paused = false;
        curl_easy_pause(h->easy, CURLPAUSE_CONT);
    }
    if (!pump(h, [&] { return waiting() > 0 || h->finished; })) return FALSE;
    // TRUE with *read at 0 marks the end of the body. Bytes received before a failure are handed
    // out first, and the error follows when none are left.
    if (waiting() == 0) { // finished: a clean end only for a transfer that completed
        if (h->result != CURLE_OK || h->too_large) {
            SetLastError(h->too_large ? ERROR_INTERNET_CONNECTION_ABORTED : error_of(h->result));
            return FALSE;
        }
        if (cancelled(h)) {
            SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
            return FALSE;
        }
        return TRUE;
    }
    // Gives what is waiting, which may be less than size, so callers read again until they get 0
    // bytes.
    size_t n = std::min<size_t>(size, waiting());
    std::memcpy(buffer, h->body.data() + h->body_read, n);
    h->body_read += n;
    // The buffer is emptied once it is fully read; until then body_read moves forward and no bytes
    // are shifted.
    if (h->body_read == h->body.size()) {
        h->body.clear();
        h->body_read = 0;
    }
    *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    inet_handle* h;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        h = static_cast<inet_handle*>(handle);
        // Taking the handle out under the lock lets one of two competing closes free it, while the
        // other gets an error. Closing a session leaves its requests usable, since they hold their
        // own copy of what they need.
        if (!handles().erase(h)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    free_request(h);
    return TRUE;
}

// Looks at the local interfaces and contacts no server: one that is up, running, not loopback and
// has an IPv4 or IPv6 address is enough.
BOOL InternetGetConnectedState(DWORD* flags, DWORD) {
    if (flags) *flags = 0;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return FALSE;
    bool connected = false;
    for (ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        // Interfaces without an address are listed with a null ifa_addr, so that is tested before
        // the family is read.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING))
            continue;
        int family = a->ifa_addr->sa_family;
        connected = family == AF_INET || family == AF_INET6;
    }
    ::freeifaddrs(list);
    if (connected && flags) *flags = INTERNET_CONNECTION_LAN;
    return connected ? TRUE : FALSE;
}

/*
 * Tests the WinINet calls against a local HTTP server, and with addresses and handles that must
 * fail. fetch() takes one request from session to last read and records where it stopped, so the
 * tests compare a single response with what they expect. The last test shares a quit event with
 * the layer, which has to be detached before its handle is closed.
 */
#include "platform/system/win_error.h"
#include "platform/system/win_inet.h"
#include "platform/system/win_sync.h"
#include "tests/platform/http_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Starts 3, 10, 17 and repeats every 251 bytes; 251 divides neither 3000 nor 4096, so neighbouring
// chunks differ and a swapped or repeated one shows up.
std::string pattern() {
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

struct response {
    bool opened = false;
    DWORD open_error = 0;
    DWORD status = 0;
    std::string type;
    std::string body;
    bool read_ok = false;
    DWORD read_error = 0;
};

// A failed open returns early with status 0 and empty texts, while a failed read keeps the body
// received until then.
response fetch(const std::string& url, DWORD chunk = 4096) {
    response r;
    HINTERNET session = InternetOpenA("HTTP_VARNO", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_NO_CACHE_WRITE, 0);
    r.opened = request != nullptr;
    if (!request) {
        // Taken before the session is closed, since that call may set another error.
        r.open_error = GetLastError();
        InternetCloseHandle(session);
        return r;
    }
    DWORD length = sizeof r.status;
    HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &r.status, &length, nullptr);
    char type[4096];
    // The length goes in as the buffer's size and comes back as the text's, so it has to be set
    // again before each query.
    length = sizeof type;
    if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_TYPE, type, &length, nullptr)) r.type.assign(type, length);
    std::string buffer(chunk, '\0');
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, buffer.data(), chunk, &read)) {
            r.read_error = GetLastError();
            break;
        }
        // A successful read of zero bytes is the end of the body; a broken transfer makes the call
        // itself fail.
        if (read == 0) {
            r.read_ok = true;
            break;
        }
        r.body.append(buffer.data(), read);
    }
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(session));
    return r;
}

// Status, type and body as the server sent them; errors where the transfer itself fails.
TEST(inet, responses_from_a_local_server) {
    http_test_server server;
    ASSERT_TRUE(server.running());
    struct row {
        const char* path;
        bool opened;
        DWORD status;
        const char* type;
        std::string body;
        bool read_ok;
    };
    const row rows[] = {
        {"/ok", true, 200, "image/png", pattern(), true},
        {"/redirect", true, 200, "image/png", pattern(), true},
        {"/missing", true, 404, "text/html", "not here", true},
        {"/error", true, 500, "text/html", "server error page", true},
        {"/type?t=image/jpeg;%20q=1", true, 200, "image/jpeg; q=1", "typed body", true},
        {"/short", true, 200, "", "0123456789", false}, // cut short: never a clean end
        {"/loop", false, 0, "", "", false},             // too many redirects
    };
    for (const row& r : rows) {
        // The 100000-byte pattern is read 3000 bytes at a time, which takes at least 34 reads with
        // data; the other bodies fit in one buffer.
        response got = fetch(server.url(r.path), r.body.size() > 5000 ? 3000 : 4096);
        EXPECT_EQ(got.opened, r.opened) << r.path;
        EXPECT_EQ(got.status, r.status) << r.path;
        EXPECT_EQ(got.type, r.type) << r.path;
        // Compared as a bool so that a mismatch prints the size and not the whole body.
        EXPECT_TRUE(got.body == r.body) << r.path << ": " << got.body.size() << " bytes";
        EXPECT_EQ(got.read_ok, r.read_ok) << r.path;
    }
}

TEST(inet, refused_addresses_and_handles) {
    struct row {
        const char* url;
        DWORD error;
    };
    const row rows[] = {
        {"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"ftp://127.0.0.1/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"http://127.0.0.1:1/", ERROR_INTERNET_CANNOT_CONNECT},
    };
    for (const row& r : rows) {
        response got = fetch(r.url);
        EXPECT_FALSE(got.opened) << r.url;
        EXPECT_EQ(got.open_error, r.error) << r.url;
    }
    EXPECT_EQ(InternetOpenUrlA(nullptr, "http://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
    // 0x10 is an invented handle value, which the calls must reject without using it.
    EXPECT_FALSE(InternetCloseHandle(reinterpret_cast<HINTERNET>(0x10)));
    DWORD read = 0;
    char byte;
    EXPECT_FALSE(InternetReadFile(reinterpret_cast<HINTERNET>(0x10), &byte, 1, &read));
}

// The quit event cancels a transfer that stalls, before or after the headers, within a
// bounded time, and every later request until it is reset.
TEST(inet, stalled_download_is_cancelled_by_the_quit_event) {
    http_test_server server;
    ASSERT_TRUE(server.running());
    // Manual reset: a wait that sees the event doesn't clear it, which the check after the loop
    // relies on.
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    platform_inet_set_cancel_event(quit);
    for (const char* path : {"/stall", "/stall-head"}) {
        ResetEvent(quit);
        std::thread setter([quit] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            SetEvent(quit);
        });
        auto start = std::chrono::steady_clock::now();
        response got = fetch(server.url(path));
        setter.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << path;
        EXPECT_FALSE(got.read_ok) << path;
        // A stall before the headers fails the open and one after them fails the read, so the
        // error is in a different field.
        DWORD error = got.opened ? got.read_error : got.open_error;
        EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED) << path;
        if (got.opened) {
            EXPECT_EQ(got.body, "abc") << path;
        }
    }
    response after = fetch(server.url("/ok")); // still set: refused at once
    EXPECT_FALSE(after.opened);
    EXPECT_EQ(after.open_error, ERROR_INTERNET_OPERATION_CANCELLED);
    ResetEvent(quit);
    EXPECT_TRUE(fetch(server.url("/ok")).read_ok);
    platform_inet_set_cancel_event(nullptr);
    CloseHandle(quit);
}

} // namespace

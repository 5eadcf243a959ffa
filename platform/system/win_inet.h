#pragma once
#include "platform/win_types.h"

// HTTP downloads, shaped like the WinINet calls the program makes, over libcurl.
//
// Only http and https addresses are fetched, also after redirects (at most 5 are followed).
// A connection must open within 15 s, and a transfer that moves no byte for 30 s ends with
// ERROR_INTERNET_TIMEOUT. Every wait also checks the cancel event (platform_inet_set_cancel_event,
// the program's quit event) and the session's own (platform_inet_set_session_cancel): once one
// is set, the call in progress and every later one fail with ERROR_INTERNET_OPERATION_CANCELLED. A body larger than 1 GiB, a connection that breaks
// or any other transfer error makes InternetReadFile fail: the end of the data (TRUE with 0
// bytes) is reported only for a transfer that completed.
//
// The status code is answered as the server sent it: deciding that an HTTP error status is a
// failure is the caller's (HttpQueryInfoA with HTTP_QUERY_STATUS_CODE).

using HINTERNET = void*;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;

constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;

constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;

// A session: keeps the agent name ("User-Agent") for the requests opened with it.
HINTERNET InternetOpenA(const char* agent, DWORD access_type, const char* proxy, const char* proxy_bypass, DWORD flags);

// Sends a GET for the address and returns once the final response's headers have arrived
// (after redirects); null on failure with the last error set. Extra headers and cache flags are
// accepted and ignored.
HINTERNET InternetOpenUrlA(HINTERNET session, const char* url, const char* headers, DWORD headers_length, DWORD flags,
                           DWORD_PTR context);

// HTTP_QUERY_STATUS_CODE, HTTP_QUERY_CONTENT_TYPE or HTTP_QUERY_CONTENT_LENGTH of the response:
// as text (length without the terminator written to *length), or with HTTP_QUERY_FLAG_NUMBER as
// a DWORD. A buffer too small fails with ERROR_INSUFFICIENT_BUFFER and *length the size needed;
// a header the response lacks fails with ERROR_HTTP_HEADER_NOT_FOUND.
BOOL HttpQueryInfoA(HINTERNET request, DWORD info_level, void* buffer, DWORD* length, DWORD* index);

// Up to size bytes of the body; TRUE with *read 0 at the end of a complete transfer.
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read);

BOOL InternetCloseHandle(HINTERNET handle);

// Whether the machine has a network connection other than the loopback one.
BOOL InternetGetConnectedState(DWORD* flags, DWORD reserved);

// The event whose signal cancels downloads (null: none). Not consumed by the checks.
void platform_inet_set_cancel_event(HANDLE event);
// An event whose signal cancels the requests of one session too (null: none), so that one
// download can be stopped while others go on; requests opened afterwards take it. libcurl's
// progress callback checks it as well as every wait, so a transfer ends within a poll of its
// signal, also in the middle of a slow body. FALSE for a handle that is not a session.
BOOL platform_inet_set_session_cancel(HINTERNET session, HANDLE event);

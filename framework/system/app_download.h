#pragma once
#include "platform/win_types.h"

#include <atomic>
#include <functional>
#include <mutex>

// HTTP downloads into files (agent "HTTP_VARNO"). Both block the calling thread; the program's
// quit event cancels them (platform_inet_set_cancel_event). A download is a success only when
// the server answered with a status below 400, the transfer completed, at least one byte
// arrived and, with a path, the file was written whole: the data goes to a temporary file
// beside the target, which replaces the target only then. On failure nothing is left at the
// path and an older file there stays as it was.
//
// An extension taken from the server's Content-Type ("image/png" -> "png") is reduced to at
// most 16 letters, digits, '+' and '-' (lower case; parameters after ';' dropped), so the file
// always lands in the folder the caller chose.

// Fetches the address; with a path, writes the body to "<folder><bare name>.<type>" when the
// server names a content type with a '/', else to the path itself. 1 on success.
int download_url(const char* url, const char* path);

// Fetches a picture: when the path has no picture extension, the content type decides it (and
// out_path, which must hold 512 bytes, receives the path finally used); when the result has no
// picture extension nothing is fetched into a file and 0 is returned.
int download_url_as_image(const char* url, char* out_path, const char* path);

// The extension a content type gives, reduced as above; "" when it gives none.
void content_type_extension(const char* content_type, char* out, unsigned size);

// What another thread may watch of a download and do to it while it runs: the body bytes
// received so far, and an event (the caller's) whose signal stops the download at once.
struct download_watch {
    std::atomic<unsigned long long> received{0};
    // Set when the download gave up because the body passed max_bytes (announced or received).
    std::atomic<bool> too_large{false};
    HANDLE cancel = nullptr;
    // Stops the download: signals the event and, once this returns, the download never puts its
    // file at the path (a whole body that arrived meanwhile is dropped with its temporary file).
    void stop();
    // Whether stop() was called; the download asks, under the lock, before it renames its file
    // over the path, so that no stop comes between the question and the rename.
    bool stopped_locked() const { return stopped_; }
    std::mutex lock;
    // Tests only: called once the body is whole, just before the download asks whether it was
    // stopped, so that a stop can be made to come at that moment.
    std::function<void()> before_commit;

private:
    bool stopped_ = false;
};

// Fetches the address into exactly the path (no extension from the content type), giving up,
// with nothing left at the path, when the body would pass max_bytes (also when the server
// announces more), the transfer runs longer than max_ms of real time, or the watch's cancel
// event is signalled (the watch then tells which cap was passed). 1 for a whole body within both.
int download_url_capped(const char* url, const char* path, unsigned long long max_bytes, unsigned max_ms,
                        download_watch* watch = nullptr);

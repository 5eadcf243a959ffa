#pragma once
#include "platform/win_types.h"

#include <memory>

// One download (download_url_capped) on a worker thread of its own, for a caller whose window
// must stay live meanwhile: the caller keeps running its message loop, reads the bytes received
// so far and whether the download has ended, and may cancel it at any moment. Everything the
// worker touches is shared with it, so a job given up on before its worker ended (cancel() and
// a wait that ran out) is still safe: the worker finishes on its own, removes what it wrote
// and frees what is left.
class app_download_job {
public:
    app_download_job();
    // Cancels a download still running and waits for its worker, at most cancel_wait_ms.
    ~app_download_job();
    app_download_job(const app_download_job&) = delete;
    app_download_job& operator=(const app_download_job&) = delete;

    // How long the destructor waits for a cancelled worker to end (real time).
    static constexpr DWORD cancel_wait_ms = 5000;

    // Starts fetching the address into exactly the path, with the caps of download_url_capped;
    // 1 when the worker started (once per job).
    int start(const char* url, const char* path, unsigned long long max_bytes, unsigned max_ms);
    // The body bytes received so far.
    unsigned long long received() const;
    // Whether the download has ended (by itself or cancelled) and its worker is done with the file.
    bool finished() const;
    // 1 when it ended with the whole body written at the path, 0 otherwise (also while running).
    int succeeded() const;
    // Whether it ended because the body was larger than max_bytes (as announced or as received).
    bool too_large() const;
    unsigned long long max_bytes() const;
    // Stops the download at once; its worker then removes its partial file and ends. Once this
    // returns the worker never puts a file at the path, even one whose body was already whole.
    void cancel();
    // Waits, at most ms of real time, for the worker to end; 1 when it has (or never started).
    int wait(DWORD ms) const;

private:
    struct shared_state;
    // The worker's body: the download, then its result into the state it holds a share of.
    static DWORD worker(void* held_state);

    std::shared_ptr<shared_state> state_;
    HANDLE thread_ = nullptr;
};

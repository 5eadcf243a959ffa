/*
 * Runs one capped download on its own thread while the starting thread polls, cancels or waits for
 * it. start() fills a reference-counted state before the thread exists; from then on the two sides
 * meet through the atomics and the watch inside it. The result is stored after the download call
 * returns, so a value of 0 or more means that call is over.
 */
#include "framework/system/app_download_job.h"

#include "framework/system/app_download.h"
#include "platform/system/win_sync.h"
#include "platform/system/win_thread.h"

#include <atomic>
#include <new>
#include <string>

struct app_download_job::shared_state {
    std::string url, path;
    unsigned long long max_bytes = 0;
    unsigned max_ms = 0;
    download_watch watch;
    std::atomic<int> result{-1}; // -1 while the worker runs, then 1 or 0

    // Manual reset keeps the event signalled once set, so a wait that begins after the stop still
    // sees it.
    shared_state() { watch.cancel = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~shared_state() {
        if (watch.cancel) CloseHandle(watch.cancel);
    }
};

// The worker holds a share of the state for as long as it runs.
DWORD app_download_job::worker(void* held_state) {
    // The argument is a heap-allocated shared_ptr, since a thread receives only a raw pointer.
    // Deleting it at the end drops the worker's share and frees the state if the job is already
    // gone.
    auto* held = static_cast<std::shared_ptr<shared_state>*>(held_state);
    shared_state& s = **held;
    const int ok = download_url_capped(s.url.c_str(), s.path.c_str(), s.max_bytes, s.max_ms, &s.watch);
    s.result.store(ok);
    delete held;
    return 0;
}

app_download_job::app_download_job() = default;

app_download_job::~app_download_job() {
    if (!thread_) return;
    cancel();
    wait(cancel_wait_ms);
    CloseHandle(thread_);
}

int app_download_job::start(const char* url, const char* path, unsigned long long max_bytes, unsigned max_ms) {
    // A running or ended thread blocks a second start; a start that failed may be tried again.
    if (thread_ || !url || !path) return 0;
    state_ = std::make_shared<shared_state>();
    if (!state_->watch.cancel) return 0;
    state_->url = url;
    state_->path = path;
    state_->max_bytes = max_bytes;
    state_->max_ms = max_ms;
    auto* held = new (std::nothrow) std::shared_ptr<shared_state>(state_);
    if (!held) return 0;
    thread_ = CreateThread(nullptr, 0, worker, held, 0, nullptr);
    if (!thread_) {
        // No worker exists to release this share, so it is released here.
        delete held;
        return 0;
    }
    return 1;
}

unsigned long long app_download_job::received() const { return state_ ? state_->watch.received.load() : 0; }

bool app_download_job::finished() const { return state_ && state_->result.load() >= 0; }

int app_download_job::succeeded() const { return state_ && state_->result.load() == 1 ? 1 : 0; }

bool app_download_job::too_large() const { return finished() && state_->watch.too_large.load(); }

unsigned long long app_download_job::max_bytes() const { return state_ ? state_->max_bytes : 0; }

void app_download_job::cancel() {
    if (state_) state_->watch.stop();
}

int app_download_job::wait(DWORD ms) const {
    if (!thread_) return 1;
    return WaitForSingleObject(thread_, ms) == WAIT_OBJECT_0 ? 1 : 0;
}

#pragma once
#include "framework/system/app_download_job.h"
#include "platform/win_types.h"

#include <cstddef>

// Opening a picture from an internet address (menu command 101). The address is outside input:
// the temporary file's name is made from its last path segment reduced to letters, digits, '.',
// '_' and '-' (query and fragment dropped; an empty segment, "." and ".." give a fixed name), and
// always lies in the user's temporary folder; the download is capped in size and time and runs
// on a worker, so the window stays live and the user can stop it; what arrives is opened by
// what its bytes are, through the picture readers, whatever the address or the server call
// it, and only when the size its header states is within ADDRESS_MAX_PIXELS (for a PSD, that
// size times the layers the document would keep).

// The most a picture download may bring and how long it may take.
constexpr unsigned long long ADDRESS_MAX_BYTES = 128ull << 20;
constexpr unsigned ADDRESS_MAX_MS = 120000;
// The largest picture opened from an address, width x height as its header states it (the
// area of 10000 x 10000), times its layers for a PSD: a small file may state a picture that
// would take gigabytes.
constexpr unsigned long long ADDRESS_MAX_PIXELS = 100000000ull;

// What became of an address the user asked to open.
enum class address_result {
    opened,        // the picture is the new untitled document
    not_fetched,   // the server or the connection failed, or the download passed its time
    too_big_file,  // the file is larger than the download may bring (as announced or as received)
    not_a_picture, // a file arrived whole, but it is no picture the program reads
    too_large,     // a picture stating more than ADDRESS_MAX_PIXELS; nothing of it was decoded
    no_memory,     // a picture the program reads, but there is not enough memory to open it
    not_opened,    // a picture that did not open for another cause (the PSD library is missing)
    cancelled,     // the download was stopped (by the user, or the program closing)
};

struct address_outcome {
    address_result result = address_result::not_fetched;
    LONG width = 0, height = 0;       // the size the picture states (too_large)
    int layers = 1;                   // the layers a PSD states that the document would keep (too_large)
    unsigned long long max_bytes = 0; // the most the download could bring (too_big_file)
};

// The file name the address gives (at most size - 1 bytes, at most 64).
void address_file_name(const char* url, char* out, size_t size);

// ".png", ".jpg", ".gif", ".bmp", ".tif" or ".psd" by the file's first bytes; "" for anything
// else (including a file that cannot be read).
const char* picture_extension_by_content(const char* path);

// One download of an address into the temporary folder and, once it has arrived, its opening.
// Nothing of the open document changes unless the picture opens; every file the download made
// is gone again unless it is the one opened.
class address_download {
public:
    address_download() = default;
    // A download still running is cancelled and its files removed.
    ~address_download();
    address_download(const address_download&) = delete;
    address_download& operator=(const address_download&) = delete;

    // Starts the download on its worker; false when the address is not http(s) or the worker
    // cannot start.
    bool start(const char* url, unsigned long long max_bytes = ADDRESS_MAX_BYTES, unsigned max_ms = ADDRESS_MAX_MS);
    const app_download_job& job() const { return job_; }
    // After the download ended by itself: the file named by what it holds, its stated size
    // checked, then opened as a new untitled document.
    address_outcome finish();
    // Stops the download, waits for its worker and removes what it left.
    void cancel();

private:
    app_download_job job_;
    char name_[65] = {};
    char fetched_[512] = {};
    bool started_ = false;
};

// The download that command 101 runs now, if any: for the developer tools, which wait for it.
// Waits in real time, at most ms, until it has ended; 1 when none runs any more.
int settle_address_download(DWORD ms);

// Downloads the picture (waiting for the worker) and opens it as a new untitled document, as
// command 101 does without its boxes.
address_outcome open_picture_from_address(const char* url, unsigned long long max_bytes = ADDRESS_MAX_BYTES,
                                          unsigned max_ms = ADDRESS_MAX_MS);

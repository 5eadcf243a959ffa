/*
 * Fetches a picture from an internet address into a temporary file, recognises its format by its
 * leading bytes and opens it as a new document. A download goes through start() and then either
 * finish() or cancel(); started_ records that one of them is still due, and the destructor cancels
 * if neither came. finish() checks format, stated size and layer count before it lets the document
 * read the file, and deletes the file on each failure. g_running points to the download started
 * last, so that settle_address_download() can wait for it, and is cleared before that object goes
 * away.
 */
#include "shell/menu/open_address.h"

#include "document/file/psd_layer_count.h"
#include "document/mox_file.h"
#include "framework/app_list.h"
#include "framework/system/app_download.h"
#include "framework/system/app_system.h"
#include "image/codecs/dib_load.h"
#include "platform/system/win_file.h"
#include "platform/system/win_sync.h"
#include "platform/text_format.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// name_ in address_download has 65 bytes: these 64 and the terminator.
constexpr size_t max_name = 64;
constexpr const char* fallback_name = "download";

// Path separators, colons and '%' are left out, so a name built from these characters cannot lead
// to another folder.
bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// "HT{internet}<name>" in the install tree's temporary folder.
void temporary_path(const char* name, char* out, size_t size) {
    char code[128];
    text_format(code, sizeof code, "HT{internet}%s", {name});
    char built[512];
    build_resource_path(g_env.cd_path, built, g_env.install_path, nullptr, code);
    copy_bounded(out, size, built);
}

} // namespace

void address_file_name(const char* url, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    std::string path = url ? url : "";
    // The part after the scheme and host, up to a query or fragment.
    const size_t scheme = path.find("://");
    path = scheme == std::string::npos ? path : path.substr(scheme + 3);
    // The query is cut before any slash is searched for, since it may contain slashes itself:
    // "/a.png?u=/b.gif" must give "a.png".
    const size_t end = path.find_first_of("?#");
    if (end != std::string::npos) path.resize(end);
    // An address with nothing after its host leaves an empty path, so the name becomes the
    // fallback and not the host.
    const size_t host_end = path.find('/');
    path = host_end == std::string::npos ? std::string() : path.substr(host_end);
    const size_t slash = path.find_last_of("/\\");
    const std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name;
    // Unwanted characters are dropped, not replaced: the segment "my%20cat.png" becomes
    // "my20cat.png".
    for (char c : segment) {
        if (name_character(c) && name.size() < max_name) name += c;
    }
    if (name.empty() || name == "." || name == "..") name = fallback_name;
    copy_bounded(out, size, name.c_str());
}

const char* picture_extension_by_content(const char* path) {
    unsigned char head[8] = {};
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) return "";
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // Comparing the count of bytes read keeps a short file from matching through the zeros that
    // fill the rest of head.
    auto starts = [&](const char* magic, size_t length) { return n >= length && std::memcmp(head, magic, length) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return ".png";
    if (starts("\xff\xd8\xff", 3)) return ".jpg";
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return ".gif";
    if (starts("BM", 2)) return ".bmp";
    // The two TIFF byte orders. Both marks contain a zero byte, so the length is passed explicitly
    // and the bytes are compared with memcmp.
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return ".tif";
    if (starts("8BPS", 4)) return ".psd";
    return "";
}

namespace {

// The download command 101 runs now (UI thread only).
address_download* g_running = nullptr;

// The file's stated size is within ADDRESS_MAX_PIXELS; false for one that states none.
bool stated_size(const char* path, address_outcome* outcome) {
    LONG width = 0, height = 0;
    // Only records the size; finish() compares it with the limit once the layer count is known.
    if (!dib_file_picture_size(path, &width, &height)) return false;
    outcome->width = width;
    outcome->height = height;
    return true;
}

} // namespace

address_download::~address_download() {
    if (started_) cancel();
}

bool address_download::start(const char* url, unsigned long long max_bytes, unsigned max_ms) {
    if (started_ || !is_http_url(url)) return false;
    address_file_name(url, name_, sizeof name_);
    temporary_path(name_, fetched_, sizeof fetched_);
    if (!fetched_[0]) return false;
    // A file left under the same name must not be mistaken for the result of this download.
    delete_file_if_exists(fetched_);
    if (!job_.start(url, fetched_, max_bytes, max_ms)) return false;
    // Set only once the worker runs, so a failed start leaves nothing for finish() or cancel() to
    // do.
    started_ = true;
    g_running = this;
    return true;
}

void address_download::cancel() {
    if (!started_) return;
    job_.cancel();
    // The worker may still be writing the file, so the wait comes before the deletion.
    job_.wait(app_download_job::cancel_wait_ms);
    // A body that arrived whole just before the cancel is not kept either.
    delete_file_if_exists(fetched_);
    started_ = false;
    // A later download may have taken the pointer over, and it must then stay.
    if (g_running == this) g_running = nullptr;
}

address_outcome address_download::finish() {
    address_outcome outcome;
    if (!started_) return outcome;
    job_.wait(INFINITE);
    // Cleared before the file is opened; otherwise the destructor would call cancel() and delete
    // fetched_, which can be the very file the document opened.
    started_ = false;
    if (g_running == this) g_running = nullptr;
    if (!job_.succeeded()) {
        if (job_.too_large()) {
            outcome.result = address_result::too_big_file;
            outcome.max_bytes = job_.max_bytes();
        }
        return outcome;
    }
    // The answer for each early return below that sets no other result.
    outcome.result = address_result::not_a_picture;
    // The file is named by what it holds, so that the reader that opens it is the right one.
    const char* extension = picture_extension_by_content(fetched_);
    char opened[512] = {};
    if (extension[0]) {
        app_filename parts(name_);
        char typed[max_name + 16];
        text_format(typed, sizeof typed, "%s%s", {parts.name[0] ? parts.name : fallback_name, extension});
        temporary_path(typed, opened, sizeof opened);
    }
    if (!opened[0]) {
        delete_file_if_exists(fetched_);
        return outcome;
    }
    // When both names are equal the file is already in place, and deleting the target would delete
    // the download. Otherwise the target must go first, because MoveFileA fails if it exists.
    if (std::strcmp(opened, fetched_) != 0) {
        delete_file_if_exists(opened);
        if (!MoveFileA(fetched_, opened)) {
            delete_file_if_exists(fetched_);
            outcome.result = address_result::not_fetched;
            return outcome;
        }
    }
    // The size the header states decides before any pixel is decoded.
    mox_file* doc = g_core.document;
    if (!stated_size(opened, &outcome)) {
        delete_file_if_exists(opened);
        return outcome;
    }
    // A PSD opens as one canvas-size layer for each layer the document keeps.
    if (std::strcmp(extension, ".psd") == 0) {
        const int layers = psd_kept_layer_count(opened);
        if (layers < 1) {
            delete_file_if_exists(opened);
            return outcome;
        }
        outcome.layers = layers;
    }
    // Widened before multiplying, because LONG has 32 bits on Windows and 50000 x 50000 would
    // overflow it. A 10000 x 10000 picture gives exactly 100000000 and passes; a PSD of that size
    // with two layers gives 200000000 and is refused.
    if (static_cast<unsigned long long>(outcome.width) * static_cast<unsigned long long>(outcome.height) *
            static_cast<unsigned long long>(outcome.layers) >
        ADDRESS_MAX_PIXELS) {
        delete_file_if_exists(opened);
        outcome.result = address_result::too_large;
        return outcome;
    }
    if (!doc || !doc->open_as_new(opened)) {
        delete_file_if_exists(opened);
        // Told by its cause: "not a picture" only for a file that no reader takes.
        const open_failure why = doc ? doc->last_open_failure() : open_failure::unreadable;
        outcome.result = why == open_failure::no_memory    ? address_result::no_memory
                         : why == open_failure::unreadable ? address_result::not_a_picture
                                                           : address_result::not_opened;
        return outcome;
    }
    outcome.result = address_result::opened;
    return outcome;
}

// Returns 1 at once when no download runs; with ms 0 it only polls.
int settle_address_download(DWORD ms) { return !g_running || g_running->job().wait(ms) ? 1 : 0; }

address_outcome open_picture_from_address(const char* url, unsigned long long max_bytes, unsigned max_ms) {
    address_download download;
    // Without a document nothing is downloaded, and the default outcome reports not_fetched.
    if (!g_core.document || !download.start(url, max_bytes, max_ms)) return address_outcome{};
    return download.finish();
}

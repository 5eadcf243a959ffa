/*
 * Decides which files an ad item may show or open. Both checks resolve the path first, require a
 * regular file, and then compare the resolved form with resolved folders, so a link or ".." that
 * leads out of a folder does not match it.
 */
#include "program/records/ad_fetch_state.h"

#include "framework/system/app_system.h"
#include "platform/system/win_file.h"
#include "program/records/env_record.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

ad_fetch_state g_ad_fetch;

void ad_real_path(const char* path, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!path || !path[0]) return;
    char buffer[PATH_MAX];
    // realpath fails for a missing file and leaves out empty, which the checks below treat as a
    // refusal.
    if (::realpath(native_path(path).c_str(), buffer)) copy_bounded(out, size, buffer);
}

int ad_path_inside(const char* real_path, const char* folder) {
    if (!real_path || !real_path[0] || !folder || !folder[0]) return 0;
    char real_folder[PATH_MAX];
    ad_real_path(folder, real_folder, sizeof real_folder);
    const size_t n = std::strlen(real_folder);
    if (!n) return 0;
    if (std::strncmp(real_path, real_folder, n) != 0) return 0;
    // The prefix must end at a folder boundary: for /a/ad, the path /a/ad/x.jpg has '/' at index
    // 5, while /a/ads/x.jpg has 's' and is refused. The first test covers the root folder, whose
    // own name ends in '/'.
    return real_folder[n - 1] == '/' || real_path[n] == '/' ? 1 : 0;
}

namespace {

bool regular_file(const char* real_path) {
    struct stat st {};
    return real_path[0] && ::stat(real_path, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int ad_picture_allowed(const char* path) {
    char real[PATH_MAX];
    ad_real_path(path, real, sizeof real);
    if (!regular_file(real)) return 0;
    char stock_plain[512], stock_language[512];
    stock_resource_path("Rad", 0, stock_plain);
    stock_resource_path("Rad", 1, stock_language);
    // An empty folder entry permits nothing.
    for (const char* folder : {g_ad_fetch.cache_folder, g_ad_fetch.default_image_folder, stock_plain, stock_language})
        if (ad_path_inside(real, folder)) return 1;
    return 0;
}

int ad_document_allowed(const char* path) {
    char real[PATH_MAX];
    ad_real_path(path, real, sizeof real);
    if (!regular_file(real)) return 0;
    bool document = false;
    // The extension is tested on the resolved name, so a link is judged by its target.
    for (const char* extension : {".htm", ".html", ".txt", ".pdf"})
        if (ends_with_nocase(extension, real)) document = true;
    if (!document) return 0;
    char stock[512];
    stock_resource_path("Rad", 1, stock);
    return ad_path_inside(real, stock);
}

// The ad download thread and its hand-over to the UI thread.
//
// The thread works on a job record of its own (copies of the paths and its own list), so that
// shutdown can let go of a thread that is still downloading: once the wait at shutdown has
// run out, the job is marked abandoned under the lock, and from then on the thread touches
// neither the download state nor the quit event; it frees the job itself when it ends.
#include "shell/services/ad_fetch.h"

#include "framework/app_list.h"
#include "framework/system/app_download.h"
#include "framework/system/app_system.h"
#include "platform/system/win_file.h"
#include "platform/system/win_sync.h"
#include "platform/system/win_thread.h"
#include "platform/text_format.h"
#include "program/paths.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/menu/open_address.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "xml/app_xmlobj.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace {

struct ad_job {
    char default_image_folder[512];
    char default_list_path[512];
    char cache_folder[512];
    char cache_list_path[512];
    char list_url[512];
    app_xmlobj* list = nullptr;
    int abandoned = 0; // under g_lock: the state and the quit event are no longer the thread's
    int finished = 0;  // under g_lock: the thread touches the job no more
};

std::mutex g_lock;
ad_job* g_job = nullptr;

// A cached picture's name is made from its whole address; longer ones are not cached.
constexpr size_t max_cached_name = 200;

// The quit event, polled without waiting; an abandoned job counts as told to stop.
bool stopping(ad_job* job) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (job->abandoned) return true;
    return g_core.quit_event && g_core.quit_event->handle &&
           WaitForSingleObject(g_core.quit_event->handle, 0) == WAIT_OBJECT_0;
}

bool same_picture_extension(const char* path, const char* extension) {
    if (ends_with_nocase(extension, path)) return true;
    return std::strcmp(extension, ".jpg") == 0 && ends_with_nocase(".jpeg", path);
}

// Fetches a picture into the cache: the body (capped) into the local path, then named by what
// its bytes are. 1 with the path used in out (512 bytes); 0 with nothing left behind.
int fetch_picture(const char* url, const char* local, char* out) {
    out[0] = 0;
    if (!download_url_capped(url, local, AD_PICTURE_MAX_BYTES, AD_DOWNLOAD_MAX_MS)) return 0;
    const char* extension = picture_extension_by_content(local);
    if (!extension[0]) {
        delete_file_if_exists(local); // our own download, which is not a picture
        return 0;
    }
    if (same_picture_extension(local, extension)) {
        copy_bounded(out, 512, local);
        return 1;
    }
    char typed[512];
    format_bounded(typed, sizeof typed, "%s%s", {local, extension});
    if (!typed[0] || !MoveFileExA(local, typed, MOVEFILE_REPLACE_EXISTING)) {
        delete_file_if_exists(local);
        return 0;
    }
    copy_bounded(out, 512, typed);
    return 1;
}

// One ad's picture key rewritten to a local path.
void localise_picture(ad_job* job, int index) {
    char section[32];
    format_bounded(section, sizeof section, "ad%d", {index});
    char value[512];
    job->list->get_value(section, "img", value, sizeof value);
    if (!value[0]) return;
    char local[1024];
    if (is_http_url(value)) {
        app_filename name(value);
        if (std::strlen(name.path_as_name) > max_cached_name) return; // stays remote: no picture
        format_bounded(local, sizeof local, "%s\\%s", {job->cache_folder, name.path_as_name});
        if (!local[0] || std::strlen(local) >= 512) return;
        if (!file_exists(local)) {
            char written[512];
            // On failure the address stays: the ad then has no local picture.
            if (!fetch_picture(value, local, written)) return;
            copy_bounded(local, sizeof local, written);
        }
    } else {
        // A name in the stock ad folder; the panel accepts it only when it really lies there.
        format_bounded(local, sizeof local, "%s\\%s", {job->default_image_folder, value});
        if (!local[0] || std::strlen(local) >= 512) return;
    }
    if (stopping(job)) return;
    job->list->set_img(section, local);
}

void run_job(ad_job* job) {
    const char* list_path = job->default_list_path;
    if (job->list_url[0]) {
        if (download_url_capped(job->list_url, job->cache_list_path, AD_LIST_MAX_BYTES, AD_DOWNLOAD_MAX_MS))
            list_path = job->cache_list_path;
        else
            delete_file_if_exists(job->cache_list_path);
    }
    if (stopping(job)) return;
    if (!list_path[0] || !file_exists(list_path)) list_path = job->default_list_path;
    if (!job->list->load_file(list_path)) return;
    char number[32];
    job->list->get_value("info", "num", number, sizeof number);
    long count = std::strtol(number, nullptr, 10);
    if (count < 0) count = 0;
    if (count > AD_LIST_MAX_ENTRIES) count = AD_LIST_MAX_ENTRIES;
    for (int i = 0; i < count; ++i) {
        if (stopping(job)) return;
        localise_picture(job, i);
        if (stopping(job)) return;
    }
    // The hand-over: the list becomes the state's, and the UI is told once.
    std::lock_guard<std::mutex> hold(g_lock);
    if (job->abandoned) return;
    delete g_ad_fetch.ad_list;
    g_ad_fetch.ad_list = job->list;
    job->list = nullptr;
    g_ad_fetch.done = 1;
    if (g_ad_fetch.ready_event) SetEvent(g_ad_fetch.ready_event->handle);
}

unsigned ad_thread_proc(void* parameter) {
    auto* job = static_cast<ad_job*>(parameter);
    run_job(job);
    bool free_it;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        free_it = job->abandoned != 0;
        job->finished = 1;
    }
    if (free_it) {
        delete job->list;
        delete job;
    }
    return 0;
}

void make_private_folder(const char* folder) {
    const std::string path = native_path(folder);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return;
    ::mkdir(path.c_str(), 0700);
}

} // namespace

int ad_host_is_loopback(const char* host) {
    if (!host || !host[0]) return 0;
    std::string name(host);
    // A port is not part of the name.
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos && name.find(':') == colon) name.resize(colon);
    if (::strcasecmp(name.c_str(), "localhost") == 0) return 1;
    return name.rfind("127.", 0) == 0 ? 1 : 0;
}

int start_ad_thread() {
    std::memset(&g_ad_fetch, 0, sizeof g_ad_fetch);
    if (!g_params.ads_enabled) return 1;
    copy_bounded(g_ad_fetch.default_image_folder, 512, resource_path("Rad", 0));
    copy_bounded(g_ad_fetch.default_list_path, 512, resource_path(".ad.xml", 1));
    build_resource_path(g_env.cd_path, g_ad_fetch.cache_folder, g_env.install_path, nullptr, "HTad");
    build_resource_path(g_env.cd_path, g_ad_fetch.cache_list_path, g_env.install_path, nullptr, "HTad\\ad.xml");
    char url[512];
    web_address(url, "adurl");
    // A server on this machine is reached without a network connection.
    const bool online = g_params.internet_connected || ad_host_is_loopback(g_env.web_host);
    if (url[0] && online && g_ad_fetch.cache_folder[0] && g_ad_fetch.cache_list_path[0]) {
        make_private_folder(g_ad_fetch.cache_folder);
        delete_file_if_exists(g_ad_fetch.cache_list_path);
        copy_bounded(g_ad_fetch.list_url, 512, url);
    }
    auto* job = new ad_job;
    std::memcpy(job->default_image_folder, g_ad_fetch.default_image_folder, 512);
    std::memcpy(job->default_list_path, g_ad_fetch.default_list_path, 512);
    std::memcpy(job->cache_folder, g_ad_fetch.cache_folder, 512);
    std::memcpy(job->cache_list_path, g_ad_fetch.cache_list_path, 512);
    std::memcpy(job->list_url, g_ad_fetch.list_url, 512);
    job->list = new app_xmlobj;
    g_ad_fetch.ad_list = new app_xmlobj;
    g_ad_fetch.ready_event = new app_event(false, false);
    g_ad_fetch.thread = new app_thread;
    g_job = job;
    unsigned id = 0;
    const uintptr_t handle = _beginthreadex(nullptr, 0, ad_thread_proc, job, 0, &id);
    if (!handle) {
        g_job = nullptr;
        delete job->list;
        delete job;
        return 1;
    }
    g_ad_fetch.thread->handle = reinterpret_cast<HANDLE>(handle);
    g_ad_fetch.thread->id = id;
    copy_bounded(g_ad_fetch.thread->thread_name, sizeof g_ad_fetch.thread->thread_name, "thread_ad");
    return 1;
}

int ad_thread_running() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_ad_fetch.thread && g_ad_fetch.thread->handle && g_job && !g_job->finished && !g_ad_fetch.done ? 1 : 0;
}

int ad_thread_settle(DWORD timeout_ms) {
    if (!g_ad_fetch.thread || !g_ad_fetch.thread->handle) return 1;
    return WaitForSingleObject(g_ad_fetch.thread->handle, timeout_ms) == WAIT_OBJECT_0 ? 1 : 0;
}

int ad_thread_wait(DWORD timeout_ms) {
    if (ad_thread_settle(timeout_ms)) return 1;
    // Still downloading: the thread lets go of the state and the quit event from now on.
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_job) g_job->abandoned = 1;
    return 0;
}

void ad_cleanup() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_job) {
            if (g_job->finished) {
                delete g_job->list;
                delete g_job;
            } else {
                g_job->abandoned = 1; // the thread frees it when it ends
            }
            g_job = nullptr;
        }
        delete g_ad_fetch.ad_list;
        g_ad_fetch.ad_list = nullptr;
        delete g_ad_fetch.ready_event;
        g_ad_fetch.ready_event = nullptr;
    }
    if (g_ad_fetch.thread) {
        if (g_ad_fetch.thread->handle) CloseHandle(g_ad_fetch.thread->handle);
        delete g_ad_fetch.thread;
    }
    std::memset(&g_ad_fetch, 0, sizeof g_ad_fetch);
}

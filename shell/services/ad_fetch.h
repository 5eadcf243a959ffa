#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class app_thread;
class app_xmlobj;
class app_event;

// The ad download: when ads are on, a worker thread ("thread_ad") fetches the ad list from the
// configured host into a cache folder, fetches the pictures it names, rewrites each picture key
// to a local path and signals the UI thread, which opens the ad panel. Without a host (the
// default) or a usable download, the list shipped in the language folder serves with the
// stock pictures. start_ad_thread, ad_thread_running, ad_thread_wait and ad_cleanup are
// declared with the core objects (core_objects.h).
//
// The list and its pictures are outside input: the list and each picture are fetched with a
// cap on size and time, at most AD_LIST_MAX_ENTRIES entries are read, a picture is kept only
// when its bytes are a picture (and named by what they are), and it lands only in the cache
// folder under a name made from its address.

constexpr unsigned long long AD_LIST_MAX_BYTES = 64 * 1024;
constexpr unsigned long long AD_PICTURE_MAX_BYTES = 2 * 1024 * 1024;
constexpr unsigned AD_DOWNLOAD_MAX_MS = 60000;
constexpr int AD_LIST_MAX_ENTRIES = 64;

struct ad_fetch_state {
    int32_t done;                   // set once the list is complete
    char default_image_folder[512]; // "Rad" resolved: the stock ad pictures
    char default_list_path[512];    // LAN\<language>\ad.xml
    char cache_folder[512];         // "HTad": the ad folder in the temporary folder
    char cache_list_path[512];      // "HTad\ad.xml"
    char list_url[512];             // empty when nothing is downloaded
    app_thread* thread;
    app_xmlobj* ad_list;    // handed to the UI with the ready event
    app_event* ready_event; // auto-reset, set once when the list is complete
};

extern ad_fetch_state g_ad_fetch;

// The real, resolved form of a program path (links and ".." resolved), "" when it does not
// exist; and whether such a real path lies inside the real folder.
void ad_real_path(const char* path, char* out, size_t size);
int ad_path_inside(const char* real_path, const char* folder);

// 1 when the file is one an ad item may show: a regular file whose real path lies inside the
// cache folder, the resolved default image folder or the stock tree's ad folders.
int ad_picture_allowed(const char* path);
// 1 when the file is one an ad item's link may open: a document (.htm, .html, .txt, .pdf)
// whose real path lies inside the stock tree's ad folder of the interface language.
int ad_document_allowed(const char* path);

// 1 when the host of the ad server names this machine (then no network connection is needed).
int ad_host_is_loopback(const char* host);

// The popup buttons, the download and the ad panel for the state dump.
std::string ads_state_json();

#pragma once
#include <cstddef>
#include <cstdint>

class app_thread;
class app_xmlobj;
class app_event;

// What the ad download (shell/services/ad_fetch.h) hands to the ad panel: the state of the
// fetch with the list it read, and the checks of what an ad item may show or open. The list and
// its pictures are outside input: a picture or a page is used only from the folders below.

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

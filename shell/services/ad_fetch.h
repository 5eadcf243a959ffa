#pragma once
#include "program/records/ad_fetch_state.h"

#include <string>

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

// 1 when the host of the ad server names this machine (then no network connection is needed).
int ad_host_is_loopback(const char* host);

// The popup buttons, the download and the ad panel for the state dump.
std::string ads_state_json();

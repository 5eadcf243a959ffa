#pragma once
#include <cstdint>

class app_xmlobj;

// One entry of the ad panel's list, copied by value into its queue. The ad list is outside
// input: every text is cut to its field, numbers are checked, a picture path is kept only when
// it really lies in the ad cache or a stock ad folder (else the stock "common.jpg" stands in),
// and a link is either an http(s) address or a file name under the language's ad folder.
struct ad_entry {
    char kind[64];  // "screen", "text", "texthor" or "img"
    int32_t repeat; // 1: stays in the rotation; 0: shown once (the screen notice)
    char title[512];
    char url[512];   // http(s) address, or after validation the full path of a local file
    char tip[512];   // tooltip, shown as it stands
    int32_t t_total; // ms on show
    int32_t t_act;   // ms between animation steps
    char info[512];  // text of the text kinds
    char img[512];   // full path of the picture of the img kind
    int32_t frame;   // frames side by side in a still picture

    // The defaults: repeat 1, empty texts, 5000 ms, 1000 ms, 1 frame.
    void clear();
    // Fills the entry from section "ad<index>" of the list; 0 when the section has no kind or
    // the entry is not valid.
    int read(const app_xmlobj* list, int index);
    // 1 when the entry can be shown (the links and pictures made local on the way).
    int validate();
};

// The display time, animation interval and frame count of the entry as the list gives them:
// values below 1 give the default.
int32_t ad_number_or(const char* text, int32_t fallback);

// Opens an item's link through the desktop's default handler: an http(s) address, or a
// document inside the language's ad folder. 1 when it was handed on.
int open_ad_link(const char* url);

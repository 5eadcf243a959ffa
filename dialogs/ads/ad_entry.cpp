/*
 * Fills an ad entry from one section of the list and decides whether it can be shown. Reading
 * resets the entry to its defaults, takes the texts and numbers over them and ends in the
 * validation, which rewrites the link and the picture path in place. Opening a link on a click
 * tests the address again at that moment, apart from the checks made on reading.
 */
#include "dialogs/ads/ad_entry.h"

#include "framework/system/app_system.h"
#include "platform/system/win_shell.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/records/ad_fetch_state.h"
#include "program/records/env_record.h"
#include "xml/app_xmlobj.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t default_total = 5000;
constexpr int32_t default_act = 1000;

// The full path of a name under "Rad" with the interface language's folder (install tree
// first), or "" when it does not fit.
void ad_resource(const char* name, char* out, size_t size) {
    out[0] = 0;
    char short_name[1024];
    format_bounded(short_name, sizeof short_name, "Rad\\%s", {name});
    if (!short_name[0]) return;
    copy_bounded(out, size, resource_path(short_name, 1));
}

} // namespace

// Digits are read up to the first other character, so "250ms" gives 250, while "abc", "0" and a
// null text give the fallback. A value past the 32-bit range is held at INT32_MAX.
int32_t ad_number_or(const char* text, int32_t fallback) {
    char* end = nullptr;
    const long long value = std::strtoll(text ? text : "", &end, 10);
    if (end == text || value < 1) return fallback;
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

void ad_entry::clear() {
    std::memset(this, 0, sizeof *this);
    repeat = 1;
    t_total = default_total;
    t_act = default_act;
    frame = 1;
}

int ad_entry::read(const app_xmlobj* list, int index) {
    clear();
    if (!list || index < 0) return 0;
    char section[32];
    format_bounded(section, sizeof section, "ad%d", {index});
    if (!list->get_value(section, "kind", kind, sizeof kind) || !kind[0]) return 0;
    list->get_value(section, "title", title, sizeof title);
    list->get_value(section, "url", url, sizeof url);
    list->get_value(section, "tip", tip, sizeof tip);
    list->get_value(section, "info", info, sizeof info);
    list->get_value(section, "img", img, sizeof img);
    char number[32];
    list->get_value(section, "t_total", number, sizeof number);
    t_total = ad_number_or(number, default_total);
    list->get_value(section, "t_act", number, sizeof number);
    t_act = ad_number_or(number, default_act);
    list->get_value(section, "frame", number, sizeof number);
    frame = ad_number_or(number, 1);
    return validate();
}

// A url already made local is no http address and would be put under "Rad" a second time, so this
// runs once per read.
int ad_entry::validate() {
    const bool screen = equals_nocase(kind, "screen");
    const bool text = equals_nocase(kind, "text") || equals_nocase(kind, "texthor");
    const bool picture = equals_nocase(kind, "img");
    if (!screen && !text && !picture) return 0;
    if (text && !info[0]) return 0;
    if (picture && !img[0]) return 0;
    if (url[0] && !is_http_url(url)) {
        // The path is built in a buffer of its own because ad_resource empties its output before
        // it reads the name; with url as both, the name would be lost.
        char local[512];
        ad_resource(url, local, sizeof local);
        copy_bounded(url, sizeof url, local);
    }
    // A picture is read only where the ad pictures live; anything else gets the stock one.
    if (img[0] && (!file_exists(img) || !ad_picture_allowed(img))) ad_resource("common.jpg", img, sizeof img);
    return 1;
}

int open_ad_link(const char* url) {
    if (!url || !url[0]) return 0;
    if (!is_http_url(url) && !ad_document_allowed(url)) return 0;
    const auto result = reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOW));
    // ShellExecuteA reports success by a value above 32; lower ones are error codes.
    return result > 32 ? 1 : 0;
}

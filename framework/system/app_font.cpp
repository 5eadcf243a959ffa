/*
 * Finds an installed font by name through a case-insensitive search of the screen's font families.
 * The list search tries its names from left to right with the single search, so the order of the
 * list is the order of preference.
 */
#include "framework/system/app_font.h"

#include "framework/app_list.h"
#include "framework/system/app_system.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_window.h"

#include <cstring>

#include <strings.h>

namespace {

struct face_search {
    const char* name;
    size_t length;
    LOGFONTA found;
    bool matched;
};

// Called once per installed family; the search record travels through the LPARAM. Comparing the
// lengths first means that "Arial" does not match "Arial Black".
int compare_family(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
    auto* search = reinterpret_cast<face_search*>(data);
    const char* face = font->lfFaceName;
    if (std::strlen(face) == search->length && strncasecmp(face, search->name, search->length) == 0) {
        search->found = *font;
        search->matched = true;
        // Returning 0 ends the enumeration, so the first match is kept.
        return 0;
    }
    return 1;
}

} // namespace

int find_font_face(const char* face_name, LOGFONTA* out) {
    if (out) std::memset(out, 0, sizeof *out);
    if (!face_name || !face_name[0]) return 0;
    char name[128];
    copy_bounded(name, sizeof name, face_name);
    face_search search{name, std::strlen(name), {}, false};
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesA(screen, nullptr, compare_family, reinterpret_cast<LPARAM>(&search));
    if (screen) ReleaseDC(nullptr, screen);
    if (!search.matched) return 0;
    if (out) *out = search.found;
    return 1;
}

int find_first_font_face(LOGFONTA* out, const char* comma_list, char* face_out, size_t face_size) {
    if (out) std::memset(out, 0, sizeof *out);
    if (face_out && face_size) face_out[0] = 0;
    app_para names(",");
    names.split(comma_list);
    for (int i = 0; i < names.count; ++i) {
        // A fresh record for each name keeps the caller's record zeroed until a face is found.
        LOGFONTA found{};
        if (find_font_face(names.field[i], &found)) {
            if (out) *out = found;
            if (face_out && face_size) copy_bounded(face_out, face_size, found.lfFaceName);
            return 1;
        }
    }
    return 0;
}

/*
 * Gathers installed fonts into a sorted array for the text page. fill() passes itself through the
 * enumeration's LPARAM to add_family, which filters with accepts() and leaves the name test and
 * the ordering to insert(). Both the callback and insert() check the limit, so the array cannot
 * overrun.
 */
#include "panels/text/font_list.h"

#include "platform/window/win_window.h"

#include <cstring>

#include <strings.h>

namespace {

int add_family(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
    font_list* list = reinterpret_cast<font_list*>(data);
    // Once the list is full, later families are dropped.
    if (list->count < font_list::max_fonts && font_list::accepts(font, type)) list->insert(*font);
    // A nonzero result keeps the enumeration going; 0 would end it at this family.
    return 1;
}

} // namespace

bool font_list::accepts(const LOGFONTA* font, DWORD type) {
    return font && (type & TRUETYPE_FONTTYPE) != 0 && font->lfCharSet != SYMBOL_CHARSET;
}

int font_list::fill() {
    count = 0;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesA(screen, nullptr, add_family, reinterpret_cast<LPARAM>(this));
    if (screen) ReleaseDC(nullptr, screen);
    return count;
}

int font_list::insert(const LOGFONTA& font) {
    if (count >= max_fonts || std::strstr(font.lfFaceName, "-PUA")) return 0;
    // With no greater name found, the face goes at the end: "Courier" into Arial, Times lands at
    // index 1.
    int at = count;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(entries[i].lfFaceName, font.lfFaceName) > 0) {
            at = i;
            break;
        }
    }
    std::memmove(entries + at + 1, entries + at, sizeof(LOGFONTA) * size_t(count - at));
    entries[at] = font;
    ++count;
    return 1;
}

int font_list::find(const char* face) const {
    if (!face) return -1;
    const size_t n = std::strlen(face);
    for (int i = 0; i < count; ++i)
        if (std::strlen(entries[i].lfFaceName) == n && strcasecmp(entries[i].lfFaceName, face) == 0) return i;
    return -1;
}

#pragma once
#include "platform/gdi/win_font.h"
#include "platform/win_types.h"

// The faces the text tool offers: the installed outline fonts (TrueType-like, not symbol
// fonts), at most 200, sorted by name byte by byte (so upper case sorts before lower case),
// without the faces whose name contains "-PUA".
class font_list {
public:
    static constexpr int max_fonts = 200;

    // Lists the installed families; the number listed.
    int fill();
    // Whether the enumeration offers a face to the list (before the name test).
    static bool accepts(const LOGFONTA* font, DWORD type);
    // Inserts a face in order (after any equal names); nothing for a "-PUA" name or a full list.
    // 1 when inserted.
    int insert(const LOGFONTA& font);
    // The index of a face name (ignoring case, same length), -1 when not listed.
    int find(const char* face) const;
    const char* name(int i) const { return i >= 0 && i < count ? entries[i].lfFaceName : ""; }

    int count = 0;
    LOGFONTA entries[max_fonts] = {};
};

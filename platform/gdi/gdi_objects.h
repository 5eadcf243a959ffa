#pragma once
#include "platform/win_types.h"

#include <cstdint>
#include <vector>

// The records behind GDI handles. They are complete here so that every handle converts to
// HGDIOBJ and back as Windows code expects; only the layer itself reads their fields.

constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight; // < 0: character height in pixels; > 0: cell height; 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight; // 100..900; 0 is 400
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct platform_bitmap : platform_gdi_object {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 32; // 32 for compatible bitmaps; 24 or 32 for DIB sections
    bool top_down = true;
    int stride = 0; // bytes per row in memory
    std::vector<uint8_t> storage;
    uint8_t* row0 = nullptr; // first memory row
    int selected = 0;        // DCs holding it
    bool dib_section = false;
    uint8_t* row(int y) { // y counted from the top of the picture
        return top_down ? row0 + static_cast<ptrdiff_t>(y) * stride
                        : row0 + static_cast<ptrdiff_t>(height - 1 - y) * stride;
    }
};

struct platform_brush : platform_gdi_object {
    COLORREF colour = 0;
    bool hollow = false;
    bool stock = false;
};

struct platform_pen : platform_gdi_object {
    COLORREF colour = 0;
    int width = 1;
    bool hollow = false;
    bool stock = false;
};

struct platform_font : platform_gdi_object {
    LOGFONTA logfont{};
    void* description = nullptr; // the text code's font record
    void (*release)(void*) = nullptr;
    ~platform_font() override {
        if (release) release(description);
    }
};

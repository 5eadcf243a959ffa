#pragma once
#include "platform/gdi/gdi_objects.h"
#include "platform/win_types.h"

// Fonts and text through Pango and Cairo (fontconfig underneath). Text is UTF-8. A face is
// looked up by name ignoring case among the installed families: CreateFontIndirectA gives null
// for a face that is not installed instead of substituting another one silently; an empty face
// name means the default face.

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;

constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, const char* face);
// GetObjectA for fonts (HFONT gives its LOGFONTA).
int GetFontObject(HFONT font, int size, void* out);

// Measures with the DC's selected font (the default face at 12 pixels when none). The extent is
// the advance width and the cell height (ascent + descent).
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
BOOL GetTextExtentPointA(HDC dc, const char* text, int length, SIZE* size);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
int GetTextFaceA(HDC dc, int size, char* face);

// Draws text with its cell's top-left corner at (x, y) in the text colour; with OPAQUE
// background mode the cell is filled with the background colour first. Inside BeginPath and
// EndPath the glyph outlines are recorded instead of drawn.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);
// Draws text into the rectangle (word-wrapped with DT_WORDBREAK); returns the height of the
// text. DT_CALCRECT measures only, and sets the rectangle's right and bottom.
int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format);

BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
// Strokes the recorded path with the selected pen (its colour and width) and discards it.
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);
BOOL AbortPath(HDC dc);

using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD font_type, LPARAM data);
// Calls the procedure once per installed family (family null) or once per style of the named
// family, until it returns 0; returns the last result.
int EnumFontFamiliesA(HDC dc, const char* family, FONTENUMPROCA procedure, LPARAM data);

// Whether a face of that name (ignoring case) is installed; the installed spelling is copied
// out when asked.
bool platform_font_installed(const char* face, char* installed_name, size_t size);

#pragma once
#include "platform/win_types.h"
#include "program/paths.h"

struct dib;

// The full-window surface behind everything: the background picture scaled to the client
// area, the client-size back buffer every frame is composed in, the bitmap that receives the
// finished frame, and the caption band shown while the side panels are hidden. One instance
// (g_core.desktop), attached to the root window whenever the window is (re)attached.
class mox_desktop {
public:
    mox_desktop();
    virtual ~mox_desktop();
    mox_desktop(const mox_desktop&) = delete;
    mox_desktop& operator=(const mox_desktop&) = delete;

    // Deletes the screen bitmap, frees the background and the back buffer and zeroes every
    // field from live to height (the caption stays).
    void clear();
    // The background of the remembered index: 0-9 the stock pictures, above 9 the user's
    // picture. A missing picture falls back to stock picture 0 and index 0; one that cannot be
    // decoded leaves no background. Nothing without a window.
    void load_background();
    // Rebuilds background, screen bitmap and back buffer for the window's client size.
    void resize();
    int hit_test(int px, int py) const;
    // Restores a rectangle of the back buffer from the background (grey without one).
    void fill_area(const RECT& rect);
    // Draws the caption band into the back buffer while the panels are hidden, then copies the
    // part of the back buffer under the update rectangle into the memory context.
    void paint(HDC memory_dc, const RECT& update, HDC paint_dc);

    int32_t live = 0;
    HWND window = nullptr;
    HBITMAP screen_bitmap = nullptr;
    dib* background = nullptr;
    dib* back_buffer = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    char caption[128] = {};
};

// Colour of areas the background does not cover.
constexpr COLORREF DESKTOP_COLOUR = 0x808080;
// Height of the caption band at the top of the desktop.
constexpr int DESKTOP_CAPTION_HEIGHT = 40;

#pragma once
#include "framework/widgets/app_common.h"
#include "platform/win_types.h"

struct dib;
struct layer_bitmap;
class app_win_body;

// The preview of the current layer in a frame above the leaf window: the layer scaled to fit
// 200 x 150 (the source, kept untouched) and a work copy that the leaf processes (an
// adjustment's result, for example) and composes over white or, for a layer with alpha, over a
// checkerboard.
class mox_enum_preview {
public:
    static constexpr int picture_x = 21, picture_y = 24;
    static constexpr int picture_width = 200, picture_height = 150;
    static constexpr COLORREF outline_colour = 0x363F4A;

    mox_enum_preview();
    virtual ~mox_enum_preview();
    mox_enum_preview(const mox_enum_preview&) = delete;
    mox_enum_preview& operator=(const mox_enum_preview&) = delete;

    // 0 when the frame picture is missing.
    int create(app_win_body* body);
    // Scales the current layer again (nothing without a document with layers).
    void reload();
    // The work copy composed into the picture.
    void compose();
    // The frame's rectangle in root-window coordinates.
    void canvas_rect(RECT* out) const;
    // A fresh copy of the untouched source for the leaf to process (null when there is none),
    // then taken as the work copy and composed.
    layer_bitmap* fresh_copy() const;
    void show_work(layer_bitmap* copy);
    // The frame shown above the leaf window (1), and taken away (1 when it was shown); its
    // rectangle invalidated in the window.
    int show(HWND hwnd);
    int hide(HWND hwnd);
    // The frame's rectangle while it is shown; 0 when it is not.
    int shown_rect(RECT* out) const;
    void paint(HDC target, HDC reference, const RECT& clip) const;
    void release();

    // The size a document of w x h takes in the preview, keeping its aspect (each side at least
    // one pixel); 0 for a size below 1.
    static int fit_size(long w, long h, int* out_w, int* out_h);

    int32_t built = 0;
    int32_t shown = 0;
    app_common_canvas* frame = nullptr;
    dib* checkerboard = nullptr;
    dib* picture = nullptr;
    layer_bitmap* source = nullptr;
    layer_bitmap* work = nullptr;

private:
    void free_layers();
};

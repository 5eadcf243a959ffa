/*
 * Keeps a small preview of the document's current layer and draws it inside a frame. Reloading
 * scales the layer into source, clones that into work, and composes work into the picture that
 * painting shows. To preview a change, a caller takes a fresh copy of source, alters it and hands
 * it to show_work, so successive changes start from the unaltered layer and do not pile up.
 * Visibility is a separate flag: hiding keeps the layers and the picture.
 */
#include "panels/widgets/mox_enum_preview.h"

#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "image/dib_composite.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/drawing/dib_draw.h"
#include "panels/family/panel_helpers.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"

#include <new>

mox_enum_preview::mox_enum_preview() = default;
mox_enum_preview::~mox_enum_preview() { release(); }

void mox_enum_preview::free_layers() {
    layer_bitmap_free(source);
    layer_bitmap_free(work);
    source = work = nullptr;
}

void mox_enum_preview::release() {
    free_layers();
    delete frame;
    frame = nullptr;
    dib_free(checkerboard);
    checkerboard = nullptr;
    dib_free(picture);
    picture = nullptr;
    built = shown = 0;
}

int mox_enum_preview::create(app_win_body* body) {
    release();
    frame = new (std::nothrow) app_common_canvas;
    if (!frame) return 0;
    frame->init_with_owner(body);
    if (!frame->load("Rsame\\preview.jpg", "Rsame\\previewa.bmp", 30, -178)) {
        release();
        return 0;
    }
    checkerboard = dib_checkerboard(picture_width, picture_height, 10);
    // Must be set before the reload, which returns early on a preview that is not built.
    built = 1;
    shown = body && body->state == BODY_STATE_OPEN ? 1 : 0;
    reload();
    return 1;
}

// Scales to fit while keeping the shape. Were the preview 200 by 100, a 300 by 300 layer would
// become 100 by 100, and a 1000 by 1 layer 200 by 1, its height raised from 0. On 0 the outputs
// are left unset.
int mox_enum_preview::fit_size(long w, long h, int* out_w, int* out_h) {
    if (w < 1 || h < 1) return 0;
    int fw, fh;
    // The wider of the two shapes decides which side fills the preview.
    if (float(picture_width) / float(picture_height) > float(w) / float(h)) {
        fh = picture_height;
        fw = round_nearest(float(picture_height) * float(w) / float(h));
    } else {
        fw = picture_width;
        fh = round_nearest(float(picture_width) * float(h) / float(w));
    }
    // A very thin document keeps a sliver of one pixel rather than nothing.
    *out_w = fw < 1 ? 1 : (fw > picture_width ? picture_width : fw);
    *out_h = fh < 1 ? 1 : (fh > picture_height ? picture_height : fh);
    return 1;
}

void mox_enum_preview::reload() {
    free_layers();
    if (!built) return;
    const mox_file* doc = g_core.document;
    const layer_bitmap* layer = doc && doc->is_open ? doc->current_layer_bitmap() : nullptr;
    int w = 0, h = 0;
    if (layer && fit_size(layer->width, layer->height, &w, &h)) {
        source = layer_bitmap_resize(layer, w, h, true);
        work = source ? layer_bitmap_clone(source) : nullptr;
    }
    // Runs even without a layer, since it also clears the old picture; paint then draws nothing,
    // not even the frame.
    compose();
}

void mox_enum_preview::compose() {
    dib_free(picture);
    picture = nullptr;
    if (!built || !work) return;
    // The checkerboard is cloned because the layer is composited into the picture, and the clean
    // board is needed again next time. Without a board, a layer with alpha falls back to white
    // like the others.
    picture = work->kind == LAYER_KIND_ALPHA && checkerboard
                  ? dib_clone(checkerboard)
                  : dib_create(picture_width, picture_height, true, 0xFFFFFF);
    if (!picture) return;
    const int w = work->width, h = work->height;
    // Centres the layer: one 100 wide in a picture 200 wide would start at 50.
    const int x = (picture_width - w) / 2, y = (picture_height - h) / 2;
    dib_composite(picture, x, y, w, h, work->image, work->alpha, 0, 1.0f);
    // A layer that fills the preview both ways gets no outline; otherwise the rectangle is one
    // pixel larger than the layer on each side, so it does not cover the layer.
    if (w < picture_width || h < picture_height)
        dib_draw_rect_outline(picture, x - 1, y - 1, x + w + 1, y + h + 1, outline_colour, 1.0f, false);
}

void mox_enum_preview::canvas_rect(RECT* out) const {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (frame && frame->live) {
        RECT corner;
        get_owner_body_rect(&corner, frame->owner);
        *out = frame->rect;
        OffsetRect(out, corner.left, corner.top);
    }
}

void mox_enum_preview::paint(HDC target, HDC reference, const RECT& clip) const {
    if (!built || !shown || !picture || !frame) return;
    RECT r;
    canvas_rect(&r);
    if (!rects_meet(r, clip)) return;
    frame->draw(reference, clip, target);
    draw_dib_clipped(target, picture, r.left + picture_x, r.top + picture_y, clip);
}

// The caller owns the clone and either passes it to show_work or frees it.
layer_bitmap* mox_enum_preview::fresh_copy() const { return built && source ? layer_bitmap_clone(source) : nullptr; }

void mox_enum_preview::show_work(layer_bitmap* copy) {
    // The old work is freed before the new one is taken, so copy must not be the layer already
    // held. Ownership passes to this object, and a null copy leaves the preview blank until the
    // next one.
    layer_bitmap_free(work);
    work = copy;
    compose();
}

int mox_enum_preview::show(HWND hwnd) {
    shown = 1;
    RECT r;
    canvas_rect(&r);
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
    return 1;
}

int mox_enum_preview::hide(HWND hwnd) {
    // Hiding twice returns 0 and asks for no second repaint, whereas show invalidates even if
    // already shown.
    if (!shown) return 0;
    RECT r;
    canvas_rect(&r);
    shown = 0;
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
    return 1;
}

int mox_enum_preview::shown_rect(RECT* out) const {
    if (!shown || !out) return 0;
    canvas_rect(out);
    return 1;
}

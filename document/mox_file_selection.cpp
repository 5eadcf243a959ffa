// The document's selection and copy buffer: setting, validating, moving, inverting and dropping
// the selection, filling and erasing through it, copy and cut. Paste and the floating of a
// selection, which work through a working layer, are in mox_file_working.cpp.
#include "document/mox_file.h"

#include "document/document_shell.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "image/regions/rgn_transform.h"

namespace {

// A selection narrower or lower than this is no selection.
constexpr LONG min_selection_span = 5;
// A layer's painted box narrower or lower than this stands for the whole document.
constexpr LONG min_content_span = 3;

} // namespace

// Frees the region without notifying anyone, so callers that change the selection go on to
// validate_selection, which sends the notification.
void mox_file::drop_selection() {
    rgn_free(selection_region);
    selection_region = nullptr;
}

// Right and bottom are exclusive: x 10 with width 30 gives 10 to 40. Without a selection or an
// open document the result is all zeros, so callers need no test of their own.
void mox_file::selection_rect(RECT* out) const {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    const rgn* s = selection();
    if (s) *out = RECT{s->x, s->y, s->x + s->width, s->y + s->height};
}

void mox_file::set_selection(const rgn* region) {
    if (!is_open || !has_layers()) return;
    // Handing in the document's own region makes no copy; take_selection recognises the pointer
    // and only validates it again.
    if (region == selection_region)
        take_selection(selection_region);
    else
        take_selection(region ? rgn_copy(region) : nullptr);
}

void mox_file::take_selection(rgn* region) {
    if (!is_open || !has_layers()) {
        // Ownership passes even when the call is refused, so the region is freed here, unless it
        // is the one the document still holds.
        if (region != selection_region) rgn_free(region);
        return;
    }
    if (region != selection_region) {
        drop_selection();
        selection_region = region;
    }
    validate_selection();
}

void mox_file::validate_selection() {
    if (!is_open || !has_layers()) return;
    // Sent before the null test, so that a selection just dropped is announced too.
    doc_notify(NOTIFY_SELECTION);
    const rgn* s = selection_region;
    if (!s) return;
    const RECT r{s->x, s->y, s->x + s->width, s->y + s->height};
    // Touching an edge is not meeting: x -10 with width 10 ends at 0 and counts as off the
    // document. In size, 5 pixels are kept and 4 are dropped.
    const bool meets = r.left < width() && r.right > 0 && r.top < height() && r.bottom > 0;
    if (s->width < min_selection_span || s->height < min_selection_span || !meets) drop_selection();
}

void mox_file::clear_selection() {
    if (!is_open || !has_layers() || !selection_region) return;
    drop_selection();
    validate_selection();
}

void mox_file::move_selection(LONG x, LONG y) {
    if (!is_open || !has_layers() || !selection_region) return;
    // x and y are the new top left corner, not a distance. The difference has to be taken before
    // the frame is overwritten, because the shape is shifted by it: from x 10 to x 25 moves it by
    // 15.
    const LONG dx = x - selection_region->x, dy = y - selection_region->y;
    selection_region->x = x;
    selection_region->y = y;
    rgn_offset_shape(selection_region, dx, dy);
}

// The caller owns the result. A painted box must span 3 pixels both ways to be used: one 2 wide
// and 40 high gives the whole document instead, as does a missing layer.
rgn* mox_file::layer_content_region(bool use_layer_box) const {
    if (!is_open || !has_layers()) return nullptr;
    if (use_layer_box) {
        RECT box{0, 0, 0, 0};
        if (const layer_bitmap* layer = current_layer_bitmap()) layer_bitmap_painted_box(layer, &box);
        if (box.right - box.left >= min_content_span && box.bottom - box.top >= min_content_span)
            return rgn_create_rect(box.left, box.right, box.top, box.bottom);
    }
    return rgn_create_rect(0, width(), 0, height());
}

void mox_file::select_layer_content() {
    if (!is_open || !has_layers()) return;
    // Content 3 or 4 pixels wide still gets its own region here, but validate_selection then drops
    // it for being under 5, which leaves no selection.
    rgn* region = layer_content_region(true);
    drop_selection();
    selection_region = region;
    validate_selection();
}

void mox_file::invert_selection() {
    if (!is_open || !has_layers() || !selection_region) return;
    rgn* whole = rgn_create_rect(0, width(), 0, height());
    // The subtraction reads the old selection, so it must come before the drop. If either region
    // cannot be made, the document ends up without a selection.
    rgn* rest = whole ? rgn_subtract(whole, selection_region) : nullptr;
    rgn_free(whole);
    drop_selection();
    // The rest keeps the whole document's frame; its rectangle is cut down to what it holds.
    if (rest) rgn_trim(rest, false);
    selection_region = rest ? rgn_free_if_empty(rest) : nullptr;
    validate_selection();
}

void mox_file::invalidate_selection(HWND window) const {
    if (!is_open || !has_layers() || !selection_region || !view) return;
    RECT r;
    selection_rect(&r);
    doc_rect_to_screen(&r);
    // Widened after the conversion, so the margin is one screen pixel at any zoom: 100 to 200
    // becomes 99 to 201.
    r = RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    view->invalidate_canvas_rect(window, &r);
}

void mox_file::show_selection() {
    if (!is_open || !has_layers() || !view) return;
    RECT r{0, 0, 0, 0};
    if (selection_region)
        selection_rect(&r);
    else if (const layer_bitmap* layer = current_layer_bitmap())
        layer_bitmap_painted_box(layer, &r);
    view->show_rect(&r);
}

// Pushes no undo step itself; a caller that wants the fill undoable calls push_undo first. A null
// selection is passed on as it is and stands for everything.
void mox_file::fill_selection(COLORREF colour, float opacity) {
    layer_bitmap* layer = current_layer_bitmap();
    if (!is_open || !has_layers() || !layer) return;
    layer_bitmap_blend_selection(layer, selection_region, GetRValue(colour), GetGValue(colour), GetBValue(colour),
                                 opacity);
    data->mark_dirty_layer(-1, true);
}

// ---- copy, cut and paste ------------------------------------------------------------------

int mox_file::copy() {
    const layer_bitmap* layer = current_layer_bitmap();
    if (!is_open || !has_layers() || !copy_buffer || !layer) return 0;
    if (!selection_region) {
        RECT box;
        layer_bitmap_painted_box(layer, &box);
        rgn* region = rgn_create_rect(box.left, box.right, box.top, box.bottom);
        if (!region) return 0; // a span below 3 pixels: nothing worth copying
        // The region is only lent for the call, since it is freed on the next line.
        const int ok = copy_buffer_set(copy_buffer, layer, region);
        rgn_free(region);
        return ok;
    }
    return copy_buffer_set(copy_buffer, layer, selection_region);
}

int mox_file::cut(COLORREF background) {
    // Copying comes first, so a failed copy erases nothing. Its success also proves that the
    // document, the layer and the copy buffer exist, which is why they are not tested again below.
    if (!copy()) return 0;
    layer_bitmap* layer = current_layer_bitmap();
    // A region that covers the whole painted box clears the whole layer.
    const rgn* region = copy_buffer->region;
    RECT box;
    layer_bitmap_painted_box(layer, &box);
    // For a painted box of 10 to 50 by 20 to 60, a region at 10, 20 sized 40 by 40 just covers it,
    // as 10 + 40 reaches 50 and 20 + 40 reaches 60.
    if (region && region->x <= box.left && region->y <= box.top && region->x + region->width >= box.right &&
        region->y + region->height >= box.bottom)
        region = nullptr;
    layer_bitmap_erase_selection(layer, region, GetRValue(background), GetGValue(background), GetBValue(background));
    data->mark_dirty_layer(-1, true);
    return 1;
}

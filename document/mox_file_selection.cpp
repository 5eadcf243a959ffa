// The document's selection and copy buffer: setting, validating, moving, inverting and dropping
// the selection, filling and erasing through it, copy, cut and paste, and the floating of a
// selection onto a working layer.
#include "document/document_shell.h"
#include "document/mox_file.h"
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

void mox_file::drop_selection() {
    rgn_free(selection_region);
    selection_region = nullptr;
}

void mox_file::selection_rect(RECT* out) const {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    const rgn* s = selection();
    if (s) *out = RECT{s->x, s->y, s->x + s->width, s->y + s->height};
}

void mox_file::set_selection(const rgn* region) {
    if (!is_open || !has_layers()) return;
    if (region == selection_region) {
        validate_selection();
        return;
    }
    drop_selection();
    if (region) selection_region = rgn_copy(region);
    validate_selection();
}

void mox_file::validate_selection() {
    if (!is_open || !has_layers()) return;
    doc_notify(NOTIFY_SELECTION);
    const rgn* s = selection_region;
    if (!s) return;
    const RECT r{s->x, s->y, s->x + s->width, s->y + s->height};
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
    const LONG dx = x - selection_region->x, dy = y - selection_region->y;
    selection_region->x = x;
    selection_region->y = y;
    rgn_offset_shape(selection_region, dx, dy);
}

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
    rgn* region = layer_content_region(true);
    drop_selection();
    selection_region = region;
    validate_selection();
}

void mox_file::invert_selection() {
    if (!is_open || !has_layers() || !selection_region) return;
    rgn* whole = rgn_create_rect(0, width(), 0, height());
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
        const int ok = copy_buffer_set(copy_buffer, layer, region);
        rgn_free(region);
        return ok;
    }
    return copy_buffer_set(copy_buffer, layer, selection_region);
}

int mox_file::cut(COLORREF background) {
    if (!copy()) return 0;
    layer_bitmap* layer = current_layer_bitmap();
    // A region that covers the whole painted box clears the whole layer.
    const rgn* region = copy_buffer->region;
    RECT box;
    layer_bitmap_painted_box(layer, &box);
    if (region && region->x <= box.left && region->y <= box.top && region->x + region->width >= box.right &&
        region->y + region->height >= box.bottom)
        region = nullptr;
    layer_bitmap_erase_selection(layer, region, GetRValue(background), GetGValue(background), GetBValue(background));
    data->mark_dirty_layer(-1, true);
    return 1;
}

bool mox_file::can_add_working_layer() const {
    return is_open && has_layers() && data->count < DOCUMENT_MAX_LAYERS;
}

bool mox_file::working_layer_open() const {
    return working_layer_ && is_open && has_layers() && current_layer_bitmap() == working_layer_;
}

int mox_file::add_working_layer() {
    if (!can_add_working_layer()) return 0;
    if (!data->add_layer(false)) return 0;
    working_layer_ = current_layer_bitmap();
    return 1;
}

int mox_file::begin_paste() {
    if (!is_open || !has_layers() || !copy_buffer || !copy_buffer->valid) return 0;
    // The working layer must fit within the limit of layers: at the limit the paste fails
    // before anything changes, instead of merging a real layer away later.
    if (!can_add_working_layer()) {
        error_ = "the document already holds the most layers it may";
        return 0;
    }
    RECT r{0, 0, 0, 0};
    if (const rgn* region = copy_buffer->region) r = RECT{region->x, region->y, region->x + region->width, region->y + region->height};
    if (view) view->show_rect(&r);
    drop_selection();
    validate_selection();
    return add_working_layer();
}

int mox_file::lay_paste(LONG dx, LONG dy) {
    if (!working_layer_open() || !copy_buffer || !copy_buffer->valid || !copy_buffer->bitmap) return 0;
    layer_bitmap* layer = current_layer_bitmap();
    layer_bitmap_clear(layer, 255, 255, 255);
    layer_bitmap_move_into(copy_buffer->bitmap, copy_buffer->region, layer, dx, dy);
    layer_bitmap_compute_painted_box(layer);
    layer_bitmap_update_thumbnail(layer);
    data->mark_dirty_layer(-1, true);
    return 1;
}

int mox_file::merge_working_layer() {
    if (!working_layer_open() || data->current < 1) return 0;
    layer_bitmap* working = current_layer_bitmap();
    layer_bitmap* below = data->layer_bitmap(data->current - 1);
    if (!below) return 0;
    layer_bitmap_merge(below, working, data->width, data->height, 1.0f, selection_region);
    layer_bitmap_update_thumbnail(below);
    working_layer_ = nullptr;
    data->delete_current_layer();
    data->mark_dirty_layer(-1, true);
    return 1;
}

int mox_file::commit_paste() {
    if (!is_open || !has_layers() || !copy_buffer || !copy_buffer->valid) return 0;
    return merge_working_layer();
}

int mox_file::cancel_working_layer() {
    if (!working_layer_open()) return 0;
    working_layer_ = nullptr;
    data->delete_current_layer();
    data->mark_dirty_layer(-1, true);
    return 1;
}

int mox_file::float_selection(COLORREF background) {
    layer_bitmap* layer = current_layer_bitmap();
    if (!is_open || !has_layers() || !layer) return 0;
    if (!can_add_working_layer()) {
        error_ = "the document already holds the most layers it may";
        return 0;
    }
    show_selection();
    layer_bitmap_erase_selection(layer, selection_region, GetRValue(background), GetGValue(background),
                                 GetBValue(background));
    data->mark_dirty_layer(-1, true);
    if (!add_working_layer()) return 0;
    drop_selection();
    validate_selection();
    return 1;
}

int mox_file::commit_float(const rgn* region) {
    if (!working_layer_open() || data->current < 1) return 0;
    set_selection(region);
    return merge_working_layer();
}

int mox_file::commit_selection_change(const rgn* region) {
    if (!is_open || !has_layers()) return 0;
    undo();
    push_undo(UNDO_SELECTION);
    set_selection(region);
    return 1;
}

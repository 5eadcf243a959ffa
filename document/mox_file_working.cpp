// The working layer that a paste or the floating of a selection puts above the current layer:
// adding it (a 21st layer on top of 20 when needed), drawing the paste into it, merging it down
// on commit, removing or undoing it on cancel, and keeping it out of every file written while
// it is open.
#include "document/mox_file.h"

#include "document/document_shell.h"
#include "document/working_layer_aside.h"
#include "image/regions/rgn_record.h"

bool mox_file::can_add_working_layer() const {
    return is_open && has_layers() && data->count <= DOCUMENT_MAX_LAYERS && working_layer_index() < 0;
}

int mox_file::working_layer_index() const {
    if (!working_layer_ || !is_open || !has_layers()) return -1;
    int index = 0;
    for (const layer_record* r = data->layers; r; r = r->next, ++index)
        if (r->bitmap == working_layer_) return index;
    return -1;
}

bool mox_file::working_layer_open() const {
    return working_layer_ && is_open && has_layers() && working_layer_index() == data->current;
}

void mox_file::forget_working_layer() {
    working_layer_ = nullptr;
    float_generation_ = -1;
}

int mox_file::add_working_layer() {
    if (!can_add_working_layer()) return 0;
    if (!data->add_layer(false)) return 0;
    working_layer_ = current_layer_bitmap();
    float_generation_ = -1;
    return 1;
}

int mox_file::begin_paste() {
    if (!is_open || !has_layers() || !copy_buffer || !copy_buffer->valid) return 0;
    if (!can_add_working_layer()) {
        error_ = "a working layer is open already";
        return 0;
    }
    RECT r{0, 0, 0, 0};
    if (const rgn* region = copy_buffer->region)
        r = RECT{region->x, region->y, region->x + region->width, region->y + region->height};
    if (view) view->show_rect(&r);
    drop_selection();
    validate_selection();
    return add_working_layer();
}

int mox_file::lay_paste(LONG dx, LONG dy, const ::copy_buffer* source) {
    if (!source) source = copy_buffer;
    const int index = working_layer_index();
    if (index < 0 || float_open() || !source || !source->valid || !source->bitmap) return 0;
    // The working layer wherever it is in the stack: the current layer may have changed meanwhile.
    layer_bitmap* layer = data->layer_bitmap(index);
    layer_bitmap_clear(layer, 255, 255, 255);
    layer_bitmap_move_into(source->bitmap, source->region, layer, dx, dy);
    layer_bitmap_compute_painted_box(layer);
    layer_bitmap_update_thumbnail(layer);
    data->mark_dirty_layer(index, false);
    return 1;
}

int mox_file::focus_working_layer() {
    const int index = working_layer_index();
    if (index < 0) return 0;
    data->current = index;
    return 1;
}

int mox_file::merge_working_layer() {
    if (!working_layer_open() || data->current < 1) return 0;
    layer_bitmap* working = current_layer_bitmap();
    layer_bitmap* below = data->layer_bitmap(data->current - 1);
    if (!below) return 0;
    // The layer below changes while the paste's or float's step shares it: undo follows it.
    follow_layer(below);
    layer_bitmap_merge(below, working, data->width, data->height, 1.0f, selection_region);
    layer_bitmap_update_thumbnail(below);
    forget_working_layer();
    data->delete_current_layer();
    data->mark_dirty_layer(-1, true);
    return 1;
}

int mox_file::commit_paste() {
    // The pasted pixels are on the working layer already; the copy buffer is not needed again.
    if (!is_open || !has_layers() || float_open() || !focus_working_layer()) return 0;
    return merge_working_layer();
}

int mox_file::remove_working_layer() {
    if (!is_open || !has_layers() || !focus_working_layer()) return 0;
    return cancel_working_layer();
}

int mox_file::cancel_working_layer() {
    if (!working_layer_open()) return 0;
    forget_working_layer();
    data->delete_current_layer();
    data->mark_dirty_layer(-1, true);
    return 1;
}

int mox_file::float_selection(COLORREF background) {
    layer_bitmap* layer = current_layer_bitmap();
    if (!is_open || !has_layers() || !layer) return 0;
    if (!can_add_working_layer()) {
        error_ = "a working layer is open already";
        return 0;
    }
    show_selection();
    // The working layer comes first: when it cannot be made, no pixel has been erased.
    follow_layer(layer);
    if (!add_working_layer()) return 0;
    layer_bitmap_erase_selection(layer, selection_region, GetRValue(background), GetGValue(background),
                                 GetBValue(background));
    data->mark_dirty_layer(-1, true);
    drop_selection();
    validate_selection();
    float_generation_ = undo_generation_;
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

int mox_file::cancel_float(const rgn* region) {
    const int index = working_layer_index();
    if (index < 1 || float_generation_ < 0) {
        // The float's working layer is gone with the document it belonged to.
        forget_working_layer();
        return 0;
    }
    if (undo_generation_ == float_generation_) {
        // The newest step is the lift's: undoing it takes the working layer away.
        forget_working_layer();
        return commit_selection_change(region);
    }
    data->current = index;
    set_selection(region);
    return merge_working_layer();
}

// ---- writers see the stack as a commit would leave it ------------------------------------

working_layer_aside::working_layer_aside(mox_file* doc) : doc_(doc) {
    const int index = doc ? doc->working_layer_index() : -1;
    if (index < 1) return;
    mox_file_data* d = doc->data;
    layer_record* below = d->layer_at(index - 1);
    layer_record* working = d->layer_at(index);
    if (!below || !working || !below->bitmap || !working->bitmap) return;
    layer_bitmap* merged = layer_bitmap_clone(below->bitmap);
    if (!merged) {
        ok_ = false;
        return;
    }
    layer_bitmap_merge(merged, working->bitmap, d->width, d->height, 1.0f, doc->selection_region);
    layer_bitmap_update_thumbnail(merged);
    below_ = below;
    working_ = working;
    original_ = below->bitmap;
    below->bitmap = merged;
    below->next = working->next;
    d->count--;
    saved_current_ = d->current;
    d->current = index - 1;
}

working_layer_aside::~working_layer_aside() {
    if (!below_) return;
    mox_file_data* d = doc_->data;
    layer_bitmap_free(below_->bitmap);
    below_->bitmap = original_;
    below_->next = working_;
    d->count++;
    d->current = saved_current_;
}

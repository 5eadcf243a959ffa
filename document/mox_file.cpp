// The open document: lifecycle, path, open and save, undo and redo.
#include "document/mox_file.h"

#include "document/document_shell.h"
#include "document/file/mox_file_recent.h"
#include "document/working_layer_aside.h"
#include "framework/system/app_system.h"
#include "image/codecs/dib_load.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "platform/system/win_system.h"
#include "platform/utf8_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr const char* mox_extension = ".mox";

} // namespace

mox_file::mox_file() = default;

mox_file::~mox_file() { release(); }

void mox_file::release() {
    delete recent;
    recent = nullptr;
    if (data) {
        data->owner = nullptr;
        delete data;
        data = nullptr;
    }
    delete view;
    view = nullptr;
    rgn_free(selection_region);
    selection_region = nullptr;
    undo_ring_free(undo_steps);
    undo_steps = nullptr;
    undo_watch_reset(&watch_);
    if (copy_buffer) {
        copy_buffer_clear(copy_buffer);
        delete copy_buffer;
        copy_buffer = nullptr;
    }
    forget_working_layer();
    is_open = 0;
    path[0] = 0;
    path_is_document = 1;
    modified = 0;
    ants_enabled = 1;
    ants_phase = 1;
    show_animations = 0;
    animations_running = 0;
}

int mox_file::init() {
    release();
    view = new (std::nothrow) mox_file_canvas;
    data = new (std::nothrow) mox_file_data;
    copy_buffer = new (std::nothrow)::copy_buffer{0, nullptr, nullptr};
    recent = new (std::nothrow) mox_file_recent(this);
    if (!view || !data || !copy_buffer || !recent) {
        release();
        return 0;
    }
    data->owner = this;
    data->reset(0, 0);
    size_undo_ring();
    is_open = 1;
    reset_history();
    data->new_document(0, 0);
    recent->enabled = 1;
    recent->build_labels();
    return 1;
}

void mox_file::reset_history() {
    if (!is_open) return;
    // A working layer of the old history (identity only) must not be taken for a new layer.
    forget_working_layer();
    ++undo_generation_;
    if (has_layers()) {
        drop_selection();
        validate_selection();
    }
    undo_ring_free(undo_steps);
    undo_steps = nullptr;
    undo_watch_reset(&watch_);
    size_undo_ring();
    replace_copy_buffer();
}

void mox_file::replace_copy_buffer() {
    if (copy_buffer) copy_buffer_clear(copy_buffer);
}

void mox_file::set_path(const char* name) {
    if (!name || !name[0]) {
        path[0] = 0;
        path_is_document = 1;
    } else if (ends_with_nocase(mox_extension, name)) {
        utf8_copy_bounded(path, name, sizeof path);
        path_is_document = 1;
    } else {
        // An imported picture: the same folder and bare name as a document, not yet saved as one.
        std::string text(name);
        const size_t slash = text.find_last_of("\\/");
        const size_t dot = text.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) text.erase(dot);
        text += mox_extension;
        utf8_copy_bounded(path, text.size() < sizeof path ? text.c_str() : "", sizeof path);
        path_is_document = 0;
        modified = 1;
    }
    doc_notify(NOTIFY_DOC_INFO);
}

LONG mox_file::width() const { return is_open && data && data->has_layers() ? data->width : 0; }

LONG mox_file::height() const { return is_open && data && data->has_layers() ? data->height : 0; }

layer_bitmap* mox_file::current_layer_bitmap() const {
    return is_open && data ? data->current_layer_bitmap() : nullptr;
}

void mox_file::mark_current_layer_dirty(bool set_modified) {
    if (is_open && data) data->mark_dirty_layer(data->current_index(), set_modified);
}

// ---- entry points ---------------------------------------------------------------------------

int mox_file::new_document(LONG w, LONG h) {
    error_ = "";
    if (!is_open || !data) {
        error_ = "no document is open";
        return 0;
    }
    // The old document's history goes only once the new document exists.
    if (!data->new_document(w, h)) {
        error_ = data->last_error()[0] ? data->last_error() : "the size is out of range";
        return 0;
    }
    reset_history();
    return 1;
}

int mox_file::resize_canvas(LONG w, LONG h) {
    if (!is_open || !data || !data->has_layers()) return 0;
    drop_selection();
    validate_selection();
    replace_copy_buffer();
    return data->resize(w, h);
}

int mox_file::crop_canvas(LONG x, LONG y, LONG w, LONG h) {
    if (!is_open || !data || !data->has_layers()) return 0;
    drop_selection();
    validate_selection();
    replace_copy_buffer();
    return data->crop(x, y, w, h);
}

int mox_file::open(const char* file_path) {
    error_ = "";
    open_failure_ = open_failure::unreadable;
    if (!is_open || !data) {
        error_ = "no document is open";
        return 0;
    }
    if (!file_path || !file_path[0] || !file_exists(file_path)) {
        error_ = "the file does not exist";
        return 0;
    }
    doc_wait_cursor();
    // The file is read aside first: a file that cannot be read leaves the open document, its
    // history and its path as they were.
    if (!data->open_by_extension(file_path)) {
        error_ = data->last_error();
        open_failure_ = data->last_open_failure();
        return 0;
    }
    open_failure_ = open_failure::none;
    // The path is taken aside first: it may be an entry of the recent list itself.
    char opened[MOX_PATH_SIZE];
    utf8_copy_bounded(opened, file_path, sizeof opened);
    after_open(opened);
    if (recent) recent->add(opened);
    return 1;
}

int mox_file::open_as_new(const char* file_path) {
    // A document opened as new is not one of the recent documents.
    const int32_t was_enabled = recent ? recent->enabled : 0;
    if (recent) recent->enabled = 0;
    const int ok = open(file_path);
    if (recent) recent->enabled = was_enabled;
    if (ok) {
        set_path(nullptr);
        modified = 1;
    }
    return ok;
}

void mox_file::after_open(const char* file_path) {
    // The old document's selection, history and copy are gone with it.
    rgn_free(selection_region);
    selection_region = nullptr;
    reset_history();
    data->name_default_layers();
    data->play_sound();
    data->mark_dirty_layer(-1, false);
    modified = 0;
    for (DWORD key : {NOTIFY_DOC_INFO, NOTIFY_VIEW, NOTIFY_UNDO, NOTIFY_HISTORY, NOTIFY_DOCUMENT, NOTIFY_LAYERS,
                      NOTIFY_LAYER_PIXELS})
        doc_notify(key);
    set_path(file_path);
    // Fewer layers than the file holds: a save must not replace the file, so the document is
    // not the file's own (saving asks for a name) and differs from it.
    if (data->layers_left_out > 0) {
        path_is_document = 0;
        modified = 1;
    }
}

void mox_file::begin_write_command() {
    error_ = "";
    failed_file_[0] = 0;
}

int mox_file::end_write_command(int ok, const char* file_path) {
    if (!ok && file_path) utf8_copy_bounded(failed_file_, file_path, sizeof failed_file_);
    return ok;
}

int mox_file::write_command(bool ready, const char* nothing_error, const char* file_path,
                            const std::function<int()>& write) {
    begin_write_command();
    if (!ready) {
        error_ = nothing_error;
        return 0;
    }
    doc_wait_cursor();
    working_layer_aside aside(this);
    if (!aside.ok()) {
        error_ = "not enough memory to set the working layer aside";
        return 0;
    }
    const int ok = write();
    if (!ok) error_ = data->last_error();
    return end_write_command(ok, file_path);
}

int mox_file::save(const char* file_path) {
    return write_command(is_open && data && data->has_layers(), "there is no document to save", file_path, [&] {
        const int ok = data->save(file_path);
        // The path saved to carries the extension the save may have added.
        if (ok && recent) recent->add(path);
        return ok;
    });
}

// ---- undo and redo --------------------------------------------------------------------------

void mox_file::size_undo_ring() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    const DWORD total = status.dwTotalPhys > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(status.dwTotalPhys);
    undo_ring_free(undo_steps);
    undo_steps = undo_ring_create(undo_capacity_for_memory(total), undo_bytes_for_memory(mem_machine_physical_bytes()));
    dropped_undo_pending_ = dropped_undo_told_ = false;
}

int mox_file::take_dropped_undo_notice() {
    if (!dropped_undo_pending_) return 0;
    dropped_undo_pending_ = false;
    dropped_undo_told_ = true;
    return 1;
}

undo_step mox_file::live_state(uint16_t kind) const {
    undo_step live{};
    live.kind = kind;
    live.count = data->count;
    live.current = data->current;
    live.width = data->width;
    live.height = data->height;
    live.layers = data->layers;
    live.selection = selection_region;
    return live;
}

namespace {

bool holds_pixels(uint16_t kind) { return kind != UNDO_LAYER_ATTRIBUTES && kind != UNDO_SELECTION; }

[[maybe_unused]] void report_unfollowed_change(const char* what) {
    std::fprintf(stderr,
                 "undo: %s; a writer changed layer pixels without naming them first (layer_bitmap_will_write, "
                 "the layer operations or the image core's own writes), or wrote a layer other than the "
                 "current one without mox_file::follow_layer\n",
                 what);
    std::abort();
}

} // namespace

void mox_file::settle_changes() {
    if (!data) return;
#ifdef MOX_UNDO_CHECKS
    if (!undo_watch_in_step(&watch_))
        report_unfollowed_change("the layer undo follows changed in a tile it did not save");
#endif
    const int kept = undo_watch_settle(&watch_, undo_steps);
    if (!kept) {
        undo_ring_drop_holding(undo_steps, watch_.layer);
        error_ = "not enough memory to keep the change's undo step";
    }
    // A layer undo did not follow changed: the steps holding it no longer match it.
    for (layer_record* r = data->layers; r; r = r->next) {
        layer_bitmap* b = r->bitmap;
        if (!b || b == watch_.layer || rect_is_empty(&b->written)) continue;
        b->written = RECT{0, 0, 0, 0};
        if (undo_ring_nearest_undo(undo_steps, b) < 0 && undo_ring_nearest_redo(undo_steps, b) < 0) continue;
#ifdef MOX_UNDO_CHECKS
        report_unfollowed_change("a layer that undo steps hold changed while undo followed another");
#endif
        undo_ring_drop_holding(undo_steps, b);
    }
    // The change just finished may have taken the ring past its bound: the oldest steps make
    // room, and a change that cannot be kept even alone is told as one too large to undo.
    if (undo_ring_fit(undo_steps, undo_watch_bytes(&watch_)) && undo_steps->oldest == -1) {
        error_ = "the change is too large to be undone: there is not enough memory to keep its undo step";
        if (!dropped_undo_told_) dropped_undo_pending_ = true;
    }
}

int mox_file::follow_layer(layer_bitmap* layer) {
    if (watch_.layer == layer) return UNDO_WATCH_FOLLOWING;
    settle_changes();
    const int followed = undo_watch_follow(&watch_, layer);
    if (followed != UNDO_WATCH_FOLLOWING) undo_ring_drop_holding(undo_steps, layer);
    return followed;
}

int mox_file::push_undo(uint16_t kind) {
    if (!is_open || !data || !data->has_layers() || !undo_steps) return 0;
    // The change before this one is finished; whatever had been undone can no longer be redone.
    settle_changes();
    undo_ring_end_redo(undo_steps);
    const int followed = follow_layer(current_layer_bitmap());
    int pushed = UNDO_PUSH_STORED;
    if (followed != UNDO_WATCH_FOLLOWING && holds_pixels(kind)) {
        pushed = UNDO_PUSH_NO_MEMORY;
    } else {
        undo_step live = live_state(kind);
        pushed = undo_ring_push(undo_steps, &live, undo_watch_bytes(&watch_));
    }
    // The change goes on either way; only its undo step is missing, and the caller is told why.
    if (pushed == UNDO_PUSH_TOO_LARGE) {
        error_ = "the change is too large to be undone: there is not enough memory to keep its undo step";
        if (!dropped_undo_told_) dropped_undo_pending_ = true;
    } else if (pushed == UNDO_PUSH_NO_MEMORY)
        error_ = "not enough memory to keep the change's undo step";
    ++undo_generation_;
    doc_notify(NOTIFY_UNDO);
    return pushed == UNDO_PUSH_STORED ? 1 : 0;
}

void mox_file::apply_exchange(undo_step* live, uint16_t exchanged_kind) {
    ++undo_generation_;
    if (!live->layers || layer_list_length(live->layers) == 0) return;
    data->apply_state(live);
    // A working layer that went into the ring is no longer open; its identity is dropped before
    // its memory can be reused by another layer.
    if (working_layer_ && working_layer_index() < 0) forget_working_layer();
    selection_region = live->selection;
    // Undo wrote the pixels itself and the watch followed: only the view is to redraw.
    if (live->redraw) data->mark_dirty_layer(-1, true);
    if (doc_running()) {
        modified = 1;
        for (DWORD key : {NOTIFY_LAYERS, NOTIFY_LAYER_PIXELS, NOTIFY_UNDO, NOTIFY_HISTORY}) doc_notify(key);
    }
    // The layers already have the restored size; the rest of the document follows it. The
    // selection comes back with the step (it was stored with it) instead of being dropped as a
    // fresh resize would.
    if (exchanged_kind == UNDO_CANVAS_SIZE) {
        replace_copy_buffer();
        data->mark_dirty_layer(-1, false);
        validate_selection();
    }
}

int mox_file::undo() {
    if (!is_open || !data || !data->has_layers() || !undo_steps) return 0;
    settle_changes();
    if (undo_steps->oldest == -1) return 0;
    undo_ring* ring = undo_steps;
    undo_step live = live_state(ring->slots[ring->cursor].kind);
    if (ring->redo_limit == -1) ring->redo_limit = ring->cursor;
    const uint16_t kind = ring->slots[ring->cursor].kind;
    undo_ring_swap(ring->cursor, ring, &live);
    undo_watch_after_exchange(&watch_, ring->slots[ring->cursor].deltas);
    if (ring->cursor == ring->oldest)
        ring->oldest = -1;
    else
        ring->cursor = ring->cursor == 0 ? ring->capacity - 1 : ring->cursor - 1;
    apply_exchange(&live, kind);
    return 1;
}

int mox_file::redo() {
    if (!is_open || !data || !data->has_layers() || !undo_steps) return 0;
    settle_changes();
    undo_ring* ring = undo_steps;
    if (ring->redo_limit == -1 || (ring->oldest != -1 && ring->cursor == ring->redo_limit)) return 0;
    if (ring->oldest == -1)
        ring->oldest = ring->cursor;
    else
        ring->cursor = (ring->cursor + 1) % ring->capacity;
    const uint16_t kind = ring->slots[ring->cursor].kind;
    undo_step live = live_state(kind);
    undo_ring_swap(ring->cursor, ring, &live);
    undo_watch_after_exchange(&watch_, ring->slots[ring->cursor].deltas);
    apply_exchange(&live, kind);
    return 1;
}

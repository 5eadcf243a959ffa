// The base player and the store's playback step.
#include "macro/macro_player.h"

#include "document/mox_file.h"
#include "paint/pen/pen_table.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

constexpr size_t status_key_size = 32;

} // namespace

mox_macro_one::mox_macro_one(mox_macro_data* owner) : store(owner) {}
mox_macro_one::~mox_macro_one() = default;

const char* mox_macro_one::kind_name() const { return "default"; }

// Fixed entry point for the store; players change the starting index by overriding stroke_start,
// which here keeps the position.
int mox_macro_one::seek(const macro_record* records, int position, int count) {
    return stroke_start(records, position, count);
}

int mox_macro_one::stroke_start(const macro_record*, int position, int) { return position; }

int mox_macro_one::play(HWND window, const macro_record* played) {
    record = played;
    update_status(played);
    return execute(window, played);
}

int mox_macro_one::execute(HWND, const macro_record*) { return 0; }

// The text starts empty, so a pen missing from the table clears the status. Other kinds first look
// up their plain name and, if that gives no text, the name with the sub-kind appended: "effect"
// and then "effect3" for sub-kind 3.
void mox_macro_one::update_status(const macro_record* played) {
    char text[MACRO_STATUS_SIZE] = {};
    if (played->kind() == MACRO_KIND_ENGINE) {
        if (const pen_table_row* row = pen_table_find(played->i32(macro_at::pen_key)))
            config_text(sizeof text, text, "penname", row->name);
    } else {
        config_text(sizeof text, text, "macroname", kind_name());
        if (!text[0]) {
            char key[status_key_size];
            std::snprintf(key, sizeof key, "%s%d", kind_name(), played->sub_kind());
            config_text(sizeof text, text, "macroname", key);
        }
    }
    store->set_status(text);
}

namespace {

// Half the size difference, halved toward zero; a shifted point that leaves the 32-bit range
// stays at its edge (the players refuse it as too far away).
LONG shifted(LONG v, int64_t now, int64_t recorded) {
    // Worked in 64 bits so that neither the difference nor the sum overflows before the clamp. For
    // v 10, a picture now 800 wide and recorded at 600, the result is 110; a difference of 1 or -1
    // moves nothing.
    const int64_t r = int64_t(v) + (now - recorded) / 2;
    return static_cast<LONG>(r < INT32_MIN ? INT32_MIN : r > INT32_MAX ? INT32_MAX : r);
}

} // namespace

// Without a document the current width counts as 0, so the point moves back by half the recorded
// width.
LONG mox_macro_one::shift_x(const macro_record* played, LONG x) const {
    const mox_file* doc = document();
    return shifted(x, doc ? doc->width() : 0, played->i16(macro_at::doc_width));
}

LONG mox_macro_one::shift_y(const macro_record* played, LONG y) const {
    const mox_file* doc = document();
    return shifted(y, doc ? doc->height() : 0, played->i16(macro_at::doc_height));
}

bool mox_macro_one::near_layer(LONG x, LONG y) const {
    constexpr int64_t least_margin = 1024;
    const layer_bitmap* layer = current_layer();
    if (!layer) return true; // nothing is painted anyway
    // The margin is 64-bit, which keeps the sums below from overflowing. An 800 x 600 layer uses
    // 1024 and accepts x from -1024 to 1824; a 3000 x 2000 layer uses 3000 and accepts x from
    // -3000 to 6000.
    const int64_t margin = std::max<int64_t>({least_margin, layer->width, layer->height});
    return x >= -margin && y >= -margin && x <= layer->width + margin && y <= layer->height + margin;
}

mox_file* mox_macro_one::document() const { return store ? store->document_or_null() : nullptr; }

layer_bitmap* mox_macro_one::current_layer() const {
    const mox_file* doc = document();
    return doc ? doc->current_layer_bitmap() : nullptr;
}

const rgn* mox_macro_one::selection() const {
    const mox_file* doc = document();
    return doc ? doc->selection() : nullptr;
}

void mox_macro_one::show_result(HWND window, const RECT* dirty) const {
    mox_file* doc = document();
    if (!window || !doc) return;
    if (dirty) {
        // The document is marked in its own coordinates; only the copy is converted to screen
        // coordinates for the window, so the caller's rectangle stays unchanged.
        doc->data->mark_dirty_rect(dirty, false);
        RECT screen = *dirty;
        doc->doc_rect_to_screen(&screen);
        invalidate_canvas_rect(window, &screen);
    } else {
        doc->data->mark_dirty_layer(doc->data->current, false);
        invalidate_document();
    }
}

// Plays one record and does not advance the position past it. A player is kept while the kind
// stays the same, which lets a stroke continue from record to record.
int macro_play_current(mox_macro_data* store, HWND window) {
    if (!store || !store->usable() || store->position < 0 || store->position >= store->count) return 0;
    const uint8_t kind = store->records[store->position].kind();
    if (!store->player || kind != store->current_kind) {
        store->drop_player();
        store->player = macro_player_create(kind, store);
        if (!store->player) return 0;
        // Only a new player seeks, because it has no stroke in progress; seeking on later records
        // would replay the stroke from its start. The position may move backwards here, and an
        // index outside the records is ignored.
        const int start = store->player->seek(store->records, store->position, store->count);
        if (start >= 0 && start < store->count) store->position = start;
    }
    const macro_record* played = &store->records[store->position];
    // Taken from the record really played, since seeking may have changed the position; the next
    // call compares against it.
    store->current_kind = played->kind();
    return store->player->play(window, played);
}

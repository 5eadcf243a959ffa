// The macro store: its name, position and status, and the record slots the recorders fill.
#include "macro_records/mox_macro_data.h"

#include "document/mox_file.h"
#include "framework/app_list.h"
#include "platform/utf8_text.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"

#include <cstdlib>
#include <cstring>

#include <strings.h>

namespace {

constexpr const char* macro_extension = ".mxm";
constexpr const char* untitled_fallback = "untitled";
constexpr size_t untitled_size = 128;

// The length test comes first so that name + n - e never points before the text; ".mxm" alone and
// "A.MXM" both pass.
bool ends_with_mxm(const char* name) {
    const size_t n = std::strlen(name), e = std::strlen(macro_extension);
    return n >= e && strcasecmp(name + n - e, macro_extension) == 0;
}

// Needs a terminated string in out already. With fewer than two bytes left it does nothing, so a
// full buffer keeps what it holds.
void append(char* out, size_t size, const char* text) {
    const size_t used = std::strlen(out);
    if (used + 1 < size) utf8_copy_bounded(out + used, text, size - used);
}

} // namespace

// The slots come zeroed from calloc, which leaves the memory of slots never written untouched
// (a store of 10 MB that a session which records nothing never makes resident).
mox_macro_data::mox_macro_data()
    : records(static_cast<macro_record*>(std::calloc(MACRO_MAX_RECORDS, sizeof(macro_record)))) {}

mox_macro_data::~mox_macro_data() {
    drop_player();
    std::free(records);
}

// Leaves recording and document as they are, and keeps the allocated slots for reuse.
void mox_macro_data::clear() {
    drop_player();
    file_name[0] = 0;
    position = 0;
    at_recorded_end_ = false;
    // Slots are read below the count only (and a new record clears its slot first), so the
    // records held are all there is to clear.
    if (records && count > 0) std::memset(records, 0, sizeof(macro_record) * size_t(count));
    // Zeroed after the wipe above, whose length is taken from it.
    count = 0;
    valid = 0;
}

void mox_macro_data::set_name(const char* name) {
    // The buffer is emptied before name is read, so name must not point into file_name.
    std::memset(file_name, 0, sizeof file_name);
    if (!name || !name[0]) return;
    if (ends_with_mxm(name)) {
        utf8_copy_bounded(file_name, name, sizeof file_name);
        return;
    }
    app_filename parts(name);
    // Nothing is put between folder and base name, so the folder has to carry its own separator.
    utf8_copy_bounded(file_name, parts.folder, sizeof file_name);
    append(file_name, sizeof file_name, parts.name);
    append(file_name, sizeof file_name, macro_extension);
}

void mox_macro_data::default_path(char* out, size_t size) const {
    if (!out || size == 0) return;
    std::memset(out, 0, size);
    if (file_name[0]) {
        utf8_copy_bounded(out, file_name, size);
        return;
    }
    char untitled[untitled_size];
    config_text(sizeof untitled, untitled, "file", "name");
    utf8_copy_bounded(out, untitled[0] ? untitled : untitled_fallback, size);
    append(out, size, macro_extension);
}

// Leaves position and at_recorded_end_ alone; callers set those themselves. The status goes too,
// so get_status returns 0 until a new text is set.
void mox_macro_data::drop_player() {
    delete player;
    player = nullptr;
    current_kind = 0;
    status[0] = 0;
}

void mox_macro_data::reset_player() {
    drop_player();
    at_recorded_end_ = false;
}

void mox_macro_data::go_home() {
    if (!valid) return;
    at_recorded_end_ = false;
    position = 0;
    if (count > 0) drop_player();
}

void mox_macro_data::go_end() {
    if (!valid) return;
    at_recorded_end_ = false;
    if (count <= 0) {
        position = 0;
        return;
    }
    position = count < 2 ? 0 : count - 1;
    drop_player();
}

void mox_macro_data::set_position(int index) {
    if (!valid) return;
    at_recorded_end_ = false;
    if (count <= 0) {
        position = 0;
        return;
    }
    // With 5 records, -3 gives 0 and 9 gives 4.
    position = index < 0 ? 0 : index > count - 1 ? count - 1 : index;
    drop_player();
}

void mox_macro_data::truncate_at_position() {
    if (!valid) return;
    // With 10 records and position 3, records 0 to 2 stay and the position becomes 2; position 0
    // keeps none. A position equal to count, which playback can reach, keeps them all.
    if (count > 0 && !at_recorded_end_) count = position > 0 ? (position < count ? position : count) : 0;
    position = count > 0 ? count - 1 : 0;
    drop_player();
}

void mox_macro_data::park_at_end() {
    position = count < 2 ? 0 : count - 1;
    drop_player();
    // Makes the next truncate_at_position keep every record, until a position operation,
    // reset_player or clear takes the flag back.
    at_recorded_end_ = true;
}

int mox_macro_data::get_status(char* out, size_t size) const {
    if (out && size) utf8_copy_bounded(out, status, size);
    return status[0] ? 1 : 0;
}

int mox_macro_data::set_status(const char* text) {
    if (!text) text = "";
    // Null counts as the empty text, so it clears a status that was set.
    if (strcasecmp(text, status) == 0) return 0;
    utf8_copy_bounded(status, text, sizeof status);
    return 1;
}

mox_file* mox_macro_data::document_or_null() const {
    // The program's document stands in only when none is set here; a set document that is closed
    // or has no layers gives null, not the other one.
    mox_file* doc = document ? document : g_core.document;
    return doc && doc->is_open && doc->has_layers() ? doc : nullptr;
}

// Takes the document size, colours and opacity as they are at the call, so a refreshed move record
// carries the latest ones. Both sizes are 0 without a usable document.
void mox_macro_data::fill_header(macro_record* record) const {
    record->set_u8(macro_at::kind, record->kind());
    if (const mox_file* doc = document_or_null()) {
        record->set_i16(macro_at::doc_width, static_cast<int16_t>(doc->width()));
        record->set_i16(macro_at::doc_height, static_cast<int16_t>(doc->height()));
    } else {
        record->set_i16(macro_at::doc_width, 0);
        record->set_i16(macro_at::doc_height, 0);
    }
    record->set_u32(macro_at::fore_colour, g_params.fore_colour.colour);
    record->set_u32(macro_at::back_colour, g_params.back_colour.colour);
    record->set_f32(macro_at::opacity, g_params.opacity);
}

macro_record* mox_macro_data::new_record(int kind, int sub_kind) {
    if (!is_recording() || count < 0 || count >= MACRO_MAX_RECORDS) return nullptr;
    // The count is not raised here, so two calls without count_in between them hand out the same
    // slot, wiped again.
    macro_record* record = &records[count];
    // truncate_at_position lowers the count without wiping, so this slot may still hold an old
    // record.
    record->clear();
    record->set_u8(macro_at::kind, static_cast<uint8_t>(kind));
    record->set_u8(macro_at::sub_kind, static_cast<uint8_t>(sub_kind));
    fill_header(record);
    return record;
}

macro_record* mox_macro_data::update_pen_move(int kind, int sub_kind, int32_t x, int32_t y) {
    // The position can equal count during playback, where no held record lies; index 0 is refused
    // as well.
    if (!is_recording() || sub_kind != MACRO_PEN_MOVE || position <= 0 || position >= count) return nullptr;
    macro_record* record = &records[position];
    if (record->kind() != kind || record->sub_kind() != MACRO_PEN_MOVE || record->i32(macro_at::x) != x ||
        record->i32(macro_at::y) != y)
        return nullptr;
    fill_header(record);
    return record;
}

// From a count of 5, the record in slot 5 becomes the current one and the count 6. A full store
// stays as it is.
void mox_macro_data::count_in() {
    if (count >= MACRO_MAX_RECORDS) return;
    count++;
    position = count - 1;
    drop_player();
    at_recorded_end_ = true;
}

// Macro files: the current ".mxm" layout (magic, count, position, 208-byte records) and the
// older one (212-byte records with another numbering of kinds), converted on reading.
#include "macro_records/mox_macro_data.h"
#include "paint/pen/pen_table.h"
#include "platform/system/win_file.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// Loads and saves macro files, turning records of the older layout into current ones on the way
// in. Loading reads two bytes of magic and picks one of two readers; both fill a caller's slot
// array and return null on success or the reason for refusal. A file accepted to its last record
// then replaces what the store held. Saving writes the current layout alone, through a
// replacing_file that must be committed before the store takes the new name.
bool read_u16(FILE* file, uint16_t* out) {
    uint8_t b[2];
    if (std::fread(b, 1, 2, file) != 2) return false;
    *out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

// A short read returns false and leaves *out as it was. Each byte is widened to unsigned before
// the shift, so a top byte of 0x80 or more does not shift into an int's sign bit.
bool read_i32(FILE* file, int32_t* out) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    *out = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool write_bytes(FILE* file, const void* data, size_t size) { return std::fwrite(data, 1, size, file) == size; }

bool write_i32(FILE* file, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return write_bytes(file, b, 4);
}

int32_t old_i32(const uint8_t* old, int at) {
    return static_cast<int32_t>(uint32_t(old[at]) | uint32_t(old[at + 1]) << 8 | uint32_t(old[at + 2]) << 16 |
                                uint32_t(old[at + 3]) << 24);
}

// The key of the first textured-tip pen of a tip kind; -1 for none.
int32_t key_of_tip_type(int32_t tip_type) {
    const pen_table_row* row = pen_table_find_tip_type(tip_type);
    return row ? row->key : -1;
}

// Clearing first matters because the slot may still hold the header of a record that was refused
// before this one. The old kind is copied too, and each successful conversion then overwrites it.
void copy_old_header(const uint8_t* old, macro_record* out) {
    out->clear();
    std::memcpy(out->bytes + macro_at::kind, old + macro_at::kind, 6);                // kind, sub-kind, width, height
    std::memcpy(out->bytes + macro_at::fore_colour, old + macro_at::fore_colour, 12); // colours, opacity
}

// Old kinds 1-4: pen, numbered pen, tip-set eraser, clone points.
int convert_old_pen(const uint8_t* old, int old_kind, macro_record* out) {
    int32_t key = -1;
    uint8_t kind = MACRO_KIND_ENGINE;
    int32_t erasing = 0;
    switch (old_kind) {
    case 1: key = key_of_tip_type(old_i32(old, 44)); break;
    case 2: key = old_i32(old, 44) + 20; break;
    case 3:
        key = key_of_tip_type(old_i32(old, 44));
        kind = MACRO_KIND_RUB;
        erasing = 1;
        break;
    default:
        key = PEN_KEY_CLONE;
        kind = MACRO_KIND_CLONE;
        break;
    }
    if (key == -1) return 0;
    out->set_u8(macro_at::kind, kind);
    // For clone points the two values after x and y land on source_x and source_y.
    std::memcpy(out->bytes + macro_at::x, old + macro_at::x, 24); // x, y, two zeros, pressure, has-pressure
    out->set_i32(macro_at::pen_key, key);
    out->set_i32(macro_at::erasing, erasing);
    // The old layout keeps the tip or pen number at 44, the size as an integer at 48 and the
    // texture at 52; they move to 52, 60 and 64, and the size becomes a float. Event index and
    // count, now at 44 and 48, stay zero.
    out->set_f32(macro_at::size, static_cast<float>(old_i32(old, 48)));
    out->set_i32(macro_at::texture, old_i32(old, 52));
    return 1;
}

// Old kind 7: a shape drawn with a tip-set pen.
int convert_old_draw(const uint8_t* old, macro_record* out) {
    const int32_t key = key_of_tip_type(old_i32(old, macro_at::draw_pen_key));
    if (key == -1) return 0;
    out->set_u8(macro_at::kind, MACRO_KIND_DRAW);
    // 176 bytes: 43 x values, 43 y values and the point count sit at the same offsets in both
    // layouts. The pen key that follows is the one field that needs translating.
    std::memcpy(out->bytes + macro_at::draw_xs, old + macro_at::draw_xs, macro_at::draw_pen_key - macro_at::draw_xs);
    out->set_i32(macro_at::draw_pen_key, key);
    std::memcpy(out->bytes + macro_at::draw_width, old + macro_at::draw_width, 8);
    return 1;
}

} // namespace

int macro_convert_old_record(const uint8_t* old, macro_record* out) {
    copy_old_header(old, out);
    const int old_kind = old[macro_at::kind];
    if (old_kind >= 1 && old_kind <= 4) return convert_old_pen(old, old_kind, out);
    if (old_kind == 7) return convert_old_draw(old, out);
    // These two kinds are dropped: 0 tells the reader to keep the slot for the next record.
    if (old_kind == 5 || old_kind == 9) return 0;
    // Kinds not matched below keep their number, for instance 0 or 17. Old 11 becomes 10 and old
    // 16 becomes 15.
    int kind = old_kind;
    if (old_kind == 6)
        kind = MACRO_KIND_FILL;
    else if (old_kind == 8)
        kind = MACRO_KIND_FONT;
    else if (old_kind == 10)
        kind = MACRO_KIND_EFFECT;
    else if (old_kind >= 11 && old_kind <= 16)
        kind = old_kind - 1; // adjust .. shade
    out->set_u8(macro_at::kind, static_cast<uint8_t>(kind));
    // The old record's last four bytes have no place in the new one.
    std::memcpy(out->bytes + macro_at::payload, old + macro_at::payload, MACRO_RECORD_SIZE - macro_at::payload);
    return 1;
}

// slots must have room for MACRO_MAX_RECORDS. *count stays 0 unless every declared record was
// read. The stored position is read just to step over it; load starts at position 0.
const char* macro_read_records(FILE* file, macro_record* slots, int32_t* count) {
    int32_t declared = 0, stored_position = 0;
    *count = 0;
    if (!read_i32(file, &declared) || !read_i32(file, &stored_position)) return "the file ends inside its header";
    if (declared < 0) return "the record count is negative";
    if (declared > MACRO_MAX_RECORDS) return "the macro holds more than 50000 records";
    for (int32_t i = 0; i < declared; i++)
        if (std::fread(slots[i].bytes, 1, MACRO_RECORD_SIZE, file) != MACRO_RECORD_SIZE)
            return "the file ends inside its records";
    *count = declared;
    return nullptr;
}

const char* macro_read_old_records(FILE* file, macro_record* slots, int32_t* count) {
    int32_t declared = 0, stored_position = 0;
    *count = 0;
    if (!read_i32(file, &declared) || !read_i32(file, &stored_position)) return "the file ends inside its header";
    if (declared < 0) return "the record count is negative";
    if (declared > MACRO_MAX_OLD_RECORDS) return "the macro holds more than 15000 records";
    uint8_t old[MACRO_OLD_RECORD_SIZE];
    // One old record gives at most one new one, so converted never passes i: with 3 read and the
    // second dropped, the third lands in slots[1] and the count is 2.
    int32_t converted = 0;
    for (int32_t i = 0; i < declared; i++) {
        if (std::fread(old, 1, sizeof old, file) != sizeof old) return "the file ends inside its records";
        // Records that have no counterpart (or whose pen no longer exists) take no slot.
        if (converted < MACRO_MAX_RECORDS && macro_convert_old_record(old, &slots[converted])) converted++;
    }
    *count = converted;
    return nullptr;
}

int mox_macro_data::load(const char* path) {
    error_ = "";
    if (!usable()) {
        error_ = "no memory for the macro";
        return 0;
    }
    FILE* file = path && path[0] ? crt_fopen(path, "rb") : nullptr;
    if (!file) {
        error_ = "the file cannot be opened";
        return 0;
    }
    // The file is read into slots of its own, so that a refused file leaves the open macro
    // as it was.
    std::unique_ptr<macro_record[]> slots(new (std::nothrow) macro_record[MACRO_MAX_RECORDS]);
    int32_t loaded = 0;
    const char* why = nullptr;
    uint16_t magic = 0;
    if (!slots)
        why = "no memory for the macro";
    else if (!read_u16(file, &magic))
        why = "the file ends inside its header";
    else if (magic == MACRO_MAGIC)
        why = macro_read_records(file, slots.get(), &loaded);
    else if (magic == MACRO_MAGIC_OLD)
        why = macro_read_old_records(file, slots.get(), &loaded);
    else
        why = "the file is not a macro";
    std::fclose(file);
    if (why) {
        error_ = why;
        return 0;
    }
    clear();
    std::memcpy(records, slots.get(), sizeof(macro_record) * size_t(loaded));
    count = loaded;
    valid = 1;
    set_name(path);
    position = 0;
    if (count > 0) drop_player();
    return 1;
}

int mox_macro_data::save(const char* path) {
    error_ = "";
    if (!usable() || !path || !path[0]) {
        error_ = "no file name";
        return 0;
    }
    replacing_file target;
    FILE* file = target.open(path);
    if (!file) {
        error_ = "the file cannot be created";
        return 0;
    }
    // An out-of-range count is clamped so that the header and the loop agree and the file stays
    // within what macro_read_records accepts. Three records give 2 + 4 + 4 + 3 * 208 = 634 bytes.
    const int32_t n = count < 0 ? 0 : count > MACRO_MAX_RECORDS ? MACRO_MAX_RECORDS : count;
    const uint8_t magic[2] = {uint8_t(MACRO_MAGIC & 0xFF), uint8_t(MACRO_MAGIC >> 8)};
    bool ok = write_bytes(file, magic, 2) && write_i32(file, n) && write_i32(file, position);
    for (int32_t i = 0; ok && i < n; i++) ok = write_bytes(file, records[i].bytes, MACRO_RECORD_SIZE);
    // commit can fail after all writes succeeded, so it shares the failure path; the store does
    // not take the new name then.
    if (!ok || !target.commit()) {
        target.abandon();
        error_ = "the file cannot be written";
        return 0;
    }
    set_name(path);
    return 1;
}

// Layer records and the layer list.
#include "document/layers/layer_record.h"

#include "image/codecs/codec_io.h"
#include "platform/utf8_text.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Manages the memory and stored form of single layers and chains them into a singly linked stack.
// A new record starts zeroed, without bitmap, picture, name or successor, until its maker fills it
// in. A record owns its bitmap, and a maker that fails leaves a bitmap passed to it with the
// caller. One reader serves the three stored forms and follows the writer's field order. List
// calls that may change the head return it, so the caller must store the result.
layer_record* new_record() {
    void* block = mem_alloc_counted(sizeof(layer_record));
    return block ? new (block) layer_record{} : nullptr;
}

// Opacities from a file: anything outside 0..1 is brought into it (not a number: opaque).
float stored_opacity(float value) {
    // NaN has to be caught first: both comparisons below are false for it, so it would pass
    // through unchanged. 1.7 becomes 1 and -0.2 becomes 0.
    if (std::isnan(value)) return 1.0f;
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// Reads the fields in the order layer_record_write puts them: visible, opacity, name, bitmap. The
// switches must match the stored form, since a field wrongly expected or skipped shifts the bytes
// that follow. After a failure the file position stays wherever reading stopped.
layer_record* read_record(FILE* file, bool with_opacity, bool with_name, LONG width, LONG height) {
    if (!file) return nullptr;
    int32_t visible;
    if (!io_read_le32s(file, &visible)) return nullptr;
    float opacity = 1.0f;
    if (with_opacity) {
        uint32_t bits;
        if (!io_read_le32(file, &bits)) return nullptr;
        // The opacity is stored as a 32-bit pattern: the little-endian read settles the byte
        // order, and the copy turns the bits into a float without a numeric conversion.
        std::memcpy(&opacity, &bits, sizeof opacity);
        opacity = stored_opacity(opacity);
    }
    char raw[LAYER_NAME_SIZE] = {};
    if (with_name && !io_read_bytes(file, raw, sizeof raw)) return nullptr;
    layer_bitmap* bitmap = layer_bitmap_read(file, width, height);
    if (!bitmap) return nullptr;
    layer_record* record = layer_record_create(bitmap, visible, opacity);
    // A failed creation takes no ownership, so the bitmap just read has to be freed here.
    if (!record) {
        layer_bitmap_free(bitmap);
        return nullptr;
    }
    // A name without its terminator is cut to the field; a name written on Windows that is
    // not UTF-8 is converted.
    if (with_name) utf8_from_legacy(record->name, sizeof record->name, raw, sizeof raw);
    return record;
}

} // namespace

layer_record* layer_record_create(layer_bitmap* bitmap, LONG visible, float opacity) {
    if (!bitmap) return nullptr;
    layer_record* record = new_record();
    if (!record) return nullptr;
    record->visible = visible;
    record->opacity = opacity;
    record->bitmap = bitmap;
    return record;
}

layer_record* layer_record_clone(const layer_record* source, bool with_bitmap) {
    if (!source) return nullptr;
    layer_record* copy = new_record();
    if (!copy) return nullptr;
    copy->visible = source->visible;
    copy->opacity = source->opacity;
    std::memcpy(copy->name, source->name, sizeof copy->name);
    // Forces a terminator even when the source field is filled to its last byte.
    copy->name[LAYER_NAME_SIZE - 1] = 0;
    if (with_bitmap && source->bitmap) {
        copy->bitmap = layer_bitmap_clone(source->bitmap);
        if (!copy->bitmap) {
            mem_free_counted(copy);
            return nullptr;
        }
    }
    return copy;
}

layer_record* layer_record_share(const layer_record* source) {
    // A null source gives a null copy, which also keeps the next line from reading through it.
    layer_record* copy = layer_record_clone(source, false);
    if (copy) copy->bitmap = layer_bitmap_share(source->bitmap);
    return copy;
}

void layer_record_swap_attributes(layer_record* a, layer_record* b) {
    if (!a || !b) return;
    std::swap(a->visible, b->visible);
    std::swap(a->opacity, b->opacity);
    char name[LAYER_NAME_SIZE];
    std::memcpy(name, a->name, sizeof name);
    std::memcpy(a->name, b->name, sizeof name);
    std::memcpy(b->name, name, sizeof name);
}

void layer_record_swap(layer_record* a, layer_record* b) {
    if (!a || !b) return;
    layer_record_swap_attributes(a, b);
    std::swap(a->bitmap, b->bitmap);
}

// Frees what the record owns but not the records behind it: unlink it first or save its next
// pointer, as layer_list_free does.
void layer_record_free(layer_record* record) {
    if (!record) return;
    dib_free(record->panel_image);
    layer_bitmap_free(record->bitmap);
    mem_free_counted(record);
}

void layer_record_set_name(layer_record* record, const char* name) {
    if (record) utf8_copy_bounded(record->name, name, sizeof record->name);
}

layer_record* layer_record_read_v1(FILE* file, LONG width, LONG height) {
    return read_record(file, false, false, width, height);
}

layer_record* layer_record_read_v2(FILE* file, LONG width, LONG height) {
    return read_record(file, true, false, width, height);
}

layer_record* layer_record_read_v3(FILE* file, LONG width, LONG height) {
    return read_record(file, true, true, width, height);
}

// With a name the output fits layer_record_read_v3, without one layer_record_read_v2. A failure
// part way leaves the bytes already written in the file.
int layer_record_write(const layer_record* record, FILE* file, bool with_name) {
    if (!record || !record->bitmap || !file) return 0;
    uint32_t opacity_bits;
    std::memcpy(&opacity_bits, &record->opacity, sizeof opacity_bits);
    if (!io_write_le32(file, static_cast<uint32_t>(record->visible)) || !io_write_le32(file, opacity_bits)) return 0;
    if (with_name) {
        // The name and zero padding: nothing of memory beyond the name reaches the file.
        char field[LAYER_NAME_SIZE] = {};
        // At most 64 bytes are taken, so the 65th stays zero and the stored name is terminated.
        std::memcpy(field, record->name, ::strnlen(record->name, LAYER_NAME_SIZE - 1));
        if (!io_write_bytes(file, field, sizeof field)) return 0;
    }
    return layer_bitmap_write(record->bitmap, file);
}

// ---- lists ----------------------------------------------------------------------------------

namespace {

// Appends at the tail to keep the order. An empty list gives null with *complete true, a failure
// on the first record gives null with *complete false, so the head alone does not tell the two
// apart.
template <typename Copy> layer_record* copy_list(const layer_record* list, bool* complete, Copy copy_record) {
    layer_record* head = nullptr;
    layer_record* tail = nullptr;
    bool all = true;
    for (const layer_record* r = list; r; r = r->next) {
        layer_record* copy = copy_record(r);
        if (!copy) {
            all = false;
            break;
        }
        (tail ? tail->next : head) = copy;
        tail = copy;
    }
    if (complete) *complete = all;
    return head;
}

} // namespace

layer_record* layer_list_clone(const layer_record* list, bool with_bitmaps, bool* complete) {
    return copy_list(list, complete, [&](const layer_record* r) { return layer_record_clone(r, with_bitmaps); });
}

layer_record* layer_list_share(const layer_record* list, bool* complete) {
    return copy_list(list, complete, layer_record_share);
}

int layer_list_swap_attributes(layer_record* a, layer_record* b) {
    // Compared before anything is exchanged, so a mismatch leaves both lists untouched.
    if (layer_list_length(a) != layer_list_length(b)) return 0;
    for (; a && b; a = a->next, b = b->next) layer_record_swap_attributes(a, b);
    return 1;
}

void layer_list_free(layer_record* list) {
    while (list) {
        layer_record* next = list->next;
        layer_record_free(list);
        list = next;
    }
}

int layer_list_length(const layer_record* list) {
    int n = 0;
    for (; list; list = list->next) n++;
    return n;
}

layer_record* layer_list_at(layer_record* list, int index) {
    if (index < 0) return nullptr;
    for (; list && index > 0; index--) list = list->next;
    return list;
}

const layer_record* layer_list_at(const layer_record* list, int index) {
    return layer_list_at(const_cast<layer_record*>(list), index);
}

layer_record* layer_list_insert(int position, layer_record* list, layer_record* record) {
    if (!record) return list;
    if (!list) {
        record->next = nullptr;
        return record;
    }
    if (position == 0) {
        record->next = list;
        return record;
    }
    // With A, B, C and position 2 the walk stops at B, and the record lands between B and C at
    // index 2.
    layer_record* before = list;
    // -1 or a position at or past the end appends.
    for (int i = 1; before->next && (position < 0 || i < position); i++) before = before->next;
    record->next = before->next;
    before->next = record;
    return list;
}

layer_record* layer_list_remove(int index, layer_record* list) {
    if (!list || index < 0) return list;
    if (index == 0) {
        layer_record* next = list->next;
        layer_record_free(list);
        return next;
    }
    // The links run one way, so removal needs the predecessor. With three records and index 3 that
    // is the last one, whose next is null, and the list comes back unchanged.
    layer_record* before = layer_list_at(list, index - 1);
    if (!before || !before->next) return list;
    layer_record* gone = before->next;
    before->next = gone->next;
    layer_record_free(gone);
    return list;
}

namespace {

// Replaces every bitmap by what make gives for it, all or nothing: when one cannot be made the
// new ones are freed and every layer keeps its old bitmap, so the layers never end up with
// different sizes.
template <typename Make> int replace_all_bitmaps(layer_record* list, Make make) {
    const int n = layer_list_length(list);
    // An empty list still asks for one slot, so that null can be taken as lack of memory.
    layer_bitmap** made = static_cast<layer_bitmap**>(mem_alloc_counted(sizeof(layer_bitmap*) * (n ? n : 1)));
    if (!made) return 0;
    int i = 0;
    bool ok = true;
    for (layer_record* r = list; r && ok; r = r->next, i++) ok = (made[i] = make(r->bitmap)) != nullptr;
    if (ok) {
        i = 0;
        for (layer_record* r = list; r; r = r->next, i++) {
            layer_bitmap_free(r->bitmap);
            r->bitmap = made[i];
        }
    } else {
        // The loop's i++ also ran after the failure, so i is one past the slot that failed: when
        // the third layer fails, i is 3 and the range covers two new bitmaps and the null in slot
        // 2.
        for (int k = 0; k < i; k++) layer_bitmap_free(made[k]);
    }
    mem_free_counted(made);
    return ok ? 1 : 0;
}

} // namespace

int layer_list_resize(layer_record* list, LONG width, LONG height) {
    return replace_all_bitmaps(list, [&](const layer_bitmap* b) { return layer_bitmap_resize(b, width, height, true); });
}

int layer_list_crop(layer_record* list, LONG x, LONG y, LONG width, LONG height) {
    // The bitmap call takes the size before the corner, the reverse of this function's order.
    return replace_all_bitmaps(list, [&](const layer_bitmap* b) { return layer_bitmap_crop(b, width, height, x, y); });
}

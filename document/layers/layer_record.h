#pragma once
#include "document/layers/layer_bitmap.h"

#include <cstdio>

// One layer of the document's stack and the singly linked list of them. Index 0 is the head of
// the list and the bottom layer; `next` is the layer above.

constexpr int LAYER_NAME_SIZE = 65; // 64 bytes of name and a terminator
constexpr int DOCUMENT_MAX_LAYERS = 20;

struct layer_record {
    LONG visible;
    float opacity;              // 0..1
    dib* panel_image;           // the layer panel's cached picture (owned), null when none
    char name[LAYER_NAME_SIZE]; // empty: the layer is to receive a default name
    layer_bitmap* bitmap;       // owned
    layer_record* next;
};

// A new record owning the bitmap; null for a null bitmap or no memory (the bitmap stays the
// caller's then).
layer_record* layer_record_create(layer_bitmap* bitmap, LONG visible, float opacity);
// Visible, opacity and name copied, and a copy of the bitmap when asked; not linked. Null when
// memory runs out (nothing is left half-made).
layer_record* layer_record_clone(const layer_record* record, bool with_bitmap);
// Visible, opacity and name copied, the same bitmap shared (layer_bitmap_share): what undo
// steps keep of a layer. Null when memory runs out.
layer_record* layer_record_share(const layer_record* record);
void layer_record_swap_attributes(layer_record* a, layer_record* b);
// Exchanges visible, opacity, name and bitmap; the panel pictures stay where they are.
void layer_record_swap(layer_record* a, layer_record* b);
void layer_record_free(layer_record* record);
// Copies at most 64 bytes of the name (whole UTF-8 characters), zero-padding the field.
void layer_record_set_name(layer_record* record, const char* name);

// The three stored forms of a layer record: v1 visible flag and bitmap; v2 also the opacity;
// v3 also the 65-byte name field. With a positive expected size, a bitmap of another size is
// refused. Null on any failure, with nothing kept.
layer_record* layer_record_read_v1(FILE* file, LONG expected_width = 0, LONG expected_height = 0);
layer_record* layer_record_read_v2(FILE* file, LONG expected_width = 0, LONG expected_height = 0);
layer_record* layer_record_read_v3(FILE* file, LONG expected_width = 0, LONG expected_height = 0);
// Writes visible, opacity, the name field when asked, and the bitmap record; 0 on a failed
// write or a record without bitmap.
int layer_record_write(const layer_record* record, FILE* file, bool with_name);

// Lists.
// A copy of the list record by record; when memory runs out it returns the part copied so far
// and, when asked, reports through *complete whether every record was copied.
layer_record* layer_list_clone(const layer_record* list, bool with_bitmaps, bool* complete = nullptr);
// A copy of the list record by record, each record sharing its bitmap; when memory runs out
// it returns the part copied so far and, when asked, reports through *complete.
layer_record* layer_list_share(const layer_record* list, bool* complete = nullptr);
// Exchanges visible, opacity and name index by index; 0 when the lengths differ.
int layer_list_swap_attributes(layer_record* a, layer_record* b);
void layer_list_free(layer_record* list);
int layer_list_length(const layer_record* list);
layer_record* layer_list_at(layer_record* list, int index);
const layer_record* layer_list_at(const layer_record* list, int index);
// Links the record so that it gets that index (0: the head; -1 or past the end: appended);
// returns the new head.
layer_record* layer_list_insert(int position, layer_record* list, layer_record* record);
// Unlinks and frees the record at index; returns the new head. An index out of range, negative
// or past the end, returns the list as it is.
layer_record* layer_list_remove(int index, layer_record* list);
// Every bitmap stretched to the size with smoothing, or cut to the area. All or nothing: when
// one layer cannot be made every layer keeps its bitmap and the result is 0, so the layers of
// a list never differ in size.
int layer_list_resize(layer_record* list, LONG width, LONG height);
int layer_list_crop(layer_record* list, LONG x, LONG y, LONG width, LONG height);

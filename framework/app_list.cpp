/*
 * Implements a linked list of element copies and two text splitters that work in fixed-size char
 * arrays. The list allocates a node and its data as two separate counted blocks, so both are freed
 * wherever a node goes. The splitters send their pieces through copy_cut, which shortens what is
 * too long instead of rejecting it. Their results stay in the object until the next split or set
 * overwrites them.
 */
#include "framework/app_list.h"

#include "image/dib_core.h"
#include "platform/utf8_text.h"

#include <cstring>

app_queue::app_queue(int size) : element_size(size > 0 ? size : 0) {}

app_queue::~app_queue() {
    while (head) {
        node* next = head->next;
        mem_free_counted(head->data);
        mem_free_counted(head);
        head = next;
    }
}

int app_queue::append_copy(const void* element) {
    if (!element) return 0;
    auto* added = static_cast<node*>(mem_alloc_counted(sizeof(node)));
    if (!added) return 0;
    // A zero-size element still gets one byte, so a null pointer here can only mean that the
    // allocation failed.
    added->data = mem_alloc_counted(static_cast<size_t>(element_size ? element_size : 1));
    if (!added->data) {
        mem_free_counted(added);
        return 0;
    }
    std::memcpy(added->data, element, static_cast<size_t>(element_size));
    added->next = nullptr;
    // Following the address of the link rather than the node lets an empty list take the same
    // path: the loop ends at once on head itself.
    node** tail = &head;
    while (*tail) tail = &(*tail)->next;
    *tail = added;
    return 1;
}

int app_queue::count() const {
    int n = 0;
    for (node* p = head; p; p = p->next) ++n;
    return n;
}

// The pointer leads into the list's own block, so it dies with remove_at() of that element or with
// the list.
void* app_queue::get_at(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    node* p = head;
    while (index-- > 0) p = p->next;
    return p->data;
}

int app_queue::remove_at(int index) {
    if (index < 0 || index >= count()) return 0;
    node** link = &head;
    while (index-- > 0) link = &(*link)->next;
    node* gone = *link;
    *link = gone->next;
    mem_free_counted(gone->data);
    mem_free_counted(gone);
    return 1;
}

namespace {
// Whole characters only: a cut never leaves half of a UTF-8 sequence behind.
void copy_cut(char* dst, size_t size, const char* src, size_t length) {
    // One byte of size is kept for the terminating zero, so size must be at least 1.
    length = utf8_fit_length(src, length, size - 1);
    std::memcpy(dst, src, length);
    dst[length] = 0;
}
} // namespace

app_para::app_para() : app_para(",") {}

app_para::app_para(const char* separator_text) {
    std::memset(separator, 0, sizeof separator);
    std::memset(field, 0, sizeof field);
    // Only a null separator falls back to the comma; an empty one is kept.
    const char* s = separator_text ? separator_text : ",";
    copy_cut(separator, sizeof separator, s, std::strlen(s));
}

app_para::~app_para() {
    std::memset(field, 0, sizeof field);
    std::memset(separator, 0, sizeof separator);
    separator[0] = ',';
}

void app_para::split(const char* text) {
    count = 0;
    std::memset(field, 0, sizeof field);
    if (!text) return;
    size_t separator_length = std::strlen(separator);
    const char* rest = text;
    // Text after the tenth field is dropped. With "," the text "a,,b" gives two fields, "a" and
    // "b": the empty piece between the commas has length 0 and does not advance count.
    while (*rest && count < 10) {
        // An empty separator never matches: the whole text is one field.
        const char* found = separator_length ? std::strstr(rest, separator) : nullptr;
        size_t length = found ? static_cast<size_t>(found - rest) : std::strlen(rest);
        if (length > 0) copy_cut(field[count++], sizeof field[0], rest, length);
        if (!found) break;
        rest = found + separator_length;
    }
}

app_filename::app_filename() { set(nullptr); }
app_filename::app_filename(const char* p) { set(p); }
app_filename::~app_filename() = default;

void app_filename::set(const char* p) {
    std::memset(path, 0, sizeof path);
    std::memset(folder, 0, sizeof folder);
    std::memset(name_ext, 0, sizeof name_ext);
    std::memset(name, 0, sizeof name);
    std::memset(ext, 0, sizeof ext);
    std::memset(path_as_name, 0, sizeof path_as_name);
    if (!p) return;
    copy_cut(path, sizeof path, p, std::strlen(p));
    split();
}

// Relies on set() having zeroed the parts, since a part not written here keeps its old content.
// "C:\art\cat.v2.png" gives folder "C:\art\", name_ext "cat.v2.png", name "cat.v2", ext "png" and
// path_as_name "C--art-cat.v2.png".
void app_filename::split() {
    size_t length = std::strlen(path);
    if (length == 0) return;
    // Testing before the decrement visits index 0 and still stops before the unsigned counter
    // wraps.
    for (size_t i = length; i-- > 0;) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
            copy_cut(folder, sizeof folder, path, i + 1);
            copy_cut(name_ext, sizeof name_ext, path + i + 1, length - i - 1);
            break;
        }
    }
    if (!name_ext[0]) copy_cut(name_ext, sizeof name_ext, path, length);
    copy_cut(name, sizeof name, name_ext, std::strlen(name_ext));
    if (char* dot = std::strrchr(name, '.')) {
        copy_cut(ext, sizeof ext, dot + 1, std::strlen(dot + 1));
        *dot = 0;
    }
    copy_cut(path_as_name, sizeof path_as_name, path, length);
    for (char* c = path_as_name; *c; ++c)
        if (std::strchr("\"*/:<>?\\|", *c)) *c = '-';
}

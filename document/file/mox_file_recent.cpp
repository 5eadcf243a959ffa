// The recent documents: order, menu labels and reopening.
#include "document/file/mox_file_recent.h"

#include "document/document_shell.h"
#include "document/mox_file.h"
#include "framework/menu/app_menu.h"
#include "framework/system/app_system.h"
#include "platform/text_format.h"
#include "platform/utf8_text.h"

#include <cstring>

namespace {

// Labels longer than this many characters fall back to shorter forms.
constexpr size_t label_limit = 20;

// Same length and the same bytes but for ASCII letter case. Paths that differ only in the case of
// other letters count as different.
bool same_path(const char* a, const char* b) {
    const size_t length = std::strlen(a);
    if (length != std::strlen(b)) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Characters (not bytes) of a UTF-8 text.
size_t characters(const char* text) {
    size_t n = 0;
    for (; *text; ++text)
        if ((static_cast<unsigned char>(*text) & 0xC0) != 0x80) ++n;
    return n;
}

// Bytes of the first n whole characters.
size_t leading_bytes(const char* text, size_t n) {
    size_t i = 0;
    while (text[i] && n > 0) {
        ++i;
        while ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return i;
}

// The text shown for a path (before its slot number).
void path_text(const char* path, char* out, size_t size) {
    out[0] = 0;
    if (characters(path) <= 1) {
        utf8_copy_bounded(out, path, size);
        return;
    }
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    char head[16] = {};
    std::memcpy(head, path, leading_bytes(path, 2));
    char text[DOC_RECENT_PATH + 16];
    text_format(text, sizeof text, "%s...%s", {head, name});
    if (characters(text) <= label_limit) {
        utf8_copy_bounded(out, text, size);
        return;
    }
    if (characters(name) <= label_limit) {
        utf8_copy_bounded(out, name, size);
        return;
    }
    utf8_copy_bounded(text, name, sizeof text);
    char* dot = std::strrchr(text, '.');
    if (dot) *dot = 0;
    if (characters(text) <= label_limit) {
        utf8_copy_bounded(out, text, size);
        return;
    }
    doc_config_text(size, out, "file", "dname_long");
}

// The list with every path and label terminated within its field.
doc_recent_list recent() {
    const doc_recent_list list = doc_recent();
    if (list.entries)
        for (int i = 0; i < DOC_RECENT_ENTRIES; ++i) {
            list.entries[i][DOC_RECENT_PATH - 1] = 0;
            list.entries[i][DOC_RECENT_ENTRY - 1] = 0;
        }
    return list;
}

} // namespace

void mox_file_recent::add(const char* new_path) {
    if (!enabled || !new_path || !new_path[0]) return;
    const doc_recent_list list = recent();
    if (!list.count) return;
    // The path may be one of the entries themselves: take it aside before the entries move.
    char copy[DOC_RECENT_PATH];
    utf8_copy_bounded(copy, new_path, sizeof copy);
    int count = *list.count < 0 ? 0 : (*list.count > DOC_RECENT_ENTRIES ? DOC_RECENT_ENTRIES : *list.count);
    int last = count < DOC_RECENT_ENTRIES ? count : DOC_RECENT_ENTRIES - 1;
    for (int j = 0; j < count; ++j) {
        if (same_path(list.entries[j], copy)) {
            last = j;
            break;
        }
    }
    if (last == count) ++count;
    for (int i = last; i > 0; --i) std::memcpy(list.entries[i], list.entries[i - 1], DOC_RECENT_ENTRY);
    std::memset(list.entries[0], 0, DOC_RECENT_PATH);
    std::memcpy(list.entries[0], copy, sizeof copy);
    *list.count = count;
    build_labels();
}

void mox_file_recent::build_labels() {
    const doc_recent_list list = recent();
    if (!list.count) return;
    const int used = count();
    for (int i = 0; i < DOC_RECENT_ENTRIES; ++i) {
        char* label = list.entries[i] + DOC_RECENT_PATH;
        std::memset(label, 0, DOC_RECENT_LABEL);
        char text[DOC_RECENT_LABEL] = {};
        if (i >= used) {
            doc_config_text(sizeof text, text, "file", "dname_null");
        } else {
            char entry[DOC_RECENT_PATH];
            utf8_copy_bounded(entry, list.entries[i], sizeof entry);
            path_text(entry, text, sizeof text);
        }
        text_format(label, DOC_RECENT_LABEL, "%d.%s", {i + 1, text});
    }
}

int mox_file_recent::open_entry(int slot) {
    if (slot < 0 || slot >= count() || !owner_) return 0;
    // The open puts the entry at the head of the list, moving the entries under it.
    char entry[DOC_RECENT_PATH];
    utf8_copy_bounded(entry, path(slot), sizeof entry);
    if (!entry[0] || !file_exists(entry)) return 0;
    return owner_->open(entry);
}

void mox_file_recent::fill_menu(app_menu* menu, int first_id) const {
    if (!menu) return;
    const int used = count();
    for (int i = 0; i < DOC_RECENT_ENTRIES; ++i) {
        menu->set_item_text(first_id + i, label(i));
        menu->set_item_enabled(first_id + i, i < used);
    }
}

int mox_file_recent::count() const {
    const doc_recent_list list = recent();
    if (!list.count) return 0;
    return *list.count < 0 ? 0 : (*list.count > DOC_RECENT_ENTRIES ? DOC_RECENT_ENTRIES : *list.count);
}

const char* mox_file_recent::path(int slot) const {
    const doc_recent_list list = recent();
    if (!list.count || slot < 0 || slot >= count()) return "";
    return list.entries[slot];
}

const char* mox_file_recent::label(int slot) const {
    const doc_recent_list list = recent();
    if (!list.count || slot < 0 || slot >= DOC_RECENT_ENTRIES) return "";
    return list.entries[slot] + DOC_RECENT_PATH;
}

/*
 * Finds a picture by name in an archive of two files sharing one base path: a .zzi index and a
 * .zzd data file. A load reads the index into a local table, picks the entry, then seeks to its
 * offset in the data file and unpacks a dib block or copies raw bytes. Nothing is kept between
 * calls, so each load reads the index again.
 */
#include "image/codecs/pack_archive.h"

#include "image/codecs/codec_io.h"
#include "image/codecs/dib_block.h"
#include "image/dib_core.h"
#include "platform/system/win_file.h"
#include "platform/text_format.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t path_bytes = 512;

FILE* open_part(const char* base_path, const char* pattern) {
    char path[path_bytes];
    // A base path too long for the buffer leaves it empty, which opens nothing.
    text_format(path, sizeof path, pattern, {base_path});
    if (!path[0]) return nullptr;
    return crt_fopen(path, "rb");
}

} // namespace

// `entries` needs room for PACK_MAX_ENTRIES items. An index without entries still returns 1.
int pack_read_index(const char* base_path, pack_entry* entries, int* count) {
    *count = 0;
    if (!base_path) return 0;
    FILE* file = open_part(base_path, "%s.zzi");
    if (!file) return 0;
    // A shorter file leaves the rest of the index zero.
    uint8_t index[PACK_INDEX_BYTES] = {};
    size_t got = std::fread(index, 1, sizeof index, file);
    std::fclose(file);
    if (got < 2 || load_le16(index) != PACK_INDEX_MAGIC) return 0;
    int32_t n = static_cast<int32_t>(load_le32(index + 4));
    // A stored count of 0xFFFFFFFF arrives as -1 and reads as an empty archive.
    if (n < 0) n = 0;
    if (n > PACK_MAX_ENTRIES) n = PACK_MAX_ENTRIES;
    for (int i = 0; i < n; i++) {
        const uint8_t* e = index + 8 + PACK_ENTRY_BYTES * i;
        std::memcpy(entries[i].name, e, PACK_NAME_BYTES);
        entries[i].name[PACK_NAME_BYTES - 1] = 0;
        entries[i].packed = static_cast<int32_t>(load_le32(e + 64));
        entries[i].size = static_cast<int32_t>(load_le32(e + 68));
        entries[i].offset = static_cast<int32_t>(load_le32(e + 72));
    }
    *count = n;
    return 1;
}

void* pack_load_picture(const char* name, const char* base_path, size_t* out_size) {
    if (out_size) *out_size = 0;
    if (!name) return nullptr;
    pack_entry entries[PACK_MAX_ENTRIES];
    int count = 0;
    if (!pack_read_index(base_path, entries, &count)) return nullptr;

    char wanted[PACK_NAME_BYTES];
    size_t length = std::strlen(name);
    if (length >= sizeof wanted) return nullptr; // no stored name is that long
    for (size_t i = 0; i <= length; i++) {
        char c = name[i];
        wanted[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Only the wanted name is lowered, so a stored name with capitals A to Z never matches. Of
    // duplicates the first is taken, even if its size is then refused.
    const pack_entry* entry = nullptr;
    for (int i = 0; i < count && !entry; i++)
        if (std::strcmp(entries[i].name, wanted) == 0) entry = &entries[i];
    if (!entry || entry->size <= 0 || entry->offset < 0) return nullptr;
    // Set before the data is read, so a null result can come with a non-zero size.
    if (out_size) *out_size = static_cast<size_t>(entry->size);

    FILE* file = open_part(base_path, "%s.zzd");
    if (!file) return nullptr;
    void* result = nullptr;
    if (std::fseek(file, entry->offset, SEEK_SET) == 0) {
        // A raw size is checked before memory is taken: 5000 bytes claimed with 3000 left gives
        // null.
        if (entry->packed) {
            result = dib_block_read(file);
        } else if (static_cast<size_t>(entry->size) <= io_bytes_left(file)) {
            void* block = mem_alloc_counted(static_cast<size_t>(entry->size));
            if (block && io_read_bytes(file, block, static_cast<size_t>(entry->size)))
                result = block;
            else
                mem_free_counted(block);
        }
    }
    std::fclose(file);
    return result;
}

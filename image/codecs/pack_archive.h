#pragma once
#include <cstddef>

// Picture archives: many small pictures in two files sharing a base path. The index "<base>.zzi"
// (7608 bytes: 16-bit magic 9733, 2 reserved bytes, a 32-bit entry count of at most 100, then
// 100 entries of 76 bytes: a 64-byte lower-case name, a 32-bit packed flag, size and offset)
// says where each picture's bytes lie in the data file "<base>.zzd". The program only reads
// archives; they come with the installed data.

constexpr int PACK_INDEX_MAGIC = 9733;
constexpr int PACK_MAX_ENTRIES = 100;
constexpr int PACK_NAME_BYTES = 64;
constexpr int PACK_ENTRY_BYTES = 76;
constexpr int PACK_INDEX_BYTES = 8 + PACK_MAX_ENTRIES * PACK_ENTRY_BYTES; // 7608

struct pack_entry {
    char name[PACK_NAME_BYTES]; // always terminated
    int packed;                 // non-zero: a tagged bitmap block; 0: plain bytes
    int size;                   // bytes of data; 0 marks an empty entry
    int offset;                 // position of the data in the data file
};

// Reads the index of an archive: up to PACK_MAX_ENTRIES entries into `entries`, their number
// into *count. 0 when the index cannot be opened or its magic is wrong.
int pack_read_index(const char* base_path, pack_entry* entries, int* count);

// Looks the name up, ignoring case, and reads its data: a new dib for a packed entry, a new
// counted block of the entry's size for a plain one. *out_size (when given) receives the
// entry's size. Null when the archive or the name is missing, the entry is empty, or its data
// cannot be read whole.
void* pack_load_picture(const char* name, const char* base_path, size_t* out_size);

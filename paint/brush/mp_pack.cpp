// The brush pack: an index "<base>.zzi" of 200 fixed entries (name, length, offset) and the
// brush files' bytes one after another in "<base>.zzd", names and data masked with one byte.
// Every name, length and offset read from the index is checked against the data file before
// anything is read or allocated.
#include "paint/brush/mp_engine.h"
#include "platform/system/win_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

uint32_t read_u32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void write_u32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The size of an open file, -1 when it cannot be told.
long file_size(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return size;
}

std::string lower(const char* text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

char* mp_pack_find(const char* base, const char* name, int* length) {
    if (length) *length = 0;
    if (!base || !name || !*name) return nullptr;
    unsigned char index[MP_PACK_INDEX_SIZE];
    {
        FILE* f = crt_fopen((std::string(base) + ".zzi").c_str(), "rb");
        if (!f) return nullptr;
        const size_t n = std::fread(index, 1, sizeof index, f);
        std::fclose(f);
        if (n != sizeof index) return nullptr;
    }
    if ((index[0] | (index[1] << 8)) != MP_PACK_MAGIC) return nullptr;
    const int32_t stated = static_cast<int32_t>(read_u32(index + 4));
    const int count = stated < 0 ? 0 : stated > MP_PACK_ENTRIES ? MP_PACK_ENTRIES : stated;
    const std::string wanted = lower(name) + ".myb";

    for (int i = 0; i < count; ++i) {
        const unsigned char* entry = index + 8 + i * MP_PACK_ENTRY_SIZE;
        char entry_name[MP_PACK_NAME_SIZE];
        int n = 0;
        // The name's bytes are masked; its terminator is a plain 0.
        for (; n < MP_PACK_NAME_SIZE && entry[n] != 0; ++n) entry_name[n] = static_cast<char>(entry[n] ^ MP_PACK_MASK);
        if (n < MP_PACK_NAME_SIZE) entry_name[n] = 0;
        if (n == MP_PACK_NAME_SIZE) continue; // no terminator: not a name
        if (wanted != entry_name) continue;

        // The first entry of that name decides.
        const int32_t size = static_cast<int32_t>(read_u32(entry + 64));
        const int32_t offset = static_cast<int32_t>(read_u32(entry + 68));
        if (size <= 0 || size > MP_BRUSH_FILE_MAX || offset < 0) return nullptr;
        FILE* f = crt_fopen((std::string(base) + ".zzd").c_str(), "rb");
        if (!f) return nullptr;
        const long total = file_size(f);
        char* data = nullptr;
        if (total >= 0 && static_cast<long long>(offset) + size <= total && std::fseek(f, offset, SEEK_SET) == 0) {
            data = new (std::nothrow) char[static_cast<size_t>(size)];
            if (data && std::fread(data, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
                delete[] data;
                data = nullptr;
            }
        }
        std::fclose(f);
        if (!data) return nullptr;
        for (int32_t k = 0; k < size; ++k) data[k] = static_cast<char>(data[k] ^ MP_PACK_MASK);
        if (length) *length = size;
        return data;
    }
    return nullptr;
}

int mp_pack_write(const char* base, const mp_pack_file* files, int count) {
    if (!base || count < 0 || count > MP_PACK_ENTRIES || (count > 0 && !files)) return 0;
    std::vector<unsigned char> index(MP_PACK_INDEX_SIZE, 0);
    std::vector<unsigned char> data;
    index[0] = MP_PACK_MAGIC & 0xFF;
    index[1] = MP_PACK_MAGIC >> 8;
    write_u32(&index[4], static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const mp_pack_file& file = files[i];
        if (!file.name || !*file.name || file.length <= 0 || file.length > MP_BRUSH_FILE_MAX || !file.data) return 0;
        const std::string name = lower(file.name);
        if (name.size() >= static_cast<size_t>(MP_PACK_NAME_SIZE)) return 0;
        unsigned char* entry = &index[8 + i * MP_PACK_ENTRY_SIZE];
        for (size_t k = 0; k < name.size(); ++k) entry[k] = static_cast<unsigned char>(name[k] ^ MP_PACK_MASK);
        if (data.size() + static_cast<size_t>(file.length) > 0x7FFFFFFF) return 0;
        write_u32(entry + 64, static_cast<uint32_t>(file.length));
        write_u32(entry + 68, static_cast<uint32_t>(data.size()));
        for (int k = 0; k < file.length; ++k) data.push_back(static_cast<unsigned char>(file.data[k] ^ MP_PACK_MASK));
    }
    // The data first: an index never names data that is not there.
    if (!write_file_replacing((std::string(base) + ".zzd").c_str(), data.data(), data.size())) return 0;
    return write_file_replacing((std::string(base) + ".zzi").c_str(), index.data(), index.size()) ? 1 : 0;
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Field-by-field reading and writing for the codecs: explicit widths, explicit byte order, every
// read checked. Each returns false on a short read or write.

bool io_read_bytes(FILE* file, void* buffer, size_t count);
bool io_read_u8(FILE* file, uint8_t* value);
bool io_read_le16(FILE* file, uint16_t* value);
bool io_read_le32(FILE* file, uint32_t* value);
bool io_read_le32s(FILE* file, int32_t* value);

bool io_write_bytes(FILE* file, const void* data, size_t count);
bool io_write_le16(FILE* file, uint16_t value);
bool io_write_le32(FILE* file, uint32_t value);

// Bytes between the file's position and its end; SIZE_MAX when that cannot be known (a pipe).
// Readers compare every length a file states against this before allocating for it.
size_t io_bytes_left(FILE* file);

// Unaligned little- and big-endian loads from memory.
inline uint16_t load_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t load_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t load_be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t load_be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}
inline void store_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void store_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

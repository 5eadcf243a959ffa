/*
 * Moves bytes between a FILE and fixed-width integers, with each integer passing through a small
 * byte array so the host's own byte order does not matter.
 */
#include "image/codecs/codec_io.h"

#include "image/codecs/dib_io.h"

bool io_read_bytes(FILE* file, void* buffer, size_t count) {
    // A count of zero succeeds even without a file. After a short read, the bytes that did arrive
    // are already in buffer and the file position has moved.
    return count == 0 || (file && std::fread(buffer, 1, count, file) == count);
}

bool io_read_u8(FILE* file, uint8_t* value) { return io_read_bytes(file, value, 1); }

bool io_read_le16(FILE* file, uint16_t* value) {
    uint8_t b[2];
    if (!io_read_bytes(file, b, 2)) return false;
    *value = load_le16(b);
    return true;
}

bool io_read_le32(FILE* file, uint32_t* value) {
    uint8_t b[4];
    if (!io_read_bytes(file, b, 4)) return false;
    *value = load_le32(b);
    return true;
}

bool io_read_le32s(FILE* file, int32_t* value) {
    uint32_t v;
    if (!io_read_le32(file, &v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool io_write_bytes(FILE* file, const void* data, size_t count) {
    return count == 0 || (file && std::fwrite(data, 1, count, file) == count);
}

bool io_write_le16(FILE* file, uint16_t value) {
    uint8_t b[2];
    store_le16(b, value);
    return io_write_bytes(file, b, 2);
}

bool io_write_le32(FILE* file, uint32_t value) {
    uint8_t b[4];
    store_le32(b, value);
    return io_write_bytes(file, b, 4);
}

size_t io_bytes_left(FILE* file) {
    if (!file) return 0;
    int64_t left = dib_file_remaining(file);
    // An unknown length becomes SIZE_MAX, so length checks pass and the read itself has to detect
    // the end.
    return left < 0 ? SIZE_MAX : static_cast<size_t>(left);
}

#pragma once
#include "image/dib_core.h"

#include <cstddef>
#include <cstdio>

// The tagged bitmap block: how every picture inside the program's own files is stored. A 16-bit
// little-endian tag says how the packed dib that follows is encoded:
//   -1 (FF FF) run-length picture          (read only)
//   -2 (FE FF) raw packed dib              (read only)
//   -3 (FD FF) LZARI-packed dib            (read only)
//   -4 (FC FF) zlib-packed or stored dib   (read and written)
// Nothing a block states is trusted: every size is checked against the picture limits and the
// bytes really left in the file before anything is allocated for it.

constexpr int16_t DIB_BLOCK_RUNS = -1;
constexpr int16_t DIB_BLOCK_RAW = -2;
constexpr int16_t DIB_BLOCK_LZARI = -3;
constexpr int16_t DIB_BLOCK_ZLIB = -4;

// The largest packed dib any block may hold: header, a full palette and the largest pixel area.
constexpr size_t DIB_BLOCK_MAX_SIZE = DIB_HEADER_SIZE + 1024 + DIB_MAX_PIXEL_BYTES;

// Reads one block from the file's position; a new dib or null (null file, short read, unknown
// tag, a size or picture that does not check out, no memory). On success the file is left just
// after the block; an unknown tag consumes only its 2 bytes.
dib* dib_block_read(FILE* file);
// The bodies, after their tag.
dib* dib_block_read_runs(FILE* file);
dib* dib_block_read_raw(FILE* file);
dib* dib_block_read_lzari(FILE* file);
dib* dib_block_read_zlib(FILE* file);

// Writes a tag -4 block: zlib when that is smaller, else the dib stored as it is. Returns the
// bytes written (packed size + 10), or 0 for a null or invalid dib, a null file, no memory or a
// failed write.
size_t dib_block_write(const dib* picture, FILE* file);

// A new counted block with the zlib stream of the data when that is shorter than the data, else
// a copy of the data (*packed_size == size). Null and 0 for null data, size 0 or no memory.
void* zlib_pack_or_store(const void* data, size_t size, size_t* packed_size);
// A new counted block of unpacked_size bytes: a copy of the data when both sizes are equal, else
// the data inflated. Null for null data, a zero size, no memory, or a stream that is damaged or
// does not inflate to exactly unpacked_size bytes.
void* zlib_unpack_to_size(size_t unpacked_size, size_t packed_size, const void* data);
// One-shot zlib (RFC 1950) compression at the default level into out, whose capacity is
// *out_size; on success 0 and the packed size in *out_size. Non-zero for null data, size 0, a
// zlib failure, or an output buffer that fills before all input is consumed.
int zlib_compress_buffer(const void* data, size_t size, void* out, size_t* out_size);
// One-shot decompression with header and checksum checks; 0 and the bytes produced in *out_size
// when the stream ended or the output buffer is full; -1 for null data, size 0 or a corrupt
// stream.
int zlib_uncompress_buffer(const void* data, size_t size, void* out, size_t* out_size);

// The size of the packed dib whose 40-byte header is given: header, palette and rows; 0 when the
// header is not one of a valid picture within the limits.
size_t dib_packed_size_from_header(const uint8_t* header);

/*
 * Stores pictures as tagged blocks in a file and reads them back. dib_block_read takes a 16-bit
 * tag and hands over to the reader for runs, raw, LZARI or zlib data; dib_block_write emits only
 * the zlib form. Sizes stated in the file are checked against the bytes left, the size limits or
 * the picture's own header before memory is taken for them. In the zlib form, equal packed and
 * unpacked sizes mean the data is stored as it is, a rule that the packing, unpacking, reading and
 * writing code share.
 */
#include "image/codecs/dib_block.h"

#include "image/codecs/codec_io.h"
#include "image/codecs/lzari.h"

#include <climits>
#include <cstring>
#include <new>

#include <zlib.h>

namespace {

// Stands where a row number would, so no run can start on row 65535.
constexpr uint16_t runs_end_mark = 0xFFFF;
// Deflate never packs better than about 1032 to 1; a stream claiming more is lying.
constexpr size_t deflate_max_ratio = 1032;
constexpr size_t zlib_min_stream = 8; // 2 header bytes, an empty block, 4 checksum bytes

// A counted block of `size` bytes read from the file, or null.
uint8_t* read_counted(FILE* file, size_t size) {
    // A length larger than the rest of the file fails here, before any allocation.
    if (size > io_bytes_left(file)) return nullptr;
    // A size of zero still asks for one byte, so null means failure and not an empty block.
    uint8_t* block = static_cast<uint8_t*>(mem_alloc_counted_unfilled(size ? size : 1));
    if (!block) return nullptr;
    if (!io_read_bytes(file, block, size)) {
        mem_free_counted(block);
        return nullptr;
    }
    return block;
}

// Reads a packed dib of exactly `size` bytes: the header is checked before the rest is read.
dib* read_packed_dib(FILE* file, size_t size) {
    uint8_t header[DIB_HEADER_SIZE];
    if (size < DIB_HEADER_SIZE || size > io_bytes_left(file)) return nullptr;
    if (!io_read_bytes(file, header, sizeof header)) return nullptr;
    // The size the header works out to must equal the stated one, so later code can rely on the
    // header when it walks the rows.
    if (dib_packed_size_from_header(header) != size) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(mem_alloc_counted_unfilled(size));
    if (!block) return nullptr;
    std::memcpy(block, header, sizeof header);
    if (!io_read_bytes(file, block + sizeof header, size - sizeof header)) {
        mem_free_counted(block);
        return nullptr;
    }
    // The block itself becomes the picture, so it must not be freed here.
    return reinterpret_cast<dib*>(block);
}

// Inflates into out until it is full; true only when the stream ends exactly there with a good
// checksum.
bool inflate_exactly(z_stream* stream, uint8_t* out, size_t size) {
    while (size > 0) {
        // zlib counts in uInt, which can be narrower than size_t, so large outputs are filled in
        // pieces.
        uInt chunk = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
        stream->next_out = out;
        stream->avail_out = chunk;
        int status = inflate(stream, Z_NO_FLUSH);
        size_t produced = chunk - stream->avail_out;
        out += produced;
        size -= produced;
        // An end with size still above zero means the stream held too little.
        if (status == Z_STREAM_END) return size == 0;
        if (status != Z_OK) return false; // damaged, or no progress possible
    }
    // Full: the stream must end here, producing nothing more.
    uint8_t spare;
    // One spare byte lets inflate go on to the checksum. If that byte gets filled, the stream
    // holds more than was promised and the result is false.
    stream->next_out = &spare;
    stream->avail_out = 1;
    return inflate(stream, Z_FINISH) == Z_STREAM_END && stream->avail_out == 1;
}

} // namespace

// Needs DIB_HEADER_SIZE readable bytes at h. Returns 0 for a header it does not accept, which
// never equals a size the readers compare it with, since those are at least the header size.
size_t dib_packed_size_from_header(const uint8_t* h) {
    if (load_le32(h) != DIB_HEADER_SIZE) return 0;
    LONG width = static_cast<LONG>(load_le32(h + 4));
    LONG height = static_cast<LONG>(load_le32(h + 8));
    WORD planes = load_le16(h + 12);
    WORD bits = load_le16(h + 14);
    DWORD colours = load_le32(h + 32);
    if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return 0;
    if (!dib_size_allowed(width, height, bits) || colours > 256) return 0;
    // A colour count of 0 means the full palette for the depth: 8 bits give 4 << 8 = 1024 bytes, 1
    // bit gives 8, and 24 bits have none.
    size_t palette = colours ? colours * 4u : (bits == 24 ? 0u : (4u << bits));
    return DIB_HEADER_SIZE + palette + dib_stride_for(width, bits) * static_cast<size_t>(height);
}

// ---- zlib wrappers -------------------------------------------------------------------------

int zlib_compress_buffer(const void* data, size_t size, void* out, size_t* out_size) {
    // out_size holds the room in out on entry and the bytes written on success; on failure it
    // keeps its old value.
    if (!data || size == 0 || !out || !out_size) return -1;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint8_t* next = static_cast<uint8_t*>(out);
    size_t in_left = size, out_left = *out_size;
    int status = Z_OK;
    while (status == Z_OK) {
        uInt in_chunk = in_left > UINT_MAX ? UINT_MAX : static_cast<uInt>(in_left);
        uInt out_chunk = out_left > UINT_MAX ? UINT_MAX : static_cast<uInt>(out_left);
        // Leaves status at Z_OK, which the test for Z_STREAM_END below turns into a failure, so a
        // cut-off stream is not reported as complete.
        if (out_chunk == 0) break; // the output filled first
        stream.next_in = const_cast<uint8_t*>(in);
        stream.avail_in = in_chunk;
        stream.next_out = next;
        stream.avail_out = out_chunk;
        // Z_FINISH is given only once the rest of the input fits in one chunk; sooner, it would
        // end the stream before all data was in.
        status = deflate(&stream, in_chunk == in_left ? Z_FINISH : Z_NO_FLUSH);
        in += in_chunk - stream.avail_in;
        in_left -= in_chunk - stream.avail_in;
        next += out_chunk - stream.avail_out;
        out_left -= out_chunk - stream.avail_out;
        if (status == Z_BUF_ERROR && out_left == 0) break;
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return -1;
    *out_size = *out_size - out_left;
    return 0;
}

// Also returns 0 when out fills before the stream ends, and then the checksum has not been
// reached. inflate_exactly is the strict form that demands the end.
int zlib_uncompress_buffer(const void* data, size_t size, void* out, size_t* out_size) {
    if (!data || size == 0 || !out || !out_size) return -1;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return -1;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint8_t* next = static_cast<uint8_t*>(out);
    size_t in_left = size, out_left = *out_size;
    int status = Z_OK;
    while (out_left > 0) {
        uInt in_chunk = in_left > UINT_MAX ? UINT_MAX : static_cast<uInt>(in_left);
        uInt out_chunk = out_left > UINT_MAX ? UINT_MAX : static_cast<uInt>(out_left);
        stream.next_in = const_cast<uint8_t*>(in);
        stream.avail_in = in_chunk;
        stream.next_out = next;
        stream.avail_out = out_chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        in += in_chunk - stream.avail_in;
        in_left -= in_chunk - stream.avail_in;
        next += out_chunk - stream.avail_out;
        out_left -= out_chunk - stream.avail_out;
        if (status == Z_STREAM_END) break;
        if (status != Z_OK) break;
        // With room still left in out, inflate is holding nothing back, so more output would need
        // input that is not there.
        if (in_left == 0 && stream.avail_out > 0) {
            status = Z_DATA_ERROR; // input ran out before the stream ended
            break;
        }
    }
    inflateEnd(&stream);
    if (status != Z_OK && status != Z_STREAM_END) return -1;
    *out_size = *out_size - out_left;
    return 0;
}

// The caller frees the result with mem_free_counted and tells the two forms apart by comparing
// sizes.
void* zlib_pack_or_store(const void* data, size_t size, size_t* packed_size) {
    *packed_size = 0;
    if (!data || size == 0) return nullptr;
    // As large as the data itself: a stream that would not be smaller is not wanted.
    uint8_t* block = static_cast<uint8_t*>(mem_alloc_counted(size));
    if (!block) return nullptr;
    size_t packed = size;
    // A stream exactly as long as the data is replaced by a plain copy too, because equal sizes
    // are read as stored. For 100 bytes, a 60-byte stream is kept, while one of 100 or more gives
    // a copy of 100.
    if (zlib_compress_buffer(data, size, block, &packed) != 0 || packed >= size) {
        std::memcpy(block, data, size);
        packed = size;
    }
    *packed_size = packed;
    return block;
}

void* zlib_unpack_to_size(size_t unpacked_size, size_t packed_size, const void* data) {
    if (!data || unpacked_size == 0 || packed_size == 0) return nullptr;
    // Refuses impossible claims before allocating: 1032000 bytes out of 999 gives 1000 > 999 and
    // fails, while 1000 packed bytes pass.
    if (unpacked_size != packed_size && unpacked_size / deflate_max_ratio > packed_size) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(mem_alloc_counted(unpacked_size));
    if (!block) return nullptr;
    if (unpacked_size == packed_size) {
        std::memcpy(block, data, unpacked_size);
        return block;
    }
    z_stream stream{};
    bool ok = false;
    if (inflateInit(&stream) == Z_OK) {
        stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(data));
        // The clamp only keeps the cast in range; the next line refuses such an input instead of
        // inflating part of it.
        stream.avail_in = packed_size > UINT_MAX ? UINT_MAX : static_cast<uInt>(packed_size);
        ok = packed_size <= UINT_MAX && inflate_exactly(&stream, block, unpacked_size);
        inflateEnd(&stream);
    }
    if (!ok) {
        mem_free_counted(block);
        return nullptr;
    }
    return block;
}

// ---- reading -------------------------------------------------------------------------------

dib* dib_block_read(FILE* file) {
    if (!file) return nullptr;
    uint16_t tag;
    if (!io_read_le16(file, &tag)) return nullptr;
    // The cast back to a signed type mirrors the writer's cast to uint16_t, so a negative tag
    // value would still match its case.
    switch (static_cast<int16_t>(tag)) {
    case DIB_BLOCK_RUNS: return dib_block_read_runs(file);
    case DIB_BLOCK_RAW: return dib_block_read_raw(file);
    case DIB_BLOCK_LZARI: return dib_block_read_lzari(file);
    case DIB_BLOCK_ZLIB: return dib_block_read_zlib(file);
    default: return nullptr;
    }
}

dib* dib_block_read_raw(FILE* file) {
    int32_t size;
    // A negative size must go before the cast to size_t, which would make it huge.
    if (!io_read_le32s(file, &size) || size < 0) return nullptr;
    return read_packed_dib(file, static_cast<size_t>(size));
}

dib* dib_block_read_lzari(FILE* file) {
    int32_t packed_size;
    if (!io_read_le32s(file, &packed_size) || packed_size < 4) return nullptr;
    uint8_t* packed = read_counted(file, static_cast<size_t>(packed_size));
    if (!packed) return nullptr;
    dib* result = nullptr;
    {
        LZARI coder;
        uint8_t* out = nullptr;
        size_t size = 0;
        // Only the packed size is read here, so the limit on the unpacked size is passed to the
        // decoder.
        if (coder.decode(packed, static_cast<size_t>(packed_size), &out, &size, DIB_BLOCK_MAX_SIZE) && size > 0)
            result = dib_from_memory(out, size);
    }
    mem_free_counted(packed);
    return result;
}

dib* dib_block_read_zlib(FILE* file) {
    int32_t unpacked_size, packed_size;
    if (!io_read_le32s(file, &unpacked_size) || !io_read_le32s(file, &packed_size)) return nullptr;
    if (unpacked_size < static_cast<int32_t>(DIB_HEADER_SIZE) || packed_size <= 0) return nullptr;
    const size_t unpacked = static_cast<size_t>(unpacked_size), packed = static_cast<size_t>(packed_size);
    if (unpacked > DIB_BLOCK_MAX_SIZE) return nullptr;
    // This must come before the two tests below, which apply to real streams only.
    if (packed == unpacked) return read_packed_dib(file, unpacked); // stored
    if (packed < zlib_min_stream || unpacked / deflate_max_ratio > packed) return nullptr;

    uint8_t* data = read_counted(file, packed);
    if (!data) return nullptr;
    dib* result = nullptr;
    z_stream stream{};
    if (inflateInit(&stream) == Z_OK) {
        stream.next_in = data;
        stream.avail_in = static_cast<uInt>(packed);
        // The header first: nothing is allocated for a picture that is not one.
        uint8_t header[DIB_HEADER_SIZE];
        // The header is inflated into its own buffer first; the same stream then carries on with
        // the rows, so its input fields must not be reset in between.
        stream.next_out = header;
        stream.avail_out = sizeof header;
        int status = Z_OK;
        while (stream.avail_out > 0 && status == Z_OK) status = inflate(&stream, Z_NO_FLUSH);
        // The loop can also stop on an error or an early end, so a full header is required as well
        // as a good status.
        if (stream.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END) &&
            dib_packed_size_from_header(header) == unpacked) {
            // Inflated over whole (or freed), so not zero-filled first.
            uint8_t* block = static_cast<uint8_t*>(mem_alloc_counted_unfilled(unpacked));
            if (block) {
                std::memcpy(block, header, sizeof header);
                // Every picture has rows after its header, so the stream cannot end here.
                bool ok = status == Z_OK && inflate_exactly(&stream, block + sizeof header, unpacked - sizeof header);
                if (ok)
                    result = reinterpret_cast<dib*>(block);
                else
                    mem_free_counted(block);
            }
        }
        inflateEnd(&stream);
    }
    // Freed only after inflateEnd, since the stream reads straight from this buffer.
    mem_free_counted(data);
    return result;
}

// Reads runs of row, column, length and one pixel value, painting each into a new picture until
// the end mark. Pixels that no run covers stay as dib_create left them.
dib* dib_block_read_runs(FILE* file) {
    int32_t is_24bit, width, height;
    if (!io_read_le32s(file, &is_24bit) || !io_read_le32s(file, &width) || !io_read_le32s(file, &height))
        return nullptr;
    const bool colour = is_24bit != 0;
    if (!dib_size_allowed(width, height, colour ? 24 : 8)) return nullptr;
    dib* picture = dib_create(width, height, colour, 0);
    if (!picture) return nullptr;
    const int bytes = colour ? 3 : 1;
    BYTE* bits = dib_bits(picture);
    // Wider than the stored count, so it cannot wrap round to match it.
    int64_t runs = 0;
    for (;;) {
        uint16_t y;
        if (!io_read_le16(file, &y)) break;
        if (y == runs_end_mark) {
            int32_t count;
            // The end mark is followed by the number of runs. After three runs the file must say
            // 3, otherwise the picture is dropped.
            if (io_read_le32s(file, &count) && count == runs) return picture;
            break;
        }
        uint16_t x, length;
        uint8_t value[3];
        if (!io_read_le16(file, &x) || !io_read_le16(file, &length) || !io_read_bytes(file, value, bytes)) break;
        // Both values are unsigned, so only the upper limits need testing.
        if (y >= height || x >= width) break;
        // A run never reaches past its row: whatever sticks out is dropped.
        int n = length < width - x ? length : width - x;
        BYTE* row = nullptr;
        BYTE* p = dib_pixel_ptr_in(picture, bits, x, y, &row);
        // With width 10, x 7 and length 5, n is 3 and pixels 7, 8 and 9 are filled.
        for (int i = 0; i < n; i++, p += bytes) std::memcpy(p, value, bytes);
        // Clipped runs and runs of length 0 count too, since the total is of runs and not of
        // pixels.
        runs++;
    }
    // Every break lands here, so a partly painted picture is never returned.
    dib_free(picture);
    return nullptr;
}

// ---- writing -------------------------------------------------------------------------------

size_t dib_block_write(const dib* picture, FILE* file) {
    if (!picture || !file) return 0;
    const size_t size = dib_total_size(picture);
    // The zlib reader refuses anything above the same limit, so a larger picture could not be read
    // back.
    if (size == 0 || size > DIB_BLOCK_MAX_SIZE) return 0;
    size_t packed = 0;
    // Header, palette and rows are packed as one stretch of memory starting at picture.
    void* data = zlib_pack_or_store(picture, size, &packed);
    if (!data) return 0;
    bool ok = io_write_le16(file, static_cast<uint16_t>(DIB_BLOCK_ZLIB)) &&
              io_write_le32(file, static_cast<uint32_t>(size)) && io_write_le32(file, static_cast<uint32_t>(packed)) &&
              io_write_bytes(file, data, packed);
    mem_free_counted(data);
    // The 10 is the 2-byte tag plus two 4-byte sizes, so 500 packed bytes give 510. A result of 0
    // can still leave part of a block in the file.
    return ok ? packed + 10 : 0;
}

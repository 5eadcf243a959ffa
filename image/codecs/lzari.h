#pragma once
#include <cstddef>
#include <cstdint>

// LZARI: LZSS string matching over a 4096-byte ring whose literals, match lengths and match
// distances are coded by an adaptive arithmetic coder. Packs and unpacks whole memory buffers.
//
// Stream: a 32-bit little-endian length of the unpacked data, then the coded bits, most
// significant bit of each byte first, the last byte completed with zero bits. An empty input is
// the 4 header bytes alone. Every parameter is fixed so that streams decode alike everywhere.

// A growable output buffer: a counted block that always keeps one spare zero byte beyond its
// capacity. The GIF writer collects its file in one too.
class LZARI_BUF {
public:
    LZARI_BUF() = default;
    virtual ~LZARI_BUF();
    LZARI_BUF(const LZARI_BUF&) = delete;
    LZARI_BUF& operator=(const LZARI_BUF&) = delete;

    // Makes room for `extra` more bytes: the first call allocates exactly that much, later calls
    // grow to used + extra rounded up to a multiple of the grow step. 0 when memory runs out (the
    // old data stays), else 1.
    int reserve(size_t extra);
    // Appends bytes; 0 when memory runs out (nothing is appended then).
    int append(const void* bytes, size_t count);
    // Appends one byte; 0 when memory runs out.
    int put(uint8_t byte) {
        if (used >= capacity && !reserve(1)) return 0;
        data[used++] = byte;
        return 1;
    }

    uint8_t* data = nullptr;
    size_t grow_step = 0;
    size_t capacity = 0;
    size_t used = 0;
};

class LZARI {
public:
    static constexpr int ring_size = 4096;                          // N
    static constexpr int look_ahead = 60;                           // F
    static constexpr int threshold = 2;                             // matches this short are sent as literals
    static constexpr int char_count = 256 - threshold + look_ahead; // 314 symbols
    static constexpr int no_node = ring_size;                       // "none" in the trees
    static constexpr uint32_t range_top = 0x20000;                  // Q4
    static constexpr uint32_t quarter = 0x8000;                     // Q1
    static constexpr uint32_t half = 0x10000;                       // Q2
    static constexpr uint32_t three_quarters = 0x18000;             // Q3
    static constexpr int max_cumulative = 32767;

    // The largest unpacked length a stream may claim by default: the largest packed picture the
    // program accepts (1 GiB of pixel rows, the header and a palette) stays below it.
    static constexpr uint64_t max_length = 0x40010000ull;

    LZARI();
    virtual ~LZARI();
    LZARI(const LZARI&) = delete;
    LZARI& operator=(const LZARI&) = delete;

    // Packs the input. *out points into the coder's own buffer (null when nothing was written)
    // and stays valid until the coder is used again or destroyed. Returns 0 (out null, size 0)
    // when memory runs out or the input is too long for the 32-bit header.
    int encode(const uint8_t* in, size_t in_size, uint8_t** out, size_t* out_size);

    // Unpacks a stream, the same output conventions. Returns 0 (out null, size 0) for an input
    // shorter than 4 bytes, a header length of 0, a length above `limit` or above what the input
    // could possibly carry, a stream that runs out of bits before the length is reached, or no
    // memory.
    int decode(const uint8_t* in, size_t in_size, uint8_t** out, size_t* out_size, uint64_t limit = max_length);

    // Zeroes the coder state (coder registers to their start values, no input).
    void reset();
    // Drops the output buffer, resets, and starts an empty buffer with a 4 MiB grow step.
    int new_output();

    size_t text_size = 0; // encoding: input bytes; decoding: the header's length
    size_t code_size = 0; // output bytes written

private:
    void init_tree();
    void insert_node(int r);
    void delete_node(int p);
    void start_model();
    void update_model(int sym);

    int put_bit(int bit);
    int output_bit(int bit);
    int encode_interval(uint32_t a, uint32_t b, uint32_t total);
    int encode_char(int c);
    int encode_position(int position);
    int encode_end();

    int get_bit();
    int binary_search_char(uint32_t x) const;
    int binary_search_position(uint32_t x) const;
    int decode_char();
    int decode_position();
    int narrow_and_renormalise(uint32_t a, uint32_t b, uint32_t total);

    uint8_t ring[ring_size + look_ahead - 1];
    int match_position = 0;
    int match_length = 0;
    int left[ring_size + 1];
    int right[ring_size + 257];
    int parent[ring_size + 1];

    uint32_t low = 0;
    uint32_t high = range_top;
    uint32_t value = 0;
    uint32_t pending_bits = 0;

    int char_to_sym[char_count];
    int sym_to_char[char_count + 1];
    uint32_t sym_freq[char_count + 1];
    uint32_t sym_cum[char_count + 1];
    uint32_t position_cum[ring_size + 1];

    LZARI_BUF* output = nullptr;
    size_t decoded_length = 0;

    const uint8_t* input = nullptr;
    size_t input_length = 0;
    size_t input_position = 0;

    uint8_t writer_byte = 0;
    uint8_t writer_mask = 128;
    uint8_t reader_byte = 0;
    uint8_t reader_mask = 128;
    // Bits read after the input ran out; a sound stream never needs more than a few.
    uint32_t bits_past_end = 0;
    bool out_of_memory = false;
};

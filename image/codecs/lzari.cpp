#include "image/codecs/lzari.h"

#include "image/dib_core.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t default_grow_step = 0x400000;     // 4 MiB
constexpr size_t max_initial_capacity = 0x1000000; // 16 MiB
constexpr size_t decode_initial_ratio = 30;

// A sound stream ends with at most 15 bits of look-ahead past its last byte (the decoder keeps
// 17 bits in its register, the encoder's flush leaves at least 2 of them in the stream).
// Anything beyond this means the stream is cut short or its length header lies.
constexpr uint32_t max_bits_past_end = 24;

// The most bytes one input byte can unpack to: a literal whose symbol has the largest possible
// share of the adaptive model (all but 313 of 32767) costs about 0.0138 bits, so one input
// byte carries at most about 581 literals; matches cost at least 9.29 bits for their distance.
constexpr uint64_t max_bytes_per_input_byte = 600;

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

LZARI_BUF::~LZARI_BUF() {
    mem_free_counted(data);
    data = nullptr;
}

int LZARI_BUF::reserve(size_t extra) {
    if (!data) {
        if (extra >= SIZE_MAX - 1) return 0;
        uint8_t* block = static_cast<uint8_t*>(mem_alloc_counted(extra + 1));
        if (!block) return 0;
        data = block;
        capacity = extra;
        used = 0;
        return 1;
    }
    if (capacity >= used + extra) return 1;
    size_t step = grow_step ? grow_step : default_grow_step;
    size_t wanted = used + extra;
    if (wanted > SIZE_MAX - step - 1) return 0;
    size_t rounded = (wanted + step - 1) / step * step;
    uint8_t* block = static_cast<uint8_t*>(mem_alloc_counted(rounded + 1));
    if (!block) return 0;
    std::memcpy(block, data, used);
    mem_free_counted(data);
    data = block;
    capacity = rounded;
    return 1;
}

int LZARI_BUF::append(const void* bytes, size_t count) {
    if (count == 0) return 1;
    if (!reserve(count)) return 0;
    std::memcpy(data + used, bytes, count);
    used += count;
    return 1;
}

LZARI::LZARI() { reset(); }

LZARI::~LZARI() {
    delete output;
    output = nullptr;
    reset();
}

void LZARI::reset() {
    text_size = 0;
    code_size = 0;
    match_position = 0;
    match_length = 0;
    low = 0;
    high = range_top;
    value = 0;
    pending_bits = 0;
    decoded_length = 0;
    input = nullptr;
    input_length = 0;
    input_position = 0;
    writer_byte = 0;
    writer_mask = 128;
    reader_byte = 0;
    reader_mask = 128;
    bits_past_end = 0;
    out_of_memory = false;
}

int LZARI::new_output() {
    delete output;
    output = nullptr;
    reset();
    output = new (std::nothrow) LZARI_BUF;
    if (!output) return 0;
    output->grow_step = default_grow_step;
    return 1;
}

// ---- the binary search trees over ring positions ------------------------------------------

void LZARI::init_tree() {
    // Roots of the 256 trees (one per first byte) live in right[ring_size + 1 + byte].
    for (int i = ring_size + 1; i <= ring_size + 256; i++) right[i] = no_node;
    for (int i = 0; i < ring_size; i++) parent[i] = no_node;
}

// Inserts the string at ring position r and leaves the longest match (and, among equally long
// ones, the nearest) in match_position and match_length.
void LZARI::insert_node(int r) {
    const uint8_t* key = &ring[r];
    int cmp = 1;
    int p = ring_size + 1 + key[0];
    right[r] = left[r] = no_node;
    match_length = 0;
    for (;;) {
        if (cmp >= 0) {
            if (right[p] != no_node) {
                p = right[p];
            } else {
                right[p] = r;
                parent[r] = p;
                return;
            }
        } else {
            if (left[p] != no_node) {
                p = left[p];
            } else {
                left[p] = r;
                parent[r] = p;
                return;
            }
        }
        int i = 1;
        for (; i < look_ahead; i++) {
            cmp = static_cast<int>(key[i]) - static_cast<int>(ring[p + i]);
            if (cmp != 0) break;
        }
        if (i > threshold) {
            int distance = (r - p) & (ring_size - 1);
            if (i > match_length) {
                match_position = distance;
                match_length = i;
                if (match_length >= look_ahead) break;
            } else if (i == match_length && distance < match_position) {
                match_position = distance;
            }
        }
    }
    // A full-length match: r takes p's place in the tree.
    parent[r] = parent[p];
    left[r] = left[p];
    right[r] = right[p];
    parent[left[p]] = r;
    parent[right[p]] = r;
    if (right[parent[p]] == p)
        right[parent[p]] = r;
    else
        left[parent[p]] = r;
    parent[p] = no_node;
}

void LZARI::delete_node(int p) {
    if (parent[p] == no_node) return;
    int q;
    if (right[p] == no_node) {
        q = left[p];
    } else if (left[p] == no_node) {
        q = right[p];
    } else {
        // Replace p by its in-order predecessor.
        q = left[p];
        if (right[q] != no_node) {
            do {
                q = right[q];
            } while (right[q] != no_node);
            right[parent[q]] = left[q];
            parent[left[q]] = parent[q];
            left[q] = left[p];
            parent[left[p]] = q;
        }
        right[q] = right[p];
        parent[right[p]] = q;
    }
    parent[q] = parent[p];
    if (right[parent[p]] == p)
        right[parent[p]] = q;
    else
        left[parent[p]] = q;
    parent[p] = no_node;
}

// ---- the adaptive model --------------------------------------------------------------------

void LZARI::start_model() {
    // Symbol s stands for character s - 1; frequencies start at 1, symbol 0 is a zero sentinel.
    sym_cum[char_count] = 0;
    for (int sym = char_count; sym >= 1; sym--) {
        int ch = sym - 1;
        char_to_sym[ch] = sym;
        sym_to_char[sym] = ch;
        sym_freq[sym] = 1;
        sym_cum[sym - 1] = sym_cum[sym] + sym_freq[sym];
    }
    sym_freq[0] = 0;
    // Distances are coded with a fixed model that favours near matches.
    position_cum[ring_size] = 0;
    for (int i = ring_size; i >= 1; i--) position_cum[i - 1] = position_cum[i] + 10000 / static_cast<uint32_t>(i + 200);
}

void LZARI::update_model(int sym) {
    if (sym_cum[0] >= static_cast<uint32_t>(max_cumulative)) {
        uint32_t c = 0;
        for (int i = char_count; i > 0; i--) {
            sym_cum[i] = c;
            sym_freq[i] = (sym_freq[i] + 1) >> 1;
            c += sym_freq[i];
        }
        sym_cum[0] = c;
    }
    int i = sym;
    while (sym_freq[i] == sym_freq[i - 1]) i--;
    if (i < sym) {
        int ch_i = sym_to_char[i];
        int ch_sym = sym_to_char[sym];
        sym_to_char[i] = ch_sym;
        sym_to_char[sym] = ch_i;
        char_to_sym[ch_i] = sym;
        char_to_sym[ch_sym] = i;
    }
    sym_freq[i]++;
    while (--i >= 0) sym_cum[i]++;
}

// ---- encoder -------------------------------------------------------------------------------

int LZARI::put_bit(int bit) {
    if (bit) writer_byte |= writer_mask;
    writer_mask >>= 1;
    if (writer_mask == 0) {
        if (!output->put(writer_byte)) out_of_memory = true;
        code_size++;
        writer_byte = 0;
        writer_mask = 128;
    }
    return !out_of_memory;
}

// Writes a bit, then the pending bits inverted.
int LZARI::output_bit(int bit) {
    put_bit(bit);
    for (; pending_bits > 0; pending_bits--) put_bit(!bit);
    return !out_of_memory;
}

int LZARI::encode_interval(uint32_t a, uint32_t b, uint32_t total) {
    uint64_t range = high - low;
    high = low + static_cast<uint32_t>(range * b / total);
    low = low + static_cast<uint32_t>(range * a / total);
    for (;;) {
        if (high <= half) {
            output_bit(0);
        } else if (low >= half) {
            output_bit(1);
            low -= half;
            high -= half;
        } else if (low >= quarter && high <= three_quarters) {
            pending_bits++;
            low -= quarter;
            high -= quarter;
        } else {
            break;
        }
        low += low;
        high += high;
    }
    return !out_of_memory;
}

int LZARI::encode_char(int c) {
    int sym = char_to_sym[c];
    encode_interval(sym_cum[sym], sym_cum[sym - 1], sym_cum[0]);
    update_model(sym);
    return !out_of_memory;
}

int LZARI::encode_position(int position) {
    return encode_interval(position_cum[position + 1], position_cum[position], position_cum[0]);
}

int LZARI::encode_end() {
    pending_bits++;
    output_bit(low < quarter ? 0 : 1);
    for (int i = 0; i < 7; i++) put_bit(0); // completes a partly filled last byte
    return !out_of_memory;
}

int LZARI::encode(const uint8_t* in, size_t in_size, uint8_t** out, size_t* out_size) {
    *out = nullptr;
    *out_size = 0;
    if (!new_output()) return 0;
    if (in_size > 0xFFFFFFFFu || (in_size && !in)) return 0;
    text_size = in_size;
    size_t initial = in_size + 1 < max_initial_capacity ? in_size + 1 : max_initial_capacity;
    output->grow_step = initial;
    if (!output->reserve(initial)) return 0;

    const uint32_t length = static_cast<uint32_t>(in_size);
    for (int shift = 0; shift < 32; shift += 8) output->put(static_cast<uint8_t>(length >> shift));
    code_size = 4;

    if (in_size > 0) {
        input = in;
        input_length = in_size;
        input_position = 0;
        start_model();
        init_tree();
        const int start = ring_size - look_ahead;
        std::memset(ring, ' ', start);
        // The rest of the ring (past a short input, and the mirror) starts zeroed, as in a coder
        // used for the first time: the matches compare these bytes, so whatever a previous call
        // left there would change the stream. The same input always packs to the same bytes.
        std::memset(ring + start, 0, sizeof ring - start);
        int s = 0;
        int r = start;
        int len = 0;
        while (len < look_ahead && input_position < input_length) ring[r + len++] = input[input_position++];
        for (int i = 1; i <= look_ahead; i++) insert_node(r - i);
        insert_node(r);
        do {
            if (match_length > len) match_length = len;
            if (match_length <= threshold) {
                match_length = 1;
                encode_char(ring[r]);
            } else {
                encode_char(255 - threshold + match_length);
                encode_position(match_position - 1);
            }
            if (out_of_memory) break;
            const int last_match_length = match_length;
            int i = 0;
            for (; i < last_match_length && input_position < input_length; i++) {
                uint8_t c = input[input_position++];
                delete_node(s);
                ring[s] = c;
                if (s < look_ahead - 1) ring[s + ring_size] = c; // mirror for compares past the end
                s = (s + 1) & (ring_size - 1);
                r = (r + 1) & (ring_size - 1);
                insert_node(r);
            }
            while (i++ < last_match_length) {
                delete_node(s);
                s = (s + 1) & (ring_size - 1);
                r = (r + 1) & (ring_size - 1);
                if (--len) insert_node(r);
            }
        } while (len > 0);
        if (!out_of_memory) encode_end();
    }
    if (out_of_memory) {
        new_output();
        return 0;
    }
    *out = output->used ? output->data : nullptr;
    *out_size = output->used;
    return 1;
}

// ---- decoder -------------------------------------------------------------------------------

int LZARI::get_bit() {
    if (reader_mask == 128) {
        if (input_position < input_length) {
            reader_byte = input[input_position++];
        } else {
            reader_byte = 0; // past the end every bit reads as 0
            bits_past_end += 8;
        }
    }
    int bit = (reader_byte & reader_mask) ? 1 : 0;
    reader_mask >>= 1;
    if (reader_mask == 0) reader_mask = 128;
    return bit;
}

// The symbol s with sym_cum[s] <= x < sym_cum[s - 1].
int LZARI::binary_search_char(uint32_t x) const {
    int lo = 1, hi = char_count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (sym_cum[mid] > x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int LZARI::binary_search_position(uint32_t x) const {
    int lo = 1, hi = ring_size;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (position_cum[mid] > x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

int LZARI::narrow_and_renormalise(uint32_t a, uint32_t b, uint32_t total) {
    uint64_t range = high - low;
    high = low + static_cast<uint32_t>(range * b / total);
    low = low + static_cast<uint32_t>(range * a / total);
    for (;;) {
        if (low >= half) {
            value -= half;
            low -= half;
            high -= half;
        } else if (low >= quarter && high <= three_quarters) {
            value -= quarter;
            low -= quarter;
            high -= quarter;
        } else if (high > half) {
            break;
        }
        low += low;
        high += high;
        value = 2 * value + static_cast<uint32_t>(get_bit());
    }
    return 1;
}

// Returns the decoded character, or -1 when the coder state no longer brackets the value (a
// damaged stream).
int LZARI::decode_char() {
    if (value < low || value >= high) return -1;
    uint64_t range = high - low;
    uint32_t x = static_cast<uint32_t>(((value - low + 1) * static_cast<uint64_t>(sym_cum[0]) - 1) / range);
    int sym = binary_search_char(x);
    narrow_and_renormalise(sym_cum[sym], sym_cum[sym - 1], sym_cum[0]);
    int ch = sym_to_char[sym];
    update_model(sym);
    return ch;
}

int LZARI::decode_position() {
    if (value < low || value >= high) return -1;
    uint64_t range = high - low;
    uint32_t x = static_cast<uint32_t>(((value - low + 1) * static_cast<uint64_t>(position_cum[0]) - 1) / range);
    int position = binary_search_position(x);
    narrow_and_renormalise(position_cum[position + 1], position_cum[position], position_cum[0]);
    return position;
}

int LZARI::decode(const uint8_t* in, size_t in_size, uint8_t** out, size_t* out_size, uint64_t limit) {
    *out = nullptr;
    *out_size = 0;
    if (!new_output()) return 0;
    if (!in || in_size < 4) return 0;
    const uint64_t length = read_le32(in);
    if (length == 0) return 0;
    // Trust no length: refuse what the limit forbids and what these bytes cannot carry before
    // any memory is taken for it.
    const uint64_t payload = in_size - 4;
    if (length > limit || length > max_bytes_per_input_byte * (payload + 8)) return 0;
    text_size = static_cast<size_t>(length);
    decoded_length = text_size;

    size_t initial = in_size < (max_initial_capacity - 1) / decode_initial_ratio ? decode_initial_ratio * in_size + 1
                                                                                 : max_initial_capacity;
    if (initial > text_size) initial = text_size; // never more than the stream will fill
    output->grow_step = initial;
    if (!output->reserve(initial)) return 0;

    input = in + 4;
    input_length = in_size - 4;
    input_position = 0;
    reader_mask = 128;
    value = 0;
    for (int i = 0; i < 17; i++) value = 2 * value + static_cast<uint32_t>(get_bit());
    start_model();
    const int start = ring_size - look_ahead;
    std::memset(ring, ' ', start);
    int r = start;
    size_t count = 0;
    bool damaged = false;
    while (count < decoded_length) {
        int c = decode_char();
        if (c < 0 || bits_past_end > max_bits_past_end) {
            damaged = true;
            break;
        }
        if (c < 256) {
            if (!output->put(static_cast<uint8_t>(c))) {
                out_of_memory = true;
                break;
            }
            ring[r] = static_cast<uint8_t>(c);
            r = (r + 1) & (ring_size - 1);
            count++;
        } else {
            int position = decode_position();
            if (position < 0) {
                damaged = true;
                break;
            }
            int from = (r - position - 1) & (ring_size - 1);
            int n = c - 255 + threshold;
            for (int k = 0; k < n && count < decoded_length; k++) {
                uint8_t byte = ring[(from + k) & (ring_size - 1)];
                if (!output->put(byte)) {
                    out_of_memory = true;
                    break;
                }
                ring[r] = byte;
                r = (r + 1) & (ring_size - 1);
                count++;
            }
            if (out_of_memory) break;
        }
        if (bits_past_end > max_bits_past_end) {
            damaged = true;
            break;
        }
    }
    if (damaged || out_of_memory) {
        new_output();
        return 0;
    }
    code_size = count;
    *out = output->used ? output->data : nullptr;
    *out_size = output->used;
    return 1;
}

// One channel of a layer read a row at a time straight from the document's stream: raw rows,
// PackBits rows by their byte counts, ZIP through a streaming inflate. Only the rows and the bytes
// of each row that the layer keeps are made, so no buffer of a whole row, of the row counts or of
// the whole channel is ever made: a channel far larger than its canvas costs what the canvas
// shows of it.
#include "imagefile/psd_internal.h"

#include <new>

#include <zlib.h>

namespace mfile {

namespace {

constexpr int64_t packed_row_room = 65536; // a PackBits row's byte count is 16 bits
constexpr int64_t inflate_input_bytes = 65536;
constexpr int64_t inflate_scratch_bytes = 65536; // even, so that no 16-bit sample is split
constexpr int64_t count_chunk_bytes = 4096;      // even, so that no row count is split

} // namespace

struct channel_rows::inflater {
    z_stream z{};
    bool ready = false;
};

channel_rows::channel_rows(psd_document* doc, int compression, int64_t size, int64_t rows, int64_t row_bytes, int depth,
                           const window& kept)
    : doc_(doc), compression_(compression), size_(size), rows_(rows), row_bytes_(row_bytes), depth_(depth), kept_(kept),
      start_(doc->consumed) {
    if (kept_.first_row < 0) kept_.first_row = 0;
    if (kept_.last_row > rows_) kept_.last_row = rows_;
    if (kept_.last_row < kept_.first_row) kept_.last_row = kept_.first_row;
    const int64_t kept_rows = kept_.last_row - kept_.first_row;
    if (compression_ == 1) {
        counts_.reset(alloc_array<uint8_t>(kept_rows > 0 ? kept_rows * 2 : 1));
        packed_.reset(alloc_array<uint8_t>(packed_row_room));
        if (!counts_ || !packed_) {
            status_ = PSD_ERR_MEMORY;
            return;
        }
        read_counts();
    } else if (compression_ == 2 || compression_ == 3) {
        packed_.reset(alloc_array<uint8_t>(inflate_input_bytes));
        scratch_.reset(alloc_array<uint8_t>(inflate_scratch_bytes));
        zip_ = new (std::nothrow) inflater;
        if (!packed_ || !scratch_ || !zip_ || inflateInit(&zip_->z) != Z_OK) {
            status_ = PSD_ERR_MEMORY;
            return;
        }
        zip_->ready = true;
    }
}

channel_rows::~channel_rows() {
    if (zip_ && zip_->ready) inflateEnd(&zip_->z);
    delete zip_;
}

void channel_rows::read_counts() {
    // The table of 16-bit byte counts, one a row, comes first; a table cut short gives the rows
    // past its end no data. The counts of the rows before the kept ones are only summed, those
    // after them are never read.
    const int64_t table = size_ < rows_ * 2 ? size_ : rows_ * 2;
    const int64_t wanted = kept_.last_row * 2 < table ? kept_.last_row * 2 : table;
    int64_t passed = 0; // data bytes of the rows before the first kept one
    uint8_t chunk[count_chunk_bytes];
    for (int64_t at = 0; at < wanted; at += count_chunk_bytes) {
        const int64_t n = wanted - at < count_chunk_bytes ? wanted - at : count_chunk_bytes;
        if (stream_read(doc_, chunk, n) < n) {
            status_ = PSD_ERR_SHORT;
            return;
        }
        for (int64_t i = 0; i + 1 < n; i += 2) {
            const int64_t y = (at + i) / 2;
            if (y < kept_.first_row) {
                passed += (chunk[i] << 8) | chunk[i + 1];
            } else {
                counts_[2 * (y - kept_.first_row)] = chunk[i];
                counts_[2 * (y - kept_.first_row) + 1] = chunk[i + 1];
            }
        }
    }
    position_ = rows_ * 2 + passed;
}

int channel_rows::next(uint8_t* out) {
    if (status_ != PSD_OK) return status_;
    std::memset(out, 0, static_cast<size_t>(kept_.bytes));
    if (given_ >= kept_.last_row - kept_.first_row) return status_;
    const int64_t y = kept_.first_row + given_++;
    switch (compression_) {
    case 0: raw_row(y, out); break;
    case 1: packed_row(out); break;
    default: {
        // On to the row's start (the rest of the row before, the rows passed over), then through
        // the row up to its kept bytes; the prediction runs from the row's start.
        const bool predict = compression_ == 3;
        inflate_bytes(nullptr, y * row_bytes_ - output_, false);
        sum_ = 0;
        inflate_bytes(nullptr, kept_.first_byte, predict);
        inflate_bytes(out, kept_.bytes, predict);
        break;
    }
    }
    return status_;
}

void channel_rows::finish() { stream_seek(doc_, start_ + size_); }

void channel_rows::raw_row(int64_t y, uint8_t* out) {
    const int64_t at = y * row_bytes_ + kept_.first_byte;
    const int64_t available = size_ - at;
    const int64_t take = available <= 0 ? 0 : available < kept_.bytes ? available : kept_.bytes;
    if (take > 0 && (!stream_seek(doc_, start_ + at) || stream_read(doc_, out, take) < take)) status_ = PSD_ERR_SHORT;
}

void channel_rows::packed_row(uint8_t* out) {
    // What the row's count says, cut to the data there is; nothing once the data ran out.
    const int64_t i = given_ - 1;
    const int64_t count = (counts_[2 * i] << 8) | counts_[2 * i + 1];
    const int64_t at = position_;
    position_ += count;
    const int64_t available = size_ - at;
    const int64_t take = available <= 0 ? 0 : count < available ? count : available;
    if (take <= 0) return;
    if (!stream_seek(doc_, start_ + at) || stream_read(doc_, packed_.get(), take) < take) {
        status_ = PSD_ERR_SHORT;
        return;
    }
    unpack_bits(packed_.get(), take, out, kept_.bytes, kept_.first_byte);
}

void channel_rows::inflate_bytes(uint8_t* dst, int64_t n, bool predict) {
    // Past the stream's end every byte is zero, which leaves a running prediction as it is.
    z_stream& z = zip_->z;
    while (n > 0 && status_ == PSD_OK) {
        if (!dst && zip_ended_) {
            output_ += n;
            return;
        }
        uint8_t* to = dst ? dst : scratch_.get();
        const int64_t step = dst || n < inflate_scratch_bytes ? n : inflate_scratch_bytes;
        z.next_out = to;
        z.avail_out = static_cast<uInt>(step);
        while (!zip_ended_ && z.avail_out > 0) {
            if (z.avail_in == 0 && input_read_ < size_) {
                const int64_t rest = size_ - input_read_;
                const int64_t got = rest < inflate_input_bytes ? rest : inflate_input_bytes;
                if (stream_read(doc_, packed_.get(), got) < got) {
                    status_ = PSD_ERR_SHORT;
                    return;
                }
                input_read_ += got;
                z.next_in = packed_.get();
                z.avail_in = static_cast<uInt>(got);
            }
            const uInt before_in = z.avail_in, before_out = z.avail_out;
            // The end of the stream, broken data, or data that ran out: the rest stays zero.
            if (inflate(&z, Z_NO_FLUSH) != Z_OK || (z.avail_in == before_in && z.avail_out == before_out))
                zip_ended_ = true;
        }
        if (z.avail_out > 0) std::memset(z.next_out, 0, z.avail_out);
        if (predict && depth_ == 8) {
            for (int64_t i = 0; i < step; ++i) to[i] = static_cast<uint8_t>(sum_ = (sum_ + to[i]) & 0xFF);
        } else if (predict && depth_ == 16) {
            for (int64_t i = 0; i + 1 < step; i += 2) {
                sum_ = (sum_ + ((unsigned(to[i]) << 8) | to[i + 1])) & 0xFFFF;
                to[i] = static_cast<uint8_t>(sum_ >> 8);
                to[i + 1] = static_cast<uint8_t>(sum_);
            }
        }
        if (dst) dst += step;
        n -= step;
        output_ += step;
    }
}

} // namespace mfile

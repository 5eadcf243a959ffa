// One channel of a layer read a row at a time straight from the document's stream: raw rows,
// PackBits rows by their byte counts, ZIP through a streaming inflate. A layer keeps only the
// rows and columns on its canvas, so no buffer of the whole channel is ever made.
#include "imagefile/psd_internal.h"

#include <new>

#include <zlib.h>

namespace mfile {

namespace {

constexpr int64_t packed_row_room = 65536; // a PackBits row's byte count is 16 bits
constexpr int64_t inflate_input_bytes = 65536;

} // namespace

struct channel_rows::inflater {
    z_stream z{};
    bool ready = false;
};

channel_rows::channel_rows(psd_document* doc, int compression, int64_t size, int64_t rows, int64_t row_bytes, int depth)
    : doc_(doc), compression_(compression), size_(size), rows_(rows), row_bytes_(row_bytes), depth_(depth),
      start_(doc->consumed) {
    if (compression_ == 1) {
        // The table of 16-bit byte counts, one a row; rows beyond a table cut short have no data.
        counts_.reset(alloc_array<uint8_t>(rows_ * 2));
        packed_.reset(alloc_array<uint8_t>(packed_row_room));
        if (!counts_ || !packed_) {
            status_ = PSD_ERR_MEMORY;
            return;
        }
        const int64_t table = size_ < rows_ * 2 ? size_ : rows_ * 2;
        if (stream_read(doc_, counts_.get(), table) < table) status_ = PSD_ERR_SHORT;
        position_ = rows_ * 2;
    } else if (compression_ == 2 || compression_ == 3) {
        packed_.reset(alloc_array<uint8_t>(inflate_input_bytes));
        zip_ = new (std::nothrow) inflater;
        if (!packed_ || !zip_ || inflateInit(&zip_->z) != Z_OK) {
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

int channel_rows::next(uint8_t* row) {
    if (status_ != PSD_OK) return status_;
    const int64_t y = row_++;
    std::memset(row, 0, static_cast<size_t>(row_bytes_));
    switch (compression_) {
    case 0: {
        const int64_t available = size_ - y * row_bytes_;
        const int64_t take = available < row_bytes_ ? (available > 0 ? available : 0) : row_bytes_;
        if (stream_read(doc_, row, take) < take) status_ = PSD_ERR_SHORT;
        break;
    }
    case 1: {
        const int64_t take = packed_row(y);
        if (take <= 0) break;
        if (stream_read(doc_, packed_.get(), take) < take) {
            status_ = PSD_ERR_SHORT;
            break;
        }
        unpack_bits(packed_.get(), take, row, row_bytes_);
        break;
    }
    default: inflate_row(row); break;
    }
    return status_;
}

int channel_rows::skip(uint8_t* row) {
    if (status_ != PSD_OK) return status_;
    if (compression_ == 0) {
        const int64_t y = row_++;
        const int64_t available = size_ - y * row_bytes_;
        const int64_t take = available < row_bytes_ ? (available > 0 ? available : 0) : row_bytes_;
        if (!stream_skip(doc_, take)) status_ = PSD_ERR_SHORT;
        return status_;
    }
    if (compression_ == 1) {
        const int64_t take = packed_row(row_++);
        if (take > 0 && !stream_skip(doc_, take)) status_ = PSD_ERR_SHORT;
        return status_;
    }
    return next(row); // an inflated row must be made to reach the next one
}

void channel_rows::finish() { stream_seek(doc_, start_ + size_); }

int64_t channel_rows::packed_row(int64_t y) {
    // What the row's count says, cut to the data there is; nothing once the data ran out.
    if (y >= rows_ || 2 * y + 1 >= size_ || position_ >= size_) return 0;
    const int64_t count = (counts_[2 * y] << 8) | counts_[2 * y + 1];
    const int64_t available = size_ - position_;
    position_ += count;
    return count < available ? count : available;
}

void channel_rows::inflate_row(uint8_t* row) {
    z_stream& z = zip_->z;
    z.next_out = row;
    z.avail_out = static_cast<uInt>(row_bytes_);
    while (!zip_ended_ && z.avail_out > 0) {
        if (z.avail_in == 0 && input_read_ < size_) {
            const int64_t rest = size_ - input_read_;
            const int64_t n = rest < inflate_input_bytes ? rest : inflate_input_bytes;
            if (stream_read(doc_, packed_.get(), n) < n) {
                status_ = PSD_ERR_SHORT;
                return;
            }
            input_read_ += n;
            z.next_in = packed_.get();
            z.avail_in = static_cast<uInt>(n);
        }
        const uInt before_in = z.avail_in, before_out = z.avail_out;
        // The end of the stream, broken data, or data that ran out: the rest stays zero.
        if (inflate(&z, Z_NO_FLUSH) != Z_OK || (z.avail_in == before_in && z.avail_out == before_out))
            zip_ended_ = true;
    }
    if (compression_ == 3) undo_prediction(row, 1, row_bytes_, depth_);
}

} // namespace mfile

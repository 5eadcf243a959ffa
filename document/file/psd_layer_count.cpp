// Counting a PSD's layers from its records, without decoding any: header, the colour data and
// image resources passed over, then the layer records of the layer info (or, for a 16-bit file,
// of its "Lr16" block), each one's group type read from its "lsct" block.
#include "document/file/psd_layer_count.h"

#include "document/layers/layer_record.h"
#include "image/codecs/codec_io.h"
#include "platform/system/win_file.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t psd_version = 1;
constexpr uint32_t section_divider_folder_open = 1, section_divider_folder_closed = 2, section_divider_end = 3;

// A big-endian reader over the file that remembers a short read.
class be_reader {
public:
    explicit be_reader(FILE* file) : file_(file) {}
    bool ok() const { return ok_; }
    uint32_t u32() {
        uint8_t b[4] = {};
        ok_ = ok_ && io_read_bytes(file_, b, 4);
        return ok_ ? load_be32(b) : 0;
    }
    uint16_t u16() {
        uint8_t b[2] = {};
        ok_ = ok_ && io_read_bytes(file_, b, 2);
        return ok_ ? load_be16(b) : 0;
    }
    uint8_t u8() {
        uint8_t b = 0;
        ok_ = ok_ && io_read_u8(file_, &b);
        return b;
    }
    bool key(const char* four) {
        char b[4] = {};
        ok_ = ok_ && io_read_bytes(file_, b, 4);
        return ok_ && std::memcmp(b, four, 4) == 0;
    }
    int64_t position() const { return ftello(file_); }
    void seek(int64_t position) { ok_ = ok_ && position >= 0 && fseeko(file_, position, SEEK_SET) == 0; }
    void skip(int64_t bytes) { seek(position() + bytes); }

private:
    FILE* file_;
    bool ok_ = true;
};

// Whether a record's extra data marks it a group record (a folder or its end).
bool group_record(be_reader& in, int64_t extra_end) {
    in.skip(in.u32()); // the layer mask
    in.skip(in.u32()); // the blending ranges
    const int name = in.u8();
    in.skip((name + 4) / 4 * 4 - 1);
    while (in.ok() && in.position() + 12 <= extra_end) {
        in.skip(4); // "8BIM" or "8B64"
        const bool section = in.key("lsct");
        const int64_t length = in.u32();
        const int64_t end = in.position() + length + (length & 1);
        if (section && length >= 4) {
            const uint32_t type = in.u32();
            return type == section_divider_folder_open || type == section_divider_folder_closed ||
                   type == section_divider_end;
        }
        in.seek(end);
    }
    return false;
}

// The layer info at the stream's position (after its length): the records that hold pixels,
// or 1 without records (the merged image stands for them). A count past which the records
// cannot be read stands as the upper bound it is.
int kept_records(be_reader& in) {
    int count = static_cast<int16_t>(in.u16());
    if (count < 0) count = -count;
    if (!in.ok()) return -1;
    if (count == 0) return 1;
    const int bound = count < DOCUMENT_MAX_LAYERS ? count : DOCUMENT_MAX_LAYERS;
    int kept = 0;
    for (int i = 0; i < count && kept < DOCUMENT_MAX_LAYERS; ++i) {
        in.skip(16); // the rectangle
        const int channels = in.u16();
        in.skip(int64_t(channels) * 6 + 12); // the channel list, blend signature and key, four bytes
        const int64_t extra = in.u32();
        const int64_t extra_end = in.position() + extra;
        const bool group = in.ok() && group_record(in, extra_end);
        in.seek(extra_end);
        if (!in.ok()) return bound;
        if (!group) ++kept;
    }
    return kept;
}

int count_layers(be_reader& in) {
    if (!in.key("8BPS") || in.u16() != psd_version) return -1;
    in.skip(20);       // reserved bytes, channels, height, width, depth, mode
    in.skip(in.u32()); // the colour mode data
    in.skip(in.u32()); // the image resources
    const int64_t section = in.u32();
    if (!in.ok()) return -1;
    const int64_t section_end = in.position() + section;
    if (section == 0) return 1; // the merged image alone
    const int64_t info = in.u32();
    const int64_t info_end = in.position() + info + (info & 1);
    if (!in.ok()) return -1;
    if (info > 0) return kept_records(in);
    // A 16-bit file keeps its layers in an "Lr16" block after the global layer mask.
    in.seek(info_end);
    in.skip(in.u32());
    while (in.ok() && in.position() + 12 < section_end) {
        if (!in.key("8BIM")) break;
        char key[4] = {};
        for (char& c : key) c = static_cast<char>(in.u8());
        if (std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0) {
            in.u32();
            return kept_records(in);
        }
        const int64_t length = in.u32();
        in.skip(length + (length & 1));
    }
    return 1;
}

} // namespace

int psd_kept_layer_count(const char* path) {
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) return -1;
    be_reader in(file);
    const int count = count_layers(in);
    std::fclose(file);
    return count;
}

// AVI movie writing: one video stream of uncompressed 24-bit DIB frames in a RIFF file, every
// field written little-endian one by one, through a temporary file that replaces the target
// only when the movie is complete.
#include "platform/devices/win_avi.h"

#include "platform/system/win_error.h"
#include "platform/system/win_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD handler_dib = mmioFOURCC('D', 'I', 'B', ' ');
constexpr DWORD bi_rgb = 0;
constexpr DWORD avif_hasindex = 0x10;
// RIFF sizes are 32-bit, and readers of AVI 1.0 files count them in 31 bits: a movie stops
// growing (the write fails) before it would pass this.
constexpr uint64_t max_file_bytes = 0x7FFFFFFFu;
constexpr LONG max_side = 32767;
// The fixed part of the header before the optional stream name.
constexpr size_t header_fixed_bytes = 212;

void put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put_fourcc(std::string& out, const char* code) { out.append(code, 4); }

// One written frame, kept in memory until finish() turns the list into the index chunk.
struct index_entry {
    uint32_t offset; // from the 'movi' code
    uint32_t size;
    uint32_t flags;
};

} // namespace

// A movie being written. The opener and the stream each hold a reference, and dropping the last
// one completes the file. Once failed is set it stays set, and the target is then not replaced.
struct avi_file {
    int refs = 1;
    replacing_file target;
    FILE* out = nullptr;
    bool failed = false;
    bool has_stream = false;
    AVISTREAMINFOA info{};
    bool has_format = false;
    BITMAPINFOHEADER format{};
    // Bytes of one frame including row padding; each frame has this same size.
    uint32_t sample_bytes = 0;
    bool header_written = false;
    uint64_t movi_code = 0; // file offset of the 'movi' code
    uint64_t size = 0;      // bytes written so far
    std::vector<index_entry> index;
};

// Has either a file or a source, not both. Calls on a wrapping stream are carried out on the
// stream at the end of its source chain.
struct avi_stream {
    int refs = 1;
    avi_file* file = nullptr;     // the stream of the file
    avi_stream* source = nullptr; // a compressed stream writes through its source
};

namespace {

int init_count = 0;

avi_stream* base_of(avi_stream* stream) {
    while (stream && stream->source) stream = stream->source;
    return stream;
}

// The optional stream name, or nothing when it is empty. The chunk size counts the closing zero
// but not the byte that evens out the length: "ab" gives size 3 and 8 + 3 + 1 = 12 bytes in all.
std::string name_chunk(const AVISTREAMINFOA& info) {
    std::string out;
    const size_t length = strnlen(info.szName, sizeof info.szName - 1);
    if (length == 0) return out;
    put_fourcc(out, "strn");
    put32(out, uint32_t(length + 1));
    out.append(info.szName, length);
    out.push_back('\0');
    if (out.size() % 2) out.push_back('\0');
    return out;
}

// 'RIFF' .. 'AVI ', the 'hdrl' list and the head of the 'movi' list, with the counts known so far.
std::string header_bytes(const avi_file& f) {
    // Runs before the first frame and again at the end, where the result overwrites the first
    // header in place. Both must have the same length, which holds because the name does not
    // change in between.
    const uint32_t frames = uint32_t(f.index.size());
    const std::string name = name_chunk(f.info);
    // Each chunk adds 8 bytes for its code and size. Without a name the stream list is 116 bytes
    // and the header list 192.
    const uint32_t strl_size = 4 + 8 + 56 + 8 + 40 + uint32_t(name.size());
    const uint32_t hdrl_size = 4 + 8 + 56 + 8 + strl_size;
    // Neither is 0, as AVIFileCreateStreamA refuses that. They are 64-bit so the products below
    // don't wrap; rate 15 with scale 1 gives 66666 microseconds.
    const uint64_t rate = f.info.dwRate, scale = f.info.dwScale;
    std::string out;
    put_fourcc(out, "RIFF");
    put32(out, uint32_t(f.size >= 8 ? f.size - 8 : 0));
    put_fourcc(out, "AVI ");
    put_fourcc(out, "LIST");
    put32(out, hdrl_size);
    put_fourcc(out, "hdrl");
    put_fourcc(out, "avih");
    put32(out, 56);
    put32(out, uint32_t(1000000 * scale / rate)); // microseconds a frame
    // Bytes a second, held at the largest 32-bit value when the product is greater.
    put32(out, uint32_t(std::min<uint64_t>(uint64_t(f.sample_bytes) * rate / scale, 0xFFFFFFFFu)));
    put32(out, 0); // padding granularity
    put32(out, avif_hasindex);
    put32(out, frames);
    put32(out, 0); // initial frames
    put32(out, 1); // streams
    put32(out, f.sample_bytes);
    put32(out, uint32_t(f.format.biWidth));
    put32(out, uint32_t(f.format.biHeight));
    for (int i = 0; i < 4; i++) put32(out, 0);
    put_fourcc(out, "LIST");
    put32(out, strl_size);
    put_fourcc(out, "strl");
    put_fourcc(out, "strh");
    put32(out, 56);
    put32(out, streamtypeVIDEO);
    put32(out, handler_dib);
    put32(out, f.info.dwFlags);
    put16(out, f.info.wPriority);
    put16(out, f.info.wLanguage);
    put32(out, 0); // initial frames
    put32(out, f.info.dwScale);
    put32(out, f.info.dwRate);
    put32(out, 0); // start
    put32(out, frames);
    put32(out, f.sample_bytes);
    put32(out, f.info.dwQuality);
    put32(out, 0); // sample size: varies
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(f.format.biWidth));
    put16(out, uint32_t(f.format.biHeight));
    put_fourcc(out, "strf");
    put32(out, 40);
    put32(out, 40);
    put32(out, uint32_t(f.format.biWidth));
    put32(out, uint32_t(f.format.biHeight));
    put16(out, 1);
    put16(out, 24);
    put32(out, bi_rgb);
    put32(out, f.sample_bytes);
    put32(out, uint32_t(f.format.biXPelsPerMeter));
    put32(out, uint32_t(f.format.biYPelsPerMeter));
    put32(out, 0);
    put32(out, 0);
    out += name;
    put_fourcc(out, "LIST");
    // A list's size starts at its type code, so before any frame it is 4, the 'movi' code alone.
    put32(out, uint32_t(f.size >= f.movi_code ? f.size - f.movi_code : 4));
    put_fourcc(out, "movi");
    return out;
}

// All appended bytes pass through here, so size matches the file position. The first failure
// blocks later writes, because a partial write leaves the position unknown.
bool write_bytes(avi_file* f, const void* bytes, size_t count) {
    if (f->failed) return false;
    if (f->size + count > max_file_bytes || std::fwrite(bytes, 1, count, f->out) != count) {
        f->failed = true;
        return false;
    }
    f->size += count;
    return true;
}

// Writes the index, then the header again with the final counts and sizes, and replaces the
// target; false (the target kept) when the movie is incomplete or a write fails.
bool finish(avi_file* f) {
    if (f->failed || !f->header_written || f->index.empty()) return false;
    std::string tail;
    put_fourcc(tail, "idx1");
    put32(tail, uint32_t(f->index.size() * 16));
    for (const index_entry& e : f->index) {
        put_fourcc(tail, "00db");
        put32(tail, e.flags);
        put32(tail, e.offset);
        put32(tail, e.size);
    }
    // The 'movi' list ends before the index.
    const uint64_t movi_end = f->size;
    // The index goes through write_bytes too, so it also counts against the size limit.
    if (!write_bytes(f, tail.data(), tail.size())) return false;
    const uint64_t file_size = f->size;
    // header_bytes takes the length of the 'movi' list from size, so size steps back to the end of
    // the frames for this one call; otherwise the list would swallow the index.
    f->size = movi_end;
    std::string head = header_bytes(*f);
    f->size = file_size;
    // The RIFF size covers the whole file.
    const uint32_t riff = uint32_t(file_size - 8);
    // The header was built with the shorter size, so its RIFF length, bytes 4 to 7, is put right
    // here.
    for (int i = 0; i < 4; i++) head[4 + i] = char((riff >> (8 * i)) & 0xFF);
    if (std::fseek(f->out, 0, SEEK_SET) != 0 || std::fwrite(head.data(), 1, head.size(), f->out) != head.size())
        return false;
    return f->target.commit();
}

// Drops one reference; the last one finishes or abandons the movie and frees it. The release calls
// return just a count, so the outcome is left in the last error.
void release_file(avi_file* f) {
    if (--f->refs > 0) return;
    const bool ok = finish(f);
    if (!ok) f->target.abandon();
    SetLastError(ok ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
    delete f;
}

} // namespace

void AVIFileInit() { init_count++; }

void AVIFileExit() {
    // An exit without a matching init leaves the count at 0.
    if (init_count > 0) init_count--;
}

HRESULT AVIFileOpenA(PAVIFILE* out, const char* path, UINT mode, void* handler) {
    if (!out) return AVIERR_BADPARAM;
    *out = nullptr;
    // Writing a new file is the one supported use: both mode bits must be set, and a handler of
    // the caller's own is refused.
    if (!path || !path[0] || handler || (mode & (OF_CREATE | OF_WRITE)) != (OF_CREATE | OF_WRITE))
        return AVIERR_BADPARAM;
    auto* f = new avi_file;
    f->out = f->target.open(path);
    if (!f->out) {
        delete f;
        return AVIERR_FILEOPEN;
    }
    *out = f;
    return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* out, AVISTREAMINFOA* info) {
    if (!out) return AVIERR_BADPARAM;
    *out = nullptr;
    if (!file || !info || info->fccType != streamtypeVIDEO || info->dwScale == 0 || info->dwRate == 0)
        return AVIERR_BADPARAM;
    // A file takes one stream, and a second request fails even after the first stream has been
    // released.
    if (file->has_stream) return AVIERR_UNSUPPORTED;
    file->has_stream = true;
    file->info = *info;
    // The caller's name may fill the whole array without a closing zero.
    file->info.szName[sizeof file->info.szName - 1] = '\0';
    // The stream keeps the file alive, so the caller may release the two in either order.
    file->refs++;
    auto* stream = new avi_stream;
    stream->file = file;
    *out = stream;
    return AVIERR_OK;
}

// Nothing is compressed: the result is a wrapper that passes calls to its source, and a request
// for a codec other than plain DIB is turned down.
HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source, AVICOMPRESSOPTIONS* options, void*) {
    if (!out) return AVIERR_BADPARAM;
    *out = nullptr;
    if (!source || !options) return AVIERR_BADPARAM;
    if (options->fccHandler != 0 && options->fccHandler != handler_dib) return AVIERR_NOCOMPRESSOR;
    // Held for the wrapper and given back in AVIStreamRelease, so the caller can release the
    // source first.
    source->refs++;
    auto* stream = new avi_stream;
    stream->source = source;
    *out = stream;
    return AVIERR_OK;
}

// Shows no dialog: it fills in the uncompressed format for each stream and reports success, as if
// the user had accepted. Null entries are passed over.
BOOL AVISaveOptions(HWND, UINT, int count, PAVISTREAM*, AVICOMPRESSOPTIONS** options) {
    if (count < 0 || (count > 0 && !options)) return FALSE;
    for (int i = 0; i < count; i++) {
        if (!options[i]) continue;
        options[i]->fccType = streamtypeVIDEO;
        options[i]->fccHandler = handler_dib;
        options[i]->dwFlags |= AVICOMPRESSF_VALID;
    }
    return TRUE;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, void* format, LONG size) {
    avi_stream* base = base_of(stream);
    if (!base || !format || position != 0 || size < LONG(sizeof(BITMAPINFOHEADER))) return AVIERR_BADPARAM;
    avi_file* f = base->file;
    // The format is fixed once set, since the size of each frame and the header depend on it.
    if (f->has_format) return AVIERR_UNSUPPORTED;
    BITMAPINFOHEADER h;
    std::memcpy(&h, format, sizeof h);
    // Heights must be positive, so top-down bitmaps, which have a negative height, are refused.
    if (h.biSize < 40 || h.biWidth < 1 || h.biWidth > max_side || h.biHeight < 1 || h.biHeight > max_side ||
        h.biBitCount != 24 || h.biCompression != bi_rgb || h.biPlanes != 1)
        return AVIERR_BADFORMAT;
    // Rows are padded to 4 bytes: width 5 gives 15, rounded up to 16, and 4 such rows make a
    // 64-byte frame.
    const uint64_t stride = (uint64_t(h.biWidth) * 3 + 3) / 4 * 4;
    const uint64_t bytes = stride * uint64_t(h.biHeight);
    // The 128 bytes allow for the name, the list and chunk heads and one index entry, so that at
    // least one frame fits.
    if (bytes + header_fixed_bytes + 128 > max_file_bytes) return AVIERR_BADFORMAT;
    f->format = h;
    f->sample_bytes = uint32_t(bytes);
    f->has_format = true;
    return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG size, DWORD flags,
                       LONG* samples_written, LONG* bytes_written) {
    if (samples_written) *samples_written = 0;
    if (bytes_written) *bytes_written = 0;
    avi_stream* base = base_of(stream);
    if (!base || !buffer || samples < 1 || size < 0) return AVIERR_BADPARAM;
    avi_file* f = base->file;
    if (!f->has_format) return AVIERR_BADFORMAT;
    // Frames are appended without gaps or rewriting, so start must be the number already written.
    // The buffer must hold exactly the frames asked for: two of 64 bytes need size 128.
    if (start != LONG(f->index.size()) || uint64_t(size) != uint64_t(f->sample_bytes) * uint64_t(samples))
        return AVIERR_BADPARAM;
    if (f->failed) return AVIERR_FILEWRITE;
    if (!f->header_written) {
        // Built on the first write, when name and format are both known. size is set ahead to
        // where the header will end, because header_bytes derives its lengths from it: without a
        // name the 'movi' code is at 220 and the header ends at 224. It then returns to 0, and
        // write_bytes counts those bytes for real.
        f->size = header_fixed_bytes + name_chunk(f->info).size() + 8;
        f->movi_code = f->size;
        f->size += 4;
        const std::string head = header_bytes(*f);
        f->size = 0;
        if (!write_bytes(f, head.data(), head.size())) return AVIERR_FILEWRITE;
        f->header_written = true;
    }
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    for (LONG i = 0; i < samples; i++) {
        // Each chunk, and its index entry, must fit in the file.
        if (f->size + 8 + f->sample_bytes + 16 * (f->index.size() + 1) + 8 > max_file_bytes) {
            // Running out of room fails the whole movie; it is not closed early with the frames
            // written so far.
            f->failed = true;
            return AVIERR_FILEWRITE;
        }
        std::string chunk_head;
        put_fourcc(chunk_head, "00db");
        put32(chunk_head, f->sample_bytes);
        // Taken before the chunk is written, so it points at the chunk's head: 4 for the first
        // frame, and 4 + 8 + 64 = 76 for the second with 64-byte frames.
        const uint64_t offset = f->size - f->movi_code;
        if (!write_bytes(f, chunk_head.data(), chunk_head.size()) ||
            !write_bytes(f, bytes + size_t(i) * f->sample_bytes, f->sample_bytes))
            return AVIERR_FILEWRITE;
        // Whole rows of 24-bit pixels padded to 4 bytes are always of even length.
        f->index.push_back({uint32_t(offset), f->sample_bytes, flags & AVIIF_KEYFRAME});
    }
    // Set after the last frame, so a call that fails midway reports 0 for both counts.
    if (samples_written) *samples_written = samples;
    if (bytes_written) *bytes_written = size;
    return AVIERR_OK;
}

// The end of a wrapper releases its source in turn, and the end of the file's own stream releases
// the file, which may complete the movie right here.
ULONG AVIStreamRelease(PAVISTREAM stream) {
    if (!stream) return 0;
    if (--stream->refs > 0) return ULONG(stream->refs);
    if (stream->source)
        AVIStreamRelease(stream->source);
    else
        release_file(stream->file);
    delete stream;
    return 0;
}

ULONG AVIFileRelease(PAVIFILE file) {
    if (!file) return 0;
    // Worked out beforehand, because release_file may delete the file.
    const int left = file->refs - 1;
    release_file(file);
    return ULONG(left);
}

// Marks the movie as failed, so the last release abandons it and keeps the old target. The
// references still have to be released as usual.
void avi_file_discard(PAVIFILE file) {
    if (file) file->failed = true;
}

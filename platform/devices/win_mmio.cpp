// RIFF file writing for the multimedia functions: chunk heads are written at once and their
// sizes patched when the chunk is closed; every field is written little-endian.
#include "platform/devices/win_mmio.h"

#include "platform/system/win_file.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// Emits nested RIFF chunks through a stdio stream: open a file, start chunks, write bytes, ascend
// from the innermost chunk outwards, then close. The size member is a running count that stands in
// for the stream position, so chunk offsets are taken from it and the two must stay in step. The
// failed flag is sticky: after one failed write, later writes are refused and mmioClose reports
// the error.
struct mmio_file {
    FILE* out = nullptr;
    bool failed = false;
    uint64_t size = 0; // the position: files are written front to back
};

namespace {

// RIFF sizes are 32-bit.
constexpr uint64_t max_riff_bytes = 0xFFFFFFFFu;

bool write_bytes(mmio_file* f, const void* bytes, size_t count) {
    if (f->failed) return false;
    // The limit is tested before writing, in 64-bit arithmetic. A short fwrite leaves the real
    // position unknown, so the file is marked failed instead of advancing size.
    if (f->size + count > max_riff_bytes || std::fwrite(bytes, 1, count, f->out) != count) {
        f->failed = true;
        return false;
    }
    f->size += count;
    return true;
}

bool write32(mmio_file* f, DWORD v) {
    const unsigned char b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return write_bytes(f, b, 4);
}

} // namespace

HMMIO mmioOpenA(const char* path, void* info, DWORD flags) {
    if (!path || !path[0] || info || !(flags & MMIO_CREATE) || !(flags & (MMIO_WRITE | MMIO_READWRITE))) return nullptr;
    const std::string native = native_path(path);
    // A new file that nobody else can have made or pointed elsewhere, private to its owner.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* out = ::fdopen(fd, "wb");
    // A failed fdopen leaves the descriptor open, and O_EXCL means the file at this name was just
    // made here, so both are undone.
    if (!out) {
        ::close(fd);
        ::unlink(native.c_str());
        return nullptr;
    }
    auto* f = new mmio_file;
    f->out = out;
    return f;
}

UINT mmioCreateChunk(HMMIO file, MMCKINFO* chunk, UINT flags) {
    if (!file || !chunk) return MMIOERR_CANNOTWRITE;
    const bool form = flags & (MMIO_CREATERIFF | MMIO_CREATELIST);
    const FOURCC id = flags & MMIO_CREATERIFF   ? mmioFOURCC('R', 'I', 'F', 'F')
                      : flags & MMIO_CREATELIST ? mmioFOURCC('L', 'I', 'S', 'T')
                                                : chunk->ckid;
    chunk->ckid = id;
    chunk->cksize = 0;
    if (!write32(file, id) || !write32(file, 0)) return MMIOERR_CANNOTWRITE;
    // Taken after the 8-byte head but before the form type, so a form's size includes those 4
    // bytes. A RIFF chunk opening the file gets offset 8, with its size field at 4.
    chunk->dwDataOffset = DWORD(file->size);
    chunk->dwFlags = MMIO_DIRTY;
    if (form && !write32(file, chunk->fccType)) return MMIOERR_CANNOTWRITE;
    return 0;
}

UINT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT) {
    if (!file || !chunk || chunk->dwDataOffset < 8 || chunk->dwDataOffset > file->size) return MMIOERR_CANNOTSEEK;
    if (file->failed) return MMIOERR_CANNOTWRITE;
    const uint64_t size = file->size - chunk->dwDataOffset;
    chunk->cksize = DWORD(size);
    // The pad comes after cksize is fixed, so only enclosing chunks count it: 5 data bytes give
    // cksize 5 but occupy 6.
    if (size % 2) {
        const char pad = 0;
        if (!write_bytes(file, &pad, 1)) return MMIOERR_CANNOTWRITE;
    }
    const uint64_t end = file->size;
    if (std::fflush(file->out) != 0 || std::fseek(file->out, long(chunk->dwDataOffset - 4), SEEK_SET) != 0) {
        file->failed = true;
        return MMIOERR_CANNOTSEEK;
    }
    const uint64_t at = file->size;
    // Moving size back keeps write32 from counting the 4 overwritten bytes as growth, which could
    // trip the limit in a nearly full file.
    file->size = chunk->dwDataOffset - 4;
    const bool written = write32(file, chunk->cksize);
    file->size = at;
    if (!written || std::fseek(file->out, long(end), SEEK_SET) != 0) {
        file->failed = true;
        return MMIOERR_CANNOTWRITE;
    }
    chunk->dwFlags = 0;
    return 0;
}

LONG mmioWrite(HMMIO file, const char* data, LONG count) {
    if (!file || count < 0 || (count > 0 && !data)) return -1;
    return write_bytes(file, data, size_t(count)) ? count : -1;
}

UINT mmioClose(HMMIO file, UINT) {
    if (!file) return MMIOERR_CANNOTWRITE;
    const bool ok = !file->failed && std::fflush(file->out) == 0 && ::fsync(::fileno(file->out)) == 0;
    // fclose runs even when the flush or sync failed, so the stream and handle are released
    // whatever is returned.
    const bool closed = std::fclose(file->out) == 0;
    delete file;
    return ok && closed ? 0 : MMIOERR_CANNOTWRITE;
}

// The sound recorder over the platform's waveIn device and RIFF file writer.
#include "dialogs/mox_audiorec.h"

#include "framework/system/app_system.h"
#include "platform/system/win_file.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <cstring>

namespace {

// At 8 bits a mono sample is one byte, so set_format arrives at 22050 bytes per second.
constexpr int recording_bits = 8;
constexpr DWORD recording_rate = 22050;
// The 16 bytes of the PCM fields plus the 2-byte cbSize that create_wav puts at offset 16.
constexpr LONG fmt_chunk_size = 18;

// Low byte first, as RIFF files store numbers: 22050 is 0x5622 and goes out as 22 56.
void put16(char* at, uint32_t v) {
    at[0] = char(v & 0xFF);
    at[1] = char((v >> 8) & 0xFF);
}
void put32(char* at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

} // namespace

// The first device that answers with its capabilities; -1 when none does, which start turns into
// the wave mapper.
int find_wavein_device() {
    const UINT count = waveInGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        WAVEINCAPSA caps;
        if (waveInGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR) return int(id);
    }
    return -1;
}

mox_audiorec::mox_audiorec() { init(); }

// The order matters: stop takes the buffers back from the device before they are freed, and init
// comes last because it clears the pointers and the count that freeing needs.
mox_audiorec::~mox_audiorec() {
    stop();
    free_buffers();
    init();
}

// Only overwrites the fields and releases nothing, so a device, file or buffers still held must be
// let go first.
void mox_audiorec::init() {
    ready = 0;
    write_failed = 0;
    recording = 0;
    callback = nullptr;
    device_id = -1;
    device_name[0] = 0;
    path[0] = 0;
    std::memset(&format, 0, sizeof format);
    buffer_count = 0;
    buffer_size = AUDIOREC_BUFFER_SIZE;
    device = nullptr;
    buffers = nullptr;
    headers = nullptr;
    file = nullptr;
    std::memset(&riff_chunk, 0, sizeof riff_chunk);
    std::memset(&sub_chunk, 0, sizeof sub_chunk);
    queued_.clear();
}

// Derives the dependent fields from the sample width: 8 bits give 1-byte blocks and 8 / 8 + 3 = 4
// buffers, 16 would give 2-byte blocks and 5 buffers.
void mox_audiorec::set_format(int bits) {
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = recording_rate;
    format.wBitsPerSample = WORD(bits);
    format.nBlockAlign = WORD(format.nChannels * bits / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    buffer_count = uint16_t(bits / 8 + 3);
}

// Needs the buffer_count of set_format, since init leaves it at 0. The arrays start zeroed.
int mox_audiorec::alloc_buffers() {
    buffers = new char*[buffer_count]();
    headers = new WAVEHDR*[buffer_count]();
    for (int i = 0; i < buffer_count; ++i) {
        buffers[i] = new char[buffer_size]();
        headers[i] = new WAVEHDR();
    }
    return 1;
}

// Must run while buffer_count still has the value the arrays were made with. Null arrays are
// skipped, so a second call does nothing.
void mox_audiorec::free_buffers() {
    for (int i = 0; buffers && i < buffer_count; ++i) delete[] buffers[i];
    for (int i = 0; headers && i < buffer_count; ++i) delete headers[i];
    delete[] buffers;
    delete[] headers;
    buffers = nullptr;
    headers = nullptr;
}

// Prepares the recording up to an open WAV file; the device itself is opened by start. ready is
// set only at the end, so after any failure start refuses.
int mox_audiorec::open(HWND callback_window, const char* wav_path) {
    stop();
    free_buffers();
    init();
    callback = callback_window;
    device_id = find_wavein_device();
    WAVEINCAPSA caps;
    if (device_id >= 0 && waveInGetDevCapsA(UINT_PTR(device_id), &caps, sizeof caps) == MMSYSERR_NOERROR)
        utf8_copy_bounded(device_name, caps.szPname, sizeof device_name);
    set_format(recording_bits);
    alloc_buffers();
    // Checked before create_wav, which deletes whatever file already has this name. The path must
    // leave room for its terminating zero.
    if (!wav_path || !ends_with_nocase(".wav", wav_path) || std::strlen(wav_path) >= sizeof path) return 0;
    copy_bounded(path, sizeof path, wav_path);
    if (!create_wav()) {
        path[0] = 0;
        return 0;
    }
    ready = 1;
    return 1;
}

int mox_audiorec::start() {
    if (!ready) return 0;
    if (device) stop();
    const UINT id = device_id >= 0 ? UINT(device_id) : WAVE_MAPPER;
    // The device reports by messages to the callback window, which has to pass them on to
    // on_message.
    if (waveInOpen(&device, id, &format, reinterpret_cast<DWORD_PTR>(callback), 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
        device = nullptr;
        return 0;
    }
    // Every buffer is queued before capture starts, so the device has somewhere to write from the
    // first sample on.
    for (int i = 0; i < buffer_count; ++i)
        if (!queue_buffer(i)) return 0;
    if (waveInStart(device) != MMSYSERR_NOERROR) return 0;
    recording = 1;
    return 1;
}

// Hands one buffer to the device. The header is cleared first because preparing it requires clean
// flags, and the index joins queued_ only once the device has accepted it, so queued_ keeps the
// device's order.
int mox_audiorec::queue_buffer(int index) {
    WAVEHDR* h = headers[index];
    std::memset(h, 0, sizeof *h);
    h->lpData = buffers[index];
    h->dwBufferLength = buffer_size;
    if (waveInPrepareHeader(device, h, sizeof *h) != MMSYSERR_NOERROR) return 0;
    if (waveInAddBuffer(device, h, sizeof *h) != MMSYSERR_NOERROR) return 0;
    queued_.push_back(index);
    return 1;
}

// The result is 0 whether or not the message was used.
int mox_audiorec::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!recording) return 0;
    // Messages of a device this recorder no longer holds are not its own.
    if (reinterpret_cast<HWAVEIN>(wparam) != device) return 0;
    if (message == MM_WIM_CLOSE) recording = 0;
    if (message == MM_WIM_DATA && lparam) on_data(reinterpret_cast<WAVEHDR*>(lparam));
    return 0;
}

// A short or failed write only sets write_failed, which stays set until init; recording goes on.
void mox_audiorec::write_header_bytes(const WAVEHDR* header) {
    const LONG count = LONG(std::min(header->dwBytesRecorded, header->dwBufferLength));
    if (file && count > 0 && mmioWrite(file, header->lpData, count) != count) write_failed = 1;
}

void mox_audiorec::on_data(WAVEHDR* header) {
    // Only the recorder's own buffers, handed back in the order they were added.
    auto at = std::find_if(queued_.begin(), queued_.end(), [&](int i) { return headers[i] == header; });
    if (at == queued_.end()) return;
    if (waveInUnprepareHeader(device, header, sizeof *header) != MMSYSERR_NOERROR || recording != 1) return;
    const int index = *at;
    queued_.erase(at);
    // Written before the buffer is queued again, because queue_buffer clears the header with its
    // byte count and lets the device overwrite the data.
    write_header_bytes(header);
    queue_buffer(index);
}

void mox_audiorec::stop() {
    // Without an open device there is nothing to stop, so repeated calls have no effect.
    if (!ready || !device) return;
    // The device hands every buffer back with what it captured up to now. Their messages wait
    // in the queue behind this call, and the recorder is gone before they arrive: the buffers
    // are written here, in order, so the end of the recording reaches the file.
    waveInReset(device);
    for (int index : queued_) {
        WAVEHDR* h = headers[index];
        // A buffer the device has not marked done is neither unprepared nor written.
        if (!(h->dwFlags & WHDR_DONE)) continue;
        waveInUnprepareHeader(device, h, sizeof *h);
        write_header_bytes(h);
    }
    queued_.clear();
    close_wav();
    waveInClose(device);
    device = nullptr;
    recording = 0;
}

// Replaces any file at the path and writes everything up to the start of the sample data, leaving
// the RIFF and data chunks open for write_header_bytes to append to.
int mox_audiorec::create_wav() {
    const std::string native = native_path(path);
    delete_file_if_exists(native.c_str());
    file = mmioOpenA(native.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
    if (!file) return 0;
    riff_chunk.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    sub_chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    sub_chunk.cksize = fmt_chunk_size;
    char fmt[fmt_chunk_size];
    put16(fmt, format.wFormatTag);
    put16(fmt + 2, format.nChannels);
    put32(fmt + 4, format.nSamplesPerSec);
    put32(fmt + 8, format.nAvgBytesPerSec);
    put16(fmt + 12, format.nBlockAlign);
    put16(fmt + 14, format.wBitsPerSample);
    put16(fmt + 16, format.cbSize);
    // Each step runs only if the one before succeeded; the ascend closes the fmt chunk so that the
    // data chunk follows it instead of nesting inside.
    const bool ok = mmioCreateChunk(file, &riff_chunk, MMIO_CREATERIFF) == 0 &&
                    mmioCreateChunk(file, &sub_chunk, 0) == 0 &&
                    mmioWrite(file, fmt, fmt_chunk_size) == fmt_chunk_size && mmioAscend(file, &sub_chunk, 0) == 0;
    sub_chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    // The length is not known yet; close_wav's ascend enters it.
    sub_chunk.cksize = 0;
    if (!ok || mmioCreateChunk(file, &sub_chunk, 0) != 0) {
        // The file is closed before it is deleted, so a failure leaves no partial WAV behind.
        mmioClose(file, 0);
        file = nullptr;
        delete_file_if_exists(native.c_str());
        return 0;
    }
    return 1;
}

void mox_audiorec::close_wav() {
    if (!file) return;
    // The inner data chunk is closed before the RIFF chunk around it, as each ascend corrects the
    // size of its own chunk from what was written.
    const bool sized = mmioAscend(file, &sub_chunk, 0) == 0 && mmioAscend(file, &riff_chunk, 0) == 0;
    if (mmioClose(file, 0) != 0 || !sized) write_failed = 1;
    file = nullptr;
}

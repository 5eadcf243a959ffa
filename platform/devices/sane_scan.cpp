/*
 * Reads a picture from an open SANE device and hands it over as a packed bitmap in global memory.
 * A scan collects up to three raw frames, merges them into 8-bit samples with the top row first,
 * then packs those upside down behind a bitmap header. SANE has to be started through the session
 * functions before devices are listed or opened; a lock and a flag make that start happen once.
 * The scan ends the acquisition itself but leaves the device handle open for its owner.
 */
#include "platform/devices/sane_scan.h"

#include "platform/system/win_system.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <sane/sane.h>

namespace {

constexpr int64_t side_limit = 32767;
// Bounds both the raw bytes of one frame and the merged samples of the whole picture.
constexpr int64_t sample_limit = int64_t(1) << 30;
constexpr size_t read_chunk = 64 * 1024;
constexpr double inches_per_metre = 39.3700787;

// Guards g_started and is held across sane_init, so two threads that begin together start SANE
// once.
std::mutex g_session_lock;
bool g_started = false;

// One frame's samples as the device sent them.
struct frame {
    SANE_Parameters parameters{};
    std::vector<uint8_t> bytes;
    int64_t lines = 0; // complete lines received
};

// Checks what the device announces before any size is computed from it. Rows may be longer than
// needed but not shorter, which keeps sample() inside its row: 10 grey pixels of 1 bit need (10 +
// 7) / 8 = 2 bytes. The line count has just an upper limit here, because SANE reports -1 when the
// length is not known in advance.
bool frame_shape_ok(const SANE_Parameters& p) {
    if (p.pixels_per_line <= 0 || p.pixels_per_line > side_limit || p.bytes_per_line <= 0) return false;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && p.format != SANE_FRAME_RED &&
        p.format != SANE_FRAME_GREEN && p.format != SANE_FRAME_BLUE)
        return false;
    const int64_t channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    const int64_t needed = (int64_t(p.pixels_per_line) * channels * p.depth + 7) / 8;
    return p.bytes_per_line >= needed && p.lines <= side_limit;
}

// Reads the current frame to its end; false on an error or a cancel (*cancelled tells which).
bool read_frame(SANE_Handle device, frame* f, bool* cancelled) {
    const int64_t row = f->parameters.bytes_per_line;
    // Without an announced length the frame is budgeted at 32767 rows, so rows longer than 32769
    // bytes are refused before anything is read.
    const int64_t most = f->parameters.lines > 0 ? row * f->parameters.lines : row * side_limit;
    if (most > sample_limit) return false;
    if (f->parameters.lines > 0) f->bytes.reserve(static_cast<size_t>(most));
    std::vector<uint8_t> chunk(read_chunk);
    for (;;) {
        SANE_Int got = 0;
        const SANE_Status status = sane_read(device, chunk.data(), static_cast<SANE_Int>(chunk.size()), &got);
        // The end of a frame is a status of its own, not SANE_STATUS_GOOD, so it has to be tested
        // before the error check below.
        if (status == SANE_STATUS_EOF) break;
        if (status == SANE_STATUS_CANCELLED) *cancelled = true;
        if (status != SANE_STATUS_GOOD) return false;
        if (got < 0) return false;
        // A device that sends more than it announced is cut at what it announced.
        const size_t room = static_cast<size_t>(most) - f->bytes.size();
        // Once room is 0 nothing more is stored, but reading goes on until the device reports the
        // end of the frame.
        f->bytes.insert(f->bytes.end(), chunk.begin(), chunk.begin() + std::min<size_t>(room, size_t(got)));
    }
    // The division drops an unfinished last row: 1050 bytes in rows of 100 count as 10 lines. A
    // frame without one complete line fails.
    f->lines = static_cast<int64_t>(f->bytes.size()) / row;
    if (f->parameters.lines > 0) f->lines = std::min<int64_t>(f->lines, f->parameters.lines);
    return f->lines > 0;
}

// Sample c of pixel x of a frame row, as 8 bits.
uint8_t sample(const SANE_Parameters& p, const uint8_t* row, int64_t x, int c) {
    const int64_t channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    const int64_t i = x * channels + c;
    if (p.depth == 8) return row[i];
    if (p.depth == 16) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2); // SANE's 16-bit samples are in the machine's order
        // Keeps the high byte, so 0xABCD becomes 0xAB.
        return static_cast<uint8_t>(v >> 8);
    }
    // The leftmost pixel is in the highest bit: grey pixel 10 is bit 5 of byte 1. A set bit is
    // black and gives 0.
    return ((row[i / 8] >> (7 - i % 8)) & 1) ? 0 : 255;
}

// Returns dots per inch, or 0 when the device has no readable numeric option named "resolution";
// the scan goes on without it.
double device_resolution(SANE_Handle device) {
    SANE_Int count = 0;
    if (sane_control_option(device, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return 0;
    // Option 0 holds the number of options, itself included, so the search starts at 1.
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(device, i);
        if (!d || !d->name || std::strcmp(d->name, "resolution") != 0 || d->size < int(sizeof(SANE_Word))) continue;
        if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) return 0;
        // The buffer is sized from the descriptor because an option may hold several words and
        // SANE writes them all; the first one is used.
        std::vector<SANE_Word> value(static_cast<size_t>(d->size) / sizeof(SANE_Word) + 1);
        if (sane_control_option(device, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return 0;
        // Fixed-point values have 16 fraction bits: 0x012C0000 is 300.0.
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value[0]) : double(value[0]);
    }
    return 0;
}

void put_u16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void put_u32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

} // namespace

// Backends read the device on a thread of their own, which ends through pthread_exit and is
// cancelled asynchronously by sane_cancel. The C library finds its unwinder the first time a
// thread exits that way, by opening it under the loader's lock; a cancel arriving then kills the
// thread with the lock held, and the process hangs at its exit. A thread that ends the same way
// once, before any backend runs, has the unwinder found already.
void find_the_unwinder_first() {
    // If the thread can't be created, the start of SANE simply goes on without this preparation.
    pthread_t thread;
    if (pthread_create(
            &thread, nullptr, [](void*) -> void* { pthread_exit(nullptr); }, nullptr) == 0)
        pthread_join(thread, nullptr);
}

// SANE starts once and stays up for the rest of the process: its backends do not all free what
// they hold when it stops (and it reads its configuration once per process anyway), and
// starting it again for every scan would only repeat the device search.
bool sane_session_begin() {
    std::lock_guard<std::mutex> hold(g_session_lock);
    if (!g_started) {
        find_the_unwinder_first();
        SANE_Int version = 0;
        // g_started stays false after a failure, so the next call tries again.
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return false;
        g_started = true;
    }
    return true;
}

// Gives callers an end to pair with sane_session_begin; SANE itself stays up.
void sane_session_end() {}

// Copies the names out, since SANE's own list is valid only until it is asked for devices again. A
// failed query gives an empty list, just like a machine without scanners.
std::vector<sane_device_entry> sane_local_devices() {
    std::vector<sane_device_entry> list;
    const SANE_Device** devices = nullptr;
    if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices) return list;
    // SANE ends its array with a null pointer; at most 64 devices are taken.
    for (size_t i = 0; devices[i] && list.size() < 64; ++i) {
        const SANE_Device* d = devices[i];
        if (!d->name || !d->name[0]) continue;
        list.push_back({d->name, d->vendor ? d->vendor : "", d->model ? d->model : ""});
    }
    return list;
}

bool sane_any_device() {
    if (!sane_session_begin()) return false;
    const bool any = !sane_local_devices().empty();
    sane_session_end();
    return any;
}

HGLOBAL packed_bitmap_from_rows(const std::vector<uint8_t>& samples, int32_t width, int32_t height, int channels,
                                double dpi) {
    if (width <= 0 || height <= 0 || width > side_limit || height > side_limit || (channels != 1 && channels != 3))
        return nullptr;
    if (samples.size() < size_t(width) * size_t(height) * size_t(channels)) return nullptr;
    const int bits = channels * 8;
    // Bitmap rows are padded to 4 bytes: 5 colour pixels take 15 bytes and occupy 16.
    const size_t stride = (size_t(width) * size_t(channels) + 3) & ~size_t(3);
    const size_t palette = channels == 1 ? 256 * 4 : 0;
    const size_t image = stride * size_t(height);
    // GHND memory comes zeroed, so the row padding and the fourth byte of each palette entry need
    // no writing.
    HGLOBAL memory = GlobalAlloc(GHND, 40 + palette + image);
    if (!memory) return nullptr;
    auto* block = static_cast<uint8_t*>(GlobalLock(memory));
    if (!block) {
        GlobalFree(memory);
        return nullptr;
    }
    // Rounded to the nearest dot per metre: 300 dpi gives 11811. An unknown resolution stays 0.
    const uint32_t per_metre = dpi > 0 ? uint32_t(dpi * inches_per_metre + 0.5) : 0;
    // The 40-byte BITMAPINFOHEADER, written by byte offset. The positive height is what declares
    // the rows bottom-up.
    put_u32(block, 40);
    put_u32(block + 4, uint32_t(width));
    put_u32(block + 8, uint32_t(height));
    put_u16(block + 12, 1);
    put_u16(block + 14, uint16_t(bits));
    put_u32(block + 16, 0);
    put_u32(block + 20, uint32_t(image));
    put_u32(block + 24, per_metre);
    put_u32(block + 28, per_metre);
    put_u32(block + 32, channels == 1 ? 256 : 0);
    put_u32(block + 36, 0);
    uint8_t* p = block + 40;
    // Entry i is grey level i, so the grey samples can serve as palette indexes unchanged.
    for (size_t i = 0; i < palette / 4; ++i, p += 4) p[0] = p[1] = p[2] = uint8_t(i);
    uint8_t* rows = block + 40 + palette;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = samples.data() + size_t(y) * size_t(width) * size_t(channels);
        uint8_t* out = rows + size_t(height - 1 - y) * stride; // bottom-up
        if (channels == 1) {
            std::memcpy(out, in, size_t(width));
        } else {
            for (int32_t x = 0; x < width; ++x, in += 3, out += 3) {
                // Samples come as R, G, B, while 24-bit bitmaps store B, G, R.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
    GlobalUnlock(memory);
    return memory;
}

sane_scan_result sane_scan_picture(void* handle, sane_picture* out) {
    auto* device = static_cast<SANE_Handle>(handle);
    *out = sane_picture{};
    std::vector<frame> frames;
    bool cancelled = false;
    bool ok = true;
    // Three-pass scanners deliver red, green and blue as separate frames, each needing its own
    // sane_start; last_frame ends the loop earlier for the others.
    for (int pass = 0; pass < 3 && ok; ++pass) {
        const SANE_Status started = sane_start(device);
        if (started == SANE_STATUS_CANCELLED) cancelled = true;
        if (started != SANE_STATUS_GOOD) {
            ok = false;
            break;
        }
        frame f;
        ok = sane_get_parameters(device, &f.parameters) == SANE_STATUS_GOOD && frame_shape_ok(f.parameters) &&
             read_frame(device, &f, &cancelled);
        if (ok) frames.push_back(std::move(f));
        if (!ok || frames.back().parameters.last_frame) break;
    }
    const double dpi = ok ? device_resolution(device) : 0;
    // SANE expects this call after the last frame as well as after an error, so it comes before
    // any return.
    sane_cancel(device);
    if (!ok || frames.empty()) return cancelled ? sane_scan_result::cancelled : sane_scan_result::failed;

    const SANE_Parameters& first = frames.front().parameters;
    const int32_t width = first.pixels_per_line;
    int64_t height = frames.front().lines;
    bool colour = false;
    for (const frame& f : frames) {
        if (f.parameters.pixels_per_line != width) return sane_scan_result::failed;
        // The shortest frame sets the height, so each row merged below exists in all frames.
        height = std::min(height, f.lines);
        colour = colour || f.parameters.format != SANE_FRAME_GRAY;
    }
    const int channels = colour ? 3 : 1;
    if (int64_t(width) * height * channels > sample_limit) return sane_scan_result::failed;
    // Starts at zero, so a colour whose pass was never delivered stays 0 throughout.
    std::vector<uint8_t> samples(size_t(width) * size_t(height) * size_t(channels), 0);
    for (const frame& f : frames) {
        const SANE_Parameters& p = f.parameters;
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* row = f.bytes.data() + size_t(y) * size_t(p.bytes_per_line);
            uint8_t* to = samples.data() + size_t(y) * size_t(width) * size_t(channels);
            for (int64_t x = 0; x < width; ++x) {
                switch (p.format) {
                case SANE_FRAME_GRAY:
                    // In a colour picture a grey frame is repeated into all three channels.
                    for (int c = 0; c < channels; ++c) to[x * channels + c] = sample(p, row, x, 0);
                    break;
                case SANE_FRAME_RGB:
                    for (int c = 0; c < 3; ++c) to[x * 3 + c] = sample(p, row, x, c);
                    break;
                // The red, green and blue formats are consecutive, so the difference is channel 0,
                // 1 or 2. frame_shape_ok let no other format through, and such a frame has already
                // set channels to 3.
                default: to[x * 3 + (p.format - SANE_FRAME_RED)] = sample(p, row, x, 0); break;
                }
            }
        }
    }
    out->bitmap = packed_bitmap_from_rows(samples, width, int32_t(height), channels, dpi);
    if (!out->bitmap) return sane_scan_result::failed;
    out->width = width;
    out->height = int32_t(height);
    out->bits = channels * 8;
    out->dpi = dpi;
    return sane_scan_result::picture;
}

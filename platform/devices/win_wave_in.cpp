// Sound recording over GStreamer: a pipeline source ! audioconvert ! audioresample !
// caps ! appsink per open device, emptied into the owner's buffers by a timer on the UI thread.
#include "platform/devices/win_wave_in.h"

#include "platform/system/win_time.h"
#include "platform/utf8_text.h"
#include "platform/window/win_message.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace {

// How often captured samples are moved into the owner's buffers.
constexpr UINT pump_period_ms = 20;
// Longest wait for the test source to produce what the clock asks for.
constexpr GstClockTime test_source_timeout = 2 * GST_SECOND;
constexpr const char* test_source_name = "GStreamer test source";

// An entry with a device holds its own reference to it, which forget_devices releases.
struct device_entry {
    std::string name;
    GstDevice* device = nullptr; // null for the test source
};

bool g_use_system = true;
// Tells a list that was read and found empty from one not read yet, so an empty result is not
// searched for again.
bool g_listed = false;
bool g_gst_ready = false;
std::vector<device_entry> g_devices;

bool test_source_chosen() {
    const char* v = std::getenv("MOX_AUDIO_SOURCE");
    return v && std::strcmp(v, "audiotestsrc") == 0;
}

// A success is remembered; a failed start is tried again on the next call.
bool gst_ready() {
    if (!g_gst_ready) g_gst_ready = gst_init_check(nullptr, nullptr, nullptr);
    return g_gst_ready;
}

// A monitor device records what an output plays, so it is no real input. A device without
// properties counts as an input.
bool is_monitor(GstDevice* device) {
    GstStructure* props = gst_device_get_properties(device);
    if (!props) return false;
    const gchar* kind = gst_structure_get_string(props, "device.class");
    const bool monitor = kind && std::strcmp(kind, "monitor") == 0;
    gst_structure_free(props);
    return monitor;
}

void list_system_devices() {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    if (gst_device_monitor_start(monitor)) {
        GList* found = gst_device_monitor_get_devices(monitor);
        for (GList* i = found; i; i = i->next) {
            auto* device = GST_DEVICE(i->data);
            if (is_monitor(device)) continue;
            gchar* name = gst_device_get_display_name(device);
            // The entry takes its own reference, since freeing the found list below releases the
            // references that came with it.
            g_devices.push_back({name ? name : "", GST_DEVICE(gst_object_ref(device))});
            g_free(name);
        }
        g_list_free_full(found, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
}

// Reads the list on first use and keeps it, so device numbers stay the same between calls until
// forget_devices. The chosen test source replaces the system devices altogether, even when those
// are switched off.
const std::vector<device_entry>& devices() {
    if (g_listed) return g_devices;
    // Set before the search, so a failed GStreamer start also leaves an empty list that stays
    // until forget_devices.
    g_listed = true;
    if (!gst_ready()) return g_devices;
    if (test_source_chosen()) {
        g_devices.push_back({test_source_name, nullptr});
    } else if (g_use_system) {
        list_system_devices();
    }
    return g_devices;
}

// Open recordings are not disturbed: they have their own pipeline and keep no pointer into this
// list.
void forget_devices() {
    for (device_entry& e : g_devices)
        if (e.device) gst_object_unref(e.device);
    g_devices.clear();
    g_listed = false;
}

} // namespace

// The state behind one HWAVEIN, created by waveInOpen and deleted by waveInClose. The pipeline is
// owned; the sink is part of it and lives as long as it does.
struct wave_in_device {
    HWND window = nullptr;
    WAVEFORMATEX format{};
    GstElement* pipeline = nullptr;
    GstAppSink* sink = nullptr;
    bool paced = false; // the test source: samples follow the clock
    bool started = false;
    bool failed = false; // the source ended or broke: nothing more arrives
    UINT_PTR timer = 0;
    DWORD start_tick = 0;
    // Frames taken out of carry since the start, including those that found no buffer.
    uint64_t delivered_frames = 0;
    std::vector<BYTE> carry; // pulled but not yet placed
    // Bytes of carry before this offset are used up; the next pull removes them.
    size_t carry_at = 0;
    // The headers and their memory belong to the caller. While a header is in here it has
    // WHDR_INQUEUE set.
    std::deque<WAVEHDR*> queue;
};

namespace {

std::vector<wave_in_device*> g_open;

// Compares the pointer with the open ones without reading through it, so a handle that was already
// closed is refused instead of followed.
bool is_open(wave_in_device* d) { return d && std::find(g_open.begin(), g_open.end(), d) != g_open.end(); }

void post(wave_in_device* d, UINT message, WAVEHDR* header) {
    if (d->window) PostMessageA(d->window, message, reinterpret_cast<WPARAM>(d), reinterpret_cast<LPARAM>(header));
}

// The queue must not be empty. The header leaves it and gets its flags before the message is
// posted, so the owner may unprepare it or queue it again on receipt.
void hand_back_head(wave_in_device* d) {
    WAVEHDR* h = d->queue.front();
    d->queue.pop_front();
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    post(d, MM_WIM_DATA, h);
}

// Places captured bytes into the queued buffers in order; what finds no buffer is lost, as
// with a device whose owner falls behind.
void place(wave_in_device* d, const BYTE* bytes, size_t count) {
    // Each turn makes progress: a full buffer leaves the queue at once and waveInAddBuffer refuses
    // empty ones, so the head has room. With two buffers of 1000 bytes, 1500 bytes fill and return
    // the first and leave 500 in the second.
    while (count > 0 && !d->queue.empty()) {
        WAVEHDR* h = d->queue.front();
        const size_t room = h->dwBufferLength - h->dwBytesRecorded;
        const size_t n = std::min(room, count);
        std::memcpy(h->lpData + h->dwBytesRecorded, bytes, n);
        h->dwBytesRecorded += DWORD(n);
        bytes += n;
        count -= n;
        if (h->dwBytesRecorded == h->dwBufferLength) hand_back_head(d);
    }
}

// The next pulled block of samples into carry; false when none came.
bool pull(wave_in_device* d, GstClockTime timeout) {
    GstSample* sample = gst_app_sink_try_pull_sample(d->sink, timeout);
    if (!sample) {
        // Having no sample is not a failure in itself, as nothing may have arrived yet; the end of
        // the stream is one.
        if (gst_app_sink_is_eos(d->sink)) d->failed = true;
        return false;
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Used bytes are removed before the new ones are added, so carry holds just the unplaced
        // rest. This moves the data, so pointers into carry must be taken again after a pull.
        d->carry.erase(d->carry.begin(), d->carry.begin() + long(d->carry_at));
        d->carry_at = 0;
        d->carry.insert(d->carry.end(), map.data, map.data + map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return true;
}

// Takes an error message off the bus, so a true answer is given once for it; pump keeps the result
// in failed.
bool pipeline_broke(wave_in_device* d) {
    GstBus* bus = gst_element_get_bus(d->pipeline);
    if (!bus) return false;
    GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (!m) return false;
    gst_message_unref(m);
    return true;
}

// Moves what was captured up to now into the buffers.
void pump(wave_in_device* d) {
    if (!d->started || d->failed) return;
    if (pipeline_broke(d)) {
        d->failed = true;
        return;
    }
    const size_t frame_bytes = d->format.nBlockAlign;
    if (d->paced) {
        // The subtraction is done in 32 bits, so a tick count that wraps still works: from
        // 0xFFFFFFF0 to 0x10 gives 32 ms.
        const uint64_t elapsed = DWORD(GetTickCount() - d->start_tick);
        // Counted from the start and not from the last tick, so rounding does not add up: at 11025
        // Hz, 30 ms gives 330 frames, and the lost fraction is made up later. The 64-bit product
        // cannot overflow.
        const uint64_t wanted = elapsed * d->format.nSamplesPerSec / 1000;
        while (d->delivered_frames < wanted) {
            const size_t have = (d->carry.size() - d->carry_at) / frame_bytes;
            if (have == 0) {
                if (!pull(d, test_source_timeout)) {
                    d->failed = true;
                    return;
                }
                // Goes round again to count the frames, as a block may still leave less than one
                // whole frame.
                continue;
            }
            // Takes no more than the clock allows; the rest of the block waits in carry for a
            // later tick.
            const size_t n = size_t(std::min<uint64_t>(have, wanted - d->delivered_frames));
            place(d, d->carry.data() + d->carry_at, n * frame_bytes);
            d->carry_at += n * frame_bytes;
            // Frames that found no buffer count too, so a recording without buffers does not catch
            // up with old samples later.
            d->delivered_frames += n;
        }
        return;
    }
    // A zero timeout takes what is ready and does not hold the UI thread.
    while (pull(d, 0)) {
        // Buffers receive whole frames. With 4-byte frames, 1002 bytes give 1000 now, and the last
        // 2 wait in carry to be joined with the next block.
        const size_t whole = (d->carry.size() - d->carry_at) / frame_bytes * frame_bytes;
        place(d, d->carry.data() + d->carry_at, whole);
        d->carry_at += whole;
        d->delivered_frames += whole / frame_bytes;
    }
}

// The timer has no window, so its id is what leads back to the device. For a device that is not
// started, pump returns at once.
void pump_timer(HWND, UINT, UINT_PTR id, DWORD) {
    for (wave_in_device* d : g_open)
        if (d->timer == id) pump(d);
}

// The derived fields must agree with the basic ones: 16-bit stereo at 44100 Hz needs a block of 4
// bytes and 176400 bytes per second.
bool format_supported(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels < 1 || f.nChannels > 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 96000) return false;
    const DWORD align = DWORD(f.nChannels) * f.wBitsPerSample / 8;
    return f.nBlockAlign == align && f.nAvgBytesPerSec == align * f.nSamplesPerSec;
}

GstElement* make_source(const device_entry& entry) {
    if (!entry.device) {
        GstElement* source = gst_element_factory_make("audiotestsrc", nullptr);
        // A source that is not live makes samples as fast as they are pulled, which lets pump set
        // the pace by the clock.
        if (source) g_object_set(source, "is-live", FALSE, nullptr);
        return source;
    }
    return gst_device_create_element(entry.device, nullptr);
}

// source ! audioconvert ! audioresample ! capsfilter ! appsink; null when an element is missing.
GstElement* make_pipeline(const device_entry& entry, const WAVEFORMATEX& f, GstAppSink** sink_out) {
    GstElement* pipeline = gst_pipeline_new("mox-wave-in");
    GstElement* source = make_source(entry);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!pipeline || !source || !convert || !resample || !filter || !sink) {
        // These elements are not in a bin yet and their references still float, so each is sunk
        // and then released to free it.
        for (GstElement* e : {pipeline, source, convert, resample, filter, sink})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    // The samples arrive as the caller's PCM format wants them: unsigned for 8 bits, signed
    // little-endian for 16. The converter and resampler before the filter bridge the difference
    // from the source.
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, f.wBitsPerSample == 8 ? "U8" : "S16LE",
                                        "rate", G_TYPE_INT, int(f.nSamplesPerSec), "channels", G_TYPE_INT,
                                        int(f.nChannels), "layout", G_TYPE_STRING, "interleaved", nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    // No random dither: the same input gives the same samples.
    g_object_set(convert, "dithering", 0, nullptr);
    gst_caps_unref(caps);
    // The test source is held back by a short queue and pulled as the clock runs; a real
    // input keeps everything until the timer takes it.
    g_object_set(sink, "sync", FALSE, "emit-signals", FALSE, "max-buffers", entry.device ? 0u : 4u, "drop", FALSE,
                 nullptr);
    // The pipeline owns the elements from here on, so releasing it frees them all. The sink given
    // to the caller is therefore a borrowed pointer.
    gst_bin_add_many(GST_BIN(pipeline), source, convert, resample, filter, sink, nullptr);
    if (!gst_element_link_many(source, convert, resample, filter, sink, nullptr)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    *sink_out = GST_APP_SINK(sink);
    return pipeline;
}

// Lets go of the input but leaves the queued buffers alone; waveInReset hands those back.
void stop_pipeline(wave_in_device* d) {
    if (d->pipeline) gst_element_set_state(d->pipeline, GST_STATE_NULL);
    d->started = false;
}

} // namespace

UINT waveInGetNumDevs() { return UINT(devices().size()); }

MMRESULT waveInGetDevCapsA(UINT_PTR device, WAVEINCAPSA* caps, UINT size) {
    if (!caps || size < sizeof(WAVEINCAPSA)) return MMSYSERR_INVALPARAM;
    const auto& list = devices();
    // The mapper means the first device. It may arrive as a 32-bit value or as -1 widened to
    // pointer size, so both are accepted.
    if (device == UINT_PTR(WAVE_MAPPER) || device == UINT_PTR(-1)) device = 0;
    if (device >= list.size()) return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof *caps);
    utf8_copy_bounded(caps->szPname, list[device].name.c_str(), sizeof caps->szPname);
    // The same for every device, because the pipeline converts whatever the input delivers.
    caps->wChannels = 2;
    caps->dwFormats = 0x00000FFF; // 11, 22 and 44 kHz in every channel count and depth
    return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(HWAVEIN* out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
    // Cleared first, so a failed open leaves a null handle and not an old one.
    if (out) *out = nullptr;
    if (!out || !format) return MMSYSERR_INVALPARAM;
    if (flags & ~CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
    const auto& list = devices();
    if (list.empty()) return MMSYSERR_NODRIVER;
    const size_t index = device == WAVE_MAPPER ? 0 : device;
    if (index >= list.size()) return MMSYSERR_BADDEVICEID;
    if (!format_supported(*format)) return WAVERR_BADFORMAT;
    auto* d = new wave_in_device;
    d->window = flags & CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr;
    d->format = *format;
    d->format.cbSize = 0;
    // An entry without a device is the test source, which has to be paced by the clock.
    d->paced = list[index].device == nullptr;
    d->pipeline = make_pipeline(list[index], *format, &d->sink);
    // Ready means the input could be opened.
    if (!d->pipeline || gst_element_set_state(d->pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        if (d->pipeline) {
            // An element has to be back in the NULL state before its last reference goes.
            gst_element_set_state(d->pipeline, GST_STATE_NULL);
            gst_object_unref(d->pipeline);
        }
        delete d;
        return MMSYSERR_ERROR;
    }
    g_open.push_back(d);
    // The timer runs from open to close, not just while recording. The open message is posted, so
    // the window gets it from its message loop and not from inside this call.
    d->timer = SetTimer(nullptr, 0, pump_period_ms, pump_timer);
    post(d, MM_WIM_OPEN, nullptr);
    *out = d;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT size) {
    if (!is_open(device)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT size) {
    if (!is_open(device)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    // The buffer may still be written to while it is queued, so its owner must wait for it or call
    // waveInReset.
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT size) {
    if (!is_open(device)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    // Keeps one header from standing in the queue twice.
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Buffers may be added before the start or during recording; they are filled in the order they
    // were added.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    device->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN device) {
    if (!is_open(device)) return MMSYSERR_INVALHANDLE;
    // A second start changes nothing. After the source has failed, started stays true, so a new
    // recording needs waveInReset first.
    if (device->started) return MMSYSERR_NOERROR;
    if (gst_element_set_state(device->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // Returns to the state waveInOpen left, so the start can be tried again.
        gst_element_set_state(device->pipeline, GST_STATE_READY);
        return MMSYSERR_ERROR;
    }
    device->started = true;
    device->failed = false;
    // The clock, the frame count and carry begin anew together, so the pace is right and no
    // samples of an earlier run reach the new buffers.
    device->start_tick = GetTickCount();
    device->delivered_frames = 0;
    device->carry.clear();
    device->carry_at = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN device) {
    if (!is_open(device)) return MMSYSERR_INVALHANDLE;
    // What was captured up to now goes into the buffers before they are handed back.
    pump(device);
    // Has to follow pump, which does nothing once started is false.
    stop_pipeline(device);
    // Opens the input again for the next start. The buffers then go back in order, a partly filled
    // one with its dwBytesRecorded and an untouched one with 0.
    if (device->pipeline) gst_element_set_state(device->pipeline, GST_STATE_READY);
    while (!device->queue.empty()) hand_back_head(device);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device) {
    if (!is_open(device)) return MMSYSERR_INVALHANDLE;
    // Buffers still queued block the close, so the owner calls waveInReset first to get them back.
    if (!device->queue.empty()) return WAVERR_STILLPLAYING;
    // The timer goes first, and the device leaves g_open before it is deleted, so pump_timer
    // cannot reach freed memory.
    if (device->timer) KillTimer(nullptr, device->timer);
    stop_pipeline(device);
    gst_object_unref(device->pipeline);
    g_open.erase(std::find(g_open.begin(), g_open.end(), device));
    // The handle in this message just tells the window which device closed; it is refused as
    // invalid if used again.
    post(device, MM_WIM_CLOSE, nullptr);
    delete device;
    return MMSYSERR_NOERROR;
}

void platform_wave_in_use_system_devices(bool use) {
    if (use == g_use_system) return;
    g_use_system = use;
    // The next call of devices() reads the list afresh under the new setting, so earlier device
    // numbers may no longer fit.
    forget_devices();
}

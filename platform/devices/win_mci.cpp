// The "avivideo" device over GStreamer: filesrc ! decodebin, its video through videoconvert
// into an appsink of BGRx frames pulled in order on the UI thread, each shown in the clip's
// own child window. Its sound, if any, plays through a second player of its own (clip_sound),
// started at the frame each play request starts from.
#include "platform/devices/win_mci.h"

#include "platform/devices/clip_sound.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_file.h"
#include "platform/system/win_time.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr const char* driver_type = "avivideo";
constexpr const char* video_class = "MoxMciVideo";
// Shorter than a frame at usual rates: at 25 frames a second about four ticks fall on each frame,
// and advance ignores those that bring no new one.
constexpr UINT frame_timer_ms = 10;
// Longest wait for the decoder: to open a clip, or to reach one frame.
constexpr GstClockTime open_timeout = 5 * GST_SECOND;
constexpr GstClockTime frame_timeout = 2 * GST_SECOND;
// A frame this far ahead is reached by seeking rather than decoding every frame on the way.
constexpr long seek_ahead = 25;

// One opened device. The window's user data and the pad-added handler keep plain pointers to it,
// so it must not move or be freed before free_clip has cut both off.
struct mci_clip {
    MCIDEVICEID id = 0;
    std::string name; // the type or the alias it answers to
    // Opened by type alone: it has no pipeline or window, and of the commands on a device only
    // closing is accepted.
    bool driver = false;
    HWND window = nullptr;
    GstElement* pipeline = nullptr;
    GstElement* video_in = nullptr; // where decoded video enters
    GstElement* audio_in = nullptr;
    // Borrowed from the pipeline, which owns it, so it is not released separately.
    GstAppSink* sink = nullptr;
    int width = 0, height = 0;
    int rate_num = 0, rate_den = 1; // frames a second as a fraction
    long length = 0;                // in frames
    std::vector<uint32_t> picture;  // BGRx, top row first
    long decoded = -1;              // the frame in picture
    bool broken = false;
    // Play state.
    bool playing = false;
    // to is -1 when play runs to the last frame. position is the last frame shown, or the one the
    // clock had reached when play was halted; a play request without a start begins there.
    long from = 0, to = -1, position = 0;
    DWORD start_tick = 0;
    // In thousandths of the clip's own speed, so 1000 is normal and 500 is half.
    DWORD speed = 1000;
    DWORD time_format = MCI_FORMAT_MILLISECONDS;
    bool audio = true;
    HWND notify_to = nullptr;
    bool has_sound = false;
    clip_sound* sound = nullptr;
};

// Nothing here is locked, so commands must come from the thread that handles the clip windows'
// timer and paint messages.
std::vector<std::unique_ptr<mci_clip>> g_devices;
// Starts at 1 because mciGetDeviceIDA answers 0 for no such device.
MCIDEVICEID g_next_id = 1;
bool g_class_registered = false;

mci_clip* find(MCIDEVICEID id) {
    for (auto& d : g_devices)
        if (d->id == id) return d.get();
    return nullptr;
}

// Forgets the window after posting, so one play request is answered at most once, whether it
// finishes, is aborted or is superseded.
void notify(mci_clip* c, WPARAM code) {
    if (!c->notify_to) return;
    PostMessageA(c->notify_to, MM_MCINOTIFY, code, LPARAM(c->id));
    c->notify_to = nullptr;
}

long frame_of_time(const mci_clip* c, GstClockTime t) {
    if (c->rate_den == 0) return 0;
    // Half a frame is added so that the division rounds to the nearest frame. At 30000/1001 frame
    // 1 starts at 33366666 ns after truncation; plain division would turn that back into frame 0,
    // rounding gives 1.
    return long((t * uint64_t(c->rate_num) + uint64_t(c->rate_den) * GST_SECOND / 2) /
                (uint64_t(c->rate_den) * GST_SECOND));
}

GstClockTime time_of_frame(const mci_clip* c, long frame) {
    if (c->rate_num == 0) return 0;
    return GstClockTime(frame) * uint64_t(c->rate_den) * GST_SECOND / uint64_t(c->rate_num);
}

long last_frame(const mci_clip* c) { return std::max(0L, c->length - 1); }

// Takes the stream back to its first frame by running it again.
bool restart(mci_clip* c) {
    // Dropping to READY makes the source begin the file again on the way back up. The change to
    // PLAYING may finish later on other threads, hence the wait for it below.
    gst_element_set_state(c->pipeline, GST_STATE_READY);
    if (gst_element_set_state(c->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
    GstState state = GST_STATE_NULL;
    return gst_element_get_state(c->pipeline, &state, nullptr, open_timeout) == GST_STATE_CHANGE_SUCCESS &&
           state == GST_STATE_PLAYING;
}

// Pulls decoded frames until frame n is in the picture; false when it never comes.
bool decode_to(mci_clip* c, long n) {
    if (c->broken || !c->sink) return false;
    // A request past either end is served with the nearest real frame, and one for the frame
    // already held returns without pulling anything.
    n = std::clamp(n, 0L, last_frame(c));
    if (n == c->decoded) return true;
    // The sink only hands out frames going forward, so going back needs a seek. With frame 10
    // held, frame 35 is reached by decoding on, and frame 36 by seeking.
    if (n < c->decoded || n > c->decoded + seek_ahead) {
        // A seek fails once the stream has ended: the stream then starts again from its first
        // frame.
        if (!gst_element_seek_simple(c->pipeline, GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), time_of_frame(c, n)) &&
            !restart(c))
            return false;
        // The next frame can now be from anywhere in the stream, so the old number no longer
        // counts.
        c->decoded = -1;
    }
    while (true) {
        // Null means the stream ended or no frame came within the timeout; either way the loop
        // stops instead of hanging the window.
        GstSample* sample = gst_app_sink_try_pull_sample(c->sink, frame_timeout);
        if (!sample) return false;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        // The frame number comes from the timestamp, which stays right after a seek or a restart.
        // A frame without one counts as the next after the last.
        const long index = buffer && GST_BUFFER_PTS_IS_VALID(buffer) ? frame_of_time(c, GST_BUFFER_PTS(buffer))
                                                                     : c->decoded + 1;
        GstMapInfo map;
        // Earlier frames are dropped without copying. A later one is accepted if n itself never
        // appears, and decoded then records the number really reached.
        if (index >= n && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // At four bytes a pixel the rows need no padding, so the whole picture is one block.
            const size_t bytes = size_t(c->width) * size_t(c->height) * 4;
            if (map.size >= bytes) std::memcpy(c->picture.data(), map.data, bytes);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        c->decoded = index;
        if (index >= n) return true;
    }
}

void show_frame(mci_clip* c, long n) {
    // The position moves only when the frame was reached, so during play the next timer tick tries
    // again. The repaint skips the erase because the picture covers the whole client area.
    if (decode_to(c, n)) c->position = std::clamp(n, 0L, last_frame(c));
    if (c->window) InvalidateRect(c->window, nullptr, FALSE);
}

// The frame the clock has reached since play started.
long frame_now(const mci_clip* c) {
    // The subtraction is done in 32 bits, so it stays right when the tick count wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint64_t elapsed = DWORD(GetTickCount() - c->start_tick);
    // One 1000 turns milliseconds into seconds, the other takes out the speed unit. At 25 frames a
    // second, 2000 ms give 50 frames at speed 1000 and 100 at speed 2000. The result is not
    // limited to the clip; callers do that.
    const uint64_t advanced = elapsed * uint64_t(c->rate_num) * c->speed / (uint64_t(c->rate_den) * 1000 * 1000);
    return c->from + long(advanced);
}

// Runs from the timer, from a play request and from a position query. It goes straight to the
// frame the clock has reached, so frames that are late are skipped and play keeps its pace.
void advance(mci_clip* c) {
    if (!c->playing) return;
    const long end = c->to >= 0 ? std::min(c->to, last_frame(c)) : last_frame(c);
    const long n = frame_now(c);
    if (n >= end) {
        show_frame(c, end);
        c->playing = false;
        notify(c, MCI_NOTIFY_SUCCESSFUL);
        return;
    }
    if (n != c->position) show_frame(c, n);
}

// The sound is heard only when it is switched on and the clip plays at its own speed.
bool sound_heard(const mci_clip* c) { return c->audio && c->speed == 1000; }

// Starts the sound at the frame the play request starts from, up to its last frame.
void start_sound(mci_clip* c) {
    if (!c->sound) return;
    // Frame numbers become nanoseconds; -1 asks for the sound up to its end.
    const int64_t to = c->to >= 0 ? int64_t(time_of_frame(c, c->to)) : -1;
    // Sound that is not to be heard is started muted, so switching it on during play needs no new
    // start.
    clip_sound_play(c->sound, time_of_frame(c, c->from), to, !sound_heard(c));
}

void halt(mci_clip* c, WPARAM why) {
    // Must come before playing is cleared. It keeps the frame the clock reached, limited to the
    // end of the request, so that a later play goes on from there.
    if (c->playing) c->position = std::min(frame_now(c), c->to >= 0 ? c->to : last_frame(c));
    if (c->playing) clip_sound_pause(c->sound);
    c->playing = false;
    notify(c, why);
}

LRESULT video_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null while the window is being created and after free_clip has cleared it; the messages of
    // those moments must do without a clip.
    auto* c = reinterpret_cast<mci_clip*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_TIMER:
        if (c) advance(c);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Called even when there is no picture to draw, because it marks the window as painted;
        // otherwise WM_PAINT would keep coming.
        HDC dc = BeginPaint(window, &ps);
        if (dc && c && c->width > 0) {
            RECT r;
            GetClientRect(window, &r);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = c->width;
            // A negative height tells GDI that the top row comes first, as GStreamer delivers it.
            info.bmiHeader.biHeight = -c->height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            StretchDIBits(dc, 0, 0, r.right, r.bottom, 0, 0, c->width, c->height, c->picture.data(), &info,
                          DIB_RGB_COLORS, SRCCOPY);
        }
        EndPaint(window, &ps);
        return 0;
    }
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

bool register_video_class() {
    WNDCLASSA wc{};
    // The class goes when the window layer stops; it is registered again for its next run.
    if (g_class_registered && GetClassInfoA(nullptr, video_class, &wc)) return true;
    wc.lpfnWndProc = video_procedure;
    wc.lpszClassName = video_class;
    g_class_registered = RegisterClassA(&wc) != 0;
    return g_class_registered;
}

// decodebin's streams: the first video stream goes to the frames, the first sound to nothing.
void on_pad_added(GstElement*, GstPad* pad, gpointer data) {
    auto* c = static_cast<mci_clip*>(data);
    // A new pad may have no settled caps yet; then those it could carry are asked for instead.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const gchar* kind = caps && gst_caps_get_size(caps) > 0 ? gst_structure_get_name(gst_caps_get_structure(caps, 0))
                                                            : "";
    GstElement* target = g_str_has_prefix(kind, "video/")   ? c->video_in
                         : g_str_has_prefix(kind, "audio/") ? c->audio_in
                                                            : nullptr;
    if (target && target == c->audio_in) c->has_sound = true;
    // kind points into the caps, so they are released only after the target has been chosen from
    // it.
    if (caps) gst_caps_unref(caps);
    if (!target) return;
    GstPad* in = gst_element_get_static_pad(target, "sink");
    // A second video or audio stream finds the input already linked and is left unconnected.
    if (in && !gst_pad_is_linked(in)) gst_pad_link(pad, in);
    if (in) gst_object_unref(in);
}

// Copes with a clip that was only partly built. The pipeline is stopped before it is released,
// which ends the threads that may call on_pad_added. The timer and the window's pointer go before
// the window does, so that no late message reaches a dying clip.
void free_clip(mci_clip* c) {
    clip_sound_close(c->sound);
    c->sound = nullptr;
    if (c->pipeline) {
        gst_element_set_state(c->pipeline, GST_STATE_NULL);
        gst_object_unref(c->pipeline);
        c->pipeline = nullptr;
    }
    if (c->window) {
        KillTimer(c->window, 1);
        SetWindowLongPtrA(c->window, GWLP_USERDATA, 0);
        DestroyWindow(c->window);
        c->window = nullptr;
    }
}

// Builds and prerolls the pipeline; 0 or an MCIERR code.
MCIERROR load(mci_clip* c, const std::string& path) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return MCIERR_HARDWARE;
    c->pipeline = gst_pipeline_new("mox-avi");
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* silence = gst_element_factory_make("fakesink", nullptr);
    if (!c->pipeline || !source || !decode || !convert || !filter || !sink || !queue || !silence) {
        // New elements carry a floating reference that nobody owns; taking it and then dropping it
        // frees them. The pipeline itself is left to free_clip.
        for (GstElement* e : {source, decode, convert, filter, sink, queue, silence})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        return MCIERR_HARDWARE;
    }
    g_object_set(source, "location", path.c_str(), nullptr);
    // Forces videoconvert to deliver the byte order of a 32-bit DIB, so a frame can be painted
    // without another conversion.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // Frames are taken as the program's clock asks for them, not as GStreamer's clock runs.
    g_object_set(sink, "sync", FALSE, "max-buffers", 2u, "drop", FALSE, nullptr);
    // With async off this sink does not hold up the pipeline's change to PAUSED, so a clip without
    // sound, where nothing ever arrives here, still opens.
    g_object_set(silence, "sync", FALSE, "async", FALSE, nullptr);
    // From here the pipeline owns the elements, and a failure further down needs only free_clip in
    // the caller.
    gst_bin_add_many(GST_BIN(c->pipeline), source, decode, convert, filter, sink, queue, silence, nullptr);
    // decodebin is not linked onwards here, because its output pads appear only once it has seen
    // the streams; on_pad_added joins them.
    if (!gst_element_link(source, decode) || !gst_element_link_many(convert, filter, sink, nullptr) ||
        !gst_element_link(queue, silence))
        return MCIERR_HARDWARE;
    c->video_in = convert;
    c->audio_in = queue;
    c->sink = GST_APP_SINK(sink);
    g_signal_connect(decode, "pad-added", G_CALLBACK(on_pad_added), c);
    if (gst_element_set_state(c->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return MCIERR_INVALID_FILE;
    GstState state = GST_STATE_NULL;
    // Reaching PAUSED means a first frame has arrived at the sink, so the caps read below are the
    // negotiated ones.
    if (gst_element_get_state(c->pipeline, &state, nullptr, open_timeout) != GST_STATE_CHANGE_SUCCESS ||
        state != GST_STATE_PAUSED)
        return MCIERR_INVALID_FILE;
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    GstCaps* negotiated = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (pad) gst_object_unref(pad);
    if (!negotiated) return MCIERR_INVALID_FILE;
    const GstStructure* s = gst_caps_get_structure(negotiated, 0);
    gst_structure_get_int(s, "width", &c->width);
    gst_structure_get_int(s, "height", &c->height);
    gst_structure_get_fraction(s, "framerate", &c->rate_num, &c->rate_den);
    gst_caps_unref(negotiated);
    // Later divisions rely on both parts of the rate being above 0, so a clip without a fixed
    // frame rate is refused here.
    if (c->width <= 0 || c->height <= 0 || c->width > 32767 || c->height > 32767 || c->rate_num <= 0 || c->rate_den <= 0)
        return MCIERR_INVALID_FILE;
    gint64 duration = 0;
    if (gst_element_query_duration(c->pipeline, GST_FORMAT_TIME, &duration) && duration > 0)
        c->length = std::max(1L, frame_of_time(c, GstClockTime(duration)));
    else
        c->length = 1;
    c->picture.assign(size_t(c->width) * size_t(c->height), 0);
    // appsink hands out its samples only while PLAYING. The decoder still does not run away, as it
    // waits once two frames are queued.
    if (gst_element_set_state(c->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return MCIERR_INVALID_FILE;
    return decode_to(c, 0) ? 0 : MCIERR_INVALID_FILE;
}

MCIERROR open_device(DWORD_PTR flags, MCI_DGV_OPEN_PARMSA* p) {
    if (!p) return MCIERR_MISSING_PARAMETER;
    if ((flags & MCI_OPEN_TYPE) && (!p->lpstrDeviceType || strcasecmp(p->lpstrDeviceType, driver_type) != 0))
        return MCIERR_INVALID_DEVICE_NAME;
    auto c = std::make_unique<mci_clip>();
    // The name mciGetDeviceIDA finds later: the alias if given, else the element name, else the
    // device type.
    c->name = (flags & MCI_OPEN_ALIAS) && p->lpstrAlias ? p->lpstrAlias : driver_type;
    if (!(flags & MCI_OPEN_ELEMENT)) {
        if (!(flags & MCI_OPEN_TYPE)) return MCIERR_MISSING_PARAMETER;
        c->driver = true;
    } else {
        if (!p->lpstrElementName || !p->lpstrElementName[0]) return MCIERR_MISSING_PARAMETER;
        if (!(flags & MCI_OPEN_ALIAS)) c->name = p->lpstrElementName;
        const std::string path = native_path(p->lpstrElementName);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return MCIERR_FILE_NOT_FOUND;
        // The clip is not in the device list yet, so a failure has to undo the load here; the
        // caller's device number is written only on success.
        if (const MCIERROR e = load(c.get(), path)) {
            free_clip(c.get());
            return e;
        }
        if (c->has_sound) c->sound = clip_sound_open(path);
        const HWND parent = flags & MCI_DGV_OPEN_PARENT ? p->hWndParent : nullptr;
        DWORD style = flags & MCI_DGV_OPEN_WS ? p->dwStyle : 0;
        // The window starts hidden whatever style was asked for; MCI_WINDOW shows it.
        style &= ~WS_VISIBLE;
        if (parent) style |= WS_CHILD;
        if (!register_video_class() || !(c->window = CreateWindowExA(0, video_class, "", style, 0, 0, c->width,
                                                                     c->height, parent, nullptr, nullptr, nullptr))) {
            free_clip(c.get());
            return MCIERR_HARDWARE;
        }
        // The pointer stays good when the unique_ptr moves into the list, since the clip itself
        // does not move.
        SetWindowLongPtrA(c->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c.get()));
        SetTimer(c->window, 1, frame_timer_ms, nullptr);
    }
    c->id = g_next_id++;
    p->wDeviceID = c->id;
    g_devices.push_back(std::move(c));
    return 0;
}

DWORD to_format(const mci_clip* c, long frame) {
    if (c->time_format == MCI_FORMAT_FRAMES) return DWORD(frame);
    // Frame 50 at 25 frames a second is 2000 ms. At 30000/1001 frame 1 gives 33 ms, which
    // from_format rounds back to frame 1.
    return DWORD(time_of_frame(c, frame) / GST_MSECOND);
}

long from_format(const mci_clip* c, DWORD value) {
    if (c->time_format == MCI_FORMAT_FRAMES) return long(value);
    return frame_of_time(c, GstClockTime(value) * GST_MSECOND);
}

} // namespace

MCIDEVICEID mciGetDeviceIDA(const char* name) {
    if (!name) return 0;
    // Case is ignored, and the device opened first wins when several share a name, as those opened
    // by type without an alias do.
    for (auto& d : g_devices)
        if (strcasecmp(d->name.c_str(), name) == 0) return d->id;
    return 0;
}

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
    // Handled before the lookup, because there is no device number yet.
    if (message == MCI_OPEN) return open_device(flags, reinterpret_cast<MCI_DGV_OPEN_PARMSA*>(parameters));
    mci_clip* c = find(device);
    if (!c) return MCIERR_INVALID_DEVICE_ID;
    auto* generic = reinterpret_cast<MCI_GENERIC_PARMS*>(parameters);
    if (message == MCI_CLOSE) {
        halt(c, MCI_NOTIFY_ABORTED);
        free_clip(c);
        // c is dangling after this line. The windows and the pipeline have to be gone first, which
        // free_clip has seen to.
        g_devices.erase(std::find_if(g_devices.begin(), g_devices.end(), [&](auto& d) { return d.get() == c; }));
        return 0;
    }
    if (c->driver) return MCIERR_NONAPPLICABLE_FUNCTION;
    const HWND callback = flags & MCI_NOTIFY && generic ? reinterpret_cast<HWND>(generic->dwCallback) : nullptr;
    switch (message) {
    case MCI_PLAY: {
        auto* p = reinterpret_cast<MCI_PLAY_PARMS*>(parameters);
        if ((flags & (MCI_FROM | MCI_TO)) && !p) return MCIERR_MISSING_PARAMETER;
        const long from = flags & MCI_FROM ? from_format(c, p->dwFrom) : c->position;
        const long to = flags & MCI_TO ? from_format(c, p->dwTo) : -1;
        // Checked before anything is halted, so a refused request leaves the current play running.
        if (from < 0 || from > last_frame(c) || (to >= 0 && to > last_frame(c))) return MCIERR_OUT_OF_RANGE;
        halt(c, MCI_NOTIFY_SUPERSEDED);
        c->from = from;
        c->to = to;
        c->start_tick = GetTickCount();
        c->playing = true;
        // Set only after halt, which would otherwise send the superseded message to the new
        // request's window.
        c->notify_to = callback;
        show_frame(c, from);
        start_sound(c);
        // Ends the play at once when the start is already the end, instead of waiting for the
        // timer.
        advance(c);
        return 0;
    }
    case MCI_PAUSE:
    case MCI_STOP:
        halt(c, MCI_NOTIFY_ABORTED);
        // The halted play's window has been told of the abort; this answers the pause or stop
        // request itself.
        if (callback) PostMessageA(callback, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, LPARAM(c->id));
        return 0;
    case MCI_SEEK: {
        auto* p = reinterpret_cast<MCI_SEEK_PARMS*>(parameters);
        if (!(flags & MCI_TO) || !p) return MCIERR_MISSING_PARAMETER;
        const long to = from_format(c, p->dwTo);
        if (to < 0 || to > last_frame(c)) return MCIERR_OUT_OF_RANGE;
        halt(c, MCI_NOTIFY_ABORTED);
        show_frame(c, to);
        return 0;
    }
    case MCI_STATUS: {
        auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(parameters);
        if (!(flags & MCI_STATUS_ITEM) || !p) return MCIERR_MISSING_PARAMETER;
        switch (p->dwItem) {
        case MCI_STATUS_LENGTH: p->dwReturn = to_format(c, c->length); return 0;
        case MCI_STATUS_POSITION:
            // Finishes a play whose end has passed but whose timer message is still waiting, so
            // the caller does not read a position beyond the end.
            advance(c);
            p->dwReturn = to_format(c, c->playing ? frame_now(c) : c->position);
            return 0;
        case MCI_DGV_STATUS_HWND: p->dwReturn = reinterpret_cast<DWORD_PTR>(c->window); return 0;
        case MCI_DGV_STATUS_FRAME_RATE:
            // In thousandths of a frame a second: 25/1 gives 25000 and 30000/1001 gives 29970.
            p->dwReturn = DWORD_PTR(uint64_t(c->rate_num) * 1000 / uint64_t(c->rate_den));
            return 0;
        default: return MCIERR_UNRECOGNIZED_COMMAND;
        }
    }
    case MCI_WHERE: {
        auto* p = reinterpret_cast<MCI_DGV_RECT_PARMS*>(parameters);
        if (!(flags & MCI_DGV_WHERE_SOURCE) || !p) return MCIERR_MISSING_PARAMETER;
        p->rc = RECT{0, 0, c->width, c->height};
        return 0;
    }
    case MCI_WINDOW: {
        auto* p = reinterpret_cast<MCI_DGV_WINDOW_PARMSA*>(parameters);
        if (!(flags & MCI_DGV_WINDOW_STATE) || !p) return MCIERR_MISSING_PARAMETER;
        ShowWindow(c->window, int(p->nCmdShow));
        return 0;
    }
    case MCI_SET: {
        auto* p = reinterpret_cast<MCI_DGV_SET_PARMS*>(parameters);
        if (!p) return MCIERR_MISSING_PARAMETER;
        if (flags & MCI_SET_TIME_FORMAT) {
            if (p->dwTimeFormat != MCI_FORMAT_FRAMES && p->dwTimeFormat != MCI_FORMAT_MILLISECONDS)
                return MCIERR_OUT_OF_RANGE;
            c->time_format = p->dwTimeFormat;
        }
        if (flags & MCI_SET_AUDIO) {
            if ((flags & MCI_SET_ON) && (flags & MCI_SET_OFF)) return MCIERR_FLAGS_NOT_COMPATIBLE;
            c->audio = (flags & MCI_SET_ON) != 0;
            clip_sound_mute(c->sound, !sound_heard(c));
        }
        if (flags & MCI_DGV_SET_SPEED) {
            // The frame reached so far stays; the new speed counts from here.
            if (c->playing) {
                // Has to be worked out at the old speed, before the new one is stored. After 2 s
                // at 25 frames a second from becomes 50; at speed 500, one more second adds 12 and
                // gives frame 62.
                c->from = frame_now(c);
                c->start_tick = GetTickCount();
            }
            c->speed = p->dwSpeed;
            // Starts the sound again from the new starting frame, muted unless the speed is back
            // at 1000.
            if (c->playing) start_sound(c);
        }
        return 0;
    }
    default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

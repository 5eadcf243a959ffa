#include "platform/devices/clip_sound.h"

#include "platform/devices/win_sound.h"

#include <mutex>

#include <gst/gst.h>

namespace {

// Longest wait for the sound to be ready to start (or, into a file, to be written).
constexpr GstClockTime ready_timeout = 5 * GST_SECOND;
constexpr GstClockTime file_timeout = 30 * GST_SECOND;
// playbin's flags: the audio stream only, muted by playbin itself (whatever the output).
constexpr guint play_audio_only = 0x2 | 0x10;

std::mutex g_lock;
std::string g_file_output;

std::string file_output() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_file_output;
}

// The output the sound goes to: a WAV file, a silent sink on the clock, or the desktop's.
GstElement* make_output(const std::string& file) {
    if (file.empty()) {
        if (platform_sound_output_silent()) {
            GstElement* silent = gst_element_factory_make("fakesink", nullptr);
            if (silent) g_object_set(silent, "sync", TRUE, nullptr);
            return silent;
        }
        return gst_element_factory_make("autoaudiosink", nullptr);
    }
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* encode = gst_element_factory_make("wavenc", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    if (!bin || !convert || !encode || !sink) {
        for (GstElement* e : {bin, convert, encode, sink})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    g_object_set(sink, "location", file.c_str(), "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(bin), convert, encode, sink, nullptr);
    GstPad* in = gst_element_get_static_pad(convert, "sink");
    const bool linked = gst_element_link_many(convert, encode, sink, nullptr) && in &&
                        gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
    if (in) gst_object_unref(in);
    if (!linked) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    return bin;
}

bool wait_for_state(GstElement* e, GstState wanted, GstClockTime timeout) {
    GstState state = GST_STATE_NULL;
    return gst_element_get_state(e, &state, nullptr, timeout) == GST_STATE_CHANGE_SUCCESS && state == wanted;
}

} // namespace

struct clip_sound {
    std::string path;
    GstElement* player = nullptr;
    bool to_file = false;
};

clip_sound* clip_sound_open(const std::string& path) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri) return nullptr;
    auto* s = new clip_sound;
    s->path = path;
    s->player = gst_element_factory_make("playbin", nullptr);
    if (s->player) {
        gst_object_ref_sink(s->player);
        g_object_set(s->player, "uri", uri, "flags", play_audio_only, nullptr);
    }
    g_free(uri);
    if (!s->player) {
        delete s;
        return nullptr;
    }
    return s;
}

void clip_sound_play(clip_sound* s, uint64_t from, int64_t to, bool muted) {
    if (!s) return;
    // The output is chosen again at each play: a file output is made anew for each span.
    const std::string file = file_output();
    gst_element_set_state(s->player, GST_STATE_NULL);
    GstElement* output = make_output(file);
    if (!output) return;
    g_object_set(s->player, "audio-sink", output, "mute", muted ? TRUE : FALSE, nullptr);
    s->to_file = !file.empty();
    // Nobody reads the player's messages while it plays to the desktop: they are dropped, not
    // kept for the length of the clip.
    if (GstBus* bus = gst_element_get_bus(s->player)) {
        gst_bus_set_flushing(bus, s->to_file ? FALSE : TRUE);
        gst_object_unref(bus);
    }
    if (gst_element_set_state(s->player, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !wait_for_state(s->player, GST_STATE_PAUSED, ready_timeout)) {
        gst_element_set_state(s->player, GST_STATE_NULL);
        return;
    }
    const GstSeekFlags flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    gst_element_seek(s->player, 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, gint64(from),
                     to >= 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, to >= 0 ? to : GST_CLOCK_TIME_NONE);
    wait_for_state(s->player, GST_STATE_PAUSED, ready_timeout);
    gst_element_set_state(s->player, GST_STATE_PLAYING);
    if (!s->to_file) return;
    // Into a file the span is written at once; the file is complete when the stream ends.
    if (GstBus* bus = gst_element_get_bus(s->player)) {
        if (GstMessage* m = gst_bus_timed_pop_filtered(bus, file_timeout,
                                                       GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
            gst_message_unref(m);
        gst_object_unref(bus);
    }
    gst_element_set_state(s->player, GST_STATE_NULL);
}

void clip_sound_pause(clip_sound* s) {
    if (s && !s->to_file) gst_element_set_state(s->player, GST_STATE_PAUSED);
}

void clip_sound_mute(clip_sound* s, bool muted) {
    if (s) g_object_set(s->player, "mute", muted ? TRUE : FALSE, nullptr);
}

void clip_sound_close(clip_sound* s) {
    if (!s) return;
    gst_element_set_state(s->player, GST_STATE_NULL);
    gst_object_unref(s->player);
    delete s;
}

void platform_movie_sound_to_file(const char* wav_path) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_file_output = wav_path ? wav_path : "";
}

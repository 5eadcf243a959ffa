/*
 * Plays one sound file at a time through a single GStreamer playbin element that is built on first
 * use and then kept. sndPlaySoundA stops the current sound, checks the file, starts the player
 * and, without SND_ASYNC, waits for the end. The globals are shared by the exported functions,
 * which take g_lock first; the helpers ending in _locked rely on the caller holding it. The end of
 * an asynchronous sound is noticed when poll_locked reads the bus, not at the moment it happens.
 */
#include "platform/devices/win_sound.h"

#include "platform/system/win_file.h"

#include <mutex>
#include <string>

#include <gst/gst.h>
#include <sys/stat.h>

namespace {

// Longest wait for a sound to be decoded far enough to start; a file that takes longer is
// treated as one that cannot be played.
constexpr GstClockTime start_timeout = 3 * GST_SECOND;

std::mutex g_lock;
GstElement* g_player = nullptr;
bool g_initialised = false;
bool g_init_failed = false;
bool g_silent = false;
bool g_playing = false;

// A failed GStreamer start is remembered and not tried again, while a failure to create playbin is
// tried afresh on the next call.
bool ensure_player() {
    if (g_player) return true;
    if (g_init_failed) return false;
    if (!g_initialised) {
        if (!gst_init_check(nullptr, nullptr, nullptr)) {
            g_init_failed = true;
            return false;
        }
        g_initialised = true;
    }
    g_player = gst_element_factory_make("playbin", "mox-sound");
    if (!g_player) return false;
    // The factory returns a floating reference; sinking it makes g_player an owner that can be
    // released with a plain unref.
    gst_object_ref_sink(g_player);
    if (g_silent) {
        if (GstElement* sink = gst_element_factory_make("fakesink", nullptr)) {
            g_object_set(sink, "sync", TRUE, nullptr);
            g_object_set(g_player, "audio-sink", sink, nullptr);
        }
    }
    // Only sound: a video stream in the file is not shown.
    if (GstElement* video = gst_element_factory_make("fakesink", nullptr))
        g_object_set(g_player, "video-sink", video, nullptr);
    return true;
}

void stop_locked() {
    if (!g_player) return;
    gst_element_set_state(g_player, GST_STATE_NULL);
    if (GstBus* bus = gst_element_get_bus(g_player)) {
        // Switching flushing on and off empties the bus, so an end message left by this sound
        // cannot be taken for the end of the next one.
        gst_bus_set_flushing(bus, TRUE);
        gst_bus_set_flushing(bus, FALSE);
        gst_object_unref(bus);
    }
    g_playing = false;
}

// Reads the end or failure messages of the sound that plays; false once it has ended.
bool poll_locked() {
    if (!g_player || !g_playing) return false;
    GstBus* bus = gst_element_get_bus(g_player);
    if (!bus) return false;
    while (GstMessage* m = gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        g_playing = false;
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    return g_playing;
}

bool is_plain_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

} // namespace

BOOL sndPlaySoundA(const char* sound, UINT flags) {
    std::unique_lock<std::mutex> hold(g_lock);
    // This test comes before the stop, so with SND_NOSTOP even a null name fails while a sound
    // plays.
    if ((flags & SND_NOSTOP) && poll_locked()) return FALSE;
    // From here the old sound is gone, even when the new request is refused below. It also puts
    // the player in the NULL state, where a new uri can be set.
    stop_locked();
    if (!sound || !sound[0]) return TRUE;
    if (flags & (SND_MEMORY | SND_LOOP)) return FALSE;
    std::string native = native_path(sound);
    if (!is_plain_file(native) || !ensure_player()) return FALSE;
    gchar* uri = g_filename_to_uri(native.c_str(), nullptr, nullptr);
    if (!uri) return FALSE;
    g_object_set(g_player, "uri", uri, nullptr);
    g_free(uri);
    if (gst_element_set_state(g_player, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stop_locked();
        return FALSE;
    }
    // Wait until the file is decoded far enough to play: a file that is no sound fails here.
    GstState state = GST_STATE_NULL;
    if (gst_element_get_state(g_player, &state, nullptr, start_timeout) != GST_STATE_CHANGE_SUCCESS ||
        state != GST_STATE_PLAYING) {
        stop_locked();
        return FALSE;
    }
    g_playing = true;
    if (flags & SND_ASYNC) return TRUE;
    GstBus* bus = gst_element_get_bus(g_player);
    GstMessage* end = bus ? gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                       static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))
                          : nullptr;
    bool ended = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end) gst_message_unref(end);
    if (bus) gst_object_unref(bus);
    stop_locked();
    return ended ? TRUE : FALSE;
}

int platform_sound_playing() {
    std::lock_guard<std::mutex> hold(g_lock);
    return poll_locked() ? 1 : 0;
}

int platform_sound_output_silent() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_silent ? 1 : 0;
}

void platform_sound_use_silent_output(bool silent) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (silent == g_silent) return;
    // The sink is chosen in ensure_player when the player is built, so a change of output discards
    // the player, stopped first, and the next sound builds another.
    stop_locked();
    if (g_player) gst_object_unref(g_player);
    g_player = nullptr;
    g_silent = silent;
}

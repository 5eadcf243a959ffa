#pragma once
#include <cstdint>
#include <string>

// The soundtrack of a movie clip, played beside its frames: playbin with audio only (the
// video stream is not decoded a second time), into the desktop's audio output, a silent
// output that keeps real time (platform_sound_use_silent_output), or, for tests, a WAV file.
struct clip_sound;

// A soundtrack for the file at path (native spelling); null when it cannot be played.
clip_sound* clip_sound_open(const std::string& path);
// Plays the span [from, to) in nanoseconds of the clip (to < 0: to its end), muted or not.
void clip_sound_play(clip_sound* s, uint64_t from, int64_t to, bool muted);
void clip_sound_pause(clip_sound* s);
void clip_sound_mute(clip_sound* s, bool muted);
void clip_sound_close(clip_sound* s);

// For tests: movie sound goes into a WAV file at wav_path (native spelling; empty: back to
// the normal output). Each play request then writes its span into the file, replacing it,
// and returns once the span is written.
void platform_movie_sound_to_file(const char* wav_path);

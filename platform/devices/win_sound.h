#pragma once
#include "platform/win_types.h"

// Sound playback shaped like sndPlaySoundA, over GStreamer: one sound at a time, from a file.
//
// SND_ASYNC starts the sound and returns; without it the call returns when the sound has ended.
// A null or empty name stops the sound that plays. SND_NOSTOP leaves a playing sound alone (and
// fails). There is no default system sound, so a file that is missing or cannot be decoded
// plays nothing and fails whatever SND_NODEFAULT says. Memory images (SND_MEMORY) and looping
// are not supported and fail.

constexpr UINT SND_SYNC = 0x0000;
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_NODEFAULT = 0x0002;
constexpr UINT SND_MEMORY = 0x0004;
constexpr UINT SND_LOOP = 0x0008;
constexpr UINT SND_NOSTOP = 0x0010;

BOOL sndPlaySoundA(const char* sound, UINT flags);

// 1 while a sound plays (it started and has neither ended nor failed).
int platform_sound_playing();

// For tests and headless runs: sounds go to a silent output that keeps real time instead of
// the audio device.
void platform_sound_use_silent_output(bool silent);
// 1 while that silent output is chosen (other players of sound follow it).
int platform_sound_output_silent();

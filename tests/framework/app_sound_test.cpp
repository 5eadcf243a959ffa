// Sound playback through the platform layer, to a silent output that keeps real time.
#include "framework/system/app_system.h"
#include "platform/devices/win_sound.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// A mono 16-bit 8000 Hz WAV file of a 440 Hz tone.
std::string tone(double seconds) {
    uint32_t samples = static_cast<uint32_t>(seconds * 8000);
    std::string data;
    for (uint32_t i = 0; i < samples; ++i)
        put16(data, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / 8000))));
    std::string wav = "RIFF";
    put32(wav, 36 + static_cast<uint32_t>(data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, 8000);
    put32(wav, 16000);
    put16(wav, 2);
    put16(wav, 16);
    wav += "data";
    put32(wav, static_cast<uint32_t>(data.size()));
    return wav + data;
}

// Waits (bounded) until the sound has ended; true when it did.
bool ends_within(int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (!platform_sound_playing()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(app_sound, plays_stops_and_refuses_what_is_no_sound) {
    platform_sound_use_silent_output(true);
    temp_folder t;
    write_file(t.file("long.wav"), tone(30.0));
    write_file(t.file("short.wav"), tone(0.3));
    write_file(t.file("text.wav"), "this is no sound at all, only some text\n");

    play_sound(t.file("long.wav").c_str());
    EXPECT_EQ(platform_sound_playing(), 1);
    // A playing sound is left alone when asked to.
    EXPECT_FALSE(sndPlaySoundA(t.file("short.wav").c_str(), SND_ASYNC | SND_NOSTOP));
    EXPECT_EQ(platform_sound_playing(), 1);
    play_sound(nullptr);
    EXPECT_EQ(platform_sound_playing(), 0);

    // A short sound ends by itself.
    play_sound(t.file("short.wav").c_str());
    EXPECT_TRUE(ends_within(20));
    // Waiting for it returns once it has ended.
    EXPECT_TRUE(sndPlaySoundA(t.file("short.wav").c_str(), SND_SYNC));
    EXPECT_EQ(platform_sound_playing(), 0);

    // Missing files, text and empty names play nothing; an empty name stops the sound.
    play_sound(t.file("long.wav").c_str());
    play_sound("");
    EXPECT_EQ(platform_sound_playing(), 0);
    EXPECT_FALSE(sndPlaySoundA(t.file("missing.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
    EXPECT_FALSE(sndPlaySoundA(t.file("text.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
    EXPECT_EQ(platform_sound_playing(), 0);
    EXPECT_FALSE(sndPlaySoundA(t.path().c_str(), SND_ASYNC)); // a folder
    EXPECT_FALSE(sndPlaySoundA(t.file("short.wav").c_str(), SND_ASYNC | SND_LOOP));
    platform_sound_use_silent_output(false);
}

} // namespace

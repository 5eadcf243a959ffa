// mm_avi plays a movie the program exported into a window on the headless screen: the frames it
// shows, as the virtual clock runs at the movie's rate, are the frames ffmpeg decodes from the
// same file; the state machine answers as its exports say, and the end of playback is
// announced to the parent. A soundtrack added to that movie by ffmpeg plays from the frame a
// play request starts at, as ffmpeg decodes it, muted when audio is off or the speed is not
// the movie's own.
#include "adapters/avi/mm_avi.h"
#include "platform/backends/backend.h"
#include "platform/devices/clip_sound.h"
#include "platform/devices/win_mci.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int movie_w = 40, movie_h = 30;
constexpr int at_x = 10, at_y = 20;

std::vector<MSG> g_notes;

LRESULT parent_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == MM_MCINOTIFY) g_notes.push_back(MSG{window, message, wparam, lparam, 0, {}, {}});
    return DefWindowProcA(window, message, wparam, lparam);
}

class avi_playback : public testing::Test {
protected:
    void SetUp() override {
        make_movie();
        platform_start_headless(800, 600);
        g_notes.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_procedure;
        wc.lpszClassName = "avi_parent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "avi_parent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        Avi_Quit();
        DestroyWindow(parent);
        platform_stop();
        UnregisterClassA("avi_parent", nullptr);
    }

    // Three layers: the bottom one a gradient with a square cut out, the two above it the
    // square put back at two other places; the movie has a frame for each of them (drawn over
    // the bottom layer), at five frames a second.
    void make_movie() {
        std::string out;
        ASSERT_EQ(run_command("convert -size " + std::to_string(movie_w) + "x" + std::to_string(movie_h) +
                                  " gradient:red-blue -type TrueColor 'PNG24:" + t.file("picture.png") + "'",
                              &out),
                  0)
            << out;
        write_file(t.file("movie.txt"), "new 40 30\nimport " + t.file("picture.png") +
                                            "\nselect rect 4 4 12 10\ncut\nlayer add\npaste 20 12\ncommit\n"
                                            "layer add\npaste 2 16\ncommit\nexport-movie 0 100 -1 " +
                                            movie() + "\n");
        ASSERT_EQ(run_command("'" + build_dir() + "/bin/moxtool' doc run '" + t.file("movie.txt") + "'", &out), 0)
            << out;
        // ffmpeg's frames, as RGB rows from the top.
        ASSERT_EQ(run_command("ffmpeg -v error -i '" + movie() + "' -f rawvideo -pix_fmt rgb24 '" +
                                  t.file("frames.rgb") + "'",
                              &out),
                  0)
            << out;
        frames = read_file(t.file("frames.rgb"));
    }
    std::string movie() const { return t.file("movie.avi"); }
    size_t frame_count() const { return frames.size() / (movie_w * movie_h * 3); }

    void pump() {
        MSG msg;
        for (int guard = 0; guard < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    void run_for(DWORD ms) {
        for (DWORD step = 0; step < ms; step += 10) {
            platform_clock_advance(10);
            pump();
        }
    }

    // Pixels of the parent's picture at the movie's place that differ from ffmpeg's frame.
    int differing_from_frame(size_t index) {
        int w = 0, h = 0;
        const uint32_t* pixels = nullptr;
        if (!platform_window_pixels(parent, &w, &h, &pixels) || index >= frame_count()) return -1;
        int bad = 0;
        for (int y = 0; y < movie_h; ++y)
            for (int x = 0; x < movie_w; ++x) {
                const uint32_t p = pixels[(at_y + y) * w + at_x + x];
                const unsigned char* f = reinterpret_cast<const unsigned char*>(frames.data()) +
                                         (index * movie_h * movie_w + size_t(y) * movie_w + x) * 3;
                if (((p >> 16) & 0xFF) != f[0] || ((p >> 8) & 0xFF) != f[1] || (p & 0xFF) != f[2]) ++bad;
            }
        return bad;
    }

    temp_folder t;
    std::string frames;
    HWND parent = nullptr;
};

TEST_F(avi_playback, the_frames_shown_are_the_frames_of_the_exported_movie_as_the_clock_runs) {
    ASSERT_GE(frame_count(), 2u);
    // The two frames differ, so showing the wrong one is seen.
    ASSERT_TRUE(frames.substr(0, movie_w * movie_h * 3) != frames.substr(movie_w * movie_h * 3, movie_w * movie_h * 3));
    ASSERT_EQ(Avi_Init(), 1);
    ASSERT_EQ(Avi_Play(movie().c_str(), parent, at_x, at_y, 0, 0, 0, -1), 1);
    EXPECT_EQ(Avi_Length(), int(frame_count()));
    EXPECT_EQ(Avi_GetSpeed(), 5);
    EXPECT_EQ(Avi_IsPlay(), 1);
    pump();
    EXPECT_EQ(Avi_GetCurrent(), 0);
    EXPECT_EQ(differing_from_frame(0), 0);
    // Five frames a second: the second frame after 200 ms.
    run_for(200);
    EXPECT_EQ(Avi_GetCurrent(), 1);
    EXPECT_EQ(differing_from_frame(1), 0);
    // The end: the last frame stays, the parent hears of it once, and the state stays playing.
    run_for(200 * DWORD(frame_count()));
    EXPECT_EQ(differing_from_frame(frame_count() - 1), 0);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(Avi_IsPlay(), 1);
    // Seeking shows the frame at once.
    EXPECT_EQ(Avi_SetCurrent(0), 1);
    pump();
    EXPECT_EQ(differing_from_frame(0), 0);
}

TEST_F(avi_playback, a_given_size_stretches_the_clip_window) {
    ASSERT_EQ(Avi_Init(), 1);
    ASSERT_EQ(Avi_Open(movie().c_str(), parent, at_x, at_y, 80, 60, 1), 1);
    HWND clip = GetWindow(parent, GW_CHILD);
    ASSERT_NE(clip, nullptr);
    RECT r{};
    GetWindowRect(clip, &r);
    EXPECT_EQ(r.right - r.left, 80);
    EXPECT_EQ(r.bottom - r.top, 60);
    EXPECT_TRUE(IsWindowVisible(clip));
}

TEST_F(avi_playback, the_state_machine_answers_as_its_exports_say) {
    EXPECT_EQ(Avi_Open(movie().c_str(), parent, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Avi_Quit(), 0);
    EXPECT_EQ(Avi_Length(), 0);
    EXPECT_EQ(Avi_Start(-1, -1), 0);
    ASSERT_EQ(Avi_Init(), 1);
    EXPECT_EQ(Avi_Init(), 1);
    EXPECT_EQ(Avi_IsInit(), 1);
    EXPECT_EQ(Avi_IsOpen(), 0);
    // A file that is no movie, and a missing one.
    write_file(t.file("not.avi"), "RIFF....AVI nothing");
    EXPECT_EQ(Avi_Open(t.file("not.avi").c_str(), parent, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Avi_Open(t.file("missing.avi").c_str(), parent, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Avi_IsOpen(), 0);
    ASSERT_EQ(Avi_Open(movie().c_str(), parent, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(Avi_IsOpen(), 1);
    EXPECT_EQ(Avi_Pause(), 0);
    EXPECT_EQ(Avi_Resume(), 0);
    ASSERT_EQ(Avi_Start(-1, -1), 1);
    EXPECT_EQ(Avi_Resume(), 0);
    EXPECT_EQ(Avi_Pause(), 1);
    EXPECT_EQ(Avi_Pause(), 0);
    EXPECT_EQ(Avi_IsPause(), 1);
    EXPECT_EQ(Avi_Resume(), 1);
    EXPECT_EQ(Avi_IsPlay(), 1);
    EXPECT_EQ(Avi_SetSpeed(1, 2), 1);
    EXPECT_EQ(Avi_SetSpeed(3, 0), 0);
    // Half speed: after 200 ms the first frame still shows, after 400 ms the second.
    ASSERT_EQ(Avi_Start(0, -1), 1);
    run_for(200);
    EXPECT_EQ(Avi_GetCurrent(), 0);
    run_for(200);
    EXPECT_EQ(Avi_GetCurrent(), 1);
    // The paused request was announced as cut short, the resumed one as superseded, and the
    // last one, which reached the last frame, as done.
    ASSERT_EQ(g_notes.size(), 3u);
    EXPECT_EQ(g_notes[0].wParam, MCI_NOTIFY_ABORTED);
    EXPECT_EQ(g_notes[1].wParam, MCI_NOTIFY_SUPERSEDED);
    EXPECT_EQ(g_notes[2].wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(Avi_Stop(), 1);
    EXPECT_EQ(Avi_IsOpen(), 0);
    EXPECT_EQ(Avi_IsInit(), 1);
    ASSERT_EQ(Avi_Play(movie().c_str(), parent, 0, 0, 0, 0, 0, -1), 1);
    EXPECT_EQ(Avi_Quit(), 0);
    EXPECT_EQ(Avi_IsInit() + Avi_IsOpen() + Avi_IsPlay() + Avi_IsPause(), 0);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
}

// The exported movie with a soundtrack ffmpeg adds: a tone of one second, 16-bit mono at
// 22050 samples a second; the samples written for a play request are ffmpeg's samples of the
// same span.
class avi_sound : public avi_playback {
protected:
    void SetUp() override {
        avi_playback::SetUp();
        std::string out;
        ASSERT_EQ(run_command("ffmpeg -v error -i '" + movie() +
                                  "' -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 "
                                  "-map 0:v -map 1:a -c:v copy -c:a pcm_s16le -ac 1 '" +
                                  sounding() + "'",
                              &out),
                  0)
            << out;
        ASSERT_EQ(run_command("ffmpeg -v error -i '" + sounding() + "' -map 0:a -f s16le -ac 1 -ar 22050 '" +
                                  t.file("sound.raw") + "'",
                              &out),
                  0)
            << out;
        samples = read_file(t.file("sound.raw"));
        platform_movie_sound_to_file(heard().c_str());
    }
    void TearDown() override {
        platform_movie_sound_to_file(nullptr);
        avi_playback::TearDown();
    }
    std::string sounding() const { return t.file("sounding.avi"); }
    std::string heard() const { return t.file("heard.wav"); }

    // The WAV file written for the last play request: "channels rate width" and its samples.
    std::string heard_format(std::string* data) {
        std::string out;
        EXPECT_EQ(run_command("python3 -c 'import sys,wave; w=wave.open(sys.argv[1]); "
                              "print(w.getnchannels(), w.getframerate(), w.getsampwidth()); "
                              "open(sys.argv[2],\"wb\").write(w.readframes(w.getnframes()))' '" +
                                  heard() + "' '" + t.file("heard.raw") + "'",
                              &out),
                  0)
            << out;
        *data = read_file(t.file("heard.raw"));
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    static bool silent(const std::string& data) { return data.find_first_not_of('\0') == std::string::npos; }

    std::string samples;
};

TEST_F(avi_sound, the_soundtrack_plays_from_the_frame_each_request_starts_at_and_is_muted_when_asked) {
    ASSERT_EQ(samples.size(), 2u * 22050u);
    ASSERT_EQ(frame_count(), 2u);
    ASSERT_EQ(Avi_Init(), 1);
    // The whole movie with audio on: every sample of the track.
    ASSERT_EQ(Avi_Play(sounding().c_str(), parent, at_x, at_y, 0, 0, 1, -1), 1);
    std::string data;
    EXPECT_EQ(heard_format(&data), "1 22050 2");
    EXPECT_EQ(data.size(), samples.size());
    EXPECT_TRUE(data == samples);
    // From the second frame, at five frames a second: the samples from 0.2 s on.
    const size_t frame_bytes = 2 * 22050 / 5;
    ASSERT_EQ(Avi_Start(1, -1), 1);
    EXPECT_EQ(heard_format(&data), "1 22050 2");
    EXPECT_EQ(data.size(), samples.size() - frame_bytes);
    EXPECT_TRUE(data == samples.substr(frame_bytes));
    // Up to the second frame: the first 0.2 s (the cut may keep the sample on its boundary).
    ASSERT_EQ(Avi_Start(0, 1), 1);
    heard_format(&data);
    EXPECT_NEAR(double(data.size()), double(frame_bytes), 2.0);
    EXPECT_TRUE(data.substr(0, frame_bytes) == samples.substr(0, frame_bytes));
    // Audio off, and a speed other than the movie's own: the track goes on, unheard.
    ASSERT_EQ(Avi_Audio(0), 1);
    ASSERT_EQ(Avi_Start(0, 1), 1);
    EXPECT_EQ(heard_format(&data), "1 22050 2");
    EXPECT_NEAR(double(data.size()), double(frame_bytes), 2.0);
    EXPECT_TRUE(silent(data));
    ASSERT_EQ(Avi_Audio(1), 1);
    ASSERT_EQ(Avi_SetSpeed(1, 2), 1);
    ASSERT_EQ(Avi_Start(0, 1), 1);
    heard_format(&data);
    EXPECT_NEAR(double(data.size()), double(frame_bytes), 2.0);
    EXPECT_TRUE(silent(data));
    ASSERT_EQ(Avi_SetSpeed(1, 1), 1);
    // A movie without sound writes nothing.
    ::unlink(heard().c_str());
    ASSERT_EQ(Avi_Play(movie().c_str(), parent, at_x, at_y, 0, 0, 1, -1), 1);
    EXPECT_FALSE(file_exists(heard()));
}

} // namespace

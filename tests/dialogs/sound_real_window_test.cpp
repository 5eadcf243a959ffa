// Under Xvfb with the GTK backend, driven by xdotool: Setup > Sound opens the recording dialog
// in the real window, the record and stop buttons record GStreamer's test tone (which stands in
// for the microphone, on the real clock here), the keep button attaches it, Ctrl+S saves it
// with the picture. The screenshots stay in the test's folder (dialog.png, recording.png).
#include "tests/dialogs/real_window_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace dialog_test;

TEST(sound_real_window, the_menu_opens_the_sound_dialog_which_records_and_keeps_the_sound) {
    temp_folder t;
    const std::string doc = t.file("picture.mox");
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 300 200 '" + doc + "'", &out), 0) << out;
    // A 1920 x 1080 screen: the Setup menu at (690, 17), its Sound row at (740, 70); the dialog
    // (410 x 182) centred at (755, 449): record at (818, 597), stop at (938, 597), keep at
    // (1107, 467).
    const std::string before = screen_hex(t.file("before.png"), 960, 540);
    const std::string script =
        real_window_start("export MOX_AUDIO_SOURCE=audiotestsrc\n", " '" + doc + "'") + real_window_wait() +
        "import -window root '" + t.file("before.png") +
        "'\n"
        "xdotool mousemove 690 17 click 1\nsleep 1\nxdotool mousemove 740 70 click 1\n" +
        shoot_until(t.file("dialog.png"), 20,
                    "\"" + screen_hex(t.file("dialog.png"), 960, 540) + "\" != \"" + before + "\"") +
        // Each step waits until the window shows it (a busy machine may take seconds): the info
        // text changes when recording starts, the stop button is greyed when it stops, and the
        // dialog goes when the sound is kept.
        "info() { convert \"$1\" -crop 296x56+810+509 +repage -format '%#' info:; }\n"
        "stopper() { convert \"$1\" -crop 40x30+918+582 +repage -format '%#' info:; }\n"
        "xdotool mousemove 818 597 click 1\n" +
        shoot_until(t.file("recording.png"), 40,
                    "\"$(info '" + t.file("recording.png") + "')\" != \"$(info '" + t.file("dialog.png") + "')\"") +
        "sleep 1.5\n"
        "xdotool mousemove 938 597 click 1\n" +
        shoot_until(t.file("stopped.png"), 40,
                    "\"$(stopper '" + t.file("stopped.png") + "')\" != \"$(stopper '" + t.file("recording.png") +
                        "')\"") +
        "xdotool mousemove 1107 467 click 1\n" +
        shoot_until(t.file("kept.png"), 40,
                    "\"" + screen_hex(t.file("kept.png"), 960, 540) + "\" = \"" + before + "\"") +
        "xdotool key ctrl+s\n"
        "for i in $(seq 40); do sleep 0.5; '" +
        bin("moxtool") + "' mox info '" + doc + "' | grep -q 'sound none' || break; done\n" + real_window_close();
    ASSERT_EQ(run_real_window(t, script, 420, &out), 0) << out;
    for (const char* line : {"close=0", "exit=0"}) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // The dialog's face over the middle of the screen, and its text changed while recording.
    EXPECT_NE(pixel(t.file("dialog.png"), 960, 540), pixel(t.file("before.png"), 960, 540));
    EXPECT_GT(differing(t.file("dialog.png") + "[296x56+810+509]", t.file("recording.png") + "[296x56+810+509]"), 0);
    // The sound kept with the picture: the recording's format, and about as long as the time
    // between the two clicks (the real clock runs here).
    const std::string wav = t.file("out.wav");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox sound '" + doc + "' '" + wav + "'", &out), 0) << out;
    ASSERT_EQ(run_command("python3 '" + source_dir() + "/tests/dialogs/wav_check.py' '" + wav + "'", &out), 0) << out;
    std::istringstream in(out);
    long channels = 0, rate = 0, width = 0, frames = 0;
    in >> channels >> rate >> width >> frames;
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(width, 1);
    EXPECT_GT(frames, 22050);
    EXPECT_LT(frames, 22050 * 30);
}

} // namespace

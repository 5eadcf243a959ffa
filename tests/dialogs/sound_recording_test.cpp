// Sound recording through the running program: GStreamer's test source stands in for the
// microphone (MOX_AUDIO_SOURCE=audiotestsrc) and runs on the virtual clock, so a recording of
// two seconds holds exactly two seconds of samples, the end of it included. The sound dialog
// opens from the Setup menu; python's wave module reads what it wrote, and moxtool takes the
// sound back out of the saved document.
#include "tests/dialogs/dialog_probe_support.h"
#include "tests/support/small_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dialog_test;

// The dialog's skin is 410 x 182, centred; its buttons are strips of 4 frames.
const int dialog_x = centred_x(410), dialog_y = centred_y(182);
std::string button(int x, int y, int width, int height) {
    return click(dialog_x + x + width / 8, dialog_y + y + height / 2);
}
const std::string record = button(43, 133, 160, 30);
const std::string play = button(103, 133, 160, 30);
const std::string stop = button(163, 133, 160, 30);
const std::string erase = button(243, 133, 160, 30);
const std::string add = button(303, 133, 160, 30);
const std::string cancel = button(371, 5, 128, 26);
const std::string keep = button(336, 5, 128, 26);

// The Setup menu (the fourth on the bar) and its second row, Sound.
const std::string open_sound_dialog = "move 370 17\ndown 370 17\nup 370 17\nwait 200\n"
                                      "move 410 70\ndown 410 70\nup 410 70\nwait 200\n";

std::string environment() { return "MOX_AUDIO_SOURCE=audiotestsrc "; }

int probe_with_source(const temp_folder& t, const std::string& script, std::string* out, const std::string& arguments) {
    write_file(t.file("script.txt"), script);
    return run_command(private_world(t) + environment() + "'" + bin("moxprobe") + "' --screen " +
                           std::to_string(screen_w) + "x" + std::to_string(screen_h) + " '" + t.file("script.txt") +
                           "' " + arguments,
                       out);
}

struct wav_facts {
    long channels = -1, rate = -1, width = -1, frames = -1, fmt_size = -1, fmt_tag = -1, data_size = -1, riff_size = -1,
         file_size = -1;
};

wav_facts read_wav(const std::string& path) {
    std::string out;
    wav_facts f;
    if (run_command("python3 '" + source_dir() + "/tests/dialogs/wav_check.py' '" + path + "'", &out) != 0) {
        ADD_FAILURE() << out;
        return f;
    }
    std::istringstream in(out);
    in >> f.channels >> f.rate >> f.width >> f.frames >> f.fmt_size >> f.fmt_tag >> f.data_size >> f.riff_size >>
        f.file_size;
    return f;
}

std::string make_document(const temp_folder& t) {
    const std::string doc = t.file("picture.mox");
    std::string out;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' mox new 200 150 '" + doc + "'", &out), 0) << out;
    return doc;
}

std::string sound_of(const temp_folder& t, const std::string& doc, const std::string& name) {
    std::string out;
    const std::string wav = t.file(name);
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' mox sound '" + doc + "' '" + wav + "'", &out), 0) << out;
    return wav;
}

std::string info_of(const std::string& doc) {
    std::string out;
    run_command("'" + bin("moxtool") + "' mox info '" + doc + "'", &out);
    return out;
}

std::string save_and_quit() { return "key CONTROL\nkey S\nkeyup S\nkeyup CONTROL\nwait 200\nquit\n"; }

TEST(sound_recording, two_seconds_recorded_hold_exactly_two_seconds_and_survive_the_document_file) {
    temp_folder t;
    const std::string doc = make_document(t);
    // Record starts when the button is released; stop is released 2000 ms later on the clock
    // (the click helper waits 100 ms after each release). The dump after keep describes the
    // document's own copy of what the dialog recorded.
    std::string s = "wait 2000\n" + open_sound_dialog + "shot " + t.file("idle.png") + "\n" + record + "wait 1900\n" +
                    "shot " + t.file("recording.png") + "\n" + stop + keep + "dump " + t.file("kept.json") + "\n" +
                    save_and_quit();
    std::string out;
    ASSERT_EQ(probe_with_source(t, s, &out, "'" + doc + "'"), 0) << out;

    // Saved in the document, reopened and taken out again.
    const std::string wav = sound_of(t, doc, "out.wav");
    const wav_facts f = read_wav(wav);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.rate, 22050);
    EXPECT_EQ(f.width, 1);
    EXPECT_EQ(f.fmt_size, 18);
    EXPECT_EQ(f.fmt_tag, 1);
    // Two seconds: ten whole buffers of 4096 bytes and the 3140 bytes of the last one, which
    // only the stop itself hands back.
    EXPECT_EQ(f.frames, 44100);
    EXPECT_EQ(f.data_size, 44100);
    EXPECT_EQ(f.file_size, 12 + 8 + 18 + 8 + 44100);
    EXPECT_EQ(f.riff_size, f.file_size - 8);

    // The same bytes as the recording the dialog attached (python's CRC-32 of the extracted
    // file against the program's of its attached copy).
    std::string crc;
    ASSERT_EQ(run_command("python3 -c \"import sys, zlib; print(zlib.crc32(open(sys.argv[1], 'rb').read()))\" '" + wav +
                              "'",
                          &crc),
              0);
    const std::string kept = read_file(t.file("kept.json"));
    EXPECT_NE(kept.find("\"sound_bytes\": 44146, \"sound_crc32\": " + crc.substr(0, crc.find('\n')) + "}"),
              std::string::npos)
        << kept << crc;

    // The recording tone is not silence.
    const std::string samples = read_file(wav).substr(46);
    int low = 255, high = 0;
    for (unsigned char c : samples) {
        low = std::min<int>(low, c);
        high = std::max<int>(high, c);
    }
    EXPECT_GT(high - low, 100);

    // While recording the dialog says so.
    EXPECT_GT(differing(t.file("idle.png"), t.file("recording.png")), 0);
}

TEST(sound_recording, the_time_limit_stops_a_recording_by_itself) {
    temp_folder t;
    const std::string doc = make_document(t);
    // Ten minutes and a little more on the virtual clock; the timer ticks once a second and
    // stops the recording at the first tick past the limit.
    std::string s = "wait 2000\n" + open_sound_dialog + record + "wait 605000\n" + keep + save_and_quit();
    std::string out;
    ASSERT_EQ(probe_with_source(t, s, &out, "'" + doc + "'"), 0) << out;
    const wav_facts f = read_wav(sound_of(t, doc, "limited.wav"));
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.rate, 22050);
    // Stopped by the first timer tick after 600 s, not by the release of keep at 605 s.
    EXPECT_GT(f.frames, 600 * 22050);
    EXPECT_LE(f.frames, 601 * 22050);
}

TEST(sound_recording, cancel_keeps_the_sound_and_keep_after_delete_removes_it) {
    temp_folder t;
    const std::string doc = make_document(t);
    // A first sound of one second, kept and saved.
    std::string s = "wait 2000\n" + open_sound_dialog + record + "wait 900\n" + stop + keep + save_and_quit();
    std::string out;
    ASSERT_EQ(probe_with_source(t, s, &out, "'" + doc + "'"), 0) << out;
    const std::string first = read_file(sound_of(t, doc, "first.wav"));
    EXPECT_EQ(first.size(), 46u + 22050u);

    // A new recording, cancelled: the document keeps the first sound. Enter would keep it, so
    // Escape is the cancel here.
    s = "wait 2000\n" + open_sound_dialog + record + "wait 1900\n" + stop + "key ESCAPE\nkeyup ESCAPE\nwait 200\n" +
        open_sound_dialog + record + "wait 400\n" + stop + cancel + save_and_quit();
    ASSERT_EQ(probe_with_source(t, s, &out, "'" + doc + "'"), 0) << out;
    EXPECT_EQ(read_file(sound_of(t, doc, "second.wav")), first);

    // Delete, then keep: the document has no sound any more.
    s = "wait 2000\n" + open_sound_dialog + erase + keep + save_and_quit();
    ASSERT_EQ(probe_with_source(t, s, &out, "'" + doc + "'"), 0) << out;
    EXPECT_NE(info_of(doc).find("sound none"), std::string::npos) << info_of(doc);
}

TEST(sound_recording, enter_keeps_the_recording) {
    temp_folder t;
    const std::string doc = make_document(t);
    std::string s = "wait 2000\n" + open_sound_dialog + record + "wait 400\n" + stop +
                    "key RETURN\nkeyup RETURN\nwait 200\n" + save_and_quit();
    std::string out;
    ASSERT_EQ(probe_with_source(t, s, &out, "'" + doc + "'"), 0) << out;
    EXPECT_EQ(read_wav(sound_of(t, doc, "kept.wav")).frames, 11025);
}

TEST(sound_recording, a_chosen_wav_file_becomes_the_sound_and_stays_as_it_was) {
    temp_folder t;
    const std::string doc = make_document(t), chosen = t.file("chosen.wav");
    std::string out;
    // Half a second of a rising ramp, 16-bit stereo at 44100 Hz: any WAV file will do.
    ASSERT_EQ(run_command("python3 -c \"import sys, wave; w = wave.open(sys.argv[1], 'wb'); w.setnchannels(2); "
                          "w.setsampwidth(2); w.setframerate(44100); w.writeframes(bytes(i % 251 for i in range(88200))); "
                          "w.close()\" '" +
                              chosen + "'",
                          &out),
              0)
        << out;
    const std::string before = read_file(chosen);
    std::string s = "wait 2000\n" + open_sound_dialog + "shot " + t.file("empty.png") + "\nanswer-file " + chosen +
                    "\n" + add + "shot " + t.file("added.png") + "\n" + keep + save_and_quit();
    ASSERT_EQ(probe_with_source(t, s, &out, "'" + doc + "'"), 0) << out;
    EXPECT_EQ(read_file(sound_of(t, doc, "taken.wav")), before);
    EXPECT_EQ(read_file(chosen), before);
    // Play and delete come alive: their buttons are drawn in another frame.
    const std::string play_and_delete = "[200x30+" + std::to_string(dialog_x + 103) + "+" +
                                        std::to_string(dialog_y + 133) + "]";
    EXPECT_GT(differing(t.file("empty.png") + play_and_delete, t.file("added.png") + play_and_delete), 0);
}

TEST(sound_recording, without_an_audio_input_the_sound_command_opens_nothing) {
    temp_folder t;
    // No test source: the headless screen offers no microphone.
    write_file(t.file("script.txt"), "wait 2000\n" + open_sound_dialog + "dump " + t.file("none.json") + "\nquit\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen " + std::to_string(screen_w) + "x" +
                              std::to_string(screen_h) + " '" + t.file("script.txt") + "'",
                          &out),
              0)
        << out;
    const std::string dump = read_file(t.file("none.json"));
    EXPECT_NE(dump.find("\"dialogs\": []"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"id\": 110, \"text\": \"Sound…\", \"enabled\": 0"), std::string::npos) << dump;
}

} // namespace

namespace {

// Runs the script (with the test source) with the user's temporary folder on a file system of
// only `kib` KiB, where writes fail as on a full disk.
int probe_with_small_temp(const temp_folder& t, int kib, const std::string& script, std::string* out,
                          const std::string& arguments) {
    write_file(t.file("script.txt"), script);
    return run_with_small_folder(t.file("data/mox/TEMP"), kib,
                                 private_world(t) + environment() + "'" + bin("moxprobe") + "' --screen " +
                                     std::to_string(screen_w) + "x" + std::to_string(screen_h) + " '" +
                                     t.file("script.txt") + "' " + arguments,
                                 out);
}

// The File menu's Save as, answered with a path.
std::string save_as(const std::string& path) {
    return "answer-file " + path + "\n" + click(250, 17) + "wait 200\n" + click(290, 48 + 22 * 6) + "wait 200\n";
}

} // namespace

// A sound file the dialog cannot write (its temporary folder is full) is told in a message box
// and costs the document nothing: its old sound is still the sound of the document saved
// afterwards. The three writes: the working copy made when the dialog opens, a recording that
// fills the disk, and the copy of a whole new recording into the document when it is kept.
TEST(sound_recording, a_sound_that_cannot_be_written_is_told_and_the_old_sound_stays) {
    temp_folder t;
    const std::string doc = make_document(t);
    std::string out;
    // The old sound: one second, 22096 bytes (six pages).
    ASSERT_EQ(probe_with_source(t,
                                "wait 2000\n" + open_sound_dialog + record + "wait 900\n" + stop + keep +
                                    save_and_quit(),
                                &out, "'" + doc + "'"),
              0)
        << out;
    const std::string first = read_file(sound_of(t, doc, "first.wav"));
    ASSERT_EQ(first.size(), 46u + 22050u);
    const std::string told = "The sound could not be written";
    struct row {
        const char* name;
        int kib;
        std::string steps; // from the open dialog to the dump with the message box up
        std::string after; // from the message box's end to the dialog's end
    };
    const row rows[] = {
        // Room for the old sound and a little: the working copy cannot be made.
        {"the working copy", 32, "wait 1100\n", keep},
        // Room for the old sound, its copy and ten pages more: four seconds of recording fill it.
        {"a recording", 64, record + "wait 4900\n", keep},
        // Room for a recording of two seconds, but not for its copy into the document.
        {"keeping a new recording", 80, record + "wait 1900\n" + stop + keep, cancel},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string saved = t.file(std::string("saved-") + std::to_string(r.kib) + ".mox");
        const std::string script = "wait 2000\n" + open_sound_dialog + r.steps + "dump " + t.file("told.json") +
                                   "\nkey RETURN\nkeyup RETURN\nwait 200\n" + r.after + "dump " + t.file("after.json") +
                                   "\n" + save_as(saved) + "quit\n";
        const int status = probe_with_small_temp(t, r.kib, script, &out, "'" + doc + "'");
        if (status == NO_MOUNT_NAMESPACE) GTEST_SKIP() << "no mount namespace here";
        ASSERT_EQ(status, 0) << out;
        const std::string box = read_file(t.file("told.json"));
        EXPECT_NE(box.find("\"id\": 3,"), std::string::npos) << out;
        EXPECT_NE(box.find(told), std::string::npos) << box;
        EXPECT_NE(read_file(t.file("after.json")).find("\"dialogs\": []"), std::string::npos);
        // The saved document still carries the old sound, byte for byte.
        const std::string kept = read_file(sound_of(t, saved, std::string("kept-") + std::to_string(r.kib) + ".wav"));
        EXPECT_TRUE(kept == first) << "the saved sound has " << kept.size() << " bytes, the old one " << first.size();
    }
}

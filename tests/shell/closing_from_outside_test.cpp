// A running copy ended from outside: by "-close" from a second copy, by the signals a session
// manager or a terminal sends, and by the end of its X display. Each ends in order and writes
// its settings. The copies run as moxmain itself, from bash scripts whose waits are bounded only
// so that a hang fails the test; nothing is timed.
#include "tests/shell/input_window_support.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string moxmain() { return build_dir() + "/bin/moxmain"; }

// `ended PID` waits at most 30 s for the process to end; its exit code goes into $code ("hung"
// when it did not end, and it is then killed).
const char* ended_function =
    "ended() { for i in $(seq 3000); do kill -0 $1 2>/dev/null || break; sleep 0.01; done; "
    "kill -0 $1 2>/dev/null && { kill -9 $1; wait $1; code=hung; return; }; wait $1; code=$?; }\n";

// The script's start: the program, the settings file, and `up`, which waits (at most 60 s) until
// the copy started last listens for a second copy (its socket is there and "-check" finds it).
std::string prelude(const temp_folder& t) {
    return "set -u\n"
           "M='" +
           moxmain() + "'\nS='" + t.file("config/mox/machine.ini") + "'\nL='" +
           t.file("run/mox/ZEZUR2011_SHARE_MAIN.sock") +
           "'\n"
           "listening() { [ -S \"$L\" ] || return 1; \"$M\" -check; [ $? = 1 ]; }\n"
           "up() { for i in $(seq 6000); do listening && return 0; sleep 0.01; done; return 1; }\n" +
           ended_function;
}

// A document for a second copy to hand over: opening it puts it at the head of the recent
// documents, a parameter the copy then has to write.
std::string make_document(const temp_folder& t) {
    const std::string path = t.file("handed over.mox");
    std::string out;
    EXPECT_EQ(run_command("'" + build_dir() + "/bin/moxtool' mox new 40 30 '" + path + "'", &out), 0) << out;
    return path;
}

// Twenty copies on the headless backend, each closed by "-close" as soon as it listens: each
// ends with 0 and writes its parameters (the settings file, removed before it starts, holds the
// quit's "Para_FirstRun=s:0"). A copy that receives the close while its queue is otherwise empty
// must not leave it undelivered.
TEST(closing_from_outside, twenty_copies_closed_by_close_end_and_write_their_settings) {
    temp_folder t;
    write_file(t.file("run.sh"), prelude(t) + "export MOX_BACKEND=headless\n"
                                              "for n in $(seq 20); do\n"
                                              "  rm -f \"$S\"\n"
                                              "  \"$M\" & copy=$!\n"
                                              "  up || echo \"round $n: not up\"\n"
                                              "  \"$M\" -close; close=$?\n"
                                              "  ended $copy\n"
                                              "  grep -qx 'Para_FirstRun=s:0' \"$S\" && written=yes || written=no\n"
                                              "  echo \"round $n: close=$close exit=$code written=$written\"\n"
                                              // A copy left running costs a bound: stop at the first.
                                              "  [ \"$code\" = 0 ] || break\n"
                                              "done\n");
    std::string out, expected;
    const int status = run_command(private_world(t) + "timeout 300 bash '" + t.file("run.sh") + "'", &out);
    for (int n = 1; n <= 20; ++n) expected += "round " + std::to_string(n) + ": close=0 exit=0 written=yes\n";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, expected);
}

// SIGTERM (a logout), SIGHUP (a closed terminal) and SIGINT (Ctrl+C) end a headless copy as
// "-close" does: exit code 0, and the document a second copy handed over is among the recent
// documents written. (Job control gives the copy the default SIGINT that bash withholds from
// the background jobs of a script.)
TEST(closing_from_outside, a_signal_ends_the_copy_as_close_does_and_its_settings_are_written) {
    temp_folder t;
    const std::string doc = make_document(t);
    for (const char* signal : {"TERM", "HUP", "INT"}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(run_command("rm -f '" + t.file("config/mox/machine.ini") + "'"), 0);
        write_file(t.file("run.sh"), prelude(t) +
                                         "set -m\n"
                                         "export MOX_BACKEND=headless\n"
                                         "\"$M\" & copy=$!\n"
                                         "up || echo not-up\n"
                                         "\"$M\" '" +
                                         doc +
                                         "'; echo \"hand-over=$?\"\n"
                                         "kill -" +
                                         signal +
                                         " $copy\n"
                                         "ended $copy; echo \"exit=$code\"\n");
        std::string out;
        ASSERT_EQ(run_command(private_world(t) + "timeout 120 bash '" + t.file("run.sh") + "'", &out), 0) << out;
        EXPECT_EQ(out, "hand-over=0\nexit=0\n");
        const std::string settings = read_file(t.file("config/mox/machine.ini"));
        for (const std::string line : {"Para_FirstRun=s:0\n", "Para_FileRecentNum=s:1\n"})
            EXPECT_NE(settings.find(line), std::string::npos) << line << settings;
        EXPECT_NE(settings.find("Para_FileRecent0=s:" + doc + "\n"), std::string::npos) << settings;
    }
}

// Under the GTK backend on an X server of its own, which then ends: the copy writes its
// settings (with the document handed over to it), says why on the error output, and ends with
// 1, since it did not end as asked.
TEST(closing_from_outside, a_lost_display_writes_the_settings_and_says_why) {
    temp_folder t;
    const std::string doc = make_document(t);
    write_file(t.file("run.sh"), prelude(t) + "Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>'" +
                                     t.file("display") + "' 2>'" + t.file("xvfb.log") +
                                     "' & server=$!\n"
                                     "trap 'kill $server 2>/dev/null' EXIT\n"
                                     "for i in $(seq 600); do [ -s '" +
                                     t.file("display") +
                                     "' ] && break; sleep 0.1; done\n"
                                     "export DISPLAY=\":$(cat '" +
                                     t.file("display") +
                                     "')\"\n"
                                     "\"$M\" 2>'" +
                                     t.file("stderr") +
                                     "' & copy=$!\n"
                                     "up || echo not-up\n"
                                     "\"$M\" '" +
                                     doc +
                                     "'; echo \"hand-over=$?\"\n"
                                     "kill $server; wait $server\n"
                                     "ended $copy; echo \"exit=$code\"\n"
                                     "echo \"display=$DISPLAY\"\n");
    std::string out;
    ASSERT_EQ(run_command(private_world(t) + "timeout 120 bash '" + t.file("run.sh") + "'", &out), 0) << out;
    const size_t at = out.find("display=");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string display = out.substr(at + 8, out.find('\n', at) - at - 8);
    EXPECT_EQ(out.substr(0, at), "hand-over=0\nexit=1\n");
    EXPECT_EQ(read_file(t.file("stderr")),
              "mox: lost the connection to the display " + display + "; Mox writes its settings and ends\n");
    const std::string settings = read_file(t.file("config/mox/machine.ini"));
    EXPECT_NE(settings.find("Para_FirstRun=s:0\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Para_FileRecent0=s:" + doc + "\n"), std::string::npos) << settings;
}

// In the real window under a window manager, a native dialog open and focused and left
// unanswered: the file chooser of File > Open, ended by SIGTERM and by "-close" from a second
// copy, and GTK's print dialog (File > Print, on a machine without CUPS printers), ended by
// SIGTERM. The dialog is answered as Cancel and the copy ends as it does without one: exit code
// 0 and its settings written. One X server and window manager serve the three copies in turn.
TEST(closing_from_outside, a_close_over_a_native_dialog_answers_it_and_ends_the_copy) {
    temp_folder t;
    struct dialog_case {
        const char* name;
        const char* opens; // the keys that open the dialog
        const char* close; // the close from outside
    };
    const std::vector<dialog_case> cases = {
        {"TERM over the Open chooser", "ctrl+o", "kill -TERM $first"},
        {"-close over the Open chooser", "ctrl+o", "\"$M\" -close; echo \"close=$?\""},
        {"TERM over the print dialog", "ctrl+p", "kill -TERM $first"},
    };
    const std::string picture = input_window::white_document(t);
    const std::string settings = t.file("config/mox/machine.ini");
    std::string script = "export CUPS_SERVER='" + t.file("no-cups.sock") + "'\nS='" + settings + "'\nrm -f \"$S\"\n" +
                         input_window::start(t, picture, true) + ended_function;
    std::vector<std::string> wanted;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string name = cases[i].name;
        if (i > 0) script += "rm -f \"$S\"\n: > \"$L\"\n" + input_window::launch(picture, true);
        // The dialog is the program's second window; it has the keyboard before the close comes.
        script += "xdotool windowactivate --sync $win\nxdotool key " + std::string(cases[i].opens) +
                  "\nwindows 2\n"
                  "dialog=$(xdotool search --onlyvisible --pid $first 2>/dev/null | grep -vx \"$win\" | tail -1)\n"
                  "xdotool windowfocus --sync \"$dialog\"\n" +
                  cases[i].close +
                  "\nended $first\n"
                  "grep -qx 'Para_FirstRun=s:0' \"$S\" && written=yes || written=no\n"
                  "echo \"" +
                  name + ": exit=$code written=$written\"\n";
        wanted.push_back(name + ": exit=0 written=yes");
    }
    script += "kill $wm 2>/dev/null; wait $wm 2>/dev/null\n";
    std::string out;
    ASSERT_TRUE(input_window::run(t, script, input_window::script_seconds, &out)) << out;
    for (const std::string& line : wanted) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("close=0\n"), std::string::npos) << out;
    for (const char* vain : {"not logged", "not white", "not 2 windows"})
        EXPECT_EQ(out.find(vain), std::string::npos) << out;
}

} // namespace

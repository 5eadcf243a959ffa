#pragma once
// What the real-window dialog tests share: a shell script run under Xvfb on a 1920 x 1080
// screen (GTK backend, xdotool), which starts moxmain, waits for its window, takes
// screenshots until they show a step, and closes the program; pixels of the screenshots.
#include "tests/dialogs/dialog_probe_support.h"

#include <string>

namespace dialog_test {

// One pixel of a picture as six hex digits ("D02090").
inline std::string pixel(const std::string& picture, int x, int y) {
    std::string hex;
    run_command("convert '" + picture + "' -alpha off -format '%[hex:p{" + std::to_string(x) + "," + std::to_string(y) +
                    "}]' info:",
                &hex);
    return hex;
}

// The script's first lines: $M names moxmain, the environment lines are exported, and the
// program runs in the background as $first with the (quoted) words given.
inline std::string real_window_start(const std::string& environment, const std::string& words) {
    return "set -u\nM='" + bin("moxmain") + "'\n" + environment + "\"$M\"" + words + " & first=$!\n";
}

// Lines that wait until the program answers "moxmain -check" and its window ($win) shows.
inline std::string real_window_wait() {
    return "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
           "for i in $(seq 200); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null | tail -1); "
           "[ -n \"$win\" ] && break; sleep 0.1; done\n"
           "sleep 2\n";
}

// Shell text for the colour of one pixel of a screenshot, as pixel() gives it; the place may be
// shell arithmetic ("$((X+5))").
inline std::string screen_hex(const std::string& picture, const std::string& x, const std::string& y) {
    return "$(convert '" + picture + "' -alpha off -format '%[hex:p{'\"" + x + "," + y + "\"'}]' info:)";
}
inline std::string screen_hex(const std::string& picture, int x, int y) {
    return screen_hex(picture, std::to_string(x), std::to_string(y));
}

// Lines that take a screenshot every half second, up to tries times, until the shell
// condition holds (a busy machine may take seconds to show a step).
inline std::string shoot_until(const std::string& picture, int tries, const std::string& condition) {
    return "for i in $(seq " + std::to_string(tries) + "); do sleep 0.5; import -window root '" + picture + "'; [ " +
           condition + " ] && break; done\n";
}

// Lines that wait, at most tries tenths of a second, for a visible window of exactly that name;
// its id is left in $variable and its place in $X, $Y, $WIDTH, $HEIGHT, and the script says
// "variable=found" or "variable=none".
inline std::string wait_for_window(const std::string& name, const std::string& variable, int tries) {
    return "for i in $(seq " + std::to_string(tries) + "); do " + variable +
           "=$(xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -1); [ -n \"$" + variable +
           "\" ] && break; sleep 0.1; done\n"
           "X=0; Y=0; WIDTH=0; HEIGHT=0\n"
           "if [ -n \"$" +
           variable + "\" ]; then eval $(xdotool getwindowgeometry --shell $" + variable + "); echo '" + variable +
           "=found'; else echo '" + variable + "=none'; fi\n";
}

// Lines that close the program ("close=N") and wait for it to end ("exit=N").
inline std::string real_window_close() {
    return "\"$M\" -close; echo \"close=$?\"\n"
           "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
           "wait $first; echo \"exit=$?\"\n";
}

// Runs the script under Xvfb on its own fresh user tree, within the time limit; its exit
// status, the output kept.
inline int run_real_window(const temp_folder& t, const std::string& script, int seconds, std::string* out) {
    write_file(t.file("x.sh"), script);
    return run_command(private_world(t) + "timeout " + std::to_string(seconds) +
                           " xvfb-run -a -s '-screen 0 1920x1080x24' bash '" + t.file("x.sh") + "' 2>&1",
                       out);
}

} // namespace dialog_test

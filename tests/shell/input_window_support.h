#pragma once
// What the real-window input tests share: a shell script run under Xvfb on a 1280 x 800 screen
// with the GTK backend, driven by xdotool, optionally with a window manager (openbox, for the
// focus changes and key bindings only a window manager makes). The program runs on a white
// 400 x 300 picture in the middle of the screen (440..840, 250..550), keeps the developer's
// record, and the script's own functions wait for what it shows and records.
#include "tests/support/test_paths.h"

#include <string>

namespace input_window {

inline std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// The developer's record of a world.
inline std::string record(const temp_folder& t) { return t.file("data/mox/TEMP/developer.log"); }

// A window manager's configuration: Alt+Tab moves the focus to the next window, Alt+F4 asks the
// focused window to close, a click focuses a window.
inline std::string window_manager_config() {
    return "<?xml version=\"1.0\"?>\n"
           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
           " <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
           " <keyboard>\n"
           "  <keybind key=\"A-Tab\"><action name=\"NextWindow\"><dialog>no</dialog>"
           "<finalactions><action name=\"Focus\"/><action name=\"Raise\"/></finalactions></action></keybind>\n"
           "  <keybind key=\"A-F4\"><action name=\"Close\"/></keybind>\n"
           " </keyboard>\n"
           " <mouse><context name=\"Client\"><mousebind button=\"Left\" action=\"Press\">"
           "<action name=\"Focus\"/><action name=\"Raise\"/></mousebind></context></mouse>\n"
           "</openbox_config>\n";
}

// The program started on the picture ($first), awaited until it answers and its window ($win)
// shows the picture; once the script's start has been made, again after an earlier copy ended.
inline std::string launch(const std::string& picture, bool window_manager) {
    std::string s = "\"$M\" '" + picture +
                    "' & first=$!\n"
                    "for i in $(seq 600); do \"$M\" -check; [ $? = 1 ] && break; sleep 0.1; done\n"
                    "for i in $(seq 600); do win=$(xdotool search --onlyvisible --pid $first 2>/dev/null | tail -1); "
                    "[ -n \"$win\" ] && break; sleep 0.1; done\n"
                    "logged 'document .*' 1\nwhite 640 400\n";
    // The window manager has taken the window (it tells the window's frame) and can activate it.
    if (window_manager)
        s += "for i in $(seq 300); do xprop -id $win _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && "
             "xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break; sleep 0.1; done\n";
    return s + "settle\n";
}

// The script's start: the window manager (when asked for), the program on the picture with its
// record kept (in detail when asked for: the boxes' "modal" lines and the tool modes), waits
// until it answers and its window ($win) shows the picture, and the functions the steps use:
//   logged TEXT N   waits (at most 30 s) until the record holds N lines "TEXT"
//   dark X Y        waits (at most 30 s) until the screen is dark around the point
//   hex X Y         the screen's pixel as six hex digits (RRGGBB)
//   pixel_is X Y H  waits (at most 30 s) until the screen's pixel is H (six hex digits)
//   pixel_isnt X Y H  waits (at most 30 s) until it is not
//   white X Y       waits (at most 30 s) until the screen's pixel is white
//   windows N       waits (at most 30 s) until the program shows N windows
//   settle          waits until the screen stands still (at most about a minute)
//   shot FILE       a screenshot
// Each wait that ends in vain says so ("not logged ...", "not dark ...", ...).
inline std::string start(const temp_folder& t, const std::string& picture, bool window_manager, bool detail = false) {
    std::string s = "set -u\nM='" + bin("moxmain") + "'\nL='" + record(t) +
                    "'\nexport MOX_DEVELOPER_LOG=" + (detail ? "detail" : "1") + "\n";
    s += "logged() { for i in $(seq 300); do [ \"$(grep -cx \"$1\" \"$L\" 2>/dev/null)\" -ge $2 ] && return 0; sleep 0.1; "
         "done; echo \"not logged: $1 x$2\"; return 1; }\n"
         "dark() { for i in $(seq 60); do [ \"$(import -window root -crop 3x3+$(($1 - 1))+$(($2 - 1)) png:- | convert - "
         "-format '%[fx:minima.intensity<0.5]' info:)\" = 1 ] && return 0; sleep 0.5; done; echo \"not dark at $1 $2\"; "
         "return 1; }\n"
         "hex() { import -window root -crop 1x1+$1+$2 png:- | convert - -alpha off -format '%[hex:p{0,0}]' info:; }\n"
         "pixel_is() { for i in $(seq 150); do [ \"$(hex $1 $2)\" = $3 ] && return 0; sleep 0.2; done; "
         "echo \"not $3 at $1 $2\"; return 1; }\n"
         "pixel_isnt() { for i in $(seq 150); do [ \"$(hex $1 $2)\" != $3 ] && return 0; sleep 0.2; done; "
         "echo \"still $3 at $1 $2\"; return 1; }\n"
         "white() { pixel_is $1 $2 FFFFFF; }\n"
         "windows() { for i in $(seq 300); do [ \"$(xdotool search --onlyvisible --pid $first 2>/dev/null | wc -l)\" -ge $1 ] "
         "&& return 0; sleep 0.1; done; echo \"not $1 windows\"; return 1; }\n"
         "settle() { sleep 0.5; prev=''; same=0; for i in $(seq 150); do cur=$(import -window root rgb:- | md5sum); "
         "if [ \"$cur\" = \"$prev\" ]; then same=$((same + 1)); [ $same -ge 2 ] && return 0; else same=0; fi; "
         "prev=$cur; sleep 0.4; done; }\n"
         "shot() { import -window root \"$1\"; }\n";
    if (window_manager) {
        write_file(t.file("openbox.xml"), window_manager_config());
        s += "openbox --sm-disable --config-file '" + t.file("openbox.xml") +
             "' >/dev/null 2>&1 & wm=$!\n"
             "for i in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; "
             "sleep 0.1; done\n";
    }
    return s + launch(picture, window_manager);
}

// A drag with the left button from one point to another in a few steps.
inline std::string drag(int x0, int y0, int x1, int y1) {
    std::string s = "xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1";
    for (int i = 1; i <= 6; ++i) {
        s += " sleep 0.05 mousemove " + std::to_string(x0 + (x1 - x0) * i / 6) + " " +
             std::to_string(y0 + (y1 - y0) * i / 6);
    }
    return s + " sleep 0.05 mouseup 1\n";
}

// The script's end: the program is asked to close when it still runs ("close=N"), its end is
// awaited ("exit=N"), and the window manager goes.
inline std::string finish(bool window_manager) {
    std::string s = "if kill -0 $first 2>/dev/null; then \"$M\" -close; echo \"close=$?\"; fi\n"
                    "for i in $(seq 200); do kill -0 $first 2>/dev/null || break; sleep 0.1; done\n"
                    "wait $first; echo \"exit=$?\"\n";
    if (window_manager) s += "kill $wm 2>/dev/null; wait $wm 2>/dev/null\n";
    return s;
}

// The bound of one script: about 40 s on an idle machine in the sanitizer build; the margin is
// for a machine busy with other tests (the file chooser alone can take seconds to appear there).
constexpr int script_seconds = 180;

// Runs the script under Xvfb in the world of the folder, within the time limit; true when it
// ran to its end, the output kept.
inline bool run(const temp_folder& t, const std::string& script, int seconds, std::string* out) {
    write_file(t.file("x.sh"), script);
    return run_command(private_world(t) + "timeout " + std::to_string(seconds) +
                           " xvfb-run -a -s '-screen 0 1280x800x24' bash '" + t.file("x.sh") + "' 2>&1",
                       out) == 0;
}

// A white picture of 400 x 300 in the folder; its path.
inline std::string white_picture(const temp_folder& t) {
    const std::string path = t.file("white.png");
    run_command("convert -size 400x300 xc:white -type TrueColor 'PNG24:" + path + "'");
    return path;
}

// A saved white document of 400 x 300 in the folder (nothing to save before another is opened);
// its path.
inline std::string white_document(const temp_folder& t) {
    const std::string path = t.file("white.mox");
    run_command("'" + bin("moxtool") + "' mox new 400 300 '" + path + "'");
    return path;
}

} // namespace input_window

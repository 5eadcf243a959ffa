#pragma once
// What the dialog tests share: moxprobe runs on a 1280 x 800 screen, and the places of the
// dialogs on it.
#include "tests/support/test_paths.h"

#include <string>

namespace dialog_test {

constexpr int screen_w = 1280, screen_h = 800;

inline std::string bin(const char* name) { return build_dir() + "/bin/" + name; }
inline std::string stock(const std::string& name) { return build_dir() + "/share/mox/" + name; }
inline std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// A press and a release at one point, after the pointer moved there.
inline std::string click(int x, int y) {
    return "move " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\nwait 100\n";
}

// Runs a script with moxprobe on its own fresh user tree; its exit status, the output kept.
inline int probe(const temp_folder& t, const std::string& script, std::string* out, const std::string& arguments = "") {
    write_file(t.file("script.txt"), script);
    return run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen " + std::to_string(screen_w) + "x" +
                           std::to_string(screen_h) + " '" + t.file("script.txt") + "' " + arguments,
                       out);
}

// The lines moxprobe printed for the dialogs it opened ("dialog ..."), in order.
inline std::string dialog_lines(const std::string& out) {
    std::string lines;
    size_t at_line = 0;
    while (at_line < out.size()) {
        size_t end = out.find('\n', at_line);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at_line, end - at_line);
        if (line.rfind("dialog ", 0) == 0) lines += line.substr(7) + "\n";
        at_line = end + 1;
    }
    return lines;
}

// The top-left corner of a dialog of that size centred on the screen.
inline int centred_x(int width) { return (screen_w - width) / 2; }
inline int centred_y(int height) { return (screen_h - height) / 2; }

// Pixels of two pictures (or of the same region of both, "[WxH+X+Y]") that differ by more
// than fuzz percent; -1 when the comparison could not run.
inline long differing(const std::string& a, const std::string& b, int fuzz = 0) {
    std::string out;
    run_command("compare -metric AE -fuzz " + std::to_string(fuzz) + "% '" + a + "' '" + b + "' null: 2>&1", &out);
    char* end = nullptr;
    const double v = std::strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : static_cast<long>(v);
}

} // namespace dialog_test

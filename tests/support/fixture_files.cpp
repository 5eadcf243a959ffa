#include "tests/support/fixture_files.h"

#include "tests/support/test_paths.h"

#include <cstdio>

namespace {

// The system's python, which has PIL, numpy and psd-tools.
std::string system_python() { return file_exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

bool run_gif_frames(const std::string& path, int width, int height, int frames, int delay_ms, const char* kind) {
    std::string out;
    const int status = run_command(system_python() + " '" + source_dir() + "/tests/support/gif_frames.py' '" + path +
                                       "' " + std::to_string(width) + " " + std::to_string(height) + " " +
                                       std::to_string(frames) + " " + std::to_string(delay_ms) + " " + kind,
                                   &out);
    if (status != 0) std::fprintf(stderr, "gif_frames.py: %s\n", out.c_str());
    return status == 0;
}

} // namespace

bool make_animated_gif(const std::string& path, int width, int height, int frames, int delay_ms) {
    return run_gif_frames(path, width, height, frames, delay_ms, "");
}

bool make_flat_animated_gif(const std::string& path, int width, int height, int frames, int delay_ms) {
    return run_gif_frames(path, width, height, frames, delay_ms, "flat");
}

bool make_canvas_psd(const std::string& path, int width, int height, const std::vector<std::string>& layers, bool cut) {
    std::string command = system_python() + " '" + source_dir() + "/tests/support/psd_canvas_layers.py' '" + path +
                          "' " + std::to_string(width) + " " + std::to_string(height) + (cut ? " --cut" : "");
    for (const std::string& layer : layers) command += " " + layer;
    std::string out;
    const int status = run_command(command, &out);
    if (status != 0) std::fprintf(stderr, "psd_canvas_layers.py: %s\n", out.c_str());
    return status == 0;
}

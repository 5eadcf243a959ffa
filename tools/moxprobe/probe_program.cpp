// The program as moxprobe's target: the shell's WinMain on the headless backend, with its
// command line made from the arguments after the script as the program's main makes it.
#include "platform/backends/backend.h"
#include "platform/window/win_window.h"
#include "shell/shell_constants.h"
#include "shell/shell_entry.h"
#include "shell/state_dump.h"
#include "tools/moxprobe/probe_target.h"

#include <cstdio>
#include <string>

namespace {

class program_target : public probe_target {
public:
    const char* root_class() const override { return ROOT_WINDOW_CLASS; }

    int run(int argc, char** argv) override {
        std::string line;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (!line.empty()) line += ' ';
            line += !a.empty() && a[0] == '-' ? a : '"' + a + '"';
        }
        return WinMain(platform_instance(), nullptr, line.data(), SW_SHOW);
    }

    bool dump(const std::string& path, std::string* error) override {
        std::string j = shell_state_json();
        FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(j.data(), 1, j.size(), f) == j.size();
        if (f) ok = std::fclose(f) == 0 && ok;
        if (!ok) *error = "cannot write " + path;
        return ok;
    }

    bool selection_picture(const std::string& path, std::string* error) override {
        return shell_selection_picture(path.c_str(), error);
    }

    bool layer_picture(long index, const std::string& path, std::string* error) override {
        return shell_layer_picture(int(index), path.c_str(), error);
    }
};

} // namespace

std::unique_ptr<probe_target> make_program_target() { return std::make_unique<program_target>(); }

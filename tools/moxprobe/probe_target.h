#pragma once
#include <memory>
#include <string>

// What moxprobe drives. Until the program's root window exists, the target is a small test
// window procedure; the program joins as a second target that runs the program's WinMain on
// the headless backend (its library and its state dump are linked in when they exist).
class probe_target {
public:
    virtual ~probe_target() = default;
    // The class of the window that "quit" closes (sent WM_CLOSE with wParam 1).
    virtual const char* root_class() const = 0;
    // Runs the program on the already started headless backend until it ends; its exit code.
    virtual int run(int argc, char** argv) = 0;
    // Writes the state as JSON; false with a reason.
    virtual bool dump(const std::string& path, std::string* error) = 0;
};

std::unique_ptr<probe_target> make_test_window_target();

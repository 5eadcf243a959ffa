#pragma once
#include "platform/win_types.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

// A test of the shell in its own world: the user's data, settings and runtime folders point
// into a fresh temporary folder, the headless backend runs, and the stock tree is the build's.
class shell_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The install tree ("<data>/mox/") and the settings file of a root.
    std::string install_tree() const { return folder_.file("data/mox/"); }
    std::string settings_file(const char* name) const { return folder_.file(std::string("config/mox/") + name); }

    temp_folder folder_;

private:
    struct saved_variable {
        const char* name;
        std::string value;
        bool present;
    };
    saved_variable saved_[5] = {};
};

// The program running on the headless backend, as the message loop would run it: the
// environment, the core objects and the root window on a 1280 x 800 screen, all gone again
// afterwards.
class running_shell_test : public shell_test {
public:
    // Delivers every queued message (input, paint, due timers).
    static void pump();

protected:
    void SetUp() override;
    void TearDown() override;

    HWND window = nullptr;
};

// The running program in the language the test's parameter names ("enu" or "chs"), chosen by
// the locale as a user chooses it (LC_ALL, put back afterwards).
class running_shell_language_test : public running_shell_test, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    bool had_locale_ = false;
    std::string saved_locale_;
};

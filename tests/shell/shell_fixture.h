#pragma once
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

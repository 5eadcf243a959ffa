/*
 * Swaps five environment variables for test values before the headless platform starts, and puts
 * the old ones back after it stops.
 */
#include "tests/shell/shell_fixture.h"
#include "platform/backends/backend.h"
#include "shell/app_environment.h"

#include <cstdlib>
#include <sys/stat.h>

void shell_test::SetUp() {
    const char* names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "HOME", "MOX_DEVELOPER_LOG"};
    const std::string values[] = {folder_.file("data"), folder_.file("config"), folder_.file("run"), folder_.path(), ""};
    for (int i = 0; i < 5; ++i) {
        const char* old = std::getenv(names[i]);
        // The old value is copied because the change below may invalidate the pointer from getenv.
        saved_[i] = {names[i], old ? old : "", old != nullptr};
        // Empty stands for unset, here only MOX_DEVELOPER_LOG.
        if (values[i].empty()) ::unsetenv(names[i]);
        else ::setenv(names[i], values[i].c_str(), 1);
    }
    ::mkdir(folder_.file("run").c_str(), 0700);
    env_set_stock_tree(nullptr);
    platform_start_headless(1024, 768);
}

void shell_test::TearDown() {
    platform_stop();
    env_set_stock_tree(nullptr);
    for (const saved_variable& s : saved_) {
        // A variable that was set but empty comes back empty, not removed.
        if (s.present) ::setenv(s.name, s.value.c_str(), 1);
        else ::unsetenv(s.name);
    }
}

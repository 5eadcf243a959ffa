#pragma once
// The pen engine's resources read from a folder of the test's choosing (the built stock tree
// unless a test points it elsewhere), for the pen engine tests of every pen family.
#include "framework/host/resource_paths.h"
#include "paint/pen/pen_resources.h"
#include "platform/system/platform_clock.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

// The folder, ending in '/', the resolver below looks in.
inline std::string& pen_test_stock() {
    static std::string stock;
    return stock;
}

inline void pen_test_resolver(char* out, const char* name) {
    resolve_resource_path(pen_test_stock().c_str(), nullptr, out, name, pen_test_stock().c_str());
}

// Each test reads the built stock tree on the virtual clock; both are put back afterwards.
class stock_pen_test : public ::testing::Test {
protected:
    void SetUp() override {
        pen_test_stock() = build_dir() + "/share/mox/";
        pen_set_resource_resolver(pen_test_resolver);
        platform_clock_set_virtual(1000);
    }
    void TearDown() override {
        pen_set_resource_resolver(nullptr);
        platform_clock_set_real();
    }
};

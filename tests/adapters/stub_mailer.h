#pragma once
// The mail adapter's road through the layer's own provider, with a stub xdg-email first on a
// PATH of its own around the headless layer. Each suite gives the stub's script, which writes
// what it was started with to log_; a send returns as soon as the stub started.
#include "adapters/mail/mm_mail.h"
#include "platform/backends/backend.h"
#include "platform/devices/win_mapi.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

class stub_mailer_test : public ::testing::Test {
protected:
    // The stub's shell lines after "#!/bin/sh"; log_ and t_ are set when it is asked.
    virtual std::string mailer_script() const = 0;

    void SetUp() override {
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        platform_start_headless(640, 480);
        ::mkdir(t_.file("bin").c_str(), 0700);
        log_ = t_.file("calls.log");
        write_file(t_.file("bin/xdg-email"), "#!/bin/sh\n" + mailer_script());
        ::chmod(t_.file("bin/xdg-email").c_str(), 0755);
        setenv("PATH", t_.file("bin").c_str(), 1);
        mapi_take_send_outcome(); // what earlier tests left
    }
    void TearDown() override {
        Mail_Quit();
        setenv("PATH", saved_path_.c_str(), 1);
        platform_stop();
    }
    // The logged lines once `count` of them are there (the mail program may still be starting
    // when a send returns), within 30 s.
    std::vector<std::string> logged(size_t count) const {
        std::vector<std::string> lines;
        for (int waited = 0; waited <= 30000; waited += 50) {
            lines.clear();
            std::istringstream in(read_file(log_));
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return lines;
    }

    temp_folder t_;
    std::string log_;
    std::string saved_path_;
};

#include "framework/app_download.h"
#include "platform/system/win_error.h"
#include "platform/system/win_inet.h"
#include "platform/system/win_sync.h"
#include "tests/platform/http_test_server.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace {

std::string pattern() {
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

std::set<std::string> files_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

// Each row downloads into an empty folder (with an old file at the asked path) and checks the
// result and exactly which files the folder then holds.
TEST(app_download, files_from_a_local_server) {
    http_test_server server;
    ASSERT_TRUE(server.running());
    struct row {
        const char* what;
        bool as_image;
        const char* url_path;
        const char* file; // asked name in the folder
        int result;
        const char* written; // name written ("" none)
        std::string body;
    };
    const row rows[] = {
        {"200 byte-exact, named after the type", false, "/ok", "ad.xml", 1, "ad.png", pattern()},
        {"404 leaves nothing", false, "/missing", "ad.xml", 0, "", ""},
        {"500 leaves nothing", false, "/error", "ad.xml", 0, "", ""},
        {"cut short leaves nothing", false, "/short", "ad.xml", 0, "", ""},
        {"hostile type stays in the folder", false, "/type?t=image/../../x%20y", "ad.xml", 1, "ad.x", "typed body"},
        {"type parameters dropped", false, "/type?t=text/xml;%20charset=utf-8", "ad.bin", 1, "ad.xml", "typed body"},
        {"picture name kept whatever the type", true, "/type?t=text/html", "pic.gif", 1, "pic.gif", "typed body"},
        {"no picture extension: type decides", true, "/type?t=image/jpeg", "pic.dat", 1, "pic.jpeg", "typed body"},
        {"type that is no picture: nothing", true, "/type?t=text/html", "pic.dat", 0, "", ""},
        {"hostile picture type: nothing", true, "/type?t=image/..%2f..%2fevil.png", "pic.dat", 0, "", ""},
        {"404 picture: nothing", true, "/missing", "pic.png", 0, "", ""},
    };
    for (const row& r : rows) {
        temp_folder t;
        std::string asked = t.path() + "\\" + r.file;
        write_file(t.file(r.file), "old");
        char out[512] = {};
        int result = r.as_image ? download_url_as_image(server.url(r.url_path).c_str(), out, asked.c_str())
                                : download_url(server.url(r.url_path).c_str(), asked.c_str());
        EXPECT_EQ(result, r.result) << r.what;
        std::set<std::string> expected = {r.file};
        if (r.written[0]) expected.insert(r.written);
        EXPECT_EQ(files_in(t.path()), expected) << r.what;
        if (r.written[0]) {
            EXPECT_TRUE(read_file(t.file(r.written)) == r.body) << r.what;
        }
        if (std::string(r.written) != r.file) {
            EXPECT_EQ(read_file(t.file(r.file)), "old") << r.what;
        }
        if (r.as_image && r.result) {
            EXPECT_EQ(std::string(out), t.path() + "\\" + r.written) << r.what;
        }
    }
    EXPECT_EQ(download_url(server.url("/ok").c_str(), nullptr), 1); // counted, not kept
    EXPECT_EQ(download_url(server.url("/missing").c_str(), nullptr), 0);
}

TEST(app_download, stalled_download_returns_cancelled) {
    http_test_server server;
    ASSERT_TRUE(server.running());
    temp_folder t;
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    platform_inet_set_cancel_event(quit);
    std::thread setter([quit] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SetEvent(quit);
    });
    std::string asked = t.path() + "\\ad.xml";
    EXPECT_EQ(download_url(server.url("/stall").c_str(), asked.c_str()), 0);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
    setter.join();
    EXPECT_TRUE(files_in(t.path()).empty());
    platform_inet_set_cancel_event(nullptr);
    CloseHandle(quit);
}

} // namespace

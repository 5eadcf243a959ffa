#include "framework/system/app_download.h"

#include "framework/system/app_download_job.h"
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

// A download on its worker: the bytes received so far can be read while it runs, a whole body
// is written at the path; cancelling one stops it at once (a body that would trickle in for a
// minute), leaves nothing in its folder, and stops no other download.
TEST(app_download, a_job_on_its_worker_counts_the_bytes_and_stops_at_once_when_cancelled) {
    http_test_server server;
    ASSERT_TRUE(server.running());
    temp_folder whole_folder, stopped_folder, other_folder;
    {
        app_download_job whole;
        ASSERT_EQ(whole.start(server.url("/ok").c_str(), (whole_folder.path() + "\\ok.png").c_str(), 1 << 20, 60000), 1);
        ASSERT_EQ(whole.wait(20000), 1);
        EXPECT_TRUE(whole.finished());
        EXPECT_EQ(whole.succeeded(), 1);
        EXPECT_EQ(whole.received(), 100000u);
        EXPECT_TRUE(read_file(whole_folder.file("ok.png")) == pattern());
    }
    app_download_job stopped, other;
    ASSERT_EQ(stopped.start(server.url("/slow").c_str(), (stopped_folder.path() + "\\slow.png").c_str(), 1 << 20,
                            120000),
              1);
    ASSERT_EQ(other.start(server.url("/slow").c_str(), (other_folder.path() + "\\slow.png").c_str(), 1 << 20, 120000),
              1);
    // Bounded waits for the bytes to come: one every 50 ms.
    for (int i = 0; i < 400 && (stopped.received() < 3 || other.received() < 3); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(stopped.received(), 3u);
    EXPECT_FALSE(stopped.finished());
    stopped.cancel();
    ASSERT_EQ(stopped.wait(5000), 1) << "the cancelled download did not end";
    EXPECT_TRUE(stopped.finished());
    EXPECT_EQ(stopped.succeeded(), 0);
    EXPECT_TRUE(files_in(stopped_folder.path()).empty());
    const unsigned long long seen = other.received();
    for (int i = 0; i < 400 && other.received() <= seen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(other.received(), seen) << "the other download was stopped too";
    EXPECT_FALSE(other.finished());
}

// A cancel that comes after the whole body arrived, while the worker is about to put its file
// at the path (the cancel's wait ran out, the file there was removed, and a new download of the
// same address already writes there): the cancelled worker never renames its part file over the
// path, and removes only that part file.
TEST(app_download, a_cancel_once_the_body_is_whole_leaves_the_path_to_whoever_has_it_now) {
    http_test_server server;
    ASSERT_TRUE(server.running());
    temp_folder t;
    const std::string asked = t.path() + "\\ok.png";
    download_watch watch;
    watch.cancel = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    watch.before_commit = [&] {
        watch.stop();
        write_file(t.file("ok.png"), "the new download's");
    };
    EXPECT_EQ(download_url_capped(server.url("/ok").c_str(), asked.c_str(), 1 << 20, 60000, &watch), 0);
    EXPECT_EQ(watch.received.load(), 100000u);
    EXPECT_EQ(files_in(t.path()), std::set<std::string>{"ok.png"});
    EXPECT_EQ(read_file(t.file("ok.png")), "the new download's");
    CloseHandle(watch.cancel);
}

} // namespace

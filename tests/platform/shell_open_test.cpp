// Opening links and files with the desktop's default handler: only http, https and mailto links
// and files inside an allowed folder are handed on (the headless backend records them), and
// nothing else, whatever the spelling.
#include "platform/backends/backend.h"
#include "platform/system/win_shell.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

intptr_t open(const std::string& target, const char* verb = "open", const char* parameters = nullptr) {
    return reinterpret_cast<intptr_t>(
        ShellExecuteA(nullptr, verb, target.c_str(), parameters, nullptr, SW_SHOW_DEFAULT));
}

TEST(shell_open, hands_on_links_and_files_of_the_allowed_folder_only) {
    platform_start_headless(640, 480);
    temp_folder t;
    const std::string root = std::filesystem::canonical(t.path()).string();
    ::mkdir((root + "/stock").c_str(), 0700);
    ::mkdir((root + "/stock/help").c_str(), 0700);
    ::mkdir((root + "/outside").c_str(), 0700);
    write_file(root + "/stock/help/help page.html", "<p>help</p>");
    write_file(root + "/stock/help/\xe5\xb8\xae\xe5\x8a\xa9.html", "<p>help</p>");
    write_file(root + "/outside/secret.txt", "not for the desktop");
    ASSERT_EQ(::symlink((root + "/outside/secret.txt").c_str(), (root + "/stock/help/link.html").c_str()), 0);
    platform_shell_clear_folders();
    platform_shell_allow_folder((root + "/stock").c_str());

    struct row {
        std::string target;
        intptr_t result;
        std::string handed_on; // "" when nothing may be handed on
    };
    const std::vector<row> rows = {
        {"https://example.org/a?b=c#d", SE_OPENED, "https://example.org/a?b=c#d"},
        {"HTTP://example.org/", SE_OPENED, "HTTP://example.org/"},
        {"mailto:someone@example.org", SE_OPENED, "mailto:someone@example.org"},
        {root + "/stock/help/help page.html", SE_OPENED, "file://" + root + "/stock/help/help%20page.html"},
        {root + "\\stock\\help\\help page.html", SE_OPENED, "file://" + root + "/stock/help/help%20page.html"},
        {root + "/stock/help/\xe5\xb8\xae\xe5\x8a\xa9.html", SE_OPENED,
         "file://" + root + "/stock/help/%E5%B8%AE%E5%8A%A9.html"},
        {root + "/outside/secret.txt", SE_ERR_ACCESSDENIED, ""},
        {root + "/stock/../outside/secret.txt", SE_ERR_ACCESSDENIED, ""},
        {root + "/stock/help/link.html", SE_ERR_ACCESSDENIED, ""},
        {root + "/stock/help", SE_ERR_ACCESSDENIED, ""},
        {root + "/stock/help/missing.html", SE_ERR_FNF, ""},
        {"file://" + root + "/stock/help/help%20page.html", SE_ERR_ACCESSDENIED, ""},
        {"javascript:alert(1)", SE_ERR_ACCESSDENIED, ""},
        {"ftp://example.org/", SE_ERR_ACCESSDENIED, ""},
        {"https://example.org/a b", SE_ERR_ACCESSDENIED, ""},
        {"https://example.org/\n", SE_ERR_ACCESSDENIED, ""},
        {"https://", SE_ERR_ACCESSDENIED, ""},
        {"https://example.org/\xc3\xa9", SE_ERR_ACCESSDENIED, ""},
        {"mailto:", SE_OPENED, "mailto:"}, // a new message, as the mail dialog opens without a mail system
        {"", SE_ERR_ACCESSDENIED, ""},
        {"help page.html", SE_ERR_FNF, ""},
    };
    std::vector<std::string> expected;
    for (const row& r : rows) {
        SCOPED_TRACE(r.target);
        EXPECT_EQ(open(r.target), r.result);
        if (!r.handed_on.empty()) expected.push_back(r.handed_on);
        EXPECT_EQ(platform_headless_launches(), expected);
    }
    // Only the verb "open", and never arguments for a program.
    EXPECT_EQ(open("https://example.org/", "print"), SE_ERR_ACCESSDENIED);
    EXPECT_EQ(open("https://example.org/", "open", "--flag"), SE_ERR_ACCESSDENIED);
    EXPECT_EQ(open("https://example.org/", nullptr), SE_OPENED);
    // Without an allowed folder no file is opened.
    platform_shell_clear_folders();
    EXPECT_EQ(open(root + "/stock/help/help page.html"), SE_ERR_ACCESSDENIED);
    platform_stop();
}

} // namespace

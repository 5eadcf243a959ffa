/*
 * Exercises the instance lock, the message listener and the runtime folder from both sides: inside
 * this process, through a helper program run as a second process, and over raw sockets. The
 * fixture gives each test its own runtime folder, so a socket made by one test can't be found by
 * another. Messages reach the callback record, which stores them in g_seen, and the tests drain
 * that list with take_seen after sending. A listener must be started before a send can succeed,
 * and the fixture stops it when the test ends.
 */
#include "platform/system/single_instance.h"

#include "platform/system/platform_runtime.h"
#include "platform/system/win_error.h"
#include "platform/system/win_sync.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct received {
    single_instance_kind kind;
    WPARAM wparam;
    std::string bytes;
};

// Needed because the listener answers while the test's own thread is blocked waiting for the
// helper, so record runs on another thread.
std::mutex g_seen_lock;
std::vector<received> g_seen;

// The 77 travels back to the sender as its result. A close message has size 0, so the check then
// reads data[0]: even an empty message must come with a readable zero byte.
LRESULT record(const single_instance_message& message, void*) {
    std::lock_guard<std::mutex> guard(g_seen_lock);
    g_seen.push_back({message.kind, message.wparam, std::string(static_cast<const char*>(message.data), message.size)});
    EXPECT_EQ(static_cast<const char*>(message.data)[message.size], 0); // always terminated after the data
    return 77;
}

// Swaps the list out under the lock, so each check sees just the messages that came since the
// previous call.
std::vector<received> take_seen() {
    std::lock_guard<std::mutex> guard(g_seen_lock);
    std::vector<received> out;
    out.swap(g_seen);
    return out;
}

// Each test runs with its own runtime folder.
class single_instance : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_ = old != nullptr;
        // Copied because the setenv below may invalidate the pointer from getenv. had_ keeps an
        // unset variable apart from one set to empty text.
        saved_ = old ? old : "";
        ::chmod(folder_.path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
        take_seen();
    }
    // Runs even when an ASSERT ends the test early, so the listener, a replaced user check and the
    // changed environment don't leak into the next test.
    void TearDown() override {
        single_instance_stop();
        single_instance_set_uid_check(nullptr);
        if (had_)
            ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    // Returns the helper's exit code. The helper inherits XDG_RUNTIME_DIR and so looks in the same
    // folder as the test.
    static int peer(const std::string& arguments, std::string* output = nullptr) {
        return run_command(build_dir() + "/bin/single_instance_peer " + arguments, output);
    }

    temp_folder folder_;
    std::string saved_;
    bool had_ = false;
};

const char* const k_name = "ZEZUR2011_SHARE_MAIN";

// The instance lock: the first holder wins, in this process and in another, until it closes.
TEST_F(single_instance, named_mutex_is_the_instance_lock) {
    const char* mutex_name = "{ZEZUR2011_MUTEX_SHAREMAIN}";
    EXPECT_EQ(peer(std::string("mutex '") + mutex_name + "'"), 0); // free (the peer's lock ended with it)
    HANDLE first = CreateMutexA(nullptr, FALSE, mutex_name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A taken name still yields a valid handle; the last error alone tells the latecomer, so read
    // it before another call can change it.
    HANDLE second = CreateMutexA(nullptr, FALSE, mutex_name);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Closing the latecomer's handle must not free the lock: the helper still gets 3 until first
    // is closed too.
    CloseHandle(second);
    EXPECT_EQ(peer(std::string("mutex '") + mutex_name + "'"), 3);
    CloseHandle(first);
    EXPECT_EQ(peer(std::string("mutex '") + mutex_name + "'"), 0);

    struct stat st;
    ASSERT_EQ(::stat((folder_.path() + "/mox").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A second process finds the running copy, hands it a path and closes it; the first receives
// exactly what was sent.
TEST_F(single_instance, second_process_hands_over) {
    EXPECT_EQ(peer(std::string("running ") + k_name), 1);
    ASSERT_TRUE(single_instance_listen(k_name, record, nullptr));
    EXPECT_FALSE(single_instance_listen(k_name, record, nullptr)); // one listener per process

    struct stat st;
    ASSERT_EQ(::stat((folder_.path() + "/mox/" + k_name + ".sock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(peer(std::string("running ") + k_name), 0);
    std::string output;
    // The quotes keep the text one argument, since the helper's send needs argc to be 4.
    EXPECT_EQ(peer(std::string("send ") + k_name + " '.mox=/tmp/x -close b.mox'", &output), 0);
    EXPECT_EQ(output, "77\n");
    EXPECT_EQ(peer(std::string("close ") + k_name), 0);
    std::vector<received> seen = take_seen();
    // Two, though the helper ran three times since listening began: a running probe doesn't reach
    // the callback.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, single_instance_kind::copy_data);
    // The text has 24 characters; the helper sends strlen + 1, which makes 25.
    EXPECT_EQ(seen[0].bytes, std::string(".mox=/tmp/x -close b.mox", 25)); // with its terminator
    EXPECT_EQ(seen[1].kind, single_instance_kind::close);
    EXPECT_EQ(seen[1].wparam, 1u);

    single_instance_stop();
    EXPECT_EQ(peer(std::string("running ") + k_name), 1);
    EXPECT_NE(::stat((folder_.path() + "/mox/" + k_name + ".sock").c_str(), &st), 0);
}

// Raw senders: the listener reads exactly what was declared and sent, and drops messages that
// are cut short, too long or malformed.
TEST_F(single_instance, listener_reads_no_more_than_was_sent) {
    ASSERT_TRUE(single_instance_listen(k_name, record, nullptr));
    std::string path = folder_.path() + "/mox/" + k_name + ".sock";
    // Builds the 28-byte header with the low byte first: magic at 0, kind at 4, size at 8, the
    // rest zero. A size of 5 becomes 05 00 00 00.
    auto header = [](uint32_t magic, uint32_t kind, uint32_t size) {
        std::string h(28, '\0');
        for (int i = 0; i < 4; ++i) {
            h[i] = static_cast<char>(magic >> (8 * i));
            h[4 + i] = static_cast<char>(kind >> (8 * i));
            h[8 + i] = static_cast<char>(size >> (8 * i));
        }
        return h;
    };
    struct row {
        const char* what;
        std::string bytes;
        bool delivered;
        std::string data;
    };
    const uint32_t magic = 0x48584F4Du;
    const row rows[] = {
        {"exact", header(magic, 1, 5) + "a.mox", true, "a.mox"},
        {"more bytes than declared: only the declared ones", header(magic, 1, 3) + "abcdef", true, "abc"},
        {"fewer bytes than declared", header(magic, 1, 10) + "abc", false, ""},
        {"longer than allowed", header(magic, 1, SINGLE_INSTANCE_MAX_DATA + 1) + std::string(5000, 'x'), false, ""},
        {"wrong magic", header(0x12345678u, 1, 1) + "a", false, ""},
        {"unknown kind", header(magic, 9, 1) + "a", false, ""},
        {"header cut short", std::string("MOXH\x01", 5), false, ""},
    };
    for (const row& r : rows) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << r.what;
        // MSG_NOSIGNAL turns a listener that hangs up early into an error instead of a fatal
        // signal. The shutdown after it marks the end of input, so a row with too few bytes
        // doesn't leave the listener waiting for more.
        ASSERT_EQ(::send(fd, r.bytes.data(), r.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(r.bytes.size()));
        ::shutdown(fd, SHUT_WR);
        char answer[9];
        ssize_t got = 0;
        // Ends when the listener closes, or once all 9 bytes are in, because the next recv then
        // asks for 0 bytes and returns 0.
        for (ssize_t n; (n = ::recv(fd, answer + got, sizeof answer - got, 0)) > 0;) got += n;
        ::close(fd);
        EXPECT_EQ(got, r.delivered ? 9 : 0) << r.what;
        std::vector<received> seen = take_seen();
        ASSERT_EQ(seen.size(), r.delivered ? 1u : 0u) << r.what;
        if (r.delivered) {
            EXPECT_EQ(seen[0].bytes, r.data) << r.what;
        }
    }
}

// The check returns true to accept. Each of these two functions fails one direction and lets the
// other through, so a refusal can be pinned on one side.
bool refuse_senders(uid_t, bool checking_listener) { return checking_listener; }
bool refuse_listeners(uid_t, bool checking_listener) { return !checking_listener; }

// The user check, both ways: a listener refuses a sender of another user, and a sender refuses
// a socket of another user (with a real other owner when the tests run as root).
TEST_F(single_instance, other_users_are_refused) {
    ASSERT_TRUE(single_instance_listen(k_name, record, nullptr));
    single_instance_message message{single_instance_kind::copy_data, 0, 0, "x", 2};

    single_instance_set_uid_check(refuse_senders); // every sender counts as another user
    EXPECT_FALSE(single_instance_send(k_name, message, nullptr));
    // The replaced check exists in this process alone, so the helper's failure shows that the
    // listener did the refusing.
    EXPECT_EQ(peer(std::string("send ") + k_name + " x"), 1);
    EXPECT_TRUE(take_seen().empty());

    single_instance_set_uid_check(refuse_listeners); // the listener counts as another user
    EXPECT_FALSE(single_instance_running(k_name));
    EXPECT_FALSE(single_instance_send(k_name, message, nullptr));
    EXPECT_TRUE(take_seen().empty());

    single_instance_set_uid_check(nullptr);
    EXPECT_TRUE(single_instance_send(k_name, message, nullptr));
    EXPECT_EQ(take_seen().size(), 1u);

    if (::getuid() == 0) {
        std::string path = folder_.path() + "/mox/" + k_name + ".sock";
        // Giving a file to another user needs root, hence the guard. The default check is back in
        // force here and must notice the new owner.
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(single_instance_running(k_name));
        EXPECT_FALSE(single_instance_send(k_name, message, nullptr));
        EXPECT_TRUE(take_seen().empty());
    }
}

// The runtime folder is refused when someone else could use it.
TEST_F(single_instance, runtime_folder_must_be_private) {
    // This call has to create the folder as well, as the chmod below relies on it.
    EXPECT_EQ(platform_runtime_folder(), folder_.path() + "/mox");
    ::chmod((folder_.path() + "/mox").c_str(), 0777);
    EXPECT_EQ(platform_runtime_folder(), "");
    EXPECT_FALSE(single_instance_listen(k_name, record, nullptr));
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "{x}"), nullptr);
    ::chmod((folder_.path() + "/mox").c_str(), 0700);
    // Braces and slashes become underscores, so a name can't lead out of the folder; dots survive
    // inside a longer name, but a bare ".." doesn't.
    EXPECT_EQ(platform_runtime_name("{ZEZUR/../x}"), "_ZEZUR_.._x_");
    EXPECT_EQ(platform_runtime_name(".."), "_");
}

} // namespace

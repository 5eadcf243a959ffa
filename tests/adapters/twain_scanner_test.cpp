// The scanner adapter: a whole scan through the layer's source manager over SANE's test device
// (the tests' own SANE configurations), the picture compared with what scanimage, SANE's own
// frontend, reads from the same device; a machine without a device; and the adapter's protocol
// against a scripted source manager.
#include "adapters/device/mm_device.h"
#include "platform/backends/backend.h"
#include "platform/devices/win_twain.h"
#include "platform/system/win_library.h"
#include "platform/system/win_system.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "tests/support/fixture_files.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The name picks one of the tests' own configuration folders. The scan and scanimage are given the
// same path, so both read the same device settings.
std::string sane_config(const char* name) { return source_dir() + "/tests/support/sane/" + name; }

// A top-level window the source posts its message to.
HWND make_parent() {
    // Registering the same class name twice in a process fails, so the flag limits it to the first
    // call. A forked child has its own copy of the flag.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "scan_parent";
        RegisterClassA(&wc);
        registered = true;
    }
    // Without WS_VISIBLE the window stays hidden; the scan needs its handle and its message queue,
    // not its picture.
    return CreateWindowExA(0, "scan_parent", "scan", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

// Feeds the queue's messages to the adapter until it reports the scan's end; false when it did not.
bool run_scan(tw_scanner* scanner) {
    MSG msg{};
    // PeekMessageA does not wait: an empty queue ends the loop at once and counts as a scan that
    // did not finish. The limit of 100 keeps a source that goes on posting from hanging the test.
    for (int i = 0; i < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // The adapter sees the message before the window does, and the message that ends the scan
        // is not dispatched.
        if (TWScannerProcess(scanner, &msg)) return true;
        DispatchMessageA(&msg);
    }
    return false;
}

// The pixels of a packed bitmap, top row first, as R G B (24-bit) or grey (8-bit) bytes.
struct unpacked {
    // A picture that could not be read keeps width 0 and no samples.
    int width = 0, height = 0, bits = 0;
    bool block_ok = false; // header size 40 and a block of exactly the header, palette and rows
    std::vector<uint8_t> samples;
};
// Reads the block through a lock and leaves its ownership with the caller, who still has to free
// it.
unpacked unpack(HGLOBAL memory) {
    unpacked u;
    const auto* b = static_cast<const uint8_t*>(GlobalLock(memory));
    if (!b) return u;
    // Puts the value together byte by byte, lowest byte first, so neither the alignment of the
    // block nor the machine's byte order matters.
    auto u32 = [&](int at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    u.width = int(u32(4));
    u.height = int(u32(8));
    u.bits = b[14] | b[15] << 8;
    // An 8-bit bitmap carries 256 palette entries of 4 bytes between header and rows; a 24-bit one
    // has none.
    const size_t palette = u.bits == 8 ? 1024 : 0;
    const size_t channels = size_t(u.bits / 8);
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored in 16.
    const size_t stride = (size_t(u.width) * channels + 3) & ~size_t(3);
    u.block_ok = u32(0) == 40 && GlobalSize(memory) == 40 + palette + stride * size_t(u.height);
    for (int y = 0; y < u.height; ++y) {
        // Rows lie bottom first, so the top row is the last in memory: with a height of 3, y = 0
        // reads at stride * 2. The padding is never copied, which lets the samples be compared
        // with a PNM's unpadded ones.
        const uint8_t* row = b + 40 + palette + stride * size_t(u.height - 1 - y);
        for (int x = 0; x < u.width; ++x) {
            // The palette index itself is taken as the grey value; the palette's entries are not
            // looked at.
            if (channels == 1) {
                u.samples.push_back(row[x]);
            } else {
                // The bitmap stores blue, green, red; PNM samples come as red, green, blue.
                u.samples.insert(u.samples.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
            }
        }
    }
    GlobalUnlock(memory);
    return u;
}

// What scanimage reads from the device of the configuration, as a binary PNM: its samples.
unpacked scanimage_reads(const std::string& config, const temp_folder& t) {
    // Returned as it is when scanimage fails or its header is cut short. The caller recognises
    // that by width 0.
    unpacked u;
    const std::string file = t.file("oracle.pnm");
    std::string out;
    const int status = scanimage_reads_into(config, file, &out);
    EXPECT_EQ(status, 0) << out;
    if (status != 0) return u;
    // The header's words (comment lines skipped), then the samples after one blank.
    const std::string pnm = read_file(file);
    std::vector<std::string> words;
    size_t at = 0;
    // Collects four words: the format, the width, the height and the largest sample value. The
    // loop stops right behind the fourth, because a sample byte may itself look like a blank or a
    // '#' and must not be skipped.
    while (words.size() < 4 && at < pnm.size()) {
        if (pnm[at] == '#') {
            // Stops on the line break, which the next turn skips as a blank. A comment without one
            // gives npos, which ends the loop.
            at = pnm.find('\n', at);
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(pnm[at]))) {
            ++at;
            continue;
        }
        const size_t end = pnm.find_first_of(" \t\r\n", at);
        words.push_back(pnm.substr(at, end - at));
        at = end;
    }
    // A fourth word that runs to the end of the file leaves at as npos, so a header without
    // samples is turned away here too.
    if (words.size() < 4 || at >= pnm.size()) return u;
    u.width = std::atoi(words[1].c_str());
    u.height = std::atoi(words[2].c_str());
    u.bits = words[0] == "P6" ? 24 : 8;
    // For "P6\n4 2\n255\n" at stands on the last line break, and the samples begin one byte
    // further.
    u.samples.assign(pnm.begin() + long(at) + 1, pnm.end());
    return u;
}

// What one scan through the layer's own provider gave.
struct scan_outcome {
    // -1 stands for "no report": a child that crashed or wrote nothing readable differs from one
    // that reported 0.
    int supported = -1, started = -1, finished = -1, zeroed = -1;
    std::string source;
    unpacked picture;
};

// SANE reads its configuration once per process: each scan runs in a child process of its own,
// with SANE_CONFIG_DIR naming the configuration, and reports through a file.
scan_outcome scan_in_child(const std::string& config, const temp_folder& t) {
    const std::string report = t.file("scan.report");
    const pid_t child = ::fork();
    if (child == 0) {
        // Set before the layer starts, so that the configuration is in place before anything in
        // this process can ask SANE.
        setenv("SANE_CONFIG_DIR", config.c_str(), 1);
        platform_start_headless(640, 480);
        std::string r;
        HWND parent = make_parent();
        tw_scanner scanner;
        // Filled with a pattern, so that a zeroed record at the end is the adapter's work and not
        // chance.
        std::memset(&scanner, 0xAB, sizeof scanner);
        r += std::to_string(TWScannerIsSupport()) + " ";
        const int started = TWScannerStart(&scanner, parent, 1);
        r += std::to_string(started) + " ";
        tw_identity source;
        // Copied now, because TWScannerEnd zeroes the record and the name with it.
        std::memcpy(&source, scanner.source_identity, sizeof source);
        const bool finished = started && scanner.parent == parent && run_scan(&scanner);
        // The handle is kept past the end of the scan. The picture outlives TWScannerEnd and is
        // freed below by the test.
        HANDLE image = scanner.image;
        TWScannerEnd(&scanner);
        const tw_scanner zero{};
        // The first report line holds four numbers and the source's name, as in "1 1 1 1 test:0".
        // A "-" takes the name's place when nothing started, so the reader still finds five
        // fields. strnlen copes with a name that fills its field without a terminator.
        r += std::to_string(finished ? 1 : 0) + " " + std::to_string(std::memcmp(&scanner, &zero, sizeof zero) == 0) +
             " " + (started ? std::string(source.product_name, strnlen(source.product_name, TWAIN_NAME_SIZE)) : "-") +
             "\n";
        // The second line gives the size, depth and block check, followed by the raw samples.
        // Without a picture the report ends after the first line.
        if (image) {
            const unpacked u = unpack(image);
            GlobalFree(image);
            r += std::to_string(u.width) + " " + std::to_string(u.height) + " " + std::to_string(u.bits) + " " +
                 std::to_string(u.block_ok) + "\n" + std::string(u.samples.begin(), u.samples.end());
        }
        DestroyWindow(parent);
        platform_stop();
        // Leaves without running exit handlers or returning into the test, which would otherwise
        // go on in two processes.
        write_file(report, r);
        ::_exit(0);
    }
    scan_outcome o;
    int status = 0;
    // A child killed by a signal did not exit normally and leaves the outcome at -1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return o;
    const std::string r = read_file(report);
    char source[64] = {};
    // 63 characters and the terminator just fill the buffer.
    if (std::sscanf(r.c_str(), "%d %d %d %d %63s", &o.supported, &o.started, &o.finished, &o.zeroed, source) != 5)
        return o;
    o.source = source;
    const size_t line = r.find('\n');
    int block_ok = 0;
    if (line != std::string::npos && std::sscanf(r.c_str() + line + 1, "%d %d %d %d", &o.picture.width,
                                                 &o.picture.height, &o.picture.bits, &block_ok) == 4) {
        o.picture.block_ok = block_ok == 1;
        // Samples may hold line breaks and zero bytes, so they are taken by position, from behind
        // the second line to the end, and not parsed.
        const size_t data = r.find('\n', line + 1);
        o.picture.samples.assign(r.begin() + long(data) + 1, r.end());
    }
    return o;
}

// The parameter names the configuration folder and also decides the expected depth.
class SaneScan : public ::testing::TestWithParam<const char*> {};

TEST_P(SaneScan, ScansTheTestPatternAsScanimageReadsIt) {
    const std::string config = sane_config(GetParam());
    temp_folder t;
    const scan_outcome got = scan_in_child(config, t);
    EXPECT_EQ(got.supported, 1);
    ASSERT_EQ(got.started, 1);
    EXPECT_EQ(got.source, "test:0");
    EXPECT_EQ(got.finished, 1);
    EXPECT_EQ(got.zeroed, 1) << "the record is zeroed at the end";
    const unpacked want = scanimage_reads(config, t);
    ASSERT_GT(want.width, 0);
    EXPECT_TRUE(got.picture.block_ok);
    EXPECT_EQ(got.picture.width, want.width);
    EXPECT_EQ(got.picture.height, want.height);
    // Checked against the configuration as well as against scanimage, so that a mode setting
    // ignored by both would still be noticed.
    EXPECT_EQ(got.picture.bits, std::string(GetParam()) == "grey" ? 8 : 24);
    EXPECT_EQ(got.picture.bits, want.bits);
    EXPECT_TRUE(got.picture.samples == want.samples) << "the pixels differ from scanimage's";
}

INSTANTIATE_TEST_SUITE_P(Modes, SaneScan, ::testing::Values("colour", "grey"));

// The child calls TWScannerStart even though support was denied. Its record began as a 0xAB
// pattern, so zeroed also shows that a failed start followed by TWScannerEnd leaves nothing
// behind.
TEST(SaneAbsent, WithoutADeviceTheManagerIsMissing) {
    temp_folder t;
    const scan_outcome got = scan_in_child(sane_config("none"), t);
    EXPECT_EQ(got.supported, 0);
    EXPECT_EQ(got.started, 0);
    EXPECT_EQ(got.zeroed, 1);
    EXPECT_TRUE(got.picture.samples.empty());
}

// A scripted source manager: what the adapter asks, and the events its source answers with.
struct scripted_manager {
    // Each call is logged as "group/type/message" in decimal, in the order it came.
    std::vector<std::string> calls;
    uint16_t event_answer = MSG_XFERREADY;
    int pictures = 1; // pictures the source offers
    uint16_t transfer_answer = TWRC_XFERDONE;
    bool refuse_native = false;
    // Starts at a value the test does not expect, so an adapter that never sets the mechanism
    // fails the check for TWSX_NATIVE.
    uint32_t mechanism = 99;
} g_script;

// The memory the source hands over. The fixture frees it unless a test takes it over and sets this
// to null.
HGLOBAL g_picture;

// Stands in for the manager's single entry point. Requests not handled below, such as opening and
// closing, are logged and succeed.
uint16_t scripted_entry(tw_identity* origin, tw_identity*, uint32_t group, uint16_t type, uint16_t message, void* data) {
    if (!origin) return TWRC_FAILURE;
    g_script.calls.push_back(std::to_string(group) + "/" + std::to_string(type) + "/" + std::to_string(message));
    if (type == DAT_CAPABILITY) {
        auto* c = static_cast<tw_capability*>(data);
        tw_onevalue v;
        std::memcpy(&v, GlobalLock(c->container), sizeof v);
        GlobalUnlock(c->container);
        if (c->capability == ICAP_XFERMECH) {
            // The mechanism is noted before the answer, so a refused request is recorded as well.
            g_script.mechanism = v.item;
            return g_script.refuse_native ? TWRC_FAILURE : TWRC_SUCCESS;
        }
        return TWRC_SUCCESS;
    }
    if (type == DAT_EVENT) {
        // Every event is claimed as the source's own; what it means to the adapter depends on the
        // scripted message alone.
        static_cast<tw_event*>(data)->message = g_script.event_answer;
        return TWRC_DSEVENT;
    }
    if (type == DAT_IMAGENATIVEXFER) {
        // The handle is written only for a finished transfer. After a cancel or failure the
        // adapter's image has to stay null.
        if (g_script.transfer_answer == TWRC_XFERDONE) *static_cast<HANDLE*>(data) = g_picture;
        return g_script.transfer_answer;
    }
    if (type == DAT_PENDINGXFERS && message == MSG_ENDXFER) {
        --g_script.pictures;
        // Reports how many pictures remain: with two offered, the first ENDXFER answers 1, and the
        // adapter then has to send MSG_RESET to drop the rest.
        static_cast<tw_pendingxfers*>(data)->count = uint16_t(g_script.pictures);
        return TWRC_SUCCESS;
    }
    if (type == DAT_PENDINGXFERS && message == MSG_RESET) g_script.pictures = 0;
    return TWRC_SUCCESS;
}

// The entry has no name and is registered under number 1.
const platform_library_entry scripted_entries[] = {{nullptr, 1, reinterpret_cast<FARPROC>(&scripted_entry)}};

class ScriptedManager : public ::testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(640, 480);
        g_script = scripted_manager{};
        g_picture = GlobalAlloc(GHND, 64);
        // Has to follow the start, which registers the layer's own provider under this name.
        platform_library_register("twain_32.dll", scripted_entries, 1);
        std::memset(&scanner, 0, sizeof scanner);
    }
    void TearDown() override {
        TWScannerEnd(&scanner);
        if (g_picture) GlobalFree(g_picture);
        platform_stop(); // the next start registers the layer's own provider again
    }
    // The message's content does not matter, since the scripted source answers any event from
    // g_script.
    int process() {
        MSG msg{};
        msg.message = WM_NULL;
        return TWScannerProcess(&scanner, &msg);
    }
    // Compares the end of the logged text, so the group is ignored. The leading slash keeps type 5
    // from matching a call of type 15.
    bool called(uint16_t type, uint16_t message) const {
        const std::string want = "/" + std::to_string(type) + "/" + std::to_string(message);
        for (const std::string& c : g_script.calls)
            if (c.size() >= want.size() && c.compare(c.size() - want.size(), want.size(), want) == 0) return true;
        return false;
    }
    tw_scanner scanner;
};

TEST_F(ScriptedManager, TakesOnePictureAndResetsWhatElseTheSourceHolds) {
    g_script.pictures = 2;
    ASSERT_EQ(TWScannerStart(&scanner, nullptr, 1), 1);
    EXPECT_EQ(g_script.mechanism, TWSX_NATIVE);
    ASSERT_EQ(process(), 1);
    EXPECT_EQ(scanner.image, g_picture);
    EXPECT_TRUE(called(DAT_PENDINGXFERS, MSG_ENDXFER));
    EXPECT_TRUE(called(DAT_PENDINGXFERS, MSG_RESET));
    EXPECT_EQ(g_script.pictures, 0) << "the second picture is not asked for";
    // Without this TearDown would free the same block a second time.
    g_picture = nullptr; // the caller's now
    GlobalFree(scanner.image);
}

// A result of 1 means that the scan is over, not that it succeeded; the image tells the two apart.
// Two rows close without a transfer, and two fail in the transfer itself.
TEST_F(ScriptedManager, ScanEndsWithoutAPicture) {
    struct row {
        uint16_t event;
        uint16_t transfer;
    };
    for (const row r : {row{MSG_CLOSEDSREQ, TWRC_XFERDONE}, row{MSG_CLOSEDSOK, TWRC_XFERDONE},
                        row{MSG_XFERREADY, TWRC_CANCEL}, row{MSG_XFERREADY, TWRC_FAILURE}}) {
        g_script = scripted_manager{};
        g_script.event_answer = r.event;
        g_script.transfer_answer = r.transfer;
        ASSERT_EQ(TWScannerStart(&scanner, nullptr, 1), 1);
        EXPECT_EQ(process(), 1) << r.event << " " << r.transfer;
        EXPECT_EQ(scanner.image, nullptr) << r.event << " " << r.transfer;
        TWScannerEnd(&scanner);
    }
}

// The source claims the event, yet MSG_NULL carries no news, so the scan must go on.
TEST_F(ScriptedManager, OtherMessagesAreNotTheSources) {
    g_script.event_answer = MSG_NULL;
    ASSERT_EQ(TWScannerStart(&scanner, nullptr, 1), 1);
    EXPECT_EQ(process(), 0);
    TWScannerEnd(&scanner);
    EXPECT_EQ(process(), 0) << "no source open";
}

// The refusal comes after manager and source were opened, so the failed start has to close both
// again.
TEST_F(ScriptedManager, ASourceRefusingTheTransferMechanismDoesNotStart) {
    g_script.refuse_native = true;
    EXPECT_EQ(TWScannerStart(&scanner, nullptr, 1), 0);
    EXPECT_EQ(scanner.manager_open, 0);
    EXPECT_TRUE(called(DAT_IDENTITY, MSG_CLOSEDS));
    EXPECT_TRUE(called(DAT_PARENT, MSG_CLOSEDSM));
}

} // namespace

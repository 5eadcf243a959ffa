// The tablet adapter: its own logic against a scripted tablet interface (pressure axis, packet
// queue, cursors), and the whole road from the backend's pen samples through the platform
// layer's tablet provider on the headless backend.
#include "adapters/device/mm_device.h"
#include "platform/backends/backend.h"
#include "platform/devices/win_wintab.h"
#include "platform/system/win_library.h"
#include "platform/window/win_input.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// A scripted tablet interface.
struct scripted_packet {
    // scripted_packets copies this struct straight into the adapter's buffer, so the order and
    // size of its fields must match the packets the adapter reads.
    uint32_t cursor, buttons;
    int32_t x, y;
    uint32_t pressure;
};

// The first members are set by a test to steer the answers; queue_size, opened, open and overlap
// record what the adapter did. SetUp starts each test with a fresh copy.
struct scripted_tablet {
    bool present = true;
    UINT devices = 1;
    bool open_refused = false;
    int largest_queue = 1024;
    wintab_axis axis{0, 1023, 0, 0};
    const char* cursor_names[3] = {"Pressure Stylus", "Tip ERASER", "Puck"};
    std::deque<scripted_packet> queue;
    int queue_size = 0;
    wintab_context opened{};
    bool open = false;
    // Stays -1 until the adapter asks for an overlap order, which tells "not called" from "sent to
    // the bottom".
    int overlap = -1;
} g_tablet;

// Its address serves as a context handle that is not null; the character itself is never read.
char g_scripted_handle;

// Returns the number of bytes the answer takes, or 0 for anything the script does not know.
UINT scripted_info(UINT category, UINT index, void* out) {
    if (!g_tablet.present) return 0;
    // Gives a size without touching out, so the adapter may ask this without a buffer.
    if (category == 0) return sizeof(wintab_context);
    if (category == WTI_INTERFACE && index == IFC_NDEVICES) {
        std::memcpy(out, &g_tablet.devices, sizeof(UINT));
        return sizeof(UINT);
    }
    if (category == WTI_DEFSYSCTX) {
        wintab_context c{};
        // Only the mask for pressed buttons is filled in. The attach test then expects the same 3
        // in button_up_mask, which the adapter has to set itself.
        c.button_down_mask = 3;
        std::memcpy(out, &c, sizeof c);
        return sizeof c;
    }
    if (category == WTI_DEVICES && index == DVC_NAME) {
        std::strcpy(static_cast<char*>(out), "Scripted tablet");
        // 15 characters and the terminator.
        return 16;
    }
    if (category == WTI_DEVICES && index == DVC_NPRESSURE) {
        // Read from g_tablet at each request, so a test can change the axis while the tablet is
        // attached.
        std::memcpy(out, &g_tablet.axis, sizeof g_tablet.axis);
        return sizeof g_tablet.axis;
    }
    // The upper bound keeps the index within the three cursor names.
    if (category >= WTI_CURSORS && category < WTI_CURSORS + 3 && index == CSR_NAME) {
        std::strcpy(static_cast<char*>(out), g_tablet.cursor_names[category - WTI_CURSORS]);
        return static_cast<UINT>(std::strlen(g_tablet.cursor_names[category - WTI_CURSORS]) + 1);
    }
    return 0;
}
HCTX scripted_open(HWND, wintab_context* c, BOOL) {
    if (g_tablet.open_refused) return nullptr;
    // A copy is kept, so the tests can examine the request after the adapter's own context is
    // gone.
    g_tablet.opened = *c;
    g_tablet.open = true;
    return &g_scripted_handle;
}
// Hands the context back exactly as it was opened, with nothing adjusted.
BOOL scripted_get(HCTX, wintab_context* out) {
    *out = g_tablet.opened;
    return TRUE;
}
BOOL scripted_queue_size(HCTX, int n) {
    // A refused size leaves queue_size as it was, so the tests see the last size that was
    // accepted.
    if (n > g_tablet.largest_queue) return FALSE;
    g_tablet.queue_size = n;
    return TRUE;
}
BOOL scripted_close(HCTX) {
    g_tablet.open = false;
    return TRUE;
}
// Hands out packets oldest first and removes them. Those beyond max stay queued for another call.
int scripted_packets(HCTX, int max, void* out) {
    int n = 0;
    auto* p = static_cast<scripted_packet*>(out);
    while (n < max && !g_tablet.queue.empty()) {
        p[n++] = g_tablet.queue.front();
        g_tablet.queue.pop_front();
    }
    return n;
}
BOOL scripted_overlap(HCTX, BOOL top) {
    g_tablet.overlap = top;
    return TRUE;
}

template <typename F> FARPROC as_entry(F f) { return reinterpret_cast<FARPROC>(f); }

// The entries are found by name here; the number is 0 throughout.
const platform_library_entry scripted_entries[] = {
    {"WTInfoA", 0, as_entry(&scripted_info)},      {"WTOpenA", 0, as_entry(&scripted_open)},
    {"WTGetA", 0, as_entry(&scripted_get)},        {"WTQueueSizeSet", 0, as_entry(&scripted_queue_size)},
    {"WTClose", 0, as_entry(&scripted_close)},     {"WTPacketsGet", 0, as_entry(&scripted_packets)},
    {"WTOverlap", 0, as_entry(&scripted_overlap)},
};

class ScriptedTablet : public ::testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(1024, 768);
        g_tablet = scripted_tablet{};
        // Follows the start, so that the scripted entries are what the name leads to, not the
        // layer's own provider.
        platform_library_register("WINTAB32.DLL", scripted_entries, std::size(scripted_entries));
        std::memset(&tablet, 0, sizeof tablet);
    }
    void TearDown() override {
        // The context is closed first, while the interface is still loaded and the platform is
        // running.
        WacomTabletUnAttach(&tablet);
        WacomTabletQuit();
        platform_stop();
    }
    // The window's origin is (100, 50), which the adapter subtracts from packet positions. A
    // failed init skips the attach.
    bool attach() { return WacomTabletInit() == 1 && WacomTabletAttach(&tablet, nullptr, 100, 50) == 1; }
    // The defaults describe a touching tip: button 1 down, cursor 0. With buttons at 0 the packet
    // counts as hovering.
    void queue(uint32_t pressure, uint32_t buttons = 1, uint32_t cursor = 0, int x = 300, int y = 200) {
        g_tablet.queue.push_back(scripted_packet{cursor, buttons, x, y, pressure});
    }
    wacom_tablet tablet;
};

TEST_F(ScriptedTablet, AttachOpensAContextInScreenPixelsForTheWindow) {
    ASSERT_TRUE(attach());
    EXPECT_EQ(WacomTabletInUse(), 1);
    char name[512];
    EXPECT_EQ(WacomTabletDeviceName(name), 1);
    EXPECT_STREQ(name, "Scripted tablet");
    EXPECT_NE(tablet.context, nullptr);
    EXPECT_NE(tablet.packets, nullptr);
    EXPECT_EQ(tablet.origin_x, 100);
    EXPECT_EQ(tablet.origin_y, 50);
    EXPECT_EQ(g_tablet.opened.packet_data, 0x5E0u);
    EXPECT_EQ(g_tablet.opened.move_mask, 0x5E0u);
    EXPECT_EQ(g_tablet.opened.button_up_mask, 3u);
    EXPECT_EQ(g_tablet.opened.out_extent_x, 1024);
    // The size is the headless screen's. The minus sign turns the vertical axis round, because
    // tablet positions grow upwards and screen positions downwards.
    EXPECT_EQ(g_tablet.opened.out_extent_y, -768);
    // The script accepts up to 1024, so the first size tried already holds.
    EXPECT_EQ(g_tablet.queue_size, 1024);
    EXPECT_EQ(WacomTabletFocus(&tablet, 1), 1);
    EXPECT_EQ(g_tablet.overlap, 1);

    // The next attach closes the old context first; unattaching zeroes the record.
    ASSERT_EQ(WacomTabletAttach(&tablet, nullptr, 0, 0), 1);
    EXPECT_EQ(WacomTabletUnAttach(&tablet), 1);
    EXPECT_EQ(tablet.context, nullptr);
    EXPECT_EQ(tablet.packets, nullptr);
    EXPECT_FALSE(g_tablet.open);
}

TEST_F(ScriptedTablet, QueueSizeFallsBackByHalves) {
    g_tablet.largest_queue = 100;
    ASSERT_TRUE(attach());
    // Halving from 1024 gives 512, 256 and 128, all above the limit of 100; 64 is the first size
    // accepted.
    EXPECT_EQ(g_tablet.queue_size, 64);
}

// Whatever part of the interface is missing or refuses, nothing is attached.
TEST_F(ScriptedTablet, AbsentOrRefusingInterfaceLeavesTheRecordZeroed) {
    struct row {
        const char* what;
        void (*spoil)();
        // The expected result of WacomTabletInit. It is 1 even without a device or with a refused
        // open, because the interface itself is there; those cases fail at the attach.
        int init;
    };
    const row rows[] = {
        {"interface says absent", [] { g_tablet.present = false; }, 0},
        {"no device", [] { g_tablet.devices = 0; }, 1},
        {"open refused", [] { g_tablet.open_refused = true; }, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        g_tablet = scripted_tablet{};
        r.spoil();
        EXPECT_EQ(WacomTabletInit(), r.init);
        // The origin (1, 2) is not zero, so the comparison below would show it if a failed attach
        // had stored it.
        EXPECT_EQ(WacomTabletAttach(&tablet, nullptr, 1, 2), 0);
        wacom_tablet zero;
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(std::memcmp(&tablet, &zero, sizeof zero), 0);
        EXPECT_EQ(WacomTableInfoWhenPress(&tablet), 0);
        // Without a reading the pressure is full, not 0.
        EXPECT_EQ(tablet.pressure, 1.0f);
        EXPECT_EQ(WacomTableInfoWhenMove(&tablet), 0);
        EXPECT_EQ(tablet.packet_count, 0u);
        EXPECT_EQ(WacomTableIsRubber(&tablet), 0);
        // Ends this row's use of the interface, so the next row's init begins anew.
        WacomTabletQuit();
    }
    // A missing entry point is an absent interface.
    const platform_library_entry partial[] = {{"WTInfoA", 0, as_entry(&scripted_info)}};
    // Takes the place of the full table, leaving WTInfoA as the one entry that can be found.
    platform_library_register("WINTAB32.DLL", partial, 1);
    EXPECT_EQ(WacomTabletInit(), 0);
    EXPECT_EQ(WacomTabletInUse(), 0);
    // Old text in the buffer shows that a failed request clears it and does not just leave it
    // alone.
    char name[512] = "old";
    EXPECT_EQ(WacomTabletDeviceName(name), 0);
    EXPECT_STREQ(name, "");
}

// The expected value is (reading - minimum) / (maximum - minimum), held between 0.001 and 1. For
// the axis 100 to 1100 a reading of 600 gives 500 / 1000 = 0.5.
TEST_F(ScriptedTablet, PressureFollowsTheAxis) {
    struct row {
        LONG minimum, maximum;
        uint32_t reading;
        float expected;
    };
    const row rows[] = {
        {0, 1023, 1023, 1.0f},                         // the maximum is exactly 1
        {0, 1023, 0, 0.001f},                          // the minimum is never 0
        {0, 1000, 500, 0.5f},    {0, 1000, 1, 0.001f}, // at or below 0.001
        {100, 1100, 600, 0.5f},                        // the minimum is the base
        {100, 1100, 50, 0.001f},                       // below the minimum: the lightest touch, not a wrapped maximum
        {512, 512, 700, 1.0f},                         // an axis without span: always 1
        {0, 1000, 5000, 1.0f},
    };
    ASSERT_TRUE(attach());
    for (const row& r : rows) {
        SCOPED_TRACE(r.reading);
        g_tablet.axis = wintab_axis{r.minimum, r.maximum, 0, 0};
        // The axis was changed behind the adapter's back, so it has to be told before the next
        // reading is scaled.
        WacomTabletInfoChanged(&tablet);
        // The press takes this packet out of the queue, so the rows do not influence one another.
        queue(r.reading);
        EXPECT_EQ(WacomTableInfoWhenPress(&tablet), 1);
        EXPECT_FLOAT_EQ(tablet.pressure, r.expected);
    }
}

TEST_F(ScriptedTablet, MovesBufferTouchingPacketsUpToThirtyTwo) {
    ASSERT_TRUE(attach());
    // Hovering packets are not stored by a move, but a press takes their pressure.
    queue(1023, 0);
    // Both packets have no button down. The move stores neither but still removes them, so the
    // press below needs packets of its own.
    queue(511, 0);
    EXPECT_EQ(WacomTableInfoWhenMove(&tablet), 0);
    EXPECT_EQ(tablet.packet_count, 0u);
    queue(1023, 0);
    queue(511, 0);
    EXPECT_EQ(WacomTableInfoWhenPress(&tablet), 1);
    // The press goes by the newest packet: 511 / 1023 is about 0.4995, while the older one would
    // have given 1.
    EXPECT_NEAR(tablet.pressure, 0.4995f, 1e-4);

    // Position and pressure depend on i, so a stored packet shows which of the 40 it was.
    for (int i = 0; i < 40; ++i) queue(static_cast<uint32_t>(i * 20), 1, 0, 200 + i, 300 - i);
    EXPECT_EQ(WacomTableInfoWhenMove(&tablet), 1);
    // The first 32 are kept. The other 8 are taken from the queue and dropped, so they cannot turn
    // up in a later move.
    EXPECT_EQ(tablet.packet_count, 32u);
    EXPECT_TRUE(g_tablet.queue.empty());
    EXPECT_EQ(tablet.packets[0].x, 100);
    EXPECT_EQ(tablet.packets[0].y, 250);
    // Packet 31 was queued at (231, 269); less the origin (100, 50) that is (131, 219). Its
    // pressure reading was 31 * 20 = 620.
    EXPECT_EQ(tablet.packets[31].x, 131);
    EXPECT_EQ(tablet.packets[31].y, 219);
    EXPECT_NEAR(tablet.packets[31].pressure, 620.0f / 1023.0f, 1e-6);
    // Packet 0 had a reading of 0, which is raised to the lightest touch.
    EXPECT_FLOAT_EQ(tablet.packets[0].pressure, 0.001f);

    // An empty queue: nothing, pressure 1.
    EXPECT_EQ(WacomTableInfoWhenMove(&tablet), 0);
    EXPECT_EQ(tablet.packet_count, 0u);
    EXPECT_EQ(WacomTableInfoWhenPress(&tablet), 0);
    EXPECT_EQ(tablet.pressure, 1.0f);
}

TEST_F(ScriptedTablet, EraserIsTheCursorNamedSoInAnyCase) {
    ASSERT_TRUE(attach());
    struct row {
        uint32_t cursor;
        int rubber;
    };
    // The eraser comes first, so the next row also shows that the answer returns to 0 when the tip
    // is used again. WacomTableIsRubber goes by the packet the last press read.
    for (const row& r : {row{1, 1}, row{0, 0}, row{2, 0}}) {
        queue(800, 1, r.cursor);
        ASSERT_EQ(WacomTableInfoWhenPress(&tablet), 1);
        EXPECT_EQ(WacomTableIsRubber(&tablet), r.rubber) << r.cursor;
    }
    queue(800, 1, 1);
    // Empties the queue without a press or a move having to read it.
    WacomTableRemoveEvent(&tablet);
    EXPECT_TRUE(g_tablet.queue.empty());
}

// A library file named like the tablet driver, lying in the working folder, is never loaded:
// the name resolves only to the platform layer's provider.
TEST(TabletLibrary, OnlyTheLayersProviderAnswersToTheDriverName) {
    platform_start_headless(640, 480);
    // Takes away the provider the start registered. If the init below still succeeded, the entries
    // could only have come from a file.
    platform_library_unregister("WINTAB32.DLL");
    temp_folder folder;
    const std::string fake = build_dir() + "/lib/libmox_test_fake_wintab.so";
    // Without the library there would be nothing to find, and the test would prove nothing.
    ASSERT_TRUE(file_exists(fake));
    for (const char* name : {"WINTAB32.DLL", "wintab32.dll", "libwintab32.so", "Wintab32.dll"})
        std::filesystem::copy_file(fake, folder.file(name));
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // The copies now lie in the current folder, where a loader given a bare file name might look.
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    EXPECT_EQ(WacomTabletInit(), 0);
    EXPECT_EQ(WacomTabletInUse(), 0);
    // Back to the old folder before the temporary one goes out of scope, and so that later tests
    // do not start in it.
    ASSERT_EQ(::chdir(old), 0);
    platform_stop();
}

// The provider over the headless backend's pen samples (the script's pen command).
TEST(TabletProvider, PenSamplesArriveAsPacketsInClientCoordinates) {
    platform_start_headless(800, 600);
    wacom_tablet tablet;
    std::memset(&tablet, 0, sizeof tablet);
    char name[512];
    // An earlier test in the same process may already have shown the layer a pen, so the absent
    // case is checked only when none is known.
    if (!platform_pen_present(nullptr, 0)) {
        // No pen seen yet: the interface is absent.
        EXPECT_EQ(WacomTabletInit(), 0);
        // A single hovering sample is enough to make the interface present for the init that
        // follows.
        platform_input_pen(10, 10, 0.0f, false, false);
    }
    ASSERT_EQ(WacomTabletInit(), 1);
    EXPECT_EQ(WacomTabletDeviceName(name), 1);
    ASSERT_EQ(WacomTabletAttach(&tablet, nullptr, 40, 30), 1);

    // The last two arguments say whether the eraser end is used and whether the pen touches.
    platform_input_pen(140, 130, 0.25f, false, true);
    ASSERT_EQ(WacomTableInfoWhenPress(&tablet), 1);
    EXPECT_NEAR(tablet.pressure, 0.25f, 0.001f);
    EXPECT_EQ(WacomTableIsRubber(&tablet), 0);

    platform_input_pen(150, 135, 0.5f, false, true);
    platform_input_pen(160, 140, 1.0f, false, true);
    platform_input_pen(170, 145, 0.7f, false, false); // lifted: not buffered
    // The two touching samples are buffered, less the origin (40, 30): (150, 135) becomes (110,
    // 105), and x 160 becomes 120.
    ASSERT_EQ(WacomTableInfoWhenMove(&tablet), 1);
    ASSERT_EQ(tablet.packet_count, 2u);
    EXPECT_EQ(tablet.packets[0].x, 110);
    EXPECT_EQ(tablet.packets[0].y, 105);
    EXPECT_NEAR(tablet.packets[0].pressure, 0.5f, 0.001f);
    EXPECT_EQ(tablet.packets[1].x, 120);
    // Compared exactly, unlike the 0.5 above: full pressure must come through the provider's
    // scaling as 1 and not just below it.
    EXPECT_EQ(tablet.packets[1].pressure, 1.0f);

    // Flipping the stylus: the eraser end, then the tip again.
    platform_input_pen(100, 100, 0.6f, true, true);
    // Position and pressure are the same for both ends, so the eraser flag alone makes the
    // difference.
    ASSERT_EQ(WacomTableInfoWhenPress(&tablet), 1);
    EXPECT_EQ(WacomTableIsRubber(&tablet), 1);
    platform_input_pen(100, 100, 0.6f, false, true);
    ASSERT_EQ(WacomTableInfoWhenPress(&tablet), 1);
    EXPECT_EQ(WacomTableIsRubber(&tablet), 0);

    WacomTabletUnAttach(&tablet);
    EXPECT_EQ(WacomTabletQuit(), 1);
    platform_stop();
}

} // namespace

/*
 * Checks that the program's parameters make the round trip from the global record g_params through
 * the registry calls to a settings file and back, and that stored values which make no sense are
 * not taken over. The fixture prepares g_env and the product's key. Each test then calls
 * load_parameters, changes or stores values, and compares g_params, with save_parameters between
 * two loads where a restart is played out. Both records are globals shared by the tests, so they
 * are zeroed again after each one.
 */
#include "platform/system/win_registry.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "tests/support/running_program.h"

#include <cstring>
#include <string>

#include <glib.h>

namespace {

// Serves both as the registry key path and as the group name in the key file that the restart test
// reads.
constexpr const char* product = "SOFTWARE\\Varno Software\\Mox";

class parameters : public shell_test {
protected:
    // Creates the product key up front, because store() only opens it and would fail on a key that
    // does not exist. The language is one without ads.
    void SetUp() override {
        shell_test::SetUp();
        std::memset(&g_env, 0, sizeof g_env);
        std::strcpy(g_env.product_key, product);
        std::strcpy(g_env.language, "enu");
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, product, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegCloseKey(key);
    }
    void TearDown() override {
        std::memset(&g_params, 0, sizeof g_params);
        std::memset(&g_env, 0, sizeof g_env);
        shell_test::TearDown();
    }
    // Plants a raw value as an earlier run could have left it; numbers are stored as text too. The
    // size counts the terminating null, as REG_SZ data requires. A failed ASSERT here leaves only
    // this helper, not the calling test.
    void store(const char* name, const std::string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, product, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
};

// What a user changes survives a restart: saved at shutdown into the settings file, read back
// by the next start. The file itself is read with GLib's key-file reader.
TEST_F(parameters, survive_a_restart) {
    write_file(folder_.file("a.mox"), "a");
    write_file(folder_.file("b.mox"), "b");
    load_parameters();
    EXPECT_EQ(g_params.first_run, 1);
    EXPECT_EQ(g_params.background_index, 3);
    EXPECT_FLOAT_EQ(g_params.opacity, 1.0f);
    colour_record red{{1, 2, 3, 4}, 0x0000FF};
    colour_record sky{{0, 0, 0, 0}, 0xFFCC88};
    set_fore_colour(&red);
    remember_fore_colour();
    set_back_colour(&sky);
    remember_back_colour();
    EXPECT_EQ(set_current_opacity(128), 1);
    g_params.background_index = 10;
    g_params.recent_count = 2;
    std::strcpy(g_params.recent_paths[0], folder_.file("b.mox").c_str());
    std::strcpy(g_params.recent_paths[1], folder_.file("a.mox").c_str());
    // The copy must be taken before the save, which zeroes g_params and would leave nothing to
    // compare with.
    app_parameters before = g_params;
    save_parameters();
    EXPECT_EQ(g_params.background_index, 0) << "saving zeroes the record";

    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, settings_file("machine.ini").c_str(), G_KEY_FILE_NONE, nullptr));
    // Reads the raw text, so the type prefix "s:" stays in the expected strings. A missing key
    // gives a null pointer, which must not reach std::string.
    auto stored = [&](const char* name) {
        gchar* v = g_key_file_get_value(file, product, name, nullptr);
        std::string s = v ? v : "<missing>";
        g_free(v);
        return s;
    };
    EXPECT_EQ(stored("Para_FirstRun"), "s:0");
    EXPECT_EQ(stored("Para_BackGroundSeq_1"), "s:10");
    EXPECT_EQ(stored("Para_FileRecentNum"), "s:2");
    EXPECT_EQ(stored("Para_FileRecent0"), "s:" + folder_.file("b.mox"));
    // The four picker numbers come first, then the colour in decimal: 0x0000FF is 255.
    EXPECT_EQ(stored("Para_ForeColour"), "s:1,2,3,4,255");
    EXPECT_EQ(stored("Para_Opacity"), "s:128");
    g_key_file_free(file);

    load_parameters();
    EXPECT_EQ(g_params.first_run, 0);
    EXPECT_EQ(g_params.background_index, 10);
    ASSERT_EQ(g_params.recent_count, 2);
    EXPECT_STREQ(g_params.recent_paths[0], before.recent_paths[0]);
    EXPECT_STREQ(g_params.recent_paths[1], before.recent_paths[1]);
    EXPECT_EQ(std::memcmp(&g_params.fore_colour, &before.fore_colour, sizeof(colour_record)), 0);
    EXPECT_EQ(g_params.back_colour.colour, 0xFFCC88u);
    // Red was already in the starting list, so the count stays 3; sky was new to the back list and
    // pushed 0x0000FF to second place.
    EXPECT_EQ(g_params.fore_recent_count, 3);
    EXPECT_EQ(g_params.fore_recent[0].colour, 0x0000FFu);
    EXPECT_EQ(g_params.back_recent[0].colour, 0xFFCC88u);
    EXPECT_EQ(g_params.back_recent[1].colour, 0x0000FFu);
    EXPECT_FLOAT_EQ(g_params.opacity, before.opacity);
}

// Stored values are checked as they are read: the background index is clamped, recent
// documents that are gone are dropped, and colours or an opacity that do not read back whole
// keep their start values.
TEST_F(parameters, stored_values_are_checked) {
    struct row {
        const char* stored;
        int32_t index;
    };
    for (const row& r : {row{"0", 0}, row{"-4", 0}, row{"1", 1}, row{"9", 9}, row{"12", 10}, row{"abc", 0}}) {
        store("Para_BackGroundSeq_1", r.stored);
        load_parameters();
        EXPECT_EQ(g_params.background_index, r.index) << r.stored;
    }
    write_file(folder_.file("1.mox"), "1");
    write_file(folder_.file("3.mox"), "3");
    // A count far beyond the stored entries must not be believed: two files exist, and 3.mox moves
    // up into the gap left by 2.mox.
    store("Para_FileRecentNum", "2000000000");
    store("Para_FileRecent0", folder_.file("1.mox"));
    store("Para_FileRecent1", folder_.file("2.mox")); // deleted since
    store("Para_FileRecent2", folder_.file("3.mox"));
    store("Para_FileRecent3", "");
    // 16777216 is 0x1000000, one more than the largest 24-bit colour; the back colour below has
    // three numbers instead of five.
    store("Para_ForeColour", "1,2,3,4,16777216");
    store("Para_BackColour", "1,2,3");
    store("Para_ForeRecentNum", "4");
    store("Para_Opacity", "300");
    load_parameters();
    ASSERT_EQ(g_params.recent_count, 2);
    EXPECT_EQ(std::string(g_params.recent_paths[0]), folder_.file("1.mox"));
    EXPECT_EQ(std::string(g_params.recent_paths[1]), folder_.file("3.mox"));
    EXPECT_EQ(g_params.fore_colour.colour, 0u);
    EXPECT_EQ(g_params.back_colour.colour, 0xFFFFFFu);
    EXPECT_EQ(g_params.fore_recent_count, 3);
    EXPECT_EQ(g_params.fore_recent[1].colour, 0x00FF00u);
    EXPECT_FLOAT_EQ(g_params.opacity, 1.0f);
    save_parameters();
    load_parameters();
    EXPECT_EQ(g_params.recent_count, 2) << "the dropped entry is not saved again";
}

TEST_F(parameters, colours_and_opacity) {
    load_parameters();
    // Remembering a colour already in the list changes nothing; a new one goes to the front and
    // the oldest is dropped.
    colour_record green{{0, 0, 0, 0}, 0x00FF00};
    set_fore_colour(&green);
    remember_fore_colour();
    // Green was already in the list and keeps its place instead of moving to the front.
    EXPECT_EQ(g_params.fore_recent[0].colour, 0x0000FFu);
    colour_record grey{{9, 9, 9, 9}, 0x808080};
    set_fore_colour(&grey);
    remember_fore_colour();
    remember_fore_colour();
    EXPECT_EQ(g_params.fore_recent_count, 3);
    EXPECT_EQ(g_params.fore_recent[0].colour, 0x808080u);
    EXPECT_EQ(g_params.fore_recent[1].colour, 0x0000FFu);
    EXPECT_EQ(g_params.fore_recent[2].colour, 0x00FF00u);
    EXPECT_EQ(g_params.fore_recent[0].picker[0], 9);

    // On a scale of 255, 129 gives about 0.506 and 128 about 0.502; the difference of 0.004 counts
    // as no change, so the second call returns 0.
    EXPECT_EQ(set_current_opacity(129), 1);
    EXPECT_EQ(set_current_opacity(128), 0) << "within 0.01";
    EXPECT_EQ(set_current_opacity(0), 1);
    EXPECT_FLOAT_EQ(g_params.opacity, 0.0f);

    // Ads only for the interface language "chs".
    for (const char* language : {"chs", "cht", "enu"}) {
        // The language has to be set before the load, which derives ads_enabled from it.
        std::strcpy(g_env.language, language);
        load_parameters();
        EXPECT_EQ(g_params.ads_enabled, std::strcmp(language, "chs") == 0 ? 1 : 0) << language;
    }
}

} // namespace

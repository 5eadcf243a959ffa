// The system folder and the wallpaper setting: the folder follows the user's data folder; the
// request reaches the headless backend, which records it, and is refused for anything but an
// existing file; the GTK backend's GSettings path writes both picture keys where the schema is
// installed and fails without aborting where it is not. The GSettings cases run in a child
// process of this program with the in-memory settings backend, so the real desktop's settings
// are never touched and GLib's cached schema list starts fresh for each case.
#include "platform/backends/backend.h"
#include "platform/system/win_error.h"
#include "platform/system/win_system.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <gio/gio.h>
#include <unistd.h>

namespace {

constexpr const char* child_flag = "MOX_WALLPAPER_CHILD";

// Runs one child case of this program in a fresh process with extra environment settings.
int run_child(const std::string& test, const std::string& environment, std::string* output) {
    return run_command(std::string(child_flag) + "=1 GSETTINGS_BACKEND=memory " + environment + " /proc/" +
                           std::to_string(getpid()) + "/exe --gtest_filter=wallpaper_child." + test,
                       output);
}

bool in_child() { return std::getenv(child_flag) != nullptr; }

struct env_guard {
    std::string name;
    std::string old;
    bool had;
    env_guard(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
        if (had) old = std::getenv(n);
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~env_guard() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

} // namespace

TEST(wallpaper, system_folder_is_the_programs_folder_in_the_user_data_folder) {
    struct row {
        const char* xdg_data_home;
        const char* home;
        const char* expected;
    };
    for (const row& r :
         {row{"/data/home", "/h", "/data/home/mox"}, row{"/data/home/", "/h", "/data/home/mox"},
          row{"relative/not/used", "/h", "/h/.local/share/mox"}, row{nullptr, "/h/", "/h/.local/share/mox"}}) {
        SCOPED_TRACE(r.expected);
        env_guard data("XDG_DATA_HOME", r.xdg_data_home), home("HOME", r.home);
        char folder[512];
        const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
        EXPECT_EQ(std::string(folder), r.expected);
        EXPECT_EQ(length, std::string(r.expected).size());
        // Too small a buffer: the size needed, with the terminator, and nothing written.
        char small[4] = "abc";
        EXPECT_EQ(GetWindowsDirectoryA(small, sizeof small), length + 1);
        EXPECT_STREQ(small, "abc");
    }
}

TEST(wallpaper, headless_backend_records_the_request_and_refuses_what_it_cannot_show) {
    if (in_child()) GTEST_SKIP();
    temp_folder folder;
    const std::string picture = folder.file("Wall.bmp");
    write_file(picture, "BM");
    platform_start_headless(640, 480);
    EXPECT_EQ(platform_headless_wallpaper(), "");
    // The program's own spelling of the path ('\' separators) reaches the desktop as the
    // absolute native path.
    std::string program_path = picture;
    program_path.replace(program_path.rfind('/'), 1, "\\");
    EXPECT_TRUE(
        SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, program_path.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
    EXPECT_EQ(platform_headless_wallpaper(), picture);

    struct refusal {
        UINT action;
        std::string path;
        DWORD error;
    };
    for (refusal r :
         {refusal{SPI_SETDESKWALLPAPER, folder.file("missing.bmp"), ERROR_FILE_NOT_FOUND},
          refusal{SPI_SETDESKWALLPAPER, folder.path(), ERROR_FILE_NOT_FOUND},
          refusal{SPI_SETDESKWALLPAPER, "", ERROR_INVALID_PARAMETER}, refusal{19, picture, ERROR_INVALID_PARAMETER}}) {
        SCOPED_TRACE(r.path);
        SetLastError(0);
        EXPECT_FALSE(SystemParametersInfoA(r.action, 0, r.path.data(), SPIF_UPDATEINIFILE));
        EXPECT_EQ(GetLastError(), r.error);
        EXPECT_EQ(platform_headless_wallpaper(), picture); // nothing new recorded
    }
    EXPECT_FALSE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, nullptr, 0));
    platform_stop();
    // Without a backend there is no desktop to ask.
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(picture.c_str()), 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(wallpaper, gsettings_sets_both_pictures_where_the_schema_exists_and_fails_cleanly_elsewhere) {
    if (in_child()) GTEST_SKIP();
    if (run_command("test -f /usr/share/glib-2.0/schemas/org.gnome.desktop.background.gschema.xml") != 0)
        GTEST_SKIP() << "the desktop's background schema is not installed";
    // Each child must have run its one case and passed it (a filter that matched nothing would
    // pass as well).
    const std::string passed = "[  PASSED  ] 1 test.";
    std::string out;
    EXPECT_EQ(run_child("schema_installed", "", &out), 0) << out;
    EXPECT_NE(out.find(passed), std::string::npos) << out;
    // No schema anywhere GLib looks: a clear failure, no abort.
    temp_folder empty;
    const std::string nowhere = "GSETTINGS_SCHEMA_DIR='" + empty.path() + "' XDG_DATA_DIRS='" + empty.path() + "'";
    EXPECT_EQ(run_child("schema_missing", nowhere, &out), 0) << out;
    EXPECT_NE(out.find(passed), std::string::npos) << out;
}

TEST(wallpaper_child, schema_installed) {
    if (!in_child()) GTEST_SKIP() << "runs as a child of the GSettings test";
    ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
    ASSERT_TRUE(platform_gsettings_set_wallpaper("/pictures/my wall.bmp"));
    GSettings* settings = g_settings_new("org.gnome.desktop.background");
    const char* keys[] = {"picture-uri", "picture-uri-dark"};
    for (const char* key : keys) {
        GSettingsSchema* schema = nullptr;
        g_object_get(settings, "settings-schema", &schema, nullptr);
        const bool has = g_settings_schema_has_key(schema, key);
        g_settings_schema_unref(schema);
        if (!has) continue; // older desktops have no dark picture
        gchar* uri = g_settings_get_string(settings, key);
        EXPECT_STREQ(uri, "file:///pictures/my%20wall.bmp") << key;
        g_free(uri);
    }
    g_object_unref(settings);
    // A relative path is no picture the desktop could find.
    EXPECT_FALSE(platform_gsettings_set_wallpaper("relative.bmp"));
}

TEST(wallpaper_child, schema_missing) {
    if (!in_child()) GTEST_SKIP() << "runs as a child of the GSettings test";
    EXPECT_FALSE(platform_gsettings_set_wallpaper("/pictures/wall.bmp"));
}

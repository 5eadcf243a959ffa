#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_registry.h"
#include "shell/startup/env_init.h"
#include "tests/support/running_program.h"
#include "xml/app_xmlobj.h"

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class environment : public shell_test {
protected:
    void TearDown() override {
        env_free();
        shell_test::TearDown();
    }
    // A small stock tree with the given language folders.
    std::string stock_tree(std::initializer_list<const char*> languages) {
        std::string c = folder_.file("stock/");
        ::mkdir(c.c_str(), 0755);
        ::mkdir((c + "LAN").c_str(), 0755);
        write_file(c + "cd.lst", "stock\n");
        for (const char* l : languages) {
            ::mkdir((c + "LAN/" + l).c_str(), 0755);
            write_file(c + "LAN/" + l + "/config.xml",
                       std::string("<mox>\n<app>\n<appname>Mox ") + l + "</appname>\n</app>\n</mox>\n");
        }
        return c;
    }
};

// The first start makes the user's tree with "cd.lst" and the folders the program writes into,
// and finds the language file of the locale in the stock tree.
TEST_F(environment, first_start_makes_the_install_tree) {
    ::setenv("LANG", "en_GB.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ASSERT_EQ(env_init(nullptr, "/tmp/remembered.mox"), 1);
    EXPECT_EQ(std::string(g_env.install_path), install_tree());
    EXPECT_EQ(std::string(g_env.cd_path), build_dir() + "/share/mox/");
    for (const char* f : {"cd.lst", "WORK", "MACRO", "TEMP", "GLIB/lib/backme", "GLIB/lib/roleme", "GLIB/lib/animme"})
        EXPECT_TRUE(file_exists(install_tree() + f)) << f;
    EXPECT_STREQ(g_env.language, "enu");
    EXPECT_STREQ(g_env.command_path, "/tmp/remembered.mox");
    EXPECT_STREQ(g_env.product_key, "SOFTWARE\\Varno Software\\Mox");
    ASSERT_TRUE(g_env.config);
    char title[128];
    config_text(sizeof title, title, "app", "appname");
    EXPECT_STREQ(title, "Mox");
    EXPECT_EQ(g_env.full_screen, 1);
    EXPECT_EQ(g_env.window_width, 1024);
    EXPECT_EQ(g_env.handle_width, 50);
    // Every font exists; the roles hand out theirs.
    for (HFONT f : g_env.fonts) EXPECT_TRUE(f);
    EXPECT_EQ(get_font_by_role("TITLE"), g_env.fonts[5]);
    EXPECT_EQ(get_font_by_role("number"), g_env.fonts[8]);
    EXPECT_EQ(get_font_by_role("bold"), nullptr);
    EXPECT_EQ(get_font_by_role(nullptr), nullptr);
    LOGFONTA title_font{};
    GetFontObject(g_env.fonts[5], sizeof title_font, &title_font);
    EXPECT_EQ(title_font.lfHeight, 15);
    EXPECT_EQ(title_font.lfWeight, 700);
    EXPECT_STREQ(g_env.font_face, "DejaVu Sans"); // the first installed face of the language's list
    env_free();
    EXPECT_EQ(g_env.ready, 0);
    EXPECT_EQ(g_env.config, nullptr);
}

// The language becomes "chs", then "cht", when the locale's folder is missing; without any of
// them the start fails.
TEST_F(environment, language_fallback) {
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    struct row {
        std::initializer_list<const char*> installed;
        const char* language; // "" when the start fails
    };
    const row rows[] = {{{"enu", "chs"}, "enu"}, {{"chs"}, "chs"}, {{"cht"}, "cht"}, {{"jpn"}, ""}};
    for (const row& r : rows) {
        temp_folder again;
        ::setenv("XDG_DATA_HOME", again.file("data").c_str(), 1);
        std::string c = folder_.file("stock");
        run_command("rm -rf '" + c + "'");
        env_set_stock_tree(stock_tree(r.installed).c_str());
        int ok = env_init(nullptr, "");
        EXPECT_EQ(ok, r.language[0] ? 1 : 0) << r.language;
        if (ok) {
            EXPECT_STREQ(g_env.language, r.language);
            char title[128];
            config_text(sizeof title, title, "app", "appname");
            EXPECT_EQ(std::string(title), std::string("Mox ") + r.language);
        }
        env_free();
    }
}

// A stock tree without "cd.lst" cannot seed the user's tree: the start fails.
TEST_F(environment, no_cd_list_no_start) {
    std::string c = stock_tree({"enu"});
    ::unlink((c + "cd.lst").c_str());
    env_set_stock_tree(c.c_str());
    EXPECT_EQ(env_init(nullptr, ""), 0);
    EXPECT_EQ(g_env.ready, 0);
}

// Start-up empties the user's own temporary folder of plain files; sub-folders stay, and a
// temporary folder that is a link to somewhere else is left alone with what it points to.
TEST_F(environment, temporary_files) {
    std::string temp = install_tree() + "TEMP/";
    run_command("mkdir -p '" + temp + "cust'");
    write_file(temp + "a.png", "a");
    write_file(temp + "cust/{background}.jpg", "keep");
    ASSERT_EQ(env_init(nullptr, ""), 1);
    EXPECT_FALSE(file_exists(temp + "a.png"));
    EXPECT_TRUE(file_exists(temp + "cust/{background}.jpg"));
    env_free();

    std::string elsewhere = folder_.file("elsewhere");
    ::mkdir(elsewhere.c_str(), 0700);
    write_file(elsewhere + "/precious.txt", "keep");
    run_command("rm -rf '" + temp + "'");
    ASSERT_EQ(::symlink(elsewhere.c_str(), (install_tree() + "TEMP").c_str()), 0);
    ASSERT_EQ(env_init(nullptr, ""), 1);
    EXPECT_TRUE(file_exists(elsewhere + "/precious.txt"));
}

TEST_F(environment, language_file_lookup) {
    app_xmlobj xml;
    xml.add_key(xml.add_section(xml.add_element("other"), "msg"), "exit", "wrong root");
    xml_element* root = xml.add_element("MOX");
    xml.add_key(xml.add_section(root, "Msg"), "exit", "Quit now?");
    xml.add_key(xml.add_section(root, "msg"), "save", "later section of the same name is not searched");
    xml.add_key(xml.add_section(xml.add_element("mox"), "board"), "pen", "later root is not searched");
    struct row {
        const char* section;
        const char* key;
        int size;
        int found;
        const char* text;
    };
    const row rows[] = {
        {"msg", "exit", 512, 1, "Quit now?"}, {"MSG", "EXIT", 5, 1, "Quit"}, {"msg", "exit", 1, 1, ""},
        {"msg", "save", 512, 0, ""},          {"board", "pen", 512, 0, ""},  {"msg", "exi", 512, 0, ""},
    };
    for (const row& r : rows) {
        char out[512];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(xml.get_value(r.section, r.key, out, r.size), r.found) << r.section << "/" << r.key;
        EXPECT_STREQ(out, r.text) << r.section << "/" << r.key;
    }
    // A cut never splits a character.
    xml.add_key(xml.add_section(root, "cut"), "text", "ab\xC3\xA9");
    char cut[4];
    EXPECT_EQ(xml.get_value("cut", "text", cut, sizeof cut), 1);
    EXPECT_STREQ(cut, "ab");

    app_xmlobj ads;
    EXPECT_EQ(ads.set_img("ad1", "C:\\t\\ad1.png"), 1);
    EXPECT_EQ(ads.set_img("ad1", "/tmp/ad1.gif"), 1);
    char img[512];
    EXPECT_EQ(ads.get_value("ad1", "img", img, sizeof img), 1);
    EXPECT_STREQ(img, "/tmp/ad1.gif");
    EXPECT_EQ(ads.key_count, 1);
}

// The web addresses come from the configured host alone; without one there is none, and a
// host setting that is not a host name is not used.
TEST_F(environment, web_addresses) {
    ASSERT_EQ(env_init(nullptr, ""), 1);
    char out[512];
    web_address(out, "oururl");
    EXPECT_STREQ(out, "");
    env_free();
    for (const char* host : {"evil.example/path?x=", "ads.example.org"}) {
        bool evil = host[0] == 'e';
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Varno Software\\Mox", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        RegSetValueExA(key, "VNWebHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(host),
                       static_cast<DWORD>(std::strlen(host) + 1));
        RegCloseKey(key);
        ASSERT_EQ(env_init(nullptr, ""), 1);
        EXPECT_STREQ(g_env.web_host, evil ? "" : host);
        if (evil) env_free();
    }
    EXPECT_STREQ(g_env.web_host, "ads.example.org");
    web_address(out, "oururl");
    EXPECT_STREQ(out, "http://ads.example.org");
    web_address(out, "adurl");
    EXPECT_STREQ(out, "http://ads.example.org/appw/ad.aspx");
    web_address(out, "other");
    EXPECT_STREQ(out, "");
    EXPECT_EQ(display_is_capable(1024, 768), 1);
    EXPECT_EQ(display_is_capable(1025, 768), 0);
}

} // namespace

namespace {

// The layered image-file library is bound by name from the program's own folder, for one
// exchange at a time; its exports refuse missing arguments.
TEST_F(environment, image_file_library_bound_by_name) {
    ASSERT_EQ(load_image_file_library(), 1);
    ASSERT_NE(g_file_psd_export, nullptr);
    ASSERT_NE(g_file_psd_import, nullptr);
    EXPECT_EQ(g_file_psd_export(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(g_file_psd_import(nullptr, nullptr, nullptr), 0);
    free_image_file_library();
    EXPECT_EQ(g_file_psd_export, nullptr);
    EXPECT_EQ(g_file_psd_import, nullptr);
    free_image_file_library(); // twice is harmless
}

// The tablet context is attached for any pen the desktop reports (the platform drives every
// maker's pens alike), and never without one.
TEST_F(environment, tablet_driver_probe) {
    const struct {
        const char* device;
        int ok;
    } rows[] = {{"", 0}, {"Some Pen", 1}, {"WACOM Tablet", 1}, {"Wacom Intuos Pro", 1}, {"HUION Kamvas Pen stylus", 1}};
    for (const auto& r : rows) {
        std::strcpy(g_env.tablet_device, r.device);
        EXPECT_EQ(tablet_driver_probe(), r.ok) << r.device;
    }
    g_env.tablet_driver_ok = 0;
    tablet_attach(nullptr); // nothing without a driver
    EXPECT_EQ(g_env.tablet_attached, 0);
}

} // namespace

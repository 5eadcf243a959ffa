// The ad download and the popup buttons at start-up, in the program's own process with a
// Chinese interface (ads on): the shipped list read offline with its pictures made local, a
// missing popup strip failing the start-up, and a quit while pictures download leaving the
// list unsignalled.
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "platform/system/win_sync.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/ad_fetch.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "tests/dialogs/ad_server.h"
#include "tests/support/running_program.h"
#include "xml/app_xmlobj.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class ads_startup : public shell_test {
protected:
    void SetUp() override {
        shell_test::SetUp();
        const char* old = std::getenv("LC_ALL");
        saved_locale_ = old ? old : "";
        had_locale_ = old != nullptr;
    }
    // The environment of a Chinese interface (set last, as the helper commands need no locale).
    static int init_chinese() {
        ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
        return env_init(nullptr, "");
    }
    void TearDown() override {
        app_startup_fail_at(nullptr);
        app_shutdown();
        env_free();
        if (had_locale_)
            ::setenv("LC_ALL", saved_locale_.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        shell_test::TearDown();
    }
    std::string saved_locale_;
    bool had_locale_ = false;
};

std::string stock_tree() { return build_dir() + "/share/mox/"; }

} // namespace

// Offline, the shipped list serves: a plain picture name becomes the stock ad folder, a
// backslash and the name; the popup exists with both animations.
TEST_F(ads_startup, offline_the_shipped_list_gets_stock_pictures) {
    ASSERT_EQ(init_chinese(), 1);
    ASSERT_STREQ(g_env.language, "chs");
    ASSERT_EQ(app_startup(), 1);
    EXPECT_EQ(g_params.ads_enabled, 1);
    ASSERT_TRUE(g_core.popup);
    EXPECT_EQ(g_core.popup->live, 1);
    EXPECT_EQ(g_core.popup->in_button->frames, 14);
    EXPECT_EQ(g_core.popup->out_button->frames, 6);
    EXPECT_STREQ(g_ad_fetch.list_url, "");
    EXPECT_STREQ(g_ad_fetch.thread->thread_name, "thread_ad");
    ASSERT_EQ(ad_thread_settle(30000), 1);
    EXPECT_EQ(g_ad_fetch.done, 1);
    EXPECT_EQ(WaitForSingleObject(g_ad_fetch.ready_event->handle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(g_ad_fetch.ready_event->handle, 0), WAIT_TIMEOUT) << "auto-reset";
    char img[512];
    ASSERT_EQ(g_ad_fetch.ad_list->get_value("ad4", "img", img, sizeof img), 1);
    EXPECT_EQ(std::string(img), std::string(g_ad_fetch.default_image_folder) + "\\common.jpg");
    EXPECT_EQ(g_ad_fetch.ad_list->get_value("ad0", "img", img, sizeof img), 0) << "text ads have no picture";
    EXPECT_EQ(ad_thread_running(), 0);
}

// A missing animation strip makes the start-up fail and leaves nothing behind.
TEST_F(ads_startup, a_missing_popup_strip_fails_the_start_up) {
    temp_folder copy;
    const std::string tree = copy.file("stock/");
    ASSERT_EQ(std::system(("cp -r '" + stock_tree() + "' '" + tree + "'").c_str()), 0);
    ASSERT_EQ(std::remove((tree + "RES/desktop/popup/outa.bmp").c_str()), 0);
    env_set_stock_tree(tree.c_str());
    ASSERT_EQ(init_chinese(), 1);
    EXPECT_EQ(app_startup(), 0);
    EXPECT_EQ(g_core.popup, nullptr);
    EXPECT_EQ(g_core.running, 0);
    EXPECT_EQ(g_ad_fetch.thread, nullptr) << "no download starts";
}

// Setting the quit event while a picture downloads stops the thread before the next picture;
// no ready signal follows, and shutdown releases everything.
TEST_F(ads_startup, a_quit_during_the_picture_downloads_stops_without_a_ready_signal) {
    temp_folder www;
    ASSERT_EQ(std::system(("mkdir -p '" + www.file("appw") + "'").c_str()), 0);
    const std::string log = www.file("requests.log");
    ad_server server(www.path(), log);
    ASSERT_GT(server.port(), 0);
    const std::string base = "http://" + server.host() + "/";
    write_file(www.file("good.png"), std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
    write_file(www.file("appw/ad.aspx"),
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mox>\n<info>\n<num>2</num>\n</info>\n<ad0>\n<kind>img</kind>\n"
               "<img>" +
                   base + "slow.png</img>\n</ad0>\n<ad1>\n<kind>img</kind>\n<img>" + base +
                   "good.png</img>\n</ad1>\n</mox>\n");
    set_ad_host_setting(folder_.file("config"), server.host());
    ASSERT_EQ(init_chinese(), 1);
    ASSERT_EQ(app_startup(), 1);
    EXPECT_STREQ(g_ad_fetch.list_url, (base + "appw/ad.aspx").c_str());
    // Once the slow picture is being fetched, the program quits.
    for (int i = 0; i < 200 && read_file(log).find("/slow.png") == std::string::npos; ++i) ::usleep(50000);
    ASSERT_NE(read_file(log).find("/slow.png"), std::string::npos);
    SetEvent(g_core.quit_event->handle);
    ASSERT_EQ(ad_thread_settle(20000), 1);
    EXPECT_EQ(g_ad_fetch.done, 0);
    EXPECT_EQ(WaitForSingleObject(g_ad_fetch.ready_event->handle, 0), WAIT_TIMEOUT);
    EXPECT_EQ(read_file(log), "/appw/ad.aspx\n/slow.png\n") << "the next picture is not fetched";
    app_shutdown();
    EXPECT_EQ(g_ad_fetch.thread, nullptr);
    EXPECT_EQ(g_ad_fetch.ad_list, nullptr);
}

#include "dialogs/dialog_services.h"
#include "dialogs/dlg_info.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "platform/system/win_inet.h"
#include "platform/system/win_sync.h"
#include "platform/system/win_time.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "tests/support/running_program.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

class startup : public shell_test {
protected:
    void SetUp() override {
        shell_test::SetUp();
        ASSERT_EQ(env_init(nullptr, ""), 1);
    }
    void TearDown() override {
        app_startup_fail_at(nullptr);
        app_shutdown();
        env_free();
        shell_test::TearDown();
    }
    static bool core_is_zero() {
        app_core zero{};
        return std::memcmp(&g_core, &zero, sizeof zero) == 0;
    }
    static std::vector<int> panels() {
        int ids[16] = {};
        int n = g_core.win_manager ? g_core.win_manager->ids_top_down(ids, 16) : 0;
        return std::vector<int>(ids, ids + n);
    }
};

TEST_F(startup, creates_every_core_object_and_shutdown_releases_them) {
    DWORD before = GetTickCount();
    ASSERT_EQ(app_startup(), 1);
    EXPECT_GE(GetTickCount() - before, 1500u) << "the splash stays at least 1500 ms";
    EXPECT_EQ(g_core.running, 1);
    EXPECT_EQ(g_core.main_mode, 1);
    EXPECT_EQ(g_core.tool_mode, TOOL_MODE_NORMAL);
    for (const void* object : {static_cast<const void*>(g_core.quit_event), static_cast<const void*>(g_core.desktop),
                               static_cast<const void*>(g_core.cursor), static_cast<const void*>(g_core.win_manager),
                               static_cast<const void*>(g_core.dlg_manager), static_cast<const void*>(g_core.hotspot),
                               static_cast<const void*>(g_core.popup), static_cast<const void*>(g_core.touch),
                               static_cast<const void*>(g_core.gesture)})
        EXPECT_TRUE(object);
    EXPECT_EQ(g_core.desktop->live, 1);
    EXPECT_STREQ(g_core.desktop->caption, "Right-click to bring the panels back");
    EXPECT_STREQ(g_env.title, "Mox");
    EXPECT_EQ(panels(), (std::vector<int>{PANEL_TOOL, PANEL_MACRO, PANEL_LAYER, PANEL_BOARD, PANEL_ENUM, PANEL_FUN}));
    EXPECT_TRUE(get_board_panel() && get_layer_panel() && get_macro_panel() && get_tool_panel());
    EXPECT_EQ(get_ad_panel(), nullptr) << "no ads for \"enu\"";
    EXPECT_EQ(create_ad_panel(), 1);
    EXPECT_EQ(panels().size(), 6u);

    // The quit event is manual-reset and cancels downloads once set.
    HANDLE quit = g_core.quit_event->handle;
    EXPECT_EQ(WaitForSingleObject(quit, 0), WAIT_TIMEOUT);
    app_shutdown();
    EXPECT_TRUE(core_is_zero());
    EXPECT_EQ(g_params.background_index, 0) << "parameters saved and zeroed";
    app_shutdown();
    EXPECT_TRUE(core_is_zero());
    notify_post(NOTIFY_LAYERS, 0);
    EXPECT_EQ(notify_queue.count, 0) << "nothing is posted after shutdown";
}

// Start-up holds the splash up for 1.5 s only when there is a splash on the screen: with a
// stock tree that has no splash picture it does not wait at all (the clock is the headless
// backend's, which only Sleep moves on this thread).
TEST_F(shell_test, the_splash_holds_start_up_only_while_it_is_shown) {
    for (const bool pictures : {true, false}) {
        SCOPED_TRACE(pictures ? "with the splash picture" : "without it");
        const std::string empty_tree = folder_.file("empty_tree");
        ::mkdir(empty_tree.c_str(), 0700);
        ASSERT_EQ(env_init(nullptr, ""), 1);
        // The stock tree moved away: no picture to show.
        if (!pictures) copy_bounded(g_env.cd_path, sizeof g_env.cd_path, (empty_tree + "/").c_str());
        const DWORD before = GetTickCount();
        ASSERT_EQ(start_splash(), 1);
        EXPECT_EQ(splash_window() != nullptr, pictures);
        stop_splash();
        EXPECT_EQ(splash_window(), nullptr);
        if (pictures)
            EXPECT_GE(GetTickCount() - before, 1500u);
        else
            EXPECT_EQ(GetTickCount() - before, 0u);
        env_free();
    }
}

TEST_F(startup, the_ad_panel_lands_on_top_disabled) {
    ASSERT_EQ(app_startup(), 1);
    g_params.ads_enabled = 1;
    EXPECT_EQ(create_ad_panel(), 1);
    EXPECT_EQ(create_ad_panel(), 1);
    EXPECT_EQ(panels(),
              (std::vector<int>{PANEL_AD, PANEL_TOOL, PANEL_MACRO, PANEL_LAYER, PANEL_BOARD, PANEL_ENUM, PANEL_FUN}));
    EXPECT_EQ(g_core.win_manager->is_enabled(PANEL_AD), 0);
    EXPECT_TRUE(get_ad_panel());
}

// A failed step ends the splash and leaves the core record zeroed; a later start-up works.
TEST_F(startup, a_failed_step_leaves_nothing_behind) {
    for (const char* step : {"cursor", "document", "panels", "tooltip", "popup", "touch"}) {
        app_startup_fail_at(step);
        EXPECT_EQ(app_startup(), 0) << step;
        EXPECT_TRUE(core_is_zero()) << step;
    }
    app_startup_fail_at(nullptr);
    EXPECT_EQ(app_startup(), 1);
}

// A skin picture of the user's own tree that cannot be read gives way to the stock tree's copy:
// the program starts. A file that neither tree gives is named for the start-up's message.
TEST_F(startup, a_damaged_skin_of_the_users_tree_falls_back_to_the_stock_copy) {
    const std::string folder = install_tree() + "RES/win/tool/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    write_file(folder + "back.jpg", "not a picture at all");
    write_file(folder + "zone.bmp", std::string("BM\x10\x00", 4));
    ASSERT_EQ(app_startup(), 1);
    app_shutdown();
    // A damaged file of the user's own that the stock tree lacks is named as the user's tree has it.
    write_file(folder + "mine.jpg", "not a picture either");
    EXPECT_EQ(load_skin_picture("Rwin\\tool\\mine.jpg", 0), nullptr);
    const std::string named = last_skin_failure();
    EXPECT_NE(named.find("mine.jpg"), std::string::npos) << named;
    EXPECT_EQ(named.rfind(install_tree(), 0), 0u) << named;
}

} // namespace

// The stock pictures the desktop and the panel bodies read, found the way the program finds
// them (install tree first, then the stock tree) and read with the program's own readers:
// every background, mask and drag zone of a body has the background's size, every hide button
// is a strip of six frames, and the ten desktop pictures exist.
#include "framework/windows/app_win.h"
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/paths.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/shell_entry.h"
#include "shell/window/mox_desktop.h"
#include "shell/window/mox_winbody.h"
#include "tests/support/running_program.h"

#include <string>

namespace {

class skins : public shell_test {
protected:
    void SetUp() override {
        shell_test::SetUp();
        ASSERT_EQ(env_init(nullptr, ""), 1);
    }
    void TearDown() override {
        env_free();
        shell_test::TearDown();
    }
    // Width and height of a picture by short name; 0 x 0 when it cannot be found or read.
    static void size_of(const std::string& short_name, int* w, int* h) {
        char path[RESOURCE_PATH_SIZE] = {};
        resolve_resource_path(g_env.install_path, nullptr, path, short_name.c_str(), g_env.cd_path);
        dib* d = path[0] ? dib_load_file(path) : nullptr;
        *w = dib_width(d);
        *h = dib_height(d);
        dib_free(d);
    }
};

TEST_F(skins, every_body_and_desktop_picture_is_there_at_its_size) {
    for (int id = PANEL_TOOL; id <= PANEL_AD; ++id) {
        const body_skin* s = body_skin_of(id);
        ASSERT_TRUE(s) << id;
        const std::string folder = s->folder;
        int w = 0, h = 0, mw = 0, mh = 0, zw = 0, zh = 0;
        size_of(folder + s->background, &w, &h);
        size_of(folder + "mask.bmp", &mw, &mh);
        size_of(folder + "zone.bmp", &zw, &zh);
        EXPECT_GT(w, 0) << folder;
        EXPECT_GT(h, 0) << folder;
        EXPECT_EQ(mw, w) << folder;
        EXPECT_EQ(mh, h) << folder;
        EXPECT_EQ(zw, w) << folder;
        EXPECT_EQ(zh, h) << folder;
        if (s->has_hide_button) {
            int bw = 0, bh = 0, aw = 0, ah = 0;
            size_of(folder + "hide.jpg", &bw, &bh);
            size_of(folder + "hidea.bmp", &aw, &ah);
            EXPECT_GT(bw, 0) << folder;
            EXPECT_EQ(bw % 6, 0) << folder;
            EXPECT_EQ(aw, bw) << folder;
            EXPECT_EQ(ah, bh) << folder;
            // The button lies on its body.
            EXPECT_LE(s->hide_x + bw / 6, w) << folder;
            EXPECT_LE(s->hide_y + bh, h) << folder;
        }
    }
    for (int i = 0; i < 10; ++i) {
        int w = 0, h = 0;
        size_of("Rdesktop\\back" + std::to_string(i) + ".jpg", &w, &h);
        EXPECT_GT(w, 0) << i;
        EXPECT_GT(h, 0) << i;
    }
}

// A display change re-attaches everything to the new client size: the desktop's background
// and back buffer are rebuilt at the new size and every body goes back to its open anchor.
class display_change : public shell_test {};

TEST_F(display_change, the_desktop_and_the_bodies_follow_the_new_size) {
    struct seen {
        int step = 0, idle_without_window = 0;
        int before_w = 0, after_w = 0, after_h = 0, background_w = 0, layer_x = 0, layer_y = 0;
    } s;
    static seen* current;
    current = &s;
    platform_headless_set_screen(800, 600);
    platform_set_idle_driver(
        [](void*) {
            HWND w = g_env.main_hwnd;
            if (!w || !g_core.desktop) {
                // Start-up is still waiting (the splash thread): let the clock run on, but never
                // for more than a minute of it.
                if (++current->idle_without_window > 6000) {
                    PostQuitMessage(0);
                    return;
                }
                int next = platform_next_timer_ms();
                platform_clock_advance(static_cast<DWORD>(next > 0 ? next : 10));
                return;
            }
            if (current->step++ == 0) {
                current->before_w = dib_width(g_core.desktop->back_buffer);
                platform_headless_set_screen(1024, 768);
                platform_input_display_change();
                return;
            }
            current->after_w = dib_width(g_core.desktop->back_buffer);
            current->after_h = dib_height(g_core.desktop->back_buffer);
            current->background_w = dib_width(g_core.desktop->background);
            app_win* layer = g_core.win_manager ? g_core.win_manager->find(PANEL_LAYER) : nullptr;
            if (layer && layer->body) {
                current->layer_x = layer->body->x;
                current->layer_y = layer->body->y;
            }
            PostMessageA(w, WM_CLOSE, 1, 0);
        },
        nullptr);
    char command_line[1] = {0};
    EXPECT_EQ(WinMain(platform_instance(), nullptr, command_line, SW_SHOW), 0);
    platform_set_idle_driver(nullptr, nullptr);
    EXPECT_EQ(s.before_w, 800);
    EXPECT_EQ(s.after_w, 1024);
    EXPECT_EQ(s.after_h, 768);
    EXPECT_EQ(s.background_w, 1024);
    EXPECT_EQ(s.layer_x, 1024 - 145);
    EXPECT_EQ(s.layer_y, 768 / 2 - 326);
}

} // namespace

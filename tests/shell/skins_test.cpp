// The stock pictures the desktop and the panel bodies read, found the way the program finds
// them (install tree first, then the stock tree) and read with the program's own readers:
// every background, mask and drag zone of a body has the background's size, every hide button
// is a strip of six frames, and the ten desktop pictures exist.
#include "image/dib_core.h"
#include "image/dib_load.h"
#include "shell/app_environment.h"
#include "shell/env_paths.h"
#include "shell/mox_winbody.h"
#include "shell/shell_constants.h"
#include "tests/shell/shell_fixture.h"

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

} // namespace

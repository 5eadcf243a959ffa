// The leaf widgets over the stock tree and files the tests make in the user's tree: labels,
// the thumbnail pages, the texture chooser, the layer preview, the roller and the size slider,
// and the colour swatches.
#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "framework/g_common_index.h"
#include "image/codecs/dib_jpeg.h"
#include "image/dib_core.h"
#include "panels/widgets/mox_board_desc.h"
#include "panels/widgets/mox_enum_delta.h"
#include "panels/widgets/mox_enum_displaycolor.h"
#include "panels/widgets/mox_enum_page.h"
#include "panels/widgets/mox_enum_preview.h"
#include "panels/widgets/mox_enum_tex.h"
#include "panels/widgets/mox_pen_size.h"
#include "platform/backends/backend.h"
#include "platform/window/win_input.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "tests/panels/panel_fixture.h"

#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

// The tests here put each leaf widget into the body of a real panel window, feed it keys,
// characters or notifications by direct calls, and read its public fields back. Picture files a
// test needs are written to the user's tree before the widget is created, because creation is when
// the widget looks for them. Some tests change state that outlives the widget, such as the open
// document, the Alt key or the clipped-cursor flag, and put it back before going on.
class widgets : public panel_test {
protected:
    app_win_body* leaf_body() const { return window_of(PANEL_ENUM)->body; }
    // A small picture saved as a JPEG in the user's tree ("GLIB/tex/draw/mytex0.jpg").
    void user_file(const std::string& relative) {
        const std::string path = install_tree() + relative;
        // The search starts past the tree's own path, so only directories below it are made: GLIB,
        // GLIB/tex and GLIB/tex/draw for a texture. The file name has no slash after it and is
        // never made a directory. The result of mkdir is ignored because a second file finds its
        // directories already there.
        for (size_t at = install_tree().size(); (at = path.find('/', at + 1)) != std::string::npos;)
            ::mkdir(path.substr(0, at).c_str(), 0755);
        dib* picture = dib_create(8, 8, true, RGB(10, 120, 200));
        ASSERT_EQ(dib_save_jpeg(path.c_str(), picture), 1);
        dib_free(picture);
    }
};

TEST_F(widgets, a_label_keeps_the_first_127_bytes_of_its_text_in_whole_characters) {
    mox_board_desc label;
    const std::string long_text(200, 'x');
    label.set_text(long_text.c_str(), 0, 0, 10, 10);
    EXPECT_EQ(std::strlen(label.text), 127u);
    // Two-byte characters: 63 of them fit (126 bytes); the 64th would split.
    std::string wide;
    // Each character is two bytes in UTF-8, 200 bytes in all. Byte 127 would be the first half of
    // the 64th character, so the cut has to fall back to 126.
    for (int i = 0; i < 100; ++i) wide += "\xC3\xA9";
    label.set_text(wide.c_str(), 0, 0, 10, 10);
    EXPECT_EQ(std::strlen(label.text), 126u);
    EXPECT_EQ(label.shown, 1);
}

TEST_F(widgets, the_thumbnail_page_moves_by_pages_and_appends_after_the_last_entry) {
    // Seven entries at six to a page give one full page (0 to 5) and a second page holding only
    // entry 6.
    for (int n = 0; n < 7; ++n) user_file("GLIB/backme/" + std::to_string(n) + "i.jpg");
    mox_enum_page page(nullptr);
    ASSERT_EQ(page.create(0, 200, 6, "Gbackme", "", "i.jpg", 0, 1, leaf_body()), 1);
    ASSERT_EQ(page.index->count, 7);
    EXPECT_EQ(page.visible_count(), 6);
    EXPECT_EQ(page.on_key(nullptr, VK_END), 1);
    // The current entry is the first of the page shown, not the last entry: the second page begins
    // at 6.
    EXPECT_EQ(page.index->current, 6);
    EXPECT_EQ(page.visible_count(), 1);
    EXPECT_EQ(page.entry_number(0), 6);
    EXPECT_EQ(page.on_key(nullptr, VK_NEXT), 0); // no page after the last
    EXPECT_EQ(page.on_key(nullptr, VK_HOME), 1);
    EXPECT_EQ(page.index->current, 0);
    EXPECT_EQ(page.on_key(nullptr, VK_PRIOR), 0);
    EXPECT_EQ(page.on_key(nullptr, 'A'), 0);
    // The page stands at entry 0 here. Appending gives the new entry the number after the last one
    // found (6, so 7) and turns to the page that holds it, which starts at 6.
    page.append_entry();
    EXPECT_EQ(page.index->count, 8);
    EXPECT_EQ(page.index->found[7], 7);
    EXPECT_EQ(page.index->current, 6);
    // An empty index starts at number 0; a full one takes nothing more.
    mox_enum_page empty(nullptr);
    // The second argument, 2 here, is the most entries the index takes, so the third append below
    // leaves the count at 2.
    ASSERT_EQ(empty.create(0, 2, 6, "Gnothing", "", ".jpg", 0, 1, leaf_body()), 1);
    empty.append_entry();
    EXPECT_EQ(empty.index->count, 1);
    EXPECT_EQ(empty.index->found[0], 0);
    empty.append_entry();
    empty.append_entry();
    EXPECT_EQ(empty.index->count, 2);
}

TEST_F(widgets, the_texture_chooser_without_textures_offers_only_the_colour) {
    mox_enum_tex chooser;
    ASSERT_EQ(chooser.create(0, 0, 5, leaf_body()), 1);
    EXPECT_EQ(chooser.x, 49);
    EXPECT_EQ(chooser.y, 26);
    // The extra one is choice 0, the plain colour without a texture. The stock textures follow it,
    // then the user's.
    EXPECT_EQ(chooser.stock_count + chooser.user_count + 1, chooser.choice_count);
    // How many textures the stock tree holds isn't fixed here, so the single-choice state is
    // checked only when there is just one. Both arrows are then held pressed, as there is nowhere
    // to step.
    if (chooser.choice_count == 1) {
        EXPECT_EQ(chooser.current, 0);
        EXPECT_EQ(chooser.up.state, BUTTON_PRESSED);
        EXPECT_EQ(chooser.down.state, BUTTON_PRESSED);
        EXPECT_EQ(chooser.texture, nullptr);
    }
}

TEST_F(widgets, the_texture_chooser_steps_round_and_hash_picks_the_last_users_texture) {
    user_file("GLIB/tex/draw/mytex0.jpg");
    user_file("GLIB/tex/draw/mytex1.jpg");
    mox_enum_tex chooser;
    ASSERT_EQ(chooser.create(0, 0, 0, leaf_body()), 1);
    ASSERT_EQ(chooser.user_count, 2);
    EXPECT_EQ(chooser.on_char(nullptr, nullptr, '#'), 1);
    // The user's textures come last in the order of choices, so the last user's texture is also
    // the last choice.
    EXPECT_EQ(chooser.current, chooser.choice_count - 1);
    ASSERT_NE(chooser.texture, nullptr);
    ASSERT_NE(chooser.preview, nullptr);
    EXPECT_EQ(dib_width(chooser.preview), 50);
    EXPECT_EQ(chooser.on_char(nullptr, nullptr, '"'), 1); // next wraps to no texture
    EXPECT_EQ(chooser.current, 0);
    EXPECT_EQ(chooser.texture, nullptr);
    EXPECT_EQ(chooser.on_char(nullptr, nullptr, '!'), 1); // previous wraps to the last
    EXPECT_EQ(chooser.current, chooser.choice_count - 1);
    EXPECT_EQ(chooser.on_char(nullptr, nullptr, '$'), 1);
    EXPECT_EQ(chooser.current, 0);
    EXPECT_EQ(chooser.on_char(nullptr, nullptr, 'q'), 0);
}

TEST_F(widgets, a_users_texture_goes_into_the_users_tree_under_a_free_number) {
    // mytex0 and mytex2 exist: the next number is 1, and mytex2 is never written over.
    user_file("GLIB/tex/draw/mytex0.jpg");
    user_file("GLIB/tex/draw/mytex2.jpg");
    const std::string two = install_tree() + "GLIB/tex/draw/mytex2.jpg";
    std::string before;
    {
        std::ifstream in(two, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    mox_enum_tex chooser;
    ASSERT_EQ(chooser.create(0, 0, 0, leaf_body()), 1);
    // Two files exist but one is counted: numbering is followed from 0 and ends at the first gap,
    // here the absent mytex1.
    ASSERT_EQ(chooser.user_count, 1);
    dib* picture = dib_create(20, 20, true, RGB(250, 0, 0));
    ASSERT_EQ(chooser.save_user_texture(picture), 1);
    EXPECT_TRUE(::file_exists(install_tree() + "GLIB/tex/draw/mytex1.jpg"));
    // The count rises by one for the texture saved, although mytex0, mytex1 and mytex2 now form a
    // run of three files.
    EXPECT_EQ(chooser.user_count, 2);
    // Choice 0 is no texture and the user's first is stock_count + 1, so the new texture, the
    // user's second, becomes the current one.
    EXPECT_EQ(chooser.current, chooser.stock_count + 2);
    ASSERT_EQ(chooser.save_user_texture(picture), 1); // mytex3: mytex2 is skipped
    EXPECT_TRUE(::file_exists(install_tree() + "GLIB/tex/draw/mytex3.jpg"));
    dib_free(picture);
    std::ifstream in(two, std::ios::binary);
    std::string after(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(after, before);
    // Nothing of it lands in the stock tree.
    EXPECT_FALSE(::file_exists(std::string(g_env.cd_path) + "GLIB/tex/draw/mytex1.jpg"));
}

TEST_F(widgets, the_preview_fits_the_document_keeping_its_shape_even_when_very_thin) {
    struct row {
        long w, h;
        int fw, fh;
    };
    // The box is 200 by 150 and the tighter side decides. 4000 x 1000 is held by its width: 200
    // wide, 1000 * 200 / 4000 = 50 high. 1 x 4000 is held by its height, and its width of 150 /
    // 4000 is raised to 1 so that no side becomes zero.
    for (const row& r : {row{800, 800, 150, 150}, row{4000, 1000, 200, 50}, row{1, 4000, 1, 150}, row{4000, 1, 200, 1},
                         row{300, 150, 200, 100}}) {
        int w = 0, h = 0;
        ASSERT_EQ(mox_enum_preview::fit_size(r.w, r.h, &w, &h), 1);
        EXPECT_EQ(w, r.fw) << r.w << "x" << r.h;
        EXPECT_EQ(h, r.fh) << r.w << "x" << r.h;
    }
    int w = 7, h = 7;
    EXPECT_EQ(mox_enum_preview::fit_size(0, 10, &w, &h), 0);
    // A square document: 150 x 150 framed by an outline on white.
    ASSERT_EQ(doc->new_document(300, 300), 1);
    mox_enum_preview preview;
    ASSERT_EQ(preview.create(leaf_body()), 1);
    ASSERT_NE(preview.picture, nullptr);
    ASSERT_NE(preview.source, nullptr);
    EXPECT_EQ(preview.source->width, 150);
    // The 150 wide picture is centred in 200 columns and so starts at column 25. Column 24 is the
    // outline just outside it, and column 10 is plain margin.
    const BYTE* outline = dib_pixel_ptr(preview.picture, 24, 75);
    EXPECT_EQ(RGB(outline[2], outline[1], outline[0]), mox_enum_preview::outline_colour);
    const BYTE* white = dib_pixel_ptr(preview.picture, 10, 75);
    EXPECT_EQ(white[0], 255);
    // A very thin document and no document: a sliver, or nothing; never a division by zero.
    ASSERT_EQ(doc->new_document(1, 600), 1);
    preview.reload();
    ASSERT_NE(preview.source, nullptr);
    EXPECT_EQ(preview.source->width, 1);
    // The document pointer is shared by the whole program, so it is kept and put back. The checks
    // in between are EXPECTs, which don't leave the test early and skip that.
    mox_file* open_one = g_core.document;
    g_core.document = nullptr;
    preview.reload();
    EXPECT_EQ(preview.source, nullptr);
    EXPECT_EQ(preview.picture, nullptr);
    g_core.document = open_one;
}

TEST_F(widgets, the_roller_hint_reads_the_value_in_percent) {
    mox_enum_delta roller;
    ASSERT_EQ(roller.create(10, 20, 200, 20, 255, leaf_body()), 1);
    struct row {
        int value;
        const char* text;
    };
    // The value runs from 0 to 255: 128 * 100 / 255 is 50.2, shown as 50.
    for (const row& r : {row{255, "Strength 100%"}, row{128, "Strength 50%"}, row{0, "Strength 0%"}}) {
        roller.roll->set_position(r.value);
        RECT thumb;
        // The thumb moves with the value, so its place is asked for again in each round to keep
        // the point tested on it.
        roller.roll->get_thumb_rect(&thumb);
        int hx, hy, style = 0;
        char text[HINT_TEXT_SIZE] = {};
        ASSERT_EQ(roller.tooltip(thumb.left + 1, thumb.top + 1, &hx, &hy, text, &style), 1);
        EXPECT_STREQ(text, r.text);
        EXPECT_EQ(style, 10);
    }
}

// A slider made again at the value it gave comes back at the same position, for each of its
// 101 positions (the pages keep the value, not the position, while they are closed).
TEST_F(widgets, the_size_slider_comes_back_at_every_position_from_its_value) {
    // Positions that don't come back are gathered here, so that one failure lists them all.
    std::string lost;
    for (int position = 0; position < mox_pen_size::positions; ++position) {
        mox_pen_size from;
        ASSERT_EQ(from.create(10, 20, 200, 20, 0.5f, leaf_body()), 1);
        from.roll->set_position(position);
        mox_pen_size to;
        // Position 29 gives a float slightly below 0.29. Turning it back by cutting off the
        // fraction could land on 28, which is the kind of loss this round trip catches.
        ASSERT_EQ(to.create(10, 20, 200, 20, from.get_value(), leaf_body()), 1);
        if (to.roll->get_first() != position)
            lost += " " + std::to_string(position) + "->" + std::to_string(to.roll->get_first());
    }
    EXPECT_EQ(lost, "");
}

TEST_F(widgets, the_size_slider_steps_with_brackets_but_not_with_alt_or_a_held_button) {
    mox_pen_size never;
    EXPECT_FLOAT_EQ(never.get_value(), 1.0f);
    mox_pen_size slider;
    ASSERT_EQ(slider.create(10, 20, 200, 20, 0.5f, leaf_body()), 1);
    EXPECT_FLOAT_EQ(slider.get_value(), 0.5f);
    // 221 and 219 are the virtual-key codes of the right and left bracket, and 91 is the character
    // code of the left one. Each press moves the slider by one position, 0.01.
    EXPECT_EQ(slider.on_key(221, nullptr), 1);
    EXPECT_FLOAT_EQ(slider.get_value(), 0.51f);
    EXPECT_EQ(slider.on_key(91, nullptr), 1);
    EXPECT_EQ(slider.on_key(91, nullptr), 1);
    EXPECT_FLOAT_EQ(slider.get_value(), 0.49f);
    slider.roll->set_position(0);
    // At the lower end the key still counts as handled, but the value stays at 0.
    EXPECT_EQ(slider.on_key(219, nullptr), 1);
    EXPECT_FLOAT_EQ(slider.get_value(), 0.0f);
    // Alt goes through the platform's input and the queue is pumped, so that the key state is up
    // to date when on_key is called. It is released the same way, so that the next refusal can
    // come only from the clipped cursor.
    platform_input_key(VK_MENU, true, "");
    pump();
    EXPECT_EQ(slider.on_key(221, nullptr), 0);
    platform_input_key(VK_MENU, false, "");
    pump();
    g_env.cursor_clipped = 1;
    EXPECT_EQ(slider.on_key(221, nullptr), 0);
    g_env.cursor_clipped = 0;
    EXPECT_EQ(slider.on_key('A', nullptr), 0);
    slider.roll->set_position(100);
    EXPECT_FLOAT_EQ(slider.get_value(), 1.0f);
}

TEST_F(widgets, a_swatch_repaints_on_the_keys_it_shows) {
    struct row {
        int kind;
        DWORD key;
        int repaint;
    };
    // The third kind, made by create_alpha, shows the foreground colour and the opacity together,
    // so it repaints on either of them but not on the background.
    const row rows[] = {{0, NOTIFY_FORE_COLOUR, 1}, {0, NOTIFY_BACK_COLOUR, 0}, {0, NOTIFY_OPACITY, 0},
                        {1, NOTIFY_BACK_COLOUR, 1}, {1, NOTIFY_FORE_COLOUR, 0}, {2, NOTIFY_FORE_COLOUR, 1},
                        {2, NOTIFY_OPACITY, 1},     {2, NOTIFY_BACK_COLOUR, 0}};
    for (const row& r : rows) {
        mox_enum_displaycolor swatch;
        if (r.kind == 0) swatch.create_fore(0, 0, 20, 20);
        if (r.kind == 1) swatch.create_back(0, 0, 20, 20);
        if (r.kind == 2) swatch.create_alpha(0, 0, 20, 20);
        EXPECT_EQ(swatch.on_notify(nullptr, nullptr, r.key), r.repaint) << r.kind << " " << r.key;
    }
}

} // namespace

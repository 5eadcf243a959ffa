// The texts the board, the layer panel and the ad panel show in places of a fixed size, in
// both languages of the running program, measured with the font each is drawn in against its
// place: a wrapped text needs no more lines than its place holds and breaks only where a word
// may break (between words, after a hyphen, at a soft hyphen), never inside a word wider than
// the place; a one-line text is no wider and no taller than its place. The board's hint line
// names every tool, group and tab (each name of the language section "board"); the colour part
// and the layer panel label their opacity; the layer cards show the default names, and a
// user's long name ends in an ellipsis inside the card; the ad panel shows the title and text
// of every entry of the shipped ad lists and its screen notice, below its inner frame's top
// border as the skin draws it.
#include "dialogs/ads/ad_items.h"
#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/drawing/dib_text.h"
#include "panels/board/mox_board.h"
#include "panels/family/panel_helpers.h"
#include "panels/layer/mox_layer.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "tests/support/running_program.h"
#include "xml/app_xmlobj.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* soft_hyphen = "\xC2\xAD";

using caption_places = running_shell_language_test;

// A text in its place.
struct placed_text {
    std::string what;
    std::string text;
    RECT place;
    HFONT font;
    bool wrapped;
};

std::string config_value(const char* section, const char* key) {
    char value[app_xmlobj::value_size] = {};
    if (g_env.config) g_env.config->get_value(section, key, value, sizeof value);
    return value;
}

// The pieces a line may not break inside: what lies between spaces, after hyphens and at soft
// hyphens (where the piece is shown with the hyphen the break adds). Pieces holding characters
// beyond ASCII are left out: lines break between the ideographs of Chinese.
std::vector<std::string> unbreakable_pieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    auto flush = [&](const std::string& shown) {
        bool plain = !shown.empty();
        for (unsigned char c : shown) plain = plain && c < 0x80;
        if (plain) pieces.push_back(shown);
        piece.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, soft_hyphen) == 0) {
            flush(piece + "-");
            ++i;
        } else if (text[i] == ' ') {
            flush(piece);
        } else if (text[i] == '-') {
            flush(piece + "-");
        } else {
            piece += text[i];
        }
    }
    flush(piece);
    return pieces;
}

void expect_fits(HDC dc, const placed_text& t) {
    SCOPED_TRACE(t.what + " [" + t.text + "]");
    const int width = t.place.right - t.place.left, height = t.place.bottom - t.place.top;
    ASSERT_FALSE(t.text.empty());
    HGDIOBJ old = SelectObject(dc, t.font);
    if (t.wrapped) {
        for (const std::string& piece : unbreakable_pieces(t.text))
            EXPECT_LE(text_width(piece.c_str(), dc, t.font), width) << "the word \"" << piece << "\" is broken";
        RECT r{0, 0, width, height};
        DrawTextA(dc, t.text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        EXPECT_LE(r.bottom - r.top, height) << "its lines need more height";
    } else {
        RECT r{0, 0, width, height};
        DrawTextA(dc, t.text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_LE(r.right - r.left, width) << "too wide";
        EXPECT_LE(r.bottom - r.top, height) << "too tall";
    }
    SelectObject(dc, old);
}

// The row of the ad skin's inner frame's top border: the darkest one in the text box's middle
// column between the title's top and the text box's bottom.
int ad_frame_top_border() {
    dib* skin = dib_load_file((build_dir() + "/share/mox/RES/win/ad/back.jpg").c_str());
    if (!skin) return -1;
    const int x = (AD_TEXT_BOX.left + AD_TEXT_BOX.right) / 2;
    int darkest = 256 * 3, row = -1;
    for (int y = AD_TITLE_RECT.top; y < AD_TEXT_BOX.bottom; ++y) {
        const COLORREF c = dib_get_pixel(skin, x, y);
        const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
        if (sum < darkest) darkest = sum, row = y;
    }
    dib_free(skin);
    return row;
}

TEST_P(caption_places, every_caption_hint_card_name_and_ad_text_fits_its_place) {
    ASSERT_STREQ(g_env.language, GetParam());
    ASSERT_NE(g_env.config, nullptr);
    mox_board* board = get_board_panel();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->display, nullptr);
    ASSERT_NE(board->color, nullptr);
    app_win* layer_window = g_core.win_manager->find(PANEL_LAYER);
    ASSERT_TRUE(layer_window && layer_window->cls);
    auto* layers = static_cast<mox_layer*>(layer_window->cls);
    ASSERT_TRUE(layers->built);
    HFONT label = label_font();
    ASSERT_NE(label, nullptr);
    std::vector<placed_text> texts;

    // The board's hint line shows the name of whatever button the pointer is on.
    int names = 0;
    for (const xml_element* e = g_env.config->first_element; e; e = e->next)
        for (const xml_section* s = e->first_section; s; s = s->next) {
            if (std::strcmp(s->name, "board") != 0) continue;
            for (const xml_key* k = s->first_key; k; k = k->next, ++names)
                texts.push_back({std::string("hint line ") + k->name, k->value, board->display->rect, label, true});
        }
    EXPECT_GT(names, 100);
    char opacity[128];
    text_format(opacity, sizeof opacity, config_value("win", "color_alpha").c_str(), {100});
    texts.push_back({"board opacity", opacity, board->color->label->rect, label, true});
    text_format(opacity, sizeof opacity, config_value("win", "layer_info").c_str(), {100});
    texts.push_back({"layer opacity", opacity, layers->opacity_label->rect, label, true});

    // The layer cards: the default names fit whole; a user's long name is cut to its place.
    mox_file_data* data = g_core.document->data;
    ASSERT_NE(data, nullptr);
    const RECT card = layers->name_rect(0);
    for (int number : {0, 1, 9, 20, 99}) {
        char name[LAYER_NAME_SIZE];
        data->default_layer_name(number, name);
        texts.push_back({"default layer name", name, card, label, false});
    }
    data->set_layer_name(0, "A layer with a long name of my own");
    char shown[LAYER_NAME_SIZE + 4];
    layers->shown_name(0, label, shown, sizeof shown);
    EXPECT_NE(std::strstr(shown, "\xE2\x80\xA6"), nullptr) << shown;
    EXPECT_EQ(std::string(shown).rfind("A layer", 0), 0u) << shown;
    texts.push_back({"a user's long layer name as shown", shown, card, label, false});

    // The ad panel: the screen notice and every shipped entry's title and text, the words of
    // the text kinds inside the inner frame.
    const int border = ad_frame_top_border();
    ASSERT_GT(border, AD_TITLE_RECT.top);
    EXPECT_GE(AD_TEXT_INSIDE.top, border + 2) << "the first line of an ad sits on the inner frame's border";
    EXPECT_LE(AD_TITLE_RECT.bottom, border + 1);
    HFONT ad = ad_font();
    ASSERT_NE(ad, nullptr);
    char notice[512];
    text_format(notice, sizeof notice, config_value("ad", "screen").c_str(), {1024, 768});
    texts.push_back({"ad screen notice", notice, AD_TEXT_INSIDE, ad, true});
    texts.push_back({"ad title", config_value("app", "appname"), AD_TITLE_RECT, ad, false});
    for (const char* language : {"enu", "chs"}) {
        app_xmlobj list;
        if (!list.load_file((build_dir() + "/share/mox/LAN/" + language + "/ad.xml").c_str())) continue;
        char count[16] = {};
        list.get_value("info", "num", count, sizeof count);
        ASSERT_GT(std::atoi(count), 0) << language;
        for (int i = 0; i < std::atoi(count); ++i) {
            const std::string section = "ad" + std::to_string(i);
            char kind[64] = {}, title[512] = {}, info[512] = {};
            list.get_value(section.c_str(), "kind", kind, sizeof kind);
            list.get_value(section.c_str(), "title", title, sizeof title);
            list.get_value(section.c_str(), "info", info, sizeof info);
            const std::string what = std::string(language) + " ad " + section + " ";
            if (title[0]) texts.push_back({what + "title", title, AD_TITLE_RECT, ad, false});
            if (std::strcmp(kind, "text") == 0) texts.push_back({what + "text", info, AD_TEXT_INSIDE, ad, true});
            // The scrolling line may be longer than its place, never taller.
            if (std::strcmp(kind, "texthor") == 0)
                texts.push_back(
                    {what + "line", info, RECT{0, 0, 1 << 20, AD_LINE_RECT.bottom - AD_LINE_RECT.top}, ad, false});
        }
    }

    HDC dc = CreateCompatibleDC(nullptr);
    for (const placed_text& t : texts) expect_fits(dc, t);
    DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(languages, caption_places, ::testing::Values("enu", "chs"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

} // namespace

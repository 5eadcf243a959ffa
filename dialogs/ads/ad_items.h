#pragma once
#include "dialogs/ads/ad_entry.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

struct dib;
struct dib_strip;
class app_win;
class mox_ad;

// The items the ad panel shows, one at a time: a notice, a text, a scrolling text line and a
// picture (a still strip of frames or an animated GIF). Places are in the panel body's
// coordinates; the panel hands points over in them and gives the body's corner for painting.

// Places in the panel body.
constexpr RECT AD_TITLE_RECT{20, 18, 152, 34};
constexpr RECT AD_TEXT_BOX{24, 34, 167, 70};
// Where the words of the text kinds go: the text box below the inner frame's top border, which
// the skin draws along the box's top edge (a first line drawn at the box's top sits on it).
constexpr RECT AD_TEXT_INSIDE{AD_TEXT_BOX.left, AD_TEXT_BOX.top + 3, AD_TEXT_BOX.right, AD_TEXT_BOX.bottom};
constexpr RECT AD_LINE_RECT{23, 45, 166, 60};
constexpr RECT AD_PICTURE_CELL{35, 37, 155, 67};
constexpr int AD_CELL_W = 120, AD_CELL_H = 30;
constexpr COLORREF AD_TITLE_COLOUR = 0x0C62D2;
constexpr COLORREF AD_TEXT_COLOUR = 0x404040;

// The font of every ad text: the environment's fifth (normal face, 12 px).
HFONT ad_font();

class mox_ad_one {
public:
    mox_ad_one() = default;
    virtual ~mox_ad_one();
    mox_ad_one(const mox_ad_one&) = delete;
    mox_ad_one& operator=(const mox_ad_one&) = delete;

    // Sets the item up from its entry: the title (the application's when empty), link and tip,
    // then load; an item whose load fails stays, showing and doing nothing.
    void setup(mox_ad* panel, const ad_entry& entry, app_win* window);

    virtual int load(const ad_entry& entry, app_win* window);
    // The tip's anchor (body coordinates) and style for a point of the item's area; 1 then.
    virtual int tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style);
    // Opens the link for a point of the item's area; 1 when the point was taken.
    virtual int click(int x, int y);
    // One animation step; 1 when the item must be repainted.
    virtual int animate();
    // Draws the item with the body's top-left corner at origin.
    virtual void paint(HDC target, HDC reference, const RECT& clip, POINT origin);

    int32_t loaded = 0;
    mox_ad* owner = nullptr;
    char kind[64] = {};
    char title[512] = {};
    char url[512] = {};
    char tip[512] = {};
    int32_t ready = 0;

protected:
    int area_tooltip(const RECT& area, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const;
    int area_click(const RECT& area, int x, int y) const;
};

class mox_ad_screen : public mox_ad_one {
public:
    int load(const ad_entry& entry, app_win* window) override;
    void paint(HDC target, HDC reference, const RECT& clip, POINT origin) override;

    char text[512] = {};
};

class mox_ad_text : public mox_ad_screen {
public:
    int load(const ad_entry& entry, app_win* window) override;
    int tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) override;
    int click(int x, int y) override;
};

class mox_ad_texthor : public mox_ad_one {
public:
    static constexpr int area_w = 143, area_h = 15;

    int load(const ad_entry& entry, app_win* window) override;
    int tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) override;
    int click(int x, int y) override;
    int animate() override;
    void paint(HDC target, HDC reference, const RECT& clip, POINT origin) override;

    char text[512] = {};
    int32_t offset = 0;
    int32_t step = 20;
    int32_t text_width = 0;
    int32_t colour_phase = 0;
    RECT area{0, 0, 0, 0};
};

// An ad picture decoded for showing: its cells side by side with their coverage.
struct ad_picture {
    ad_picture() = default;
    ~ad_picture();
    ad_picture(const ad_picture&) = delete;
    ad_picture& operator=(const ad_picture&) = delete;

    dib* frames = nullptr;      // the cells side by side, 24-bit
    dib* frame_masks = nullptr; // the same as 8-bit coverage, or null
    dib_strip* mask_strip = nullptr;
    int32_t has_mask = 0;
    int32_t frame_count = 0;
};

// The largest picture an ad may be, a side, as its file's header states it: larger ones are
// refused before anything is decoded.
constexpr LONG AD_PICTURE_MAX_SIDE = 2048;

// Decodes the picture of an ad (an animated GIF, or a still picture of `cells` cells side by
// side); null when it cannot be shown: unreadable, or larger than AD_PICTURE_MAX_SIDE a side.
std::shared_ptr<const ad_picture> decode_ad_picture(const char* path, int cells);

// The ad pictures decoded so far, so that an ad coming round again is not decoded again (nor a
// picture that cannot be shown tried again). Pictures are kept while they fit a budget of bytes;
// one past it is decoded again on its next turn.
class ad_picture_cache {
public:
    // The picture of the file cut into `cells` cells, decoded on the first call.
    std::shared_ptr<const ad_picture> get(const char* path, int cells);
    // How many pictures were decoded (for the state dump).
    int decodes() const { return decodes_; }

private:
    struct slot {
        std::string path;
        int cells;
        std::shared_ptr<const ad_picture> picture; // null: cannot be shown
    };
    std::vector<slot> slots_;
    size_t bytes_ = 0;
    int decodes_ = 0;
};

class mox_ad_img : public mox_ad_one {
public:
    int load(const ad_entry& entry, app_win* window) override;
    int tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) override;
    int click(int x, int y) override;
    int animate() override;
    void paint(HDC target, HDC reference, const RECT& clip, POINT origin) override;
    int32_t frame_count() const { return picture ? picture->frame_count : 0; }

    std::shared_ptr<const ad_picture> picture; // shared with the panel's cache
    int32_t current_frame = 0;
};

// A new item of the kind (ignoring case), or null for another kind.
mox_ad_one* make_ad_item(const char* kind);

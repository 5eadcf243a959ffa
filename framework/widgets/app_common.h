#pragma once
#include "image/dib_core.h"
#include "platform/win_types.h"

struct dib_strip;
class app_win_body;

// The skinned controls panels and dialogs are built from: a scroll bar or slider, a background
// picture, the About box's scrolling credits, a sprite of frames and the push buttons. Each is
// a plain object that its panel or dialog owns, lays out, feeds pointer input and paints; the
// only virtual operation is the destructor, which releases the images.
//
// Pictures are loaded by short resource name (install tree first, then the stock tree; with
// the interface language's folder when asked) as 24-bit pictures; masks are alpha strips of
// the same size cut into as many frames as the picture. A point hits a masked control where
// frame 0 of its mask is above 20; an unmasked one anywhere in its rectangle (right and bottom
// edges excluded). Coordinates of a control with an owner body are relative to the body's
// top-left corner; without an owner (dialogs) they are the window's own.
//
// Every drawing operation takes a reference DC (for compatible DCs and scratch pictures), the
// clip rectangle and the target DC, and draws nothing outside the clip.

// The owner body's rectangle when it has a parent window and is live, else an empty rectangle
// at (0, 0).
void get_owner_body_rect(RECT* out, const app_win_body* owner);
// A device-dependent bitmap of a picture found by short name, or null.
HBITMAP load_image_hbitmap(const char* short_name, int with_language);

// The last skin file that could not be read from the user's tree nor from the stock tree (its
// path as the user's tree has it); "" when none.
const char* last_skin_failure();
// A picture by short name as a 24-bit dib, or null. A mask by short name as a strip of the
// given frames whose size matches the picture's (when one is given), or null. Each is read
// from the user's tree, and from the stock tree when the user's copy cannot be read.
dib* load_skin_picture(const char* short_name, int with_language);
dib_strip* load_skin_mask(const char* short_name, int with_language, int frames, const dib* picture);

// Draws frame `frame` of a masked strip picture whose frame sits with its top-left corner at
// (x, y) of the target DC, inside clip: the covered part is captured, drawn into through the
// mask and put back. Nothing when nothing of it is inside the clip.
void draw_masked(HDC reference, const RECT& clip, HDC target, const dib* picture, const dib_strip* mask, int frame,
                 int x, int y);
// The same straight into a 24-bit dib.
void draw_masked_to_dib(const RECT& clip, dib* target, const dib* picture, const dib_strip* mask, int frame, int x,
                        int y);
// Copies a w x h part of a bitmap from (sx, sy) to (x, y) of the target DC, inside clip.
void draw_bitmap_part(HDC reference, const RECT& clip, HDC target, HBITMAP bitmap, int sx, int sy, int x, int y, int w,
                      int h);
// 1 when the frame-local point is on a covered pixel of frame 0 of the mask (value above 20).
int mask_hit(const dib_strip* mask, int x, int y);

// Scroll bar or slider: a thumb travels along a straight track between two points; the roll
// maps the thumb's travel to the first visible item of a list of `total` items of which
// `page` show at once.
class app_common_roll {
public:
    app_common_roll();
    virtual ~app_common_roll();
    app_common_roll(const app_common_roll&) = delete;
    app_common_roll& operator=(const app_common_roll&) = delete;

    void init_with_owner(app_win_body* owner_body);
    // Loads the thumb and its one-frame mask (no language folder) and lays the track out from
    // (x1, y1) to (x2, y2): vertical when x1 = x2. 0 (not live) when either fails to load.
    int load(const char* thumb_name, const char* mask_name, int x1, int y1, int x2, int y2, int page_items);
    void release();

    void set_total(int count);
    int get_first() const;
    // Moves to an item index (negative: nothing). 1 when the position changed.
    int set_position(int index);
    int get_visible_count() const;
    void get_thumb_rect(RECT* out) const;
    void get_track_rect(RECT* out) const;

    // Input, in the window's coordinates. Nothing while not live, disabled or with nothing to
    // scroll (total not above page).
    int press(int x, int y);       // 1 when taken
    int press_thumb(int x, int y); // 1 when the thumb was grabbed
    int drag(int x, int y);        // 1 when the position changed
    int end_drag();                // 1 when a drag ended

    // The thumb through its mask, only while total exceeds page.
    void draw(HDC reference, const RECT& clip, HDC target) const;

    int32_t live = 0;
    app_win_body* owner = nullptr;
    dib* thumb = nullptr;
    dib_strip* thumb_mask = nullptr;
    int32_t track_x = 0, track_y = 0;
    int32_t thumb_w = 0, thumb_h = 0;
    int32_t track_length = 0;
    int32_t thumb_offset = 0;
    int32_t dragging = 0;
    int32_t grab_dx = 0, grab_dy = 0;
    int32_t horizontal = 0;
    int32_t first = 0;
    int32_t total = 0;
    int32_t page = 0;
    int32_t enabled = 1;

private:
    int positions() const; // first-item values; 1 at least
    int move_to_offset(int offset);
};

// A background picture (with its mask, or as a device-dependent bitmap) or a plain colour.
class app_common_canvas {
public:
    app_common_canvas();
    virtual ~app_common_canvas();
    app_common_canvas(const app_common_canvas&) = delete;
    app_common_canvas& operator=(const app_common_canvas&) = delete;

    void init_with_owner(app_win_body* owner_body);
    int load(const char* picture_name, const char* mask_name, int at_x, int at_y);
    int load_bitmap(int at_x, int at_y, const char* picture_name);
    // For a live picture canvas and a dib of exactly its size: takes the dib and returns the
    // old picture (the caller owns it); null otherwise (nothing changes).
    dib* swap_image(dib* replacement);
    int hit_test(int px, int py) const;
    void draw(HDC reference, const RECT& clip, HDC target) const;
    void draw_to_dib(const RECT& clip, dib* target) const;
    void release();

    int32_t live = 0;
    app_win_body* owner = nullptr;
    int32_t kind = 0; // 0 nothing, 1 solid colour, 2 picture
    COLORREF colour = 0xFFFFFF;
    int32_t is_dib = 0;
    dib* picture = nullptr;
    dib_strip* mask = nullptr;
    HBITMAP bitmap = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    RECT rect{0, 0, 0, 0};

private:
    RECT placed() const; // rect plus the owner's corner
};

// The About box's credits: a strip scrolling upwards through a fixed view, wrapping around.
class app_common_canvas_loop {
public:
    static constexpr int view_x = 12, view_y = 110, view_w = 396, view_h = 100;

    app_common_canvas_loop();
    virtual ~app_common_canvas_loop();
    app_common_canvas_loop(const app_common_canvas_loop&) = delete;
    app_common_canvas_loop& operator=(const app_common_canvas_loop&) = delete;

    int load();
    void get_rect(RECT* out) const;
    void draw(HDC reference, const RECT& clip, HDC target) const;
    void release();

    int32_t live = 0;
    app_win_body* owner = nullptr;
    dib* picture = nullptr;
    dib_strip* mask = nullptr;
    int32_t strip_w = 0, strip_h = 0;
    int32_t offset = 0;
    int32_t step = 5;
    int32_t scrolling = 0;
};

// A sprite of several frames side by side, placed anywhere by its owner.
class app_common_moveobj {
public:
    app_common_moveobj();
    virtual ~app_common_moveobj();
    app_common_moveobj(const app_common_moveobj&) = delete;
    app_common_moveobj& operator=(const app_common_moveobj&) = delete;

    int load(const char* picture_name, const char* mask_name, int frame_count);
    void keep_copy();
    int hit_test(POINT point, POINT placement) const;
    void get_rect(POINT placement, RECT* out) const;
    void draw(HDC reference, const RECT& clip, HDC target, POINT placement, int frame) const;
    void draw_to_dib(const RECT& clip, POINT placement, dib* target) const;
    void release();

    int32_t live = 0;
    app_win_body* owner = nullptr;
    dib* picture = nullptr;
    dib_strip* mask = nullptr;
    dib* copy = nullptr;
    int32_t frame_w = 0, frame_h = 0;
    int32_t frames = 0;
};

// Button states.
constexpr int32_t BUTTON_NORMAL = 0;
constexpr int32_t BUTTON_PRESSING = 1;
constexpr int32_t BUTTON_PRESSED = 2;
constexpr int32_t BUTTON_RELEASING = 3;
constexpr int32_t BUTTON_SELECTED = 4;
constexpr int32_t BUTTON_DISABLED = 5;

// A push button drawn from a strip of frames. With n frames: normal shows 0, pressing 1 up to
// n - 3, pressed n - 3, releasing steps back to 0, selected n - 2, disabled n - 1.
class app_common_button {
public:
    explicit app_common_button(app_win_body* owner_body = nullptr);
    virtual ~app_common_button();
    app_common_button(const app_common_button&) = delete;
    app_common_button& operator=(const app_common_button&) = delete;

    int load(const char* picture_name, const char* mask_name, int with_language, int at_x, int at_y, int frame_count);
    int load_bitmap(int frame_count, const char* picture_name, int with_language, int at_x, int at_y);
    // A bitmap owned elsewhere, used as a strip of 3 frames.
    int set_bitmap(HBITMAP strip, int at_x, int at_y);
    // Frees the images the button owns and makes it not live.
    void free_images();

    void center_at(int cx, int cy);
    void get_rect(RECT* out) const;
    int hit_test(int px, int py) const;
    void draw(HDC reference, const RECT& clip, HDC target, int which) const;
    void draw_to_dib(const RECT& clip, dib* target, int which) const;

    int press(int px, int py);
    int tick();
    void set_normal();
    void set_selected();
    void set_disabled();
    void set_on();
    int toggle(int px, int py);

    int32_t live = 0;
    app_win_body* owner = nullptr;
    int32_t is_dib = 0;
    dib* picture = nullptr;
    dib_strip* mask = nullptr;
    HBITMAP bitmap = nullptr;
    int32_t frame = 0;
    int32_t frames = 0;
    int32_t x = 0, y = 0;
    int32_t frame_w = 0, frame_h = 0;
    int32_t reversed = 0;
    int32_t state = BUTTON_NORMAL;
    int32_t owns_images = 0;
    int32_t set = 0;

protected:
    void limit_frame(); // keeps frame within 0..frames - 1
    RECT placed() const;
};

class app_common_button_simple : public app_common_button {
public:
    using app_common_button::app_common_button;
};

class app_common_button_move : public app_common_button {
public:
    app_common_button_move() : app_common_button(nullptr) {}
};

class app_common_button_radio : public app_common_button {
public:
    using app_common_button::app_common_button;
};

class app_common_button_loop : public app_common_button {
public:
    using app_common_button::app_common_button;
};

// A panel's hide/show button: 6 frames in two sets of 3, set 0 while the body is open or
// opening, set 1 otherwise; frame 3 x set at rest, 3 x set + 1 while pressed.
class app_common_button_ward : public app_common_button {
public:
    using app_common_button::app_common_button;
    int press(int px, int py); // 1 when live, not already pressed and hit
    int release();             // 1 when it was pressed (wherever the pointer is)
    void show_set(int which);  // rest frame of the set; the pressed flag cleared

    int32_t pressed = 0;
};

// A one-shot animation: plays its strip once (backwards when reversed), then rests.
class app_common_button_action : public app_common_button {
public:
    app_common_button_action() : app_common_button(nullptr) {}
    void rest();
    int is_idle() const;
    int tick();
};

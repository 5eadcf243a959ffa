/*
 * Builds, animates and draws the items of the ad panel, and decodes their pictures. A new item is
 * made from its kind, then setup copies the common texts and calls the kind's own load, which sets
 * ready when there is something to show. Hit areas are tested in body coordinates, while painting
 * first moves them by the body's origin and skips what the clip does not touch. Picture items
 * share decoded pictures with the panel's cache through shared pointers, so a picture lives as
 * long as either of them holds it.
 */
#include "dialogs/ads/ad_items.h"

#include "dialogs/ads/mox_ad.h"
#include "framework/app_ui.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "image/codecs/dib_load.h"
#include "image/codecs/gif_read.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "image/dib_geometry.h"
#include "image/dib_strip.h"
#include "image/drawing/dib_text.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "program/developer_log.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int design_w = 1024, design_h = 768;
// The widest strip of cells a picture may become.
constexpr int max_cells = 32767 / AD_CELL_W;

RECT moved(const RECT& r, POINT by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

// The right and bottom edges lie outside: with AD_TEXT_BOX, x = 166 is a hit and x = 167 is not.
bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Rectangles that merely share an edge do not meet, so nothing is drawn for them.
bool meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Text drawn in the ad font, in a colour, transparent, the DC's state restored.
void draw_ad_text(HDC dc, const char* text, RECT box, COLORREF colour, UINT format) {
    if (!dc || !text || !text[0]) return;
    HFONT font = ad_font();
    // Without an ad font the DC keeps the font it has, and old_font stays null so that nothing is
    // selected back at the end.
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    const COLORREF old_colour = SetTextColor(dc, colour);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &box, format | DT_NOPREFIX);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    if (old_font) SelectObject(dc, old_font);
}

} // namespace

HFONT ad_font() { return g_env.fonts[4]; }

// ---- the base ----

mox_ad_one::~mox_ad_one() = default;

// The owner and the texts are set before load, since the picture kind reaches the panel's cache
// through owner. The entry is not kept: what the item needs later is copied, so the entry may
// leave the list while the item is on show.
void mox_ad_one::setup(mox_ad* panel, const ad_entry& entry, app_win* window) {
    owner = panel;
    loaded = 0;
    copy_bounded(kind, sizeof kind, entry.kind);
    copy_bounded(title, sizeof title, entry.title[0] ? entry.title : g_env.title);
    copy_bounded(url, sizeof url, entry.url);
    copy_bounded(tip, sizeof tip, entry.tip);
    loaded = 1;
    // A failed load clears loaded again, and with it the panel skips the item's title, tip, click
    // and painting.
    if (!load(entry, window)) loaded = 0;
}

int mox_ad_one::load(const ad_entry&, app_win*) { return 1; }
int mox_ad_one::tooltip(int, int, int*, int*, char*, int*) { return 0; }
int mox_ad_one::click(int, int) { return 0; }
int mox_ad_one::animate() { return 0; }
void mox_ad_one::paint(HDC, HDC, const RECT&, POINT) {}

int mox_ad_one::area_tooltip(const RECT& area, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (!ready || !inside(area, x, y)) return 0;
    // The anchor is the area moved up by 10 pixels: its middle, 2 below its bottom.
    if (hint_x) *hint_x = (area.left + area.right) / 2;
    // For AD_TEXT_BOX (24, 34, 167, 70) the anchor is x = 95 and y = 62.
    if (hint_y) *hint_y = area.bottom - 10 + 2;
    // The caller's buffer must have room for 512 bytes, the size of tip.
    if (text) copy_bounded(text, 512, tip);
    if (style) *style = 10; // shown as it stands
    return 1;
}

// The answer is 1 even when the link could not be opened: the point belongs to the item, and the
// panel must not pass the click on.
int mox_ad_one::area_click(const RECT& area, int x, int y) const {
    if (!ready || !loaded || !url[0] || !inside(area, x, y)) return 0;
    open_ad_link(url);
    return 1;
}

// ---- notice and text ----

int mox_ad_screen::load(const ad_entry&, app_win*) {
    char format[512];
    // The wording is a format from the settings that receives the design width and height, 1024
    // and 768, as its arguments.
    config_text(sizeof format, format, "ad", "screen");
    format_bounded(text, sizeof text, format, {design_w, design_h});
    ready = 1;
    return 1;
}

// The text kind inherits this painting and differs in where its text comes from and in having a
// tip and a link.
void mox_ad_screen::paint(HDC target, HDC, const RECT& clip, POINT origin) {
    const RECT box = moved(AD_TEXT_INSIDE, origin);
    if (meets(box, clip)) draw_ad_text(target, text, box, AD_TEXT_COLOUR, DT_WORDBREAK);
}

int mox_ad_text::load(const ad_entry& entry, app_win*) {
    copy_bounded(text, sizeof text, entry.info);
    ready = 1;
    return 1;
}

// The whole box answers, including the 3 pixels at its top that painting leaves free of words.
int mox_ad_text::tooltip(int x, int y, int* hint_x, int* hint_y, char* out, int* style) {
    return area_tooltip(AD_TEXT_BOX, x, y, hint_x, hint_y, out, style);
}

int mox_ad_text::click(int x, int y) { return area_click(AD_TEXT_BOX, x, y); }

// ---- the scrolling line ----

int mox_ad_texthor::load(const ad_entry& entry, app_win*) {
    copy_bounded(text, sizeof text, entry.info);
    offset = 0;
    step = 20;
    colour_phase = 0;
    area = AD_LINE_RECT;
    // The width is measured once, in the font used for painting; animate and paint both compare it
    // with area_w to tell a scrolling line from one that fits.
    text_width = ui_text_width(text, ad_font(), nullptr);
    ready = 1;
    return 1;
}

int mox_ad_texthor::tooltip(int x, int y, int* hint_x, int* hint_y, char* out, int* style) {
    return area_tooltip(area, x, y, hint_x, hint_y, out, style);
}

int mox_ad_texthor::click(int x, int y) { return area_click(area, x, y); }

// A line that fits does not move, but its colour still flips at each step, so it too asks for a
// repaint.
int mox_ad_texthor::animate() {
    if (text_width == 0) return 0;
    if (text_width > area_w) {
        // With a width of 300 and a step of 20 the offset runs 20, 40 and so on to 320; the next
        // value, 340, is past 320 and becomes -143, which puts the start of the text at the right
        // edge of the area.
        offset += step;
        // Past its whole width, the text comes in again from the right.
        if (offset > text_width + step) offset = -area_w;
    }
    colour_phase ^= 1;
    return 1;
}

void mox_ad_texthor::paint(HDC target, HDC reference, const RECT& clip, POINT origin) {
    const RECT at = moved(area, origin);
    if (!ready || !meets(at, clip)) return;
    // The background under the line is captured into a picture of the area's size and the text is
    // drawn on that, so that the parts of a long text outside the area are cut off without
    // changing the target's clip region.
    dib* line = dib_capture_dc(reference, target, at.left, at.top, area_w, area_h);
    if (!line) return;
    const bool wide = text_width > area_w;
    // At offset 40 a text 300 wide gets the box from -40 to 260, and the 143 pixels of the area
    // show its part from 40 to 183.
    const RECT box = wide ? RECT{-offset, 0, -offset + text_width, area_h} : RECT{0, 0, area_w, area_h};
    dib_draw_text_box(target, ad_font(), line, text, box, !wide, colour_phase ? AD_TITLE_COLOUR : AD_TEXT_COLOUR, 1.0f,
                      0, 0, 0);
    dib_draw(line, target, at.left, at.top);
    dib_free(line);
}

// ---- the picture ----

namespace {

// What the cache may hold of decoded pictures.
constexpr size_t cache_budget_bytes = 16u << 20;

// The cells and their coverage are what the cache counts; the strip built from the coverage is
// left out of the sum.
size_t picture_bytes(const ad_picture& p) {
    return (p.frames ? dib_total_size(p.frames) : 0) + (p.frame_masks ? dib_total_size(p.frame_masks) : 0);
}

// One frame of an animated ad scaled into its cell, with its coverage.
struct gif_cell {
    // These pointers have no destructor behind them: growing the vector copies them as they are,
    // and free_cells must run on each way out of the decoding.
    dib* picture = nullptr;
    dib* mask = nullptr;
};

void free_cells(std::vector<gif_cell>& cells) {
    for (gif_cell& c : cells) {
        dib_free(c.picture);
        dib_free(c.mask);
    }
    cells.clear();
}

// The frame on show scaled into a cell of its own: white, opaque where the frame has no mask.
bool cell_of_frame(gif_anim* gif, gif_cell* cell) {
    // Both dibs are stored in the cell at once, so that after a failure the caller's free_cells
    // still finds whichever was made. The frame and its mask are released here.
    cell->picture = dib_create(AD_CELL_W, AD_CELL_H, true, 0xFFFFFF);
    cell->mask = dib_create(AD_CELL_W, AD_CELL_H, false, RGB(255, 255, 255));
    dib* frame = gif_frame_to_dib(gif);
    dib* mask = gif_frame_mask(gif);
    const bool ok = cell->picture && cell->mask && frame;
    if (ok) dib_blit(cell->picture, 0, 0, AD_CELL_W, AD_CELL_H, frame, 0, 0, dib_width(frame), dib_height(frame), true);
    if (ok && mask)
        dib_blit(cell->mask, 0, 0, AD_CELL_W, AD_CELL_H, mask, 0, 0, dib_width(mask), dib_height(mask), true);
    dib_free(frame);
    dib_free(mask);
    return ok;
}

// Each frame goes into its cell as it is read, so that only the logical screen and the frame
// being read are held whatever the frame count. The cells keep every frame, so they stop, as
// every reader that keeps frames does, at the GIF reader's budget of frame pixels, and at the
// widest strip. The reader itself stops where the frames' data would expand past the budget.
bool decode_gif(const char* path, ad_picture* out) {
    gif_anim* gif = gif_open_stream(path);
    if (!gif) return false;
    const size_t screen = size_t(gif->width) * size_t(gif->height);
    // At least one frame is taken, even when a single logical screen is larger than the budget.
    const size_t within_budget = std::max<size_t>(1, gif_frame_pixel_budget() / screen);
    // The strip's limit is 32767 / 120 = 273 cells, 32760 pixels wide.
    const size_t most = std::min<size_t>(within_budget, max_cells);
    std::vector<gif_cell> cells;
    bool ok = true;
    // The opened file already has its first frame on show, so a cell is made before the next frame
    // is read. The count is tested before that read, so no frame is decoded that would have no
    // cell.
    do {
        cells.emplace_back();
        ok = cell_of_frame(gif, &cells.back());
    } while (ok && cells.size() < most && gif_read_next_frame(gif));
    // This must be asked before the file is closed. A stop at the strip's width, when the budget
    // allows more frames, is not reported as a cut.
    const bool cut = ok && ((cells.size() == within_budget && gif_frame_follows(gif)) || gif->cut);
    gif_close(gif);
    if (cut) developer_log_gif_cut(path, int(cells.size()));
    const int count = int(cells.size());
    if (ok) {
        // If the second strip cannot be made, the first stays in out and goes with the picture's
        // destructor.
        out->frames = dib_create(count * AD_CELL_W, AD_CELL_H, true, 0xFFFFFF);
        out->frame_masks = dib_create(count * AD_CELL_W, AD_CELL_H, false, RGB(255, 255, 255));
        ok = out->frames && out->frame_masks;
    }
    for (int i = 0; ok && i < count; ++i) {
        // Cell 2, for example, starts at x = 240, the same place paint reads it from.
        dib_blit_unscaled(out->frames, i * AD_CELL_W, 0, cells[size_t(i)].picture, 0, 0, AD_CELL_W, AD_CELL_H);
        dib_blit_unscaled(out->frame_masks, i * AD_CELL_W, 0, cells[size_t(i)].mask, 0, 0, AD_CELL_W, AD_CELL_H);
    }
    free_cells(cells);
    if (!ok) return false;
    out->has_mask = 1;
    out->frame_count = count;
    return true;
}

bool decode_still(const char* path, int frames_in_picture, ad_picture* out) {
    // The range is checked before the count is multiplied by the cell width, which keeps the strip
    // within its widest size.
    if (frames_in_picture < 1 || frames_in_picture > max_cells) return false;
    dib* mask = nullptr;
    dib* read = dib_load_file_masked(path, &mask);
    dib* picture = read && !dib_is_24bit(read) ? dib_to_24bit(read) : read;
    // A conversion makes a second dib, so the one read is freed here, also when the conversion
    // failed. Without one, both names mean the same dib, which is freed once at the end.
    if (picture != read) dib_free(read);
    if (!picture) {
        dib_free(mask);
        return false;
    }
    out->frame_count = frames_in_picture;
    out->frames = dib_create(frames_in_picture * AD_CELL_W, AD_CELL_H, true, 0xFFFFFF);
    // The whole picture is scaled to the whole strip: a file of 3 frames side by side becomes 360
    // by 30, whatever its own size.
    bool ok = out->frames && dib_copy_scaled(out->frames, picture, true);
    if (ok && mask) {
        out->frame_masks = dib_create(frames_in_picture * AD_CELL_W, AD_CELL_H, false, 0);
        ok = out->frame_masks && dib_copy_scaled(out->frame_masks, mask, true);
        out->has_mask = ok ? 1 : 0;
    }
    dib_free(picture);
    dib_free(mask);
    return ok;
}

} // namespace

// Runs when the last holder lets go, be it the cache or the item on show.
ad_picture::~ad_picture() {
    dib_free(frames);
    dib_free(frame_masks);
    dib_strip_free(mask_strip);
}

std::shared_ptr<const ad_picture> decode_ad_picture(const char* path, int cells) {
    // The size the header states decides before any pixel is decoded: a small file may state a
    // picture that would take all memory.
    LONG width = 0, height = 0;
    if (!path || !dib_file_picture_size(path, &width, &height) || width > AD_PICTURE_MAX_SIDE ||
        height > AD_PICTURE_MAX_SIDE)
        return nullptr;
    auto picture = std::make_shared<ad_picture>();
    // The file name's ending chooses the reader. An animated GIF brings its own frame count, so
    // cells has no effect on it.
    const bool ok = ends_with_nocase(".GIF", path) ? decode_gif(path, picture.get())
                                                   : decode_still(path, cells, picture.get());
    if (!ok) return nullptr;
    // Without a strip, because there is no coverage or there are too many frames, mask_strip stays
    // null and paint draws the cells opaque.
    if (picture->has_mask && picture->frame_count <= STRIP_MAX_FRAMES)
        picture->mask_strip = dib_strip_build(picture->frame_masks, picture->frame_count);
    return picture;
}

// The cell count is part of the key, because the same file cut into another number of cells gives
// another strip.
std::shared_ptr<const ad_picture> ad_picture_cache::get(const char* path, int cells) {
    const std::string key = path ? path : "";
    for (const slot& s : slots_)
        if (s.path == key && s.cells == cells) return s.picture;
    ++decodes_;
    std::shared_ptr<const ad_picture> picture = decode_ad_picture(path, cells);
    const size_t bytes = picture ? picture_bytes(*picture) : 0;
    // Nothing is evicted: the pictures that came first stay. A cell takes 10800 bytes of colour
    // and 3600 of coverage, so four strips of 273 cells fit in the 16 MiB. A failed picture counts
    // 0 bytes and is stored as null, which is what stops it from being tried again.
    if (bytes_ + bytes <= cache_budget_bytes) {
        slots_.push_back(slot{key, cells, picture});
        bytes_ += bytes;
    }
    return picture;
}

int mox_ad_img::load(const ad_entry& entry, app_win*) {
    // A picture that cannot be shown leaves the item empty for its turn; the file stays.
    picture = owner && owner->pictures ? owner->pictures->get(entry.img, entry.frame)
                                       : decode_ad_picture(entry.img, entry.frame);
    current_frame = 0;
    // Returning before ready is set makes setup clear loaded as well.
    if (!picture) return 0;
    ready = 1;
    return 1;
}

int mox_ad_img::tooltip(int x, int y, int* hint_x, int* hint_y, char* out, int* style) {
    return area_tooltip(AD_PICTURE_CELL, x, y, hint_x, hint_y, out, style);
}

int mox_ad_img::click(int x, int y) { return area_click(AD_PICTURE_CELL, x, y); }

int mox_ad_img::animate() {
    // A picture of one frame, or none, never asks for a repaint.
    if (frame_count() <= 1) return 0;
    current_frame = (current_frame + 1) % frame_count();
    return 1;
}

void mox_ad_img::paint(HDC target, HDC reference, const RECT& clip, POINT origin) {
    const RECT cell = moved(AD_PICTURE_CELL, origin);
    if (!ready || !picture || !picture->frames || !meets(cell, clip)) return;
    if (picture->mask_strip) {
        draw_masked(reference, clip, target, picture->frames, picture->mask_strip, current_frame, cell.left, cell.top);
    } else {
        dib_draw_part(picture->frames, target, cell.left, cell.top, AD_CELL_W, AD_CELL_H, current_frame * AD_CELL_W, 0,
                      AD_CELL_W, AD_CELL_H);
    }
}

// The caller owns the item. The kinds must match those ad_entry::validate accepts; null also comes
// back when memory runs out.
mox_ad_one* make_ad_item(const char* kind) {
    if (equals_nocase(kind, "screen")) return new (std::nothrow) mox_ad_screen;
    if (equals_nocase(kind, "text")) return new (std::nothrow) mox_ad_text;
    if (equals_nocase(kind, "texthor")) return new (std::nothrow) mox_ad_texthor;
    if (equals_nocase(kind, "img")) return new (std::nothrow) mox_ad_img;
    return nullptr;
}

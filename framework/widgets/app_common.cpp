/*
 * Loads skin pictures and masks by short name, and uses them to draw and hit-test the background
 * canvas, the credits strip and the sprite. Each load method frees its old images first and sets
 * live last; the drawing and hit-test methods do nothing until then. Positions are kept relative
 * to the owner body and shifted by get_owner_body_rect at each use, so a moved body needs no
 * update here. The shared draw helpers cut the target rectangle against the clip and move the
 * source offset by the same amount.
 */
#include "framework/widgets/app_common.h"

#include "framework/host/app_host.h"
#include "framework/host/resource_paths.h"
#include "framework/windows/app_win.h"
#include "image/codecs/dib_load.h"
#include "image/dib_gdi.h"
#include "image/dib_geometry.h"
#include "image/dib_strip.h"
#include "platform/gdi/win_gdi.h"
#include "platform/utf8_text.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstring>

// Shared helpers of the skinned controls, the background canvas, the credits strip and the
// sprite.

namespace {

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that lie apart or only touch become all zeros, so no caller sees a negative size.
    if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 0, 0};
    return r;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Skin files resolve against the host's trees, in the interface language's folder when asked.
const char* language_of(int with_language) { return with_language ? app_get_host().language() : nullptr; }

void resolve(const char* short_name, int with_language, char* out, size_t size) {
    // Stays empty for a null or empty name; read_with_fallback then gives up without noting a
    // failure.
    out[0] = 0;
    if (!short_name || !short_name[0]) return;
    app_host& host = app_get_host();
    char path[RESOURCE_PATH_SIZE];
    resolve_resource_path(host.install_base(), language_of(with_language), path, short_name, host.stock_base());
    std::strncpy(out, path, size - 1);
    out[size - 1] = 0;
}

} // namespace

void get_owner_body_rect(RECT* out, const app_win_body* owner) {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (owner && owner->parent && owner->live) owner->get_rect(out);
}

namespace {

// A later successful load does not clear this, so it names the latest failure and says nothing
// about the latest load.
char g_skin_failure[512] = {};

// The picture at a path, 24-bit only; null when it cannot be read.
dib* read_skin_picture(const char* path) {
    dib* picture = dib_load_file(path);
    if (picture && !dib_is_24bit(picture)) {
        dib_free(picture);
        return nullptr;
    }
    return picture;
}

// The mask at a path when it covers its picture exactly (a mask that does not would draw
// through the wrong pixels); null otherwise.
dib_strip* read_skin_mask(const char* path, int frames, const dib* picture) {
    dib_strip* mask = dib_strip_load(path, frames);
    if (!mask) return nullptr;
    bool fits = mask->frame_count == frames && mask->x_offset == 0 && mask->y_offset == 0;
    // With 6 frames of width 20 the picture must be 120 wide. Without a picture only the frame
    // count and the offsets are checked.
    if (fits && picture) fits = mask->frame_width * frames == dib_width(picture) && mask->height == dib_height(picture);
    if (!fits) {
        dib_strip_free(mask);
        return nullptr;
    }
    return mask;
}

// Reads a skin file as the user's tree has it, and, when that copy cannot be read, the stock
// tree's copy; a file neither gives is noted for the start-up's message.
template <typename Thing, typename Read>
Thing* read_with_fallback(const char* short_name, int with_language, Read read) {
    char path[512];
    resolve(short_name, with_language, path, sizeof path);
    if (!path[0]) return nullptr;
    Thing* thing = read(path);
    // read also gives null for a picture that is not 24-bit or a mask that does not fit, so those
    // cases go on to the stock copy as well.
    if (thing) return thing;
    char stock[512];
    resolve_stock_resource_path(app_get_host().install_base(), language_of(with_language), stock, short_name,
                                app_get_host().stock_base());
    // When both lookups give the same path, a second read would only repeat the first, so it is
    // skipped.
    if (stock[0] && std::strcmp(stock, path) != 0) thing = read(stock);
    if (!thing) utf8_copy_bounded(g_skin_failure, path, sizeof g_skin_failure);
    return thing;
}

} // namespace

const char* last_skin_failure() { return g_skin_failure; }

dib* load_skin_picture(const char* short_name, int with_language) {
    return read_with_fallback<dib>(short_name, with_language, [](const char* path) { return read_skin_picture(path); });
}

// The mask falls back separately from its picture, so the two can come from different trees; the
// fit check in read_skin_mask keeps mismatched sizes from being paired.
dib_strip* load_skin_mask(const char* short_name, int with_language, int frames, const dib* picture) {
    if (frames < 1 || frames > STRIP_MAX_FRAMES) return nullptr;
    return read_with_fallback<dib_strip>(short_name, with_language,
                                         [&](const char* path) { return read_skin_mask(path, frames, picture); });
}

HBITMAP load_image_hbitmap(const char* short_name, int with_language) {
    dib* picture = load_skin_picture(short_name, with_language);
    if (!picture) return nullptr;
    // The bitmap does not depend on the dib, which is freed at once; the caller has to delete the
    // bitmap.
    HBITMAP bitmap = dib_to_hbitmap(picture);
    dib_free(picture);
    return bitmap;
}

void draw_masked(HDC reference, const RECT& clip, HDC target, const dib* picture, const dib_strip* mask, int frame,
                 int x, int y) {
    if (!reference || !target || !picture || !mask || frame < 0 || frame >= mask->frame_count) return;
    RECT part = intersect(RECT{x, y, x + mask->frame_width, y + mask->height}, clip);
    if (empty(part)) return;
    const int w = part.right - part.left, h = part.bottom - part.top;
    dib* scratch = dib_capture_dc(reference, target, part.left, part.top, w, h);
    if (!scratch) return;
    // For a frame at x = 10 and a clip that starts at 25, part.left - x = 15 skips the first 15
    // columns of the frame, while drawing starts at 0 in scratch, which holds only the visible
    // part.
    dib_strip_draw_part(scratch, 0, 0, picture, mask, frame, part.left - x, part.top - y, w, h);
    dib_draw(scratch, target, part.left, part.top);
    dib_free(scratch);
}

void draw_masked_to_dib(const RECT& clip, dib* target, const dib* picture, const dib_strip* mask, int frame, int x,
                        int y) {
    if (!target || !picture || !mask || frame < 0 || frame >= mask->frame_count) return;
    RECT part = intersect(RECT{x, y, x + mask->frame_width, y + mask->height}, clip);
    if (empty(part)) return;
    // No capture is needed for a dib: the strip is drawn straight into target, at the corner of
    // the visible part instead of (0, 0).
    dib_strip_draw_part(target, part.left, part.top, picture, mask, frame, part.left - x, part.top - y,
                        part.right - part.left, part.bottom - part.top);
}

void draw_bitmap_part(HDC reference, const RECT& clip, HDC target, HBITMAP bitmap, int sx, int sy, int x, int y, int w,
                      int h) {
    if (!reference || !target || !bitmap) return;
    RECT part = intersect(RECT{x, y, x + w, y + h}, clip);
    if (empty(part)) return;
    HDC memory = CreateCompatibleDC(reference);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The source start moves with the cut: with sx = 40, x = 10 and part.left = 25 the copy starts
    // at column 55.
    BitBlt(target, part.left, part.top, part.right - part.left, part.bottom - part.top, memory, sx + part.left - x,
           sy + part.top - y, SRCCOPY);
    // GDI cannot delete a bitmap that is still selected into a DC, so the old one goes back before
    // the DC is deleted and the owner can free its bitmap later.
    SelectObject(memory, old);
    DeleteDC(memory);
}

int mask_hit(const dib_strip* mask, int x, int y) {
    BYTE value = 0;
    return mask && dib_strip_hit(mask, 0, x, y, &value) && value > 20 ? 1 : 0;
}

// app_common_canvas

app_common_canvas::app_common_canvas() = default;
app_common_canvas::~app_common_canvas() { release(); }

void app_common_canvas::init_with_owner(app_win_body* owner_body) {
    release();
    owner = owner_body;
}

// Returns the canvas to its empty state but leaves owner alone, since the body is borrowed and not
// owned.
void app_common_canvas::release() {
    if (bitmap) DeleteObject(bitmap);
    dib_free(picture);
    dib_strip_free(mask);
    // Cleared so that a second release, such as the destructor's, does not free the same images
    // again.
    bitmap = nullptr;
    picture = nullptr;
    mask = nullptr;
    live = 0;
    kind = 0;
    colour = 0xFFFFFF;
    is_dib = 0;
    x = y = width = height = 0;
    rect = RECT{0, 0, 0, 0};
}

int app_common_canvas::load(const char* picture_name, const char* mask_name, int at_x, int at_y) {
    app_win_body* keep = owner;
    // The old images go first, so a failed load leaves an empty canvas and not the earlier
    // picture.
    release();
    owner = keep;
    dib* p = load_skin_picture(picture_name, 0);
    dib_strip* m = p ? load_skin_mask(mask_name, 0, 1, p) : nullptr;
    if (!p || !m) {
        // The mask is loaded only once the picture is there, so on failure p is the only image
        // that can need freeing.
        dib_free(p);
        return 0;
    }
    picture = p;
    mask = m;
    kind = 2;
    is_dib = 1;
    x = at_x;
    y = at_y;
    width = dib_width(p);
    height = dib_height(p);
    rect = RECT{x, y, x + width, y + height};
    live = 1;
    return 1;
}

int app_common_canvas::load_bitmap(int at_x, int at_y, const char* picture_name) {
    app_win_body* keep = owner;
    release();
    owner = keep;
    HBITMAP b = load_image_hbitmap(picture_name, 0);
    BITMAP facts{};
    if (!b || !GetObjectA(b, sizeof facts, &facts)) {
        if (b) DeleteObject(b);
        return 0;
    }
    bitmap = b;
    kind = 2;
    is_dib = 0;
    x = at_x;
    y = at_y;
    width = facts.bmWidth;
    height = facts.bmHeight;
    rect = RECT{x, y, x + width, y + height};
    live = 1;
    return 1;
}

dib* app_common_canvas::swap_image(dib* replacement) {
    if (!live || kind != 2 || !is_dib || !picture || !replacement) return nullptr;
    // The mask, size and rect stay as loaded, so only a picture of the same size can take over.
    // When null is returned the caller still owns the replacement.
    if (dib_width(replacement) != width || dib_height(replacement) != height || !dib_is_24bit(replacement))
        return nullptr;
    dib* old = picture;
    picture = replacement;
    return old;
}

RECT app_common_canvas::placed() const {
    RECT corner;
    get_owner_body_rect(&corner, owner);
    RECT r = rect;
    OffsetRect(&r, corner.left, corner.top);
    return r;
}

int app_common_canvas::hit_test(int px, int py) const {
    if (!live) return 0;
    RECT r = placed();
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) return 0;
    if (kind == 2 && is_dib) return mask_hit(mask, px - r.left, py - r.top);
    return 1;
}

void app_common_canvas::draw(HDC reference, const RECT& clip, HDC target) const {
    if (!live || !target) return;
    RECT r = placed();
    if (kind == 1) {
        RECT part = intersect(r, clip);
        if (empty(part)) return;
        HBRUSH brush = CreateSolidBrush(colour);
        if (!brush) return;
        FillRect(target, &part, brush);
        DeleteObject(brush);
    } else if (kind == 2) {
        if (is_dib) {
            draw_masked(reference, clip, target, picture, mask, 0, r.left, r.top);
        } else {
            draw_bitmap_part(reference, clip, target, bitmap, 0, 0, r.left, r.top, width, height);
        }
    }
}

void app_common_canvas::draw_to_dib(const RECT& clip, dib* target) const {
    if (!live || !target) return;
    RECT r = placed();
    RECT part = intersect(r, clip);
    if (empty(part)) return;
    if (kind == 1) {
        dib_fill(target, colour, &part);
    } else if (kind == 2) {
        if (is_dib) {
            // Gets the whole clip, not part, because it does its own cutting from the picture's
            // corner.
            draw_masked_to_dib(clip, target, picture, mask, 0, r.left, r.top);
        } else {
            dib_paste_from_hbitmap(bitmap, part.left - r.left, part.top - r.top, part.right - part.left,
                                   part.bottom - part.top, target, part.left, part.top);
        }
    }
}

// app_common_canvas_loop

app_common_canvas_loop::app_common_canvas_loop() = default;
app_common_canvas_loop::~app_common_canvas_loop() { release(); }

// step and owner keep their values across a reload, while offset goes back to the top of the
// strip.
void app_common_canvas_loop::release() {
    dib_free(picture);
    dib_strip_free(mask);
    picture = nullptr;
    mask = nullptr;
    live = 0;
    strip_w = strip_h = 0;
    offset = 0;
    scrolling = 0;
}

int app_common_canvas_loop::load() {
    release();
    dib* p = load_skin_picture("Rdlg\\about\\credit.jpg", 1);
    dib_strip* m = p ? load_skin_mask("Rdlg\\about\\credita.bmp", 1, 1, p) : nullptr;
    if (!p || !m) {
        dib_free(p);
        return 0;
    }
    picture = p;
    mask = m;
    strip_w = dib_width(p);
    strip_h = dib_height(p);
    // A strip of up to 100 rows fits the view and stands still; from 101 rows on it scrolls, so
    // draw can fill the view with at most two pieces.
    scrolling = strip_h > view_h ? 1 : 0;
    offset = 0;
    live = 1;
    return 1;
}

void app_common_canvas_loop::get_rect(RECT* out) const {
    if (!out) return;
    RECT corner;
    // Without a live owner the corner is (0, 0) and the view runs from (12, 110) to (408, 210).
    get_owner_body_rect(&corner, owner);
    *out = RECT{view_x + corner.left, view_y + corner.top, view_x + view_w + corner.left, view_y + view_h + corner.top};
}

void app_common_canvas_loop::draw(HDC reference, const RECT& clip, HDC target) const {
    if (!live || !target || !reference) return;
    RECT view;
    get_rect(&view);
    if (empty(intersect(view, clip))) return;
    // Centres the strip: one that is 300 wide starts (396 - 300) / 2 = 48 to the right of the
    // view's left edge.
    const int left = view.left + (view_w - strip_w) / 2;
    const int width = std::min(strip_w, static_cast<int32_t>(view_w));
    if (!scrolling) {
        dib_strip_draw_dc(left, view.top, target, reference, width, strip_h, picture, mask, 0);
        return;
    }
    // offset is a public field, so it is clamped to keep the first row inside the strip.
    const int first = std::clamp(offset, 0, strip_h - 1);
    const int rest = strip_h - first;
    if (rest >= view_h) {
        dib_strip_draw_dc(left, view.top, target, reference, width, view_h, picture, mask, first);
    } else {
        // Wraps around: with 250 rows and offset 200, rest is 50, so rows 200 to 249 fill the
        // upper half of the view and rows 0 to 49 follow below. With offset 150, rest is 100 and
        // the single call above is enough.
        dib_strip_draw_dc(left, view.top, target, reference, width, rest, picture, mask, first);
        dib_strip_draw_dc(left, view.top + rest, target, reference, width, view_h - rest, picture, mask, 0);
    }
}

// app_common_moveobj

app_common_moveobj::app_common_moveobj() = default;
app_common_moveobj::~app_common_moveobj() { release(); }

void app_common_moveobj::release() {
    dib_free(picture);
    dib_free(copy);
    dib_strip_free(mask);
    picture = copy = nullptr;
    mask = nullptr;
    live = 0;
    frame_w = frame_h = frames = 0;
}

int app_common_moveobj::load(const char* picture_name, const char* mask_name, int frame_count) {
    release();
    // Has to come before the modulo below, which would divide by zero for a count of 0.
    if (frame_count < 1 || frame_count > STRIP_MAX_FRAMES) return 0;
    dib* p = load_skin_picture(picture_name, 0);
    // A width that does not divide evenly, such as 125 for 6 frames, skips the mask load and ends
    // in the failure branch; last_skin_failure is not updated for it.
    dib_strip* m = p && dib_width(p) % frame_count == 0 ? load_skin_mask(mask_name, 0, frame_count, p) : nullptr;
    if (!p || !m) {
        dib_free(p);
        return 0;
    }
    picture = p;
    mask = m;
    frames = frame_count;
    frame_w = dib_width(p) / frame_count;
    frame_h = dib_height(p);
    live = 1;
    return 1;
}

void app_common_moveobj::keep_copy() {
    if (!picture) return;
    // Replaces the copy of an earlier call; the sprite owns the copy and release frees it.
    dib_free(copy);
    copy = dib_clone(picture);
}

void app_common_moveobj::get_rect(POINT placement, RECT* out) const {
    if (!out) return;
    RECT corner;
    get_owner_body_rect(&corner, owner);
    const int left = placement.x + corner.left, top = placement.y + corner.top;
    *out = RECT{left, top, left + frame_w, top + frame_h};
}

int app_common_moveobj::hit_test(POINT point, POINT placement) const {
    if (!live) return 0;
    RECT r;
    get_rect(placement, &r);
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) return 0;
    // mask_hit looks at frame 0, so the shape that can be hit stays the same whichever frame is
    // shown.
    return mask_hit(mask, point.x - r.left, point.y - r.top);
}

void app_common_moveobj::draw(HDC reference, const RECT& clip, HDC target, POINT placement, int which) const {
    if (!live || which < 0 || which >= frames) return;
    RECT r;
    get_rect(placement, &r);
    draw_masked(reference, clip, target, picture, mask, which, r.left, r.top);
}

void app_common_moveobj::draw_to_dib(const RECT& clip, POINT placement, dib* target) const {
    if (!live) return;
    RECT r;
    get_rect(placement, &r);
    // Draws frame 0, whereas draw lets the caller choose the frame.
    draw_masked_to_dib(clip, target, picture, mask, 0, r.left, r.top);
}

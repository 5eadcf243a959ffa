// The view: point and rectangle mappings, zoom, scroll, rotation, fit and hit test.
#include "document/view/mox_file_canvas.h"

#include "document/document_shell.h"
#include "framework/system/app_system.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The single-precision value just below pi, used in every degree-to-radian conversion here.
constexpr float view_pi = 3.1415925f;
// Beyond this a mapped coordinate cannot name a pixel of any picture; saturating there keeps
// every conversion to an integer defined.
constexpr float coordinate_limit = 1.0e9f;
// Zoom steps applied by one gesture at most: enough to cross the whole zoom range.
constexpr int max_gesture_steps = VIEW_ZOOM_MAX - VIEW_ZOOM_MIN;

// Edges are half-open: 0..10 and 10..20 do not meet, and an empty rectangle meets nothing.
bool rects_meet(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Takes 64 bits so that callers can add two LONGs without overflow before the result is saturated.
LONG clamp_long(int64_t v) {
    return LONG(std::clamp<int64_t>(v, -int64_t(coordinate_limit), int64_t(coordinate_limit)));
}

// 0 and -1 are not zoom values and read as one to one; 0 would also make the mappings divide by
// zero. Others are clamped: 100 gives 64, -300 gives -256.
int bounded_zoom(int zoom) {
    if (zoom == 0 || zoom == -1) return 1;
    return std::clamp(zoom, VIEW_ZOOM_MIN, VIEW_ZOOM_MAX);
}

} // namespace

RECT canvas_area_rect() {
    RECT area{0, 0, 0, 0};
    if (g_document_shell.desktop_rect && g_document_shell.desktop_rect(&area) && area.right >= area.left &&
        area.bottom >= area.top)
        return area;
    // A failed callback may have written part of the area, so a fresh empty rectangle is returned
    // instead of it.
    return RECT{0, 0, 0, 0};
}

void canvas_area_from_screen(LONG* x, LONG* y) {
    const RECT area = canvas_area_rect();
    if (x) *x = clamp_long(int64_t(*x) - area.left);
    if (y) *y = clamp_long(int64_t(*y) - area.top);
}

void canvas_area_to_screen(LONG* x, LONG* y) {
    const RECT area = canvas_area_rect();
    if (x) *x = clamp_long(int64_t(*x) + area.left);
    if (y) *y = clamp_long(int64_t(*y) + area.top);
}

dib* desktop_back_buffer() {
    return g_document_shell.desktop_back_buffer ? g_document_shell.desktop_back_buffer() : nullptr;
}

mox_file_canvas::~mox_file_canvas() { clear(); }

// Unlike set_document this also drops the window, so the view stays unusable until both a window
// and a document size are set again.
void mox_file_canvas::clear() {
    dib_free(composite);
    composite = nullptr;
    valid = 0;
    window = nullptr;
    width = height = 0;
    scroll_x = scroll_y = 0;
    zoom = 1;
    rotation_degrees = 0;
}

void mox_file_canvas::set_document(LONG document_width, LONG document_height) {
    dib_free(composite);
    composite = nullptr;
    scroll_x = scroll_y = 0;
    zoom = 1;
    rotation_degrees = 0;
    valid = 0;
    width = document_width;
    height = document_height;
    if (!dib_size_allowed(width, height, 24)) return;
    composite = dib_create(width, height, true, 0);
    if (!composite) return;
    // Must be set before fit_to_view, which stops early on a view that is not usable.
    valid = 1;
    fit_to_view();
}

// ---- mappings -------------------------------------------------------------------------------

void mox_file_canvas::rotate_about_centre(float* x, float* y, int degrees) const {
    // Works in polar form about the centre. Document y grows downwards, so dy is negated going in
    // and the sine is subtracted coming out, which makes positive degrees counter-clockwise. In a
    // 100 x 100 document, (100, 50) turned by 90 degrees lands on (50, 0). Zero degrees returns
    // early and leaves the point exact.
    if (degrees == 0 || !x || !y) return;
    const double cx = double(width) / 2.0, cy = double(height) / 2.0;
    const double dx = double(*x) - cx, dy = double(*y) - cy;
    const double rho = std::sqrt(dx * dx + dy * dy);
    const double theta = double(vector_angle(float(dx), float(-dy))) + double(degrees) * double(view_pi) / 180.0;
    *x = float(cx + rho * std::cos(theta));
    *y = float(cy - rho * std::sin(theta));
}

// Towards the view the order is rotate, scroll, zoom. Scroll is added after the rotation, so it
// moves along the screen axes however the document is turned. With zoom 2, scroll 10 and no
// rotation, document 5 becomes (5 + 10) * 2 = 30. Both pointers must be valid; the callers check
// them.
void mox_file_canvas::map_point(float* x, float* y, bool to_view) const {
    if (to_view) {
        rotate_about_centre(x, y, rotation_degrees);
        *x += float(scroll_x);
        *y += float(scroll_y);
        if (zoom >= 1) {
            *x *= float(zoom);
            *y *= float(zoom);
        } else {
            *x /= float(-zoom);
            *y /= float(-zoom);
        }
        return;
    }
    // The inverse has to undo the steps in reverse order: 30 / 2 - 10 = 5.
    if (zoom >= 1) {
        *x /= float(zoom);
        *y /= float(zoom);
    } else {
        *x *= float(-zoom);
        *y *= float(-zoom);
    }
    *x -= float(scroll_x);
    *y -= float(scroll_y);
    rotate_about_centre(x, y, -rotation_degrees);
}

void mox_file_canvas::doc_to_view(LONG* x, LONG* y) const {
    if (!x || !y) return;
    float fx = float(*x), fy = float(*y);
    map_point(&fx, &fy, true);
    *x = view_nearest(fx);
    *y = view_nearest(fy);
}

// Rounding makes the round trip inexact on a shrunk view: at zoom -4 with scroll 0, document 5
// maps to view 1, which maps back to 4.
void mox_file_canvas::view_to_doc(LONG* x, LONG* y) const {
    if (!x || !y) return;
    float fx = float(*x), fy = float(*y);
    map_point(&fx, &fy, false);
    *x = view_nearest(fx);
    *y = view_nearest(fy);
}

namespace {

// A rotation changes which corner is the extreme one: at 90 degrees the top-left corner of a
// square document becomes its bottom-left. So all four are mapped, and the smallest and largest
// coordinates are taken afterwards.
template <typename Map> void map_rect(RECT* rect, Map map) {
    if (!rect) return;
    LONG xs[4] = {rect->left, rect->right, rect->right, rect->left};
    LONG ys[4] = {rect->top, rect->top, rect->bottom, rect->bottom};
    for (int i = 0; i < 4; i++) map(&xs[i], &ys[i]);
    rect->left = *std::min_element(xs, xs + 4);
    rect->right = *std::max_element(xs, xs + 4);
    rect->top = *std::min_element(ys, ys + 4);
    rect->bottom = *std::max_element(ys, ys + 4);
}

} // namespace

void mox_file_canvas::doc_rect_to_view(RECT* rect) const {
    map_rect(rect, [this](LONG* x, LONG* y) { doc_to_view(x, y); });
}

void mox_file_canvas::view_rect_to_doc(RECT* rect) const {
    map_rect(rect, [this](LONG* x, LONG* y) { view_to_doc(x, y); });
}

float mox_file_canvas::doc_length_to_view(float length) const {
    return zoom >= 1 ? length * float(zoom) : length / float(-zoom);
}

float mox_file_canvas::view_length_to_doc(float length) const {
    return zoom >= 1 ? length / float(zoom) : length * float(-zoom);
}

RECT mox_file_canvas::document_on_view() const {
    RECT r{0, 0, width, height};
    doc_rect_to_view(&r);
    return r;
}

// ---- scrolling ------------------------------------------------------------------------------

// A scroll value is allowed when the document would still cross the area inside the margins
// and reach past both of its margins on that axis.
int mox_file_canvas::scroll_allowed(bool horizontal, LONG value) {
    if (!usable()) return 0;
    const RECT area = canvas_area_rect();
    // The margin rectangle is in view coordinates. An area narrower than two margins turns it
    // inside out, rects_meet then fails and every scroll is refused.
    const RECT margin{VIEW_MARGIN, VIEW_MARGIN, area.right - area.left - VIEW_MARGIN,
                      area.bottom - area.top - VIEW_MARGIN};
    LONG& axis = horizontal ? scroll_x : scroll_y;
    const LONG saved = axis;
    // The candidate is put into the field for a moment because document_on_view reads the scroll
    // from there; it must be restored before any return.
    axis = value;
    const RECT b = document_on_view();
    axis = saved;
    if (!rects_meet(b, margin)) return 0;
    // In an area 1000 wide the document must start at or before 160 and end beyond 840, so an
    // unrotated document 500 wide at zoom 1 can never be panned sideways.
    return (horizontal ? b.left <= margin.left && b.right > margin.right
                       : b.top <= margin.top && b.bottom > margin.bottom)
               ? 1
               : 0;
}

int mox_file_canvas::scroll_x_allowed(LONG value) { return scroll_allowed(true, value); }
int mox_file_canvas::scroll_y_allowed(LONG value) { return scroll_allowed(false, value); }

// Returns 0 only when the document starts left of the area and reaches its right edge. In an area
// 800 wide, -1 to 800 is left alone, while 0 to 900 is centred.
int mox_file_canvas::needs_centre_x() const {
    const RECT area = canvas_area_rect();
    const RECT b = document_on_view();
    return b.left < 0 && b.right >= area.right - area.left ? 0 : 1;
}

int mox_file_canvas::needs_centre_y() const {
    const RECT area = canvas_area_rect();
    const RECT b = document_on_view();
    return b.top < 0 && b.bottom >= area.bottom - area.top ? 0 : 1;
}

void mox_file_canvas::clamp_scroll() {
    if (!usable()) return;
    // A refused scroll falls back to 0, which puts the left edge of an unrotated document at 0 and
    // so leads to centring below. The x axis is settled first because the test for y also checks
    // that the document meets the margin rectangle horizontally.
    if (!scroll_x_allowed(scroll_x)) scroll_x = 0;
    if (!scroll_y_allowed(scroll_y)) scroll_y = 0;
    const RECT area = canvas_area_rect();
    const float half_w = float(area.right - area.left) / 2.0f, half_h = float(area.bottom - area.top) / 2.0f;
    // Solves (width / 2 + scroll) * zoom = half the area; the rotation plays no part because it
    // leaves the centre in place. Area 800, width 300 and zoom 2 give 400 / 2 - 150 = 50, so the
    // document spans 100 to 700.
    if (needs_centre_x())
        scroll_x = view_nearest(zoom >= 1 ? half_w / float(zoom) - float(width) / 2.0f
                                          : half_w * float(-zoom) - float(width) / 2.0f);
    if (needs_centre_y())
        scroll_y = view_nearest(zoom >= 1 ? half_h / float(zoom) - float(height) / 2.0f
                                          : half_h * float(-zoom) - float(height) / 2.0f);
}

void mox_file_canvas::fit_to_view() {
    scroll_x = scroll_y = 0;
    zoom = 1;
    rotation_degrees = 0;
    if (!usable()) return;
    const RECT area = canvas_area_rect();
    // An empty area (a minimised window) counts as one pixel, so the ratio stays finite.
    const float aw = float(std::max<LONG>(1, area.right - area.left));
    const float ah = float(std::max<LONG>(1, area.bottom - area.top));
    const float ratio_w = float(width) / aw, ratio_h = float(height) / ah;
    const float ratio = ratio_w > ratio_h ? ratio_w : ratio_h;
    // Only shrinks, never enlarges. A ratio of 2.5 gives zoom -3, and so does exactly 2.0. The
    // result starts at -2, so the unused value -1 cannot arise, and the comparison is made in
    // float so that a huge ratio is never converted to an integer.
    if (ratio > 1.0f) {
        const float shrink = std::floor(ratio) + 1.0f;
        zoom = shrink >= float(-VIEW_ZOOM_MIN) ? VIEW_ZOOM_MIN : -LONG(shrink);
    }
    // Runs after the zoom is chosen, since centring depends on it.
    clamp_scroll();
    // Operations that set the zoom send this as well as NOTIFY_VIEW; plain scrolls and turns send
    // NOTIFY_VIEW alone.
    doc_notify(NOTIFY_DOC_INFO);
    doc_notify(NOTIFY_VIEW);
}

int mox_file_canvas::scroll_by(LONG base_x, LONG base_y, LONG* dx, LONG* dy) {
    if (!usable() || !dx || !dy) return 0;
    // The delta is added to the base, not to the current scroll, so rounding does not build up
    // over a drag. At zoom 4 a delta of 10 view pixels becomes 2.5 and rounds to 3 document
    // pixels.
    const LONG ddx = view_nearest(view_length_to_doc(float(*dx)));
    const LONG ddy = view_nearest(view_length_to_doc(float(*dy)));
    const LONG nx = clamp_long(int64_t(base_x) + ddx), ny = clamp_long(int64_t(base_y) + ddy);
    if (nx == scroll_x && ny == scroll_y) return 0;
    int accepted = 0;
    // The axes are judged separately, so a drag can slide along one while the other is blocked.
    // The y test already sees the new scroll_x.
    if (scroll_x_allowed(nx)) {
        scroll_x = nx;
        accepted = 1;
    } else {
        *dx = 0;
    }
    if (scroll_y_allowed(ny)) {
        scroll_y = ny;
        accepted = 1;
    } else {
        *dy = 0;
    }
    doc_notify(NOTIFY_VIEW);
    return accepted;
}

int mox_file_canvas::scroll_key(int virtual_key) {
    if (!usable()) return 0;
    const bool horizontal = virtual_key == VK_LEFT || virtual_key == VK_RIGHT;
    int sign;
    switch (virtual_key) {
    case VK_LEFT:
    // Left and up raise the scroll, which moves the document right or down and brings its left or
    // top part into view.
    case VK_UP: sign = 1; break;
    case VK_RIGHT:
    case VK_DOWN: sign = -1; break;
    default: return 0;
    }
    LONG* axis = horizontal ? &scroll_x : &scroll_y;
    // Tries the longest step first and shortens it, so a press near the limit still moves by
    // whatever remains.
    for (int n = 10; n >= 1; n--) {
        const LONG candidate = clamp_long(int64_t(*axis) + sign * n);
        if (horizontal ? scroll_x_allowed(candidate) : scroll_y_allowed(candidate)) {
            *axis = candidate;
            doc_notify(NOTIFY_VIEW);
            return 1;
        }
    }
    return 0;
}

// ---- rotation and zoom ----------------------------------------------------------------------

int mox_file_canvas::set_rotation(int degrees) {
    if (!usable()) return 0;
    const int64_t d = degrees;
    // Brings any angle into 0..359, negative ones included: -1 gives 359, -360 gives 0 and -361
    // gives 359. The 64-bit copy keeps the negation defined for the smallest int.
    const int normalised = int(d >= 0 ? d % 360 : 359 - ((-d - 1) % 360));
    if (normalised == rotation_degrees) return 0;
    rotation_degrees = normalised;
    // Turning changes the document's box on the view, so a scroll that was allowed before may no
    // longer be.
    clamp_scroll();
    doc_notify(NOTIFY_VIEW);
    return 1;
}

int mox_file_canvas::rotate_by(int delta) {
    if (!usable()) return 0;
    // The sum may be negative, which set_rotation handles: 10 - 30 = -20 becomes 340.
    return set_rotation(int((int64_t(rotation_degrees) + delta) % 360));
}

int mox_file_canvas::rotation() const { return usable() ? rotation_degrees : 0; }

int mox_file_canvas::is_rotated() const { return rotation() != 0 ? 1 : 0; }

int mox_file_canvas::zoom_in_step(int value) {
    value = bounded_zoom(value);
    if (value >= VIEW_ZOOM_MAX) return VIEW_ZOOM_MAX;
    // The scale runs -3, -2, 1, 2, so a step up from -2 jumps over -1 and 0; zoom_out_step makes
    // the same jump the other way.
    return value + 1 == -1 ? 1 : value + 1;
}

int mox_file_canvas::zoom_out_step(int value) {
    value = bounded_zoom(value);
    if (value <= VIEW_ZOOM_MIN) return VIEW_ZOOM_MIN;
    return value == 1 ? -2 : value - 1;
}

namespace {

// The scroll that puts the (unrounded) rotated document point r under view point a.
LONG anchor_scroll(LONG view, float rotated, LONG zoom) {
    // Solves (rotated + scroll) * zoom = view for the scroll. View 200, rotated point 30 and zoom
    // 4 give 200 / 4 - 30 = 20, and (30 + 20) * 4 is 200 again.
    return view_nearest(zoom >= 1 ? float(view) / float(zoom) - rotated : float(view) * float(-zoom) - rotated);
}

} // namespace

void mox_file_canvas::zoom_step_at(LONG screen_x, LONG screen_y, bool zoom_in) {
    if (!usable()) return;
    LONG ax = screen_x, ay = screen_y;
    canvas_area_from_screen(&ax, &ay);
    LONG dx = ax, dy = ay;
    // Must come before the zoom changes, since it finds the document point now under the pointer.
    // ax and ay keep the view point for the new scroll.
    view_to_doc(&dx, &dy);
    zoom = zoom_in ? zoom_in_step(zoom) : zoom_out_step(zoom);
    float rx = float(dx), ry = float(dy);
    rotate_about_centre(&rx, &ry, rotation_degrees);
    scroll_x = anchor_scroll(ax, rx, zoom);
    scroll_y = anchor_scroll(ay, ry, zoom);
    // Centring and the margins win over the anchor, so the point can drift from the pointer when
    // the document does not fill the area.
    clamp_scroll();
    doc_notify(NOTIFY_DOC_INFO);
    doc_notify(NOTIFY_VIEW);
}

void mox_file_canvas::zoom_at(LONG screen_x, LONG screen_y, int start_zoom, float factor) {
    if (!usable()) return;
    LONG ax = screen_x, ay = screen_y;
    canvas_area_from_screen(&ax, &ay);
    LONG dx = ax, dy = ay;
    // Uses the zoom still in force on the screen; the next line then goes back to start_zoom, so
    // the factor counts from there and not from the last update.
    view_to_doc(&dx, &dy);
    zoom = bounded_zoom(start_zoom);
    // The self-comparison rejects a factor that is not a number. A factor within 0.01 of 1 takes
    // no steps but still leaves the zoom at start_zoom.
    if (factor == factor && std::fabs(factor - 1.0f) > 0.01f) {
        if (factor > 1.0f) {
            // The factor counts steps on the zoom scale and does not multiply: 3.0 from zoom 1
            // gives 4, and 1.2 gives one step.
            const LONG steps = std::min<LONG>(view_nearest(factor), max_gesture_steps);
            for (LONG i = 0; i < steps; i++) zoom = zoom_in_step(zoom);
        } else if (factor > 0.0f) {
            // The reciprocal gives the steps outwards: 0.5 takes two, from 1 through -2 to -3.
            // Zero and negative factors take none.
            const LONG steps = std::min<LONG>(view_nearest(1.0f / factor), max_gesture_steps);
            for (LONG i = 0; i < steps; i++) zoom = zoom_out_step(zoom);
        }
    }
    float rx = float(dx), ry = float(dy);
    rotate_about_centre(&rx, &ry, rotation_degrees);
    scroll_x = anchor_scroll(ax, rx, zoom);
    scroll_y = anchor_scroll(ay, ry, zoom);
    clamp_scroll();
    doc_notify(NOTIFY_DOC_INFO);
    doc_notify(NOTIFY_VIEW);
}

int mox_file_canvas::show_rect(const RECT* document_rect) {
    if (!usable()) return 0;
    const RECT whole{0, 0, width, height};
    RECT r = document_rect ? *document_rect : whole;
    // A missing rectangle, or one wholly off the document, stands for the whole document;
    // otherwise it is cut to the document.
    if (!rects_meet(r, whole))
        r = whole;
    else
        r = RECT{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
    int result = 0;
    // Must precede the mapping below, so that the rectangle is measured on the unrotated view.
    if (rotation_degrees != 0) {
        rotation_degrees = 0;
        result = 1;
    }
    RECT v = r;
    doc_rect_to_view(&v);
    const RECT area = canvas_area_rect();
    // A rectangle that sticks out of the area at all makes the whole document fit, rather than
    // scrolling to the rectangle.
    if (v.left < 0 || v.top < 0 || v.right > area.right - area.left || v.bottom > area.bottom - area.top) {
        fit_to_view();
        return 1;
    }
    clamp_scroll();
    doc_notify(NOTIFY_VIEW);
    return result;
}

int mox_file_canvas::hit_test(LONG screen_x, LONG screen_y) const {
    if (!usable()) return 0;
    const RECT area = canvas_area_rect();
    // Tested first because a point outside the area could still map onto a part of the document
    // that is panned out of sight.
    if (screen_x < area.left || screen_x >= area.right || screen_y < area.top || screen_y >= area.bottom) return 0;
    LONG x = screen_x - area.left, y = screen_y - area.top;
    view_to_doc(&x, &y);
    return x >= 0 && x < width && y >= 0 && y < height ? 1 : 0;
}

void mox_file_canvas::inflate_rect_by_zoom(RECT* rect) const {
    if (!rect || (zoom == 1 && rotation_degrees == 0)) return;
    // The margin is in document pixels. At zoom -4 one view pixel stands for 4 x 4 of them, so
    // {10, 10, 20, 20} grows to {6, 6, 24, 24}.
    const LONG n = zoom < 0 ? -zoom : 1;
    rect->left = clamp_long(int64_t(rect->left) - n);
    rect->top = clamp_long(int64_t(rect->top) - n);
    rect->right = clamp_long(int64_t(rect->right) + n);
    rect->bottom = clamp_long(int64_t(rect->bottom) + n);
}

void mox_file_canvas::invalidate_canvas_rect(HWND target, const RECT* rect) const {
    if (!target) return;
    if (!rect) {
        InvalidateRect(target, nullptr, FALSE);
        return;
    }
    RECT r = *rect;
    if (valid && (zoom != 1 || rotation_degrees != 0)) {
        // Here the margin is in view pixels, so it grows with magnification: a document pixel
        // covers 8 of them at zoom 8, while a shrunk or merely rotated view needs one.
        const LONG n = zoom > 1 ? zoom : 1;
        r = RECT{clamp_long(int64_t(r.left) - n), clamp_long(int64_t(r.top) - n), clamp_long(int64_t(r.right) + n),
                 clamp_long(int64_t(r.bottom) + n)};
    }
    InvalidateRect(target, &r, FALSE);
}

// ---- resampling between view and document ---------------------------------------------------

namespace {

// The caller owns the returned picture. On failure x and y keep their values.
dib* resample(const mox_file_canvas& view, LONG* x, LONG* y, const dib* picture, bool from_view) {
    if (!view.usable() || !picture || !x || !y) return nullptr;
    const int bits = dib_bits_per_pixel(picture);
    if (bits != 24 && bits != 8) return nullptr;
    // Without zoom or rotation the mapping is a pure shift, so a copy of the pixels and a moved
    // position are enough.
    if (view.zoom == 1 && view.rotation_degrees == 0) {
        dib* copy = dib_clone(picture);
        if (!copy) return nullptr;
        if (from_view)
            view.view_to_doc(x, y);
        else
            view.doc_to_view(x, y);
        return copy;
    }
    const LONG pw = dib_width(picture), ph = dib_height(picture);
    // The picture's box is mapped to the target space to size the result. A 100 x 40 picture at
    // view (200, 100), with zoom 2 and scroll 0, gives a 50 x 20 result at (100, 50).
    RECT b{*x, *y, clamp_long(int64_t(*x) + pw), clamp_long(int64_t(*y) + ph)};
    if (from_view)
        view.view_rect_to_doc(&b);
    else
        view.doc_rect_to_view(&b);
    const int64_t bw = int64_t(b.right) - b.left, bh = int64_t(b.bottom) - b.top;
    if (bw <= 0 || bh <= 0 || bw > DIB_MAX_SIDE || bh > DIB_MAX_SIDE || !dib_size_allowed(LONG(bw), LONG(bh), bits))
        return nullptr;
    const bool colour = bits == 24;
    // Pixels that no source pixel reaches, such as the corners around a turned picture, keep this
    // fill: white in colour, 0 in 8-bit.
    dib* out = dib_create(int(bw), int(bh), colour, colour ? 0xFFFFFF : 0);
    if (!out) return nullptr;
    const int bytes = colour ? 3 : 1;
    // Walks the result and maps each pixel back to its source, the opposite way to the box above,
    // so enlarging or turning leaves no holes.
    for (LONG j = 0; j < LONG(bh); j++) {
        for (LONG i = 0; i < LONG(bw); i++) {
            LONG px = b.left + i, py = b.top + j;
            if (from_view)
                view.doc_to_view(&px, &py);
            else
                view.view_to_doc(&px, &py);
            // x and y must still hold the source position here, which is why they are updated only
            // after the loops.
            px -= *x;
            py -= *y;
            if (px < 0 || py < 0 || px >= pw || py >= ph) continue;
            std::memcpy(dib_pixel_ptr(out, i, j), dib_pixel_ptr(picture, px, py), size_t(bytes));
        }
    }
    *x = b.left;
    *y = b.top;
    return out;
}

} // namespace

dib* mox_file_canvas::dib_from_view(LONG* x, LONG* y, const dib* picture) const {
    return resample(*this, x, y, picture, true);
}

dib* mox_file_canvas::dib_to_view(LONG* x, LONG* y, const dib* picture) const {
    return resample(*this, x, y, picture, false);
}

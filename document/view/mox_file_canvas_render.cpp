// Rendering the document through the view into the desktop's back buffer: the repaint
// rectangle in view and document space, the five nearest-pixel copy paths, the background
// around the document and its one-pixel frame. Nothing is allocated while rendering.
#include "document/view/mox_file_canvas.h"

#include "document/document_shell.h"
#include "framework/system/app_system.h"
#include "image/dib_geometry.h"
#include "image/drawing/dib_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr float view_pi = 3.1415925f;

typedef float f32x4 __attribute__((vector_size(16)));
typedef int32_t i32x4 __attribute__((vector_size(16)));
typedef uint32_t u32x4 __attribute__((vector_size(16)));

bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (rect_empty(r)) r = RECT{0, 0, 0, 0};
    return r;
}

void copy_pixel(BYTE* d, const BYTE* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Rows of a 24-bit picture addressed from the top.
struct rows24 {
    BYTE* bits;
    int64_t stride;
    LONG width, height;
    explicit rows24(dib* d)
        : bits(dib_bits(d)), stride(int64_t(dib_row_stride(d))), width(dib_width(d)), height(dib_height(d)) {}
    BYTE* row(LONG y) const { return bits + (int64_t(height) - 1 - y) * stride; }
    bool contains(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

} // namespace

int mox_file_canvas::clip_update_rect(const RECT* screen_rect, RECT* view_rect, RECT* document_rect) const {
    if (!usable() || !view_rect || !document_rect) return 0;
    const RECT area = canvas_area_rect();
    RECT v = screen_rect ? *screen_rect : area;
    v = RECT{v.left - area.left, v.top - area.top, v.right - area.left, v.bottom - area.top};
    v = intersect(v, RECT{0, 0, area.right - area.left, area.bottom - area.top});
    if (rect_empty(v)) return 0;
    RECT d = v;
    view_rect_to_doc(&d);
    *view_rect = v;
    *document_rect = d;
    return 1;
}

int mox_file_canvas::leaves_area_uncovered() const {
    const RECT area = canvas_area_rect();
    const LONG aw = area.right - area.left, ah = area.bottom - area.top;
    const LONG xs[4] = {0, aw, aw, 0}, ys[4] = {0, 0, ah, ah};
    for (int i = 0; i < 4; i++) {
        LONG x = xs[i], y = ys[i];
        view_to_doc(&x, &y);
        if (x < 0 || y < 0 || x >= width || y >= height) return 1;
    }
    return 0;
}

int mox_file_canvas::render(const RECT* screen_rect) {
    RECT v, d;
    if (!clip_update_rect(screen_rect, &v, &d)) return 0;
    dib* back = desktop_back_buffer();
    if (!dib_is_24bit(back) || !dib_is_24bit(composite)) return 0;
    const bool uncovered = leaves_area_uncovered() != 0;
    if (uncovered && g_document_shell.desktop_fill_area) g_document_shell.desktop_fill_area(&v);
    RECT whole{0, 0, width, height};
    RECT s = intersect(v, document_on_view());
    if (rotation_degrees != 0) {
        // The box of the mapped corners can fall one pixel short of the pixels that show the
        // document (at 180 degrees the column of document x = 0 lies on its exclusive right
        // edge); pixels that map outside the document are skipped, so one more on every side
        // costs nothing and loses no edge of the picture.
        const RECT b = document_on_view();
        s = intersect(v, RECT{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1});
        if (!rect_empty(s)) {
            if (zoom == 1)
                render_rotated(&s);
            else
                render_rotated_zoomed(&s);
        }
    } else if (zoom == 1) {
        dib_blit(back, d.left + scroll_x, d.top + scroll_y, d.right - d.left, d.bottom - d.top, composite, d.left,
                 d.top, d.right - d.left, d.bottom - d.top, false);
    } else if (zoom <= -2) {
        RECT cells = intersect(d, whole);
        if (!rect_empty(cells)) {
            align_doc_rect_to_cells(&cells);
            render_shrunk(&cells);
        }
    } else {
        RECT aligned = v;
        align_view_rect_to_cells(&aligned);
        view_rect_to_doc(&aligned);
        render_magnified(&aligned);
    }
    if (uncovered) draw_document_frame(&v);
    return 1;
}

void mox_file_canvas::align_view_rect_to_cells(RECT* rect) const {
    if (!rect || zoom < 2) return;
    const LONG z = zoom;
    if (rect->left % z != 0) rect->left = z * (rect->left / z - 1);
    if (rect->top % z != 0) rect->top = z * (rect->top / z - 1);
    if (rect->right % z != 0) rect->right = z * (rect->right / z + 1);
    if (rect->bottom % z != 0) rect->bottom = z * (rect->bottom / z + 1);
}

void mox_file_canvas::align_doc_rect_to_cells(RECT* rect) const {
    if (!rect || zoom > -2) return;
    const LONG f = -zoom;
    auto low = [f](LONG edge, LONG scroll) {
        const LONG shifted = edge + scroll;
        return shifted % f != 0 ? (shifted / f - 1) * f - scroll : edge;
    };
    auto high = [f](LONG edge, LONG scroll) {
        const LONG shifted = edge + scroll;
        return shifted % f != 0 ? (shifted / f + 1) * f - scroll : edge;
    };
    rect->left = low(rect->left, scroll_x);
    rect->top = low(rect->top, scroll_y);
    rect->right = high(rect->right, scroll_x);
    rect->bottom = high(rect->bottom, scroll_y);
}

void mox_file_canvas::render_magnified(const RECT* document_rect) {
    dib* back = desktop_back_buffer();
    if (!document_rect || rect_empty(*document_rect) || zoom < 2 || !dib_is_24bit(back) || !dib_is_24bit(composite))
        return;
    const rows24 dst(back), src(composite);
    const int64_t z = zoom;
    // Document pixels of the rectangle that exist.
    const LONG x0 = std::max<LONG>(document_rect->left, 0), x1 = std::min<LONG>(document_rect->right, width);
    const LONG y0 = std::max<LONG>(document_rect->top, 0), y1 = std::min<LONG>(document_rect->bottom, height);
    if (x0 >= x1 || y0 >= y1) return;
    // Their blocks' columns that lie in the back buffer.
    const int64_t dx0 = std::max<int64_t>(0, z * (int64_t(x0) + scroll_x));
    const int64_t dx1 = std::min<int64_t>(dst.width, z * (int64_t(x1) + scroll_x));
    if (dx0 >= dx1) return;
    const size_t span = size_t(dx1 - dx0) * 3;
    for (LONG y = y0; y < y1; y++) {
        const int64_t by0 = std::max<int64_t>(0, z * (int64_t(y) + scroll_y));
        const int64_t by1 = std::min<int64_t>(dst.height, z * (int64_t(y) + scroll_y + 1));
        if (by0 >= by1) continue;
        const BYTE* source_row = src.row(y);
        BYTE* first = dst.row(LONG(by0)) + dx0 * 3;
        BYTE* out = first;
        BYTE* const end = first + span;
        // dx0 >= 0, so the division is a floor: the document column under the first view
        // column; every later block takes the next column.
        for (int64_t dx = dx0, x = dx0 / z - scroll_x; dx < dx1; x++) {
            const BYTE* s = source_row + x * 3;
            const int64_t run_end = std::min<int64_t>(dx1, (x + scroll_x + 1) * z);
            // Four bytes a pixel, the fourth overwritten by the next pixel; the last pixel of
            // the row gets its three alone.
            const BYTE word[4] = {s[0], s[1], s[2], 0};
            for (; dx < run_end; dx++, out += 3) {
                if (end - out >= 4)
                    std::memcpy(out, word, 4);
                else
                    copy_pixel(out, s);
            }
        }
        for (int64_t row = by0 + 1; row < by1; row++) std::memcpy(dst.row(LONG(row)) + dx0 * 3, first, span);
    }
}

void mox_file_canvas::render_shrunk(const RECT* document_rect) {
    dib* back = desktop_back_buffer();
    if (!document_rect || zoom > -2 || !dib_is_24bit(back) || !dib_is_24bit(composite)) return;
    const rows24 dst(back), src(composite);
    const LONG f = -zoom;
    const RECT& d = *document_rect;
    const LONG bx = (d.left + scroll_x) / f, by = (d.top + scroll_y) / f;
    const LONG columns = (d.right - d.left) / f, rows = (d.bottom - d.top) / f;
    if (columns <= 0 || rows <= 0) return;
    // Columns j whose destination and source both exist (both are monotonic in j).
    LONG j0 = 0, j1 = columns;
    j0 = std::max<LONG>(j0, -bx);
    j1 = std::min<LONG>(j1, dst.width - bx);
    if (d.left < 0) j0 = std::max<LONG>(j0, (-d.left + f - 1) / f);
    j1 = std::min<LONG>(j1, width - d.left <= 0 ? 0 : (width - d.left + f - 1) / f);
    if (j0 >= j1) return;
    for (LONG i = 0; i < rows; i++) {
        const LONG ty = by + i, sy = d.top + f * i;
        if (ty < 0 || ty >= dst.height || sy < 0 || sy >= height) continue;
        BYTE* out = dst.row(ty) + int64_t(bx + j0) * 3;
        const BYTE* in = src.row(sy) + int64_t(d.left + f * j0) * 3;
        const int64_t step = int64_t(f) * 3;
        // Four bytes a pixel, the fourth overwritten by the next pixel; the last gets three.
        for (LONG j = j0; j < j1 - 1; j++, out += 3, in += step) {
            const BYTE word[4] = {in[0], in[1], in[2], 0};
            std::memcpy(out, word, 4);
        }
        copy_pixel(out, in);
    }
}

void mox_file_canvas::render_rotated_zoomed(const RECT* view_rect) {
    dib* back = desktop_back_buffer();
    if (!view_rect || !dib_is_24bit(back) || !dib_is_24bit(composite)) return;
    const rows24 dst(back), src(composite);
    const RECT s = intersect(*view_rect, RECT{0, 0, dst.width, dst.height});
    for (LONG y = s.top; y < s.bottom; y++) {
        BYTE* out = dst.row(y) + int64_t(s.left) * 3;
        bool copied = false;
        for (LONG x = s.left; x < s.right; x++, out += 3) {
            LONG u = x, v = y;
            view_to_doc(&u, &v);
            if (src.contains(u, v)) {
                copy_pixel(out, src.row(v) + int64_t(u) * 3);
                copied = true;
            } else if (copied) {
                break; // the document is convex on the screen: the row has left it for good
            }
        }
    }
}

void mox_file_canvas::render_rotated(const RECT* view_rect) {
    dib* back = desktop_back_buffer();
    if (!view_rect || !dib_is_24bit(back) || !dib_is_24bit(composite)) return;
    const RECT b = document_on_view();
    const LONG bw = b.right - b.left, bh = b.bottom - b.top;
    if (bw < 1 || bh < 1) return;
    // The corners of the document's box on the view, relative to its centre, turned back into
    // the document: where a view step across and down lands in the document.
    const float hw = float(bw) / 2.0f, hh = float(bh) / 2.0f;
    const float rho = std::sqrt(hw * hw + hh * hh);
    const float turn = float(rotation_degrees) * view_pi / 180.0f;
    auto corner = [&](float cx, float cy, float* ox, float* oy) {
        const float angle = vector_angle(cx, -cy) - turn;
        *ox = rho * std::cos(angle);
        *oy = -rho * std::sin(angle);
    };
    float c0x, c0y, c1x, c1y, c3x, c3y;
    corner(-hw, -hh, &c0x, &c0y);
    corner(hw, -hh, &c1x, &c1y);
    corner(hw, hh, &c3x, &c3y);
    const float col_x = (c1x - c0x) / float(bw), col_y = (c1y - c0y) / float(bw);
    const float row_x = (c3x - c1x) / float(bh), row_y = (c3y - c1y) / float(bh);
    const LONG ox = (bw - width) / 2 - scroll_x, oy = (bh - height) / 2 - scroll_y;
    const float base_x = float(width) / 2.0f + c0x, base_y = float(height) / 2.0f + c0y;

    const rows24 dst(back), src(composite);
    const RECT s = intersect(*view_rect, RECT{0, 0, dst.width, dst.height});
    // Four view rows at a time, one in each lane: every lane steps along its row by the same
    // additions as one row alone, rounds as view_nearest does and yields the offset of the
    // document pixel it lands on; the pixels are then copied one by one.
    const float limit = 1.0e9f;
    const u32x4 stride = u32x4{} + uint32_t(src.stride), last_row = u32x4{} + uint32_t(src.height - 1);
    for (LONG top = s.top; top < s.bottom; top += 4) {
        f32x4 u, v;
        BYTE* out[4];
        bool used[4];
        for (int r = 0; r < 4; r++) {
            const LONG y = top + r;
            u[r] = base_x + float(s.left + ox) * col_x + float(y + oy) * row_x;
            v[r] = base_y + float(s.left + ox) * col_y + float(y + oy) * row_y;
            used[r] = y < s.bottom;
            out[r] = used[r] ? dst.row(y) + int64_t(s.left) * 3 : nullptr;
        }
        const i32x4 lanes_used = i32x4{used[0], used[1], used[2], used[3]} != 0;
        for (LONG x = s.left; x < s.right; x++, u += col_x, v += col_y) {
            auto nearest = [limit](f32x4 value) {
                const f32x4 clamped = value < -limit ? -limit : limit < value ? limit : value;
                const f32x4 rounded = clamped >= 0 ? clamped + 0.5f : clamped - 0.5f;
                // A lane that is not a number gives 0, and is never converted.
                return __builtin_convertvector(value == value ? rounded : 0.0f, i32x4);
            };
            const i32x4 su = nearest(u), sv = nearest(v);
            const i32x4 inside = lanes_used & (su >= 0) & (sv >= 0) & (su < src.width) & (sv < src.height);
            const u32x4 offset = (last_row - u32x4(sv)) * stride + u32x4(su) * 3;
            for (int r = 0; r < 4; r++)
                if (inside[r]) copy_pixel(out[r] + int64_t(x - s.left) * 3, src.bits + offset[r]);
        }
    }
}

void mox_file_canvas::draw_document_frame(const RECT* view_clip) {
    dib* back = desktop_back_buffer();
    if (!view_clip || !dib_is_24bit(back)) return;
    auto meets = [view_clip](const RECT& r) { return !rect_empty(intersect(r, *view_clip)); };
    if (rotation_degrees == 0) {
        // Tested against the frame itself, not only the document inside it: a repaint of the
        // background beside the document must draw the frame it has just covered.
        const RECT b = document_on_view();
        if (meets(RECT{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1}))
            dib_draw_rect_outline(back, b.left - 1, b.top - 1, b.right + 1, b.bottom + 1, VIEW_FRAME_COLOUR, 1.0f,
                                  false);
        return;
    }
    const POINT corners[5] = {{-1, -1}, {width, -1}, {width, height}, {-1, height}, {-1, -1}};
    for (int i = 0; i < 4; i++) {
        const POINT a = corners[i], e = corners[i + 1];
        RECT edge{std::min(a.x, e.x), std::min(a.y, e.y), std::max(a.x, e.x) + 1, std::max(a.y, e.y) + 1};
        doc_rect_to_view(&edge);
        if (!meets(edge)) continue;
        LONG x0 = a.x, y0 = a.y, x1 = e.x, y1 = e.y;
        doc_to_view(&x0, &y0);
        doc_to_view(&x1, &y1);
        dib_draw_line(back, x0, y0, x1, y1, VIEW_FRAME_COLOUR, 1.0f, false);
    }
}

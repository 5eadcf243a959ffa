/*
 * Resamples, turns and trims 8-bit and 24-bit pictures, and holds the small numeric helpers that
 * go with them. Scaling and rotation walk over the destination and compute where each pixel comes
 * from in the source, so the result has no holes; a position outside the source leaves the
 * destination pixel as it was. Consuming operations build the new picture first and free the
 * source only afterwards, so a failed allocation can still return the source. Bilinear mixing and
 * fading work on the raw bytes, which for 8-bit pictures treats them as intensities and not as
 * palette indices.
 */
#include "image/dib_geometry.h"

#include "image/dib_guard.h"
#include "image/regions/rgn_record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float pi_single = 3.1415925f;

// Bytes per pixel of a picture the geometry works on (8 or 24 bits), else 0.
int geometry_bpp(const dib* d) {
    int bpp = dib_bytes_per_pixel(d);
    return bpp == 1 || bpp == 3 ? bpp : 0;
}

// Takes only the depth from the source: an 8-bit result has the palette dib_create gives it, not
// the source's.
dib* new_like(const dib* source, int width, int height, COLORREF fill) {
    return dib_create(width, height, geometry_bpp(source) == 3, fill);
}

} // namespace

void bilinear_mix(const BYTE* p11, const BYTE* p01, const BYTE* p10, const BYTE* p00, BYTE* out, int bytes_per_pixel,
                  float fx, float fy) {
    if (bytes_per_pixel != 1 && bytes_per_pixel != 3) return;
    for (int c = 0; c < bytes_per_pixel; ++c) {
        // In the names the first digit is the column and the second the row, so p10 is the right
        // neighbour and p01 the one below. With p00 = 100, p10 = 200 and fx = 0.25 the top value
        // is 125; fy then mixes the top and bottom values, and the fraction is cut off.
        float top = float(p00[c]) + fx * float(int(p10[c]) - int(p00[c]));
        float bottom = float(p01[c]) + fx * float(int(p11[c]) - int(p01[c]));
        float v = top + fy * (bottom - top);
        out[c] = v >= 255.0f ? 255 : v <= 0.0f ? 0 : static_cast<BYTE>(v);
    }
}

int dib_sample_bilinear(BYTE* out, int bytes_per_pixel, double x, double y, const dib* source) {
    if (!out || !std::isfinite(x) || !std::isfinite(y)) return 0;
    // floor and not an int cast, which would turn -0.5 into column 0 instead of rejecting it. The
    // range is tested on doubles, so that huge positions never reach the conversion to int.
    double fx0 = std::floor(x), fy0 = std::floor(y);
    if (fx0 < 0 || fy0 < 0 || fx0 >= dib_width(source) || fy0 >= dib_height(source)) return 0;
    int x0 = int(fx0), y0 = int(fy0);
    // At a whole position ceil equals floor, so the neighbour is the pixel itself. At x = 2.25 the
    // columns are 2 and 3 with a weight of 0.25 for column 3.
    int x1 = int(std::ceil(x)), y1 = int(std::ceil(y));
    // The cast only satisfies dib_pixel_ptr_in, which takes a writable address; the source is just
    // read here.
    BYTE* bits = const_cast<BYTE*>(dib_bits(source));
    const BYTE* p00 = dib_pixel_ptr_in(source, bits, x0, y0);
    const BYTE* p01 = dib_pixel_ptr_in(source, bits, x0, y1);
    const BYTE* p10 = dib_pixel_ptr_in(source, bits, x1, y0);
    const BYTE* p11 = dib_pixel_ptr_in(source, bits, x1, y1);
    if (!p01) p01 = p00;
    if (!p10) p10 = p00;
    if (!p11) p11 = p00;
    bilinear_mix(p11, p01, p10, p00, out, bytes_per_pixel, float(x - fx0), float(y - fy0));
    return 1;
}

void dib_sample_bilinear_to(dib* destination, int bytes_per_pixel, double x, double y, int dx, int dy,
                            const dib* source) {
    BYTE* out = dib_pixel_ptr(destination, dx, dy);
    if (out) dib_sample_bilinear(out, bytes_per_pixel, x, y, source);
}

void dib_sample_nearest_to(dib* destination, const dib* source, int bytes_per_pixel, double x, double y, int dx,
                           int dy) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    double fx = std::floor(x), fy = std::floor(y);
    if (fx < 0 || fy < 0 || fx >= dib_width(source) || fy >= dib_height(source)) return;
    BYTE* out = dib_pixel_ptr(destination, dx, dy);
    const BYTE* in = dib_pixel_ptr(source, int(fx), int(fy));
    if (out && in) std::memcpy(out, in, size_t(bytes_per_pixel));
}

int dib_blit(dib* destination, int dx, int dy, int dw, int dh, const dib* source, int sx, int sy, int sw, int sh,
             bool bilinear) {
    int bpp = geometry_bpp(source);
    if (!bpp || bpp != geometry_bpp(destination)) return 0;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
    if (dw == sw && dh == sh) return dib_blit_unscaled(destination, dx, dy, source, sx, sy, sw, sh);
    const RECT written{dx, dy, dx + dw, dy + dh};
    // Announced before the first pixel changes, with the whole unclipped rectangle.
    dib_will_write(destination, &written);

    int dest_w = dib_width(destination), dest_h = dib_height(destination);
    double step_x = double(sw) / dw, step_y = double(sh) / dh;
    double y = sy;
    // The source position advances for clipped rows and columns too, so a stretch hanging over the
    // edge keeps its alignment. Shrinking 100 columns to 50 steps by 2, and column 3 reads sx + 6
    // even when columns 0 to 2 are outside.
    for (int i = 0; i < dh; ++i, y += step_y) {
        int ty = dy + i;
        if (ty < 0 || ty >= dest_h) continue;
        double x = sx;
        for (int j = 0; j < dw; ++j, x += step_x) {
            int tx = dx + j;
            if (tx < 0 || tx >= dest_w) continue;
            if (bilinear)
                dib_sample_bilinear_to(destination, bpp, x, y, tx, ty, source);
            else
                dib_sample_nearest_to(destination, source, bpp, x, y, tx, ty);
        }
    }
    return 1;
}

int dib_copy_scaled(dib* destination, const dib* source, bool bilinear) {
    int bpp = geometry_bpp(source);
    if (!bpp || bpp != geometry_bpp(destination)) return 0;
    int sw = dib_width(source), sh = dib_height(source);
    int dw = dib_width(destination), dh = dib_height(destination);
    if (sw == dw && sh == dh) return dib_copy_into(source, destination);
    if (bilinear) return dib_blit(destination, 0, 0, dw, dh, source, 0, 0, sw, sh, true) ? 1 : 0;
    dib_will_write(destination, nullptr);
    double step_x = double(sw) / dw, step_y = double(sh) / dh;
    // Rows are found once each; a place the stepping carries past the source's edge stays as it was.
    const BYTE* in_bits = dib_bits(source);
    BYTE* out_bits = dib_bits(destination);
    const size_t in_stride = dib_row_stride(source), out_stride = dib_row_stride(destination);
    double y = 0;
    for (int i = 0; i < dh; ++i, y += step_y) {
        const int from_y = int(y);
        if (from_y >= sh) continue;
        // Rows are stored bottom-up, so y = 0 of a 10-row picture lies 9 strides into the pixels.
        // Stretching 4 rows to 8 steps by 0.5, and row 5 reads source row 2.
        const BYTE* in_row = in_bits + in_stride * size_t(sh - 1 - from_y);
        BYTE* out = out_bits + out_stride * size_t(dh - 1 - i);
        double x = 0;
        for (int j = 0; j < dw; ++j, x += step_x, out += bpp) {
            const int from_x = int(x);
            if (from_x < sw) std::memcpy(out, in_row + size_t(from_x) * bpp, size_t(bpp));
        }
    }
    return 1;
}

dib* dib_resize(dib* source, int width, int height) {
    if (!geometry_bpp(source)) return source;
    dib* out = new_like(source, width, height, 0);
    if (!out) return source;
    // Equal sizes take the plain copy inside dib_blit, but the caller still gets a new block and
    // must drop the old pointer.
    dib_blit(out, 0, 0, width, height, source, 0, 0, dib_width(source), dib_height(source), true);
    dib_free(source);
    return out;
}

dib* dib_turn_90(dib* source) {
    int bpp = geometry_bpp(source);
    if (!bpp) return source;
    int w = dib_width(source), h = dib_height(source);
    // Width and height swap. For a 4 x 3 source the result is 3 x 4; its pixel (0, 0) comes from
    // (3, 0) and its pixel (2, 0) from (3, 2).
    dib* out = new_like(source, h, w, 0);
    if (!out) return source;
    BYTE* in_bits = dib_bits(source);
    BYTE* out_bits = dib_bits(out);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x)
            std::memcpy(dib_pixel_ptr_in(out, out_bits, x, y), dib_pixel_ptr_in(source, in_bits, w - 1 - y, x),
                        size_t(bpp));
    dib_free(source);
    return out;
}

dib* dib_mirror(dib* source) {
    int bpp = geometry_bpp(source);
    if (!bpp) return source;
    int w = dib_width(source), h = dib_height(source);
    dib* out = new_like(source, w, h, 0);
    if (!out) return source;
    BYTE* in_bits = dib_bits(source);
    BYTE* out_bits = dib_bits(out);
    for (int y = 0; y < h; ++y) {
        const BYTE* in = dib_pixel_ptr_in(source, in_bits, 0, y);
        // Writing starts at the row's last pixel and moves left while reading moves right.
        BYTE* to = dib_pixel_ptr_in(out, out_bits, w - 1, y);
        for (int x = 0; x < w; ++x, in += bpp, to -= bpp) std::memcpy(to, in, size_t(bpp));
    }
    dib_free(source);
    return out;
}

dib* dib_flip(dib* source) {
    int bpp = geometry_bpp(source);
    if (!bpp) return source;
    int w = dib_width(source), h = dib_height(source);
    dib* out = new_like(source, w, h, 0);
    if (!out) return source;
    // Only the pixel bytes are copied, not the padding at the end of the row.
    size_t span = size_t(w) * bpp;
    for (int y = 0; y < h; ++y) std::memcpy(dib_pixel_ptr(out, 0, y), dib_pixel_ptr(source, 0, h - 1 - y), span);
    dib_free(source);
    return out;
}

dib* dib_rotate(dib* source, float degrees, COLORREF fill) {
    int bpp = geometry_bpp(source);
    if (!bpp || !std::isfinite(degrees)) return source;
    const int w = dib_width(source), h = dib_height(source);
    const float theta = float(degrees * pi_single / 180.0f);
    // Corners are taken relative to the centre, so the picture turns about its middle. The turned
    // corners' bounding box gives the new size: 100 x 60 turned by 90 degrees becomes about 60 x
    // 100.
    const int corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (int i = 0; i < 4; ++i) {
        int xc = corners[i][0], yc = corners[i][1];
        float r = std::sqrt(float(xc) * float(xc) + float(yc) * float(yc));
        // Screen y grows downwards, so it is negated for the angle and negated again on the way
        // back; adding theta then turns counter-clockwise.
        float a = vec_angle(xc, -yc) + theta;
        int xr = int(std::cos(a) * r), yr = int(-std::sin(a) * r);
        if (i == 0 || xr < min_x) min_x = xr;
        if (i == 0 || xr > max_x) max_x = xr;
        if (i == 0 || yr < min_y) min_y = yr;
        if (i == 0 || yr > max_y) max_y = yr;
    }
    const int nw = max_x - min_x, nh = max_y - min_y;
    if (nw <= 0 || nh <= 0) return source;
    dib* out = new_like(source, nw, nh, fill);
    if (!out) return source;

    // Where each corner of the new canvas comes from in the source.
    float sx[4], sy[4];
    const int new_corners[4][2] = {{-nw / 2, -nh / 2}, {nw / 2, -nh / 2}, {-nw / 2, nh / 2}, {nw / 2, nh / 2}};
    for (int i = 0; i < 4; ++i) {
        int xc = new_corners[i][0], yc = new_corners[i][1];
        float r = std::sqrt(float(xc) * float(xc) + float(yc) * float(yc));
        // The inverse turn: theta is subtracted to get from the new canvas back to the source, and
        // the source's centre is added below.
        float a = vec_angle(xc, -yc) - theta;
        float cx = std::cos(a) * r, sn = std::sin(a) * r;
        sx[i] = cx + float(w / 2);
        sy[i] = float(h / 2) - sn;
    }
    // Rotation is linear, so one step per column and one per row, taken from three mapped corners,
    // reach every pixel without further sines or cosines.
    const float col_x = (sx[1] - sx[0]) / float(nw), col_y = (sy[1] - sy[0]) / float(nw);
    const float row_x = (sx[3] - sx[1]) / float(nh), row_y = (sy[3] - sy[1]) / float(nh);

    BYTE* out_bits = dib_bits(out);
    float row_start_x = sx[0], row_start_y = sy[0];
    for (int j = 0; j < nh; ++j, row_start_x += row_x, row_start_y += row_y) {
        float px = row_start_x, py = row_start_y;
        BYTE* to = dib_pixel_ptr_in(out, out_bits, 0, j);
        // Where the position falls outside the source nothing is written, and the fill colour from
        // new_like stays.
        for (int i = 0; i < nw; ++i, px += col_x, py += col_y, to += bpp) dib_sample_bilinear(to, bpp, px, py, source);
    }
    dib_free(source);
    return out;
}

int dib_content_extent(const dib* source, int* out_width, int* out_height) {
    if (dib_bytes_per_pixel(source) != 1) return 0;
    int w = dib_width(source), h = dib_height(source);
    // These start values mark an empty picture: max_x stays -1 when no byte is above 0, and the
    // extent is then 1 x 1.
    int min_x = w, max_x = -1, min_y = h, max_y = -1;
    for (int y = 0; y < h; ++y) {
        const BYTE* p = dib_pixel_ptr(source, 0, y);
        for (int x = 0; x < w; ++x)
            if (p[x]) {
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
                min_y = std::min(min_y, y);
                max_y = std::max(max_y, y);
            }
    }
    int ew = 1, eh = 1;
    if (max_x >= 0) {
        // The smaller margin counts on both sides, because the result is meant for a crop about
        // the centre. With content in columns 20 to 89 of 100 the margins are 20 and 10, so the
        // width is 100 - 2 * 10 = 80 and nothing is cut off.
        int margin_x = std::min(min_x, w - 1 - max_x), margin_y = std::min(min_y, h - 1 - max_y);
        ew = std::max(1, w - 2 * margin_x);
        eh = std::max(1, h - 2 * margin_y);
    }
    if (out_width) *out_width = ew;
    if (out_height) *out_height = eh;
    return 1;
}

dib* dib_rotate_trim(dib* source, float degrees) {
    if (dib_bytes_per_pixel(source) != 1) return source;
    // The fill must be 0, so that the corners added by the turn count as empty when the extent is
    // measured.
    dib* turned = dib_rotate(source, degrees, 0);
    int ew = 0, eh = 0;
    if (!dib_content_extent(turned, &ew, &eh)) return turned;
    if (ew >= dib_width(turned) && eh >= dib_height(turned)) return turned;
    return dib_crop_center(turned, std::min(ew, dib_width(turned)), std::min(eh, dib_height(turned)));
}

dib* dib_radial_fade(dib* source) {
    int bpp = geometry_bpp(source);
    if (!bpp) return source;
    int w = dib_width(source), h = dib_height(source);
    dib* out = dib_clone(source);
    if (!out) return source;
    // The squared distance at which the fade reaches 0, about that of the corners. For 100 x 60 it
    // is 900 + 2500 = 3400, which is exactly the distance of pixel (0, 0); the centre keeps its
    // full value. 64-bit products avoid overflow on large pictures.
    const int64_t f = int64_t(h / 2) * (h / 2) + (int64_t(w / 2) * w) / 2;
    for (int y = 0; y < h; ++y) {
        BYTE* p = dib_pixel_ptr(out, 0, y);
        for (int x = 0; x < w; ++x) {
            int64_t d = int64_t(x - w / 2) * (x - w / 2) + int64_t(y - h / 2) * (y - h / 2);
            float factor = d < f ? float(1.0f - float(d) / float(f)) : 0.0f;
            for (int c = 0; c < bpp; ++c, ++p) *p = static_cast<BYTE>(float(*p) * factor);
        }
    }
    dib_free(source);
    return out;
}

// Handles the axes first, so that no division by zero occurs, then shifts atan's result into the
// right quadrant. (-1, 1) gives atan(1) + pi / 2, which is 135 degrees; the zero vector gives 0.
float vec_angle(int dx, int dy) {
    if (dx == 0) return dy == 0 ? 0.0f : dy > 0 ? 1.5707963f : 4.712389f;
    if (dx > 0) {
        if (dy == 0) return 0.0f;
        float a = float(std::atan(double(float(dy) / float(dx))));
        return dy < 0 ? a + 6.283185f : a;
    }
    if (dy == 0) return pi_single;
    if (dy > 0) return float(std::atan(double(float(-dx) / float(dy)))) + 1.5707963f;
    return float(std::atan(double(float(dy) / float(dx)))) + pi_single;
}

int angle_wrap_360(int degrees) {
    // The remainder keeps the sign of its operand: -30 stays -30 and becomes 330 below.
    int a = degrees % 360;
    return a < 0 ? a + 360 : a;
}

// The sign of the tolerance is ignored, and a value that is not a number is near nothing.
bool float_near(float a, float b, float tolerance) { return std::fabs(a - b) <= std::fabs(tolerance); }

// The cast cuts towards zero, so a half is added outwards first: -2.5 becomes -3. The result must
// fit an int.
int round_nearest(float x) { return x > 0 ? int(x + 0.5f) : int(x - 0.5f); }

BYTE unit_to_byte(float x) {
    // Written as a negation so that a value that is not a number also gives 0. Values in between
    // are cut, so 0.5 gives 127.
    if (!(x > 0)) return 0;
    if (x >= 1) return 255;
    return static_cast<BYTE>(x * 255.0f);
}

bool colour_within_tolerance(COLORREF a, COLORREF b, int tolerance) {
    int diff = std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b));
    // The sum of three channel differences is compared, so the limit is widened in steps:
    // tolerance 60 allows a sum of 60, 64 allows 128, and 255 allows 765, which matches every
    // pair.
    int k = tolerance < 64 ? 1 : tolerance < 192 ? 2 : 3;
    return diff <= tolerance * k;
}

int rect_clip_region(const RECT* clip, const RECT* rect, RECT* out, const rgn* region) {
    if (!rect || !out) return 0;
    // Working on a copy lets out be the same rectangle as rect. An empty overlap with the region
    // returns 0 before out is written.
    RECT r = *rect;
    if (region) {
        r.left = std::max(r.left, region->x);
        r.top = std::max(r.top, region->y);
        r.right = std::min(r.right, region->x + region->width);
        r.bottom = std::min(r.bottom, region->y + region->height);
        if (r.left >= r.right || r.top >= r.bottom) return 0;
    }
    if (!clip) {
        *out = r;
        // Without a clip the result is 1, and without a region as well the rectangle is passed on
        // untested, even if empty.
        return 1;
    }
    out->left = std::max(r.left, clip->left);
    out->top = std::max(r.top, clip->top);
    out->right = std::min(r.right, clip->right);
    out->bottom = std::min(r.bottom, clip->bottom);
    // Here out has been written even when the result is 0, so callers must go by the return value.
    return out->left < out->right && out->top < out->bottom;
}

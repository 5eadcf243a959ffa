/*
 * Builds the tip masks and tone curves of the textured pens, from pictures on disk where they are
 * looked for and fit, otherwise by calculation. tex_tip_set_build runs the whole sequence: seed
 * the random generator, allocate the buffers, fill the tone table, then fill the tips. The table
 * of kinds steers these steps, above all through the mode: grid kinds get 100 sub-pixel variants,
 * single kinds one tip, series kinds a run of shrinking tips. The set owns its buffers, and the
 * loaders and generators write into them in place, so allocation has to come first.
 */
#include "paint/tips/tex_tip_set.h"

#include "image/codecs/dib_bmp.h"
#include "image/codecs/pack_archive.h"
#include "image/dib_core.h"
#include "platform/crt_random.h"
#include "platform/system/win_file.h"
#include "platform/system/win_time.h"
#include "platform/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include <strings.h>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr size_t path_bytes = 512;
// Grid kinds read their tip-set picture from this tip size on; smaller ones are generated.
constexpr int grid_picture_min_size = 12;

//                 prefix  T  mode             spacing         min  factor rule                   paper  k1   k2   out  a     b  N
const tex_kind_info kinds[TEX_KIND_LAST] = {
    {"fl", 1, TEX_MODE_GRID, 1.0, 0.0, 0.1, 0.0, 1, TEX_RULE_NORMAL, true, 0.9, 1.2, 1, 0, 1, 0},
    {"pe", 1, TEX_MODE_GRID, 1.0, 0.0, 0.1, 0.1, 1, TEX_RULE_NORMAL, true, 0.8, 1.2, 1, 0, 1, 0},
    {"g0", 4, TEX_MODE_SINGLE, 2.0, 0.15, 0.4, 0.2, 1, TEX_RULE_NORMAL, true, 1, 1, 0.5, 0, 1, 0},
    {"g1", 4, TEX_MODE_GRID, 2.5, 0.2, 0.4, 0.2, 1, TEX_RULE_NORMAL, true, 0.5, 1, 1, 0, 1, 0},
    {"wa", 1, TEX_MODE_SERIES, 1.0, 0.0, 0.1, 0.1, 1, TEX_RULE_WATERCOLOUR, true, 1, 1, 1, 0, 1, 0},
    {"br", 2, TEX_MODE_SERIES, 2.0, 0.0, 0.1, 0.1, 1, TEX_RULE_NORMAL, true, 1, 1, 1, 0, 1, 0},
    {"ma", 1, TEX_MODE_GRID, 2.5, 0.1, 0.25, 0.5, 5, TEX_RULE_MULTIPLY, true, 1, 1.2, 0.25, 0.8, 5, 64},
    {"cr", 1, TEX_MODE_GRID, 2.5, 0.2, 0.4, 0.0, 1, TEX_RULE_NORMAL, true, 1, 1, 1, 0.5, 3, 255},
    {"ch", 1, TEX_MODE_GRID, 2.5, 0.2, 0.5, 0.1, 1, TEX_RULE_NORMAL, true, 1, 1.2, 1, 0, 1, 0},
    {"to", 2, TEX_MODE_SINGLE, 2.5, 0.1, 0.25, 0.1, 1, TEX_RULE_SHADING, true, 1, 1, 1, 0, 1, 0},
    {"ca", 2, TEX_MODE_SERIES, 1.0, 0.0, 0.1, 0.1, 1, TEX_RULE_NORMAL, true, 1, 1, 1, 0, 1, 0},
    {"hr", 1, TEX_MODE_SINGLE, 2.5, 0.1, 0.25, 0.3, 1, TEX_RULE_NORMAL, false, 1, 1, 1, 0, 1, 0},
    {"sr", 1, TEX_MODE_GRID, 2.5, 0.1, 0.25, 0.5, 1, TEX_RULE_NORMAL, false, 1, 1, 1, 0.99, 7, 255},
};

// Cuts the fraction off instead of rounding, so 63.75 gives 63. Values outside 0..255 stick at the
// nearer end rather than wrap in the cast.
BYTE clamp_byte(double v) { return static_cast<BYTE>(v <= 0 ? 0 : v >= 255 ? 255 : v); }

// Curve 2 of most kinds: x scaled by a factor, truncated, at most 255.
void linear_curve(BYTE* curve, double factor) {
    for (int x = 0; x < TEX_TONE_CURVE; ++x) curve[x] = clamp_byte(std::trunc(x * factor));
}

// Kinds 4 and 9: a comb of full values at random steps, so that only some coverage levels of a
// tip come through (the broken look of chalk).
void comb_curve(BYTE* curve, int n, double x0) {
    // Keeps the division below away from zero.
    if (n < 1) n = 1;
    const double step = 255.0 / n;
    // With n = 5 and x0 = 0.49 the step is 51, so entries 51, 102, 153 and 204 are set; the next
    // hit, 255.49, is dropped by the test below. The other entries keep what they held, so the
    // caller clears the curve first.
    for (double x = x0 + step; x < 256.0; x += step) {
        const int i = static_cast<int>(x);
        if (i < 255) curve[i] = 255;
    }
}

// Kinds 7, 8 and 13: curves from a pair of coupled sums, steeper or flatter with the pressure.
void exponential_curve(BYTE* curve, int height, double r, double a, double b) {
    double d[TEX_TONE_CURVE];
    // a is the pressure at which the curve changes shape and b how slowly it bends away from
    // there. For kind 7 (a 0.8, b 5) a pressure of 0.5 gives t = -0.06 and takes the second
    // branch.
    const double t = (r - a) / b;
    if (t >= 0) {
        // With v = 0 every d would be 0 and the scaling below would divide by d[255] = 0, so a
        // tiny slope stands in and gives a nearly straight line.
        const double v = t == 0 ? 1.0 / 511.0 : t;
        double u = 0, w = 1;
        for (int i = 0; i < TEX_TONE_CURVE; ++i) {
            d[i] = u / w;
            u = u + v * w;
            w = w + v * u;
        }
        // u / w climbs fast and then levels off. Dividing by the last value pins the curve's end
        // to height exactly, whatever the slope.
        for (int m = 0; m < TEX_TONE_CURVE; ++m) curve[m] = clamp_byte(std::trunc(height * d[m] / d[255]));
    } else {
        const double q = -t;
        double x = 0, y = 1;
        for (int i = 0; i < TEX_TONE_CURVE; ++i) {
            // Filled from the back, so d falls from its largest value at 0 to 0 at 255. Turned
            // over below, the curve starts at 0, stays low for long and reaches height at 255.
            d[255 - i] = x / y;
            x = x + 0.2 * q * y;
            y = y + q * x;
        }
        for (int m = 0; m < TEX_TONE_CURVE; ++m) curve[m] = clamp_byte(std::trunc(height * (1 - d[m] / d[0])));
    }
}

// The profile every grid kind but 4 adds up from its supersamples at distance d of the centre.
double grid_sample(int kind, const tex_kind_info& k, double d, double half) {
    // Beyond k1 times the half size the tip is empty. In the table k1 is at most k2 for the kinds
    // that come here, so the sine below does not go negative within reach.
    const double reach = k.k1 * half;
    if (d > reach) return 0;
    // A cosine bell with its peak of 2.55 at the centre: a pixel adds 100 samples, so full
    // coverage comes to 255. Kind 1 (k1 0.9, k2 1.2) is cut off at three quarters of the way to
    // zero, where the bell still stands at about 0.38 of its peak.
    const double v = 2.55 * std::sin(pi / 2 + d * pi / (2 * k.k2 * half));
    return kind == 2 && d == reach ? v / 4 : v;
}

// Grid tips: variant (i, j) has its centre at (floor(T/2) + i/10, floor(T/2) + j/10); a pixel
// sums the profile over its 10 x 10 supersamples. A supersample's offset from a centre is
// ((10 (x - c) + a - i + 0.5) / 10, ...) with whole numbers inside, so the profile is tabled
// once per offset and the sums run over a sliding row of ten.
int generate_grid(tex_tip_set* set, int kind, const tex_kind_info& k) {
    const int t = set->size;
    const int c = t / 2;
    const double half = t / 2.0;
    if (kind == 4) {
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                BYTE* tip = set->tips[i + 10 * j];
                const double cx = c + i / 10.0, cy = c + j / 10.0;
                for (int y = 0; y < t; ++y)
                    for (int x = 0; x < t; ++x) {
                        // Three of eleven draws leave the pixel at the zero tex_tips_generate put
                        // there, which gives the grain. Each variant draws anew, so their holes
                        // differ.
                        if (crt_rand() % 11 <= 2) continue;
                        const double d = std::hypot(x + 0.05 - cx, y + 0.05 - cy);
                        // Falls linearly from 255 at the centre to 127.5 at the rim for k1 = 0.5,
                        // then drops straight to 0.
                        const double v = d <= half ? 255 * (1 - k.k1 * d / half) : 0;
                        tip[y * t + x] = clamp_byte(std::trunc(std::min(v, 255.0) * k.output_scale));
                    }
            }
        return 1;
    }
    // Offsets run from -10c - 9 to 10 (t - 1 - c) + 9.
    const int low = -10 * c - 9;
    // This comes to 10T + 9 offsets a side: for T = 12, c is 6, low is -69 and span is 129.
    const int span = 10 * (t - 1 - c) + 9 - low + 1;
    std::unique_ptr<double[]> profile(new (std::nothrow) double[size_t(span) * span]);
    std::unique_ptr<double[]> rows(new (std::nothrow) double[size_t(span) * span]);
    if (!profile || !rows) return 0;
    for (int ky = 0; ky < span; ++ky)
        for (int kx = 0; kx < span; ++kx) {
            const double dx = (kx + low + 0.5) / 10.0, dy = (ky + low + 0.5) / 10.0;
            profile[size_t(ky) * span + kx] = grid_sample(kind, k, std::sqrt(dx * dx + dy * dy), half);
        }
    // rows[ky][kx] = sum of the ten profile values from kx on.
    for (int ky = 0; ky < span; ++ky)
        for (int kx = 0; kx + 9 < span; ++kx) {
            double s = 0;
            for (int a = 0; a < 10; ++a) s += profile[size_t(ky) * span + kx + a];
            rows[size_t(ky) * span + kx] = s;
        }
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            BYTE* tip = set->tips[i + 10 * j];
            for (int y = 0; y < t; ++y) {
                // Subtracting low turns the offset into a table index: y = 0 with j = 9 gives 0,
                // and y = T - 1 with j = 0 gives span - 10, so ky + 9 is still the last row.
                const int ky = 10 * (y - c) - j - low;
                for (int x = 0; x < t; ++x) {
                    // Kind 9 draws once per pixel and leaves about a quarter of them empty.
                    if (kind == 9 && crt_rand() % 17 <= 4) continue;
                    const int kx = 10 * (x - c) - i - low;
                    double v = 0;
                    for (int b = 0; b < 10; ++b) v += rows[size_t(ky + b) * span + kx];
                    // The sum is capped before it is scaled, so the output scale sets the tip's
                    // peak: 0.25 for kind 7 means at most 63.
                    tip[y * t + x] = clamp_byte(std::trunc(std::min(v, 255.0) * k.output_scale));
                }
            }
        }
    return 1;
}

// Coverage falls in a straight line from the centre to the edge. Kind 3 at T = 8 (half 4, output
// scale 0.5) has 127 at pixel (4, 4), 63 two pixels away and 0 at distance 4.
void generate_cone(tex_tip_set* set, const tex_kind_info& k) {
    const int t = set->size;
    // The cone is drawn on an even side. For T = 1 that side exceeds the slot, which is why the
    // loops also test against t.
    const int side = std::max(2, t / 2 * 2);
    const double half = side / 2.0;
    const int offset = (t - side) / 2;
    for (int y = 0; y < side && y + offset < t; ++y)
        for (int x = 0; x < side && x + offset < t; ++x) {
            const double d = std::hypot(x - half, y - half);
            if (d > k.k1 * half) continue;
            set->tips[0][(y + offset) * t + x + offset] = clamp_byte(
                std::trunc(k.output_scale * 255 * (1 - d / (k.k1 * half))));
        }
}

// Solid inside, with a squared fall-off over a rim w wide. For T = 20, a is 9, w is 3, outer 8 and
// inner 5; a pixel at distance 6.5 gets 255 x 1.5 x 1.5 / 9, that is 63.
void generate_soft_disc(tex_tip_set* set) {
    const int t = set->size;
    const int a = std::max(2, (t - 2) / 2);
    const int w = std::max(1, (2 * a - 2) / 5);
    const double outer = a - 1, inner = a - 1 - w, centre = a + 0.9;
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            BYTE v = 0;
            if (d <= inner)
                v = 255;
            else if (d < outer)
                v = clamp_byte(std::trunc(255 * (outer - d) * (outer - d) / (double(w) * w)));
            set->tips[0][y * t + x] = v;
        }
}

// Series tips: tip i is the picture of the even size T - i (at least 2), centred in its slot.
void generate_series(tex_tip_set* set, const char* folder, const char* prefix) {
    const int t = set->size;
    const int n = tex_tip_count(TEX_MODE_SERIES, t);
    std::unique_ptr<BYTE[]> pixels(new (std::nothrow) BYTE[size_t(t) * t]);
    if (!pixels) return;
    int loaded_side = -1; // the side whose picture the buffer holds (0: it could not be read)
    for (int i = 0; i < n; ++i) {
        // Two neighbouring tips mostly share a side: T = 8 gives 8, 6, 6, 4, 4, 2, 2, 2. The
        // buffer is therefore reused until the side changes.
        const int side = std::max(2, (t - i) / 2 * 2);
        // Only T = 1 gets here with a side of 2, which would overrun both the pixel buffer and the
        // slot.
        if (side > t) continue;
        if (side != loaded_side) {
            char name[64];
            text_format(name, sizeof name, "%s%d.bmp", {prefix, side});
            dib* picture = tex_picture_load(folder, prefix, name);
            loaded_side = tex_picture_grey(picture, side, side, pixels.get()) ? side : 0;
            dib_free(picture);
        }
        // A picture that could not be read leaves its slot as it was, cleared by
        // tex_tips_generate, and the remaining sizes are still tried.
        if (loaded_side != side) continue;
        const int offset = (t - side) / 2;
        for (int y = 0; y < side; ++y)
            std::memcpy(set->tips[i] + size_t(y + offset) * t + offset, pixels.get() + size_t(y) * side, size_t(side));
    }
}

// Whether an archive holds a name as a packed picture (plain entries are not pictures).
bool archive_has_picture(const char* base, const char* name) {
    pack_entry entries[PACK_MAX_ENTRIES];
    int count = 0;
    if (!pack_read_index(base, entries, &count)) return false;
    // The first entry whose name matches, in any letter case, decides; later ones of that name are
    // not looked at.
    for (int i = 0; i < count; ++i)
        if (strcasecmp(entries[i].name, name) == 0) return entries[i].packed != 0 && entries[i].size > 0;
    return false;
}

} // namespace

// A kind's row is kind - 1, so the table must stay in kind order. Null for a kind out of range,
// which the lookups below answer with neutral values.
const tex_kind_info* tex_kind(int kind) {
    return kind >= TEX_KIND_FIRST && kind <= TEX_KIND_LAST ? &kinds[kind - 1] : nullptr;
}

const char* tex_kind_prefix(int kind) {
    const tex_kind_info* k = tex_kind(kind);
    return k ? k->prefix : "";
}

// Pen sizes below 2 count as 2, then the kind's factor applies: kind 3 with pen size 5 has a tip
// of side 20.
int tex_tip_size(int kind, int pen_size) {
    const tex_kind_info* k = tex_kind(kind);
    return std::max(pen_size, 2) * (k ? k->size_factor : 1);
}

// The fraction shrinks as the tip grows, within the kind's limits. Kind 1 has 1 / T between 0 and
// 0.1: T = 5 is held at 0.1, T = 20 gives 0.05.
double tex_spacing(int kind, int tip_size) {
    const tex_kind_info* k = tex_kind(kind);
    if (!k || tip_size < 1) return 0.1;
    return std::clamp(k->spacing_numerator / tip_size, k->spacing_lo, k->spacing_hi);
}

// Allocation, loading and generation all take the number of slots from here, so they agree on
// which tips exist. A series has one tip per pixel of side, up to the limit.
int tex_tip_count(int16_t mode, int tip_size) {
    if (mode == TEX_MODE_GRID) return TEX_MAX_TIPS;
    if (mode == TEX_MODE_SINGLE) return 1;
    return std::clamp(tip_size, 0, TEX_MAX_TIPS);
}

// Kind 7 has factor 5 and minimum 0.5, so the scale stays at 0.5 up to a pressure of 0.1 and is
// full from 0.2 on.
double tex_pressure_scale(int kind, double pressure) {
    const tex_kind_info* k = tex_kind(kind);
    if (!k) return 1.0;
    return std::clamp(k->factor * pressure, k->min_scale, 1.0);
}

// The same radius as outer in generate_soft_disc (T = 20 gives 8 in both), so the two formulas
// have to change together.
int tex_shading_radius(int tip_size) { return std::max(1, std::max(2, (tip_size - 2) / 2) - 1); }

int tex_tip_set_alloc(tex_tip_set* set, int16_t mode, int tip_size) {
    // Clears without freeing: a set that still owns buffers must be freed before it comes here.
    // The cleared pointers also let a half-finished allocation be undone by tex_tip_set_free.
    std::memset(set, 0, sizeof *set);
    if (tip_size < 1 || tip_size > TEX_MAX_TIP_SIDE || mode < TEX_MODE_GRID || mode > TEX_MODE_SERIES) return 0;
    set->mode = mode;
    set->size = tip_size;
    const size_t area = size_t(tip_size) * tip_size;
    set->mask = static_cast<BYTE*>(mem_alloc_counted(area));
    set->tone = static_cast<BYTE*>(mem_alloc_counted(size_t(TEX_TONE_SIDE) * TEX_TONE_SIDE));
    bool ok = set->mask && set->tone;
    for (int i = 0; ok && i < tex_tip_count(mode, tip_size); ++i)
        ok = (set->tips[i] = static_cast<BYTE*>(mem_alloc_counted(area)));
    if (!ok) tex_tip_set_free(set);
    return ok ? 1 : 0;
}

void tex_tip_set_free(tex_tip_set* set) {
    if (!set) return;
    for (BYTE*& tip : set->tips) mem_free_counted(tip);
    mem_free_counted(set->mask);
    mem_free_counted(set->tone);
    // With the mask pointer null again, tex_tips_load and tex_tips_generate refuse the set.
    std::memset(set, 0, sizeof *set);
}

// The archive named after the prefix goes first, then the loose file in the bmp folder, also when
// the packed picture fails to load. The caller frees the result.
dib* tex_picture_load(const char* folder, const char* prefix, const char* name) {
    if (!folder || !prefix || !name) return nullptr;
    char base[path_bytes], loose[path_bytes];
    text_format(base, sizeof base, "%s\\%s", {folder, prefix});
    if (base[0] && archive_has_picture(base, name)) {
        if (dib* picture = static_cast<dib*>(pack_load_picture(name, base, nullptr))) return picture;
    }
    text_format(loose, sizeof loose, "%s\\bmp\\%s", {folder, name});
    FILE* file = loose[0] ? crt_fopen(loose, "rb") : nullptr;
    return file ? dib_read_bmp_close(file) : nullptr;
}

// Takes only an 8-bit picture of exactly this size and copies its raw bytes, without looking at
// the palette. On a mismatch out is left untouched. Rows are copied singly because bitmap rows can
// be padded, while out is packed tight.
int tex_picture_grey(const dib* picture, int width, int height, BYTE* out) {
    if (!dib_is_valid(picture) || dib_bits_per_pixel(picture) != 8 || dib_width(picture) != width ||
        dib_height(picture) != height)
        return 0;
    for (int y = 0; y < height; ++y) std::memcpy(out + size_t(y) * width, dib_pixel_ptr(picture, 0, y), size_t(width));
    return 1;
}

int tex_tone_load(tex_tip_set* set, const char* folder, const char* prefix) {
    if (!set || !set->tone) return 0;
    char name[64];
    text_format(name, sizeof name, "%s$pre.bmp", {prefix});
    dib* picture = tex_picture_load(folder, prefix, name);
    const int ok = tex_picture_grey(picture, TEX_TONE_SIDE, TEX_TONE_SIDE, set->tone);
    dib_free(picture);
    return ok;
}

// One row is two curves end to end, the first at 0 and the second at TEX_TONE_CURVE. A kind
// without a case leaves the row as it was.
void tex_tone_row_build(BYTE* row, int kind, double r) {
    r = std::clamp(r, 0.0, 1.0);
    const int e = std::clamp(static_cast<int>(511 * r), 0, 511);
    BYTE* c1 = row;
    BYTE* c2 = row + TEX_TONE_CURVE;
    switch (kind) {
    case 1: {
        // The threshold slides from 255 at no pressure down to 0 at full. At r = 0.5, e is 255 and
        // z is 128: levels below 128 give 0 and the rest rise by 2 a step, ending at 254.
        const int z = 255 - e / 2;
        std::memset(c1, 0, TEX_TONE_CURVE);
        for (int j = 0; j <= 255 - z; ++j) c1[z + j] = clamp_byte(j * 256 / (256 - z));
        linear_curve(c2, r);
        break;
    }
    case 2: {
        const int z = 255 - e / 2;
        const double w = 256.0 / (256 - z);
        std::memset(c1, 0, TEX_TONE_CURVE);
        // The step of 1.5 passes over every third entry (z + 2, z + 5 and so on), which stays 0
        // and leaves gaps in the ramp.
        for (double x = z; x < 256; x += 1.5)
            c1[std::min(static_cast<int>(x), 255)] = clamp_byte(std::trunc((x - z) * w));
        linear_curve(c2, r + 0.2);
        break;
    }
    case 4: {
        std::memset(c1, 0, TEX_TONE_CURVE);
        // More pressure means more teeth: n is 2 to 6 at none and 58 to 79 at full. The draws make
        // two rows for the same pressure differ.
        const int n = crt_rand() % 6 < 3 ? crt_rand() % 3 + e / 9 + 2 : crt_rand() % 4 + e / 7 + 3;
        const double x0 = crt_rand() % 199 < 100 ? 0.49 : 0.35;
        comb_curve(c1, n, x0);
        linear_curve(c2, r);
        break;
    }
    case 9: {
        std::memset(c1, 0, TEX_TONE_CURVE);
        const int n = crt_rand() % 19 < 9 ? crt_rand() % 21 + 7 * e / 20 + 4 : crt_rand() % 17 + 4 * e / 11 + 3;
        const double x0 = crt_rand() % 399 < 200 ? 0.89 : 1.53;
        comb_curve(c1, n, x0);
        linear_curve(c2, 1.5 * r);
        break;
    }
    case 7:
    case 8:
    case 13: {
        const tex_kind_info& k = kinds[kind - 1];
        exponential_curve(c1, k.tone_height, r, k.tone_a, k.tone_b);
        linear_curve(c2, r);
        break;
    }
    default: break;
    }
}

void tex_tone_build(tex_tip_set* set, int kind) {
    if (!set || !set->tone) return;
    std::memset(set->tone, 0, size_t(TEX_TONE_SIDE) * TEX_TONE_SIDE);
    if (set->mode != TEX_MODE_GRID) return;
    // Row k serves pressure k / 511. The other modes have already left, with their table all zero.
    for (int k = 0; k < TEX_TONE_SIDE; ++k) tex_tone_row_build(set->tone + size_t(k) * TEX_TONE_SIDE, kind, k / 511.0);
}

int tex_tips_load(tex_tip_set* set, const char* folder, const char* prefix) {
    if (!set || !set->mask) return 0;
    const int t = set->size;
    char name[64];
    text_format(name, sizeof name, "%s$%d.bmp", {prefix, t});
    dib* picture = tex_picture_load(folder, prefix, name);
    if (!dib_is_valid(picture) || dib_bits_per_pixel(picture) != 8) {
        dib_free(picture);
        return 0;
    }
    const int w = dib_width(picture), h = dib_height(picture);
    const int count = tex_tip_count(set->mode, t);
    int columns = 0;
    bool fits = false;
    if (set->mode == TEX_MODE_GRID) {
        columns = 10;
        fits = w == 10 * t && h == 10 * t;
    } else if (set->mode == TEX_MODE_SINGLE) {
        columns = 1;
        fits = w == t && h == t;
    } else {
        // Up to 100 tips side by side; a shorter strip loads the tips it holds.
        columns = w / t;
        // A series picture must be one row of whole tips, no more than the set has slots for, or
        // the copy would run past the tips.
        fits = h == t && w % t == 0 && columns >= 1 && columns <= count;
    }
    if (!fits) {
        dib_free(picture);
        return 0;
    }
    const int stored = set->mode == TEX_MODE_SERIES ? columns : count;
    for (int v = 0; v < stored; ++v) {
        // Variant v sits at column v % columns, row v / columns. In a grid v = 23 is read from
        // (3T, 2T), the same i + 10 * j order generate_grid writes.
        const int left = (v % columns) * t, top = (v / columns) * t;
        for (int y = 0; y < t; ++y)
            std::memcpy(set->tips[v] + size_t(y) * t, dib_pixel_ptr(picture, left, top + y), size_t(t));
    }
    dib_free(picture);
    return 1;
}

int tex_tips_generate(tex_tip_set* set, int kind, const char* folder) {
    const tex_kind_info* k = tex_kind(kind);
    if (!set || !set->mask || !k) return 0;
    const int count = tex_tip_count(set->mode, set->size);
    // The generators skip pixels outside the shape, and the grainy kinds skip some inside it, so
    // the slots have to start at zero.
    for (int i = 0; i < count; ++i) std::memset(set->tips[i], 0, size_t(set->size) * set->size);
    if (set->mode == TEX_MODE_GRID) return generate_grid(set, kind, *k);
    if (set->mode == TEX_MODE_SINGLE) {
        if (kind == 3)
            generate_cone(set, *k);
        else if (kind == 10)
            generate_soft_disc(set);
        else if (kind == 12)
            std::memset(set->tips[0], 255, size_t(set->size) * set->size);
        return 1;
    }
    if (kind == 5 || kind == 6 || kind == 11) generate_series(set, folder, k->prefix);
    // A series reports success even when pictures were missing; those tips are simply empty.
    return 1;
}

int tex_tip_set_build(tex_tip_set* set, int kind, int tip_size, const char* folder) {
    const tex_kind_info* k = tex_kind(kind);
    if (!set || !k) return 0;
    // Kinds 4 and 9 draw random numbers for both their curves and their tips, so the seed comes
    // before either is built, and results can differ from one build to the next.
    crt_srand(GetTickCount());
    if (!tex_tip_set_alloc(set, k->mode, tip_size)) return 0;
    // A failed load leaves the tone table untouched, and tex_tone_build clears it before filling
    // it.
    if (!tex_tone_load(set, folder, k->prefix)) tex_tone_build(set, kind);
    const bool from_picture = kind == TEX_KIND_CLONE || (k->mode == TEX_MODE_GRID && tip_size >= grid_picture_min_size);
    // A missing or ill-fitting picture is no error: the tips are generated instead. Only a failed
    // generation gives up, and then the set is freed so the caller holds nothing.
    if (from_picture && tex_tips_load(set, folder, k->prefix)) return 1;
    if (!tex_tips_generate(set, kind, folder)) {
        tex_tip_set_free(set);
        return 0;
    }
    return 1;
}

// The raster brush surface: one dab's coverage agrees with an independent computation of the
// dab formula (dab_oracle.py) for several radii, hardnesses, aspect ratios and angles, painting
// and erasing; dabs stay inside the layer and the selection; dabs painted a row run at a time in
// vector lanes give the bytes the pixel-by-pixel painting gave; colour sampling for smudging.
#include "paint/brush/mp_surface.h"

#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/pixel_layer.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "platform/crt_random.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Owns one layer for the length of a scope. The destructor frees it, so holders are passed by
// pointer or used in place: a copy would free the same layer twice.
struct layer_holder {
    explicit layer_holder(int w, int h, bool alpha = true)
        : layer(alpha ? layer_bitmap_create_alpha(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                      : layer_bitmap_create(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)) {}
    ~layer_holder() { layer_bitmap_free(layer); }
    // Reads the alpha plane directly, as fill_opaque() does, so both are for holders made with
    // alpha true.
    BYTE alpha(int x, int y) const { return *dib_pixel_ptr(layer->alpha, x, y); }
    // Every pixel fully opaque black.
    void fill_opaque() {
        for (int y = 0; y < layer->height; ++y)
            for (int x = 0; x < layer->width; ++x) {
                BYTE* p = dib_pixel_ptr(layer->image, x, y);
                p[0] = p[1] = p[2] = 0;
                *dib_pixel_ptr(layer->alpha, x, y) = 255;
            }
        // Bytes written straight into the planes bypass the painting calls, so the painted box is
        // set by hand. Right and bottom are exclusive.
        RECT whole{0, 0, layer->width, layer->height};
        layer_bitmap_set_box(layer, &whole);
    }
    layer_bitmap* layer;
};

// One expected pixel: the alpha byte after the dab, and a flag for pixels that the comparison
// leaves out.
struct oracle_pixel {
    int value;
    bool edge;
};
using oracle_grid = std::vector<std::vector<oracle_pixel>>;

// The fields stand in the order in which a line of the script's input lists them, after the width
// and height.
struct dab_case {
    float x, y, radius, opaque, hardness, ratio, angle;
    bool erase;
};

// The oracle's grids for every case, from one run of the script.
std::vector<oracle_grid> oracle(int w, int h, const std::vector<dab_case>& cases) {
    temp_folder folder;
    // Floats are written with the stream's default six significant digits. The first case becomes
    // "48 40 10.3 9.7 3 0.8 1 1 0 paint". A case value needing more digits would reach the script
    // rounded, and the two sides would compute different dabs.
    std::ostringstream list;
    for (const dab_case& c : cases)
        list << w << ' ' << h << ' ' << c.x << ' ' << c.y << ' ' << c.radius << ' ' << c.opaque << ' ' << c.hardness
             << ' ' << c.ratio << ' ' << c.angle << ' ' << (c.erase ? "erase" : "paint") << '\n';
    write_file(folder.file("cases.txt"), list.str());
    std::string output;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. The caller's check on the number of grids stops the test if the output is short.
    EXPECT_EQ(run_command("python3 " + source_dir() + "/tests/paint/dab_oracle.py " + folder.file("cases.txt"), &output),
              0)
        << output;
    // Starts with one open grid. A blank line closes the current grid and opens the next, so two
    // cases leave three grids, the last one empty.
    std::vector<oracle_grid> grids(1);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            grids.emplace_back();
            continue;
        }
        std::istringstream words(line);
        std::string word;
        std::vector<oracle_pixel> row;
        while (words >> word) {
            // A word is value, colon, flag: "137:0" gives the value 137 and edge false.
            const size_t colon = word.find(':');
            row.push_back({std::stoi(word.substr(0, colon)), word.substr(colon + 1) == "1"});
        }
        grids.back().push_back(row);
    }
    // Drops the empty grid opened by the final blank line. This relies on the output ending every
    // grid with a blank line; without the last one, a real grid would be lost.
    grids.pop_back();
    return grids;
}

// Draws each case on a fresh layer and compares its alpha plane with the script's grid. The colour
// is not examined here, only the coverage.
TEST(MpSurface, DabCoverageAgreesWithTheFormula) {
    const std::vector<dab_case> rows = {
        {10.3f, 9.7f, 3.0f, 0.8f, 1.0f, 1.0f, 0.0f, false}, // a uniform disc of the opaque value
        {16.2f, 15.5f, 7.5f, 1.0f, 0.5f, 1.0f, 0.0f, false},
        {20.5f, 20.5f, 10.0f, 0.9f, 0.8f, 3.0f, 30.0f, false},
        {24.0f, 24.3f, 12.0f, 1.0f, 0.2f, 5.0f, 125.0f, false},
        {5.5f, 5.5f, 0.6f, 1.0f, 0.9f, 1.0f, 0.0f, false}, // smaller than a pixel
        {30.0f, 12.0f, 9.0f, 0.6f, 0.95f, 2.0f, 90.0f, false},
        {-2.0f, 20.0f, 8.0f, 1.0f, 0.7f, 1.0f, 0.0f, false}, // over the left edge
        {20.0f, 20.0f, 9.0f, 0.7f, 0.6f, 1.5f, 60.0f, true}, // erasing from full alpha
        {12.0f, 30.0f, 6.0f, 1.0f, 1.0f, 4.0f, 170.0f, true},
    };
    const int w = 48, h = 40;
    const std::vector<oracle_grid> grids = oracle(w, h, rows);
    ASSERT_EQ(grids.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const dab_case& r = rows[i];
        SCOPED_TRACE(testing::Message() << "radius " << r.radius << " hardness " << r.hardness << " ratio " << r.ratio
                                        << " angle " << r.angle << (r.erase ? " erasing" : ""));
        layer_holder l(w, h);
        // Erasing needs something to remove, so it starts from alpha 255. The value of an
        // untouched pixel is therefore 255 when erasing and 0 when painting, which is what the
        // conditions below test against.
        if (r.erase) l.fill_opaque();
        mp_surface surface(0, 0, 0);
        surface.layer = l.layer;
        surface.erase = r.erase ? 1 : 0;
        RECT rect;
        ASSERT_EQ(surface.draw_dab(r.x, r.y, r.radius, 0, 0, 0, r.opaque, r.hardness, 1.0f, r.ratio, r.angle, &rect), 1);
        const oracle_grid& expected = grids[i];
        ASSERT_EQ(expected.size(), static_cast<size_t>(h));
        // covered counts the pixels the script expects to change, so a case that misses the layer
        // cannot pass unnoticed; compared counts those not skipped as edges.
        int compared = 0, covered = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const oracle_pixel& e = expected[static_cast<size_t>(y)][static_cast<size_t>(x)];
                const int got = l.alpha(x, y);
                if (e.value != (r.erase ? 255 : 0)) ++covered;
                // Skipped pixels also escape the rectangle check below, so the limit on their
                // number after the loops matters.
                if (e.edge) continue;
                ++compared;
                // One byte step of difference is allowed for rounding between the two
                // computations.
                ASSERT_NEAR(got, e.value, 1) << "at " << x << "," << y;
                // Every changed pixel lies inside the rectangle the dab reports.
                if (got != (r.erase ? 255 : 0)) {
                    ASSERT_TRUE(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) << x << "," << y;
                }
            }
        }
        EXPECT_GT(covered, 0);
        // The layer has 48 x 40 = 1920 pixels and more than 1912 must be compared, so at most 7
        // may be flagged as edges in a case.
        EXPECT_GT(compared, w * h - 8);
        EXPECT_GE(rect.left, 0);
        EXPECT_LE(rect.right, w);
    }
}

TEST(MpSurface, DabsThatCannotPaintPaintNothing) {
    struct row {
        const char* what;
        float x, y, radius, opaque, hardness;
    };
    const row rows[] = {
        {"radius 0.05", 10, 10, 0.05f, 1, 1},
        {"opacity 0", 10, 10, 5, 0, 1},
        {"hardness 0", 10, 10, 5, 1, 0},
        {"far outside", 1e9f, 10, 5, 1, 1},
        {"far outside the other way", -1e9f, -1e9f, 800, 1, 1},
        {"not a number", std::nanf(""), 10, 5, 1, 1},
        {"infinite radius", 10, 10, INFINITY, 1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        layer_holder l(20, 20);
        mp_surface surface(0, 0, 0);
        surface.layer = l.layer;
        // Starts with a width of 2, so the check for an empty rectangle passes only if draw_dab
        // writes to it even when it paints nothing.
        RECT rect{1, 2, 3, 4};
        const int painted = surface.draw_dab(r.x, r.y, r.radius, 0, 0, 0, r.opaque, r.hardness, 1, 1, 0, &rect);
        if (std::isinf(r.radius)) {
            // An unbounded radius is held at the model's largest: the whole layer, and no further.
            EXPECT_EQ(painted, 1);
            EXPECT_EQ(rect.right, 20);
            continue;
        }
        EXPECT_EQ(painted, 0);
        EXPECT_EQ(rect.right - rect.left, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(l.alpha(x, y), 0);
    }
}

TEST(MpSurface, SelectionTextureAndPaperShapeTheDab) {
    layer_holder l(40, 40);
    // The arguments are the x pair and then the y pair, unlike a RECT's left, top, right, bottom.
    rgn* selection = rgn_create_rect(10, 30, 10, 20); // x 10..30, y 10..20
    ASSERT_NE(selection, nullptr);
    mp_surface surface(0, 0, 0);
    surface.layer = l.layer;
    surface.selection = selection;
    RECT rect;
    // The disc is centred on the selection's lower edge and reaches from 5 to 35 both ways, so it
    // extends past the selection on all four sides.
    ASSERT_EQ(surface.draw_dab(20, 20, 15, 0, 0, 0, 1, 1, 1, 1, 0, &rect), 1);
    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            DWORD cell = 0;
            if (l.alpha(x, y) != 0) {
                ASSERT_EQ(rgn_get_cell(selection, x, y, &cell), 1) << x << "," << y;
                ++inside;
            }
        }
    // Guards against a dab that painted nothing. The selection holds about 20 x 10 = 200 pixels,
    // and even the centre of its far corner pixel, (10.5, 10.5), is 13.4 from the dab's centre,
    // within the radius of 15.
    EXPECT_GT(inside, 100);
    rgn_free(selection);

    // A texture replaces the colour; a paper grain scales the opacity by its first byte.
    layer_holder t(8, 8);
    dib* texture = dib_create(2, 1, true, 0x0000FF); // red, then blue
    // Pixels are stored blue, green, red. The second pixel starts red like the first; setting byte
    // 0 and clearing byte 2 turns it blue.
    BYTE* blue = dib_pixel_ptr(texture, 1, 0);
    blue[0] = 255, blue[2] = 0;
    // A grain one pixel wide and two high: even rows keep the full opacity, odd rows get 51 / 255
    // = 0.2 of it.
    dib* paper = dib_create(1, 2, false, 0);
    *dib_pixel_ptr(paper, 0, 0) = 255;
    *dib_pixel_ptr(paper, 0, 1) = 51;
    mp_surface textured(0, 0, 0);
    textured.layer = t.layer;
    textured.texture = texture;
    textured.grain = paper;
    // The colour passed is green, which the texture does not contain, so the red and blue found
    // below can only come from the texture. Radius 6 around (4, 4) covers the whole 8 x 8 layer.
    ASSERT_EQ(textured.draw_dab(4, 4, 6, 0, 1, 0, 1, 1, 1, 1, 0, &rect), 1);
    EXPECT_EQ(t.alpha(2, 2), 255);
    // Row 3 falls on the grain's row 3 % 2 = 1, so an opacity of 0.2 over an empty layer leaves
    // alpha 0.2 x 255 = 51.
    EXPECT_NEAR(t.alpha(2, 3), 51, 1);
    EXPECT_EQ(dib_pixel_ptr(t.layer->image, 2, 2)[2], 255); // red at even columns
    EXPECT_EQ(dib_pixel_ptr(t.layer->image, 3, 2)[0], 255); // blue at odd ones
    dib_free(texture);
    dib_free(paper);
}

// The dab as it was painted pixel by pixel before its rows were painted in runs: the same
// geometry and opacity profile, each pixel painted over (or erased) on its own, its thumbnail
// sample refreshed after it, and the box of the pixels painted. Returns that box (empty when
// nothing was painted); the layer's painted box is left to the caller.
RECT dab_pixel_by_pixel(const mp_surface& s, float x, float y, float radius, float red, float green, float blue,
                        float opaque, float hardness, float alpha_factor, float ratio, float angle) {
    RECT none{0, 0, 0, 0};
    layer_bitmap* layer = s.layer;
    // A texture that is not 24-bit or has no width is ignored, and the dab falls back to the plain
    // colour.
    const dib* tex = s.texture && dib_is_24bit(s.texture) && dib_width(s.texture) > 0 ? s.texture : nullptr;
    const dib* paper = s.grain;
    alpha_factor = std::clamp(alpha_factor, 0.0f, 1.0f);
    // Written as a negated comparison so that a NaN ratio also becomes 1; a test for ratio < 1
    // would let it through.
    if (!(ratio >= 1.0f)) ratio = 1.0f;
    const BYTE cr = unit_to_byte(std::clamp(red, 0.0f, 1.0f)), cg = unit_to_byte(std::clamp(green, 0.0f, 1.0f)),
               cb = unit_to_byte(std::clamp(blue, 0.0f, 1.0f));
    opaque = std::clamp(opaque, 0.0f, 1.0f);
    hardness = std::clamp(hardness, 0.0f, 1.0f);
    // Hardness 0 has to leave here because the inner slope below divides by it. The negated radius
    // test also turns away NaN.
    if (opaque == 0.0f || !(radius >= 0.1f) || hardness == 0.0f) return none;
    // The ratio is at least 1 and only narrows the dab, so a square of the radius plus one pixel
    // holds it at any angle. With x 10.3 and radius 3 the columns run from floor(6.3) = 6 to
    // ceil(14.3) = 15. The casts to int need coordinates that fit, which the callers here keep to.
    const float reach = radius + 1.0f;
    const int bx0 = std::max(0, int(std::floor(x - reach))), by0 = std::max(0, int(std::floor(y - reach)));
    const int bx1 = std::min(int(layer->width - 1), int(std::ceil(x + reach)));
    const int by1 = std::min(int(layer->height - 1), int(std::ceil(y + reach)));
    if (bx0 > bx1 || by0 > by1) return none;
    const float a = angle / 360.0f * 2.0f * MP_PI;
    const float cs = std::cos(a), sn = std::sin(a);
    const float inv_r2 = 1.0f / (radius * radius);
    const bool alpha = layer->kind == LAYER_KIND_ALPHA;
    // The spacing of the layer pixels that feed the thumbnail: the scale with its fraction cut
    // off, and at least 1 so that the remainder below never divides by zero.
    const LONG thumb_x = layer->scale_x > 1.0f ? LONG(layer->scale_x) : 1;
    const LONG thumb_y = layer->scale_y > 1.0f ? LONG(layer->scale_y) : 1;
    const bool hard = hardness >= 1.0f;
    // The opacity is two straight lines over the squared distance rr, meeting at rr = hardness
    // with the value opaque x hardness. For hardness 0.5 and opaque 1 the slope is -1 and outer is
    // 1: rr 0.25 gives 0.75, rr 0.5 gives 0.5, rr 0.75 gives 0.25 and the rim gives 0. Hardness 1
    // is handled apart because outer would divide by zero.
    const float inner_slope = hard ? 0.0f : 1.0f - 1.0f / hardness;
    const float outer = hard ? opaque : opaque * hardness / (1.0f - hardness);
    // Starts inside out, so the first painted pixel sets all four sides. If no pixel is painted it
    // stays inside out, and the return below turns it into the empty box.
    RECT touched{bx1 + 1, by1 + 1, bx0, by0};
    for (int py = by0; py <= by1; ++py) {
        // Distances are measured from the pixel's centre, hence the half.
        const float yy = float(py) + 0.5f - y;
        for (int px = bx0; px <= bx1; ++px) {
            const float xx = float(px) + 0.5f - x;
            // Turns the offset into the dab's own axes and stretches one of them, which makes the
            // dab thinner that way: radius 10 with ratio 3 reaches 10 along the other axis but
            // only 3.33 along this one.
            const float yyr = (yy * cs - xx * sn) * ratio;
            const float xxr = yy * sn + xx * cs;
            const float rr = (yyr * yyr + xxr * xxr) * inv_r2;
            if (rr > 1.0f) continue;
            DWORD cell = 0;
            if (s.selection && !rgn_get_cell(s.selection, px, py, &cell)) continue;
            float o = (hard            ? opaque
                       : rr < hardness ? opaque * (1.0f + rr * inner_slope)
                                       : outer * (1.0f - rr)) *
                      alpha_factor;
            // The grain repeats in layer coordinates, not from the dab's corner, so overlapping
            // dabs meet the same grain at the same pixel. The box is clipped at 0, so the
            // remainders are not negative.
            if (paper)
                o *= opacity_of(
                    dib_pixel_ptr(paper, 0,
                                  py % dib_height(paper))[(px % dib_width(paper)) * dib_bytes_per_pixel(paper)]);
            // A pixel whose opacity comes to 0 does not count as painted and does not widen the
            // box, so an alpha factor of 0 returns the empty box.
            if (!(o > 0.0f)) continue;
            BYTE* pixel = dib_pixel_ptr(layer->image, px, py);
            BYTE* alpha_byte = alpha ? dib_pixel_ptr(layer->alpha, px, py) : nullptr;
            // Erasing comes before the texture and the colour, so neither plays a part in it. On a
            // layer without alpha, alpha_byte is null.
            if (s.erase) {
                pixel_erase_partial(alpha_byte, nullptr, pixel, o);
            } else if (tex) {
                const BYTE* t = dib_pixel_ptr(tex, px % dib_width(tex), py % dib_height(tex));
                pixel_paint_over(pixel, alpha_byte, t[2], t[1], t[0], std::min(o, 1.0f), nullptr);
            } else {
                pixel_paint_over(pixel, alpha_byte, cr, cg, cb, std::min(o, 1.0f), nullptr);
            }
            if (py % thumb_y == 0 && px % thumb_x == 0) layer_bitmap_thumb_set_pixel(layer, px, py);
            touched = RECT{std::min<LONG>(touched.left, px), std::min<LONG>(touched.top, py),
                           std::max<LONG>(touched.right, px + 1), std::max<LONG>(touched.bottom, py + 1)};
        }
    }
    return touched.right <= touched.left ? none : touched;
}

// Two missing planes count as equal, a missing and a present one as different, which lets layers
// without alpha go through the same checks. Size and stride are taken from the first plane alone,
// so both must have the same dimensions.
bool same_plane(const dib* a, const dib* b) {
    if (!a || !b) return a == b;
    return std::memcmp(dib_bits(a), dib_bits(b), dib_row_stride(a) * size_t(dib_height(a))) == 0;
}

// Seeded random dabs of every kind (hard and soft, stretched and turned, over the layer's edges,
// wider than a run of the rows, textured, on paper, within a selection, erasing, on layers with
// and without alpha over random pixels): image, alpha, thumbnail and box equal the pixel-by-pixel
// painting's.
TEST(MpSurface, DabsEqualPaintingPixelByPixel) {
    opacity_table_init();
    crt_random_state random;
    random.seed(5);
    // Maps the generator's 0 to 32767 onto 0 to 1, both ends included. All the dabs draw from this
    // one sequence, so an added or removed call changes each later dab.
    auto unit = [&random] { return float(random.next()) / 32767.0f; };
    const int w = 620, h = 300;
    dib* texture = dib_create(7, 5, true, 0);
    dib* paper = dib_create(9, 4, false, 0);
    // Each texture row has 7 pixels of 3 bytes, 21 in all.
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 21; ++i) dib_pixel_ptr(texture, 0, y)[i] = BYTE(random.next());
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 9; ++i) dib_pixel_ptr(paper, 0, y)[i] = BYTE(random.next());
    rgn* selection = rgn_create_rect(40, 500, 30, 260);
    const float hardnesses[] = {1.0f, 0.8f, 0.3f, 0.05f};
    const float radii[] = {0.6f, 2.5f, 9.0f, 40.0f, 140.0f, 290.0f};
    // Two kinds of layer times six variants make 12 combinations, so 96 rounds run each of them 8
    // times.
    for (int round = 0; round < 96; ++round) {
        const bool with_alpha = round % 2 == 0;
        const int extra = (round / 2) % 6; // plain, texture, paper, selection, erase, all
        SCOPED_TRACE(testing::Message() << "round " << round);
        layer_holder got(w, h, with_alpha), want(w, h, with_alpha);
        for (layer_holder* l : {&got, &want}) {
            crt_random_state fill;
            // Both layers are filled from the same seed and so start out identical. The separate
            // generator keeps the fill from shifting the sequence that the dabs are drawn from.
            fill.seed(uint32_t(round) + 100);
            for (int y = 0; y < h; ++y) {
                BYTE* p = dib_pixel_ptr(l->layer->image, 0, y);
                for (int i = 0; i < 3 * w; ++i) p[i] = BYTE(fill.next());
                if (with_alpha)
                    for (int x = 0; x < w; ++x)
                        *dib_pixel_ptr(l->layer->alpha, x, y) = BYTE(fill.next() % 3 == 0 ? 0 : fill.next());
            }
            RECT whole{0, 0, w, h};
            if (with_alpha) layer_bitmap_set_box(l->layer, &whole);
        }
        mp_surface a(0.1f, 0.5f, 0.9f), b(0.1f, 0.5f, 0.9f);
        a.layer = got.layer;
        b.layer = want.layer;
        // Variant 5 combines texture, paper and selection but does not erase; only variant 4 does.
        // Both surfaces must get the same settings.
        for (mp_surface* s : {&a, &b}) {
            s->texture = extra == 1 || extra == 5 ? texture : nullptr;
            s->grain = extra == 2 || extra == 5 ? paper : nullptr;
            s->selection = extra == 3 || extra == 5 ? selection : nullptr;
            s->erase = extra == 4 ? 1 : 0;
        }
        for (int dab = 0; dab < 4; ++dab) {
            // Centres run from -60 to 680 across and from -60 to 360 down, so some dabs hang over
            // an edge or miss the layer. Each value is drawn in its own initialiser, which fixes
            // the order of the calls; as function arguments their order would be unspecified.
            const float x = -60.0f + unit() * (w + 120), y = -60.0f + unit() * (h + 120);
            const float radius = radii[random.next() % 6] * (0.8f + 0.4f * unit());
            // Dabs 1 and 3 have full opacity, and dab 3 has an alpha factor of 1 as well, so each
            // round includes one dab with nothing thinning it but its hardness and the paper.
            const float opaque = dab % 2 ? 1.0f : unit(), hardness = hardnesses[random.next() % 4];
            const float factor = dab == 3 ? 1.0f : unit(), ratio = random.next() % 3 == 0 ? 1.0f + 4.0f * unit() : 1.0f;
            const float angle = random.next() % 2 ? 360.0f * unit() : 0.0f;
            const float r = unit(), g = unit(), bl = unit();
            SCOPED_TRACE(testing::Message() << "dab " << dab << " at " << x << "," << y << " radius " << radius
                                            << " hardness " << hardness << " ratio " << ratio << " angle " << angle);
            RECT rect;
            const int painted = a.draw_dab(x, y, radius, r, g, bl, opaque, hardness, factor, ratio, angle, &rect);
            const RECT box = dab_pixel_by_pixel(b, x, y, radius, r, g, bl, opaque, hardness, factor, ratio, angle);
            ASSERT_EQ(painted, box.right > box.left ? 1 : 0);
            if (painted) {
                // The reference leaves the layer's box alone, so it is extended here, before the
                // clipping below uses it. Erasing adds no painted area and a layer without alpha
                // is left as it is; the last check of the loop holds draw_dab to the same.
                if (!b.erase && with_alpha) layer_bitmap_extend_box(want.layer, &box);
                RECT clipped = box;
                layer_bitmap_clip_to_painted_box(&clipped, want.layer, false);
                EXPECT_EQ(rect.left, clipped.left);
                EXPECT_EQ(rect.top, clipped.top);
                EXPECT_EQ(rect.right, clipped.right);
                EXPECT_EQ(rect.bottom, clipped.bottom);
            }
            // The four dabs of a round build up on the same two layers. Comparing after each one
            // and stopping at a mismatch points to the first dab that differs.
            ASSERT_TRUE(same_plane(got.layer->image, want.layer->image));
            ASSERT_TRUE(same_plane(got.layer->alpha, want.layer->alpha));
            ASSERT_TRUE(same_plane(got.layer->thumbnail, want.layer->thumbnail));
            EXPECT_EQ(std::memcmp(&got.layer->painted_box, &want.layer->painted_box, sizeof(RECT)), 0);
        }
    }
    rgn_free(selection);
    dib_free(texture);
    dib_free(paper);
    opacity_table_free();
}

// Hard dabs, whose interior is painted at one opacity without working out each pixel's: large
// and small, round, stretched up to and past the stretch that takes the quick way, turned,
// across the layer's edges, at opacities of 0 and between: image, alpha, thumbnail and box
// equal the pixel-by-pixel painting's.
TEST(MpSurface, HardDabsEqualPaintingPixelByPixel) {
    opacity_table_init();
    struct hard_case {
        float x, y, radius, ratio, angle, opaque, factor;
    };
    // One row has an alpha factor of 0: the reference then returns the empty box and draw_dab must
    // return 0.
    const hard_case cases[] = {
        {300.25f, 150.5f, 140.0f, 1.0f, 0.0f, 0.5f, 1.0f},  {310.7f, 149.1f, 97.3f, 2.5f, 33.0f, 1.0f, 0.7f},
        {-20.0f, 40.0f, 120.0f, 1.0f, 90.0f, 0.8f, 1.0f},   {600.0f, 290.0f, 60.0f, 1.3f, 200.0f, 0.3f, 1.0f},
        {300.0f, 150.0f, 250.0f, 64.0f, 10.0f, 1.0f, 1.0f}, {300.0f, 150.0f, 250.0f, 70.0f, 45.0f, 1.0f, 1.0f},
        {100.5f, 100.5f, 3.2f, 1.0f, 0.0f, 1.0f, 1.0f},     {200.0f, 120.0f, 11.0f, 1.0f, 0.0f, 0.6f, 0.0f},
        {420.0f, 10.0f, 30.0f, 4.0f, 301.0f, 0.9f, 0.5f},   {308.0f, 151.0f, 8.0f, 1.0f, 0.0f, 1.0f, 1.0f},
    };
    const int w = 620, h = 300;
    crt_random_state random;
    random.seed(8);
    // Each case gets a fresh pair of layers, so unlike the random test no dab paints over an
    // earlier one.
    for (bool with_alpha : {false, true})
        for (const hard_case& c : cases) {
            SCOPED_TRACE(testing::Message() << "dab at " << c.x << "," << c.y << " radius " << c.radius << " ratio "
                                            << c.ratio << " angle " << c.angle << " alpha " << with_alpha);
            layer_holder got(w, h, with_alpha), want(w, h, with_alpha);
            for (layer_holder* l : {&got, &want}) {
                crt_random_state fill;
                fill.seed(31);
                for (int y = 0; y < h; ++y) {
                    BYTE* p = dib_pixel_ptr(l->layer->image, 0, y);
                    for (int i = 0; i < 3 * w; ++i) p[i] = BYTE(fill.next());
                    if (with_alpha)
                        for (int x = 0; x < w; ++x) *dib_pixel_ptr(l->layer->alpha, x, y) = BYTE(fill.next());
                }
                // Brings the thumbnail in line with the random pixels first. The dab then
                // refreshes only the samples it touches, so a sample missed or refreshed wrongly
                // shows up against the reference.
                layer_bitmap_update_thumbnail(l->layer);
            }
            mp_surface a(0.1f, 0.5f, 0.9f), b(0.1f, 0.5f, 0.9f);
            a.layer = got.layer;
            b.layer = want.layer;
            RECT rect;
            // Hardness is fixed at 1 on both sides, so opacity is the same across the dab and
            // drops straight to nothing at the rim.
            const int painted = a.draw_dab(c.x, c.y, c.radius, 0.2f, 0.6f, 0.95f, c.opaque, 1.0f, c.factor, c.ratio,
                                           c.angle, &rect);
            const RECT box = dab_pixel_by_pixel(b, c.x, c.y, c.radius, 0.2f, 0.6f, 0.95f, c.opaque, 1.0f, c.factor,
                                                c.ratio, c.angle);
            ASSERT_EQ(painted, box.right > box.left ? 1 : 0);
            // The fill above does not set the box by hand here, so the comparison below covers how
            // draw_dab extends it. No case erases, so that needs no condition.
            if (painted && with_alpha) layer_bitmap_extend_box(want.layer, &box);
            EXPECT_TRUE(same_plane(got.layer->image, want.layer->image));
            EXPECT_TRUE(same_plane(got.layer->alpha, want.layer->alpha));
            EXPECT_TRUE(same_plane(got.layer->thumbnail, want.layer->thumbnail));
            EXPECT_EQ(std::memcmp(&got.layer->painted_box, &want.layer->painted_box, sizeof(RECT)), 0);
        }
    opacity_table_free();
}

TEST(MpSurface, SamplingForSmudge) {
    float r, g, b, a;
    // Over a fully transparent area of a layer with alpha: all zero.
    layer_holder clear(30, 30);
    mp_surface surface(0.5f, 0.5f, 0.5f);
    surface.layer = clear.layer;
    ASSERT_EQ(surface.get_color(15, 15, 5, &r, &g, &b, &a), 1);
    EXPECT_EQ(r + g + b + a, 0.0f);
    // In colour-variation mode the empty paper gives colours around the pen's.
    surface.mode = 1;
    ASSERT_EQ(surface.get_color(15, 15, 5, &r, &g, &b, &a), 1);
    // Only alpha is checked, since the colours vary around the pen's.
    EXPECT_EQ(a, 0.0f);

    // An opaque layer: its colour, alpha 1; nothing outside it.
    layer_holder solid(30, 30, false);
    layer_bitmap_clear(solid.layer, 255, 0, 0);
    mp_surface on_solid(0, 0, 0);
    on_solid.layer = solid.layer;
    ASSERT_EQ(on_solid.get_color(15, 15, 4, &r, &g, &b, &a), 1);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // A radius of 4 around -100 does not reach the layer. The 1e20 in the next call is also beyond
    // the range of int, where a bare cast would be undefined; both must report that nothing was
    // sampled.
    EXPECT_EQ(on_solid.get_color(-100, 15, 4, &r, &g, &b, &a), 0);
    EXPECT_EQ(on_solid.get_color(1e20f, 15, 4, &r, &g, &b, &a), 0);
}

} // namespace

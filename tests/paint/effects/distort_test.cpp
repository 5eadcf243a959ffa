// Distortions: the lens magnifies and pinches about the row above the point, the warp drags
// content forward along the stroke, the water drop ripples symmetrically within its reach, the
// mesh keeps the layer's outer edges; refusals and failures leave the layer as it was.
#include "paint/effects/distort.h"

#include "image/codecs/dib_png.h"
#include "image/regions/rgn_shape.h"
#include "platform/crt_random.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// Frees the layer when the scope ends, which includes the early return of a failed ASSERT. Each
// layer has one owner; the functions under test get the raw pointer and do not take it over.
struct layer_owner {
    layer_bitmap* layer;
    explicit layer_owner(layer_bitmap* l) : layer(l) {}
    ~layer_owner() { layer_bitmap_free(layer); }
};

// R = x, G = y (clamped to 255), B a speckle: positions can be read back from colours.
layer_bitmap* make_coordinates(LONG w, LONG h, bool alpha = false) {
    // The generator is local and starts from the same seed on each call, so two calls with equal
    // arguments give equal layers. The mesh test relies on this when it compares layers made
    // separately.
    layer_bitmap* l = alpha ? layer_bitmap_create_alpha(w, h, 40, 24) : layer_bitmap_create(w, h, 40, 24);
    crt_random_state random;
    random.seed(3);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = dib_pixel_ptr(l->image, x, y);
            // Bytes lie in the order blue, green, red. Coordinates above 255 all read as 255, so a
            // position can be told from its colour only in the first 256 columns and rows.
            p[2] = BYTE(std::min<LONG>(x, 255)), p[1] = BYTE(std::min<LONG>(y, 255)), p[0] = BYTE(random.next());
            if (alpha) *dib_pixel_ptr(l->alpha, x, y) = 255;
        }
    // The loop writes straight into the pixels, so the painted box and the thumbnail are brought
    // up to date afterwards.
    layer_bitmap_compute_painted_box(l);
    layer_bitmap_update_thumbnail(l);
    return l;
}

// Counts whole rows by their stride, so any padding at the row ends is compared as well.
size_t pixel_bytes(const dib* d) { return dib_row_stride(d) * size_t(dib_height(d)); }

// Both layers must have the same size, since the lengths come from a, and b must have an alpha
// plane whenever a has one. Alpha is compared only when a has it.
bool same_pixels(const layer_bitmap* a, const layer_bitmap* b) {
    if (std::memcmp(dib_bits(a->image), dib_bits(b->image), pixel_bytes(a->image))) return false;
    return !a->alpha || !std::memcmp(dib_bits(a->alpha), dib_bits(b->alpha), pixel_bytes(a->alpha));
}

BYTE red(const layer_bitmap* l, LONG x, LONG y) { return dib_pixel_ptr(l->image, x, y)[2]; }
BYTE green(const layer_bitmap* l, LONG x, LONG y) { return dib_pixel_ptr(l->image, x, y)[1]; }

// Asks for four zeros, not just for no area: a box such as (5, 5, 5, 5) does not count as empty
// here.
bool empty(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

} // namespace

TEST(distortions, lens_magnifies_and_pinches_about_the_row_above) {
    struct lens_case {
        float strength;
        int expect_at_10; // how far the content 10 px from the centre came from (truncated)
    };
    // source radius d (s + (1 - s) d / r) at d = 10, r = 60
    for (const lens_case c : {lens_case{0.5f, 5}, lens_case{2.0f, 18}}) {
        // Each strength starts from a fresh layer. At 256 columns the red channel holds every x
        // without clamping, so a colour read back is an exact source column.
        layer_owner l(make_coordinates(256, 220));
        layer_owner before(layer_bitmap_clone(l.layer));
        RECT dirty;
        // Row 101 is passed to get a centre on row 100. With radius 60 the disc spans columns 68
        // to 188 and rows 40 to 160, which is where the limits on the dirty box come from; its
        // right and bottom are exclusive, hence 189 and 161.
        ASSERT_EQ(lens_apply(l.layer, 128, 101, 60, c.strength, nullptr, &dirty), 1);
        // The centre is (128, 100): it keeps its colour, and the picture moves symmetrically about it.
        EXPECT_EQ(red(l.layer, 128, 100), 128);
        EXPECT_EQ(green(l.layer, 128, 100), 100);
        // For strength 0.5 the source distance is 10 x (0.5 + 0.5 x 10 / 60) = 5.83, so column 138
        // shows 133 and the difference is 5. For strength 2 it is 10 x (2 - 10 / 60) = 18.33,
        // which gives 18.
        EXPECT_EQ(red(l.layer, 138, 100) - 128, c.expect_at_10) << c.strength;
        // On this side truncation goes away from the centre: 128 - 5.83 = 122.17 becomes 122, a
        // difference of 6, and 128 - 18.33 = 109.67 becomes 109, a difference of 19.
        EXPECT_EQ(128 - red(l.layer, 118, 100), c.expect_at_10 + 1) << c.strength; // truncation of 128 - 5.8
        EXPECT_EQ(green(l.layer, 128, 110) - 100, c.expect_at_10) << c.strength;
        EXPECT_EQ(100 - green(l.layer, 128, 90), c.expect_at_10 + 1) << c.strength;
        // Outside the disc nothing moves, and the dirty box holds the disc.
        EXPECT_EQ(red(l.layer, 128 + 62, 100), 128 + 62);
        EXPECT_EQ(green(l.layer, 128, 100 - 62), 100 - 62);
        EXPECT_LE(dirty.left, 68);
        EXPECT_GE(dirty.right, 189);
        EXPECT_LE(dirty.top, 40);
        EXPECT_GE(dirty.bottom, 161);
        EXPECT_FALSE(same_pixels(l.layer, before.layer));
    }
}

TEST(distortions, refusals_and_no_ops_leave_the_layer_alone) {
    struct refusal_case {
        const char* name;
        bool alpha;
        int result;
        // The result alone does not tell whether something was drawn: several cases return 1 and
        // still must change nothing. The loop below therefore checks the pixels and the dirty box
        // for each case, whatever its result.
        std::function<int(layer_bitmap*, RECT*)> apply;
    };
    const refusal_case cases[] = {
        {"lens touching the edge", false, 1,
         [](layer_bitmap* l, RECT* d) { return lens_apply(l, 30, 31, 30, 0.5f, nullptr, d); }},
        {"lens centred at the far ends of the range (no wrap)", false, 1,
         [](layer_bitmap* l, RECT* d) {
             const LONG low = std::numeric_limits<LONG>::min(), high = std::numeric_limits<LONG>::max();
             // Two calls share one expected result: only if both return 1 does 1 + 1 - 1 give the
             // 1 in the table. At the lowest LONG, even stepping to the row above would leave the
             // range.
             return lens_apply(l, low, low, 20, 0.5f, nullptr, d) + lens_apply(l, high, high, 20, 0.5f, nullptr, d) - 1;
         }},
        {"lens of strength 1", false, 1,
         [](layer_bitmap* l, RECT* d) { return lens_apply(l, 60, 50, 20, 1.0f, nullptr, d); }},
        {"lens of strength 1.005", false, 1,
         [](layer_bitmap* l, RECT* d) { return lens_apply(l, 60, 50, 20, 1.005f, nullptr, d); }},
        {"lens of strength 0", false, 1,
         [](layer_bitmap* l, RECT* d) { return lens_apply(l, 60, 50, 20, 0.0f, nullptr, d); }},
        {"lens on a layer with alpha", true, 0,
         [](layer_bitmap* l, RECT* d) { return lens_apply(l, 60, 50, 20, 0.5f, nullptr, d); }},
        {"warp shorter than a pixel", false, 0,
         [](layer_bitmap* l, RECT* d) { return warp_stroke_apply(l, 20, 40, 40, 40, 40, 1, 1, nullptr, d); }},
        {"warp from far away", false, 0,
         [](layer_bitmap* l, RECT* d) { return warp_stroke_apply(l, 20, -2000000000, 40, 40, 40, 1, 1, nullptr, d); }},
        {"water drop on a layer with alpha", true, 0,
         [](layer_bitmap* l, RECT* d) { return water_drop_apply(l, 60, 50, 20, nullptr, d); }},
        {"water drop of radius -7", false, 0,
         [](layer_bitmap* l, RECT* d) { return water_drop_apply(l, 60, 50, -7, nullptr, d); }},
        {"water drop out of reach", false, 1,
         [](layer_bitmap* l, RECT* d) { return water_drop_apply(l, 2000000000, 50, 200, nullptr, d); }},
        {"water drop outside the selection", false, 0,
         [](layer_bitmap* l, RECT* d) {
             // The arguments run left, right, top, bottom, so this region covers columns and rows
             // 500 to 600, well outside the 120 x 100 layer.
             rgn* far = rgn_create_rect(500, 600, 500, 600);
             const int r = water_drop_apply(l, 60, 50, 20, far, d);
             rgn_free(far);
             return r;
         }},
        {"mesh on a layer with alpha", true, 0,
         [](layer_bitmap* l, RECT* d) { return mesh_distort_apply(l, nullptr, 8, d); }},
        {"lens out of memory", false, 0,
         [](layer_bitmap* l, RECT* d) {
             mem_fail_after(0);
             const int r = lens_apply(l, 60, 50, 20, 0.5f, nullptr, d);
             // The allocator's failure setting outlives the call, so it is switched off before
             // returning; otherwise the layers of the next case could not be built. That is also
             // why the result is kept in r instead of being returned directly.
             mem_fail_after(-1);
             return r;
         }},
        {"water drop out of memory", false, 0,
         [](layer_bitmap* l, RECT* d) {
             mem_fail_after(1);
             const int r = water_drop_apply(l, 60, 50, 20, nullptr, d);
             mem_fail_after(-1);
             return r;
         }},
        {"mesh out of memory", false, 0,
         [](layer_bitmap* l, RECT* d) {
             mem_fail_after(0);
             const int r = mesh_distort_apply(l, nullptr, 8, d);
             mem_fail_after(-1);
             return r;
         }},
        {"warp out of memory skips every piece", false, 1,
         [](layer_bitmap* l, RECT* d) {
             // Unlike the three cases above, the stroke reports 1 here although none of its pieces
             // could be drawn. The layer and the empty dirty box are what show that nothing
             // happened.
             mem_fail_after(0);
             const int r = warp_stroke_apply(l, 20, 10, 50, 100, 50, 1, 1, nullptr, d);
             mem_fail_after(-1);
             return r;
         }},
    };
    for (const refusal_case& c : cases) {
        layer_owner l(make_coordinates(120, 100, c.alpha));
        layer_owner before(layer_bitmap_clone(l.layer));
        // The box starts with values other than zero, so the check for an empty one passes only if
        // the effect has written the zeros itself, on refusals too.
        RECT dirty = {1, 2, 3, 4};
        EXPECT_EQ(c.apply(l.layer, &dirty), c.result) << c.name;
        EXPECT_TRUE(same_pixels(l.layer, before.layer)) << c.name;
        EXPECT_TRUE(empty(dirty)) << c.name;
    }
    RECT dirty;
    EXPECT_EQ(lens_apply(nullptr, 60, 50, 20, 0.5f, nullptr, &dirty), 0);
    EXPECT_EQ(warp_stroke_apply(nullptr, 20, 0, 0, 50, 50, 1, 1, nullptr, &dirty), 0);
    EXPECT_EQ(water_drop_apply(nullptr, 60, 50, 20, nullptr, &dirty), 0);
    EXPECT_EQ(mesh_distort_apply(nullptr, nullptr, 8, &dirty), 0);
}

TEST(distortions, warp_drags_content_forward_and_clamps_its_radius) {
    // A dark bar across a light layer, pushed to the right along the middle row.
    auto bar_layer = [](bool alpha) {
        layer_bitmap* l = alpha ? layer_bitmap_create_alpha(200, 120, 40, 24) : layer_bitmap_create(200, 120, 40, 24);
        for (LONG y = 0; y < 120; ++y)
            for (LONG x = 0; x < 200; ++x) {
                BYTE* p = dib_pixel_ptr(l->image, x, y);
                // The bar is columns 50 to 55 at value 20 on a ground of 230; the thresholds
                // below, 100 and 200, lie between the two.
                const BYTE v = x >= 50 && x < 56 ? 20 : 230;
                p[0] = p[1] = p[2] = v;
                if (alpha) *dib_pixel_ptr(l->alpha, x, y) = 255;
            }
        layer_bitmap_compute_painted_box(l);
        return l;
    };
    layer_owner l(bar_layer(false));
    RECT dirty;
    ASSERT_EQ(warp_stroke_apply(l.layer, 30, 40, 60, 100, 60, 1.0f, 1.0f, nullptr, &dirty), 1);
    // On the stroke's row the bar has moved forward; the light left behind fills its old place.
    LONG darkest = -1;
    // Scanning from left to right leaves the rightmost dark column in darkest. If the bar had
    // vanished it would stay -1 and fail the next check.
    for (LONG x = 0; x < 200; ++x)
        if (red(l.layer, x, 60) < 100) darkest = x;
    // The bar's last column was 55, so a dark pixel beyond 60 can only have been carried there by
    // the stroke.
    EXPECT_GT(darkest, 60);
    EXPECT_GT(red(l.layer, 52, 60), 200);
    // Rows beyond the radius keep the bar where it was.
    EXPECT_EQ(red(l.layer, 52, 60 - 31), 20);
    EXPECT_EQ(red(l.layer, 70, 60 + 31), 230);
    EXPECT_LE(dirty.left, 41);
    EXPECT_GE(dirty.right, darkest + 1);

    // Radii below 10 act as 10, above 100 as 100.
    for (const auto& pair : {std::pair<LONG, LONG>{5, 10}, std::pair<LONG, LONG>{150, 100}}) {
        // These layers have alpha, which the warp accepts although the lens, the water drop and
        // the mesh refuse it. same_pixels then compares the alpha planes too.
        layer_owner a(bar_layer(true)), b(bar_layer(true));
        RECT da, db;
        ASSERT_EQ(warp_stroke_apply(a.layer, pair.first, 30, 60, 90, 75, 2.0f, 1.0f, nullptr, &da), 1);
        ASSERT_EQ(warp_stroke_apply(b.layer, pair.second, 30, 60, 90, 75, 2.0f, 1.0f, nullptr, &db), 1);
        EXPECT_TRUE(same_pixels(a.layer, b.layer)) << pair.first;
        // The dirty boxes must agree as well, which catches a radius that is limited for the
        // pixels but not for the box.
        EXPECT_EQ(std::memcmp(&da, &db, sizeof da), 0) << pair.first;
    }

    // Pushing in from beyond the left edge drags black in from outside the layer.
    layer_owner edge(bar_layer(false));
    ASSERT_EQ(warp_stroke_apply(edge.layer, 20, -15, 60, 40, 60, 3.0f, 1.0f, nullptr, &dirty), 1);
    EXPECT_LT(red(edge.layer, 2, 60), 50);
    // Row 20 is 40 rows from the stroke and the radius is 20, so the same column keeps its light
    // value there.
    EXPECT_EQ(red(edge.layer, 2, 20), 230);

    // A selection keeps the warp inside it.
    layer_owner kept(bar_layer(false));
    // The selection is columns 0 to 199 and rows 0 to 57. The stroke's own row, 60, lies outside
    // it, so the strongest part of the warp is what has to be held back. The caller keeps the
    // region and frees it after the call.
    rgn* top = rgn_create_rect(0, 200, 0, 58);
    ASSERT_EQ(warp_stroke_apply(kept.layer, 30, 40, 60, 100, 60, 1.0f, 1.0f, top, &dirty), 1);
    rgn_free(top);
    // ASSERT stops at the first wrong pixel, where EXPECT could report thousands.
    for (LONG y = 58; y < 120; ++y)
        for (LONG x = 0; x < 200; ++x) ASSERT_EQ(red(kept.layer, x, y), x >= 50 && x < 56 ? 20 : 230) << x << "," << y;
}

TEST(distortions, water_drop_equals_an_independent_ripple) {
    temp_folder folder;
    layer_owner l(make_coordinates(90, 70));
    const std::string before = folder.file("before.png"), after = folder.file("after.png");
    ASSERT_TRUE(dib_save_png(before.c_str(), l.layer->image, nullptr));
    struct drop_case {
        LONG x, y, radius;
    };
    // In the middle, against the top-left corner (the frame of the picture is never rippled),
    // and reaching past the right edge.
    for (const drop_case c : {drop_case{45, 35, 12}, drop_case{4, 3, 9}, drop_case{86, 40, 20}}) {
        // Each drop works on its own clone, because the script compares with before.png, which
        // shows the untouched layer.
        layer_owner work(layer_bitmap_clone(l.layer));
        RECT dirty;
        ASSERT_EQ(water_drop_apply(work.layer, c.x, c.y, c.radius, nullptr, &dirty), 1);
        ASSERT_TRUE(dib_save_png(after.c_str(), work.layer->image, nullptr));
        std::string out;
        // The script gets both pictures with the drop's centre and radius, and must print 0 for
        // agreement. PNG is lossless, so the files carry the layers' exact colours.
        const std::string command = "/usr/bin/python3 " + source_dir() + "/tests/paint/effects/water_oracle.py " +
                                    before + " " + after + " " + std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                                    std::to_string(c.radius);
        ASSERT_EQ(run_command(command, &out), 0) << out;
        EXPECT_EQ(out, "0\n") << c.x << "," << c.y << " radius " << c.radius;
        EXPECT_FALSE(same_pixels(work.layer, l.layer));
        // The halving is a whole-number division: radius 9 gives 4 + 9 + 8 = 21. For the drop at
        // (4, 3) the box is then (-18, -19, 26, 25), clipped to (0, 0, 26, 25).
        const LONG reach = c.radius / 2 + c.radius + 8;
        RECT expected = {c.x - reach - 1, c.y - reach - 1, c.x + reach + 1, c.y + reach + 1};
        layer_bitmap_clip_rect(work.layer, &expected);
        EXPECT_EQ(std::memcmp(&dirty, &expected, sizeof dirty), 0);
    }
}

TEST(distortions, mesh_keeps_the_outer_edges_and_follows_the_seed) {
    // The mesh draws its displacements from the shared generator, so that is seeded right before
    // each call; any other draw in between would change the result.
    auto run = [](uint32_t seed, int amount, layer_bitmap* l) {
        crt_srand(seed);
        RECT dirty;
        return mesh_distort_apply(l, nullptr, amount, &dirty);
    };
    layer_owner a(make_coordinates(100, 70)), b(make_coordinates(100, 70)), c(make_coordinates(100, 70)),
        d(make_coordinates(100, 70));
    layer_owner before(make_coordinates(100, 70));
    ASSERT_EQ(run(9, 30, a.layer), 1);
    ASSERT_EQ(run(9, 30, b.layer), 1);
    ASSERT_EQ(run(10, 30, c.layer), 1);
    EXPECT_TRUE(same_pixels(a.layer, b.layer));
    // Without this check a mesh that ignored the seed would pass the one above.
    EXPECT_FALSE(same_pixels(a.layer, c.layer));
    EXPECT_FALSE(same_pixels(a.layer, before.layer));
    // The vertices of the outer frame stay: the top row and the left column take their own pixels.
    for (LONG x = 0; x < 100; ++x)
        EXPECT_EQ(std::memcmp(dib_pixel_ptr(a.layer->image, x, 0), dib_pixel_ptr(before.layer->image, x, 0), 3), 0);
    for (LONG y = 0; y < 70; ++y)
        EXPECT_EQ(std::memcmp(dib_pixel_ptr(a.layer->image, 0, y), dib_pixel_ptr(before.layer->image, 0, y), 3), 0);
    // Amounts below 8 count as 8.
    layer_owner e(make_coordinates(100, 70));
    // Both runs use seed 9, so the amount is their only difference, and equal pictures mean that
    // -5 was raised to 8.
    ASSERT_EQ(run(9, 8, e.layer), 1);
    ASSERT_EQ(run(9, -5, d.layer), 1);
    EXPECT_TRUE(same_pixels(e.layer, d.layer));
    // A selection keeps the mesh inside it.
    layer_owner kept(make_coordinates(100, 70));
    rgn* left = rgn_create_rect(0, 40, 0, 70);
    // Seeded by hand, since the helper above has no parameter for a selection.
    crt_srand(9);
    RECT dirty;
    ASSERT_EQ(mesh_distort_apply(kept.layer, left, 30, &dirty), 1);
    rgn_free(left);
    for (LONG y = 0; y < 70; ++y)
        for (LONG x = 40; x < 100; ++x)
            ASSERT_EQ(std::memcmp(dib_pixel_ptr(kept.layer->image, x, y), dib_pixel_ptr(before.layer->image, x, y), 3),
                      0);
}

TEST(distortions, moxtool_writes_pictures_imagemagick_reads) {
    temp_folder folder;
    const std::string in = folder.file("in.png");
    ASSERT_EQ(run_command("convert -size 96x72 pattern:checkerboard -fill '#c03020' -draw 'circle 48 36 48 14' "
                          "-depth 8 -type TrueColor PNG24:" +
                          in),
              0);
    const std::string tool = build_dir() + "/bin/moxtool fx ";
    // The lens is given row 37 because it works about the row above, which puts its centre on the
    // circle's centre at (48, 36).
    const std::string runs[] = {"lens 48 37 24 0.5", "warp 20 10 36 80 36 2", "drop 48 36 12", "mesh 40 --seed 2"};
    int n = 0;
    for (const std::string& run : runs) {
        const std::string out = folder.file("out" + std::to_string(n++) + ".png");
        std::string said;
        ASSERT_EQ(run_command(tool + run + " " + in + " " + out, &said), 0) << run << ": " << said;
        // ImageMagick reads what we wrote, and counts the pixels the effect moved.
        EXPECT_EQ(run_command("compare -metric AE " + in + " " + out + " null:", &said), 1) << run << ": " << said;
        EXPECT_GT(std::stol(said), 50) << run;
    }
    std::string said;
    EXPECT_NE(run_command(tool + "lens 48 37 24 " + in + " " + folder.file("x.png"), &said), 0); // too few numbers
    // The water drop refuses a layer with alpha, and nothing is written.
    EXPECT_NE(run_command(tool + "drop 48 36 12 --alpha " + in + " " + folder.file("x.png"), &said), 0);
    EXPECT_NE(said.find("failed"), std::string::npos) << said;
    // Both failing commands name x.png as their output, so this covers the one with too few
    // numbers as well.
    EXPECT_FALSE(file_exists(folder.file("x.png")));
}

// Filters, edge kernels and blurs: every kernel against ImageMagick's convolution on the
// picture's interior, the identity cases, and flat pictures through the blurs.
#include "paint/effects/filter.h"

#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/filters/dib_filter.h"
#include "image/regions/rgn_shape.h"
#include "paint/effects/wand.h"
#include "platform/crt_random.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Frees its layer when the scope ends, also when a fatal ASSERT returns early from the test body.
// Give each layer one owner, and don't free it by hand as well.
struct layer_owner {
    layer_bitmap* layer;
    explicit layer_owner(layer_bitmap* l) : layer(l) {}
    ~layer_owner() { layer_bitmap_free(layer); }
};

// Smooth gradients with seeded speckles: every kernel sees edges, slopes and flat parts.
layer_bitmap* make_picture(LONG w, LONG h) {
    layer_bitmap* l = layer_bitmap_create(w, h, 40, 24);
    crt_random_state random;
    // The fixed seed gives the same speckles on every call, so two pictures of equal size are
    // identical.
    random.seed(11);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = dib_pixel_ptr(l->image, x, y);
            // Stays below 255: in a picture 48 wide the last column gets 47 * 255 / 48 = 249.
            p[0] = BYTE(x * 255 / w);
            // Diagonal bands 32 pixels wide with hard steps of 160 between them. These are the
            // edges the kernels see.
            p[1] = BYTE((x + y) % 64 < 32 ? 200 : 40);
            // About one pixel in eight takes a random value. The second number is drawn only for
            // those pixels, so changing the loop order would change the whole picture.
            p[2] = BYTE(random.next() % 8 == 0 ? random.next() % 256 : y * 255 / h);
        }
    layer_bitmap_update_thumbnail(l);
    return l;
}

// ImageMagick's Convolve reflects its kernel; ours weighs row 0 above and column 0 to the left,
// so ImageMagick is given the kernel turned half way round.
std::string magick_kernel(const filter_kernel* k) {
    // The text has ImageMagick's form of size, colon and values: weights 1 to 9 at scale 1 become
    // "3x3: 9,8,7,6,5,4,3,2,1".
    std::string text = std::to_string(k->width) + "x" + std::to_string(k->height) + ":";
    const int n = k->width * k->height;
    // The weights lie row by row, so reading the array backwards reverses rows and columns at
    // once, which is the half turn.
    for (int i = n - 1; i >= 0; --i) {
        char number[32];
        // The scale is multiplied in here because the command sets convolve:scale=1, which leaves
        // the kernel as written.
        std::snprintf(number, sizeof number, "%.9g", double(k->weights[i]) * double(k->scale));
        text += (i == n - 1 ? " " : ",") + std::string(number);
    }
    return text;
}

// True as soon as one scaled weight differs from its own floor: 0.5 does, -2 does not. The
// comparison is exact, so a product that rounding leaves just off a whole number counts as
// fractional and gets the wider tolerance.
bool fractional(const filter_kernel* k) {
    for (int i = 0; i < k->width * k->height; ++i)
        if (double(k->weights[i]) * double(k->scale) != std::floor(double(k->weights[i]) * double(k->scale)))
            return true;
    return false;
}

} // namespace

// Our result and ImageMagick's both start from the same source picture, ours through a clone and
// ImageMagick's through a lossless PNG. The test needs the convert program on the path.
TEST(filters, kernels_equal_imagemagick_convolution_inside) {
    temp_folder folder;
    layer_owner source(make_picture(48, 36));
    const std::string in = folder.file("in.png");
    ASSERT_TRUE(dib_save_png(in.c_str(), source.layer->image, nullptr));
    // Pairs the kernel handed to ImageMagick with the call that should use it, so a lookup and an
    // apply function that disagree show up as a pixel difference.
    struct kernel_case {
        std::string name;
        const filter_kernel* kernel;
        std::function<int(layer_bitmap*)> apply;
    };
    std::vector<kernel_case> cases;
    // The code is captured by value because the lambda runs in a later loop, when this counter is
    // gone.
    for (int code = 0; code < 13; ++code)
        cases.push_back({"filter " + std::to_string(code), filter_kernel_of(code),
                         [code](layer_bitmap* l) { return filter_apply(l, nullptr, code, 4); }});
    for (int type = 0; type < EDGE_TYPE_COUNT; ++type)
        cases.push_back({"edge " + std::to_string(type), edge_kernel_of(type),
                         [type](layer_bitmap* l) { return edge_apply(l, nullptr, type); }});
    for (const kernel_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come first: the bias and the kernel text below read through this pointer.
        ASSERT_NE(c.kernel, nullptr);
        // The apply functions work in place. Without a fresh clone the kernels would pile up on
        // one another while in.png still held the untouched picture.
        layer_owner ours(layer_bitmap_clone(source.layer));
        ASSERT_EQ(c.apply(ours.layer), 1);
        const std::string out = folder.file("magick.png");
        char bias[64];
        // ImageMagick gets the offset as a percentage of the full range: an offset of 128 becomes
        // 50.19607843%. The doubled sign prints one percent sign.
        std::snprintf(bias, sizeof bias, "%.10g%%", c.kernel->offset * 100.0 / 255.0);
        std::string log;
        // The single quotes keep the space inside the kernel text in one shell argument. PNG24 at
        // depth 8 makes the result three bytes a pixel, ready for a bytewise comparison.
        ASSERT_EQ(run_command("convert " + in + " -define convolve:scale=1 -define convolve:bias=" + bias +
                                  " -morphology Convolve '" + magick_kernel(c.kernel) +
                                  "' -depth 8 -type TrueColor PNG24:" + out,
                              &log),
                  0)
            << log;
        // Freed by hand at the end of the pass, so only non-fatal checks may follow the null
        // check; an ASSERT would return without freeing it.
        dib* magick = dib_load_file(out.c_str());
        ASSERT_NE(magick, nullptr);
        // Where the kernel's weights are whole numbers both sides sum exactly; fractional weights
        // may round where we truncate.
        const int slack = fractional(c.kernel) ? 1 : 0;
        // Leaves out pixels whose kernel reaches past the picture, where the result depends on how
        // each side fills in missing samples. A width of 5 gives 2, so x runs from 2 to 45. The
        // same margin serves the rows, which holds while no kernel is taller than it is wide.
        const LONG margin = c.kernel->width / 2;
        // Keeping only the largest channel difference gives one figure per kernel instead of a
        // failure for each pixel.
        int worst = 0;
        for (LONG y = margin; y < 36 - margin; ++y)
            for (LONG x = margin; x < 48 - margin; ++x) {
                const BYTE* m = dib_pixel_ptr(magick, x, y);
                const BYTE* p = dib_pixel_ptr(ours.layer->image, x, y);
                BYTE expected[3] = {m[0], m[1], m[2]};
                // ImageMagick convolves the channels separately, so its result is turned grey
                // afterwards. Pixels are stored blue first, hence the reversed indices.
                if (c.kernel->grey) expected[0] = expected[1] = expected[2] = rgb_to_grey(m[2], m[1], m[0]);
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(p[k]) - int(expected[k])));
            }
        EXPECT_LE(worst, slack);
        dib_free(magick);
    }
}

// Each call must report success, 1, and still leave the colour bytes as they were.
TEST(filters, identity_cases_change_nothing) {
    struct identity_case {
        const char* name;
        // Picks a newly created alpha layer with nothing painted on it instead of the gradient
        // picture.
        bool alpha;
        std::function<int(layer_bitmap*)> apply;
    };
    // Codes 16 and -1 lie outside the 0 to 12 of the kernel test, yet the call is expected to
    // return 1 and do nothing.
    const identity_case cases[] = {
        {"filter code 16", false, [](layer_bitmap* l) { return filter_apply(l, nullptr, 16, 4); }},
        {"filter code -1", false, [](layer_bitmap* l) { return filter_apply(l, nullptr, -1, 4); }},
        {"edge type 9", false, [](layer_bitmap* l) { return edge_apply(l, nullptr, 9); }},
        {"spin of one step", false, [](layer_bitmap* l) { return spin_blur_apply(l, nullptr, 1); }},
        {"channels changed by 0%", false, [](layer_bitmap* l) { return channel_percent_apply(nullptr, l, 0, 0, 0); }},
        {"brightness and contrast 0", false,
         [](layer_bitmap* l) { return brightness_contrast_apply(nullptr, l, 0, 0); }},
        {"channel offsets 0", true, [](layer_bitmap* l) { return channel_offset_apply(nullptr, l, 0, 0, 0); }},
        {"adjusting an empty layer", true, [](layer_bitmap* l) { return invert_apply(nullptr, l); }},
        {"blur outside the selection", false,
         [](layer_bitmap* l) {
             // The arguments go x1, x2, y1, y2. This square from 500 to 600 lies wholly beyond the
             // 48 by 36 picture.
             rgn* far = rgn_create_rect(500, 600, 500, 600);
             // Here the blur itself must return 0. The lambda turns that into 1 so that the shared
             // assertion fits, and the byte comparison still shows that nothing was written.
             int r = motion_blur_apply(l, far, 4, 0);
             rgn_free(far);
             return r == 0 ? 1 : 0; // fails, touching nothing
         }},
    };
    for (const identity_case& c : cases) {
        layer_owner l(c.alpha ? layer_bitmap_create_alpha(48, 36, 40, 24) : make_picture(48, 36));
        layer_owner before(layer_bitmap_clone(l.layer));
        ASSERT_EQ(c.apply(l.layer), 1) << c.name;
        // Compares the pixel bytes of the colour image, so the header's size is taken off the
        // total.
        EXPECT_EQ(std::memcmp(dib_bits(l.layer->image), dib_bits(before.layer->image),
                              dib_total_size(l.layer->image) - DIB_HEADER_SIZE),
                  0)
            << c.name;
    }
    // A missing layer is a failure and returns 0, unlike an unknown code, which returns 1.
    EXPECT_EQ(filter_apply(nullptr, nullptr, 0, 4), 0);
    EXPECT_EQ(edge_apply(nullptr, nullptr, 0), 0);
}

// The mean of equal values is that value, so a changed pixel means that rounding drifted or that
// samples beyond the edge were counted.
TEST(filters, blurs_keep_a_flat_picture_flat) {
    struct blur_case {
        const char* name;
        bool alpha;
        std::function<int(layer_bitmap*)> apply;
    };
    const blur_case cases[] = {
        {"motion 1 at 0", false, [](layer_bitmap* l) { return motion_blur_apply(l, nullptr, 1, 0); }},
        {"motion 7 at 33", false, [](layer_bitmap* l) { return motion_blur_apply(l, nullptr, 7, 33); }},
        {"motion 20 at 90", false, [](layer_bitmap* l) { return motion_blur_apply(l, nullptr, 20, 90); }},
        {"motion 5 at 180 with alpha", true, [](layer_bitmap* l) { return motion_blur_apply(l, nullptr, 5, 180); }},
        {"spin 2", false, [](layer_bitmap* l) { return spin_blur_apply(l, nullptr, 2); }},
        {"spin 9", false, [](layer_bitmap* l) { return spin_blur_apply(l, nullptr, 9); }},
        {"spin 6 with alpha", true, [](layer_bitmap* l) { return spin_blur_apply(l, nullptr, 6); }},
    };
    for (const blur_case& c : cases) {
        layer_owner l(c.alpha ? layer_bitmap_create_alpha(40, 30, 40, 24) : layer_bitmap_create(40, 30, 40, 24));
        // Three different channel values, so that swapped channels would be noticed too.
        dib_fill(l.layer->image, RGB(37, 150, 201), nullptr);
        // The alpha is written directly, so the painted box is worked out afterwards, before the
        // blur runs.
        if (c.alpha) {
            dib_fill(l.layer->alpha, RGB(180, 180, 180), nullptr);
            layer_bitmap_compute_painted_box(l.layer);
        }
        ASSERT_EQ(c.apply(l.layer), 1) << c.name;
        int off = 0;
        for (LONG y = 0; y < 30; ++y)
            for (LONG x = 0; x < 40; ++x) {
                BYTE v[4];
                layer_bitmap_get_pixel(l.layer, x, y, v);
                // Adds one for each pixel that differs in at least one channel. A layer without
                // alpha must read as 255, fully opaque.
                off += v[0] != 37 || v[1] != 150 || v[2] != 201 || v[3] != (c.alpha ? 180 : 255);
            }
        EXPECT_EQ(off, 0) << c.name;
    }
    // Values just outside the range are refused with 0. Angle 180 is accepted above and 181 is
    // not; a spin of 0 fails, while a spin of 1 succeeds and changes nothing.
    layer_owner l(layer_bitmap_create(40, 30, 40, 24));
    EXPECT_EQ(motion_blur_apply(l.layer, nullptr, 0, 0), 0);
    EXPECT_EQ(motion_blur_apply(l.layer, nullptr, 3, 181), 0);
    EXPECT_EQ(motion_blur_apply(l.layer, nullptr, 3, -1), 0);
    EXPECT_EQ(spin_blur_apply(l.layer, nullptr, 0), 0);
}

namespace {

// A transparent layer with a stroke of rising alpha near its top-left corner, a diagonal band
// of opaque colours and seeded speckles of every alpha: the blurs meet transparent samples at
// the start of their run, half-covered pixels and the layer's edges.
layer_bitmap* make_stroke_picture(LONG w, LONG h) {
    layer_bitmap* l = layer_bitmap_create_alpha(w, h, 40, 24);
    crt_random_state random;
    random.seed(5);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = dib_pixel_ptr(l->image, x, y);
            BYTE* a = dib_pixel_ptr(l->alpha, x, y);
            if (x >= 2 && x < 16 && y >= 1 && y < 5) {
                p[0] = 30, p[1] = BYTE(40 + 10 * x), p[2] = 200, *a = BYTE(40 + 15 * x);
            } else if (std::abs(int(x - y) - 12) < 3) {
                // In this band x - y runs from 10 to 14, five pixels along a row. At 48 by 36 the
                // factors keep both colours within a byte: 47 * 5 = 235 and 255 - 35 * 6 = 45.
                p[0] = BYTE(x * 5), p[1] = 90, p[2] = BYTE(255 - y * 6), *a = 255;
            } else if (random.next() % 11 == 0) {
                // Numbers are drawn only for pixels outside the stroke and the band, and the comma
                // operator fixes their order, so moving either shape changes the speckles too.
                p[0] = BYTE(random.next() % 256), p[1] = BYTE(random.next() % 256), p[2] = 60;
                *a = BYTE(random.next() % 256);
            }
        }
    layer_bitmap_compute_painted_box(l);
    layer_bitmap_update_thumbnail(l);
    return l;
}

} // namespace

// The blurs as the weighted means the independent script works out (its description says how),
// on an opaque picture and on a stroke with transparent surroundings, whole and inside a
// rectangle selection, exactly.
TEST(filters, blurs_equal_an_independent_weighted_mean) {
    struct blur_case {
        const char* kind;
        bool alpha;
        // The angle matters to the motion blur only; the spin rows hold 0 and it is not passed on.
        int n, angle;
        std::vector<LONG> select; // x1 y1 x2 y2, or none
    };
    // The selection 0 0 20 12 takes in the whole stroke of the alpha picture, which lies at x 2 to
    // 15 and y 1 to 4.
    const blur_case cases[] = {
        {"motion", false, 1, 0, {}},
        {"motion", false, 7, 33, {}},
        {"motion", false, 4, 90, {}},
        {"motion", false, 9, 180, {}},
        {"motion", false, 5, 135, {6, 4, 30, 25}},
        {"motion", true, 5, 0, {}},
        {"motion", true, 6, 45, {}},
        {"motion", true, 3, 160, {0, 0, 20, 12}},
        {"spin", false, 2, 0, {}},
        {"spin", false, 9, 0, {}},
        {"spin", false, 4, 0, {10, 8, 40, 30}},
        {"spin", true, 5, 0, {}},
        {"spin", true, 1, 0, {}},
    };
    temp_folder folder;
    // Each case overwrites both files, so the script has to run before the next case starts.
    const std::string before = folder.file("before.png"), after = folder.file("after.png");
    for (const blur_case& c : cases) {
        const std::string name = std::string(c.kind) + " " + std::to_string(c.n) + " at " + std::to_string(c.angle) +
                                 (c.alpha ? " with alpha" : "") + (c.select.empty() ? "" : " selected");
        SCOPED_TRACE(name);
        layer_owner l(c.alpha ? make_stroke_picture(48, 36) : make_picture(48, 36));
        // Has to be saved before the blur, which changes the layer in place.
        ASSERT_TRUE(dib_save_png(before.c_str(), l.layer->image, l.layer->alpha));
        // No selection means the whole layer. The list is in the script's order and is rearranged
        // for the region: 6 4 30 25 becomes (6, 30, 4, 25).
        rgn* selection = c.select.empty() ? nullptr
                                          : rgn_create_rect(c.select[0], c.select[2], c.select[1], c.select[3]);
        const int done = std::string(c.kind) == "motion" ? motion_blur_apply(l.layer, selection, c.n, c.angle)
                                                         : spin_blur_apply(l.layer, selection, c.n);
        // Freed before the result is asserted, so that a failing blur does not leak it.
        rgn_free(selection);
        ASSERT_EQ(done, 1);
        ASSERT_TRUE(dib_save_png(after.c_str(), l.layer->image, l.layer->alpha));
        // Builds, for example, "motion 5 135 6 4 30 25" or "spin 9".
        std::string arguments = std::string(c.kind) + " " + std::to_string(c.n);
        if (std::string(c.kind) == "motion") arguments += " " + std::to_string(c.angle);
        for (LONG v : c.select) arguments += " " + std::to_string(v);
        std::string out;
        ASSERT_EQ(run_command("/usr/bin/python3 " + source_dir() + "/tests/paint/effects/blur_oracle.py " + before +
                                  " " + after + " " + arguments,
                              &out),
                  0)
            << out;
        // The first line must be exactly 0. Including the newline keeps output such as "0.5" from
        // passing.
        EXPECT_EQ(out.substr(0, 2), "0\n") << out;
    }
}

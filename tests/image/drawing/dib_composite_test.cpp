/*
 * Checks how pictures are combined: copying and blending through masks, rectangles with colour
 * keys and inversion, and quads filled from a texture. Most tests run a table of small cases on a
 * picture a few pixels wide and compare complete rows with values worked out by hand. One larger
 * masked copy is compared with ImageMagick, within the tolerance its different weights call for.
 * The operations change the destination in place, so each case builds fresh pictures, and anything
 * wanted from the earlier state must be taken before the call.
 */
#include "image/dib_composite.h"

#include "image/drawing/tex_mesh.h"
#include "platform/crt_random.h"
#include "tests/image/drawing/picture_support.h"
#include "tests/image/image_oracle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace drawing_test;

namespace {

// Lets a unique_ptr release pictures through dib_free, so they are also freed when a failed ASSERT
// leaves the test early. The drawing calls get plain pointers from get() and the owner stays here.
struct picture_deleter {
    void operator()(dib* d) const { dib_free(d); }
};
using picture_ptr = std::unique_ptr<dib, picture_deleter>;

// A COLORREF keeps red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr COLORREF white = 0xFFFFFF, black = 0, red_colour = 0x0000FF;

// Source and destination are mostly grey or differ in red, so one channel is enough to follow a
// row.
std::vector<int> reds(const dib* d, int y = 0) {
    std::vector<int> out;
    for (int x = 0; x < dib_width(d); ++x) out.push_back(red(pixel(d, x, y)));
    return out;
}

TEST(dib_composite, mask_weights_are_out_of_256) {
    struct case_t {
        const char* name;
        float opacity; // < 0: dib_composite_masked without an opacity
        std::vector<int> mask;
        std::vector<int> expected; // white over black
        int result;
    };
    // White through mask 200 gives 255 * 200 / 256 = 199.2, stored as 199, and mask 1 gives 0.996,
    // stored as 0. Mask 255 copies the source outright. With opacity 0.5, mask 100 gives 255 * 50
    // / 256 = 49.8, stored as 49. An opacity of 0.005 draws nothing and returns 0.
    const case_t cases[] = {
        {"masked", -1, {128, 255, 0, 1, 200}, {127, 255, 0, 0, 199}, 1},
        {"half opacity", 0.5f, {255, 128, 100, 1, 0}, {127, 63, 49, 0, 0}, 1},
        {"opacity near 0", 0.005f, {255, 255, 255, 255, 255}, {0, 0, 0, 0, 0}, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        picture_ptr dst(dib_create(5, 1, true, black)), src(dib_create(5, 1, true, white));
        picture_ptr mask(make_mask(5, 1, [&](int x, int) { return c.mask[x]; }));
        // The negative opacity in the table selects the job without an opacity field; it is never
        // passed on.
        int result = c.opacity < 0 ? dib_composite_masked(
                                         dib_masked_job{dst.get(), 0, 0, src.get(), 0, 0, mask.get(), 0, 0, 0, 5, 1})
                                   : dib_blend_masked(dib_masked_opacity_job{dst.get(), 0, 0, src.get(), 0, 0,
                                                                             mask.get(), 0, 0, 0, c.opacity, 5, 1});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(reds(dst.get()), c.expected);
    }
}

// What dib_composite does with what it is given, and how it clips.
TEST(dib_composite, dispatch_and_clipping) {
    struct case_t {
        const char* name;
        int x, width;
        bool source, mask;
        float opacity;
        std::vector<int> expected; // red channel of a 6-pixel row that started at 10
    };
    // The opacity matters for a colour drawn through a mask: 10 + 245 * 127.5 / 256 is about 132.
    // A plain source copy ignores it, which is why that case passes 0.5 and still expects 100 to
    // 103.
    const case_t cases[] = {
        // The source's columns 0..3 land at 1..4 (its red is 100 + x).
        {"source copied", 1, 4, true, false, 0.5f, {10, 100, 101, 102, 103, 10}},
        // Only the part landing inside the destination: source columns 5..6 at 0..1.
        {"source clipped left", -5, 7, true, false, 1.0f, {105, 106, 10, 10, 10, 10}},
        // The mask's 255 copies, its 0 keeps; the opacity is not used.
        {"source through mask", 1, 4, true, true, 0.2f, {10, 100, 10, 102, 10, 10}},
        {"colour through mask", 1, 4, false, true, 0.5f, {10, 132, 10, 132, 10, 10}},
        {"colour fill", 1, 4, false, false, 1.0f, {10, 255, 255, 255, 255, 10}},
        {"colour clipped left", -2, 4, false, false, 1.0f, {255, 255, 10, 10, 10, 10}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        picture_ptr dst(dib_create(6, 1, true, 0x0A0A0A));
        // The source is wider than the destination, so the case starting at -5 still has columns 5
        // and 6 to show.
        picture_ptr src(make_picture(8, 1, [](int x, int) { return COLORREF(100 + x); }));
        // Even columns are 255 and odd ones 0, counted from the source's edge and not the
        // destination's: with x = 1 the copied pixels are at 1 and 3.
        picture_ptr mask(make_mask(8, 1, [](int x, int) { return x % 2 ? 0 : 255; }));
        EXPECT_EQ(dib_composite(dst.get(), c.x, 0, c.width, 1, c.source ? src.get() : nullptr,
                                c.mask ? mask.get() : nullptr, red_colour, c.opacity),
                  1);
        EXPECT_EQ(reds(dst.get()), c.expected);
    }
    EXPECT_EQ(dib_composite(nullptr, 0, 0, 4, 1, nullptr, nullptr, 0, 1.0f), 0);
    // Pictures of the wrong depth are refused, never read.
    picture_ptr dst(dib_create(6, 1, true, 0)), grey(dib_create(6, 1, false, 0));
    // An 8-bit picture is passed as the source as well as the mask. It is a valid mask but not a
    // valid source, so the call returns 0.
    EXPECT_EQ(dib_composite_masked(dib_masked_job{dst.get(), 0, 0, grey.get(), 0, 0, grey.get(), 0, 0, 0, 6, 1}), 0);
}

TEST(dib_composite, rectangle_blends_keys_and_inversion) {
    struct case_t {
        const char* name;
        bool source, invert, key, key_from_source;
        COLORREF key_colour;
        int tolerance;
        float opacity;
        std::vector<COLORREF> expected;
    };
    // Destination: red, near-red, blue, grey 100. Source: white, near-white, green, white.
    const COLORREF near_red = 0x0102FB, near_white = 0xFEFFFF, green_colour = 0x00FF00, blue_colour = 0xFF0000;
    // In the blend, near-red and near-white average to 127.5, 128.5 and 253, stored as 7F, 80 and
    // FD. The inversion takes the destination alone: 0x64 becomes 0xFF - 0x64 = 0x9B, with source
    // and opacity ignored.
    const case_t cases[] = {
        {"copy", true, false, false, false, 0, 0, 1.0f, {white, near_white, green_colour, white}},
        {"blend", true, false, false, false, 0, 0, 0.5f, {0x7F7FFF, 0x7F80FD, 0x7F7F00, 0xB1B1B1}},
        // The key is the source's own bottom-left pixel (white): exactly white stays out.
        {"keyed on the source", true, false, true, true, black, 0, 1.0f, {red_colour, near_white, green_colour, 0x646464}},
        {"keyed with tolerance", true, false, true, false, white, 1, 1.0f, {red_colour, near_red, green_colour, 0x646464}},
        // Without a source the colour repaints only destination pixels near the key.
        {"colour replacement", false, false, true, false, red_colour, 10, 1.0f, {black, black, blue_colour, 0x646464}},
        {"fill", false, false, false, false, 0, 0, 1.0f, {black, black, black, black}},
        {"invert whatever the opacity", true, true, true, false, 0, 0, 0.3f, {0xFFFF00, 0xFEFD04, 0x00FFFF, 0x9B9B9B}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const COLORREF d0[4] = {red_colour, near_red, blue_colour, 0x646464};
        const COLORREF s0[4] = {white, near_white, green_colour, white};
        picture_ptr dst(make_picture(4, 1, [&](int x, int) { return d0[x]; }));
        picture_ptr src(make_picture(4, 1, [&](int x, int) { return s0[x]; }));
        // The fields are filled by position, so their order must match the struct. The 0x300 added
        // to the tolerance must have no effect: taken whole, 768 would exceed any channel
        // difference and every pixel would match the key.
        dib_rect_job job{dst.get(),
                         0,
                         0,
                         c.source ? src.get() : nullptr,
                         0,
                         0,
                         c.invert,
                         c.key,
                         c.key_from_source,
                         c.key_colour,
                         c.tolerance | 0x300,
                         black,
                         c.opacity,
                         4,
                         1};
        EXPECT_EQ(dib_blend_rect(job), 1);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(dst.get(), x, 0), c.expected[x]) << x;
    }
}

// ImageMagick composites a picture through a mask; its weights are out of 255, ours out of
// 256, so the two never differ by more than 2 levels.
TEST(dib_composite, masked_copy_agrees_with_imagemagick) {
    using namespace image_test;
    // A fixed seed makes the noise the same on every run, so a failure can be repeated.
    crt_srand(11);
    const int w = 37, h = 23;
    auto noise = [](int, int) {
        return COLORREF(crt_rand() & 0xFF) | COLORREF(crt_rand() & 0xFF) << 8 | COLORREF(crt_rand() & 0xFF) << 16;
    };
    picture_ptr dst(make_picture(w, h, noise)), src(make_picture(w, h, noise));
    // The sum reaches 494 and wraps at 256, which spreads light and heavy weights over the
    // picture.
    picture_ptr mask(make_mask(w, h, [](int x, int y) { return (x * 7 + y * 11) % 256; }));
    temp_folder folder;
    // The inputs have to be written before our own composite runs, because that overwrites dst.
    write_netpbm(dst.get(), folder.file("dst.ppm"));
    write_netpbm(src.get(), folder.file("src.ppm"));
    write_netpbm(mask.get(), folder.file("mask.pgm"));
    ASSERT_TRUE(shell("convert '" + folder.file("dst.ppm") + "' '" + folder.file("src.ppm") + "' '" +
                      folder.file("mask.pgm") + "' -composite -depth 8 'rgb:" + folder.file("out.rgb") + "'"));
    // The raw output has no header, so the size must be given when reading it.
    picture_ptr theirs(read_raw_rgb(folder.file("out.rgb"), w, h));
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(dib_composite_masked(dib_masked_job{dst.get(), 0, 0, src.get(), 0, 0, mask.get(), 0, 0, 0, w, h}), 1);
    EXPECT_LE(max_difference(dst.get(), theirs.get()), 2);
}

// ---- textured polygons ---------------------------------------------------------------------

struct mesh_fixture {
    // Holds what one mesh needs: a white 12 x 10 destination and an 8 x 8 texture with red for the
    // column and green for the row. The texture has no blue, so a textured pixel can never be
    // taken for the white background.
    picture_ptr destination{dib_create(12, 10, true, white)};
    picture_ptr texture{make_picture(8, 8, [](int x, int y) { return COLORREF(x * 30) | COLORREF(y * 30) << 8; })};
    std::vector<tex_vertex> vertices;
    std::vector<LONG> indices;

    // The returned mesh points into the fixture's vectors and pictures without owning them. Fill
    // vertices and indices before calling it, and keep the fixture alive and unchanged while the
    // mesh is in use.
    tex_mesh mesh(bool outline = false) {
        return tex_mesh{destination.get(),
                        vertices.data(),
                        LONG(vertices.size()),
                        indices.data(),
                        LONG(indices.size()),
                        4,
                        texture.get(),
                        false,
                        outline};
    }
};

TEST(tex_mesh, quads_map_the_texture_in_either_winding) {
    // An 8 x 8 square at (2, 1) mapped one texture pixel per pixel: the texture comes out as it
    // is, whichever way round the corners are given.
    const tex_vertex corners[4] = {{2, 1, 0, 0}, {10, 1, 8, 0}, {10, 9, 8, 8}, {2, 9, 0, 8}};
    std::vector<std::vector<COLORREF>> results;
    for (bool clockwise : {true, false}) {
        mesh_fixture f;
        f.vertices.assign(corners, corners + 4);
        f.indices = clockwise ? std::vector<LONG>{0, 1, 2, 3} : std::vector<LONG>{3, 2, 1, 0};
        ASSERT_EQ(tex_mesh_validate(f.mesh()), 1);
        dib_map_textured_quads(f.mesh());
        for (int y = 1; y < 9; ++y)
            for (int x = 2; x < 10; ++x)
                EXPECT_EQ(pixel(f.destination.get(), x, y), pixel(f.texture.get(), x - 2, y - 1));
        // The complete destination is kept, so a stray pixel outside the square in just one
        // winding also breaks the final comparison.
        std::vector<COLORREF> all;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) all.push_back(pixel(f.destination.get(), x, y));
        results.push_back(all);
        EXPECT_EQ(pixel(f.destination.get(), 1, 4), white);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(tex_mesh, validation_and_clipping) {
    const tex_vertex corners[4] = {{2, 1, 0, 0}, {10, 1, 8, 0}, {10, 9, 8, 8}, {2, 9, 0, 8}};
    struct case_t {
        const char* name;
        std::vector<LONG> indices;
        LONG per_polygon;
        int valid;
    };
    // With four vertices the valid indices are 0 to 3. The polygon size must be above zero and
    // divide the index count without a remainder.
    const case_t cases[] = {
        {"good", {0, 1, 2, 3}, 4, 1},
        {"index equal to the vertex count", {0, 1, 2, 4}, 4, 0},
        {"negative index", {0, 1, -1, 3}, 4, 0},
        {"polygon size not dividing", {0, 1, 2, 3}, 3, 0},
        {"polygon larger than the indices", {0, 1, 2, 3}, 5, 0},
        {"no polygon size", {0, 1, 2, 3}, 0, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        mesh_fixture f;
        f.vertices.assign(corners, corners + 4);
        f.indices = c.indices;
        tex_mesh m = f.mesh();
        m.vertices_per_polygon = c.per_polygon;
        EXPECT_EQ(tex_mesh_validate(m), c.valid);
        picture_ptr before(dib_clone(f.destination.get()));
        // The mesh is drawn even when validation refused it: the drawing call has to check for
        // itself and leave the picture unchanged.
        dib_map_textured_quads(m);
        EXPECT_EQ(max_difference(before.get(), f.destination.get()) != 0, c.valid == 1);
    }
    // A polygon whose right edge leaves the picture draws no span on the rows where it is out.
    mesh_fixture f;
    // The right edge runs from (8, 0) to (16, 8), so its end on row y is 8 + y, against a picture
    // 12 wide. Such a row is left out completely, not cut at the border, which is why column 3
    // stays white on row 5.
    const tex_vertex slanted[4] = {{2, 0, 0, 0}, {8, 0, 8, 0}, {16, 8, 8, 8}, {2, 8, 0, 8}};
    f.vertices.assign(slanted, slanted + 4);
    f.indices = {0, 1, 2, 3};
    dib_map_textured_quads(f.mesh());
    EXPECT_NE(pixel(f.destination.get(), 3, 2), white); // right end at 10: inside
    EXPECT_EQ(pixel(f.destination.get(), 3, 5), white); // right end at 13: outside
    // The outline flag draws the edges in black.
    mesh_fixture g;
    g.vertices.assign(corners, corners + 4);
    g.indices = {0, 1, 2, 3};
    dib_map_textured_quads(g.mesh(true));
    EXPECT_EQ(pixel(g.destination.get(), 2, 5), black);
    // Row 9 lies just below the rows the texture fills, so this black pixel can only come from the
    // outline.
    EXPECT_EQ(pixel(g.destination.get(), 6, 9), black);
}

} // namespace

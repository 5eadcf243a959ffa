// Fills and the magic wand: the flood against an independent flood fill (python) on a maze, a
// gradient and an alpha ramp at tolerance edges, at the layer's edges and within selections, and
// the fill modes' rules.
#include "paint/effects/fill.h"

#include "image/codecs/dib_png.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "paint/effects/fx_layer.h"
#include "paint/effects/wand.h"
#include "platform/crt_random.h"
#include "platform/window/win_window.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct layer_owner {
    layer_bitmap* layer;
    explicit layer_owner(layer_bitmap* l) : layer(l) {}
    ~layer_owner() { layer_bitmap_free(layer); }
};

void put(layer_bitmap* l, LONG x, LONG y, BYTE r, BYTE g, BYTE b, BYTE a = 255) {
    BYTE* p = dib_pixel_ptr(l->image, x, y);
    p[0] = b, p[1] = g, p[2] = r;
    if (l->alpha) *dib_pixel_ptr(l->alpha, x, y) = a;
}

std::vector<BYTE> rgba(const layer_bitmap* l, LONG x, LONG y) {
    std::vector<BYTE> v(4);
    layer_bitmap_get_pixel(l, x, y, v.data());
    return v;
}

// A maze of black walls and white corridors carved by a seeded walk; some corridor pixels are
// off-white (250) and the walls' far half dark grey (40), so tolerances matter.
layer_bitmap* make_maze() {
    const LONG cells_x = 24, cells_y = 16, w = cells_x * 4 + 1, h = cells_y * 4 + 1;
    layer_bitmap* l = layer_bitmap_create(w, h, 40, 24);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) put(l, x, y, 0, 0, x > w / 2 ? 40 : 0);
    crt_random_state random;
    random.seed(5);
    std::vector<int> seen(size_t(cells_x * cells_y), 0);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0] = 1;
    auto carve = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        for (LONG y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (LONG x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
                for (LONG k = 0; k < 3; ++k) {
                    const BYTE v = ((x + y) % 7 == 0) ? 250 : 255;
                    put(l, x, y + k, v, v, v);
                    put(l, x + k, y, v, v, v);
                }
    };
    while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        std::vector<std::pair<int, int>> next;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            int nx = cx + dx, ny = cy + dy;
            if (nx >= 0 && ny >= 0 && nx < cells_x && ny < cells_y && !seen[size_t(ny * cells_x + nx)])
                next.push_back({nx, ny});
        }
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        auto [nx, ny] = next[size_t(random.next()) % next.size()];
        seen[size_t(ny * cells_x + nx)] = 1;
        carve(cx * 4 + 1, cy * 4 + 1, nx * 4 + 1, ny * 4 + 1);
        stack.push_back({nx, ny});
    }
    return l;
}

layer_bitmap* make_gradient() {
    layer_bitmap* l = layer_bitmap_create(256, 40, 40, 24);
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 256; ++x) put(l, x, y, BYTE(x), BYTE(255 - x), BYTE(y < 20 ? x : 128));
    return l;
}

layer_bitmap* make_alpha_ramp() {
    layer_bitmap* l = layer_bitmap_create_alpha(200, 30, 40, 24);
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 200; ++x) put(l, x, y, 90, 60, 30, BYTE(std::min<LONG>(255, x * 2)));
    layer_bitmap_compute_painted_box(l);
    return l;
}

struct flood_case {
    LONG x, y;
    int tolerance; // any_colour: every colour joins
};
constexpr int any_colour = -1;

// The independent flood's masks of the cases, within the selection's non-zero cells when given.
std::vector<std::vector<BYTE>> oracle_masks(const layer_bitmap* l, const std::vector<flood_case>& cases,
                                            const temp_folder& folder, const rgn* selection = nullptr) {
    const std::string picture = folder.file("picture.png"), masks = folder.file("masks.raw");
    EXPECT_TRUE(dib_save_png(picture.c_str(), l->image, l->alpha));
    std::string command = "/usr/bin/python3 " + source_dir() + "/tests/paint/effects/flood_oracle.py " + picture + " " +
                          masks;
    if (selection) {
        std::string within;
        for (LONG y = 0; y < l->height; ++y)
            for (LONG x = 0; x < l->width; ++x) within += char(rgn_get_cell(selection, x, y, nullptr) ? 1 : 0);
        const std::string path = folder.file("within.raw");
        write_file(path, within);
        command += " --within " + path;
    }
    for (const flood_case& c : cases)
        command += " " + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                   (c.tolerance == any_colour ? std::string("any") : std::to_string(c.tolerance));
    std::string out;
    EXPECT_EQ(run_command(command, &out), 0) << out;
    const std::string bytes = read_file(masks);
    const size_t n = size_t(l->width) * size_t(l->height);
    std::vector<std::vector<BYTE>> result;
    for (size_t k = 0; k < cases.size() && (k + 1) * n <= bytes.size(); ++k)
        result.emplace_back(bytes.begin() + std::ptrdiff_t(k * n), bytes.begin() + std::ptrdiff_t((k + 1) * n));
    EXPECT_EQ(result.size(), cases.size());
    return result;
}

} // namespace

TEST(flood_fill, fill_and_wand_agree_with_an_independent_flood) {
    struct fixture {
        const char* name;
        layer_bitmap* (*make)();
        std::vector<flood_case> cases;
    };
    const fixture fixtures[] = {
        {"maze", make_maze, {{1, 1, 0}, {1, 1, 15}, {1, 1, 16}, {1, 1, 40}, {0, 0, 0}, {0, 0, 128}, {96, 64, 90}}},
        {"gradient",
         make_gradient,
         {{100, 5, 15}, {100, 5, 16}, {100, 5, 40}, {100, 30, 64}, {10, 10, 128}, {128, 20, 200}, {0, 0, 255}}},
        {"alpha ramp", make_alpha_ramp, {{50, 10, 16}, {100, 10, 80}, {0, 0, 30}, {199, 29, 255}}},
    };
    temp_folder folder;
    for (const fixture& f : fixtures) {
        layer_owner source(f.make());
        const auto masks = oracle_masks(source.layer, f.cases, folder);
        ASSERT_EQ(masks.size(), f.cases.size()) << f.name;
        for (size_t k = 0; k < f.cases.size(); ++k) {
            const flood_case& c = f.cases[k];
            SCOPED_TRACE(std::string(f.name) + " seed " + std::to_string(c.x) + "," + std::to_string(c.y) +
                         " tolerance " + std::to_string(c.tolerance));
            const std::vector<BYTE>& mask = masks[k];
            int64_t inside = 0;
            for (BYTE m : mask) inside += m;

            // The flood engine's marks.
            flood_fill flood{};
            flood.kind = FLOOD_MARK;
            flood.layer = source.layer;
            flood.tolerance = c.tolerance;
            flood.seed_x = c.x, flood.seed_y = c.y;
            ASSERT_EQ(flood_fill_run(&flood), 1);
            int64_t differ = 0;
            for (size_t i = 0; i < mask.size(); ++i) differ += (flood.marks[i] == FLOOD_ACCEPTED) != (mask[i] == 1);
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(flood.accepted, inside);
            flood_release(&flood);

            // A flood fill paints exactly those pixels.
            layer_owner painted(layer_bitmap_clone(source.layer));
            RECT dirty;
            ASSERT_EQ(fill_apply(painted.layer, FILL_FLOOD, c.x, c.y, 0, 0, RGB(1, 2, 3), 0, 1.0f, 1.0f, nullptr,
                                 nullptr, c.tolerance, &dirty),
                      1);
            differ = 0;
            for (LONG y = 0; y < painted.layer->height; ++y)
                for (LONG x = 0; x < painted.layer->width; ++x) {
                    const bool changed = rgba(painted.layer, x, y) != rgba(source.layer, x, y);
                    differ += changed != (mask[size_t(y * painted.layer->width + x)] == 1);
                }
            EXPECT_EQ(differ, 0);

            // The wand selects them: nothing for a lone pixel, the layer's rectangle for all.
            rgn* region = magic_wand_select(source.layer, c.x, c.y, c.tolerance);
            const int64_t all = int64_t(mask.size());
            if (inside == 1) {
                EXPECT_EQ(region, nullptr);
            } else if (inside == all) {
                ASSERT_NE(region, nullptr);
                EXPECT_EQ(region->kind, RGN_KIND_RECT);
                EXPECT_EQ(region->width, source.layer->width);
                EXPECT_EQ(region->height, source.layer->height);
            } else {
                ASSERT_NE(region, nullptr);
                // The region is the one the independent flood's mask makes (trimmed, its edge
                // smoothed and bordered alike).
                rgn* expected = rgn_from_mask(mask.data(), source.layer->width, source.layer->height);
                ASSERT_NE(expected, nullptr);
                EXPECT_EQ(region->x, expected->x);
                EXPECT_EQ(region->y, expected->y);
                ASSERT_EQ(region->width, expected->width);
                ASSERT_EQ(region->height, expected->height);
                differ = 0;
                for (LONG i = 0; i < region->width * region->height; ++i)
                    differ += region->cells[i] != expected->cells[i];
                EXPECT_EQ(differ, 0);
                rgn_free(expected);
            }
            rgn_free(region);
        }
    }
}

// Wider than a run of the row painting: a flat grey with a few walls and holes, alpha graded,
// transparent from x 600 on (painting there grows the painted box).
layer_bitmap* make_wide() {
    layer_bitmap* l = layer_bitmap_create_alpha(700, 20, 40, 24);
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 700; ++x) {
            const bool wall = (x % 97 == 50 && y != 7) || (x * 7 + y * 13) % 101 == 0;
            put(l, x, y, wall ? 0 : 128, wall ? 0 : 128, wall ? 0 : 128, x >= 600 ? 0 : BYTE(40 + (x + y) % 200));
        }
    layer_bitmap_compute_painted_box(l);
    return l;
}

// Flat zones a run of blocks long, 1001 wide (not a whole number of blocks of any lane count):
// grey 120, then 129; alpha 200, then 255, then 190 and 191 on alternate rows, then 0; a few
// black pixels scattered.
layer_bitmap* make_flat_zones() {
    layer_bitmap* l = layer_bitmap_create_alpha(1001, 9, 40, 24);
    for (LONG y = 0; y < 9; ++y)
        for (LONG x = 0; x < 1001; ++x) {
            const BYTE v = (x * 7 + y * 13) % 89 == 0 ? 0 : x > 500 ? 129 : 120;
            const BYTE a = x < 333 ? 200 : x < 667 ? 255 : x < 950 ? BYTE(190 + (y & 1)) : 0;
            put(l, x, y, v, v, v, a);
        }
    layer_bitmap_compute_painted_box(l);
    return l;
}

// One pixel; a column and a row of grey, each cut by one black pixel.
layer_bitmap* make_single() { return layer_bitmap_create(1, 1, 40, 24); }
layer_bitmap* make_column() {
    layer_bitmap* l = layer_bitmap_create(1, 37, 40, 24);
    for (LONG y = 0; y < 37; ++y) put(l, 0, y, y == 20 ? 0 : 90, y == 20 ? 0 : 90, y == 20 ? 0 : 90);
    return l;
}
layer_bitmap* make_row() {
    layer_bitmap* l = layer_bitmap_create(41, 1, 40, 24);
    for (LONG x = 0; x < 41; ++x) put(l, x, 0, x == 17 ? 0 : 90, x == 17 ? 0 : 90, x == 17 ? 0 : 90);
    return l;
}

bool same_plane(const dib* a, const dib* b) {
    if (!a || !b) return a == b;
    return std::memcmp(dib_bits(const_cast<dib*>(a)), dib_bits(const_cast<dib*>(b)),
                       dib_row_stride(a) * size_t(dib_height(a))) == 0;
}

// A flood fill without a selection paints its pixels a row at a time once the flood is done: the
// layer (image, alpha, thumbnail, painted box) and the dirty box equal marking the flood and then
// painting each accepted pixel on its own, for colours and patterns at full, partial and no
// opacity, on layers with and without alpha, one pixel wide or high, and flat for long runs.
TEST(flood_fill, painting_in_rows_equals_painting_pixel_by_pixel) {
    dib* pattern = dib_create(5, 3, true, 0);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 15; ++i) dib_pixel_ptr(pattern, 0, y)[i] = BYTE(37 * i + 91 * y);
    struct fixture {
        const char* name;
        layer_bitmap* (*make)();
        LONG x, y;
    };
    const fixture fixtures[] = {{"maze", make_maze, 1, 1},
                                {"gradient", make_gradient, 100, 5},
                                {"alpha ramp", make_alpha_ramp, 50, 10},
                                {"wide", make_wide, 3, 3},
                                {"flat zones", make_flat_zones, 700, 4},
                                {"column", make_column, 0, 36},
                                {"row", make_row, 40, 0},
                                {"single", make_single, 0, 0}};
    for (const fixture& f : fixtures)
        for (int tolerance : {0, 40, 255})
            for (double opacity : {1.0, 0.37, 0.0})
                for (const dib* tile : {static_cast<const dib*>(nullptr), static_cast<const dib*>(pattern)}) {
                    SCOPED_TRACE(testing::Message() << f.name << " tolerance " << tolerance << " opacity " << opacity
                                                    << (tile ? " pattern" : " colour"));
                    layer_owner source(f.make());
                    layer_owner got(layer_bitmap_clone(source.layer)), want(layer_bitmap_clone(source.layer));
                    const COLORREF colour = RGB(200, 30, 10);
                    flood_fill paint{};
                    paint.kind = FLOOD_PAINT;
                    paint.layer = got.layer;
                    paint.tolerance = tolerance;
                    paint.seed_x = f.x, paint.seed_y = f.y;
                    paint.paint_colour = colour;
                    paint.pattern = tile;
                    paint.opacity = opacity;
                    paint.strength = 0.9;
                    ASSERT_EQ(flood_fill_run(&paint), 1);

                    flood_fill mark{};
                    mark.kind = FLOOD_MARK;
                    mark.layer = source.layer;
                    mark.tolerance = tolerance;
                    mark.seed_x = f.x, mark.seed_y = f.y;
                    ASSERT_EQ(flood_fill_run(&mark), 1);
                    RECT dirty{0, 0, 0, 0};
                    for (LONG y = 0; y < mark.height; ++y)
                        for (LONG x = 0; x < mark.width; ++x) {
                            if (mark.marks[size_t(y) * size_t(mark.width) + size_t(x)] != FLOOD_ACCEPTED) continue;
                            BYTE r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
                            if (tile) fx_pattern_pixel(tile, x, y, &r, &g, &b);
                            fx_layer_paint_cell(want.layer, RGN_CELL_INSIDE, x, y, r, g, b, float(opacity * 0.9),
                                                nullptr);
                            const RECT pixel{x, y, x + 1, y + 1};
                            rect_union_into(&dirty, &pixel);
                        }
                    layer_bitmap_clip_rect(want.layer, &dirty);
                    EXPECT_EQ(paint.accepted, mark.accepted);
                    EXPECT_TRUE(same_plane(got.layer->image, want.layer->image));
                    EXPECT_TRUE(same_plane(got.layer->alpha, want.layer->alpha));
                    EXPECT_TRUE(same_plane(got.layer->thumbnail, want.layer->thumbnail));
                    EXPECT_EQ(std::memcmp(&got.layer->painted_box, &want.layer->painted_box, sizeof(RECT)), 0);
                    EXPECT_EQ(std::memcmp(&paint.dirty, &dirty, sizeof(RECT)), 0);
                    flood_release(&paint);
                    flood_release(&mark);
                }
    dib_free(pattern);
}

// The flood's marks at the edges of the layer and within selections against the independent
// flood: one pixel, a column and a row, flat zones of colour and alpha taken a block at a time
// (and a block's pixels of another alpha or colour), a maze within an ellipse and within a
// rectangle (a seed outside the selection joins alone, its neighbours only inside), and every
// colour within an ellipse. The pixel count, the dirty box (the mask's bounds) and the largest
// distance from the seed follow from the mask.
TEST(flood_fill, marks_at_edges_and_within_selections_agree_with_an_independent_flood) {
    struct fixture {
        const char* name;
        layer_bitmap* (*make)();
        rgn* selection;
        std::vector<flood_case> cases;
    };
    const fixture fixtures[] = {
        {"single", make_single, nullptr, {{0, 0, 0}}},
        {"column", make_column, nullptr, {{0, 5, 0}, {0, 36, 0}, {0, 20, 255}}},
        {"row", make_row, nullptr, {{40, 0, 0}, {3, 0, 30}, {17, 0, 0}}},
        {"flat zones", make_flat_zones, nullptr, {{500, 4, 0}, {10, 0, 16}, {700, 8, 16}, {990, 3, 0}, {0, 0, 255}}},
        {"maze in an ellipse",
         make_maze,
         rgn_create_ellipse(48, 32, 30, 20),
         {{49, 33, 40}, {25, 25, 0}, {1, 1, 40}, {48, 32, any_colour}}},
        {"maze in a rectangle", make_maze, rgn_create_rect(10, 60, 5, 50), {{9, 13, 40}, {30, 30, 255}}},
    };
    temp_folder folder;
    for (const fixture& f : fixtures) {
        layer_owner source(f.make());
        const auto masks = oracle_masks(source.layer, f.cases, folder, f.selection);
        ASSERT_EQ(masks.size(), f.cases.size()) << f.name;
        for (size_t k = 0; k < f.cases.size(); ++k) {
            const flood_case& c = f.cases[k];
            SCOPED_TRACE(std::string(f.name) + " seed " + std::to_string(c.x) + "," + std::to_string(c.y) +
                         " tolerance " + std::to_string(c.tolerance));
            const std::vector<BYTE>& mask = masks[k];
            int64_t inside = 0;
            RECT bounds{0, 0, 0, 0};
            double farthest = 0;
            for (LONG y = 0; y < source.layer->height; ++y)
                for (LONG x = 0; x < source.layer->width; ++x) {
                    if (!mask[size_t(y * source.layer->width + x)]) continue;
                    ++inside;
                    const RECT pixel{x, y, x + 1, y + 1};
                    rect_union_into(&bounds, &pixel);
                    farthest = std::max(farthest, std::hypot(double(x - c.x), double(y - c.y)));
                }
            flood_fill flood{};
            flood.kind = c.tolerance == any_colour ? FLOOD_DISTANCE : FLOOD_MARK_DISTANCE;
            flood.layer = source.layer;
            flood.selection = f.selection;
            flood.tolerance = std::max(c.tolerance, 0);
            flood.seed_x = c.x, flood.seed_y = c.y;
            ASSERT_EQ(flood_fill_run(&flood), 1);
            int64_t differ = 0;
            for (size_t i = 0; i < mask.size(); ++i) differ += (flood.marks[i] == FLOOD_ACCEPTED) != (mask[i] == 1);
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(flood.accepted, inside);
            EXPECT_EQ(flood.grew, inside > 1 ? 1 : 0);
            EXPECT_EQ(std::memcmp(&flood.dirty, &bounds, sizeof(RECT)), 0);
            EXPECT_EQ(flood.largest_distance, farthest);
            flood_release(&flood);
        }
        rgn_free(f.selection);
    }
}

// A comb of one-pixel teeth over a 2101-pixel back: its flood keeps more than a thousand runs
// waiting at once, so the list of them grows.
layer_bitmap* make_comb() {
    layer_bitmap* l = layer_bitmap_create(2101, 6, 40, 24);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 2101; ++x) {
            const BYTE v = y == 5 || x % 2 == 0 ? 200 : 0;
            put(l, x, y, v, v, v);
        }
    return l;
}

// When the flood's memory runs out part way (each allocation in turn failing), the fill fails
// and leaves the layer as it was; once it succeeds it paints what it paints with memory to
// spare. Painting without a selection, a flood gradient, and painting through a selection.
TEST(flood_fill, a_fill_whose_memory_runs_out_changes_nothing) {
    struct fill_case {
        const char* name;
        int mode;
        bool with_selection;
    };
    const fill_case cases[] = {{"flood", FILL_FLOOD, false},
                               {"flood gradient", FILL_FLOOD_GRADIENT, false},
                               {"flood through a selection", FILL_FLOOD, true}};
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.name);
        layer_owner source(make_comb());
        rgn* selection = c.with_selection ? rgn_create_ellipse(1050, 3, 1040, 8) : nullptr;
        auto fill = [&](layer_bitmap* l) {
            return fill_apply(l, c.mode, 0, 5, 300, 0, RGB(9, 8, 7), RGB(250, 0, 0), 0.8f, 1, nullptr, selection, 10,
                              nullptr);
        };
        layer_owner spare(layer_bitmap_clone(source.layer));
        ASSERT_EQ(fill(spare.layer), 1);
        int result = 0;
        for (int allowed = 0; allowed < 40 && !result; ++allowed) {
            layer_owner l(layer_bitmap_clone(source.layer));
            mem_fail_after(allowed);
            result = fill(l.layer);
            mem_fail_after(-1);
            const layer_bitmap* expected = result ? spare.layer : source.layer;
            EXPECT_TRUE(same_plane(l.layer->image, expected->image)) << allowed << " allocations";
            EXPECT_TRUE(same_plane(l.layer->thumbnail, expected->thumbnail)) << allowed << " allocations";
        }
        EXPECT_EQ(result, 1);
        rgn_free(selection);
    }
}

TEST(flood_fill, wand_edges_and_fill_rules) {
    { // a uniform picture selects the whole layer; a lone pixel selects nothing
        layer_owner l(layer_bitmap_create(50, 30, 40, 24));
        rgn* all = magic_wand_select(l.layer, 10, 10, 0);
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(all->kind, RGN_KIND_RECT);
        EXPECT_EQ(all->width * all->height, 50 * 30);
        rgn_free(all);
        put(l.layer, 20, 20, 0, 0, 0);
        EXPECT_EQ(magic_wand_select(l.layer, 20, 20, 100), nullptr);
        EXPECT_EQ(magic_wand_select(l.layer, 50, 0, 100), nullptr);
        EXPECT_EQ(magic_wand_select(nullptr, 0, 0, 100), nullptr);
    }
    const COLORREF black = RGB(0, 0, 0);
    struct rule_case {
        const char* name;
        int mode;
        LONG x, y, dx, dy;
        float strength;
        bool with_selection;
        int result;
        // expected R of pixels (5, 5), (50, 5) and (95, 5) after painting black over white, -1 any
        int r[3];
    };
    const rule_case cases[] = {
        {"solid", FILL_SOLID, 0, 0, 0, 0, 1, false, 1, {0, 0, 0}},
        {"solid at strength 0 paints a tenth", FILL_SOLID, 0, 0, 0, 0, 0, false, 1, {230, 230, 230}},
        {"solid at strength 5 paints fully", FILL_SOLID, 0, 0, 0, 0, 5, false, 1, {0, 0, 0}},
        {"flood stays in the selection", FILL_FLOOD, 50, 5, 0, 0, 1, true, 1, {255, 0, 255}},
        {"flood outside the bitmap", FILL_FLOOD, 100, 5, 0, 0, 1, false, 0, {255, 255, 255}},
        {"gradient", FILL_GRADIENT, 20, 5, 60, 0, 1, false, 1, {0, 127, 255}},
        {"gradient without a vector", FILL_GRADIENT, 20, 5, 0, 0, 1, false, 0, {255, 255, 255}},
        {"flood gradient without a vector", FILL_FLOOD_GRADIENT, 20, 5, 0, 0, 1, false, 0, {255, 255, 255}},
        {"fade leaves the far side", FILL_FADE, 20, 5, 60, 0, 1, false, 1, {0, 127, 255}},
        {"flood fade without a vector", FILL_FLOOD_FADE, 20, 5, 0, 0, 1, false, 0, {255, 255, 255}},
        {"radial without a vector reaches the corner", FILL_RADIAL, 5, 5, 0, 0, 1, false, 1, {0, -1, -1}},
        {"radial fade (a zero dy reaches the bottom)", FILL_RADIAL_FADE, 5, 5, 45, 0, 1, false, 1, {0, 253, 255}},
        {"radial centred at the far end of the range (no wrap)",
         FILL_RADIAL,
         std::numeric_limits<LONG>::min(),
         std::numeric_limits<LONG>::min(),
         0,
         0,
         1,
         false,
         1,
         {255, 255, 255}},
        {"unknown mode", 8, 5, 5, 1, 1, 1, false, 0, {255, 255, 255}},
    };
    for (const rule_case& c : cases) {
        layer_owner l(layer_bitmap_create(100, 10, 40, 24));
        rgn* selection = c.with_selection ? rgn_create_rect(30, 70, 0, 10) : nullptr;
        RECT dirty{1, 1, 1, 1};
        EXPECT_EQ(fill_apply(l.layer, c.mode, c.x, c.y, c.dx, c.dy, black, RGB(255, 255, 255), 1.0f, c.strength,
                             nullptr, selection, 0, &dirty),
                  c.result)
            << c.name;
        if (!c.result) {
            EXPECT_TRUE(rect_is_empty(&dirty)) << c.name;
        }
        const LONG xs[3] = {5, 50, 95};
        for (int k = 0; k < 3; ++k) {
            if (c.r[k] >= 0) {
                EXPECT_NEAR(rgba(l.layer, xs[k], 5)[0], c.r[k], 1) << c.name << " at x " << xs[k];
            }
        }
        rgn_free(selection);
    }
    EXPECT_EQ(fill_apply(nullptr, FILL_SOLID, 0, 0, 0, 0, black, black, 1, 1, nullptr, nullptr, 0, nullptr), 0);

    { // a pattern tiles from the top-left corner
        dib* pattern = dib_create(3, 2, true, RGB(10, 20, 30));
        BYTE* p = dib_pixel_ptr(pattern, 2, 1);
        p[0] = 3, p[1] = 2, p[2] = 1;
        layer_owner l(layer_bitmap_create(20, 10, 40, 24));
        ASSERT_EQ(fill_apply(l.layer, FILL_SOLID, 0, 0, 0, 0, black, black, 1, 1, pattern, nullptr, 0, nullptr), 1);
        EXPECT_EQ(rgba(l.layer, 5, 3), (std::vector<BYTE>{1, 2, 3, 255}));
        EXPECT_EQ(rgba(l.layer, 6, 3), (std::vector<BYTE>{10, 20, 30, 255}));
        dib_free(pattern);
    }
}

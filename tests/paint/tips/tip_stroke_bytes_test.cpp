// Strokes of every textured-tip kind and of bitmap tips, in every variant the row painting
// takes (layers with and without alpha over random pixels, pattern, paper, selection, eraser
// end, pressure changing along the stroke, edges of the layer), give the bytes the engines gave
// before their rows were painted with one colour in vector lanes: image, alpha, thumbnail,
// painted box and the dirty rectangles of each segment, as digests recorded from the engines
// of that time. The variants over an alpha plane were recorded again when paint over a pixel of
// alpha 255 came to leave it at 255 (it had come out 254 for some opacities), and those at full
// opacity again when paint at opacity 1 came to leave any pixel at 255 (it had come out 254 over
// some alphas, and later dabs mixed over that); the others stay.
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "paint/tips/tex_brush.h"
#include "paint/tips/tip_brush.h"
#include "platform/crt_random.h"
#include "platform/system/platform_clock.h"
#include "tests/paint/tips/tip_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

// A fixed stroke is painted over reproducible random pixels with one tip and one variant at a
// time, and everything it leaves behind is folded into a 64-bit digest. The tests build the tip
// and the layer and begin the stroke at the path's first point; stroke_digest then drives the
// remaining points through a callback and hashes the result, and check looks the digest up by case
// name. The random sources are seeded with constants and the textured tips are built under a
// virtual clock, so a digest depends on the painting code alone. Changing a size, a seed, a path
// point or the hashing order invalidates the recorded table.
constexpr LONG layer_w = 150, layer_h = 90;

// The value depends on the order in which data is added as well as on the data, so callers must
// keep their sequence. The start value is part of the recorded digests and has to stay as it is.
struct digest {
    uint64_t h = 1469598103934665603ull;
    // The FNV-1a step: xor the byte in, then multiply by the 64-bit FNV prime, wrapping modulo
    // 2^64. A length of 0 leaves the digest unchanged.
    void add(const void* data, size_t n) {
        const BYTE* p = static_cast<const BYTE*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    // Hashes pixel bytes row by row, so padding after a row never gets in: an image row of this
    // layer gives 150 x 3 = 450 bytes.
    void add_plane(const dib* d) {
        // A layer without an alpha plane adds nothing here, not even a marker, so digests of
        // layers with and without alpha are comparable only under their own case names.
        if (!d) return;
        for (int y = 0; y < dib_height(d); ++y)
            add(dib_pixel_ptr(d, 0, y), size_t(dib_width(d)) * dib_bytes_per_pixel(d));
    }
    // The sides are copied into an array of fixed order first, so the digest does not hang on the
    // member order of RECT, though it does on the size and byte order of LONG.
    void add_rect(const RECT& r) {
        const LONG v[4] = {r.left, r.top, r.right, r.bottom};
        add(v, sizeof v);
    }
};

// What a stroke is painted with besides the tip.
struct variant {
    // Becomes the last part of the case name, as in "tex1/3/plain"; renaming a variant loses its
    // recorded digests.
    const char* name;
    // The table below fills these by position, so reordering them would silently turn one variant
    // into another.
    bool alpha, pattern, paper, selection, erasing;
    // Handed to the segment functions as the stroke's opacity; the tip's pressure is passed
    // separately from the path.
    double opacity;
};

// Opacity differs between the rows along with the flags, so two variants rarely differ in one
// respect only: "paper" is also a stroke at full opacity, and "selection" combines alpha, paper
// and a selection at 0.6.
const variant variants[] = {
    {"plain", false, false, false, false, false, 0.7},  {"alpha", true, false, false, false, false, 1.0},
    {"pattern", true, true, false, false, false, 0.8},  {"paper", false, false, true, false, false, 1.0},
    {"selection", true, false, true, true, false, 0.6}, {"eraser", true, false, false, false, true, 0.9},
};

// The pattern, paper and selection, built once per test and shared by all its cases. The strokes
// must leave them unchanged, or a case's digest would come to depend on the cases before it. The
// struct owns the three raw pointers and frees them, so it must not be copied.
struct stroke_things {
    stroke_things() {
        // One generator fills both pictures, the pattern first. Swapping the two loops or changing
        // the seed alters both and with them the pattern and paper digests.
        crt_random_state r;
        r.seed(77);
        // 3 bytes a pixel over 11 pixels, 33 bytes a row; the loop stops at the last pixel and
        // leaves any row padding alone.
        for (int y = 0; y < 7; ++y)
            for (int i = 0; i < 3 * 11; ++i) dib_pixel_ptr(pattern, 0, y)[i] = BYTE(r.next());
        // The paper has one byte a pixel, so a row takes 13 draws.
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 13; ++i) dib_pixel_ptr(paper, 0, y)[i] = BYTE(r.next());
    }
    ~stroke_things() {
        dib_free(pattern);
        dib_free(paper);
        rgn_free(selection);
    }
    // These initializers run before the constructor's body, which relies on both pictures existing
    // when it fills them.
    dib* pattern = dib_create(11, 7, true, 0);
    dib* paper = dib_create(13, 5, false, 0);
    rgn* selection = rgn_create_rect(20, 130, 10, 70);
};

// Random pixels (and alpha, a third of it 0) for a layer, the same for every case.
void fill_layer(layer_bitmap* layer) {
    // The fixed seed restarts the sequence at each call. Alpha draws come between the image rows,
    // so layers with and without alpha agree in their first image row and then part; cases with
    // the same alpha flag get the same layer.
    crt_random_state r;
    r.seed(5);
    for (LONG y = 0; y < layer->height; ++y) {
        BYTE* p = dib_pixel_ptr(layer->image, 0, y);
        for (LONG i = 0; i < 3 * layer->width; ++i) p[i] = BYTE(r.next());
        // One draw decides whether the pixel is transparent and a second, taken just when it is
        // not, gives the alpha. A draw of 9 gives 0 at once; a draw of 10 followed by 300 gives
        // 300 - 256 = 44. The number of draws per pixel thus varies with the values drawn.
        if (layer->alpha)
            for (LONG x = 0; x < layer->width; ++x)
                *dib_pixel_ptr(layer->alpha, x, y) = BYTE(r.next() % 3 == 0 ? 0 : r.next());
    }
    // The planes were written directly, behind the layer's back, so its painted box and thumbnail
    // have to be recomputed before painting. Both go into the digest, where stale ones would show.
    if (layer->alpha) layer_bitmap_compute_painted_box(layer);
    layer_bitmap_update_thumbnail(layer);
}

// The stroke's points: from beyond the left edge across the layer and back, pressure changing.
struct point {
    // Layer pixels for x and y, which may lie outside the layer; pressure is within 0..1 in the
    // path below.
    double x, y, pressure;
};
// Point 0 begins the stroke and the other four each end a segment, so a case hashes four dirty
// rectangles. The turn at x 146 lies close to the right edge of the 150-pixel layer, where a wide
// tip reaches past it.
const point path[] = {{-9, 30, 0.3}, {40, 35, 0.9}, {95, 62, 0.55}, {146, 20, 1.0}, {70, 12, 0.15}};

// Expects a stroke already begun at path[0]. The callback hides the different signatures of the
// two segment functions, and the digest is taken from the layer after the last segment.
template <typename Segment> uint64_t stroke_digest(layer_bitmap* layer, Segment&& segment) {
    digest d;
    // Starts at 1 because the caller has used path[0] to begin the stroke; painting it again would
    // add a segment.
    for (size_t i = 1; i < std::size(path); ++i) {
        RECT dirty;
        // The callback must fill in the rectangle on each call, as it holds nothing before and is
        // hashed whole straight after.
        segment(path[i], &dirty);
        d.add_rect(dirty);
    }
    // The order is image, alpha, thumbnail, box, after the rectangles. The recorded digests were
    // formed in this order.
    d.add_plane(layer->image);
    d.add_plane(layer->alpha);
    d.add_plane(layer->thumbnail);
    d.add_rect(layer->painted_box);
    return d.h;
}

// Zero-padded to 16 digits, the text takes 18 characters and the terminator, within the 24 of the
// buffer. The cast matches the format's long long, whichever type uint64_t is.
std::string hex(uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%016llx", static_cast<unsigned long long>(v));
    return s;
}

// Digests recorded from the engines before the change, by case name.
const std::map<std::string, uint64_t> recorded = {
    {"tex1/3/plain", 0xb6deb5b05ec090ddull},       {"tex1/3/alpha", 0x96dc4ef7e0b361efull},
    {"tex1/3/pattern", 0x1efee61f80d9a49dull},     {"tex1/3/paper", 0x53286f681313b4d4ull},
    {"tex1/3/selection", 0x9953a7524ae888e1ull},   {"tex1/3/eraser", 0x6210559d92b6a51eull},
    {"tex1/21/plain", 0x4f4387ff56c3507full},      {"tex1/21/alpha", 0x4fd1d3ff987ed2dcull},
    {"tex1/21/pattern", 0x0f56afa83d0c7c77ull},    {"tex1/21/paper", 0xc7bee00d333a652bull},
    {"tex1/21/selection", 0x5bd6560a040cb735ull},  {"tex1/21/eraser", 0x2c38548b48e86667ull},
    {"tex2/3/plain", 0x0beffd5294a335cfull},       {"tex2/3/alpha", 0x5cf40330024ecafeull},
    {"tex2/3/pattern", 0x691a0330b0bab5c6ull},     {"tex2/3/paper", 0xfc657d3ee3678409ull},
    {"tex2/3/selection", 0xe6fa63a4617484e7ull},   {"tex2/3/eraser", 0x572ecd5873659516ull},
    {"tex2/21/plain", 0x3c3eabbb45089f4eull},      {"tex2/21/alpha", 0x481d65ef6ff0aa52ull},
    {"tex2/21/pattern", 0xc3bb7219597a3c47ull},    {"tex2/21/paper", 0x9b80b72eb428bacfull},
    {"tex2/21/selection", 0xbe34acf91d1fc358ull},  {"tex2/21/eraser", 0x06ad62039d57cd22ull},
    {"tex3/3/plain", 0x553aa03a560512dcull},       {"tex3/3/alpha", 0x9db8094a524c3e07ull},
    {"tex3/3/pattern", 0x5f0f621bf58e931bull},     {"tex3/3/paper", 0xe13d281b51238633ull},
    {"tex3/3/selection", 0xe9b6a74f5bb831e4ull},   {"tex3/3/eraser", 0x64918a917295b9d9ull},
    {"tex3/21/plain", 0x1d47084c91c30be6ull},      {"tex3/21/alpha", 0xf0839210c75bb4c3ull},
    {"tex3/21/pattern", 0xdf53c774d30539e7ull},    {"tex3/21/paper", 0x2c3ace82cb7ff04bull},
    {"tex3/21/selection", 0xb1c1577193d2ef97ull},  {"tex3/21/eraser", 0xc5baead663bf469cull},
    {"tex4/3/plain", 0x82da314d9b5ca595ull},       {"tex4/3/alpha", 0x800d5d4d48138dfeull},
    {"tex4/3/pattern", 0xa4a408b9f73d97d8ull},     {"tex4/3/paper", 0x36c24875aad5fe66ull},
    {"tex4/3/selection", 0xae3a5447faabd136ull},   {"tex4/3/eraser", 0x219d7ed7730b443dull},
    {"tex4/21/plain", 0x9601dbc37b8c7ad1ull},      {"tex4/21/alpha", 0xaba395a1eecd45eeull},
    {"tex4/21/pattern", 0xe60a56ff7f6f46c8ull},    {"tex4/21/paper", 0x4c43f1cf850075edull},
    {"tex4/21/selection", 0x64628130e1084159ull},  {"tex4/21/eraser", 0xaec7531dc1b45161ull},
    {"tex5/3/plain", 0x1528f91e252e62dfull},       {"tex5/3/alpha", 0x37c02a452f73dd92ull},
    {"tex5/3/pattern", 0x7c98a41d01087a69ull},     {"tex5/3/paper", 0x23c34677130e97d0ull},
    {"tex5/3/selection", 0x142e65ee1d7c13a6ull},   {"tex5/3/eraser", 0x270ae558c2c31b80ull},
    {"tex5/21/plain", 0x6e415ef618a89622ull},      {"tex5/21/alpha", 0xa337fa7d5dd18ba0ull},
    {"tex5/21/pattern", 0x2a90c22662ae8904ull},    {"tex5/21/paper", 0xe73cfc198a622b5aull},
    {"tex5/21/selection", 0xf1414109a60eded5ull},  {"tex5/21/eraser", 0x16375331e44ece2aull},
    {"tex6/3/plain", 0x157a5a5c13b0bf7aull},       {"tex6/3/alpha", 0xbb9541e489fe3746ull},
    {"tex6/3/pattern", 0x3e7f535caf939cd1ull},     {"tex6/3/paper", 0xd235cf1f529ed3a6ull},
    {"tex6/3/selection", 0x8f91399f93353de3ull},   {"tex6/3/eraser", 0xc88f6d9ad2a24a9cull},
    {"tex6/21/plain", 0x833366732b98eac6ull},      {"tex6/21/alpha", 0x49d7ca12aa5caef2ull},
    {"tex6/21/pattern", 0xd6478411db2f6612ull},    {"tex6/21/paper", 0xd3c26b183093d18full},
    {"tex6/21/selection", 0x09946385e5c0384bull},  {"tex6/21/eraser", 0xeb3a23a6dac50e61ull},
    {"tex7/3/plain", 0xf3e67f47a79556abull},       {"tex7/3/alpha", 0x6e80472c2a6ded03ull},
    {"tex7/3/pattern", 0xf7e73d38959b08c0ull},     {"tex7/3/paper", 0xc6f9c57e0a744f83ull},
    {"tex7/3/selection", 0x51f1d161f496cb86ull},   {"tex7/3/eraser", 0x7d9932310506e625ull},
    {"tex7/21/plain", 0x7763728c0007bf86ull},      {"tex7/21/alpha", 0xd669d1a621abfc70ull},
    {"tex7/21/pattern", 0xcaeb7d360ac051baull},    {"tex7/21/paper", 0xb1823cf11710ce12ull},
    {"tex7/21/selection", 0xcb105d5350a9eac9ull},  {"tex7/21/eraser", 0xc46c9d9a4c397b66ull},
    {"tex8/3/plain", 0xac06f6a827d3430dull},       {"tex8/3/alpha", 0x196e1f61ac85cc38ull},
    {"tex8/3/pattern", 0x5c2c496e2739a869ull},     {"tex8/3/paper", 0xde55b75c361c33d1ull},
    {"tex8/3/selection", 0xfe55502929691559ull},   {"tex8/3/eraser", 0xcdf47a64346051c4ull},
    {"tex8/21/plain", 0xb98eb3a0c6096ae6ull},      {"tex8/21/alpha", 0x2e053df1019a980dull},
    {"tex8/21/pattern", 0x839ecfed569c9aaaull},    {"tex8/21/paper", 0x1b399e9b9ba0c478ull},
    {"tex8/21/selection", 0xee561e7b6b69b601ull},  {"tex8/21/eraser", 0x93b7452ec93f3465ull},
    {"tex9/3/plain", 0xfcce0fcd000e03a3ull},       {"tex9/3/alpha", 0x17d4e2eb454d9c0full},
    {"tex9/3/pattern", 0xfbdf8ba434a137f8ull},     {"tex9/3/paper", 0xc9a589eccf8ea614ull},
    {"tex9/3/selection", 0xbe6868a83d5f4af3ull},   {"tex9/3/eraser", 0xe1ee5bf4905c93adull},
    {"tex9/21/plain", 0xb133e3ed5611f95full},      {"tex9/21/alpha", 0x3ce89334b1e17c30ull},
    {"tex9/21/pattern", 0x2292e90224fe9569ull},    {"tex9/21/paper", 0x1d74f37f05052b7full},
    {"tex9/21/selection", 0x1e153665db304319ull},  {"tex9/21/eraser", 0x5fa59020e88dd67bull},
    {"tex10/3/plain", 0x2ace2e2b70ea2bdcull},      {"tex10/3/alpha", 0x4409c9ee86cb3567ull},
    {"tex10/3/pattern", 0x4f03a837ee424b7cull},    {"tex10/3/paper", 0xc64de7ac4db15173ull},
    {"tex10/3/selection", 0x114e907818d28dd7ull},  {"tex10/3/eraser", 0x8d5b6e194d99bac8ull},
    {"tex10/21/plain", 0x48d01e48a06e975eull},     {"tex10/21/alpha", 0x7a151b702217ac63ull},
    {"tex10/21/pattern", 0xe90d4b49036e4d9cull},   {"tex10/21/paper", 0x201d921545e59d08ull},
    {"tex10/21/selection", 0xb42a890094f1565bull}, {"tex10/21/eraser", 0x30a11701e58693bdull},
    {"tex11/3/plain", 0xbc9cffc4986d989dull},      {"tex11/3/alpha", 0x0a9999204a970d6full},
    {"tex11/3/pattern", 0xcbff9da91dd150beull},    {"tex11/3/paper", 0xef2d92a598ed16d1ull},
    {"tex11/3/selection", 0x03a7b2fa04bae404ull},  {"tex11/3/eraser", 0x080f4a242538b1e7ull},
    {"tex11/21/plain", 0xe0cbc0ea6e43f23cull},     {"tex11/21/alpha", 0x3ce3c5c0f0516caaull},
    {"tex11/21/pattern", 0x3bbbe34f868f9ff5ull},   {"tex11/21/paper", 0xb9d71fd326bd35e4ull},
    {"tex11/21/selection", 0xe6805be68fb3aff3ull}, {"tex11/21/eraser", 0x8fe8c77cd9213a98ull},
    {"tex12/3/plain", 0xb3c153fa1389c0c0ull},      {"tex12/3/alpha", 0xf9d14b8c2931817cull},
    {"tex12/3/pattern", 0xcc571938141da406ull},    {"tex12/3/paper", 0xa41b8894d4a21083ull},
    {"tex12/3/selection", 0xa21a8157070b2b91ull},  {"tex12/3/eraser", 0xa7c33e8750e3db5aull},
    {"tex12/21/plain", 0xe5309928e263e7a1ull},     {"tex12/21/alpha", 0x74baf3860180f42aull},
    {"tex12/21/pattern", 0xe5329726aa181f0eull},   {"tex12/21/paper", 0x3103baa2d4a1d1edull},
    {"tex12/21/selection", 0x7abfc556b020eb7bull}, {"tex12/21/eraser", 0x257a693ecdfa9ec6ull},
    {"tex13/3/plain", 0x5e70b6f6b1efbd3aull},      {"tex13/3/alpha", 0x616f6b1658a6aff5ull},
    {"tex13/3/pattern", 0xdec77664ba812a50ull},    {"tex13/3/paper", 0xc892889b014b16fcull},
    {"tex13/3/selection", 0xce126396e6f91460ull},  {"tex13/3/eraser", 0xf54d1ce6a4750131ull},
    {"tex13/21/plain", 0x76701a4efea42c08ull},     {"tex13/21/alpha", 0x133a5cfb112c8403ull},
    {"tex13/21/pattern", 0x88f6791a0a25f8cfull},   {"tex13/21/paper", 0x5d29f1ba8b340afcull},
    {"tex13/21/selection", 0x4ed302e51ab67e11ull}, {"tex13/21/eraser", 0x56521b391b3334e6ull},
    {"cust0-3/plain", 0x403821a791bd1861ull},      {"cust0-3/alpha", 0xe78223fb85ec006dull},
    {"cust0-3/pattern", 0x1600cd467e68d980ull},    {"cust0-3/paper", 0x864e927121b1a36eull},
    {"cust0-3/selection", 0xea687afa17c5e2d6ull},  {"cust0-3/eraser", 0x36ca6460545f81adull},
    {"cust4-16/plain", 0x994a5ccf9d78321full},     {"cust4-16/alpha", 0xa46bb78d2faf62b8ull},
    {"cust4-16/pattern", 0x23d4968671380a1cull},   {"cust4-16/paper", 0x2e14b647a322f14dull},
    {"cust4-16/selection", 0x50efe463c468d4c8ull}, {"cust4-16/eraser", 0x358c6993e35a9db4ull},
    {"cust9-80/plain", 0x5b3563e2e753dae1ull},     {"cust9-80/alpha", 0x1b7e3488065ac693ull},
    {"cust9-80/pattern", 0x78ab6fa545b27416ull},   {"cust9-80/paper", 0x2d28b5e03d2a4736ull},
    {"cust9-80/selection", 0x2a3111822a520803ull}, {"cust9-80/eraser", 0xbd89a142c80885a4ull},
    {"random37/plain", 0xe0e41cee21eb6beaull},     {"random37/alpha", 0xf12f4750e47e8d80ull},
    {"random37/pattern", 0xfc452405fc9e64bcull},   {"random37/paper", 0x1a41c62754a7cdf0ull},
    {"random37/selection", 0x74905ee9ccd69225ull}, {"random37/eraser", 0xbf3e0ffdd343d6a4ull},
};

// Compares through EXPECT so that one run reports each case that differs, not just the first.
void check(const std::string& name, uint64_t got) {
    const auto it = recorded.find(name);
    // A case without a record fails and prints its entry in the table's own form, ready to be
    // pasted in. The ASSERT leaves this function alone, so the calling test goes on to its next
    // case.
    ASSERT_NE(it, recorded.end()) << "{\"" << name << "\", " << hex(got) << "ull},";
    // Compared as text so that a failure shows both digests in hexadecimal, as the table has them,
    // and not as decimal numbers.
    EXPECT_EQ(hex(got), hex(it->second)) << name;
}

// Builds a new brush and a new layer for each kind, size and variant, so that nothing of one
// stroke carries over into the next.
TEST(TipStrokeBytes, TexturedTipsPaintWhatTheyPaintedBefore) {
    stroke_things things;
    // A kind added to this range has no recorded digest and fails in check until its twelve
    // entries, two sizes by six variants, are in the table.
    for (int kind = TEX_KIND_FIRST; kind <= TEX_KIND_LAST; ++kind)
        for (int pen_size : {3, 21})
            for (const variant& v : variants) {
                const std::string name = "tex" + std::to_string(kind) + "/" + std::to_string(pen_size) + "/" + v.name;
                SCOPED_TRACE(name);
                tex_brush brush{};
                // Kinds 4 and 9 draw their curves and masks from the shared generator, which
                // building a tip set seeds from the clock.
                platform_clock_set_virtual(3);
                // The eraser flag goes in when the brush is built here, whereas the bitmap tips
                // take it as a field after loading.
                ASSERT_TRUE(tex_brush_init(kind, &brush, v.erasing, pen_size, stock_tip_folder().c_str()));
                test_layer l(layer_w, layer_h, v.alpha);
                fill_layer(l.layer);
                // Must come after fill_layer: the stroke begins on this layer, and its pixels have
                // to be in place by then.
                ASSERT_TRUE(tex_brush_begin(&brush, l.layer, path[0].x, path[0].y, path[0].pressure, 1));
                const uint64_t got = stroke_digest(l.layer, [&](const point& p, RECT* dirty) {
                    // The colour's three bytes differ, 0x20, 0x40 and 0xC0, so channels painted in
                    // the wrong order change the digest. A null pattern, paper or selection stands
                    // for a variant without one.
                    tex_brush_segment(l.layer, &brush, p.x, p.y, 0x2040C0, v.opacity, p.pressure, 1,
                                      v.pattern ? things.pattern : nullptr, v.paper ? things.paper : nullptr,
                                      v.selection ? things.selection : nullptr, dirty);
                });
                tex_brush_free(&brush);
                check(name, got);
            }
    // The clock is shared by the process; the tests that run after this one need real time again.
    platform_clock_set_real();
}

// The bitmap tips' segment function has no paper argument. Here "paper" is therefore an opaque
// stroke on a layer without alpha, and "selection" is limited by the selection alone.
TEST(TipStrokeBytes, BitmapTipsPaintWhatTheyPaintedBefore) {
    stroke_things things;
    // Stock tips of three sizes, and a random tip whose side is no multiple of the lanes.
    dib* random_tip = dib_create(37, 37, false, 0);
    // A generator of its own, so the tip does not depend on how many draws the pattern, paper or
    // layer take.
    crt_random_state r;
    r.seed(9);
    // About a quarter of the tip is set to 0 outright, scattering holes among the covered pixels
    // of a row. As in fill_layer, the second draw is made just for the others.
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 37; ++x) *dib_pixel_ptr(random_tip, x, y) = BYTE(r.next() % 4 == 0 ? 0 : r.next());
    const struct {
        // Goes into the case name. The number after the dash is not the step: "cust4-16" is step 8
        // of set 4.
        const char* name;
        // A negative set selects the random picture in place of a stock file, and the step is then
        // ignored.
        int set, step;
    } tips[] = {{"cust0-3", 0, 0}, {"cust4-16", 4, 8}, {"cust9-80", 9, 19}, {"random37", -1, 0}};
    for (const auto& tip : tips)
        for (const variant& v : variants) {
            const std::string name = std::string(tip.name) + "/" + v.name;
            SCOPED_TRACE(name);
            tip_brush brush{};
            ASSERT_TRUE(tip.set < 0 ? tip_brush_load_picture(&brush, random_tip)
                                    : tip_brush_load(&brush, stock_cust_file(tip.set, tip.step).c_str()));
            // Set after loading, since neither load function is told about the eraser.
            brush.erasing = v.erasing ? 1 : 0;
            test_layer l(layer_w, layer_h, v.alpha);
            fill_layer(l.layer);
            // Unlike the textured brush, this one begins without the layer, which it first gets
            // with the segments.
            ASSERT_TRUE(tip_brush_begin(&brush, path[0].x, path[0].y, path[0].pressure, 1));
            const uint64_t got = stroke_digest(l.layer, [&](const point& p, RECT* dirty) {
                // The pattern comes second here, before the brush, and not after the pressure as
                // in the textured call.
                tip_brush_segment(l.layer, v.pattern ? things.pattern : nullptr, &brush, p.x, p.y, 0x2040C0, v.opacity,
                                  p.pressure, 1, v.selection ? things.selection : nullptr, dirty);
            });
            tip_brush_free(&brush);
            check(name, got);
        }
    // Freed after the loop, because each round of the "random37" tip loads from it again.
    dib_free(random_tip);
}

} // namespace

// penicons: the icons of the pen-type picker, painted by the pen engine itself, so that each
// shows the stroke its pen really makes.
//   penicons draw STOCK_DIR           writes STOCK_DIR/GLIB/tex/pentype/<icon>.jpg for every icon
//                                     the pen table names, reading the brushes, tips and papers
//                                     of that stock tree
//   penicons recipe STOCK_DIR ICON FOLDER
//                                     writes the paths of that icon's strokes into FOLDER and
//                                     prints one line per stroke, "KEY SIZE WIDTH HEIGHT RRGGBB
//                                     PATH": what `moxtool stroke` needs to paint the same stroke
//                                     (the tests compare the two)
// An icon is painted at twice its size on white and halved with a 2 x 2 box filter. An icon that
// several pens share is split into bands, one stroke per pen, top to bottom in table order.
#include "document/layers/layer_bitmap.h"
#include "framework/host/resource_paths.h"
#include "image/codecs/dib_jpeg.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_resources.h"
#include "paint/tips/tex_tip_set.h"
#include "platform/system/platform_clock.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int icon_side = 50;                  // the picker's icon size
constexpr int paint_side = 2 * icon_side;      // strokes are painted at twice the size
constexpr COLORREF stroke_colour = 0x00B04A24; // RGB(36, 74, 176): a deep blue
constexpr COLORREF frame_colour = 0x00A8B4BE;  // RGB(190, 180, 168): a thin warm grey frame
constexpr DWORD clock_start = 1;               // moxtool stroke's default seed
constexpr int step_ms = 12;                    // 2 pixels every 12 ms: an unhurried hand
constexpr float width_share = 0.24f;           // the stroke's nominal width as a share of its band

int fail(const std::string& message) {
    std::fprintf(stderr, "penicons: %s\n", message.c_str());
    return 1;
}

struct path_point {
    float x, y, pressure;
    int time_ms;
};

// A gentle S rising to the right across a band of w x h, heavier in the middle and light at both
// ends, as a painter tries a pen.
std::vector<path_point> band_path(int w, int h) {
    std::vector<path_point> points;
    const float left = 0.18f * static_cast<float>(w), span = 0.64f * static_cast<float>(w);
    const int count = static_cast<int>(span / 2.0f) + 1;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count - 1);
        const float fh = static_cast<float>(h);
        const float y = fh * (0.62f - 0.24f * t) + 0.13f * fh * std::sin(6.2831853f * t);
        const float pressure = 0.25f + 0.75f * std::pow(std::fmax(0.0f, std::sin(3.1415927f * t)), 0.6f);
        points.push_back({left + span * t, y, pressure, i * step_ms});
    }
    return points;
}

// The stroke's nominal width in pixels for a slider value: the raster brush's dab diameter, the
// textured tip's side, the bitmap tip's side (which needs the tip loaded).
float nominal_width(mox_pen_engine& engine, float value) {
    const pen_table_row* row = engine.pen_row;
    if (!row) return 0.0f;
    switch (row->engine) {
    case PEN_ENGINE_RASTER: return 2.0f * engine.map_size(value);
    case PEN_ENGINE_TEXTURED_TIP:
        return static_cast<float>(tex_tip_size(row->index, static_cast<int>(engine.map_size(value))));
    default: return engine.set_size(value) ? static_cast<float>(engine.tip_state.size) : 0.0f;
    }
}

// The largest slider value (in twentieths) whose stroke fits the band; 0 when none does.
float band_size_value(mox_pen_engine& engine, int band_height) {
    const float target = width_share * static_cast<float>(band_height);
    for (int step = 20; step > 0; --step) {
        const float value = static_cast<float>(step) / 20.0f;
        if (nominal_width(engine, value) <= target) return value;
    }
    return 0.0f;
}

struct band {
    const pen_table_row* row;
    int height;
    float value;
};

// The bands of an icon: the pens that show it, in table order, sharing its height.
std::vector<band> icon_bands(const char* icon) {
    std::vector<band> bands;
    for (const pen_table_row& row : pen_table)
        if (std::strcmp(row.icon, icon) == 0) bands.push_back({&row, 0, 0.0f});
    for (size_t i = 0; i < bands.size(); ++i) {
        const int n = static_cast<int>(bands.size());
        bands[i].height = paint_side / n + (static_cast<int>(i) < paint_side % n ? 1 : 0);
    }
    return bands;
}

struct layer_owner {
    ~layer_owner() { layer_bitmap_free(layer); }
    layer_bitmap* layer = nullptr;
};

// Chooses the band's size and paints its stroke onto a white layer of paint_side x height.
bool paint_band(band& b, layer_owner& out) {
    // The virtual clock times the stroke and seeds the tips' and brushes' randomness, from the
    // pen's selection on, as in moxtool stroke.
    platform_clock_set_virtual(clock_start);
    mox_pen_engine engine;
    if (!engine.select_pen(b.row->key, 0)) return false;
    b.value = band_size_value(engine, b.height);
    if (!engine.set_size(b.value)) return false;
    out.layer = layer_bitmap_create(paint_side, b.height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    if (!out.layer) return false;
    const std::vector<path_point> path = band_path(paint_side, b.height);
    engine.begin_stroke(out.layer, path[0].x, path[0].y, 1, path[0].pressure);
    for (size_t i = 1; i < path.size(); ++i) {
        platform_clock_advance(static_cast<DWORD>(path[i].time_ms - path[i - 1].time_ms));
        RECT dirty;
        engine.stroke_segment(1, out.layer, path[i].x, path[i].y, stroke_colour, 1.0f, path[i].pressure, 0, 0, nullptr,
                              nullptr, &dirty);
    }
    engine.end_stroke();
    return true;
}

// Halves the painted picture with a 2 x 2 box filter and frames it.
dib* icon_from(const std::vector<layer_owner>& layers) {
    dib* icon = dib_create(icon_side, icon_side, true, 0x00FFFFFF);
    if (!icon) return nullptr;
    std::vector<const BYTE*> rows;
    for (const layer_owner& l : layers)
        for (int y = 0; y < l.layer->height; ++y) rows.push_back(dib_pixel_ptr(l.layer->image, 0, y));
    for (int y = 0; y < icon_side; ++y) {
        BYTE* out = dib_pixel_ptr(icon, 0, y);
        for (int x = 0; x < icon_side * 3; ++x) {
            const int c = x % 3, px = (x / 3) * 2;
            const int sum = rows[2 * y][px * 3 + c] + rows[2 * y][(px + 1) * 3 + c] + rows[2 * y + 1][px * 3 + c] +
                            rows[2 * y + 1][(px + 1) * 3 + c];
            out[x] = static_cast<BYTE>((sum + 2) / 4);
        }
    }
    const RECT edges[4] = {{0, 0, icon_side, 1},
                           {0, icon_side - 1, icon_side, icon_side},
                           {0, 0, 1, icon_side},
                           {icon_side - 1, 0, icon_side, icon_side}};
    for (const RECT& e : edges) dib_fill(icon, frame_colour, &e);
    return icon;
}

std::string g_stock;

void stock_resolver(char* out, const char* short_name) {
    resolve_resource_path(g_stock.c_str(), nullptr, out, short_name, g_stock.c_str());
}

void start(const std::string& stock) {
    g_stock = stock;
    if (!g_stock.empty() && g_stock.back() != '/') g_stock += '/';
    pen_set_resource_resolver(stock_resolver);
    opacity_table_init();
}

// The icon names of the table, each once, in table order.
std::vector<std::string> icon_names() {
    std::vector<std::string> names;
    for (const pen_table_row& row : pen_table) {
        bool seen = false;
        for (const std::string& n : names) seen = seen || n == row.icon;
        if (!seen) names.push_back(row.icon);
    }
    return names;
}

int draw(const std::string& stock) {
    start(stock);
    for (const std::string& name : icon_names()) {
        std::vector<band> bands = icon_bands(name.c_str());
        std::vector<layer_owner> layers(bands.size());
        for (size_t i = 0; i < bands.size(); ++i)
            if (!paint_band(bands[i], layers[i]))
                return fail(std::string("cannot paint pen ") + bands[i].row->name + " (its brush or tips are missing)");
        dib* icon = icon_from(layers);
        const std::string path = g_stock + "GLIB/tex/pentype/" + name + ".jpg";
        const int ok = icon && dib_save_jpeg(path.c_str(), icon);
        dib_free(icon);
        if (!ok) return fail("cannot write " + path);
    }
    platform_clock_set_real();
    return 0;
}

int recipe(const std::string& stock, const char* icon, const std::string& folder) {
    start(stock);
    std::vector<band> bands = icon_bands(icon);
    if (bands.empty()) return fail(std::string("no pen shows the icon ") + icon);
    for (size_t i = 0; i < bands.size(); ++i) {
        platform_clock_set_virtual(clock_start);
        mox_pen_engine engine;
        if (!engine.select_pen(bands[i].row->key, 0))
            return fail(std::string("cannot select pen ") + bands[i].row->name);
        const float value = band_size_value(engine, bands[i].height);
        const std::string path = folder + "/band" + std::to_string(i) + ".txt";
        FILE* file = std::fopen(path.c_str(), "w");
        if (!file) return fail("cannot write " + path);
        for (const path_point& p : band_path(paint_side, bands[i].height))
            std::fprintf(file, "%.9g %.9g %.9g %d\n", p.x, p.y, p.pressure, p.time_ms);
        if (std::fclose(file) != 0) return fail("cannot write " + path);
        const unsigned rgb = (stroke_colour & 0xFF) << 16 | (stroke_colour & 0xFF00) | (stroke_colour >> 16 & 0xFF);
        std::printf("%d %.9g %d %d %06X %s\n", bands[i].row->key, value, paint_side, bands[i].height, rgb, path.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "draw") == 0) return draw(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "recipe") == 0) return recipe(argv[2], argv[3], argv[4]);
    return fail("usage: penicons draw STOCK_DIR | penicons recipe STOCK_DIR ICON FOLDER");
}

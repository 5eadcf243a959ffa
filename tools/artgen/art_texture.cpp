#include "tools/artgen/art_texture.h"

#include "platform/crt_random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double k_pi = 3.14159265358979323846;
constexpr int k_tile_step = 64; // sides are multiples of this, so every lattice wraps whole
constexpr int k_max_texture = 1024;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smooth(double t) { return t * t * (3 - 2 * t); }
double frac(double v) { return v - std::floor(v); }

art_colour mix(const art_colour& a, const art_colour& b, double t) {
    return art_colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
art_colour scaled(const art_colour& c, double k) { return art_colour{c.r * k, c.g * k, c.b * k}; }

// Value noise on a lattice of px x py cells that wraps, sampled at (u, v) in 0..1 of the
// picture: the same value at u and u + 1, so a picture of any size built from it tiles.
class wrap_noise {
public:
    wrap_noise(int px, int py, crt_random_state& rng) : px_(px), py_(py), cells_(static_cast<size_t>(px) * py) {
        for (double& c : cells_) c = rng.next() / static_cast<double>(CRT_RAND_MAX);
    }
    double at(double u, double v) const {
        const double x = frac(u) * px_, y = frac(v) * py_;
        const int x0 = static_cast<int>(x) % px_, y0 = static_cast<int>(y) % py_;
        const int x1 = (x0 + 1) % px_, y1 = (y0 + 1) % py_;
        const double tx = smooth(x - std::floor(x)), ty = smooth(y - std::floor(y));
        const double top = cell(x0, y0) + (cell(x1, y0) - cell(x0, y0)) * tx;
        const double bottom = cell(x0, y1) + (cell(x1, y1) - cell(x0, y1)) * tx;
        return top + (bottom - top) * ty;
    }

private:
    double cell(int x, int y) const { return cells_[static_cast<size_t>(y) * px_ + x]; }
    int px_, py_;
    std::vector<double> cells_;
};

// Octaves of wrapping noise, each twice as fine and `gain` as strong as the one before; 0..1.
class wrap_fbm {
public:
    wrap_fbm(int px, int py, int octaves, double gain, crt_random_state& rng) : gain_(gain) {
        for (int o = 0; o < octaves; ++o) layers_.emplace_back(px << o, py << o, rng);
    }
    double at(double u, double v) const {
        double sum = 0, weight = 1, total = 0;
        for (const wrap_noise& n : layers_) {
            sum += n.at(u, v) * weight;
            total += weight;
            weight *= gain_;
        }
        return total > 0 ? sum / total : 0;
    }

private:
    double gain_;
    std::vector<wrap_noise> layers_;
};

struct texture_canvas {
    int width = 0, height = 0;
    std::vector<art_colour> pixels;
    art_colour& at(int x, int y) {
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // Fills every pixel from its place in 0..1 of the picture and its pixel coordinates.
    void fill(const std::function<art_colour(double u, double v, int x, int y)>& shade) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = shade((x + 0.5) / width, (y + 0.5) / height, x, y);
    }
};

double unit(crt_random_state& rng) { return rng.next() / static_cast<double>(CRT_RAND_MAX); }

// A fine per-pixel grain in -1..1, from its own seed, so every kind gets the tooth of a real
// surface without the noise looking like a sensor's.
std::vector<double> pixel_grain(int w, int h, crt_random_state& rng) {
    std::vector<double> raw(static_cast<size_t>(w) * h), soft(raw.size());
    for (double& v : raw) v = unit(rng) * 2 - 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    s += raw[static_cast<size_t>((y + dy + h) % h) * w + (x + dx + w) % w] *
                         (dx == 0 && dy == 0 ? 4 : 1);
            soft[static_cast<size_t>(y) * w + x] = s / 12;
        }
    return soft;
}

// Drawing paper: a warm sheet, cloudy where the pulp lay thicker, with short fibres and tooth.
void paper(texture_canvas& c, const std::vector<art_colour>& k, crt_random_state& rng) {
    wrap_fbm cloud(4, 4, 5, 0.55, rng);
    const std::vector<double> grain = pixel_grain(c.width, c.height, rng);
    c.fill([&](double u, double v, int x, int y) {
        const double t = cloud.at(u, v);
        art_colour p = mix(k[0], k[1], clamp01((t - 0.35) * 0.9));
        return scaled(p, 1 + grain[static_cast<size_t>(y) * c.width + x] * 0.05);
    });
    // Fibres: short, gently bent strokes a shade lighter or darker, wrapping at the edges.
    const int fibres = c.width * c.height / 180;
    for (int i = 0; i < fibres; ++i) {
        double x = unit(rng) * c.width, y = unit(rng) * c.height;
        double angle = unit(rng) * 2 * k_pi;
        const int length = 6 + static_cast<int>(unit(rng) * 18);
        const double tone = unit(rng) < 0.6 ? 0.93 : 1.05;
        for (int s = 0; s < length; ++s) {
            art_colour& p = c.at(static_cast<int>(x), static_cast<int>(y));
            p = mix(p, scaled(p, tone), 0.6);
            angle += (unit(rng) - 0.5) * 0.5;
            x += std::cos(angle);
            y += std::sin(angle);
        }
    }
}

// Primed canvas: a plain weave of thick threads, each thread's tone a little its own, with
// slubs along the threads and the shadows where they cross.
void canvas(texture_canvas& c, const std::vector<art_colour>& k, crt_random_state& rng) {
    constexpr int thread = 4;
    const int warps = c.width / thread, wefts = c.height / thread;
    std::vector<double> warp_tone(warps), weft_tone(wefts);
    for (double& t : warp_tone) t = 0.9 + unit(rng) * 0.2;
    for (double& t : weft_tone) t = 0.9 + unit(rng) * 0.2;
    wrap_fbm slub(8, 8, 3, 0.5, rng);
    const std::vector<double> grain = pixel_grain(c.width, c.height, rng);
    c.fill([&](double u, double v, int x, int y) {
        const int i = x / thread, j = y / thread;
        const double fx = (x % thread + 0.5) / thread, fy = (y % thread + 0.5) / thread;
        const bool warp_on_top = (i + j) % 2 == 0;
        // Across a thread it is rounded (lit in the middle); along it, it dips where it goes under.
        const double across = std::sin(k_pi * (warp_on_top ? fx : fy));
        const double along = 0.8 + 0.2 * std::sin(k_pi * (warp_on_top ? fy : fx));
        const double tone = warp_on_top ? warp_tone[i] : weft_tone[j];
        const double light = clamp01(0.3 + 0.7 * across * along) * tone;
        art_colour p = mix(k[1], k[0], light);
        p = scaled(p, 0.94 + 0.12 * slub.at(u, v) + grain[static_cast<size_t>(y) * c.width + x] * 0.03);
        return p;
    });
}

// Sand grain: a speckle of dark and light grains over a mottled ground.
void grain(texture_canvas& c, const std::vector<art_colour>& k, crt_random_state& rng) {
    wrap_fbm ground(8, 8, 3, 0.5, rng);
    std::vector<double> speck(static_cast<size_t>(c.width) * c.height);
    for (double& s : speck) s = unit(rng);
    const std::vector<double> fine = pixel_grain(c.width, c.height, rng);
    const art_colour dark = k.size() > 1 ? k[1] : scaled(k[0], 0.6);
    const art_colour light = k.size() > 2 ? k[2] : mix(k[0], art_colour{1, 1, 1}, 0.5);
    c.fill([&](double u, double v, int x, int y) {
        const size_t at = static_cast<size_t>(y) * c.width + x;
        art_colour p = scaled(k[0], 0.9 + 0.2 * ground.at(u, v));
        if (speck[at] < 0.12)
            p = mix(p, dark, 0.45 + speck[at] * 3);
        else if (speck[at] > 0.9)
            p = mix(p, light, 0.4 + (speck[at] - 0.9) * 4);
        return scaled(p, 1 + fine[at] * 0.08);
    });
}

// Twill cloth (denim): diagonal ribs of dyed warp over a pale weft that shows between them.
void cloth(texture_canvas& c, const std::vector<art_colour>& k, crt_random_state& rng) {
    constexpr int repeat = 4;
    wrap_fbm fade(4, 4, 4, 0.55, rng);
    wrap_noise slubs(4, 64, rng);
    const std::vector<double> fine = pixel_grain(c.width, c.height, rng);
    c.fill([&](double u, double v, int x, int y) {
        const int phase = (x + y) % repeat;
        const double rib = phase < 3 ? std::sin(k_pi * (phase + 0.5) / 3) : 0.0;
        const double worn = 0.25 * fade.at(u, v) + 0.2 * slubs.at(u, v);
        art_colour dye = mix(k[0], k[1], clamp01(worn * 0.8));
        art_colour p = phase < 3 ? mix(scaled(dye, 0.75), dye, rib) : mix(k[1], dye, 0.35);
        return scaled(p, 1 + fine[static_cast<size_t>(y) * c.width + x] * 0.06);
    });
}

// Plank wood: growth rings across the board, bent by the grain, with fine pores along it.
void wood(texture_canvas& c, const std::vector<art_colour>& k, crt_random_state& rng) {
    wrap_fbm bend(2, 4, 4, 0.5, rng);
    wrap_noise pores(2, 128, rng);
    const std::vector<double> fine = pixel_grain(c.width, c.height, rng);
    constexpr int rings = 7;
    c.fill([&](double u, double v, int x, int y) {
        const double r = frac(v * rings + bend.at(u, v) * 1.6);
        // Early wood is pale and wide; late wood a darker band that fades out on one side.
        const double late = std::pow(std::max(0.0, std::sin(k_pi * r)), 6.0);
        art_colour p = mix(k[0], k[1], clamp01(late * 0.85 + 0.25 * pores.at(u, v)));
        return scaled(p, 1 + fine[static_cast<size_t>(y) * c.width + x] * 0.04);
    });
}

// Marble: a pale stone clouded in its own tones, crossed by thin dark veins that wander.
void marble(texture_canvas& c, const std::vector<art_colour>& k, crt_random_state& rng) {
    wrap_fbm turbulence(2, 2, 4, 0.5, rng);
    wrap_fbm cloud(2, 2, 4, 0.6, rng);
    const std::vector<double> fine = pixel_grain(c.width, c.height, rng);
    const art_colour cloud_tone = k.size() > 2 ? k[2] : mix(k[0], k[1], 0.3);
    c.fill([&](double u, double v, int x, int y) {
        const double t = (u + v) * 2 + turbulence.at(u, v) * 2.4;
        // A main vein with a softer halo, and fainter veins between.
        const double s = std::abs(std::sin(k_pi * t));
        const double vein = std::pow(1 - s, 6.0) * 0.8 +
                            std::pow(1 - std::abs(std::sin(2 * k_pi * t + 1.3)), 14.0) * 0.3;
        art_colour p = mix(k[0], cloud_tone, clamp01((cloud.at(u, v) - 0.35) * 1.2));
        p = mix(p, k[1], clamp01(vein));
        return scaled(p, 1 + fine[static_cast<size_t>(y) * c.width + x] * 0.02);
    });
}

// Granite: a grey ground packed with dark, light and coloured crystals of several sizes.
void granite(texture_canvas& c, const std::vector<art_colour>& k, crt_random_state& rng) {
    wrap_fbm coarse(12, 12, 3, 0.5, rng);
    wrap_fbm mid(24, 24, 3, 0.5, rng);
    wrap_fbm fine_n(48, 48, 2, 0.5, rng);
    const std::vector<double> fine = pixel_grain(c.width, c.height, rng);
    const art_colour dark = k[1];
    const art_colour light = k.size() > 2 ? k[2] : mix(k[0], art_colour{1, 1, 1}, 0.6);
    const art_colour accent = k.size() > 3 ? k[3] : mix(k[0], art_colour{0.8, 0.5, 0.45}, 0.5);
    c.fill([&](double u, double v, int x, int y) {
        art_colour p = k[0];
        const double a = coarse.at(u, v), b = mid.at(u, v), f = fine_n.at(u, v);
        if (a > 0.58) p = mix(p, accent, clamp01((a - 0.58) * 4) * 0.8);
        if (b > 0.6) p = mix(p, light, clamp01((b - 0.6) * 4) * 0.85);
        if (f < 0.38) p = mix(p, dark, clamp01((0.38 - f) * 4) * 0.9);
        return scaled(p, 1 + fine[static_cast<size_t>(y) * c.width + x] * 0.12);
    });
}

// A watercolour wash: pools of two or three colours, darker where each pool dried at its rim.
void wash(texture_canvas& c, const std::vector<art_colour>& k, crt_random_state& rng) {
    wrap_fbm pools(2, 2, 4, 0.5, rng);
    wrap_fbm which(2, 2, 3, 0.5, rng);
    const std::vector<double> fine = pixel_grain(c.width, c.height, rng);
    const art_colour third = k.size() > 2 ? k[2] : mix(k[0], k[1], 0.5);
    c.fill([&](double u, double v, int x, int y) {
        const double level = pools.at(u, v) * 3;
        const double rim = std::pow(frac(level), 4.0);
        const double w = clamp01((which.at(u, v) - 0.5) * 2.6 + 0.5);
        art_colour paint = w < 0.5 ? mix(k[0], k[1], smooth(clamp01(w * 2)))
                                   : mix(k[1], third, smooth(clamp01(w * 2 - 1)));
        paint = mix(paint, scaled(paint, 0.8), rim * 0.6);
        return scaled(paint, 1 + fine[static_cast<size_t>(y) * c.width + x] * 0.04);
    });
}

bool read_colours(const art_palette& palette, const std::string& list, std::vector<art_colour>& out) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        art_colour c;
        if (!parse_colour(palette, list.substr(start, end - start), c)) return false;
        out.push_back(c);
        start = end + 1;
    }
    return true;
}

bool whole_number(const std::string& text, int lowest, int highest, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < lowest || v > highest) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

bool render_texture(const art_block& block, const art_palette& palette, const std::string& recipe_path,
                    art_picture& out) {
    const art_line& head = block.head;
    auto refuse = [&](const char* why) {
        std::fprintf(stderr, "%s:%d: %s\n", recipe_path.c_str(), head.number, why);
        return false;
    };
    int w = 0, h = 0, seed = 1;
    if (head.args.size() != 3 || !whole_number(head.args[1], k_tile_step, k_max_texture, w) ||
        !whole_number(head.args[2], k_tile_step, k_max_texture, h) || w % k_tile_step || h % k_tile_step)
        return refuse("texture NAME W H kind=K seed=N colors=C,C...: W and H multiples of 64 up to 1024");
    if (head.options.count("seed") && !whole_number(head.options.at("seed"), 0, 1 << 30, seed))
        return refuse("texture seed=N takes a whole number");
    std::vector<art_colour> colours;
    if (!head.options.count("colors") || !read_colours(palette, head.options.at("colors"), colours) ||
        colours.size() < 2)
        return refuse("texture needs colors= with at least two colours");
    const std::string kind = head.options.count("kind") ? head.options.at("kind") : "";
    const std::pair<const char*, void (*)(texture_canvas&, const std::vector<art_colour>&, crt_random_state&)> kinds[] =
        {{"paper", paper}, {"canvas", canvas}, {"grain", grain},     {"cloth", cloth},
         {"wood", wood},   {"marble", marble}, {"granite", granite}, {"wash", wash}};
    auto found = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return kind == k.first; });
    if (found == std::end(kinds))
        return refuse("texture kind= is paper, canvas, grain, cloth, wood, marble, granite or wash");

    texture_canvas c;
    c.width = w;
    c.height = h;
    c.pixels.assign(static_cast<size_t>(w) * h, colours[0]);
    crt_random_state rng;
    rng.seed(static_cast<uint32_t>(seed));
    found->second(c, colours, rng);

    out.colour.width = out.coverage.width = w;
    out.colour.height = out.coverage.height = h;
    out.colour.pixels.resize(static_cast<size_t>(w) * h * 3);
    out.coverage.pixels.assign(static_cast<size_t>(w) * h, 255);
    for (size_t i = 0; i < c.pixels.size(); ++i) {
        const art_colour& p = c.pixels[i];
        out.colour.pixels[i * 3] = static_cast<uint8_t>(std::lround(clamp01(p.r) * 255));
        out.colour.pixels[i * 3 + 1] = static_cast<uint8_t>(std::lround(clamp01(p.g) * 255));
        out.colour.pixels[i * 3 + 2] = static_cast<uint8_t>(std::lround(clamp01(p.b) * 255));
    }
    return true;
}

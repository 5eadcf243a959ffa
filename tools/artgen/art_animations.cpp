// The placed animations: two libraries of short seamless loops, the sky and weather (snow, rain,
// stars, sun, rainbow, thunder) and nature (bird, butterfly, fish, bubbles, fireflies, a bee over a
// daisy). Every loop's last frame leads back into its first.
#include "tools/artgen/art_library.h"

#include <cmath>
#include <cstdio>

namespace libart {
namespace {

// Paints twelve short loops with cairo and writes each as numbered PNG frames plus a small ini
// file holding its delay. A painter gets the frame index f and the count n and turns them into a
// phase t = f / n, which starts at 0 and stays below 1. Motion comes from t, largely through sines
// and wrap(), and nothing is remembered between frames. The two render functions at the end pass
// the painters to write_animation(), which hands them to write_frames() with the shared size and
// frame count. Order inside a painter matters, because later shapes cover earlier ones.
constexpr int width = 128, height = 96, frames = 8;
constexpr unsigned ink = 0x2e3440;

// Brings v back into the span from 0 to range, which must be positive. fmod keeps the sign of v,
// so a negative remainder is moved up by one range: wrap(-3, 10) gives 7.
double wrap(double v, double range) {
    v = std::fmod(v, range);
    return v < 0 ? v + range : v;
}

// Number and frame index make the file name, so animation 3, frame 7 becomes "/003$07.png" under
// folder, with "/003.ini" beside it. The false result covers both the images and the ini.
bool write_animation(const std::string& folder, int number, int delay, const frame_painter& paint) {
    const bool ok = write_frames(
        width, height, frames,
        [&](int f) {
            char name[32];
            std::snprintf(name, sizeof name, "/%03d$%02d.png", number, f);
            return folder + name;
        },
        paint);
    char ini[64];
    std::snprintf(ini, sizeof ini, "/%03d.ini", number);
    // The ini is written only after the frames succeeded, so a failed animation gets no new ini
    // here.
    return ok && write_text_file(folder + ini, "[TIMER]\nDELAY=" + std::to_string(delay) + "\n");
}

// A six-armed snowflake with little branches, pale blue rimmed so it shows on white paper.
void snowflake(cairo_t* cr, double cx, double cy, double r, double turn) {
    // The first pass strokes the whole flake in blue, the second strokes it in white on top. Doing
    // this arm by arm would lay blue rims across white arms already drawn.
    for (int pass = 0; pass < 2; pass++) {
        for (int arm = 0; arm < 6; arm++) {
            const double a = turn + arm * pi / 3;
            const double dx = std::cos(a), dy = std::sin(a);
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, cx + dx * r, cy + dy * r);
            for (int side = -1; side <= 1; side += 2) {
                // Branches leave the arm 55% of the way out, 0.7 radians to either side.
                const double bx = cx + dx * r * 0.55, by = cy + dy * r * 0.55;
                const double b = a + side * 0.7;
                cairo_move_to(cr, bx, by);
                cairo_line_to(cr, bx + std::cos(b) * r * 0.35, by + std::sin(b) * r * 0.35);
            }
        }
        colour(cr, pass == 0 ? 0x7fa8d8 : 0xffffff);
        // The blue pass is 1.6 wider, which leaves a rim of 0.8 on each side of the white. For r =
        // 8 the widths are 4.16 and 2.56.
        line(cr, pass == 0 ? r * 0.32 + 1.6 : r * 0.32);
    }
}

// Draws five overlapping circles twice, with offsets and radii as fractions of s. The edge stroke
// goes first and the fill then covers its inner half and the lines where bumps overlap, so only an
// outer rim about 2.5 wide is left.
void cloud(cairo_t* cr, double cx, double cy, double s, unsigned fill, unsigned edge) {
    const double bumps[5][3] = {
        {-0.6, 0.1, 0.38}, {-0.25, -0.2, 0.48}, {0.2, -0.25, 0.42}, {0.55, 0.05, 0.36}, {0, 0.15, 0.42}};
    for (int pass = 0; pass < 2; pass++) {
        for (const auto& b : bumps) ellipse(cr, cx + b[0] * s, cy + b[1] * s, b[2] * s, b[2] * s);
        if (pass == 0) {
            colour(cr, edge);
            cairo_set_line_width(cr, 5);
            cairo_stroke(cr);
        } else {
            colour(cr, fill);
            cairo_fill(cr);
        }
    }
    // A soft highlight on the upper bumps.
    ellipse(cr, cx - 0.25 * s, cy - 0.32 * s, 0.22 * s, 0.12 * s);
    colour(cr, 0xffffff, 0.6);
    cairo_fill(cr);
}

// ---- sky and weather ----

void snow(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    // Each row holds x, starting height, radius and a number that serves as sway phase and
    // starting angle, and also picks the flake's speed and direction of turn.
    const double flakes[9][4] = {{12, 5, 7, 0},  {40, 30, 5, 1}, {70, 10, 8, 2}, {100, 45, 6, 3}, {118, 20, 5, 4},
                                 {25, 60, 6, 5}, {58, 70, 5, 6}, {88, 80, 7, 7}, {110, 75, 4, 8}};
    for (const auto& fl : flakes) {
        // Each flake falls one or two heights a loop and sways, so the loop closes.
        const double speed = fl[3] < 5 ? 1 : 2;
        const double y = wrap(fl[1] + t * height * speed, height + 20) - 10;
        // One whole sine period per loop brings the sway back to where it began.
        const double x = fl[0] + 5 * std::sin(2 * pi * t + fl[3]);
        // A flake turns by pi / 3 over the loop, clockwise or counter-clockwise. Six arms look the
        // same after each 60 degrees, so the shape matches its first frame again.
        snowflake(cr, x, y, fl[2], t * pi / 3 * (fl[3] < 4 ? 1 : -1) + fl[3]);
    }
}

void rain(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    for (int i = 0; i < 14; i++) {
        // Multiplying by 37 modulo 104 scatters the drops without a random source, so repeated
        // runs give the same picture. The first four land at 14, 51, 88 and 21.
        const double x0 = 14 + (i * 37) % 104;
        // A drop falls exactly one wrap range, 68, per loop and so returns to its starting height.
        // Adding 28 puts the range at 28 to 96, the bottom edge of the frame.
        const double y = wrap(28 + (i * 23) % 60 + t * 68, 68) + 28;
        // The slant is worked out from y, so a drop that wraps to the top also jumps back to its
        // unslanted x. The shift reaches about 10 to the left at the bottom.
        const double x = x0 - (y - 28) * 0.15;
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x - 3, y + 5, x - 3, y + 8, x, y + 8);
        cairo_curve_to(cr, x + 3, y + 8, x + 3, y + 5, x, y);
        cairo_close_path(cr);
        fill_outline(cr, 0x5fa8ff, 0x2a6fc9, 1.2);
    }
    // Painted after the rain so that drops starting beneath the cloud come out from behind it.
    cloud(cr, 64, 20 + 1.5 * std::sin(2 * pi * t), 48, 0x9aa8ba, 0x5b6778);
}

void stars(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    // Each row is x, y and the full outer radius, which the pulse below scales down.
    const double spots[7][3] = {{20, 22, 11}, {60, 14, 8},  {100, 26, 12}, {38, 60, 9},
                                {82, 66, 13}, {116, 74, 7}, {12, 80, 8}};
    for (int i = 0; i < 7; i++) {
        // The pulse swings between 0.3 and 1, so a star never shrinks to nothing. The 1.9 step in
        // phase keeps neighbours from twinkling together.
        const double pulse = 0.65 + 0.35 * std::sin(2 * pi * t + i * 1.9);
        // Halo, star and glint all take their size from r. Star 0 in frame 0 has pulse 0.65, which
        // makes r 7.15 and its halo 10.7.
        const double r = spots[i][2] * pulse;
        ellipse(cr, spots[i][0], spots[i][1], r * 1.5, r * 1.5);
        colour(cr, 0xfff3a0, 0.25 * pulse);
        cairo_fill(cr);
        star(cr, spots[i][0], spots[i][1], r, r * 0.45, 0.15 * std::sin(2 * pi * t + i));
        fill_outline(cr, 0xffd83a, 0xd49500, 1.5);
        ellipse(cr, spots[i][0] - r * 0.2, spots[i][1] - r * 0.2, r * 0.18, r * 0.18);
        colour(cr, 0xffffff, 0.9);
        cairo_fill(cr);
    }
}

void sun(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    const double cx = 64, cy = 48;
    // Twelve rays turn by a twelfth in one loop, so the loop closes.
    for (int i = 0; i < 12; i++) {
        const double a = i * pi / 6 + t * pi / 6;
        const double r1 = 28, r2 = i % 2 ? 40 : 46;
        // A ray is a triangle whose base spans 0.26 radians at radius 28. The disc of radius 27,
        // painted afterwards with its outline, meets that base.
        cairo_move_to(cr, cx + std::cos(a - 0.13) * r1, cy + std::sin(a - 0.13) * r1);
        cairo_line_to(cr, cx + std::cos(a) * r2, cy + std::sin(a) * r2);
        cairo_line_to(cr, cx + std::cos(a + 0.13) * r1, cy + std::sin(a + 0.13) * r1);
        cairo_close_path(cr);
        fill_outline(cr, i % 2 ? 0xffb02e : 0xffd23a, 0xe07b00, 1.4);
    }
    ellipse(cr, cx, cy, 27, 27);
    fill_outline(cr, 0xffd93d, 0xe07b00, 2.2);
    for (int side = -1; side <= 1; side += 2) {
        // Eyes close happily halfway through the loop.
        const bool blink = f == n / 2;
        // With eight frames this is true for frame 4 alone, so the blink lasts a single frame.
        if (blink) {
            cairo_move_to(cr, cx + side * 9 - 4, cy - 5);
            cairo_curve_to(cr, cx + side * 9 - 2, cy - 8, cx + side * 9 + 2, cy - 8, cx + side * 9 + 4, cy - 5);
            colour(cr, ink);
            line(cr, 2);
        } else {
            ellipse(cr, cx + side * 9, cy - 5, 3, 4);
            colour(cr, ink);
            cairo_fill(cr);
        }
        ellipse(cr, cx + side * 15, cy + 5, 5, 3);
        colour(cr, 0xff7a59, 0.5);
        cairo_fill(cr);
    }
    cairo_move_to(cr, cx - 9, cy + 6);
    cairo_curve_to(cr, cx - 5, cy + 14, cx + 5, cy + 14, cx + 9, cy + 6);
    colour(cr, ink);
    line(cr, 2.2);
}

void rainbow(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    const unsigned bands[6] = {0xff4d4d, 0xff9f2e, 0xffe23d, 0x4fd36b, 0x3fa0ff, 0x8e62e6};
    for (int i = 0; i < 6; i++) {
        // Starting a new sub-path keeps cairo from joining the arc to an earlier current point
        // with a straight line.
        cairo_new_sub_path(cr);
        // The y axis points down, so angles from pi to 2 pi trace the upper half. Radii step from
        // 54 down to 24.
        cairo_arc(cr, 64, 88, 54 - i * 6, pi, 2 * pi);
        colour(cr, bands[i]);
        // Bands lie 6 apart but are 6.5 wide, and this small overlap stops paper showing through
        // between the colours.
        cairo_set_line_width(cr, 6.5);
        cairo_stroke(cr);
    }
    // The clouds come after the bands because they cover the arc's two feet.
    cloud(cr, 16, 80, 24, 0xffffff, 0xa9bcd6);
    cloud(cr, 112, 80, 24, 0xffffff, 0xa9bcd6);
    // Sparkles run along the arc.
    for (int k = 0; k < 3; k++) {
        // The three sparkles are a third of the arc apart and travel from left to right. Each
        // covers the whole arc once per loop, so at t = 1 it would be back at its start.
        const double a = pi + pi * wrap(t + k / 3.0, 1.0);
        // The radius weaves between 32 and 48, which stays within the coloured bands.
        const double r = 40 + 8 * std::sin(2 * pi * (t + k / 3.0));
        star(cr, 64 + std::cos(a) * r, 88 + std::sin(a) * r, 6, 2.2, 0);
        fill_outline(cr, 0xffffff, 0xf0b000, 1.2);
    }
}

void thunder(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    // The flash is tied to fixed frame numbers, not to t, so a different frame count would change
    // its place and share in the loop.
    const bool flash = f == 2 || f == 3;
    if (flash) {
        // The bolt's flat top at y = 40 is painted before the cloud, which hides it.
        cairo_move_to(cr, 60, 40);
        cairo_line_to(cr, 48, 66);
        cairo_line_to(cr, 60, 64);
        cairo_line_to(cr, 52, 92);
        cairo_line_to(cr, 76, 58);
        cairo_line_to(cr, 64, 60);
        cairo_line_to(cr, 72, 40);
        cairo_close_path(cr);
        fill_outline(cr, 0xfff04a, 0xf08a00, 2);
    }
    // Drops fall from the dark cloud between flashes.
    for (int i = 0; i < 6; i++) {
        // The fall per loop equals the wrap range of 48, so the drops repeat. They run from y = 42
        // to 90.
        const double y = wrap(44 + i * 9 + t * 48, 48) + 42;
        const double x = 26 + i * 16;
        ellipse(cr, x, y, 2, 3.5);
        colour(cr, 0x4f8fe0);
        cairo_fill(cr);
    }
    // During the flash the cloud is lighter and sits one unit lower, while the face below keeps
    // its place.
    cloud(cr, 64, 28 + (flash ? 1 : 0), 50, flash ? 0x8c96a8 : 0x6c7486, 0x3b4252);
    // A grumpy face on the cloud.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, 64 + side * 15, 24);
        cairo_line_to(cr, 64 + side * 7, 27);
        colour(cr, ink);
        line(cr, 2);
        ellipse(cr, 64 + side * 10, 31, 2.2, 2.6);
        // There is no colour call here: the eye relies on the ink set for the brow still being the
        // current source.
        cairo_fill(cr);
    }
}

// ---- nature ----

void bird(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    const double flap = std::sin(2 * pi * t);
    const double cx = 60, cy = 50 + 5 * std::sin(2 * pi * t + pi / 2);
    // Far wing, body, head, near wing, beak.
    auto wing = [&](double lift, unsigned fill) {
        // Lift scales the heights of the wing's outer points. At 0.8 the tip is 19.2 above cy, and
        // a negative lift puts it below. The root hardly depends on it, so the wing seems hinged
        // at the body.
        cairo_move_to(cr, cx - 4, cy - 2);
        cairo_curve_to(cr, cx - 10, cy - 28 * lift, cx - 34, cy - 30 * lift - 4, cx - 40, cy - 24 * lift);
        cairo_curve_to(cr, cx - 28, cy - 8 * lift, cx - 14, cy + 2, cx + 6, cy + 2);
        cairo_close_path(cr);
        fill_outline(cr, fill, ink, 1.8);
    };
    // The far wing has to be painted before the body, which then covers its root.
    wing(flap * 0.8, 0x3e7bd6);
    cairo_move_to(cr, cx - 30, cy + 2);
    cairo_line_to(cr, cx - 44, cy - 4);
    cairo_line_to(cr, cx - 42, cy + 8);
    cairo_close_path(cr);
    fill_outline(cr, 0x3e7bd6, ink, 1.8);
    ellipse(cr, cx - 6, cy + 4, 26, 13);
    fill_outline(cr, 0x5c9cf2, ink, 2);
    ellipse(cr, cx - 4, cy + 9, 16, 7);
    colour(cr, 0xdbeaff);
    cairo_fill(cr);
    ellipse(cr, cx + 22, cy - 4, 12, 11);
    fill_outline(cr, 0x5c9cf2, ink, 2);
    cairo_move_to(cr, cx + 32, cy - 6);
    cairo_line_to(cr, cx + 44, cy - 2);
    cairo_line_to(cr, cx + 32, cy + 1);
    cairo_close_path(cr);
    fill_outline(cr, 0xffb13b, ink, 1.5);
    ellipse(cr, cx + 25, cy - 6, 2.6, 2.9);
    colour(cr, ink);
    cairo_fill(cr);
    ellipse(cr, cx + 26, cy - 7, 0.9, 0.9);
    colour(cr, 0xffffff);
    cairo_fill(cr);
    // The near wing goes last to lie over the body. Its lift runs from -0.75 to 1.05.
    wing(-flap * 0.9 + 0.15, 0x7fb4ff);
}

void butterfly(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    // The absolute cosine peaks twice per loop, giving two flaps. The 0.35 floor keeps the wings
    // from folding away completely.
    const double open = 0.35 + 0.65 * std::fabs(std::cos(pi * t * 2));
    const double cx = 64, cy = 48 + 4 * std::sin(2 * pi * t);
    for (int side = -1; side <= 1; side += 2) {
        const double w = side * open;
        // Distance and half-width shrink together, so the inner edge stays 1 past the centre line
        // at any opening: 20 and 21 when open, 7 and 8 when nearly shut. The body painted later
        // covers the join.
        ellipse(cr, cx + w * 20, cy - 12, std::fabs(w) * 20 + 1, 19);
        fill_outline(cr, 0xff7eb6, 0x8a2c5c, 1.8);
        ellipse(cr, cx + w * 15, cy + 14, std::fabs(w) * 14 + 1, 13);
        fill_outline(cr, 0xffb35c, 0x8a2c5c, 1.8);
        ellipse(cr, cx + w * 22, cy - 14, std::fabs(w) * 7 + 0.5, 6);
        colour(cr, 0xffffff, 0.85);
        cairo_fill(cr);
        ellipse(cr, cx + w * 16, cy + 15, std::fabs(w) * 5 + 0.5, 4);
        colour(cr, 0x8a2c5c, 0.6);
        cairo_fill(cr);
    }
    ellipse(cr, cx, cy + 2, 4, 22);
    fill_outline(cr, 0x5a3a2a, ink, 1.4);
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx, cy - 18);
        cairo_curve_to(cr, cx + side * 3, cy - 30, cx + side * 10, cy - 36, cx + side * 12, cy - 36);
        colour(cr, ink);
        line(cr, 1.6);
        ellipse(cr, cx + side * 12, cy - 36, 2.4, 2.4);
        cairo_fill(cr);
    }
}

void fish(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    const double wag = std::sin(2 * pi * t);
    const double cx = 58, cy = 50 + 3 * std::sin(2 * pi * t + 1);
    // Bubbles rise from the mouth and leave the frame before the loop closes.
    for (int k = 0; k < 3; k++) {
        // Offsets of a third spread the bubbles evenly along one shared path, so there is one at
        // each stage of the climb.
        const double p = wrap(t + k / 3.0, 1.0);
        // A bubble climbs 40 and grows from radius 2 towards 6 as p goes from 0 to 1.
        ellipse(cr, cx + 40 + 6 * std::sin(p * 6), cy - 8 - p * 40, 2 + 4 * p, 2 + 4 * p);
        colour(cr, 0xd8f2ff, 0.5);
        // The preserving fill keeps the path, so the same ellipse can be outlined next.
        cairo_fill_preserve(cr);
        colour(cr, 0x3c8fd0);
        line(cr, 1.3);
    }
    cairo_move_to(cr, cx - 26, cy);
    // The tail's two tips swing by 6 and the notch by 4, which bends the fin a little. Its root
    // stays fixed under the body.
    cairo_line_to(cr, cx - 46, cy - 16 + wag * 6);
    cairo_line_to(cr, cx - 42, cy + wag * 4);
    cairo_line_to(cr, cx - 46, cy + 16 + wag * 6);
    cairo_close_path(cr);
    fill_outline(cr, 0xff8a3d, 0x9c3d10, 2);
    cairo_move_to(cr, cx - 6, cy - 18);
    cairo_curve_to(cr, cx, cy - 32, cx + 12, cy - 30, cx + 14, cy - 16);
    cairo_close_path(cr);
    fill_outline(cr, 0xff8a3d, 0x9c3d10, 1.8);
    ellipse(cr, cx, cy, 30, 19);
    fill_outline(cr, 0xffa94d, 0x9c3d10, 2.2);
    for (int s = 0; s < 2; s++) {
        // The stripes end 18 from the centre line, just inside the body's half-height of 19.
        cairo_move_to(cr, cx - 8 + s * 12, cy - 18);
        cairo_curve_to(cr, cx - 2 + s * 12, cy - 6, cx - 2 + s * 12, cy + 6, cx - 8 + s * 12, cy + 18);
        colour(cr, 0xffffff, 0.85);
        line(cr, 4);
    }
    ellipse(cr, cx + 16, cy - 4, 5, 5);
    fill_outline(cr, 0xffffff, ink, 1.4);
    ellipse(cr, cx + 17, cy - 4, 2.6, 2.8);
    colour(cr, ink);
    cairo_fill(cr);
    cairo_move_to(cr, cx + 24, cy + 6);
    cairo_curve_to(cr, cx + 26, cy + 9, cx + 28, cy + 8, cx + 29, cy + 5);
    // The mouth is stroked in the ink left over from the pupil, so a colour change in between
    // would recolour it.
    line(cr, 1.6);
    ellipse(cr, cx - 2, cy + 6, 8, 4 + wag * 1.5);
    fill_outline(cr, 0xff8a3d, 0x9c3d10, 1.4);
}

void bubbles(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    // Each row is x, the starting share of the climb, and the radius.
    const double spots[8][3] = {{16, 0.0, 9},    {40, 0.3, 14}, {64, 0.6, 7}, {86, 0.15, 12},
                                {108, 0.45, 10}, {28, 0.75, 6}, {76, 0.9, 9}, {118, 0.7, 6}};
    for (const auto& b : spots) {
        const double p = wrap(t + b[1], 1.0);
        const double r = b[2];
        // The climb starts with the disc just below the frame and ends with it just above, so the
        // jump back is out of view. For r = 9, y goes from 105 to -9.
        const double y = height + r - p * (height + 2 * r);
        // The sway follows p, not t, and makes one full period per climb. The bubble's x also
        // serves as its phase, so the columns sway differently.
        const double x = b[0] + 5 * std::sin(2 * pi * p + b[0]);
        ellipse(cr, x, y, r, r);
        colour(cr, 0xcff0ff, 0.35);
        cairo_fill_preserve(cr);
        colour(cr, 0x4aa3df, 0.9);
        line(cr, 1.6);
        cairo_new_sub_path(cr);
        // With y pointing down, this span of angles lies at the upper left, where the highlight
        // belongs.
        cairo_arc(cr, x, y, r * 0.65, pi * 1.1, pi * 1.45);
        colour(cr, 0xffffff);
        line(cr, 1.6);
        ellipse(cr, x + r * 0.35, y + r * 0.35, r * 0.12, r * 0.12);
        colour(cr, 0xffffff, 0.9);
        cairo_fill(cr);
    }
}

void fireflies(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    for (int i = 0; i < 6; i++) {
        // The six fireflies start 60 degrees apart on their paths.
        const double a = 2 * pi * t + i * pi / 3;
        // x makes one swing per loop while y makes two, which draws a figure of eight. The widest
        // path reaches 52.2 from the centre, so it stays between about 12 and 116.
        const double x = 64 + (30 + 14 * (i % 3)) * std::cos(a * (i % 2 ? 1 : -1)) * 0.9;
        const double y = 48 + (16 + 6 * (i % 2)) * std::sin(2 * a);
        // The glow pulses twice per loop between 0.1 and 1, with i shifting the phase from one
        // firefly to the next.
        const double glow = 0.55 + 0.45 * std::sin(2 * pi * t * 2 + i);
        // The discs are faint and overlap, so their light adds up towards the centre and gives a
        // soft falloff.
        for (int ring = 3; ring >= 1; ring--) {
            ellipse(cr, x, y, ring * 4.5 * glow + 2, ring * 4.5 * glow + 2);
            colour(cr, 0xd7ff5a, 0.16 * glow);
            cairo_fill(cr);
        }
        ellipse(cr, x, y, 3.2, 3.2);
        fill_outline(cr, 0xf4ff9c, 0x6a8a00, 1);
        // Little wings.
        ellipse(cr, x - 3, y - 4, 2.6, 1.6);
        ellipse(cr, x + 3, y - 4, 2.6, 1.6);
        colour(cr, 0xffffff, 0.7);
        cairo_fill(cr);
    }
}

// A bumblebee buzzing round a figure of eight over a daisy, its wings a blur of beats.
void bee(cairo_t* cr, int f, int n) {
    const double t = double(f) / n;
    // The daisy, still, at the bottom.
    cairo_move_to(cr, 64, 96);
    cairo_curve_to(cr, 62, 88, 66, 82, 64, 76);
    colour(cr, 0x3f8f3a);
    line(cr, 3);
    for (int k = 0; k < 10; k++) {
        const double a = k * pi / 5;
        ellipse(cr, 64 + std::cos(a) * 9, 72 + std::sin(a) * 6, 5.5, 3.5);
        fill_outline(cr, 0xffffff, 0x9aa4b2, 1.1);
    }
    ellipse(cr, 64, 72, 5, 4);
    fill_outline(cr, 0xffc21f, 0xb07a00, 1.2);
    // The bee's path, facing the way it flies.
    const double a = 2 * pi * t;
    const double cx = 64 + 34 * std::sin(a), cy = 36 + 12 * std::sin(2 * a);
    // The horizontal speed of 34 * sin(a) has the sign of cos(a), so this turns the bee as it
    // changes direction.
    const int facing = std::cos(a) >= 0 ? 1 : -1;
    // Wing beats alternate by frame. The even frame count keeps that going across the seam, where
    // frame 7 is followed by frame 0.
    const double beat = f % 2 ? 1.0 : 0.0;
    // A dotted trail behind it.
    for (int k = 1; k <= 4; k++) {
        // The dots sit on the bee's own curve at earlier angles, with opacity falling from 0.48 to
        // 0.12.
        const double b = a - k * 0.28;
        ellipse(cr, 64 + 34 * std::sin(b), 36 + 12 * std::sin(2 * b), 1.3, 1.3);
        colour(cr, 0x7a8596, 0.6 - k * 0.12);
        cairo_fill(cr);
    }
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // From here the bee is drawn around the origin facing right, and a scale of -1 mirrors it for
    // flying left.
    cairo_scale(cr, facing, 1);
    for (int w = 0; w < 2; w++) {
        // Centre and height change together, so the wing's lower end stays at -2 while its top
        // moves from -20 to -26.
        ellipse(cr, -3 + w * 7, -11 - 3 * beat, 6, 9 + 3 * beat);
        colour(cr, 0xdff4ff, 0.75);
        cairo_fill_preserve(cr);
        colour(cr, 0x6a9ab8);
        line(cr, 1.2);
    }
    ellipse(cr, 0, 0, 14, 10);
    fill_outline(cr, 0xffcf33, ink, 2);
    // This inner save exists for the clip. Without its matching restore the head, sting and
    // antennae would be cut to the body's outline too.
    cairo_save(cr);
    ellipse(cr, 0, 0, 14, 10);
    cairo_clip(cr);
    for (int k = -1; k <= 1; k++) {
        // The bars are taller than the body on purpose, since the clip trims them to its curve.
        cairo_rectangle(cr, -5 + k * 7, -11, 3.5, 22);
        colour(cr, ink);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    cairo_move_to(cr, -14, 0);
    cairo_line_to(cr, -19, 1);
    colour(cr, ink);
    line(cr, 1.6);
    ellipse(cr, 14, -1, 7, 7);
    fill_outline(cr, 0x4a3a2a, ink, 1.6);
    ellipse(cr, 16.5, -2.5, 1.6, 1.8);
    colour(cr, 0xffffff);
    cairo_fill(cr);
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, 15, -7);
        cairo_curve_to(cr, 16, -12, 18 + side, -15, 20 + 2 * side, -15);
        colour(cr, ink);
        line(cr, 1.3);
    }
    cairo_restore(cr);
}

} // namespace

// The chain stops at the first failure and leaves the files already written in place. The numbers
// become file names.
bool render_sky_animations(const std::string& folder) {
    return write_animation(folder, 0, 2, snow) && write_animation(folder, 1, 1, rain) &&
           write_animation(folder, 2, 2, stars) && write_animation(folder, 3, 2, sun) &&
           write_animation(folder, 4, 2, rainbow) && write_animation(folder, 5, 2, thunder);
}

// Numbering starts at 0 again, so this needs a different folder from the sky set or it would
// overwrite those files.
bool render_creature_animations(const std::string& folder) {
    return write_animation(folder, 0, 1, bird) && write_animation(folder, 1, 1, butterfly) &&
           write_animation(folder, 2, 2, fish) && write_animation(folder, 3, 2, bubbles) &&
           write_animation(folder, 4, 2, fireflies) && write_animation(folder, 5, 1, bee);
}

} // namespace libart

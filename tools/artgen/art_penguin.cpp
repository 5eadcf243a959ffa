// The stamp tool's third character: a round little penguin with a red scarf, six actions, each a
// short sequence that ends on a pose worth stamping (like the cat's and the robot's).
#include "tools/artgen/art_library.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace libart {
namespace {

constexpr int frame_width = 128, frame_height = 128;
constexpr unsigned ink = 0x1b2333, coat = 0x2f3f63, coat_light = 0x4a5d88, belly = 0xfdfcf7, beak = 0xf6a431,
                   beak_dark = 0xd9781c, scarf = 0xe0473c, scarf_dark = 0xb22f2a, cheek = 0xf59aa8;

struct penguin_pose {
    double lift = 0;      // how far the penguin is off the ground
    double squash = 1;    // the body's height factor (crouching, landing)
    double tilt = 0;      // lean about the feet, radians (waddling)
    double flipper_l = 0; // flippers raised, 0 down .. 1 straight out and up
    double flipper_r = 0;
    double eyes = 1;      // 1 open .. 0 closed
    bool happy = false;   // eyes as smiling arcs
    double beak_open = 0; // 0 shut .. 1 wide open
    double step = 0;      // walking: the feet's offset
    bool sliding = false; // lying on the belly, sliding
    double slide_x = 0;   // where the slide has got to
    int notes = 0;        // singing: notes shown
    double float_up = 0;  // how far the notes, stars or hearts rose
    double fish = -1;     // a fish: -1 none, 0..1 flying in, 2 held in the beak
    int stars = 0;        // stars around a jump
    int hearts = 0;
};

// A flipper hanging from the shoulder at (sx, sy), turned outwards by `raise`.
void flipper(cairo_t* cr, double sx, double sy, int side, double raise) {
    cairo_save(cr);
    cairo_translate(cr, sx, sy);
    cairo_rotate(cr, -side * (0.3 + raise * 1.55));
    ellipse(cr, 0, 17, 7, 19);
    fill_outline(cr, coat, ink, 2);
    ellipse(cr, -1.5, 14, 2.5, 10);
    colour(cr, coat_light, 0.7);
    cairo_fill(cr);
    cairo_restore(cr);
}

void penguin_eye(cairo_t* cr, double x, double y, double open, bool happy) {
    if (happy) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y + 2, 4.5, 1.15 * pi, 1.85 * pi);
        colour(cr, ink);
        line(cr, 2.4);
        return;
    }
    if (open < 0.2) {
        cairo_move_to(cr, x - 4.5, y);
        cairo_curve_to(cr, x - 2, y + 3, x + 2, y + 3, x + 4.5, y);
        colour(cr, ink);
        line(cr, 2);
        return;
    }
    ellipse(cr, x, y, 5, 6 * open);
    fill_outline(cr, 0xffffff, ink, 1.5);
    ellipse(cr, x + 0.6, y + 0.8, 3, 3.8 * open);
    colour(cr, 0x1c1c28);
    cairo_fill(cr);
    ellipse(cr, x + 1.7, y - 1.3 * open, 1.3, 1.3 * open);
    colour(cr, 0xffffff);
    cairo_fill(cr);
}

// The beak at (cx, cy), its lower half dropping as it opens.
void penguin_beak(cairo_t* cr, double cx, double cy, double open) {
    const double drop = 6 * open;
    cairo_move_to(cr, cx - 7, cy);
    cairo_curve_to(cr, cx - 3, cy + 4 + drop, cx + 3, cy + 4 + drop, cx + 7, cy);
    cairo_close_path(cr);
    fill_outline(cr, beak_dark, ink, 1.5);
    if (open > 0.1) {
        ellipse(cr, cx, cy + 1 + drop * 0.45, 3.5, 1.2 + drop * 0.3);
        colour(cr, 0xc2384a);
        cairo_fill(cr);
    }
    cairo_move_to(cr, cx - 8, cy + 0.5);
    cairo_curve_to(cr, cx - 4, cy - 6, cx + 4, cy - 6, cx + 8, cy + 0.5);
    cairo_close_path(cr);
    fill_outline(cr, beak, ink, 1.5);
}

// A little fish, swimming towards the left, nose at (x, y).
void fish(cairo_t* cr, double x, double y, double turn) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, turn);
    cairo_move_to(cr, 14, 0);
    cairo_line_to(cr, 22, -6);
    cairo_line_to(cr, 22, 6);
    cairo_close_path(cr);
    fill_outline(cr, 0x3fa7d6, ink, 1.3);
    ellipse(cr, 7, 0, 8, 4.8);
    fill_outline(cr, 0x63c5ea, ink, 1.3);
    ellipse(cr, 3.5, -1, 1.2, 1.2);
    colour(cr, ink);
    cairo_fill(cr);
    cairo_restore(cr);
}

// An eighth note (or two joined) at (x, y), the note's head at the bottom.
void music_note(cairo_t* cr, double x, double y, bool pair) {
    for (int pass = 0; pass < 2; pass++) {
        const unsigned c = pass == 0 ? 0xffffff : 0x6b4fc8;
        const double w = pass == 0 ? 5.5 : 2.4;
        ellipse(cr, x, y, pass == 0 ? 5.5 : 4.2, pass == 0 ? 4.3 : 3.2);
        colour(cr, c);
        cairo_fill(cr);
        cairo_move_to(cr, x + 3.6, y - 0.5);
        cairo_line_to(cr, x + 3.6, y - 18);
        if (pair) {
            ellipse(cr, x + 13, y - 3, pass == 0 ? 5.5 : 4.2, pass == 0 ? 4.3 : 3.2);
            colour(cr, c);
            cairo_fill(cr);
            cairo_move_to(cr, x + 16.6, y - 3.5);
            cairo_line_to(cr, x + 16.6, y - 21);
            cairo_move_to(cr, x + 3.6, y - 18);
            cairo_line_to(cr, x + 16.6, y - 21);
        } else {
            cairo_move_to(cr, x + 3.6, y - 18);
            cairo_curve_to(cr, x + 9, y - 15, x + 10, y - 11, x + 8, y - 8);
        }
        colour(cr, c);
        line(cr, w);
    }
}

// The body, belly, scarf, head and face, standing upright with the feet at (cx, ground).
void penguin_upright(cairo_t* cr, const penguin_pose& p, double cx, double ground) {
    cairo_save(cr);
    cairo_translate(cr, cx, ground);
    cairo_rotate(cr, p.tilt);
    cairo_translate(cr, -cx, -ground);
    const double h = 78 * p.squash;
    const double body_cy = ground - 6 - h / 2;
    // Feet, under the body.
    for (int side = -1; side <= 1; side += 2) {
        const double fx = cx + side * 11 + side * p.step;
        ellipse(cr, fx, ground - 3, 10, 4.5);
        fill_outline(cr, beak, ink, 1.8);
    }
    // Body and belly.
    ellipse(cr, cx, body_cy, 30, h / 2);
    fill_outline(cr, coat, ink, 2.4);
    ellipse(cr, cx, body_cy + h * 0.1, 21, h * 0.38);
    colour(cr, belly);
    cairo_fill(cr);
    // Flippers at the body's sides.
    const double shoulder_y = body_cy - h * 0.1;
    flipper(cr, cx - 27, shoulder_y, -1, p.flipper_l);
    flipper(cr, cx + 27, shoulder_y, 1, p.flipper_r);
    // Face: a white mask with two lobes round the eyes.
    const double face_y = body_cy - h * 0.26;
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * 9, face_y, 11.5, 12 * std::min(1.0, p.squash + 0.1));
        colour(cr, belly);
        cairo_fill(cr);
    }
    // Scarf round the neck, its end hanging at the side.
    const double neck_y = body_cy - h * 0.08;
    cairo_move_to(cr, cx - 27, neck_y - 3);
    cairo_curve_to(cr, cx - 10, neck_y + 6, cx + 10, neck_y + 6, cx + 27, neck_y - 3);
    cairo_line_to(cr, cx + 26, neck_y + 5);
    cairo_curve_to(cr, cx + 10, neck_y + 14, cx - 10, neck_y + 14, cx - 26, neck_y + 5);
    cairo_close_path(cr);
    fill_outline(cr, scarf, ink, 1.8);
    cairo_move_to(cr, cx + 14, neck_y + 8);
    cairo_line_to(cr, cx + 24, neck_y + 26);
    cairo_line_to(cr, cx + 15, neck_y + 28);
    cairo_line_to(cr, cx + 8, neck_y + 10);
    cairo_close_path(cr);
    fill_outline(cr, scarf, ink, 1.6);
    for (int k = 0; k < 2; k++) {
        cairo_move_to(cr, cx + 10 + 4 * k, neck_y + 14 + 5 * k);
        cairo_line_to(cr, cx + 18 + 3 * k, neck_y + 14 + 5 * k - 2);
        colour(cr, scarf_dark);
        line(cr, 1.4);
    }
    penguin_eye(cr, cx - 9, face_y - 1, p.eyes, p.happy);
    penguin_eye(cr, cx + 9, face_y - 1, p.eyes, p.happy);
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * 15, face_y + 7, 4, 2.6);
        colour(cr, cheek, 0.6);
        cairo_fill(cr);
    }
    penguin_beak(cr, cx, face_y + 7, p.beak_open);
    cairo_restore(cr);
}

// Lying on the belly, head to the left, sliding; speed lines trail behind.
void penguin_sliding(cairo_t* cr, const penguin_pose& p) {
    const double cx = 66 + p.slide_x, cy = 100;
    for (int k = 0; k < 3; k++) {
        cairo_move_to(cr, cx + 36 + 4 * k, cy - 10 + 9 * k);
        cairo_line_to(cr, cx + 48 + 6 * k, cy - 10 + 9 * k);
        colour(cr, 0x7fa8d8);
        line(cr, 2.4);
    }
    // Feet kicked up behind.
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + 32, cy - 6 + side * 5, 7, 4);
        fill_outline(cr, beak, ink, 1.6);
    }
    ellipse(cr, cx, cy, 36, 17);
    fill_outline(cr, coat, ink, 2.4);
    ellipse(cr, cx - 2, cy + 6, 28, 9);
    colour(cr, belly);
    cairo_fill(cr);
    // Flipper laid back along the side.
    cairo_save(cr);
    cairo_translate(cr, cx + 4, cy - 2);
    cairo_rotate(cr, -1.35);
    ellipse(cr, 0, 14, 6, 17);
    fill_outline(cr, coat, ink, 2);
    cairo_restore(cr);
    // Scarf blowing back.
    cairo_move_to(cr, cx - 20, cy - 14);
    cairo_curve_to(cr, cx - 16, cy - 2, cx - 16, cy + 6, cx - 18, cy + 14);
    cairo_line_to(cr, cx - 11, cy + 14);
    cairo_curve_to(cr, cx - 9, cy + 4, cx - 9, cy - 6, cx - 13, cy - 16);
    cairo_close_path(cr);
    fill_outline(cr, scarf, ink, 1.6);
    cairo_move_to(cr, cx - 14, cy - 15);
    cairo_curve_to(cr, cx - 2, cy - 26, cx + 10, cy - 20, cx + 22, cy - 30);
    cairo_line_to(cr, cx + 20, cy - 22);
    cairo_curve_to(cr, cx + 8, cy - 14, cx - 2, cy - 18, cx - 12, cy - 9);
    cairo_close_path(cr);
    fill_outline(cr, scarf, ink, 1.6);
    // Head raised at the front.
    const double hx = cx - 30, hy = cy - 12;
    ellipse(cr, hx, hy, 19, 17);
    fill_outline(cr, coat, ink, 2.2);
    ellipse(cr, hx - 3, hy, 12, 11);
    colour(cr, belly);
    cairo_fill(cr);
    penguin_eye(cr, hx - 6, hy - 3, p.eyes, p.happy);
    ellipse(cr, hx + 1, hy + 4, 3.5, 2.3);
    colour(cr, cheek, 0.6);
    cairo_fill(cr);
    // Beak pointing ahead.
    cairo_move_to(cr, hx - 13, hy - 1);
    cairo_line_to(cr, hx - 25, hy + 3);
    cairo_line_to(cr, hx - 13, hy + 6);
    cairo_close_path(cr);
    fill_outline(cr, beak, ink, 1.5);
}

void draw_penguin(cairo_t* cr, const penguin_pose& p) {
    if (p.sliding) {
        penguin_sliding(cr, p);
        return;
    }
    const double cx = 64, ground = frame_height - 4 - p.lift;
    penguin_upright(cr, p, cx, ground);
    const double face_y = ground - 6 - 78 * p.squash * 0.76;
    if (p.fish >= 0 && p.fish <= 1) {
        // The fish flies in from the top right in an arc towards the beak.
        const double t = p.fish;
        fish(cr, 106 - 36 * t, 22 + (face_y + 4 - 22) * t - 14 * std::sin(t * pi), -0.7 + 0.7 * t);
    } else if (p.fish > 1) {
        fish(cr, cx - 2, face_y + 9, 0.15);
    }
    for (int n = 0; n < p.notes; n++) music_note(cr, n % 2 ? 90 : 20 + 4 * n, 50 - n * 9 - p.float_up, n % 2 == 1);
    constexpr double star_at[4][2] = {{16, 40}, {112, 34}, {28, 16}, {100, 12}};
    for (int s = 0; s < p.stars && s < 4; s++) {
        star(cr, star_at[s][0], star_at[s][1] - p.float_up * 0.5, 7, 3, s * 0.5);
        fill_outline(cr, 0xffd23f, 0xc98a00, 1.2);
    }
    for (int h = 0; h < p.hearts; h++) {
        heart(cr, 28 + h * 34 + (h % 2) * 6, 14 - h * 2 - p.float_up, 13 + 2 * h);
        fill_outline(cr, 0xf0506e, 0xffffff, 1.4);
    }
}

bool write_penguin_action(const std::string& folder, int action, const std::vector<penguin_pose>& poses) {
    return write_frames(
        frame_width, frame_height, int(poses.size()),
        [&](int f) {
            char name[32];
            std::snprintf(name, sizeof name, "/00%02d%02d.png", action, f);
            return folder + name;
        },
        [&](cairo_t* cr, int f, int) { draw_penguin(cr, poses[size_t(f)]); });
}

} // namespace

bool render_penguin(const std::string& folder) {
    std::vector<std::vector<penguin_pose>> actions(6);
    // 0 wave a flipper.
    for (double w : {0.3, 0.7, 1.0, 0.7, 1.0, 0.85}) {
        penguin_pose p;
        p.flipper_r = w;
        p.beak_open = w > 0.9 ? 0.6 : 0;
        p.tilt = -0.05 * w;
        actions[0].push_back(p);
    }
    // 1 waddle: rocking from foot to foot.
    for (int f = 0; f < 6; f++) {
        penguin_pose p;
        const double s = std::sin(f * pi / 3);
        p.tilt = 0.14 * s;
        p.step = 3 * s;
        p.lift = 1.5 * std::abs(s);
        p.flipper_l = 0.25 - 0.15 * s;
        p.flipper_r = 0.25 + 0.15 * s;
        actions[1].push_back(p);
    }
    // 2 jump for joy.
    const double lifts[6] = {0, 8, 16, 18, 10, 0}, squashes[6] = {0.85, 1.05, 1.08, 1.08, 1.0, 0.92};
    for (int f = 0; f < 6; f++) {
        penguin_pose p;
        p.lift = lifts[f];
        p.squash = squashes[f];
        p.flipper_l = p.flipper_r = f >= 2 && f <= 3 ? 1.0 : f == 1 || f == 4 ? 0.55 : 0.1;
        p.happy = f >= 2;
        p.beak_open = f >= 2 && f <= 4 ? 0.8 : 0;
        p.stars = f >= 2 ? std::min(f, 4) : 0;
        p.float_up = f >= 4 ? (f - 3) * 3 : 0;
        actions[2].push_back(p);
    }
    // 3 belly slide.
    for (int f = 0; f < 5; f++) {
        penguin_pose p;
        p.sliding = true;
        p.slide_x = 8 - 4 * f;
        p.happy = f >= 2;
        actions[3].push_back(p);
    }
    // 4 catch a fish.
    for (int f = 0; f < 6; f++) {
        penguin_pose p;
        p.fish = f < 4 ? f / 3.0 : 2;
        p.beak_open = f >= 2 && f <= 3 ? 1.0 : 0.2;
        p.eyes = f == 5 ? 0 : 1;
        p.happy = f == 5;
        p.flipper_l = p.flipper_r = f >= 4 ? 0.6 : 0.2;
        p.hearts = f == 5 ? 1 : 0;
        actions[4].push_back(p);
    }
    // 5 sing: the beak opens and notes rise.
    for (int f = 0; f < 6; f++) {
        penguin_pose p;
        p.beak_open = f % 2 ? 1.0 : 0.45;
        p.eyes = 0;
        p.notes = f < 4 ? f + 1 : 4;
        p.float_up = f >= 4 ? (f - 3) * 3 : 0;
        p.flipper_l = 0.45;
        p.flipper_r = 0.45 + (f % 2 ? 0.2 : 0);
        p.tilt = f % 2 ? 0.06 : -0.06;
        actions[5].push_back(p);
    }
    for (size_t a = 0; a < actions.size(); a++)
        if (!write_penguin_action(folder, int(a), actions[a])) return false;
    return write_text_file(folder + "/00.ini", "[TIMER]\n0=2\n1=2\n2=2\n3=2\n4=3\n5=2\n");
}

} // namespace libart

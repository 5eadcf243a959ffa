// The stamp tool's characters: an orange tabby cat and a friendly robot, six actions each.
// Each action is a short sequence that ends on a pose worth stamping.
#include "tools/artgen/art_library.h"
#include "tools/artgen/art_shapes.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace libart {
namespace {

// Draws two stamp characters from small pose records. Each render function fills six lists of
// poses, one list per action, and sends them to its write function, which makes one PNG per pose
// by calling draw_cat() or draw_robot(). The drawing code works out joints from the pose, starting
// at the ground and going up, so a change in lift or crouch carries the parts above with it. Once
// the images are done, an ini with one timer entry per action is written. The index of an action
// links its list, its file names and its timer entry.
constexpr int frame_width = 112;
// The cat's frames and the robot's (taller for its antenna's signal rings).
constexpr int cat_height = 120, robot_height = 136;
// Both art files declare their own ink in an unnamed namespace, so this brown does not clash with
// the other one.
constexpr unsigned ink = 0x3b2418;

// ---- the cat ----

constexpr unsigned fur = 0xf2a03d, fur_dark = 0xd27a1e, cream = 0xfff1d6, pink = 0xf59aa8;

// The defaults describe an awake cat standing with its paws down, so the action code sets only
// what differs. When asleep is set, draw_cat() ignores the tail, paws, step, hearts and eyes.
struct cat_pose {
    double lift = 0;   // how far the cat is off the ground
    double squash = 1; // the body's height factor (landing, crouching)
    double tail = 0;   // tail sway, -1..1
    double paw_l = 0;  // front paws raised, 0 down .. 1 up
    double paw_r = 0;
    double eyes = 1; // 1 open .. 0 closed
    bool mouth_open = false;
    double step = 0; // walking: the feet's offset
    bool asleep = false;
    int zees = 0;        // sleeping: "z" letters shown
    // The awake drawing uses this as well, to raise the hearts.
    double float_up = 0; // sleeping: how far the letters rose
    int hearts = 0;      // love: hearts shown
};

// A limb as a thick outlined stroke with a round end.
void limb(cairo_t* cr, double x1, double y1, double x2, double y2, double width, unsigned fill, unsigned end) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    colour(cr, ink);
    line(cr, width + 3);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    colour(cr, fill);
    line(cr, width);
    ellipse(cr, x2, y2, width / 2 + 1, width / 2 + 0.5);
    fill_outline(cr, end, ink, 1.6);
}

void cat_eye(cairo_t* cr, double x, double y, double open) {
    // Below 0.2 a curved lid line replaces the eye, so the ellipses further down never get a
    // height of zero.
    if (open < 0.2) {
        cairo_move_to(cr, x - 5, y);
        cairo_curve_to(cr, x - 2, y + 3.5, x + 2, y + 3.5, x + 5, y);
        colour(cr, ink);
        line(cr, 2);
        return;
    }
    ellipse(cr, x, y, 5.5, 6.5 * open);
    fill_outline(cr, 0xffffff, ink, 1.6);
    ellipse(cr, x + 0.5, y + 0.5, 3.4, 4.4 * open);
    colour(cr, 0x2a2a33);
    cairo_fill(cr);
    ellipse(cr, x + 1.8, y - 1.6 * open, 1.4, 1.4 * open);
    colour(cr, 0xffffff);
    cairo_fill(cr);
}

// Paints around the centre cx, cy from back to front. Only the eyes and mouth_open are read from
// the pose, so both the sitting and the sleeping cat can use it.
void cat_head(cairo_t* cr, double cx, double cy, const cat_pose& p) {
    // Ears behind the head.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 22, cy - 8);
        cairo_line_to(cr, cx + side * 19, cy - 31);
        cairo_line_to(cr, cx + side * 4, cy - 20);
        cairo_close_path(cr);
        fill_outline(cr, fur, ink, 2);
        cairo_move_to(cr, cx + side * 18, cy - 12);
        cairo_line_to(cr, cx + side * 18, cy - 25);
        cairo_line_to(cr, cx + side * 9, cy - 18);
        cairo_close_path(cr);
        colour(cr, pink);
        cairo_fill(cr);
    }
    ellipse(cr, cx, cy, 25, 22);
    fill_outline(cr, fur, ink, 2.2);
    // Tabby stripes on the forehead.
    for (int i = -1; i <= 1; i++) {
        cairo_move_to(cr, cx + i * 6, cy - 21);
        // The outer stripes end 2 lower than the middle one and lean slightly inwards.
        cairo_line_to(cr, cx + i * 5, cy - 14 + std::abs(i) * 2);
        colour(cr, fur_dark);
        line(cr, 3);
    }
    // Muzzle and cheeks.
    ellipse(cr, cx, cy + 9, 12, 8);
    colour(cr, cream);
    cairo_fill(cr);
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * 15, cy + 7, 4.5, 3);
        colour(cr, pink, 0.55);
        cairo_fill(cr);
    }
    cat_eye(cr, cx - 9, cy - 2, p.eyes);
    cat_eye(cr, cx + 9, cy - 2, p.eyes);
    // Nose and mouth.
    cairo_move_to(cr, cx - 3, cy + 5);
    cairo_line_to(cr, cx + 3, cy + 5);
    cairo_line_to(cr, cx, cy + 8.5);
    cairo_close_path(cr);
    fill_outline(cr, 0xe5707f, ink, 1.2);
    if (p.mouth_open) {
        ellipse(cr, cx, cy + 13, 4.5, 4);
        fill_outline(cr, 0x9c2f3c, ink, 1.5);
        ellipse(cr, cx, cy + 15, 2.5, 1.6);
        colour(cr, pink);
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, cx - 5, cy + 10);
        cairo_curve_to(cr, cx - 3, cy + 13, cx - 1, cy + 12, cx, cy + 9);
        cairo_curve_to(cr, cx + 1, cy + 12, cx + 3, cy + 13, cx + 5, cy + 10);
        colour(cr, ink);
        line(cr, 1.5);
    }
    // Whiskers.
    for (int side = -1; side <= 1; side += 2)
        for (int k = -1; k <= 1; k++) {
            cairo_move_to(cr, cx + side * 11, cy + 9 + k * 2.5);
            // Whiskers start 2.5 apart and end 5 apart, which fans them out.
            cairo_line_to(cr, cx + side * 30, cy + 6 + k * 5);
            colour(cr, ink, 0.8);
            line(cr, 1);
        }
}

// Expects a context whose origin is at the frame's corner. The shift below is not undone, so
// drawing twice on one context would move the second cat down.
void draw_cat(cairo_t* cr, const cat_pose& p) {
    const double cx = 56;
    // Coordinates are laid out for a height of 112, and the extra 8 becomes headroom. At the top
    // of the jump the ear tips are at y = -4.2, which this shift turns into 3.8.
    cairo_translate(cr, 0, cat_height - 112);
    if (p.asleep) {
        // Curled up: tail round the front, head resting on the paws.
        cairo_move_to(cr, 86, 92);
        cairo_curve_to(cr, 100, 104, 40, 110, 26, 100);
        colour(cr, ink);
        line(cr, 11);
        cairo_move_to(cr, 86, 92);
        cairo_curve_to(cr, 100, 104, 40, 110, 26, 100);
        colour(cr, fur);
        line(cr, 8);
        // The centre stays put while squash changes the half-height, so the body swells and sinks
        // like breathing.
        ellipse(cr, 62, 86 - p.lift, 32, 18 * p.squash);
        fill_outline(cr, fur, ink, 2.2);
        for (int i = 0; i < 3; i++) {
            cairo_move_to(cr, 58 + i * 9, 70);
            cairo_line_to(cr, 62 + i * 9, 80);
            colour(cr, fur_dark);
            line(cr, 3);
        }
        ellipse(cr, 36, 98, 9, 5);
        fill_outline(cr, cream, ink, 1.6);
        // The pose is constant and its eyes default to open, so a copy is made to close them.
        cat_pose face = p;
        face.eyes = 0;
        cat_head(cr, 38, 78, face);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        for (int z = 0; z < p.zees; z++) {
            const double size = 14 + 5 * z;
            cairo_set_font_size(cr, size);
            // Letters climb to the right as they grow: x is 60, 74, 88 and the size 14, 19, 24.
            cairo_move_to(cr, 60 + z * 14, 56 - z * 15 - p.float_up);
            cairo_text_path(cr, "z");
            colour(cr, 0xffffff);
            cairo_set_line_width(cr, 3);
            // The white outline is stroked first and keeps the path. The blue fill then covers its
            // inner half, leaving a thin halo that shows on dark backgrounds.
            cairo_stroke_preserve(cr);
            colour(cr, 0x4f74c8);
            cairo_fill(cr);
        }
        return;
    }
    const double ground = 104 - p.lift;
    // The body's half-height is also 22 * squash, so its lowest point rests on the ground line
    // however it is squashed. With squash 0.8 and no lift, the centre is at 86.4 and the
    // half-height 17.6, which add up to 104.
    const double body_y = ground - 22 * p.squash;
    // Tail.
    const double tip_x = 100 + 6 * p.tail, tip_y = body_y - 34;
    // The tail comes before the body, which hides its root. Its tip height follows body_y, so it
    // rises and crouches with the cat.
    cairo_move_to(cr, cx + 18, body_y + 8);
    cairo_curve_to(cr, cx + 40, body_y + 6, tip_x - 4, body_y - 6, tip_x, tip_y);
    colour(cr, ink);
    line(cr, 11);
    cairo_move_to(cr, cx + 18, body_y + 8);
    cairo_curve_to(cr, cx + 40, body_y + 6, tip_x - 4, body_y - 6, tip_x, tip_y);
    colour(cr, fur);
    line(cr, 8);
    ellipse(cr, tip_x, tip_y, 4, 4);
    colour(cr, fur_dark);
    cairo_fill(cr);
    // Hind feet, body, belly.
    ellipse(cr, cx - 14 - p.step, ground - 4, 9, 5.5);
    fill_outline(cr, cream, ink, 1.8);
    ellipse(cr, cx + 14 + p.step, ground - 4, 9, 5.5);
    fill_outline(cr, cream, ink, 1.8);
    ellipse(cr, cx, body_y, 23, 22 * p.squash);
    fill_outline(cr, fur, ink, 2.2);
    ellipse(cr, cx, body_y + 4 * p.squash, 13, 15 * p.squash);
    colour(cr, cream);
    cairo_fill(cr);
    // Front paws: hanging down, or raised outwards and up.
    for (int side = -1; side <= 1; side += 2) {
        const double raise = side < 0 ? p.paw_l : p.paw_r;
        const double sx = cx + side * 10, sy = body_y - 12 * p.squash;
        // Measured from straight down, turning outwards and up.
        const double theta = raise * 2.4;
        // With raise 0 the paw hangs 20 below the shoulder. With raise 1 the angle is 2.4 radians,
        // which puts it about 13.5 outwards and 14.7 above. The step moves only a paw that is
        // down, so walking does not disturb a wave.
        const double ex = sx + side * std::sin(theta) * 20 - (raise > 0 ? 0 : side * p.step * 0.5);
        const double ey = sy + std::cos(theta) * 20;
        limb(cr, sx, sy, ex, ey, 8, fur, cream);
    }
    // The head's height scales with squash too, so it keeps its place on a flattened or stretched
    // body. Being painted last, it covers any part of a raised paw that reaches behind it.
    cat_head(cr, cx, body_y - 30 * p.squash - 4, p);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    for (int h = 0; h < p.hearts; h++) {
        // The alternating 6 breaks up the even row: the hearts are at x = 20, 60 and 88, each a
        // little higher and larger than the one before.
        heart(cr, 20 + h * 34 + (h % 2) * 6, 22 - h * 3 - p.float_up, 13 + 2 * h);
        fill_outline(cr, 0xf0506e, 0xffffff, 1.4);
    }
}

// The number of frames is the number of poses, so actions may differ in length. Action 3, frame 5
// is written as "/000305.png". The frame index is used on the list without a check, so it must
// stay within that count.
bool write_cat_action(const std::string& folder, int action, const std::vector<cat_pose>& poses) {
    return write_frames(
        frame_width, cat_height, int(poses.size()),
        [&](int f) {
            char name[32];
            std::snprintf(name, sizeof name, "/00%02d%02d.png", action, f);
            return folder + name;
        },
        [&](cairo_t* cr, int f, int) { draw_cat(cr, poses[size_t(f)]); });
}

// ---- the robot ----

constexpr unsigned steel = 0x8fb3d4, steel_light = 0xbcd5ea, steel_dark = 0x2d4159, screen = 0x1d2b3a, glow = 0x5ff2ff;

// The defaults give a robot standing upright with round eyes and its lamp off. Sparkles and
// float_up act outside the body's tilt.
struct robot_pose {
    double lift = 0;
    double crouch = 0; // knees bent, 0..1
    double arm_l = 0;  // arms raised, 0 down .. 1 straight up
    double arm_r = 0;
    double step = 0;
    // Positive values lean it to the right, since cairo turns clockwise when y points down.
    double tilt = 0;    // body lean in radians
    bool light = false; // the antenna's lamp lit
    int signal = 0;     // rings sent from the antenna
    int eyes = 0;       // 0 round, 1 happy arcs
    double flame = 0;   // thruster flame length
    int sparkles = 0;
    double float_up = 0;
    // Takes 0 to 2; any other value would leave all three dim.
    int blink = 0; // which chest button is lit
};

void draw_robot(cairo_t* cr, const robot_pose& p) {
    const double cx = 56;
    // Moves a drawing laid out for 112 down by 24 to make room for the antenna. When the robot
    // stands, its third ring tops out at y = -18, which ends up at 6 in the frame.
    cairo_translate(cr, 0, robot_height - 112);
    const double ground = 106 - p.lift;
    // Crouching lowers the hip by up to 6 while the feet stay, so the legs shorten. Body, head and
    // antenna are measured from the hip and go down with it.
    const double hip = ground - 16 + 6 * p.crouch;
    cairo_save(cr);
    // Moving to the ground point, turning and moving back makes the robot lean about its feet.
    // Turning alone would swing it around the corner of the picture.
    cairo_translate(cr, cx, ground);
    cairo_rotate(cr, p.tilt);
    cairo_translate(cr, -cx, -ground);
    if (p.flame > 0)
        for (int side = -1; side <= 1; side += 2) {
            const double fx = cx + side * 10 - side * p.step, fy = ground;
            cairo_move_to(cr, fx - 5, fy);
            // The flame hangs from the ground line, and the feet painted next cover its base.
            cairo_curve_to(cr, fx - 5, fy + p.flame * 0.6, fx, fy + p.flame, fx, fy + p.flame);
            cairo_curve_to(cr, fx, fy + p.flame, fx + 5, fy + p.flame * 0.6, fx + 5, fy);
            cairo_close_path(cr);
            fill_outline(cr, 0xffb43b, 0xe8541c, 1.5);
        }
    // Legs and feet.
    for (int side = -1; side <= 1; side += 2) {
        const double fx = cx + side * 10 + side * p.step;
        limb(cr, cx + side * 9, hip - 6, fx, ground - 6, 7, steel_dark, steel_dark);
        art_rounded_rect(cr, fx - 9, ground - 7, 18, 7, 3);
        fill_outline(cr, steel, ink, 1.8);
    }
    // Arms, behind the body at the shoulders.
    const double body_top = hip - 36;
    for (int side = -1; side <= 1; side += 2) {
        const double raise = side < 0 ? p.arm_l : p.arm_r;
        const double theta = raise * pi * 0.9; // from straight down, outwards and up
        const double sx = cx + side * 20, sy = body_top + 8;
        // The constant 4 keeps a lowered arm clear of the body. At raise 1 the angle is 162
        // degrees, so the hand ends about 10 outwards and 21 above the shoulder.
        const double ex = sx + side * (4 + std::sin(theta) * 20), ey = sy + std::cos(theta) * 22;
        limb(cr, sx, sy, ex, ey, 6, steel_dark, 0xffcf4a);
    }
    // Body with its chest panel.
    art_rounded_rect(cr, cx - 21, body_top, 42, 36, 9);
    fill_outline(cr, steel, ink, 2.2);
    art_rounded_rect(cr, cx - 13, body_top + 9, 26, 17, 4);
    fill_outline(cr, steel_light, steel_dark, 1.4);
    const unsigned lamps[3] = {0xff5757, 0xffd23f, 0x4cd964};
    for (int i = 0; i < 3; i++) {
        ellipse(cr, cx - 7 + 7 * i, body_top + 17.5, 2.8, 2.8);
        // The lit button is opaque and the other two stay faintly visible.
        colour(cr, lamps[i], i == p.blink ? 1.0 : 0.35);
        cairo_fill(cr);
    }
    // Head: antenna, ears, face screen.
    const double head_top = body_top - 38;
    cairo_move_to(cr, cx, head_top + 2);
    cairo_line_to(cr, cx, head_top - 10);
    colour(cr, ink);
    line(cr, 2.5);
    if (p.light) {
        // The glow is painted under the lamp, so the lamp keeps its full colour.
        ellipse(cr, cx, head_top - 13, 9, 9);
        colour(cr, 0xff4040, 0.25);
        cairo_fill(cr);
    }
    ellipse(cr, cx, head_top - 13, 4.5, 4.5);
    fill_outline(cr, p.light ? 0xff3b3b : 0x9e3030, ink, 1.6);
    for (int ring = 1; ring <= p.signal; ring++) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, head_top - 13, 6 + ring * 5, -pi * 0.85, -pi * 0.15);
        // Opacity drops by 0.22 per ring, to 0.34 at the third. A fifth ring would go below zero,
        // so longer signals need a smaller step.
        colour(cr, 0xff6b6b, 1.0 - ring * 0.22);
        line(cr, 2);
    }
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * 25, head_top + 18, 5, 7);
        fill_outline(cr, steel_dark, ink, 1.6);
    }
    art_rounded_rect(cr, cx - 24, head_top, 48, 36, 11);
    fill_outline(cr, steel_light, ink, 2.2);
    art_rounded_rect(cr, cx - 18, head_top + 6, 36, 23, 7);
    fill_outline(cr, screen, steel_dark, 1.4);
    for (int side = -1; side <= 1; side += 2) {
        const double ex = cx + side * 8, ey = head_top + 15;
        if (p.eyes == 1) {
            cairo_new_sub_path(cr);
            // The upper half of a circle makes a smiling eye. Any value of eyes other than 1 gives
            // the round ones.
            cairo_arc(cr, ex, ey + 2, 4.5, pi, 2 * pi);
            colour(cr, glow);
            line(cr, 2.4);
        } else {
            ellipse(cr, ex, ey, 5.5, 5.5);
            colour(cr, glow, 0.3);
            cairo_fill(cr);
            ellipse(cr, ex, ey, 3.4, 3.4);
            colour(cr, glow);
            cairo_fill(cr);
        }
    }
    cairo_move_to(cr, cx - 6, head_top + 22);
    cairo_curve_to(cr, cx - 3, head_top + 25.5, cx + 3, head_top + 25.5, cx + 6, head_top + 22);
    colour(cr, glow);
    line(cr, 2);
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * 14, head_top + 23, 2.5, 1.5);
        colour(cr, 0xff8fa8, 0.7);
        cairo_fill(cr);
    }
    // Ends the lean, so the sparkles rise straight up while the downward shift from the start
    // still applies.
    cairo_restore(cr);
    for (int s = 0; s < p.sparkles; s++) {
        // Sparkles alternate between the left and right side, each 12 higher than the last. Every
        // third one is a heart, so with four the order is star, star, heart, star.
        const double sx = s % 2 ? 92 : 18, sy = 40 - s * 12 - p.float_up;
        if (s % 3 == 2) {
            heart(cr, sx, sy - 4, 12);
            fill_outline(cr, 0xff5c8a, 0xffffff, 1.2);
        } else {
            star(cr, sx, sy, 7, 3, s * 0.4);
            fill_outline(cr, 0xffd23f, 0xc98a00, 1.2);
        }
    }
}

// Uses the same naming as the cat, so the two characters need separate folders.
bool write_robot_action(const std::string& folder, int action, const std::vector<robot_pose>& poses) {
    return write_frames(
        frame_width, robot_height, int(poses.size()),
        [&](int f) {
            char name[32];
            std::snprintf(name, sizeof name, "/00%02d%02d.png", action, f);
            return folder + name;
        },
        [&](cairo_t* cr, int f, int) { draw_robot(cr, poses[size_t(f)]); });
}

} // namespace

bool render_cat(const std::string& folder) {
    // The position in this list is the action number, so a new action needs a larger size here and
    // its own line in the ini below.
    std::vector<std::vector<cat_pose>> actions(6);
    // 0 sit and blink.
    for (double e : {1.0, 1.0, 0.5, 0.0, 0.5, 1.0}) {
        cat_pose p;
        p.eyes = e;
        // The tail is tied to the eyelids: 0.5 when they are open, -0.5 when shut.
        p.tail = e - 0.5;
        actions[0].push_back(p);
    }
    // 1 wave a paw.
    for (double w : {0.3, 0.7, 1.0, 0.7, 1.0, 0.8}) {
        cat_pose p;
        p.paw_r = w;
        p.tail = w - 0.5;
        // Opens the mouth only in the two frames where the paw is fully up.
        p.mouth_open = w > 0.9;
        actions[1].push_back(p);
    }
    // 2 jump for joy.
    const double lifts[6] = {0, 8, 14, 16, 10, 0}, squashes[6] = {0.8, 1.05, 1.1, 1.1, 1.0, 0.9};
    for (int f = 0; f < 6; f++) {
        cat_pose p;
        p.lift = lifts[f];
        p.squash = squashes[f];
        // Paws are fully up in frames 2 and 3, halfway in 1 and 4, and down in 0 and 5.
        p.paw_l = p.paw_r = f >= 2 && f <= 3 ? 1.0 : f == 1 || f == 4 ? 0.5 : 0.0;
        p.mouth_open = f >= 2 && f <= 3;
        p.tail = f % 2 ? 0.8 : -0.4;
        actions[2].push_back(p);
    }
    // 3 walk.
    for (int f = 0; f < 6; f++) {
        cat_pose p;
        // Six steps of 60 degrees make a full cycle: 0, 4.3, 4.3, 0, -4.3, -4.3.
        p.step = 5 * std::sin(f * pi / 3);
        // The absolute value makes the body bob twice per cycle, once for each stride.
        p.lift = 2 * std::abs(std::sin(f * pi / 3));
        p.tail = std::sin(f * pi / 3 + 1);
        actions[3].push_back(p);
    }
    // 4 nap.
    for (int f = 0; f < 6; f++) {
        cat_pose p;
        p.asleep = true;
        p.squash = 1.0 + 0.05 * std::sin(f * pi / 3);
        // Letters appear one per frame up to three. After that float_up takes over and lifts them
        // by 3, 6 and 9.
        p.zees = f < 3 ? f + 1 : 3;
        p.float_up = f < 3 ? 0 : (f - 2) * 3;
        actions[4].push_back(p);
    }
    // 5 love.
    for (int f = 0; f < 5; f++) {
        cat_pose p;
        // The eyes close from frame 2 on, so the final pose has shut eyes and three hearts.
        p.eyes = f >= 2 ? 0.0 : 1.0;
        p.mouth_open = f == 1 || f == 3;
        p.hearts = f < 3 ? f + 1 : 3;
        p.float_up = f < 3 ? 0 : (f - 2) * 3;
        p.paw_l = p.paw_r = 0.25;
        p.tail = f % 2 ? 0.6 : -0.6;
        actions[5].push_back(p);
    }
    for (size_t a = 0; a < actions.size(); a++)
        if (!write_cat_action(folder, int(a), actions[a])) return false;
    // Reached only when all images were written. The keys are action numbers and must match the
    // lists above.
    return write_text_file(folder + "/00.ini", "[TIMER]\n0=3\n1=2\n2=2\n3=2\n4=3\n5=2\n");
}

bool render_robot(const std::string& folder) {
    std::vector<std::vector<robot_pose>> actions(6);
    // 0 wave.
    for (double w : {0.5, 0.8, 1.0, 0.8, 1.0, 0.9}) {
        robot_pose p;
        p.arm_r = w;
        // Derives a button from the arm height, which gives 2, 2, 1, 2, 1, 0 over the six frames.
        p.blink = int(w * 10) % 3;
        actions[0].push_back(p);
    }
    // 1 rocket jump.
    const double lifts[6] = {0, 8, 16, 20, 12, 0}, crouch[6] = {1, 0, 0, 0, 0, 0.6};
    for (int f = 0; f < 6; f++) {
        robot_pose p;
        p.lift = lifts[f];
        p.crouch = crouch[f];
        // The flame lengthens as the robot climbs: 14, 18 and 22 at lifts of 8, 16 and 20. The
        // tips then reach y = 112, 108 and 108, and the layout ends at 112.
        p.flame = f >= 1 && f <= 3 ? 10 + 4 * f : 0;
        p.arm_l = p.arm_r = f >= 2 && f <= 3 ? 1.0 : 0.2;
        p.eyes = f >= 2 && f <= 3 ? 1 : 0;
        p.blink = f % 3;
        actions[1].push_back(p);
    }
    // 2 beep: the antenna sends rings.
    for (int f = 0; f < 6; f++) {
        robot_pose p;
        p.light = f % 2 == 0;
        // Frame 0 sends nothing, then one ring is added per frame up to three, which stay to the
        // end.
        p.signal = f < 4 ? f : 3;
        p.blink = f % 3;
        actions[2].push_back(p);
    }
    // 3 march.
    for (int f = 0; f < 6; f++) {
        robot_pose p;
        p.step = 5 * std::sin(f * pi / 3);
        // The arms use opposite signs, so one rises by as much as the other falls around 0.25.
        p.arm_l = 0.25 + 0.2 * std::sin(f * pi / 3);
        p.arm_r = 0.25 - 0.2 * std::sin(f * pi / 3);
        p.lift = 2 * std::abs(std::sin(f * pi / 3));
        p.blink = f % 3;
        actions[3].push_back(p);
    }
    // 4 dance.
    for (int f = 0; f < 6; f++) {
        robot_pose p;
        // The sampled lean peaks at about 0.16 radians, as the frames fall on 60 and 120 degrees
        // and miss the sine's top.
        p.tilt = 0.18 * std::sin(f * pi / 3);
        p.arm_l = f % 2 ? 1.0 : 0.4;
        p.arm_r = f % 2 ? 0.4 : 1.0;
        p.eyes = 1;
        p.light = f % 2 == 1;
        p.blink = f % 3;
        actions[4].push_back(p);
    }
    // 5 happy: eyes smile, hearts and stars rise.
    for (int f = 0; f < 5; f++) {
        robot_pose p;
        p.eyes = 1;
        // Counts 1, 2, 3, 4, 4, so the last pose has the full set. It starts to rise one frame
        // before the count stops growing.
        p.sparkles = f + 1 < 4 ? f + 1 : 4;
        p.float_up = f >= 3 ? (f - 2) * 3 : 0;
        p.arm_l = p.arm_r = 0.6;
        p.light = true;
        p.blink = f % 3;
        actions[5].push_back(p);
    }
    // A failed action ends the work at once, and the images written so far remain without a new
    // ini.
    for (size_t a = 0; a < actions.size(); a++)
        if (!write_robot_action(folder, int(a), actions[a])) return false;
    return write_text_file(folder + "/00.ini", "[TIMER]\n0=2\n1=2\n2=2\n3=2\n4=2\n5=2\n");
}

} // namespace libart

#pragma once
#include <functional>
#include <string>

#include <cairo.h>

// The stock libraries' source frames: the characters of the stamp tool and the placed
// animations, drawn with Cairo frame by frame and written as RGBA PNGs (the alpha becomes each
// frame's mask) with their timing files, in the source forms the library builds from. The
// build packs them into ".gir" and ".pam" files with moxtool lib.
//
//   OUT/girl/<set>/<ii><aa><ff>.png, OUT/girl/<set>/<ii>.ini   character sets
//   OUT/anim/<lib>/<nnn>$<ff>.png, OUT/anim/<lib>/<nnn>.ini    animations
bool render_library(const std::string& out_dir);

// Drawing helpers the characters and animations share.
namespace libart {

// One frame's drawing: frame f of n on a transparent w x h surface.
using frame_painter = std::function<void(cairo_t* cr, int frame, int frames)>;

// Renders n frames and writes each to path_of(f); false when a file cannot be written.
bool write_frames(int width, int height, int frames, const std::function<std::string(int)>& path_of,
                  const frame_painter& paint);
bool write_text_file(const std::string& path, const std::string& text);

void colour(cairo_t* cr, unsigned rgb, double alpha = 1.0);
// Fills the current path with one colour and outlines it with another.
void fill_outline(cairo_t* cr, unsigned fill, unsigned outline, double width);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// A five-pointed star around (cx, cy).
void star(cairo_t* cr, double cx, double cy, double outer, double inner, double turn);
// A heart whose top dip is at (cx, cy), size s.
void heart(cairo_t* cr, double cx, double cy, double s);
// Round stroke of the current path.
void line(cairo_t* cr, double width);
constexpr double pi = 3.14159265358979323846;

// The characters (a cat, a robot, a penguin) and the animations, each a set of actions or a
// library of animations.
bool render_cat(const std::string& folder);
bool render_robot(const std::string& folder);
bool render_penguin(const std::string& folder);
bool render_sky_animations(const std::string& folder);
bool render_creature_animations(const std::string& folder);

} // namespace libart

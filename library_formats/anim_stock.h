#pragma once
#include "library_formats/anim_node.h"

#include <functional>
#include <string>

// Stock and own animation files. A library name is "anim0".."anim10" or "animme"; an animation
// number is printed with three digits. Short names resolve through library_paths.h:
//   "Glib\<name>\<nnn>.pam"             the record (a cache for stock animations)
//   "Glib\<name>\bmp\<nnn>$<ff>.png"    frame ff (00..99): RGBA, the alpha is the mask
//   "Glib\<name>\bmp\<nnn>.ini"         timing: key "DELAY" of section "TIMER"
//   "Glib\<name>\<nnn>i.jpg"            the thumbnail

// The animation of a library: without the rebuild flag the cached record when it exists
// (current frame 0, placed at (x, y)), else built from its frames. With the rebuild flag it is
// always built and the cache is written (a cache that cannot be written is left out). Null when
// nothing can be read or built.
anim_node* anim_load_stock(const char* library, int number, LONG x, LONG y, int rebuild);
// The size of a library's animation: the record's width and height fields when the cache
// exists, else the size of frame 00. 0 when nothing is found or a size is 0.
int anim_stock_size(LONG* width, LONG* height, const char* library, int number);

// Builds a node from numbered frame pictures: frame_path(f) names frame f (0..99); frames are
// taken while the file exists. Every frame must be an RGBA PNG of frame 0's size. The delay comes
// from timing_path (key "DELAY" of section "TIMER"). Null, with the reason in *why when given,
// when there is no frame or a frame cannot be used.
anim_node* anim_build_from_frames(const std::function<std::string(int frame)>& frame_path,
                                  const std::string& timing_path, LONG x, LONG y, std::string* why = nullptr);

// The thumbnail of a node: frame 0 stretched through its mask onto white.
dib* anim_thumbnail(const anim_node* node, int width, int height);

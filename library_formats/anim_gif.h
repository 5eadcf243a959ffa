#pragma once
#include "library_formats/anim_node.h"

// GIF files as animations: the user's own animations are imported from them.

// Imports a GIF file as the user's animation `number` of "animme": at most ANIM_MAX_FRAMES
// frames within the GIF reader's budget of frame pixels (*kept_at_budget, when asked for, is
// the number of frames kept when the rest were left out at the budget, else 0), delay 1, each frame composed over white with its transparency as the mask (opaque
// where the frame has none); the record goes to "HGlib\animme\<nnn>.pam" and a thumbnail of
// the given size (frame 0 through its mask over white) to "HGlib\animme\<nnn>i.jpg". 1 when
// both were written; on any failure nothing is left behind and 0 is returned.
int anim_import_gif(int thumb_width, int thumb_height, int number, const char* gif_path, int* kept_at_budget = nullptr);
// The node of a GIF file as the import makes it (null when the file cannot be decoded), read a
// frame at a time; *kept_at_budget as for the import.
anim_node* anim_node_from_gif(const char* gif_path, int* kept_at_budget = nullptr);

#pragma once
#include "image/dib_core.h"

// The placed-character sprite: one masked picture being placed over the canvas. It owns both
// pictures; the mask always has the image's size.
struct role_sprite {
    LONG x; // top-left corner, view pixels
    LONG y;
    LONG width; // the image's size
    LONG height;
    dib* image; // 24-bit
    dib* mask;  // 8-bit, 0 transparent, 255 opaque
};

// A sprite holding copies of both pictures (the mask resampled to the image's size when it
// differs); null when either is missing or not of its depth, or memory runs out.
role_sprite* role_sprite_new(const dib* image, const dib* mask, LONG x, LONG y);
role_sprite* role_sprite_clone(const role_sprite* sprite);
void role_sprite_free(role_sprite* sprite);

// In-place transforms; those that change the size keep the centre.
void role_sprite_rotate(role_sprite* sprite, float radians);
void role_sprite_resize(role_sprite* sprite, LONG width, LONG height);
void role_sprite_flip(role_sprite* sprite);
void role_sprite_mirror(role_sprite* sprite);
void role_sprite_turn_90(role_sprite* sprite);
// Replaces the mask by its radial fade (the edges fade out); size and position stay.
void role_sprite_fade(role_sprite* sprite);
void role_sprite_rect(const role_sprite* sprite, RECT* out);
// Composites the image through the mask at (x, y) when the sprite's rect meets the clip rect.
void role_sprite_draw(dib* target, const role_sprite* sprite, const RECT* clip);

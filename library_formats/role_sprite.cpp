// Sprites: one masked picture being placed, with the transforms of the placement handles.
#include "library_formats/role_sprite.h"

#include "image/dib_composite.h"
#include "image/dib_geometry.h"

#include <algorithm>
#include <new>

namespace {

constexpr float pi_single = 3.1415925f;

role_sprite* new_sprite() {
    void* block = mem_alloc_counted(sizeof(role_sprite));
    return block ? new (block) role_sprite{} : nullptr;
}

// The gate for transforms, cloning and drawing: once a step has left the image or mask missing,
// they all do nothing.
bool complete(const role_sprite* s) { return s && dib_is_24bit(s->image) && dib_bits_per_pixel(s->mask) == 8; }

// Width and height become the image's; the centre stays where it was.
void keep_centre(role_sprite* s, LONG old_width, LONG old_height) {
    // A sprite at x = 100 that grows from 40 to 60 wide moves to 100 + 20 - 30 = 90, so its centre
    // stays at 120. Halves are whole numbers, so odd sizes can shift the centre by half a pixel.
    const LONG w = dib_width(s->image), h = dib_height(s->image);
    s->x = s->x + old_width / 2 - w / 2;
    s->y = s->y + old_height / 2 - h / 2;
    s->width = w;
    s->height = h;
}

// Applies the same step to image and mask so that they keep matching. The operation takes over the
// picture it is given and returns the one to keep; nothing is freed here.
template <typename Op> void both(role_sprite* s, Op op) {
    if (!complete(s)) return;
    s->image = op(s->image);
    s->mask = op(s->mask);
}

} // namespace

role_sprite* role_sprite_new(const dib* image, const dib* mask, LONG x, LONG y) {
    if (!dib_is_24bit(image) || dib_bits_per_pixel(mask) != 8) return nullptr;
    role_sprite* s = new_sprite();
    if (!s) return nullptr;
    s->x = x;
    s->y = y;
    s->width = dib_width(image);
    s->height = dib_height(image);
    s->image = dib_clone(image);
    // A mask of another size is scaled to the image, because drawing uses the same source position
    // for both.
    if (dib_width(mask) == s->width && dib_height(mask) == s->height) {
        s->mask = dib_clone(mask);
    } else if ((s->mask = dib_create(s->width, s->height, false, 0))) {
        dib_copy_scaled(s->mask, mask, true);
    }
    // If either copy failed, the half-made sprite is freed with whatever it already holds.
    if (!s->image || !s->mask) {
        role_sprite_free(s);
        return nullptr;
    }
    return s;
}

role_sprite* role_sprite_clone(const role_sprite* sprite) {
    return complete(sprite) ? role_sprite_new(sprite->image, sprite->mask, sprite->x, sprite->y) : nullptr;
}

void role_sprite_free(role_sprite* sprite) {
    if (!sprite) return;
    dib_free(sprite->image);
    dib_free(sprite->mask);
    mem_free_counted(sprite);
}

void role_sprite_rotate(role_sprite* sprite, float radians) {
    if (!complete(sprite)) return;
    // The angle is cut to whole degrees towards zero: 0.5 radians is about 28.6 and turns by 28,
    // while less than one degree turns by 0.
    const float degrees = static_cast<float>(static_cast<int>(radians * 180.0f / pi_single));
    const LONG old_w = sprite->width, old_h = sprite->height;
    // The mask goes first because its trimmed size decides how far the rotated image is cropped
    // around its centre. In the other order there would be no size to crop to.
    sprite->mask = dib_rotate_trim(sprite->mask, degrees);
    sprite->image = dib_rotate(sprite->image, degrees, 0);
    sprite->image = dib_crop_center(sprite->image, dib_width(sprite->mask), dib_height(sprite->mask));
    keep_centre(sprite, old_w, old_h);
}

void role_sprite_resize(role_sprite* sprite, LONG width, LONG height) {
    if (!complete(sprite) || width < 1 || height < 1) return;
    // The old size is taken before the change, since keep_centre needs it and then overwrites it.
    const LONG old_w = sprite->width, old_h = sprite->height;
    both(sprite, [&](dib* d) { return dib_resize(d, width, height); });
    keep_centre(sprite, old_w, old_h);
}

void role_sprite_flip(role_sprite* sprite) {
    both(sprite, [](dib* d) { return dib_flip(d); });
}

void role_sprite_mirror(role_sprite* sprite) {
    both(sprite, [](dib* d) { return dib_mirror(d); });
}

void role_sprite_turn_90(role_sprite* sprite) {
    if (!complete(sprite)) return;
    const LONG old_w = sprite->width, old_h = sprite->height;
    both(sprite, [](dib* d) { return dib_turn_90(d); });
    // The sides swap, so the corner has to move: a 40 by 20 sprite at (100, 100) becomes 20 by 40
    // at (110, 90).
    keep_centre(sprite, old_w, old_h);
}

void role_sprite_fade(role_sprite* sprite) {
    if (!complete(sprite)) return;
    // The fade keeps the mask's size; a fade that fails leaves the sprite without its mask, so
    // nothing is drawn or pasted.
    sprite->mask = dib_radial_fade(sprite->mask);
}

void role_sprite_rect(const role_sprite* sprite, RECT* out) {
    if (!out) return;
    *out = sprite ? RECT{sprite->x, sprite->y, sprite->x + sprite->width, sprite->y + sprite->height} : RECT{0, 0, 0, 0};
}

void role_sprite_draw(dib* target, const role_sprite* sprite, const RECT* clip) {
    if (!target || !complete(sprite)) return;
    RECT rect;
    role_sprite_rect(sprite, &rect);
    // Starts as the whole target and is only ever narrowed by the clip, so a clip reaching past
    // the target does no harm.
    RECT area{0, 0, dib_width(target), dib_height(target)};
    if (clip) {
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right);
        area.bottom = std::min(area.bottom, clip->bottom);
    }
    const LONG left = std::max(rect.left, area.left), top = std::max(rect.top, area.top);
    // The mask's own size is a limit too, so the job does not reach past the mask if it is smaller
    // than the sprite's rect.
    const LONG right = std::min({rect.right, area.right, LONG(sprite->x + dib_width(sprite->mask))});
    const LONG bottom = std::min({rect.bottom, area.bottom, LONG(sprite->y + dib_height(sprite->mask))});
    if (right <= left || bottom <= top) return;
    dib_masked_job job{};
    job.destination = target;
    job.x = left;
    job.y = top;
    job.source = sprite->image;
    job.mask = sprite->mask;
    // Skips the part cut off at the left: a sprite at x = -10 on an unclipped target starts at
    // left = 0 and reads from column 10. The top works the same way.
    job.source_x = job.mask_x = left - sprite->x;
    job.source_y = job.mask_y = top - sprite->y;
    job.width = right - left;
    job.height = bottom - top;
    dib_composite_masked(job);
}

#pragma once
#include "library_formats/anim_node.h"
#include "library_formats/role_sprite.h"

class mox_file_canvas;
struct layer_bitmap;
struct rgn;

// Placed pictures meeting the document through its view: an animation edited in view space
// goes back to the document when committed, a placed one comes out to be edited, and a sprite
// is pasted into a layer.

// True when the view maps document pixels one to one onto view pixels at the same place.
bool view_is_identity(const mox_file_canvas* view);
// A new node in view space: every image and mask resampled through the view, position mapped,
// size from the new frame 0, the timing and the shown flag kept, no shapes; the input is
// consumed. With the identity view the input comes back unchanged. Null when nothing results.
anim_node* anim_node_to_view(anim_node* node, const mox_file_canvas* view);
// The reverse, then trimmed to its covered pixels and given its shapes; with the identity view
// the input comes back unchanged (no trimming, no shapes).
anim_node* anim_node_to_document(anim_node* node, const mox_file_canvas* view);
// Pastes the sprite's image through its mask at its view position into the layer through the
// view and the selection at the opacity; *out gets the touched document rect (emptied first).
// 1 when anything was pasted.
// Whether the sprite at its view position reaches the layer at all: a sprite wholly off the
// picture pastes nothing.
bool role_sprite_reaches(const role_sprite* sprite, const layer_bitmap* layer, const mox_file_canvas* view);
int role_sprite_paste(const role_sprite* sprite, RECT* out, layer_bitmap* layer, const rgn* selection, float opacity,
                      const mox_file_canvas* view);

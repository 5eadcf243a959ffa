// GIF files imported as the user's own animations.
#include "library_formats/anim_gif.h"

#include "image/codecs/dib_jpeg.h"
#include "image/codecs/gif_read.h"
#include "image/dib_error.h"
#include "library_formats/anim_stock.h"
#include "library_formats/library_paths.h"
#include "platform/system/win_file.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

void own_file_path(char* out, int number, const char* suffix) {
    char code[LIBRARY_PATH_SIZE];
    std::snprintf(code, sizeof code, "HGlib\\animme\\%03d%s", number, suffix);
    library_build_path(out, code);
}

} // namespace

anim_node* anim_node_from_gif(const char* gif_path, int* kept_at_budget) {
    if (kept_at_budget) *kept_at_budget = 0;
    // Frames are read one at a time and kept whole, each a picture of the logical screen: at
    // most ANIM_MAX_FRAMES, within the budget of frame pixels and the pixel limit.
    gif_anim* gif = gif_path ? gif_open_stream(gif_path) : nullptr;
    if (!gif) return nullptr;
    const size_t screen = size_t(gif->width) * size_t(gif->height);
    const size_t within_budget = std::max<size_t>(1, gif_frame_pixel_budget() / screen);
    LONG most = within_budget < size_t(ANIM_MAX_FRAMES) ? LONG(within_budget) : ANIM_MAX_FRAMES;
    while (most > 1 && !anim_frames_fit(gif->width, gif->height, most)) most--;
    void* block = mem_alloc_counted(sizeof(anim_node));
    anim_node* node = block ? new (block) anim_node{} : nullptr;
    if (node) {
        node->delay = 1;
        node->images = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(most)));
        node->masks = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(most)));
    }
    bool ok = node && node->images && node->masks;
    while (ok) {
        const LONG i = node->frame_count++;
        node->images[i] = gif_frame_to_dib(gif);
        node->masks[i] = gif_frame_mask(gif);
        if (!node->masks[i]) node->masks[i] = dib_create(gif->width, gif->height, false, 255);
        ok = node->images[i] && node->masks[i];
        if (!ok || node->frame_count == most || !gif_read_next_frame(gif)) break;
    }
    // Frames past the budget are left out, and the caller is told; past ANIM_MAX_FRAMES they
    // are left out as every animation's are.
    if (ok && kept_at_budget && ((node->frame_count == LONG(within_budget) && gif_frame_follows(gif)) || gif->cut))
        *kept_at_budget = node->frame_count;
    gif_close(gif);
    if (!ok) {
        anim_node_free(node);
        return nullptr;
    }
    node->width = dib_width(node->images[0]);
    node->height = dib_height(node->images[0]);
    node->shown = 1;
    return node;
}

int anim_import_gif(int thumb_width, int thumb_height, int number, const char* gif_path, int* kept_at_budget) {
    if (kept_at_budget) *kept_at_budget = 0;
    if (number < 0 || number > 999 || thumb_width < 1 || thumb_height < 1) return 0;
    anim_node* node = anim_node_from_gif(gif_path, kept_at_budget);
    if (!node) return 0;
    char record_path[LIBRARY_PATH_SIZE], thumb_path[LIBRARY_PATH_SIZE];
    own_file_path(record_path, number, ".pam");
    own_file_path(thumb_path, number, "i.jpg");
    dib* thumbnail = anim_thumbnail(node, thumb_width, thumb_height);
    // The record first, then the thumbnail; a thumbnail that cannot be written takes the record
    // back with it, so the list never offers half an animation.
    int ok = record_path[0] && thumb_path[0] && thumbnail && anim_write_pam_file(record_path, node);
    if (ok && !dib_save_jpeg(thumb_path, thumbnail)) {
        DeleteFileA(record_path);
        ok = 0;
    }
    dib_free(thumbnail);
    anim_node_free(node);
    return ok;
}

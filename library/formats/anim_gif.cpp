// GIF files imported as the user's own animations.
#include "library/formats/anim_gif.h"

#include "image/codecs/dib_jpeg.h"
#include "image/codecs/gif_read.h"
#include "image/dib_error.h"
#include "library/formats/anim_stock.h"
#include "library/formats/library_paths.h"
#include "platform/system/win_file.h"

#include <cstdio>
#include <new>

namespace {

// Turns a GIF on disk into an animation node and stores that node as a numbered record with a
// thumbnail. The import builds the whole node in memory first, so a GIF that cannot be decoded
// leaves nothing on disk. Both files then share one number and differ only in suffix: number 7
// gives "HGlib\animme\007.pam" and "HGlib\animme\007i.jpg".
void own_file_path(char* out, int number, const char* suffix) {
    char code[LIBRARY_PATH_SIZE];
    std::snprintf(code, sizeof code, "HGlib\\animme\\%03d%s", number, suffix);
    library_build_path(out, code);
}

} // namespace

anim_node* anim_node_from_gif(const char* gif_path) {
    gif_anim* gif = gif_path ? gif_open(gif_path) : nullptr;
    if (!gif) return nullptr;
    LONG frames = gif_frame_count(gif);
    if (frames > ANIM_MAX_FRAMES) frames = ANIM_MAX_FRAMES;
    // Every frame is a full picture of the logical screen: no more than the pixel limit allows.
    while (frames > 1 && !anim_frames_fit(gif->width, gif->height, frames)) frames--;
    // A frame count of zero or less allocates nothing, so an empty GIF fails through the same null
    // check as a failed allocation.
    void* block = frames > 0 ? mem_alloc_counted(sizeof(anim_node)) : nullptr;
    anim_node* node = block ? new (block) anim_node{} : nullptr;
    if (node) {
        node->delay = 1;
        node->frame_count = frames;
        node->images = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(frames)));
        node->masks = static_cast<dib**>(mem_alloc_counted(sizeof(dib*) * size_t(frames)));
    }
    bool ok = node && node->images && node->masks;
    for (LONG i = 0; ok && i < frames; i++) {
        // The image and the mask both belong to the current frame, so both are read before
        // gif_next_frame moves on.
        node->images[i] = gif_frame_to_dib(gif);
        node->masks[i] = gif_frame_mask(gif);
        // A frame without a mask gets one filled with 255. A mask still null after this line means
        // the allocation failed.
        if (!node->masks[i]) node->masks[i] = dib_create(gif->width, gif->height, false, 255);
        ok = node->images[i] && node->masks[i];
        gif_next_frame(gif);
    }
    gif_close(gif);
    if (!ok) {
        anim_node_free(node);
        return nullptr;
    }
    // At least one frame was decoded when ok holds, so images[0] exists here.
    node->width = dib_width(node->images[0]);
    node->height = dib_height(node->images[0]);
    node->shown = 1;
    return node;
}

int anim_import_gif(int thumb_width, int thumb_height, int number, const char* gif_path) {
    // The upper limit of 999 keeps the file number at the three digits of "%03d".
    if (number < 0 || number > 999 || thumb_width < 1 || thumb_height < 1) return 0;
    anim_node* node = anim_node_from_gif(gif_path);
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

// Placed animations and the attached sound of the layer stack.
#include "document/mox_file.h"

#include "document/document_shell.h"
#include "document/layers/mox_file_data.h"
#include "framework/system/app_system.h"
#include "image/codecs/codec_io.h"
#include "library_formats/anim_node.h"
#include "platform/system/win_file.h"

#include <cstring>

namespace {

// The animations advance on every third tick of the 50 ms timer.
constexpr LONG ticks_per_step = 3;
constexpr const char* sound_file_code = "HT{audiofile}.wav";

} // namespace

// ---- placed animations ----------------------------------------------------------------------

int mox_file_data::animation_count() const { return anim_list_count(animations); }

int mox_file_data::animation_rect(int index, RECT* out) const {
    if (out) *out = RECT{0, 0, 0, 0};
    const anim_node* node = anim_list_at(animations, index);
    if (!node) return 0;
    anim_node_rect(node, out);
    return 1;
}

void mox_file_data::set_animation_visible(int index, LONG visible) {
    anim_node* node = anim_list_at(animations, index);
    if (!node) return;
    node->shown = visible;
    RECT rect;
    anim_node_rect(node, &rect);
    mark_dirty_rect(&rect, false);
}

int mox_file_data::add_animation(const anim_node* node) {
    if (!node) return -1;
    const int before = anim_list_count(animations);
    animations = anim_list_append_clone(node, animations);
    if (anim_list_count(animations) == before) return -1; // no memory for the copy
    set_animation_visible(before, 1);
    if (doc_running()) {
        if (owner) owner->modified = 1;
        doc_notify(NOTIFY_ANIMATIONS);
    }
    return before;
}

void mox_file_data::remove_animation(int index) {
    if (!animations) return;
    animations = anim_list_remove_at(index, animations);
    mark_dirty_rect(nullptr, false);
    if (doc_running()) {
        if (owner) owner->modified = 1;
        doc_notify(NOTIFY_ANIMATIONS);
    }
}

int mox_file_data::replace_animation(int index, const anim_node* node) {
    if (!animations || !node) return 0;
    animations = anim_list_replace_at(index, animations, node);
    mark_dirty_rect(nullptr, false);
    if (doc_running()) {
        if (owner) owner->modified = 1;
        doc_notify(NOTIFY_ANIMATIONS);
    }
    return 1;
}

int mox_file_data::tick_animations(RECT* out) {
    if (out) *out = RECT{0, 0, 0, 0};
    if (!owner || !has_layers() || !animations) return 0;
    if (++animation_ticks_ < ticks_per_step) return 0;
    animation_ticks_ = 0;
    RECT changed;
    if (!anim_list_tick(&changed, animations)) return 0;
    mark_dirty_rect(&changed, false);
    if (out) *out = changed;
    return 1;
}

int read_animation_list(FILE* file, anim_node** list, bool build_shapes) {
    int32_t n;
    if (!file || !list || !io_read_le32s(file, &n)) return 0;
    anim_node* last = *list;
    while (last && last->next) last = last->next;
    for (int32_t i = 0; i < n; i++) {
        anim_node* node = anim_read_pam(file);
        if (!node) return 0; // a broken record ends the section; what was read stays
        if (build_shapes) anim_build_shapes(node);
        (last ? last->next : *list) = node;
        last = node;
    }
    return 1;
}

int mox_file_data::read_animations(FILE* file) {
    animations = anim_list_free(animations);
    return read_animation_list(file, &animations, true);
}

int mox_file_data::write_animations(FILE* file) const {
    if (!file) return 0;
    // Only records the reader can take back are written, and the count says exactly how many.
    int32_t n = 0;
    for (const anim_node* node = animations; node; node = node->next)
        if (node->frame_count > 0 && node->images && node->masks) n++;
    if (!io_write_le32(file, static_cast<uint32_t>(n))) return 0;
    for (const anim_node* node = animations; node; node = node->next)
        if (node->frame_count > 0 && node->images && node->masks && !anim_write_pam(file, node)) return 0;
    return 1;
}

// ---- the attached sound ---------------------------------------------------------------------

void mox_file_data::set_sound_path() { doc_build_path(sound_path, sound_file_code); }

bool mox_file_data::sound_file_exists() const { return sound_path[0] && file_exists(sound_path); }

void mox_file_data::detach_sound() {
    has_sound = 0;
    if (g_document_shell.play_sound) g_document_shell.play_sound(nullptr);
    set_sound_path();
    if (sound_path[0] && file_exists(sound_path)) {
        SetFileAttributesA(sound_path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(sound_path);
    }
    if (doc_running()) {
        if (owner) owner->modified = 1;
        doc_notify(NOTIFY_DOC_INFO);
    }
}

int mox_file_data::attach_sound(LONG sound, const char* wav_path) {
    if (sound) {
        // The copy replaces the temporary file only once it is whole. A copy that fails (a full
        // disk, nothing to copy) leaves the document's sound as it was, unmodified.
        if (!wav_path || !wav_path[0] || !copy_file_over(wav_path, sound_path)) return 0;
        has_sound = 1;
    } else {
        delete_file_if_exists(sound_path);
        has_sound = 0;
    }
    if (doc_running()) {
        if (owner) owner->modified = 1;
        doc_notify(NOTIFY_DOC_INFO);
    }
    return 1;
}

int mox_file_data::export_sound(const char* path) const {
    // Without a sound nothing is written and nothing at the target is deleted.
    if (!path || !path[0] || !has_sound || !sound_file_exists()) return 0;
    return copy_file_over(sound_path, path) ? 1 : 0;
}

void mox_file_data::play_sound() const {
    if (has_sound && sound_file_exists() && g_document_shell.play_sound) g_document_shell.play_sound(sound_path);
}

int mox_file_data::write_sound(FILE* file) const {
    if (!file) return 0;
    const bool with_sound = has_sound && sound_file_exists() && file_is_nonempty(sound_path);
    if (!io_write_le32(file, with_sound ? 1 : 0)) return 0;
    if (!with_sound) return 1;
    // The sound was there a moment ago: failing to pack it now (no memory, a read error) fails
    // the save rather than dropping the sound from the file.
    return append_packed_file(file, sound_path) && !std::ferror(file) ? 1 : 0;
}

int mox_file_data::read_sound(FILE* file) {
    detach_sound();
    uint32_t flag;
    if (!file || !io_read_le32(file, &flag)) return 0;
    if (flag == 0) return 1;
    if (!extract_packed_file(file, sound_path)) return 0;
    has_sound = 1;
    return 1;
}

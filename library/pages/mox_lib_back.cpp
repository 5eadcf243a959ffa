// The background library: patterns, pictures and the user's own pictures applied to the
// current layer.
#include "library/pages/mox_lib_back.h"

#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/g_common_index.h"
#include "framework/system/app_system.h"
#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "library/pages/lib_scans.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_page.h"
#include "platform/system/win_file.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <cstdio>
#include <new>

namespace {

// A picture file of the library read as a 24-bit picture, or null.
dib* load_item(const char* short_name) {
    const char* path = resource_path(short_name, 0);
    // A missing file gives null without reaching the loader. The caller frees the picture.
    return file_exists(path) ? dib_load_file(path) : nullptr;
}

// A new picture of the document's size with the source stretched over it bilinearly.
dib* stretch_to(const dib* source, LONG width, LONG height, bool is_24bit) {
    dib* out = dib_create(width, height, is_24bit, 0);
    // The proportions are not kept: a 400 by 300 picture on a 1000 by 1000 document grows 2.5
    // times in width and 3.3 times in height.
    if (out && !dib_copy_scaled(out, source, true)) {
        dib_free(out);
        return nullptr;
    }
    return out;
}

// Stretches a picture over the whole current layer at the current opacity (through the alpha
// when given), as one undo step.
int paste_stretched(mox_file* doc, const dib* picture, const dib* alpha_source) {
    const LONG w = doc->width(), h = doc->height();
    // Both scaled copies are made before anything is changed, so a failure here leaves the layer
    // untouched and adds no undo step.
    dib* scaled = stretch_to(picture, w, h, true);
    if (!scaled) return 0;
    dib* alpha = nullptr;
    if (alpha_source) {
        alpha = stretch_to(alpha_source, w, h, false);
        if (!alpha) {
            dib_free(scaled);
            return 0;
        }
    }
    // The layer has to be saved before the paste below overwrites its pixels.
    doc->push_undo(UNDO_CURRENT_LAYER);
    // Both ways use the current opacity and the document's selection; the alpha only adds a mask
    // of the same size as the scaled picture.
    if (alpha)
        layer_bitmap_paste_dib_masked(doc->current_layer_bitmap(), 0, 0, scaled, 0, 0, alpha, 0, 0, w, h,
                                      g_params.opacity, doc->selection());
    else
        layer_bitmap_paste_dib(doc->current_layer_bitmap(), 0, 0, scaled, g_params.opacity, w, h, doc->selection());
    doc->mark_current_layer_dirty(true);
    dib_free(scaled);
    dib_free(alpha);
    invalidate_document();
    return 1;
}

} // namespace

mox_enum_class* mox_lib_back::create_panel(int item) {
    if (!activated || item < 0 || item >= LIB_ITEMS) return nullptr;
    // Item 0 pastes patterns at their own size, items 1 to 10 stretch pictures through an optional
    // alpha, and item 11 stretches the user's pictures without one.
    if (item == 0) return new (std::nothrow) mox_lib_back_enum0(item, this);
    if (item == LIB_OWN_ITEM) return new (std::nothrow) mox_lib_back_enum2(item, this);
    return new (std::nothrow) mox_lib_back_enum1(item, this);
}

// The entry is applied as soon as it is released, with no placement step on the canvas as the
// animation pages have.
void mox_lib_back_page::item_released() { apply_item(pressed_item); }

dib* mox_lib_back_page::load_entry(int entry, const char* pattern, mox_file** doc, int* number) const {
    *doc = tool_document();
    *number = file_number(entry);
    // A picture is returned only when a document exists and the number is valid, so callers that
    // got one can use doc and number without testing them.
    if (!*doc || *number < 0) return nullptr;
    char name[96];
    item_name(*number, pattern, name, sizeof name);
    return load_item(name);
}

int mox_lib_back_page::paste_picture(int entry, bool with_alpha) const {
    mox_file* doc = nullptr;
    int number = -1;
    dib* picture = load_entry(entry, "%03d.jpg", &doc, &number);
    if (!picture) return 0;
    dib* alpha = nullptr;
    if (with_alpha) {
        char name[96];
        // The alpha shares the picture's number: entry file 007.jpg goes with 007a.bmp.
        item_name(number, "%03da.bmp", name, sizeof name);
        // The alpha is optional. When its file is missing or cannot be opened, alpha stays null
        // and the picture is pasted without a mask.
        const char* alpha_path = resource_path(name, 0);
        if (FILE* file = file_exists(alpha_path) ? crt_fopen(alpha_path, "rb") : nullptr)
            alpha = dib_read_bmp_close(file);
    }
    // paste_stretched frees only its own scaled copies; the two pictures loaded here are still
    // this method's to free.
    const int done = paste_stretched(doc, picture, alpha);
    dib_free(picture);
    dib_free(alpha);
    return done;
}

int mox_lib_back_enum0::apply_item(int entry) {
    mox_file* doc = nullptr;
    int number = -1;
    dib* pattern = load_entry(entry, "%03d.bmp", &doc, &number);
    if (!pattern) return 0;
    const LONG w = dib_width(pattern), h = dib_height(pattern);
    // Comes after the pattern has loaded, so a missing file adds no undo step.
    doc->push_undo(UNDO_CURRENT_LAYER);
    // Centres the pattern unscaled. A 200 wide pattern in an 800 wide document starts at x 300; a
    // 1000 wide one starts at -100, so its middle part is what falls on the document. The current
    // opacity is not passed on here, unlike in paste_stretched.
    layer_bitmap_paste_dib_opaque(doc->current_layer_bitmap(), (doc->width() - w) / 2, (doc->height() - h) / 2, pattern,
                                  w, h, doc->selection());
    doc->mark_current_layer_dirty(true);
    dib_free(pattern);
    invalidate_document();
    return 1;
}

int mox_lib_back_enum1::apply_item(int entry) { return paste_picture(entry, true); }

// No alpha file is looked for, so an own picture covers the whole layer or selection evenly at the
// current opacity.
int mox_lib_back_enum2::apply_item(int entry) { return paste_picture(entry, false); }

int mox_lib_back_enum2::add_item(HWND owner) { return add_own_picture(owner, false); }

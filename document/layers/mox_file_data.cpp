// The layer stack: accessors, layer operations, default names, the dirty rectangle and the
// canvas size.
#include "document/layers/mox_file_data.h"

#include "document/document_shell.h"
#include "document/layers/compose_rows.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "document/view/dib_preview.h"
#include "framework/system/app_system.h"
#include "image/dib_geometry.h"
#include "library_formats/anim_node.h"
#include "platform/text_format.h"
#include "platform/utf8_text.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <strings.h>

namespace {

// Default names are recognised up to this number when a document's names are renumbered.
constexpr int highest_recognised_number = 99;

} // namespace

mox_file_data::mox_file_data() { set_sound_path(); }

// reset(0, 0) frees the layers and animations and detaches the sound. With a zero size it neither
// builds a checkerboard nor binds the view, so the board freed here stays gone.
mox_file_data::~mox_file_data() {
    dib_free(checkerboard);
    checkerboard = nullptr;
    reset(0, 0);
}

// ---- accessors ------------------------------------------------------------------------------

LONG mox_file_data::current_index() const { return count > 0 ? current : -1; }

// The bound is count, not the list itself, so count has to change together with an insertion or
// removal, or the last layer cannot be reached. Index -1 gives null, which the accessors and
// setters below turn into a neutral answer or no action.
layer_record* mox_file_data::layer_at(int index) const {
    return index >= 0 && index < count ? layer_list_at(layers, index) : nullptr;
}

layer_record* mox_file_data::current_layer() const { return layer_at(current); }

layer_bitmap* mox_file_data::layer_bitmap(int index) const {
    layer_record* r = layer_at(index);
    return r ? r->bitmap : nullptr;
}

layer_bitmap* mox_file_data::current_layer_bitmap() const { return layer_bitmap(current); }

dib* mox_file_data::layer_thumbnail(int index) const {
    ::layer_bitmap* b = layer_bitmap(index);
    return b ? b->thumbnail : nullptr;
}

LONG mox_file_data::layer_visible(int index) const {
    layer_record* r = layer_at(index);
    return r ? r->visible : 0;
}

float mox_file_data::layer_opacity(int index) const {
    layer_record* r = layer_at(index);
    return r ? r->opacity : 1.0f;
}

const char* mox_file_data::layer_name(int index) const {
    layer_record* r = layer_at(index);
    return r ? r->name : nullptr;
}

dib* mox_file_data::layer_panel_image(int index) const {
    layer_record* r = layer_at(index);
    return r ? r->panel_image : nullptr;
}

bool mox_file_data::has_layers() const { return layers != nullptr && count > 0; }

// Index 0 is excluded here and in the tests below, so the bottom layer can be neither deleted,
// merged away, cloned nor moved. compose_dirty leans on this: it looks just at the visibility and
// opacity of the first record before leaving out the checkerboard.
bool mox_file_data::can_delete_or_merge() const { return count > 1 && current > 0; }

bool mox_file_data::can_clone() const { return count > 1 && current > 0 && count < DOCUMENT_MAX_LAYERS; }

// Moving up needs a layer above, and moving down stops at index 1 because index 0 stays the
// bottom. With three layers, index 1 can go up and index 2 can go down.
bool mox_file_data::can_move_up() const { return count > 2 && current > 0 && current < count - 1; }

bool mox_file_data::can_move_down() const { return count > 2 && current > 1; }

// ---- announcements --------------------------------------------------------------------------

void mox_file_data::set_modified() {
    if (!doc_running()) return;
    if (owner) owner->modified = 1;
    doc_notify(NOTIFY_LAYER_PIXELS);
}

void mox_file_data::announce_layers() {
    // Index -1 matches no layer, so the whole canvas becomes dirty. This comes ahead of the
    // running check, so the area is recorded even when no notification goes out.
    mark_dirty_layer(-1, false);
    if (!doc_running()) return;
    if (owner) owner->modified = 1;
    doc_notify(NOTIFY_LAYERS);
    doc_notify(NOTIFY_LAYER_PIXELS);
}

void mox_file_data::announce_document() {
    for (DWORD key : {NOTIFY_DOC_INFO, NOTIFY_VIEW, NOTIFY_UNDO, NOTIFY_HISTORY, NOTIFY_DOCUMENT, NOTIFY_LAYERS,
                      NOTIFY_LAYER_PIXELS})
        doc_notify(key);
}

// ---- setters and layer operations ----------------------------------------------------------

void mox_file_data::set_layer_visible(int index, LONG visible) {
    layer_record* r = layer_at(index);
    if (!r) return;
    r->visible = visible;
    mark_dirty_layer(index, true);
}

void mox_file_data::set_layer_opacity(int index, float opacity) {
    layer_record* r = layer_at(index);
    if (!r) return;
    r->opacity = opacity;
    mark_dirty_layer(index, true);
}

void mox_file_data::set_layer_name(int index, const char* name) { layer_record_set_name(layer_at(index), name); }

// Keeps a clone, so the caller still owns the picture passed in; null clears the cached one.
void mox_file_data::set_layer_panel_image(int index, const dib* picture) {
    layer_record* r = layer_at(index);
    if (!r) return;
    dib_free(r->panel_image);
    r->panel_image = picture ? dib_clone(picture) : nullptr;
}

// Takes ownership of the bitmap: it ends up in the record or is freed when the record cannot be
// made, so callers must not free it after a null result. Without a bitmap it makes one at canvas
// size, plain for the first layer and with alpha for later ones. The first layer ignores the
// visibility and opacity passed in and is shown opaque.
layer_record* mox_file_data::wrap_layer(::layer_bitmap* bitmap, LONG visible, float opacity) {
    const bool first = count == 0;
    if (!bitmap)
        bitmap = first ? layer_bitmap_create(width, height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                       : layer_bitmap_create_alpha(width, height, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    if (!bitmap) return nullptr;
    layer_record* record = layer_record_create(bitmap, first ? 1 : visible, first ? 1.0f : opacity);
    if (!record) layer_bitmap_free(bitmap);
    return record;
}

int mox_file_data::add_layer(bool at_end) {
    layer_record* record = wrap_layer(nullptr, 1, 1.0f);
    if (!record) return 0;
    if (count == 0 || at_end) {
        layers = layer_list_insert(-1, layers, record);
        current = count == 0 ? 0 : count;
    } else {
        layers = layer_list_insert(current + 1, layers, record);
        current = current + 1;
    }
    count++;
    name_default_layers();
    announce_layers();
    return 1;
}

int mox_file_data::delete_current_layer() {
    if (!can_delete_or_merge()) return 0;
    layers = layer_list_remove(current, layers);
    count--;
    // The selection drops to the layer below the deleted one. count is already reduced, so the
    // upper clamp uses the new length: deleting index 2 of four layers selects index 1 of three.
    current = current - 1 < 0 ? 0 : current - 1 > count - 1 ? count - 1 : current - 1;
    announce_layers();
    return 1;
}

int mox_file_data::clone_layer() {
    if (!can_clone()) return 0;
    layer_record* source = current_layer();
    ::layer_bitmap* copy = layer_bitmap_clone(source->bitmap);
    if (!copy) return 0;
    // wrap_layer frees the copy on failure. The name is not carried over, so name_default_layers
    // gives the clone a default name of its own.
    layer_record* record = wrap_layer(copy, source->visible, source->opacity);
    if (!record) return 0;
    layers = layer_list_insert(current + 1, layers, record);
    current++;
    count++;
    name_default_layers();
    announce_layers();
    return 1;
}

int mox_file_data::clear_current_layer() {
    ::layer_bitmap* bitmap = current_layer_bitmap();
    if (!bitmap) return 0;
    // Marked before clearing, so that the painted box is taken from the pixels about to vanish.
    mark_dirty_layer(current, true);
    return layer_bitmap_clear(bitmap, 255, 255, 255);
}

int mox_file_data::move_layer_up() {
    if (!can_move_up()) return 0;
    // Exchanges the contents instead of relinking, so the head and the links stay as they are.
    // current then has to move along to keep the same layer selected.
    layer_record_swap(layer_at(current), layer_at(current + 1));
    current++;
    announce_layers();
    return 1;
}

int mox_file_data::move_layer_down() {
    if (!can_move_down()) return 0;
    layer_record_swap(layer_at(current), layer_at(current - 1));
    current--;
    announce_layers();
    return 1;
}

// ---- default names --------------------------------------------------------------------------

void mox_file_data::read_name_templates() {
    doc_config_text(sizeof layer_name_fix, layer_name_fix, "file", "layername_fix");
    doc_config_text(sizeof layer_name_float, layer_name_float, "file", "layername_float");
}

void mox_file_data::default_layer_name(int number, char* out) const {
    if (!out) return;
    char text[MOX_NAME_TEMPLATE_SIZE] = {};
    if (number == 0) {
        utf8_copy_bounded(text, layer_name_fix, sizeof text);
    } else {
        // The template is a language text: only its one integer is filled in; a result that
        // does not fit leaves the name empty.
        char formatted[1024];
        const size_t n = text_format(formatted, sizeof formatted, layer_name_float, {number});
        if (n < sizeof text) std::memcpy(text, formatted, n + 1);
    }
    utf8_copy_bounded(out, text, LAYER_NAME_SIZE);
}

// Works in two passes: the first finds the number after the highest default name in use, the
// second hands out numbers from there to the unnamed layers, bottom first. Gaps are not refilled:
// with 1 and 4 taken, a new layer gets 5. Names that match no default leave the numbering alone.
void mox_file_data::name_default_layers() {
    int next = 0;
    char candidate[LAYER_NAME_SIZE];
    for (layer_record* r = layers; r; r = r->next) {
        if (!r->name[0]) continue;
        for (int n = 0; n <= highest_recognised_number; n++) {
            // A name is recognised by formatting the candidates 0 to 99 and comparing, so the
            // template need not be parsed backwards. A name numbered 120 does not count.
            default_layer_name(n, candidate);
            if (equals_nocase(candidate, r->name) && next < n + 1) next = n + 1;
        }
    }
    int index = 0;
    for (layer_record* r = layers; r; r = r->next, index++) {
        if (r->name[0]) continue;
        // Number 0 means the fixed name and is kept for index 0. Three unnamed layers get 0, 1 and
        // 2; when the bottom layer has a custom name, the one above it starts at 1.
        if (index != 0 && next == 0) next = 1;
        default_layer_name(next, r->name);
        next++;
    }
}

// Position decides: the layer at index i must carry default name i. Two default names in swapped
// order therefore give false, and an empty list gives true.
bool mox_file_data::all_names_default() const {
    char candidate[LAYER_NAME_SIZE];
    int index = 0;
    for (const layer_record* r = layers; r; r = r->next, index++) {
        default_layer_name(index, candidate);
        // Both empty counts as the same (no language texts).
        if (std::strlen(candidate) != std::strlen(r->name) || ::strcasecmp(candidate, r->name) != 0) return false;
    }
    return true;
}

// ---- dirty rectangle ------------------------------------------------------------------------

void mox_file_data::mark_dirty_layer(int index, bool modify) {
    if (!owner || !has_layers()) return;
    if (modify) set_modified();
    dirty = 1;
    RECT area{0, 0, width, height};
    // area starts as the whole canvas and is replaced when the index names a layer with a bitmap,
    // so -1 or an index out of range falls back to everything.
    if (const ::layer_bitmap* bitmap = layer_bitmap(index)) layer_bitmap_painted_box(bitmap, &area);
    rect_union_into(&dirty_rect, &area);
}

void mox_file_data::mark_dirty_rect(const RECT* rect, bool modify) {
    if (!has_layers()) return;
    if (rect && rect_is_empty(rect)) return;
    // A null rectangle stands for the whole canvas. The area is clipped before the union: (-10,
    // -10, 20, 20) is added as (0, 0, 20, 20) on a canvas at least that large.
    RECT area = rect ? *rect : RECT{0, 0, width, height};
    RECT bounds{0, 0, width, height};
    if (modify) set_modified();
    if (!rect_intersect_into(&area, &bounds)) return;
    dirty = 1;
    rect_union_into(&dirty_rect, &area);
}

// ---- lifecycle and canvas size --------------------------------------------------------------

void mox_file_data::rebuild_checkerboard() {
    dib_free(checkerboard);
    checkerboard = width > 0 && height > 0 ? dib_checkerboard(width, height, CHECKERBOARD_CELL) : nullptr;
}

// A size of zero or less takes the shell's default, which is then capped like a given size. A
// limit of zero or less means no cap.
void mox_file_data::clamp_size(LONG* w, LONG* h) const {
    if (*w <= 0) *w = g_document_shell.default_width;
    if (*h <= 0) *h = g_document_shell.default_height;
    if (g_document_shell.max_width > 0 && *w >= g_document_shell.max_width) *w = g_document_shell.max_width;
    if (g_document_shell.max_height > 0 && *h >= g_document_shell.max_height) *h = g_document_shell.max_height;
}

void mox_file_data::reset(LONG w, LONG h) {
    read_name_templates();
    layer_list_free(layers);
    layers = nullptr;
    count = 0;
    current = -1;
    if (w != 0 && h != 0) {
        width = w;
        height = h;
        rebuild_checkerboard();
        bind_view();
    } else {
        width = 0;
        height = 0;
    }
    dirty_rect = RECT{0, 0, 0, 0};
    animations = anim_list_free(animations);
    detach_sound();
    layers_left_out = 0;
}

// Takes over the record, whose bitmap must measure w by h, because the compositor passes over
// layers of another size. The reset discards the old document, so callers build the new layer
// beforehand.
void mox_file_data::start_single_layer(LONG w, LONG h, layer_record* bottom) {
    reset(w, h);
    layers = layer_list_insert(-1, nullptr, bottom);
    count = 1;
    current = 0;
    name_default_layers();
    announce_layers();
    if (doc_running()) {
        // announce_layers has just set this flag, so clearing it has to come after; a fresh
        // document counts as unchanged.
        if (owner) owner->modified = 0;
        announce_document();
    }
    if (owner) owner->set_path(nullptr);
}

layer_record* mox_file_data::make_bottom_layer(LONG w, LONG h) {
    ::layer_bitmap* bitmap = layer_bitmap_create(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    layer_record* record = bitmap ? layer_record_create(bitmap, 1, 1.0f) : nullptr;
    if (!record) {
        layer_bitmap_free(bitmap);
        error_ = "not enough memory for a document of that size";
    }
    return record;
}

int mox_file_data::new_document(LONG w, LONG h) {
    error_ = "";
    clamp_size(&w, &h);
    // Checks the clamped size before the open document is touched, so a refusal here or lack of
    // memory below leaves it open.
    if (!dib_size_allowed(w, h, 24)) {
        error_ = "the size is out of range";
        return 0;
    }
    layer_record* bottom = make_bottom_layer(w, h);
    if (!bottom) return 0;
    start_single_layer(w, h, bottom);
    return 1;
}

int mox_file_data::resize(LONG w, LONG h) {
    if (!has_layers()) return 0;
    clamp_size(&w, &h);
    if (!dib_size_allowed(w, h, 24)) return 0;
    // An unchanged size skips the stretching but still drops the animations and rebinds the view.
    // A failed stretch returns before width and height change, so they keep agreeing with the
    // layers.
    if ((w != width || h != height) && !layer_list_resize(layers, w, h)) return 0;
    width = w;
    height = h;
    animations = anim_list_free(animations);
    rebuild_checkerboard();
    bind_view();
    if (doc_running()) {
        if (owner) owner->modified = 1;
        announce_document();
    }
    return 1;
}

int mox_file_data::crop(LONG x, LONG y, LONG w, LONG h) {
    if (!has_layers()) return 0;
    clamp_size(&w, &h);
    if (!dib_size_allowed(w, h, 24)) return 0;
    if ((w != width || h != height) && !layer_list_crop(layers, x, y, w, h)) return 0;
    width = w;
    height = h;
    animations = anim_list_free(animations);
    rebuild_checkerboard();
    bind_view();
    if (doc_running()) {
        if (owner) owner->modified = 1;
        announce_document();
    }
    return 1;
}

// Adopts the step's list without copying it and does not free the one it replaces, so the caller
// has to account for that one. A step without layers keeps the present list.
void mox_file_data::apply_state(const undo_step* state) {
    if (!state) return;
    if (state->layers) layers = state->layers;
    if (state->width > 0) width = state->width;
    if (state->height != 0) height = state->height;
    // The count and current index follow the list itself, so that a step taken on another
    // number of layers can never point past it.
    count = layer_list_length(layers);
    // Bounds the stored index by the list now in place: a stored 5 with three layers becomes 2.
    current = state->current < 0 ? 0 : state->current >= count ? count - 1 : state->current;
    if (checkerboard && (dib_width(checkerboard) != width || dib_height(checkerboard) != height))
        rebuild_checkerboard();
    if (owner && owner->view && (owner->view->width != width || owner->view->height != height)) bind_view();
}

void mox_file_data::bind_view() {
    if (!owner || !owner->view) return;
    owner->view->set_document(width, height);
    // The new composite is black: everything is composed again at the next repaint.
    if (has_layers()) mark_dirty_layer(-1, false);
}

int mox_file_data::load_image(const dib* picture) {
    if (!dib_is_24bit(picture)) return 0;
    const LONG pw = dib_width(picture), ph = dib_height(picture);
    LONG w = pw, h = ph;
    clamp_size(&w, &h);
    if (!dib_size_allowed(w, h, 24)) return 0;
    // The picture's layer is made aside: the open document goes only once it exists.
    layer_record* record = make_bottom_layer(w, h);
    if (!record) return 0;
    ::layer_bitmap* bottom = record->bitmap;
    if (w == pw && h == ph) {
        dib_copy_into(picture, bottom->image);
    } else {
        // The smaller ratio is used so that the whole picture fits, centred on the layer. An
        // 800x300 picture under limits of 400x300 gives ratios 0.5 and 1, so it is drawn 400x150
        // with 75 rows free above and below.
        const float sx = static_cast<float>(w) / static_cast<float>(pw);
        const float sy = static_cast<float>(h) / static_cast<float>(ph);
        const float s = sy > sx ? sx : sy;
        const LONG fit_w = static_cast<LONG>(static_cast<float>(pw) * s);
        const LONG fit_h = static_cast<LONG>(static_cast<float>(ph) * s);
        dib_blit(bottom->image, (w - fit_w) / 2, (h - fit_h) / 2, fit_w, fit_h, picture, 0, 0, pw, ph, true);
    }
    // The image plane was written directly, so the thumbnail has to be brought up to date before
    // the layer is announced.
    layer_bitmap_update_thumbnail(bottom);
    start_single_layer(w, h, record);
    mark_dirty_layer(-1, false);
    return 1;
}

// ---- merging and composition ----------------------------------------------------------------

int mox_file_data::merge_down() {
    if (!can_delete_or_merge()) return 0;
    layer_record* top = current_layer();
    layer_record* below = layer_at(current - 1);
    // The layer below changes while the step of the change shares it: undo follows it.
    if (owner) owner->follow_layer(below->bitmap);
    // Blends at the upper layer's opacity. The lower record keeps its own visibility, opacity and
    // name, and the upper one is freed by the removal that follows.
    layer_bitmap_merge(below->bitmap, top->bitmap, 0, 0, top->opacity, nullptr);
    layers = layer_list_remove(current, layers);
    count--;
    current = current - 1 < 0 ? 0 : current - 1;
    announce_layers();
    return 1;
}

namespace {

// Rows of the destination composed by all layers at a time: a band of a 1920-pixel frame stays
// within the second-level cache while twenty layers pass over it.
constexpr LONG compose_band_rows = 16;
constexpr float compose_full_tolerance = 0.01f;

// One visible layer as the composition walks it: its planes, its painted box within the area and,
// with alpha, the weight of each alpha byte at the layer's opacity (the same weights and blend as
// the layer's own composition).
// The rows of a picture by address, worked out once rather than for every row: pixel (x, y)
// lies at first + x * bytes - y * stride (the rows are stored bottom-up).
struct picture_rows {
    BYTE* first = nullptr;
    ptrdiff_t stride = 0, bytes = 0;
    picture_rows() = default;
    explicit picture_rows(dib* d)
        : first(dib_pixel_ptr(d, 0, 0)), stride(ptrdiff_t(dib_row_stride(d))), bytes(dib_bytes_per_pixel(d)) {}
    // In a 24-bit picture with a stride of 300, pixel (2, 3) lies at first - 900 + 6. The stride
    // is held signed so that the step back is a signed product.
    BYTE* at(LONG x, LONG y) const { return first - stride * y + bytes * x; }
};

struct compose_source {
    const layer_bitmap* bitmap;
    float opacity;
    RECT box;
    bool masked;
    compose_weights weights;
    picture_rows image, alpha;
};

} // namespace

void mox_file_data::compose_dirty(dib* destination) {
    if (!dirty) return;
    if (has_layers() && dib_width(destination) == width && dib_height(destination) == height) {
        RECT area = dirty_rect;
        RECT bounds{0, 0, width, height};
        if (rect_intersect_into(&area, &bounds)) {
            const layer_record* bottom = layers;
            // An opaque bottom layer covers the area by itself. When it is hidden or translucent
            // the checkerboard goes down first and replaces the previous composite, over which the
            // layers would otherwise blend again.
            const bool opaque_bottom = bottom->visible && float_near(bottom->opacity, 1.0f, 0.01f);
            if (!opaque_bottom) {
                if (!checkerboard || dib_width(checkerboard) != width || dib_height(checkerboard) != height)
                    rebuild_checkerboard();
                dib_blit_unscaled(destination, area.left, area.top, checkerboard, area.left, area.top,
                                  area.right - area.left, area.bottom - area.top);
            }
            compose_sources(area, destination);
        }
    }
    dirty = 0;
    dirty_rect = RECT{0, 0, 0, 0};
}

void mox_file_data::compose_sources(const RECT& area, dib* destination) const {
    // The layers that show, with what each needs, worked out once for the whole area.
    compose_source sources[DOCUMENT_MAX_LAYERS + 1];
    int n = 0;
    // A slot counts once n advances at the end of the loop; a continue leaves it to be overwritten
    // by the next layer. The array bounds the walk, so at most 21 layers are gathered.
    for (const layer_record* r = layers; r && n < DOCUMENT_MAX_LAYERS + 1; r = r->next) {
        const ::layer_bitmap* b = r->bitmap;
        // Planes and destination are addressed with the same x and y, so a layer that differs from
        // the canvas in size is passed over.
        if (!r->visible || !b || !b->image || b->width != width || b->height != height) continue;
        compose_source& c = sources[n];
        c.bitmap = b;
        c.opacity = r->opacity;
        layer_bitmap_painted_box(b, &c.box);
        if (!rect_intersect_into(&c.box, &area)) continue;
        c.masked = b->kind == LAYER_KIND_ALPHA && b->alpha;
        if (c.masked) {
            if (std::fabs(c.opacity) <= compose_full_tolerance) continue;
            compose_weights_for(&c.weights, c.opacity);
            c.image = picture_rows(b->image);
            c.alpha = picture_rows(b->alpha);
        }
        n++;
    }
    const picture_rows target(destination);
    // Band by band, every layer passes over the same few rows of the destination, which stay in
    // the cache, instead of each layer streaming the whole frame through it. The pictures are
    // stored bottom-up, so bands and their rows go from the bottom up: every plane is then read
    // forward through memory. While a row blends, the same row of the next layer is fetched.
    for (LONG bottom = area.bottom; bottom > area.top; bottom -= compose_band_rows) {
        const LONG top = std::max<LONG>(area.top, bottom - compose_band_rows);
        // Within a band the layers must go from the bottom of the stack upwards, because each
        // blends over what the earlier ones left.
        for (int i = 0; i < n; i++) {
            const compose_source& c = sources[i];
            const LONG y0 = std::max(top, c.box.top), y1 = std::min(bottom, c.box.bottom);
            if (y0 >= y1) continue;
            if (!c.masked) {
                const RECT band{c.box.left, y0, c.box.right, y1};
                layer_bitmap_composite_onto(&band, c.bitmap, destination, c.opacity);
                continue;
            }
            const LONG x = c.box.left, count = c.box.right - c.box.left;
            // The plane addresses are filled in for masked layers alone, so nothing is fetched
            // ahead for an unmasked one, nor for rows outside the next layer's box.
            const compose_source* next = i + 1 < n && sources[i + 1].masked ? &sources[i + 1] : nullptr;
            for (LONG y = y1 - 1; y >= y0; y--) {
                const bool ahead = next && y >= next->box.top && y < next->box.bottom;
                compose_row_masked(target.at(x, y), c.image.at(x, y), c.alpha.at(x, y), count, &c.weights,
                                   compose_loops::best, ahead ? next->image.at(x, y) : nullptr,
                                   ahead ? next->alpha.at(x, y) : nullptr);
            }
        }
    }
}

::layer_bitmap* flatten_begin(LONG w, LONG h, bool with_alpha) {
    // The thumbnail size is 0 because the work bitmap just carries the planes that flatten_finish
    // hands out.
    return with_alpha ? layer_bitmap_create_alpha(w, h, 0, 0) : layer_bitmap_create(w, h, 0, 0);
}

void flatten_animations(::layer_bitmap* work, const anim_node* animations) {
    for (const anim_node* a = animations; work && a; a = a->next) {
        // current_frame indexes both arrays below, so a hidden animation, a missing array or a
        // frame out of range is passed over.
        if (!a->shown || !a->images || !a->masks || a->current_frame < 0 || a->current_frame >= a->frame_count)
            continue;
        const dib* image = a->images[a->current_frame];
        const dib* mask = a->masks[a->current_frame];
        if (image && mask)
            layer_bitmap_paste_dib_masked(work, a->x, a->y, image, 0, 0, mask, 0, 0, a->width, a->height, 1.0f, nullptr);
    }
}

dib* flatten_finish(::layer_bitmap* work, dib** out_alpha) {
    if (out_alpha) *out_alpha = nullptr;
    if (!work) return nullptr;
    // The work bitmap's planes become the result.
    dib* result = work->image;
    // Detached before the free below, which would otherwise take the picture along; the caller
    // owns it from here. When no out_alpha is given, an alpha plane stays with the work bitmap.
    work->image = nullptr;
    if (out_alpha) {
        *out_alpha = work->alpha;
        work->alpha = nullptr;
    }
    layer_bitmap_free(work);
    return result;
}

dib* flatten_layers(const layer_record* list, LONG w, LONG h, const anim_node* animations, dib** out_alpha) {
    if (out_alpha) *out_alpha = nullptr;
    if (!list) return nullptr;
    ::layer_bitmap* work = flatten_begin(w, h, out_alpha != nullptr);
    if (!work) return nullptr;
    // The visible layers, bottom first, merged band by band a group at a time.
    constexpr int group = 32;
    layer_merge_source visible[group];
    int n = 0;
    for (const layer_record* r = list; r; r = r->next) {
        if (r->visible) visible[n++] = layer_merge_source{r->bitmap, r->opacity};
        // Merges when the group is full or the list ends, even if the last layer is hidden. 40
        // visible layers go as 32 and then 8, the second group over the result of the first.
        if (n == group || (!r->next && n > 0)) {
            layer_bitmap_merge_all(work, visible, n, w, h);
            n = 0;
        }
    }
    flatten_animations(work, animations);
    return flatten_finish(work, out_alpha);
}

// Gives new pictures that the caller must free, with the animations included when the owner shows
// them. Unlike compose_dirty it lays no checkerboard underneath and leaves the dirty state alone.
dib* mox_file_data::flatten(dib** out_alpha) const {
    if (out_alpha) *out_alpha = nullptr;
    if (!owner || !has_layers()) return nullptr;
    return flatten_layers(layers, width, height, owner->show_animations ? animations : nullptr, out_alpha);
}

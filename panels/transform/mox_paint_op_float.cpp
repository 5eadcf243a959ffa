/*
 * Lifts the selection, or the layer's content when nothing is selected, into a floating copy that
 * handles on the canvas move and transform. build prepares it through lift; then a press captures
 * a handle, moves update the preview, and the release calls act. render puts the copy on the
 * working layer at the place region gives and lays the handles out around it. The float ends by
 * commit, by cancel or from outside, and each sets committed, after which the pointer and key
 * handlers do nothing. teardown cancels a float that has not ended and frees what lift made.
 */
#include "panels/transform/mox_paint_op_float.h"

#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "document/view/view_drawing.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <algorithm>
#include <new>

namespace {

constexpr const char* handle_mask = "Rpaint\\op\\opa.bmp";
constexpr int handle_frames = 3;
constexpr int frame_pressed = 1;


RECT rect_of(const rgn* r) { return r ? RECT{r->x, r->y, r->x + r->width, r->y + r->height} : RECT{0, 0, 0, 0}; }

COLORREF background_colour() { return g_params.back_colour.colour; }

} // namespace

mox_paint_op_float::~mox_paint_op_float() { teardown(); }

// ---- life cycle ----------------------------------------------------------------------------

int mox_paint_op_float::build(app_win_body*) {
    // Frees what an earlier build left, so the page can be built again.
    teardown();
    if (lift()) return 1;
    // Nothing of the document has changed: free what the attempt made.
    teardown();
    return 0;
}

// Makes the handles, regions and bitmaps first and touches the document last. An early return
// leaves its partial work in the members, and build's teardown frees it.
int mox_paint_op_float::lift() {
    mox_file* doc = tool_document();
    if (!doc) return 0;
    int rows_count = 0;
    const handle_row* rows = handle_rows(&rows_count);
    if (!rows || rows_count < 1 || rows_count > most_handles) return 0;
    for (int k = 0; k < rows_count; ++k) {
        char name[64];
        text_format(name, sizeof name, "Rpaint\\op\\op%d.jpg", {rows[k].image});
        handles[k] = new (std::nothrow) app_common_button_simple(nullptr);
        if (!handles[k] || !handles[k]->load(name, handle_mask, 0, 0, 0, handle_frames)) return 0;
        handle_images[k] = rows[k].image;
    }
    // Set only when every handle has loaded. teardown does not depend on it: it walks the whole
    // array, so handles from a failed attempt are freed too.
    handle_count = rows_count;

    if (const rgn* selection = doc->selection()) {
        lifted_region = rgn_copy(selection);
        had_selection = 1;
    } else {
        lifted_region = doc->layer_content_region(true);
        had_selection = 0;
    }
    // There are two copies because they part ways: region follows the edits, while lifted_region
    // keeps the original shape for cancel to give back.
    region = rgn_copy(lifted_region);
    if (!lifted_region || !region) return 0;

    const RECT b = rect_of(region);
    // At least one pixel each way, so an empty region does not ask for a bitmap of size zero.
    const LONG w = std::max<LONG>(b.right - b.left, 1), h = std::max<LONG>(b.bottom - b.top, 1);
    const layer_bitmap* layer = doc->current_layer_bitmap();
    if (!layer) return 0;
    image = dib_create(w, h, true, background_colour());
    if (!image) return 0;
    dib_blit_unscaled(image, 0, 0, layer->image, b.left, b.top, w, h);
    // A layer without alpha leaves alpha null, and the copy is then handled without a mask.
    if (layer->alpha) {
        alpha = dib_create(w, h, false, 0);
        if (!alpha) return 0;
        dib_blit_unscaled(alpha, 0, 0, layer->alpha, b.left, b.top, w, h);
    }
    // rebuild replaces only the work copies, so image and alpha keep the pixels as they were
    // lifted.
    if (keeps_work_copies()) {
        work_image = dib_clone(image);
        work_alpha = alpha ? dib_clone(alpha) : nullptr;
        if (!work_image || (alpha && !work_alpha)) return 0;
    }

    // Everything is ready: from here on the document changes.
    if (!doc->can_add_working_layer() || !doc->push_undo(UNDO_ALL_LAYERS)) return 0;
    if (!doc->float_selection(background_colour())) return 0;
    // Must come before render, which returns at once while built is 0.
    built = 1;
    render(false);
    set_tool_mode(TOOL_MODE_LIBRARY_OP);
    if (g_core.running) {
        g_env.panels_visible = 0;
        if (g_core.win_manager) g_core.win_manager->set_all_visible(0);
    }
    return 1;
}

void mox_paint_op_float::teardown() {
    const bool was_built = built != 0;
    if (built && !committed) {
        // Leaving the page never leaves a floating copy behind.
        if (mox_file* doc = g_core.document) doc->cancel_float(had_selection ? lifted_region : nullptr);
    }
    for (app_common_button_simple*& h : handles) {
        delete h;
        h = nullptr;
    }
    dib_free(image);
    dib_free(alpha);
    dib_free(work_image);
    dib_free(work_alpha);
    image = alpha = work_image = work_alpha = nullptr;
    // Freed only now because cancel_float above may be given lifted_region.
    rgn_free(lifted_region);
    rgn_free(region);
    lifted_region = region = nullptr;
    // lift switches the tool mode and hides the panels only after setting built, so a failed
    // attempt has nothing to switch back.
    if (was_built) {
        if (g_core.running) {
            g_env.panels_visible = 1;
            if (g_core.win_manager) g_core.win_manager->set_all_visible(1);
        }
        set_tool_mode(TOOL_MODE_NORMAL);
    }
    built = committed = had_selection = 0;
    frame = RECT{0, 0, 0, 0};
    press = current = POINT{-1, -1};
    captured = -1;
    handle_count = 0;
    offset_x = offset_y = 0;
    angle = 0;
}

// ---- the floating copy -------------------------------------------------------------------

void mox_paint_op_float::render(bool after_change) {
    mox_file* doc = tool_document();
    // The next step clears the current layer, so the working layer must be open; otherwise the
    // document's own pixels would be erased.
    if (!built || !region || !doc || !doc->working_layer_open()) return;
    const RECT r = rect_of(region);
    doc->data->clear_current_layer();
    layer_bitmap* layer = doc->current_layer_bitmap();
    const dib* picture = shown_image();
    const dib* mask = shown_alpha();
    if (picture) {
        // The picture and the region's box may differ in size, so only the part common to both is
        // pasted.
        const LONG w = std::min<LONG>(r.right - r.left, dib_width(picture));
        const LONG h = std::min<LONG>(r.bottom - r.top, dib_height(picture));
        if (after_change || had_selection || mask) {
            if (mask)
                layer_bitmap_paste_dib_masked(layer, r.left, r.top, picture, 0, 0, mask, 0, 0, w, h, 1.0f, region);
            else
                layer_bitmap_paste_dib(layer, r.left, r.top, picture, 1.0f, w, h, region);
        } else {
            // The first rendering of a whole layer without a mask needs no clipping to the region.
            // After a change, or with a selection, the region is passed so that only its shape is
            // filled.
            layer_bitmap_paste_dib(layer, r.left, r.top, picture, 1.0f, w, h, nullptr);
        }
    }
    doc->data->mark_dirty_rect(&r, true);
    layout_handles();
}

// Handles are placed in screen coordinates around the region's box. For a frame of 100, 50, 300,
// 150 the centre is (200, 100), top_right is (300, 50) and left_centre is (100, 100).
void mox_paint_op_float::layout_handles() {
    mox_file* doc = tool_document();
    if (!doc || !region) return;
    RECT f = rect_of(region);
    doc->doc_rect_to_screen(&f);
    expand_handle_rect(&f, 1);
    frame = f;
    const LONG cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    int count = 0;
    const handle_row* rows = handle_rows(&count);
    for (int k = 0; k < handle_count && k < count; ++k) {
        POINT p{cx, cy};
        switch (rows[k].at) {
        case place::centre: break;
        case place::top_right: p = POINT{f.right, f.top}; break;
        case place::bottom_right: p = POINT{f.right, f.bottom}; break;
        case place::bottom_left: p = POINT{f.left, f.bottom}; break;
        case place::top_left: p = POINT{f.left, f.top}; break;
        case place::top_centre: p = POINT{cx, f.top}; break;
        case place::left_centre: p = POINT{f.left, cy}; break;
        case place::right_centre: p = POINT{f.right, cy}; break;
        }
        if (handles[k]) handles[k]->center_at(p.x, p.y);
    }
}

// The moved region is handed over only when there was a selection at the start; otherwise null is
// passed. A second call does nothing because committed is set.
void mox_paint_op_float::commit() {
    if (!built || committed) return;
    if (mox_file* doc = tool_document()) doc->commit_float(had_selection ? region : nullptr);
    request_close();
    committed = 1;
}

// Passes the shape as it was lifted, not the edited one. With close 0 the float ends but the page
// is not asked to close.
void mox_paint_op_float::cancel(bool close) {
    if (!built || committed) return;
    if (mox_file* doc = g_core.document) doc->cancel_float(had_selection ? lifted_region : nullptr);
    if (close) request_close();
    committed = 1;
}

// ---- the shared actions --------------------------------------------------------------------

POINT mox_paint_op_float::press_in_document() const {
    // Each conversion takes both coordinates, because on a turned view a document x depends on the
    // screen x and y together.
    mox_file* doc = tool_document();
    return doc ? POINT{doc->area_to_doc_x(press.x, press.y), doc->area_to_doc_y(press.x, press.y)} : POINT{0, 0};
}

POINT mox_paint_op_float::current_in_document() const {
    mox_file* doc = tool_document();
    return doc ? POINT{doc->area_to_doc_x(current.x, current.y), doc->area_to_doc_y(current.x, current.y)} : POINT{0, 0};
}

POINT mox_paint_op_float::region_centre() const {
    return region ? POINT{region->x + region->width / 2, region->y + region->height / 2} : POINT{0, 0};
}

void mox_paint_op_float::move_apply() {
    // A negative press.x means that no drag was recorded, as for a handle that is not draggable.
    if (!built || !region || press.x < 0) return;
    const POINT p = press_in_document(), q = current_in_document();
    // Subtracted in 64 bits and then limited, so that far-apart points cannot overflow. A drag
    // from (100, 100) to (130, 90) in the document gives 30 and -10.
    const LONG dx = saturate_long(int64_t(q.x) - p.x), dy = saturate_long(int64_t(q.y) - p.y);
    // A page with work copies adds the move to its running offset and leaves the result to
    // transform. Other pages shift the region itself and render at once.
    if (keeps_work_copies()) {
        offset_x = saturate_long(int64_t(offset_x) + dx);
        offset_y = saturate_long(int64_t(offset_y) + dy);
        transform();
        return;
    }
    region->x = saturate_long(int64_t(region->x) + dx);
    region->y = saturate_long(int64_t(region->y) + dy);
    rgn_offset_shape(region, dx, dy);
    render(true);
}

// Takes ownership of what it is given; null keeps the present one. new_region must not be the
// current region, which is freed first, whereas the work bitmaps may be passed back as they are.
void mox_paint_op_float::rebuild(rgn* new_region, dib* new_image, dib* new_alpha) {
    if (new_region) {
        rgn_free(region);
        region = new_region;
    }
    if (new_image) {
        if (work_image != new_image) dib_free(work_image);
        work_image = new_image;
    }
    if (new_alpha) {
        if (work_alpha != new_alpha) dib_free(work_alpha);
        work_alpha = new_alpha;
    }
    render(true);
}

// ---- pointer and keys --------------------------------------------------------------------

int mox_paint_op_float::handle_hit(int x, int y) const {
    // Where handles overlap, the first in table order wins.
    for (int k = 0; k < handle_count; ++k)
        if (handles[k] && handles[k]->live && handles[k]->state != BUTTON_PRESSED && handles[k]->hit_test(x, y))
            return k;
    return -1;
}

void mox_paint_op_float::release_handles(HWND hwnd) {
    for (int k = 0; k < handle_count; ++k)
        if (handles[k]) handles[k]->set_normal();
    captured = -1;
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

int mox_paint_op_float::handle_preview(preview_corners* out) const {
    mox_file* doc = tool_document();
    // Without a captured handle and a recorded press there is no preview, and out is left
    // unfilled.
    if (captured < 0 || press.x < 0 || !region || !doc) return 0;
    RECT v = rect_of(region);
    doc->doc_rect_to_screen(&v);
    switch (preview_kind(captured)) {
    case 1: *out = move_preview(v, press, current); return 1;
    case 2: *out = rotate_preview(v, press, current); return 1;
    case 3: return scale_preview(v, press, current, out);
    default: return 0;
    }
}

void mox_paint_op_float::invalidate_preview(HWND hwnd) const {
    preview_corners c;
    if (!hwnd || !handle_preview(&c)) return;
    const RECT r = preview_bounds(c);
    InvalidateRect(hwnd, &r, FALSE);
}

int mox_paint_op_float::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || committed) return 0;
    int changed = 0;
    // A handle still captured here never got its release. It is let go, and the press counts as
    // handled even if it hits no handle.
    if (captured >= 0) {
        release_handles(hwnd);
        changed = 1;
    }
    const int k = handle_hit(x, y);
    if (k < 0) return changed;
    int count = 0;
    const handle_row* rows = handle_rows(&count);
    handles[k]->state = BUTTON_PRESSED;
    handles[k]->frame = frame_pressed;
    captured = k;
    // Other handles leave press at -1, which tells handle_preview and move_apply that there is no
    // drag.
    if (k < count && rows[k].draggable) press = current = POINT{x, y};
    invalidate_button(hwnd, *handles[k]);
    return 1;
}

int mox_paint_op_float::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!built || committed || captured < 0) return 0;
    int count = 0;
    const handle_row* rows = handle_rows(&count);
    if (captured >= count || !rows[captured].draggable) return 0;
    // Invalidates the preview for the old point before current changes, then for the new one, so
    // no stale lines remain.
    invalidate_preview(hwnd);
    current = POINT{x, y};
    invalidate_preview(hwnd);
    return 1;
}

int mox_paint_op_float::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!built || committed || captured < 0) return 0;
    const int k = captured;
    if (handles[k]) handles[k]->set_normal();
    // The capture ends before act runs, but press and current are kept until it returns, because
    // move_apply measures the drag from them.
    captured = -1;
    act(k);
    press = current = POINT{-1, -1};
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_paint_op_float::canvas_key_down(HWND hwnd, int key) {
    if (!built || committed) return 0;
    if (key == VK_RETURN) {
        commit();
    } else if (key == VK_ESCAPE || key == VK_DELETE) {
        cancel(true);
    } else {
        return 0;
    }
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_paint_op_float::on_notify(HWND, DWORD key, DWORD) {
    if (!built || committed || !(key & (NOTIFY_LAYERS | NOTIFY_DOCUMENT))) return 0;
    mox_file* doc = g_core.document;
    // The float is still open, so the notice concerns some other change and the page carries on.
    if (doc && doc->float_open()) return 0;
    // The float was ended from outside (the document was replaced): nothing is left to restore.
    committed = 1;
    request_close();
    return 1;
}

int mox_paint_op_float::canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    if (!built || committed) return 0;
    for (int k = 0; k < handle_count; ++k) {
        if (!handles[k] || !handles[k]->hit_test(x, y)) continue;
        char key[64];
        // The key uses the handle's image number, not its place in the table: image 2 gives
        // paint_op_but2 wherever it stands.
        text_format(key, sizeof key, "paint_op_but%d", {handle_images[k]});
        set_hint_text(text, key);
        RECT r;
        handles[k]->get_rect(&r);
        hint_below(r, hint_x, hint_y);
        if (style) *style = 0;
        return 1;
    }
    return 0;
}

void mox_paint_op_float::canvas_paint(dib* back_buffer, const RECT* update) {
    mox_file* doc = tool_document();
    if (!built || committed || !back_buffer || !doc) return;
    if (had_selection && region) draw_region_outline_in_view(region, doc->view, 0, update);
    dib_draw_rect_outline_black(back_buffer, frame.left, frame.top, frame.right, frame.bottom);
    // Without an update rectangle the handles are clipped to the whole buffer.
    const RECT clip = update ? *update : RECT{0, 0, dib_width(back_buffer), dib_height(back_buffer)};
    for (int k = 0; k < handle_count; ++k)
        if (handles[k]) handles[k]->draw_to_dib(clip, back_buffer, handles[k]->frame);
    preview_corners c;
    if (handle_preview(&c))
        for (int k = 0; k < 4; ++k) {
            // The remainder closes the outline: after corner 3 the line runs back to corner 0.
            const POINT a = c.corner[k], b = c.corner[(k + 1) % 4];
            dib_draw_line_inverted(back_buffer, a.x, a.y, b.x, b.y);
        }
}

// The open document and its view: the repaint entry, the coordinate wrappers, the timers that
// tick the placed animations and the marching ants, and the texts of the info line.
#include "document/mox_file.h"

#include "document/document_shell.h"
#include "framework/app_list.h"
#include "library_formats/anim_node.h"
#include "platform/text_format.h"
#include "platform/utf8_text.h"

#include <cstdlib>
#include <cstring>

namespace {

// Timer kinds that on_timer compares its argument with. A kind that matches neither constant falls
// through there and returns 0.
constexpr int timer_animations = 1;
constexpr int timer_selection = 3;

} // namespace

// Tests a screen rectangle against the canvas area with strict comparisons, so rectangles that
// only share an edge do not count: one whose right equals area.left gives false. A null rectangle
// or an empty canvas area gives false too.
bool canvas_area_intersects(const RECT* rect) {
    if (!rect) return false;
    const RECT area = canvas_area_rect();
    if (area.right <= area.left || area.bottom <= area.top) return false;
    return rect->left < area.right && area.left < rect->right && rect->top < area.bottom && area.top < rect->bottom;
}

// The pointer is borrowed from the view. Callers have to expect null while there is no view or the
// view is not valid.
dib* mox_file::composite_dib() const { return view && view->valid ? view->composite : nullptr; }

// ---- texts ------------------------------------------------------------------------------

void mox_file::display_name(char* out, size_t size) const {
    if (!out || size == 0) return;
    out[0] = 0;
    // A document with a path shows that path as it is stored. Without one, the configured name is
    // used, or "untitled" if the configuration gives nothing, which yields "untitled.mox".
    if (path[0]) {
        utf8_copy_bounded(out, path, size);
        return;
    }
    char untitled[MOX_PATH_SIZE];
    doc_config_text(sizeof untitled, untitled, "file", "name");
    if (!untitled[0]) utf8_copy_bounded(untitled, "untitled", sizeof untitled);
    // The 8 extra bytes leave room for the four characters of ".mox" behind a name that fills the
    // whole untitled buffer.
    char name[MOX_PATH_SIZE + 8];
    text_format(name, sizeof name, "%s.mox", {untitled});
    utf8_copy_bounded(out, name, size);
}

void mox_file::zoom_text(char* out, size_t size) const {
    if (!out || size == 0) return;
    const LONG zoom = view && view->valid ? view->zoom : 1;
    // The sign only selects the pattern, and the number shown is the absolute value: a zoom of 2
    // prints 200 with infoscale0, a zoom of -3 prints 300 with infoscale1. Without a valid view
    // the zoom counts as 1, so the text shows 100.
    const long value = long(zoom) * 100;
    char pattern[256];
    doc_config_text(sizeof pattern, pattern, "file", value > 0 ? "infoscale0" : "infoscale1");
    text_format(out, size, pattern, {std::labs(value)});
}

void mox_file::info_text(char* out, size_t size) const {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!is_open || !has_layers()) return;
    char shown[MOX_PATH_SIZE];
    display_name(shown, sizeof shown);
    app_filename parts(shown);
    char name[MOX_PATH_SIZE];
    utf8_copy_bounded(name, parts.name, sizeof name);
    if (data->has_sound && data->sound_file_exists()) {
        char sound[MOX_PATH_SIZE];
        doc_config_text(sizeof sound, sound, "file", "infosound");
        // The sound text is appended in place. The length used is at most sizeof name - 1, so the
        // remaining size passed on is at least 1 and still has room for the terminator.
        const size_t used = std::strlen(name);
        utf8_copy_bounded(name + used, sound, sizeof name - used);
    }
    char zoom[128];
    zoom_text(zoom, sizeof zoom);
    char pattern[MOX_PATH_SIZE];
    doc_config_text(sizeof pattern, pattern, "file", "info");
    // The output stays within MOX_PATH_SIZE even if the caller offers a larger buffer.
    const size_t limit = size < MOX_PATH_SIZE ? size : MOX_PATH_SIZE;
    // The configured pattern has to take its values in this order: name, width, height, zoom text.
    text_format(out, limit, pattern, {name, long(width()), long(height()), zoom});
}

// ---- timers -----------------------------------------------------------------------------

int mox_file::on_timer(HWND window, int kind) {
    // Returns 1 for a tick that was handled and 0 for one that was ignored. Ticks are dropped, not
    // queued, while the document is closed or has no layers, the program is not running or the
    // pointer is not free.
    if (!is_open || !has_layers() || !doc_running() || !doc_pointer_free()) return 0;
    if (kind == timer_animations) {
        if (show_animations && animations_running) {
            RECT changed;
            if (data->tick_animations(&changed)) {
                // tick_animations reports the changed area in document coordinates. It is
                // converted in place, because invalidate_canvas_rect is given the screen
                // rectangle.
                doc_rect_to_screen(&changed);
                if (view) view->invalidate_canvas_rect(window, &changed);
            }
        }
        return 1;
    }
    if (kind == timer_selection) {
        if (!ants_enabled || !selection_region) return 0;
        // The phase alternates between 1 and 2, and any other starting value becomes 1. render
        // passes it as the mode of draw_region_outline_in_view, where 1 and 2 select different
        // inks, so each tick changes the outline's colour.
        ants_phase = ants_phase == 1 ? 2 : 1;
        invalidate_selection(window);
        return 1;
    }
    return 0;
}

// ---- repaint ----------------------------------------------------------------------------

void mox_file::render(const RECT* screen_rect) {
    if (!is_open || !has_layers() || !view) return;
    RECT v, d;
    // The clipping yields the same update area twice: v in view coordinates for the outline, d in
    // document coordinates for the animations. If it fails there is nothing to repaint.
    if (!view->clip_update_rect(screen_rect, &v, &d)) return;
    // The order matters. The layers are composed first, the animations are drawn over them into
    // the same composite, and only then does the view render it. The selection outline comes last
    // and goes to the back buffer, so the marching ants do not become part of the composite.
    data->compose_dirty(view->composite);
    if (show_animations && data->animations) anim_list_draw(view->composite, data->animations, &d);
    view->render(screen_rect);
    if (ants_enabled && selection_region) draw_region_outline_in_view(selection_region, view, ants_phase, &v);
}

// ---- coordinate wrappers ----------------------------------------------------------------

LONG mox_file::screen_to_doc_x(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    // Two steps, screen to canvas area and then area to document. Both coordinates go in even
    // though one comes out, since a rotated view mixes the axes. x and y are by-value copies, so
    // the caller's values stay as they were. The 0 returned for a closed document cannot be told
    // apart from a real coordinate 0.
    canvas_area_from_screen(&x, &y);
    view->view_to_doc(&x, &y);
    return x;
}

LONG mox_file::screen_to_doc_y(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    canvas_area_from_screen(&x, &y);
    view->view_to_doc(&x, &y);
    return y;
}

LONG mox_file::doc_to_screen_x(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    // The reverse of screen_to_doc_x: the view mapping has to come first, because
    // canvas_area_to_screen expects coordinates relative to the canvas area.
    view->doc_to_view(&x, &y);
    canvas_area_to_screen(&x, &y);
    return x;
}

LONG mox_file::doc_to_screen_y(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    view->doc_to_view(&x, &y);
    canvas_area_to_screen(&x, &y);
    return y;
}

void mox_file::screen_rect_to_doc(RECT* rect) const {
    if (!rect || !is_open || !has_layers()) return;
    // Converts in place, first to the canvas area and then to the document. For a closed document
    // the rectangle is left unchanged rather than zeroed.
    rect_from_screen(rect);
    view->view_rect_to_doc(rect);
}

void mox_file::doc_rect_to_screen(RECT* rect) const {
    if (!rect || !is_open || !has_layers()) return;
    view->doc_rect_to_view(rect);
    rect_to_screen(rect);
}

LONG mox_file::area_to_doc_x(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    // The point is already relative to the canvas area, so only the view mapping is applied.
    view->view_to_doc(&x, &y);
    return x;
}

LONG mox_file::area_to_doc_y(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    view->view_to_doc(&x, &y);
    return y;
}

LONG mox_file::screen_to_area_x(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    canvas_area_from_screen(&x, &y);
    return x;
}

LONG mox_file::screen_to_area_y(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    canvas_area_from_screen(&x, &y);
    return y;
}

LONG mox_file::area_to_screen_x(LONG x, LONG y) const {
    if (!is_open || !has_layers()) return 0;
    canvas_area_to_screen(&x, &y);
    return x;
}

void mox_file::rect_from_screen(RECT* rect) const {
    if (!rect || !is_open || !has_layers()) return;
    // The two corners are converted independently. Zoom and rotation play no part in this step, as
    // the view is not consulted.
    canvas_area_from_screen(&rect->left, &rect->top);
    canvas_area_from_screen(&rect->right, &rect->bottom);
}

void mox_file::rect_to_screen(RECT* rect) const {
    if (!rect || !is_open || !has_layers()) return;
    canvas_area_to_screen(&rect->left, &rect->top);
    canvas_area_to_screen(&rect->right, &rect->bottom);
}

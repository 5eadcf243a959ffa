#pragma once
#include "image/dib_core.h"

// The view: places the open document on the canvas area (the desktop, which is the whole client
// area of the root window) with a scroll offset in document pixels, an integer zoom and a
// rotation in whole degrees about the document's centre. Tools map the pointer into the
// document through it and every repaint maps the document back onto the screen through it.
//
// Three coordinate spaces: screen (client coordinates of the root window), view (screen minus
// the canvas area's origin; the desktop's back buffer is addressed in these) and document.
// Zoom: 1 one to one; N >= 2 each document pixel covers N x N view pixels; -N (N >= 2) N x N
// document pixels share one view pixel; never 0 or -1. Rotation: 0..359, counter-clockwise on
// the screen.
//
// A view is usable once it has the root window and a composite for the document's size; until
// then almost every operation does nothing and returns 0.

// Margin of desktop a pan may show beside the document, in view pixels.
constexpr int VIEW_MARGIN = 160;
// The zoom stays within these, so that every mapping of a point of a picture within the
// program's limits stays far inside 32-bit integers.
constexpr int VIEW_ZOOM_MAX = 64;
constexpr int VIEW_ZOOM_MIN = -256;
// The colour of the one-pixel frame around the document.
constexpr COLORREF VIEW_FRAME_COLOUR = 0x404040;

class mox_file_canvas {
public:
    mox_file_canvas() = default;
    virtual ~mox_file_canvas();
    mox_file_canvas(const mox_file_canvas&) = delete;
    mox_file_canvas& operator=(const mox_file_canvas&) = delete;

    bool usable() const { return window != nullptr && valid != 0; }

    // Binds the view to a document size: a new black composite, scroll 0, zoom 1, rotation 0,
    // then fitted. The view stays unusable when the composite cannot be made.
    void set_document(LONG document_width, LONG document_height);
    // Frees the composite; every field back to its fresh value (zoom 1).
    void clear();

    // Point mappings (integers in place) and their rectangle forms (bounding box of the four
    // mapped corners, right and bottom being the exclusive edges).
    void doc_to_view(LONG* x, LONG* y) const;
    void view_to_doc(LONG* x, LONG* y) const;
    void doc_rect_to_view(RECT* rect) const;
    void view_rect_to_doc(RECT* rect) const;
    // Lengths: zoom only.
    float doc_length_to_view(float length) const;
    float view_length_to_doc(float length) const;
    // Rotates a point about the document's centre by the degrees (counter-clockwise on screen).
    void rotate_about_centre(float* x, float* y, int degrees) const;

    // Scrolling.
    int scroll_x_allowed(LONG value);
    int scroll_y_allowed(LONG value);
    int needs_centre_x() const;
    int needs_centre_y() const;
    void clamp_scroll();
    void fit_to_view();
    // Drag from a base scroll by screen deltas; a refused axis sets its delta to 0.
    int scroll_by(LONG base_x, LONG base_y, LONG* dx, LONG* dy);
    // Arrow keys move the document by up to 10 pixels.
    int scroll_key(int virtual_key);

    // Rotation.
    int set_rotation(int degrees);
    int rotate_by(int delta);
    int rotation() const;
    int is_rotated() const;

    // Zoom keeping the document point under the screen point fixed.
    void zoom_step_at(LONG screen_x, LONG screen_y, bool zoom_in);
    void zoom_at(LONG screen_x, LONG screen_y, int start_zoom, float factor);
    // The next zoom value in or out (bounded).
    static int zoom_in_step(int zoom);
    static int zoom_out_step(int zoom);

    // Lets the view show a document rectangle; 1 when the view was reset (rotation or fit).
    int show_rect(const RECT* document_rect);
    // 1 when the screen point lies in the canvas area and on the document.
    int hit_test(LONG screen_x, LONG screen_y) const;
    void inflate_rect_by_zoom(RECT* rect) const;
    // Resamples a 24- or 8-bit picture placed at (x, y) from view to document space or back
    // (nearest neighbour); the position moves to the new picture's; null when nothing results.
    dib* dib_from_view(LONG* x, LONG* y, const dib* picture) const;
    dib* dib_to_view(LONG* x, LONG* y, const dib* picture) const;

    // Invalidates a rectangle of the window, widened on a zoomed or rotated view so that every
    // view pixel a document change can reach is redrawn.
    void invalidate_canvas_rect(HWND target, const RECT* rect) const;

    // Rendering into the desktop's back buffer (the repaint rectangle in screen coordinates,
    // null for the whole canvas area).
    int render(const RECT* screen_rect);
    int clip_update_rect(const RECT* screen_rect, RECT* view_rect, RECT* document_rect) const;
    int leaves_area_uncovered() const;
    // The copy paths, each a nearest-pixel copy of the composite into the back buffer.
    void render_magnified(const RECT* document_rect);
    void render_shrunk(const RECT* document_rect);
    void render_rotated(const RECT* view_rect);
    void render_rotated_zoomed(const RECT* view_rect);
    void draw_document_frame(const RECT* view_clip);
    void align_view_rect_to_cells(RECT* rect) const;
    void align_doc_rect_to_cells(RECT* rect) const;

    LONG valid = 0;
    HWND window = nullptr;
    dib* composite = nullptr;
    LONG width = 0;
    LONG height = 0;
    LONG scroll_x = 0;
    LONG scroll_y = 0;
    LONG zoom = 1;
    LONG rotation_degrees = 0;

private:
    // The rectangle of the whole document on the view.
    RECT document_on_view() const;
    int scroll_allowed(bool horizontal, LONG value);
    void map_point(float* x, float* y, bool to_view) const;
};

// The canvas area: the desktop's rectangle in client coordinates, empty when the desktop is not
// set up. Points move between screen and view coordinates by its origin.
RECT canvas_area_rect();
void canvas_area_from_screen(LONG* x, LONG* y);
void canvas_area_to_screen(LONG* x, LONG* y);
// The desktop's back buffer, null when the desktop is not set up.
dib* desktop_back_buffer();
// Halves away from zero, saturating far beyond any picture instead of overflowing (inline: the
// rotated copy rounds two coordinates for every pixel it shows).
inline LONG view_nearest(float value) {
    constexpr float limit = 1.0e9f;
    if (!(value == value)) return 0; // not a number
    value = value < -limit ? -limit : limit < value ? limit : value;
    return value >= 0 ? LONG(value + 0.5f) : LONG(value - 0.5f);
}

#pragma once
#include "platform/win_types.h"

struct dib;
struct layer_bitmap;
struct rgn;
class app_win;
class mox_file;

// What the pen pages share: the document they paint into, the checks of a canvas press and
// showing what a stroke changed.

// The open document when it has at least one layer, else null.
mox_file* pen_page_document();
// The current layer's bitmap of that document, or null.
layer_bitmap* pen_page_layer();
// The selection strokes are clipped to (null: everything).
const rgn* pen_page_selection();
// The checks of every canvas press of a pen page: the application runs, a document with layers
// is open, the point (client coordinates) lies on it and no panel lies over it.
bool pen_page_press_allowed(int x, int y);
// Shows a rectangle of the layer a stroke changed: marked dirty in the layer stack (with the
// modified mark when asked), mapped to the screen and invalidated.
void pen_page_show_painted(HWND hwnd, const RECT& document_rect, bool set_modified);
// The end of a stroke that painted: the document is marked modified and the layer panel hears of
// the new pixels.
void pen_page_stroke_done();
// The leaf window (PANEL_ENUM), or null.
app_win* pen_page_window();
// Invalidates the whole root window.
void pen_page_invalidate_all(HWND hwnd);
// Whether the point lies in the rectangle (right and bottom edges excluded).
bool pen_page_hit(const RECT& r, int x, int y);

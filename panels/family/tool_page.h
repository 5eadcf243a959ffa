#pragma once
#include "platform/win_types.h"

struct layer_bitmap;
struct rgn;
class app_common_button;
class app_win;
class mox_file;

// What the painting tool pages (draw, fill, effect and text) share: the document they act on,
// the test of a canvas press and showing what an action changed. Every page asks for these at
// each event and keeps none of them.

// The open document when it has at least one layer, else null.
mox_file* tool_document();
// Its current layer's bitmap, or null.
layer_bitmap* tool_layer();
// The selection actions are clipped to (null: everything).
rgn* tool_selection();
// A press a tool acts on: the application runs, a document with layers is open and the point
// (client coordinates of the root window) lies on it and, when asked, under no panel.
int tool_press_accepted(int x, int y, int exclude_panels);
// A document rectangle an action changed: marked dirty in the layer stack (with the modified
// mark when asked), mapped to the screen and invalidated. Nothing for an empty rectangle.
void tool_show_painted(HWND hwnd, const RECT& document_rect, bool set_modified);
// The whole current layer changed (shapes drawn through the view): marked dirty with the
// modified mark.
void tool_layer_changed();
// Invalidates the whole root window.
void tool_invalidate_all(HWND hwnd);
// The leaf window (PANEL_ENUM) while it has a body, else null.
app_win* tool_leaf_window();
// Where a window's body starts in root-window coordinates ((0, 0) without a window).
POINT tool_body_offset(const app_win* window);
// Whether the point lies in the rectangle (right and bottom edges excluded).
bool tool_point_in(const RECT& r, int x, int y);
// A screen point mapped into the document (0, 0 without a document with layers).
POINT tool_doc_point(int x, int y);

// The push buttons of a page (OK, Cancel, Clear, End, previous, next):
// shows a button enabled (its rest frame) or disabled; 1 when its look changed.
int tool_button_enable(app_common_button* button, bool enabled);
// Over one of the buttons: its hint key (greyed while it is disabled), anchored 2 pixels below
// its centre; 1 then.
int tool_buttons_hint(app_common_button* const* buttons, const char* const* keys, int count, int x, int y, int* hint_x,
                      int* hint_y, char* text, int* style);
// Presses the first button at rest under the point (its rectangle invalidated); 1 then.
int tool_buttons_press(app_common_button* const* buttons, int count, HWND hwnd, int x, int y);

#pragma once
#include "dialogs/dlg_shared.h"
#include "framework/app_ui.h"
#include "program/services.h"

#include <cstdint>

struct dib;
struct movie_options;
class mox_pen_type;

// Small modal dialogs that ask for one value each: the size of a new canvas or the new size of
// the current one (canvas_size_record and show_new_dialog, program/services.h), a layer
// name, an internet address (show_internet_dialog), the options of a movie export
// (show_movie_dialog) and a pen type from a pen-type list. Each changes its record only when
// the user confirms, except the address, which hands back whatever was typed (the result says
// whether to use it).

// Layer names: at most 64 bytes and the terminator. On OK show_layername_dialog
// (program/services.h) hands back the text typed, four blanks for an empty field.
constexpr size_t LAYER_NAME_SIZE = 65;

// The pen-type chooser (show_pentype_dialog, program/services.h, over the picker's
// pen_type_choice, paint/pen/pen_type.h): a popup of up to six pen icons a page at the anchors,
// over the parent.

// The runners of the menu's dialogs without the menu's check, for the developer tools that
// open a dialog by name.
int run_new_dialog(canvas_size_record* size, HWND parent);
int run_internet_dialog(HWND parent, char* address);

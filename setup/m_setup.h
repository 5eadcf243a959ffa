#pragma once
#include "platform/win_types.h"

// The exports of libm_setup.so for an outside setup program (plain C names), visible while the
// library builds its own names hidden.
#pragma GCC visibility push(default)
extern "C" {

// Merges the keys of the source settings file into the target file and rewrites the target
// with the given encoding in its header. Nothing happens when either file cannot be read.
void xml_insert(const char* target_path, const char* source_path, const char* encoding);

// Moves a window to the screen position (30, 180) without resizing it; nonzero on success, 0
// when the handle is not a window.
int win_move(HWND window);
}
#pragma GCC visibility pop

#pragma once
#include "platform/win_types.h"

// What the document tells its host through doc_notify (document_shell.h): one bit of the
// program's notification keys for each kind of change, so that whatever shows it redraws. The
// program's own keys take the other bits.

constexpr DWORD NOTIFY_SELECTION = 0x80;     // the selection
constexpr DWORD NOTIFY_DOCUMENT = 0x100;     // another document: opened or made
constexpr DWORD NOTIFY_LAYERS = 0x200;       // the layer stack or a layer's record
constexpr DWORD NOTIFY_LAYER_PIXELS = 0x400; // the pixels of a layer
constexpr DWORD NOTIFY_ANIMATIONS = 0x800;   // the placed animations
constexpr DWORD NOTIFY_DOC_INFO = 0x1000;    // the document's line: name, size, zoom, sound
constexpr DWORD NOTIFY_VIEW = 0x2000;        // the view: zoom, scroll, rotation
constexpr DWORD NOTIFY_UNDO = 0x4000;        // what can be undone and redone
constexpr DWORD NOTIFY_HISTORY = 0x8000;     // the history: a step undone or redone, or all reset

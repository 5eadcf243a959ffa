#pragma once
#include "platform/win_types.h"

#include <cstddef>

// The info bar: the one-line status strip of the tool strip. It shows the document's info line
// (name, size, zoom) or the message a tool or service pushed; messages form a stack whose top
// is shown, with the document's line at the bottom (never popped). A text wider than the strip
// scrolls from right to left, one step every half second.

struct dib;
class app_queue;

constexpr size_t INFO_TEXT_SIZE = 512;
constexpr const char* INFO_DEFAULT = "MOX_INFO_DEFAULT";

class mox_info {
public:
    mox_info();
    virtual ~mox_info();
    mox_info(const mox_info&) = delete;
    mox_info& operator=(const mox_info&) = delete;

    // Loads the strip ("Rdesktop\info\back.jpg") and pushes the document's line; 0 when the
    // picture or the stack cannot be made.
    int create();
    // Pushes the text of the key of section "INFO" (the document's line for INFO_DEFAULT); 0 for
    // an empty key.
    int push(const char* key);
    // Removes the top message while more than the document's line is on the stack.
    int pop();
    // Timer 1: the scroll of a long text; 1 when it moved.
    int on_timer(HWND window);
    // NOTIFY_DOC_INFO re-renders the document's line when it is on top; 1 when it repainted.
    int on_notify(HWND window, DWORD flags);
    // The strip's rectangle in the main window; empty when not created or without the tool
    // panel.
    void rect(RECT* out) const;
    void paint(const RECT* clip, HDC target, HDC reference);
    // The message on top and the text the strip shows now (for the state dump).
    const char* top() const;
    const char* shown_text() const { return text_; }

    int32_t created = 0;
    app_queue* messages = nullptr;
    int32_t x = 554, y = 5;
    int32_t width = 0, height = 0;
    dib* back = nullptr;
    HBITMAP rendered = nullptr;
    int32_t scroll = 0;
    int32_t step = 20;
    int32_t text_width = 0;
    int32_t ticks = 0; // timer ticks since the last scroll step

private:
    void render();
    void invalidate() const;
    char text_[INFO_TEXT_SIZE] = {};
};

// The info bar: its message stack, rendering the strip and scrolling a long text.
#include "shell/chrome/mox_info.h"

#include "document/mox_file.h"
#include "framework/app_list.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "image/dib_gdi.h"
#include "image/drawing/dib_text.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "shell/core/core_startup.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"

#include <cstring>
#include <new>

namespace {

// Shows the top message of a stack as a strip inside the tool panel. Push, pop, document
// notifications and the scroll timer all go through render, which draws the text over a copy of
// the background and keeps the result as a bitmap; paint only copies that bitmap. The default
// entry at the bottom stands for the document's live text and is resolved anew at each rendering.
constexpr COLORREF text_colour = 0x404040;
constexpr COLORREF shadow_colour = 0xFFFFFF;
constexpr int shadow_offset = 2;
constexpr int ticks_per_step = 10; // every 500 ms with the 50 ms timer

app_win* tool_window() { return g_core.win_manager ? g_core.win_manager->find(PANEL_TOOL) : nullptr; }

} // namespace

mox_info::mox_info() = default;

mox_info::~mox_info() {
    delete messages;
    if (rendered) DeleteObject(rendered);
    dib_free(back);
    step = 20;
}

int mox_info::create() {
    back = load_skin_picture("Rdesktop\\info\\back.jpg", 0);
    messages = new (std::nothrow) app_queue(static_cast<int>(INFO_TEXT_SIZE));
    if (!back || !messages) return 0;
    x = 554;
    y = 5;
    width = dib_width(back);
    height = dib_height(back);
    // Has to precede the push, which refuses to work until created is set.
    created = 1;
    push(INFO_DEFAULT);
    return 1;
}

// Gives an empty string instead of null when there is no message, so callers can compare it
// directly.
const char* mox_info::top() const {
    const int n = messages ? messages->count() : 0;
    return n ? static_cast<const char*>(messages->get_at(n - 1)) : "";
}

int mox_info::push(const char* key) {
    if (!created || !messages || !key || !key[0]) return 0;
    char message[INFO_TEXT_SIZE] = {};
    // The default key is stored as it is, not looked up, because render and on_notify recognise it
    // by comparison.
    if (equals_nocase(key, INFO_DEFAULT))
        copy_bounded(message, sizeof message, INFO_DEFAULT);
    else
        config_text(sizeof message, message, "INFO", key);
    if (!messages->append_copy(message)) return 0;
    // Only the bitmap is renewed; the window is not invalidated here.
    render();
    return 1;
}

int mox_info::pop() {
    // The last entry stays, so the default pushed by create remains at the bottom.
    if (!created || !messages || messages->count() <= 1) return 0;
    messages->remove_at(messages->count() - 1);
    render();
    return 1;
}

void mox_info::render() {
    if (rendered) DeleteObject(rendered);
    rendered = nullptr;
    // Emptied first, so after an early return on_timer finds no text and does not scroll.
    text_[0] = 0;
    if (!messages || !messages->count() || !back) return;
    const char* message = top();
    if (equals_nocase(message, INFO_DEFAULT) && g_core.document)
        g_core.document->info_text(text_, sizeof text_);
    else
        copy_bounded(text_, sizeof text_, message);
    dib* strip = dib_clone(back);
    if (!strip) return;
    text_width = 0;
    if (text_[0]) {
        HFONT font = get_font_by_role("info");
        HDC dc = GetDC(nullptr);
        if (dc) {
            // The :: reaches the global function, which the member of the same name hides.
            text_width = ::text_width(text_, dc, font);
            const int text_h = text_height(text_, font, dc);
            const LONG top_y = (height - text_h) / 2 - 1;
            // Height 30 and text height 14 give top 7 and bottom 22. Text too wide for the strip
            // starts at -scroll, so scroll 40 cuts off its first 40 pixels.
            const RECT box{text_width < width ? 0 : -scroll, top_y, width, top_y + text_h + 1};
            dib_draw_text_box(dc, font, strip, text_, box, text_width < width, text_colour, 1.0f, shadow_colour,
                              shadow_offset, 0);
            ReleaseDC(nullptr, dc);
        }
    }
    rendered = dib_to_hbitmap(strip);
    dib_free(strip);
}

void mox_info::rect(RECT* out) const {
    *out = RECT{0, 0, 0, 0};
    app_win* window = tool_window();
    // Without the tool panel the rectangle stays empty, and invalidate then does nothing.
    if (!created || !window) return;
    RECT body;
    window->get_body_rect(&body);
    *out = RECT{body.left + x, body.top + y, body.left + x + width, body.top + y + height};
}

void mox_info::invalidate() const {
    RECT r;
    rect(&r);
    if (g_env.main_hwnd && r.right > r.left) InvalidateRect(g_env.main_hwnd, &r, FALSE);
}

int mox_info::on_timer(HWND) {
    // Text narrower than the strip never scrolls.
    if (!created || !text_[0] || text_width < width) return 0;
    if (++ticks < ticks_per_step) return 0;
    ticks = 0;
    scroll += step;
    // With text 700 wide, a strip of 400 and step 20, scroll 720 still passes and 740 becomes
    // -400. The text then starts at x 400, just past the right edge, and moves in again.
    if (scroll > text_width + step) scroll = -width;
    render();
    invalidate();
    return 1;
}

int mox_info::on_notify(HWND, DWORD flags) {
    // Any other message on top does not depend on the document, so the change waits until the
    // default is uncovered and rendered again.
    if (!created || !(flags & NOTIFY_DOC_INFO) || !equals_nocase(top(), INFO_DEFAULT)) return 0;
    render();
    invalidate();
    return 1;
}

void mox_info::paint(const RECT* clip, HDC target, HDC reference) {
    if (!created || !tool_window() || !g_params.show_hints || !rendered || !target) return;
    RECT r;
    rect(&r);
    RECT common;
    if (clip && !IntersectRect(&common, &r, clip)) return;
    HDC memory = CreateCompatibleDC(reference ? reference : target);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, rendered);
    BitBlt(target, r.left, r.top, width, height, memory, 0, 0, SRCCOPY);
    // Takes the strip out of the DC again, since render could not delete it while it is selected.
    SelectObject(memory, old);
    DeleteDC(memory);
}

/*
 * Holds the one backend in use, the hooks and prepared dialog answers around it, and the code that
 * composes window pictures into a single image. Answers for files, dialogs and printing are queued
 * from outside and taken first in, first out, while print jobs are collected in a list. Composing
 * walks the window list in order, so later windows cover earlier ones. The queues, the job list,
 * the idle driver and the backend last until platform_stop, which destroys the windows first.
 */
#include "platform/backends/backend.h"

#include "platform/system/platform_clock.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

// The backend in use, what both backends share (composing windows into pictures), and the
// headless backend.

void platform_reset_queue();

namespace {

std::unique_ptr<platform_backend> g_backend;
// Only its address matters: it is the instance handle that platform_instance gives out.
char g_instance_marker;

platform_idle_driver g_driver = nullptr;
platform_frame_observer g_frame_observer = nullptr;
void* g_driver_context = nullptr;
std::deque<std::pair<std::string, int>> g_file_answers;
std::deque<int> g_dialog_answers;
std::deque<std::pair<std::string, int>> g_print_answers;
std::vector<platform_print_record> g_print_jobs;

// Draws a top-level window's picture into a target at the given target position of its client
// origin, clipped to the target.
void draw_picture(HWND w, int left, int top, uint32_t* pixels, int stride, int width, int height) {
    const platform_picture& pic = w->picture;
    int x0 = std::max(0, left), y0 = std::max(0, top);
    int x1 = std::min(width, left + pic.width), y1 = std::min(height, top + pic.height);
    for (int y = y0; y < y1; ++y) {
        // With left at -10, target column 0 takes source column 10. Source rows are pic.width
        // pixels apart, target rows stride pixels.
        std::memcpy(pixels + static_cast<size_t>(y) * stride + x0,
                    pic.pixels.data() + static_cast<size_t>(y - top) * pic.width + (x0 - left),
                    sizeof(uint32_t) * static_cast<size_t>(x1 - x0));
    }
}

void draw_border(HWND w, int left, int top, uint32_t* pixels, int stride, int width, int height) {
    if (!platform_internal::border_of(w)) return;
    RECT r = w->rect;
    // Moves the window's rectangle so that its top left corner lies one pixel outside the client
    // origin, at (left - 1, top - 1); the picture drawn afterwards then leaves that edge visible.
    OffsetRect(&r, left - (r.left + 1), top - (r.top + 1));
    auto dot = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * stride + x] = 0;
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
}

bool owned_by(HWND w, HWND owner) {
    // Follows the whole chain, so a window owned by an owned window counts too; the window itself
    // is not compared.
    for (HWND o = w->owner; o; o = o->owner) {
        if (o == owner) return true;
    }
    return false;
}

} // namespace

namespace platform_internal {

void picture_changed(HWND top, const RECT& rect) {
    if (g_backend && !IsRectEmpty(&rect)) g_backend->present(top, rect);
}

bool take_file_answer(std::string* path, int* filter_index) {
    if (g_file_answers.empty()) return false;
    *path = g_file_answers.front().first;
    // A stored index of 0 or less leaves the caller's filter as it was.
    if (filter_index && g_file_answers.front().second > 0) *filter_index = g_file_answers.front().second;
    g_file_answers.pop_front();
    return true;
}

bool take_print_answer(std::string* path, int* copies) {
    if (g_print_answers.empty()) return false;
    *path = g_print_answers.front().first;
    *copies = g_print_answers.front().second;
    g_print_answers.pop_front();
    return true;
}

void record_print_job(const platform_print_record& job) { g_print_jobs.push_back(job); }

bool has_idle_driver() { return g_driver != nullptr; }

bool call_idle_driver() {
    if (!g_driver) return false;
    g_driver(g_driver_context);
    return true;
}

bool take_dialog_answer(int* id) {
    if (g_dialog_answers.empty()) return false;
    *id = g_dialog_answers.front();
    g_dialog_answers.pop_front();
    return true;
}

// Takes ownership: the backend set before is deleted.
void set_backend(platform_backend* backend) { g_backend.reset(backend); }

} // namespace platform_internal

platform_backend* platform_current_backend() { return g_backend.get(); }

void platform_observe_first_frames(platform_frame_observer observer) { g_frame_observer = observer; }

void platform_first_frame_drawn(HWND window, int width, int height) {
    if (g_frame_observer) g_frame_observer(window, width, height);
}

HINSTANCE platform_instance() { return reinterpret_cast<HINSTANCE>(&g_instance_marker); }


void platform_stop() {
    // Top-level windows, newest first, so owned windows go before their owners.
    while (true) {
        // Looked up again each round, since destroying a window changes the list and may take its
        // owned windows along, which would leave an old iterator invalid.
        const auto& all = platform_internal::windows();
        auto it = std::find_if(all.rbegin(), all.rend(), [](HWND w) { return !(w->style & WS_CHILD); });
        if (it == all.rend()) break;
        DestroyWindow(*it);
    }
    platform_reset_queue();
    g_driver = nullptr;
    g_driver_context = nullptr;
    g_file_answers.clear();
    g_dialog_answers.clear();
    g_print_answers.clear();
    g_print_jobs.clear();
    // Dropped last, so that the backend is still there while the windows are destroyed.
    g_backend.reset();
}


// The pixels still belong to the window and are not copied, so the pointer holds only as long as
// the picture is neither changed nor destroyed. On false the outputs stay untouched.
bool platform_window_pixels(HWND w, int* width, int* height, const uint32_t** pixels) {
    if (!IsWindow(w) || (w->style & WS_CHILD)) return false;
    *width = w->picture.width;
    *height = w->picture.height;
    *pixels = w->picture.pixels.data();
    return true;
}

std::vector<uint32_t> platform_compose_screen(int width, int height) {
    // A negative width or height counts as 0 and gives an empty image.
    std::vector<uint32_t> screen(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0), 0);
    for (HWND w : platform_internal::windows()) {
        if ((w->style & WS_CHILD) || !platform_internal::is_visible(w) || w->iconic) continue;
        RECT client = platform_internal::client_screen_rect(w);
        draw_border(w, client.left, client.top, screen.data(), width, width, height);
        draw_picture(w, client.left, client.top, screen.data(), width, width, height);
    }
    return screen;
}

void platform_compose_window(HWND window, const RECT& rect, uint32_t* pixels, int stride) {
    if (!IsWindow(window)) return;
    RECT base = platform_internal::client_screen_rect(window);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Target pixel (0, 0) is client point (rect.left, rect.top) of the window.
    draw_picture(window, -rect.left, -rect.top, pixels, stride, width, height);
    // The window itself has been drawn whether or not it is visible; windows it owns, directly or
    // through others, go over it only while visible and not minimised.
    for (HWND w : platform_internal::windows()) {
        if (w == window || (w->style & WS_CHILD) || !owned_by(w, window) || !platform_internal::is_visible(w) ||
            w->iconic) {
            continue;
        }
        RECT client = platform_internal::client_screen_rect(w);
        // From screen to target coordinates: a client origin at 300, with the base window's at 100
        // and rect.left at 40, lands at column 160.
        int left = client.left - base.left - rect.left, top = client.top - base.top - rect.top;
        draw_border(w, left, top, pixels, stride, width, height);
        draw_picture(w, left, top, pixels, stride, width, height);
    }
}

void platform_set_idle_driver(platform_idle_driver driver, void* context) {
    g_driver = driver;
    g_driver_context = context;
}

void platform_flush_display() {
    if (platform_backend* b = platform_current_backend()) b->flush();
}

void platform_queue_file_answer(const std::string& path, int filter_index) {
    g_file_answers.emplace_back(path, filter_index);
}
void platform_queue_dialog_answer(int command_id) { g_dialog_answers.push_back(command_id); }
bool platform_take_dialog_answer(int* command_id) { return platform_internal::take_dialog_answer(command_id); }


void platform_queue_print_answer(const std::string& pdf_path, int copies) {
    // Fewer than one copy is taken as one.
    g_print_answers.emplace_back(pdf_path, copies < 1 ? 1 : copies);
}

// Returns a copy; the jobs stay recorded until platform_stop.
std::vector<platform_print_record> platform_headless_print_jobs() { return g_print_jobs; }

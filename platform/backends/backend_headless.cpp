#include "platform/backends/backend.h"

#include "platform/system/platform_clock.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_message.h"
#include "platform/devices/win_sound.h"

#include <algorithm>

// The headless backend: a virtual screen composed from the windows' pictures, the virtual
// clock, and input from a driver (moxprobe's script, or a test).

namespace {

class headless_backend : public platform_backend {
public:
    headless_backend(int width, int height) : size_{width, height} {}

    void set_size(int width, int height) { size_ = SIZE{width, height}; }

    SIZE screen_size() override { return size_; }
    int screen_depth() override { return 24; }
    void window_changed(HWND) override {}
    void window_destroyed(HWND) override {}
    void present(HWND, const RECT&) override {}
    bool read_screen(const RECT& rect, uint32_t* pixels) override {
        std::vector<uint32_t> screen = platform_compose_screen(size_.cx, size_.cy);
        int w = rect.right - rect.left;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                bool inside = x >= 0 && y >= 0 && x < size_.cx && y < size_.cy;
                pixels[static_cast<size_t>(y - rect.top) * w + (x - rect.left)] =
                    inside ? screen[static_cast<size_t>(y) * size_.cx + x] : 0;
            }
        }
        return true;
    }
    void wait(int timeout_ms) override {
        if (platform_internal::call_idle_driver()) {
        } else if (timeout_ms >= 0) {
            platform_clock_advance(static_cast<DWORD>(timeout_ms));
        } else {
            PostQuitMessage(0);
        }
    }
    void wake() override {}
    void warp_pointer(POINT) override {}
    void confine_pointer(const RECT*) override {}
    void set_cursor_shape(int stock_id) override { cursor_ = stock_id; }
    void set_caret_rect(const RECT&) override {}
    bool clipboard_text(std::string* text) override {
        if (!has_text_) return false;
        *text = text_;
        return true;
    }
    void set_clipboard_text(const std::string& text) override {
        text_ = text;
        has_text_ = true;
    }
    bool clipboard_image(int* width, int* height, std::vector<uint32_t>* pixels) override {
        if (image_.empty()) return false;
        *width = image_width_;
        *height = image_height_;
        *pixels = image_;
        return true;
    }
    void set_clipboard_image(int width, int height, const std::vector<uint32_t>& pixels) {
        image_width_ = width;
        image_height_ = height;
        image_ = pixels;
    }
    bool choose_file(const platform_file_request&, std::string* path, int* filter_index) override {
        std::string answer;
        if (!platform_internal::take_file_answer(&answer) || answer.empty()) return false;
        *path = answer;
        (void)filter_index;
        return true;
    }
    int keyboard_layout_count() override { return 1; }
    int keyboard_layout_active() override { return 0; }
    void activate_keyboard_layout(int) override {}
    bool set_wallpaper(const std::string& path) override {
        wallpaper_ = path;
        return true;
    }
    const std::string& wallpaper() const { return wallpaper_; }
    bool open_uri(const std::string& uri) override {
        launches_.push_back(uri);
        return true;
    }
    const std::vector<std::string>& launches() const { return launches_; }
    int cursor_shape() const { return cursor_; }

private:
    SIZE size_;
    int cursor_ = 32512;
    std::string text_;
    bool has_text_ = false;
    std::vector<uint32_t> image_;
    int image_width_ = 0, image_height_ = 0;
    std::string wallpaper_;
    std::vector<std::string> launches_;
};

}  // namespace

void platform_start_headless(int width, int height) {
    width = std::clamp(width, 1, 32767);
    height = std::clamp(height, 1, 32767);
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend())) {
        h->set_size(width, height);
    } else {
        platform_stop();
        platform_internal::set_backend(new headless_backend(width, height));
    }
    platform_internal::install_builtin_classes();
    platform_clock_set_virtual(1000);
    platform_clock_set_ui_thread();
    // A virtual screen has no speakers either.
    platform_sound_use_silent_output(true);
}

void platform_headless_set_screen(int width, int height) {
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend())) {
        h->set_size(std::clamp(width, 1, 32767), std::clamp(height, 1, 32767));
        platform_input_display_change();
    }
}

void platform_set_clipboard_image(int width, int height, const std::vector<uint32_t>& pixels) {
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend())) h->set_clipboard_image(width, height, pixels);
}

int platform_headless_cursor_shape() {
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend())) return h->cursor_shape();
    return -1;
}

std::vector<std::string> platform_headless_launches() {
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend())) return h->launches();
    return {};
}

std::string platform_headless_wallpaper() {
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend())) return h->wallpaper();
    return std::string();
}

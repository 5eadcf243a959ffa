/*
 * Supplies a platform_backend that needs no display. The screen is only a size whose picture is
 * composed on demand, while the clipboard, wallpaper, opened URIs and file requests are member
 * values that a driver can set or read back. Print and file dialogs take their answers from
 * platform_internal instead of a user, and a print job passes from the setup that paper fills
 * through write_pdf before it is recorded. platform_start_headless installs the backend together
 * with its clock and sound settings. The free functions after it find it by dynamic_cast, so under
 * another backend they change nothing and return a fixed or empty value.
 */
#include "platform/backends/backend.h"

#include "platform/devices/win_sound.h"
#include "platform/devices/win_wave_in.h"
#include "platform/system/platform_clock.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_message.h"

#include <algorithm>
#include <cstdio>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

// The headless backend: a virtual screen composed from the windows' pictures, the virtual
// clock, and input from a driver (moxprobe's script, or a test).

namespace {

// The headless printer: A4 paper with a quarter-inch margin at 300 dots per inch, printing to
// the PDF file each print dialog is answered with.
constexpr double a4_short_side = 595.28, a4_long_side = 841.89, margin = 18.0;
constexpr int print_dpi = 300;
constexpr const char* pdf_printer = "PDF";

// Lengths are in points, 72 to the inch, as cairo's PDF surface takes them; only dpi is in dots.
// The orientation is read from setup, so landscape must be set before the call. Portrait leaves
// 595.28 - 36 = 559.28 by 805.89 points inside the margins.
void paper(platform_print_setup* setup) {
    setup->printer = pdf_printer;
    setup->dpi = print_dpi;
    setup->paper_width = setup->landscape ? a4_long_side : a4_short_side;
    setup->paper_height = setup->landscape ? a4_short_side : a4_long_side;
    setup->left = setup->top = margin;
    setup->width = setup->paper_width - 2 * margin;
    setup->height = setup->paper_height - 2 * margin;
}

// Cairo hands over the PDF in chunks, and write may take only part of one, so the loop goes on
// from where it stopped. An error returned here stays in the surface's status, where write_pdf
// finds it.
cairo_status_t write_to_fd(void* closure, const unsigned char* data, unsigned int length) {
    const int fd = *static_cast<int*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Writes the pages as a PDF: into a hidden file beside the target, renamed over it only when
// whole, so that a failed job leaves neither a part nor a stray file.
bool write_pdf(const platform_print_setup& setup, const std::vector<platform_print_page>& pages,
               platform_print_continue keep_going, void* context) {
    const std::string& target = setup.output_path;
    if (target.empty()) return false;
    const size_t slash = target.rfind('/');
    // "out/a.pdf" gives folder "out" and the temporary "out/.a.pdf.XXXXXX"; "/a.pdf" keeps "/" as
    // its folder, and a bare name uses ".". Staying in the target's folder keeps the rename within
    // one directory.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    // mkstemp replaces the X's in the string itself, so temporary then holds the real name that
    // the rename and unlink below need.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    int closure = fd;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write_to_fd, &closure, setup.paper_width,
                                                                   setup.paper_height);
    cairo_t* cr = cairo_create(surface);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    for (const platform_print_page& page : pages) {
        if (!ok) break;
        cairo_save(cr);
        cairo_translate(cr, setup.left, setup.top);
        platform_print_draw_page(cr, setup.dpi, page);
        cairo_restore(cr);
        cairo_show_page(cr);
        // Asked after each page, the last one too: a false answer drops the whole job, not just
        // the pages still to come. A null keep_going means the job cannot be cancelled.
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && (!keep_going || keep_going(context));
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF through write_to_fd, so it has to come before the
    // close, and the status counts only after it.
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // close stands first so that the descriptor is released even when the job has already failed;
    // the rename below has ok first so that it is then skipped.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

class headless_backend : public platform_backend {
public:
    headless_backend(int width, int height) : size_{width, height} {}

    void set_size(int width, int height) { size_ = SIZE{width, height}; }

    SIZE screen_size() override { return size_; }
    int screen_depth() override { return 24; }
    void window_changed(HWND) override {}
    void window_destroyed(HWND) override {}
    void present(HWND, const RECT&) override {}
    // The caller provides room for the rectangle's width times height pixels, filled row by row.
    // Points off the screen read as 0: on a screen 800 wide, columns 798 to 801 give two real
    // pixels and two zeros.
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
        // The idle driver goes first. When it does nothing, a timed wait passes at once by moving
        // the virtual clock on, and a wait without limit ends the program, since no other input
        // could ever end it.
        if (platform_internal::call_idle_driver()) {
        } else if (timeout_ms >= 0) {
            platform_clock_advance(static_cast<DWORD>(timeout_ms));
        } else {
            PostQuitMessage(0);
        }
    }
    void wake() override {}
    bool unattended() override { return !platform_internal::has_idle_driver(); }
    bool print_default(platform_print_setup* setup) override {
        setup->landscape = false;
        setup->copies = 1;
        paper(setup);
        return true;
    }
    bool print_dialog(HWND, platform_print_setup* setup) override {
        std::string path;
        int copies = 1;
        // A missing answer or an empty path counts as a cancelled dialog and leaves setup
        // untouched. Otherwise the orientation already in setup is kept.
        if (!platform_internal::take_print_answer(&path, &copies) || path.empty()) return false;
        paper(setup);
        setup->copies = copies;
        setup->output_path = path;
        return true;
    }
    bool print_document(const platform_print_setup& setup, const std::string& title,
                        const std::vector<platform_print_page>& pages, platform_print_continue keep_going,
                        void* context) override {
        if (!write_pdf(setup, pages, keep_going, context)) return false;
        platform_internal::record_print_job(
            platform_print_record{title, setup.output_path, static_cast<int>(pages.size())});
        return true;
    }
    void warp_pointer(POINT) override {}
    void confine_pointer(const RECT*) override {}
    void set_cursor_shape(int stock_id) override { cursor_ = stock_id; }
    void set_caret_rect(const RECT&) override {}
    bool clipboard_text(std::string* text) override {
        // The flag tells a clipboard never filled from one holding an empty string; for images, an
        // empty pixel vector itself means there is none.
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
    bool choose_file(const platform_file_request& request, std::string* path, int* filter_index) override {
        // Noted before an answer is sought, so a cancelled request is counted too.
        last_request_ = request;
        ++requests_;
        std::string answer;
        int index = request.filter_index;
        if (!platform_internal::take_file_answer(&answer, &index) || answer.empty()) return false;
        *path = answer;
        // Filter numbers start at 1: with three filters 1 to 3 are passed on, and any other leaves
        // the caller's value as it was.
        if (index >= 1 && index <= static_cast<int>(request.filters.size())) *filter_index = index;
        return true;
    }
    const platform_file_request& last_request() const { return last_request_; }
    int requests() const { return requests_; }
    int keyboard_layout_count() override { return layout_count_; }
    int keyboard_layout_active() override { return active_layout_; }
    void activate_keyboard_layout(int index) override {
        if (index >= 0 && index < layout_count_) active_layout_ = index;
    }
    void set_keyboard_layouts(int count) {
        layout_count_ = count;
        // Going back to the first layout keeps the active index in range when the count shrinks.
        active_layout_ = 0;
    }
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
    int layout_count_ = 1, active_layout_ = 0;
    std::string wallpaper_;
    std::vector<std::string> launches_;
    platform_file_request last_request_{};
    int requests_ = 0;
};

} // namespace

void platform_start_headless(int width, int height) {
    width = std::clamp(width, 1, 32767);
    height = std::clamp(height, 1, 32767);
    // A headless backend already running is only resized, so its clipboard, launches, layouts and
    // request count outlive a second start.
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend())) {
        h->set_size(width, height);
    } else {
        platform_stop();
        platform_internal::set_backend(new headless_backend(width, height));
    }
    platform_internal::install_builtin_classes();
    // The backend's wait advances this clock, so timeouts cost no real time.
    platform_clock_set_virtual(1000);
    platform_clock_set_ui_thread();
    // A virtual screen has no speakers either.
    platform_sound_use_silent_output(true);
    // Nor microphones: only the test source records there.
    platform_wave_in_use_system_devices(false);
}

void platform_headless_set_screen(int width, int height) {
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend())) {
        h->set_size(std::clamp(width, 1, 32767), std::clamp(height, 1, 32767));
        // Sent after the new size is stored, so that whoever asks for the screen size in response
        // gets the new one.
        platform_input_display_change();
    }
}

void platform_headless_set_keyboard_layouts(int count) {
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend()))
        h->set_keyboard_layouts(std::clamp(count, 1, 16));
}

void platform_set_clipboard_image(int width, int height, const std::vector<uint32_t>& pixels) {
    if (auto* h = dynamic_cast<headless_backend*>(platform_current_backend()))
        h->set_clipboard_image(width, height, pixels);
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

// Returns how many files have been asked for so far, so a caller can compare two calls to see
// whether a new request came. out may be null, and is left alone under another backend.
int platform_headless_file_request(platform_file_request* out) {
    auto* h = dynamic_cast<headless_backend*>(platform_current_backend());
    if (!h) return 0;
    if (out) *out = h->last_request();
    return h->requests();
}

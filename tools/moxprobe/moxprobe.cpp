// moxprobe [--screen WxH] [--test-window] SCRIPT [ARGUMENT...]: runs the program (or, with
// --test-window, a test window) on the headless backend and plays a script into it whenever it
// waits for input. A script with pen samples (or presses with a pressure) runs with a pen
// tablet attached. The arguments after the script are the program's command line. Exits 2 on a
// script error (also one found while playing), otherwise with the program's own exit code.
#include "platform/backends/backend.h"
#include "platform/system/platform_clock.h"
#include "platform/system/win_time.h"
#include "platform/window/win_input.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "tools/moxprobe/probe_script.h"
#include "tools/moxprobe/probe_target.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <png.h>

namespace {

// Also returned for bad arguments and for a script the program did not live to finish, in place of
// the program's own exit code.
constexpr int script_error = 2;

// Takes pixels as 0x00RRGGBB in rows without padding, top row first, so the vector must hold width
// * height of them. True when the file was written.
bool write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA; // 0x00RRGGBB little-endian is B, G, R, X in memory
    // Shots are read back by the tests at once: speed over size.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // The format carries alpha, and the screen's top byte is not opaque, so a copy gets it set:
    // 0x00FF8000 becomes 0xFFFF8000. Without this the shot would come out transparent.
    std::vector<uint32_t> opaque(pixels);
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

// The inverse of write_png. The size is set only on success, but the pixel vector may already have
// been resized when the read fails.
bool read_png(const std::string& path, int* width, int* height, std::vector<uint32_t>* pixels, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = "cannot read " + path + " as PNG";
        return false;
    }
    // Both limits are needed: 32767 x 32767 passes the side check but is over a billion pixels,
    // far above the 2^28 allowed, while 16384 x 16384 just fits. The product is taken in 64 bits
    // so that it cannot wrap, and the check comes before the buffer is allocated.
    if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767 ||
        static_cast<uint64_t>(image.width) * image.height > (uint64_t(1) << 28)) {
        // Leaving between begin and finish must free libpng's state by hand; when either of those
        // calls fails, libpng has freed it already.
        png_image_free(&image);
        *error = path + " is too large";
        return false;
    }
    // Must be set before finish_read: it makes libpng convert any source format to four bytes a
    // pixel, which is what the buffer is sized for.
    image.format = PNG_FORMAT_BGRA;
    pixels->assign(static_cast<size_t>(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        *error = "cannot read " + path + " as PNG";
        return false;
    }
    // Alpha is dropped, not blended, so a transparent pixel keeps its stored colour.
    for (uint32_t& p : *pixels) p &= 0x00FFFFFFu;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

// What a key press types on a US layout, for the keys a script names.
std::string typed_by(int vk) {
    // The high bit of the key state means held, which makes the value negative. It is read before
    // this press is delivered, so a script presses SHIFT or CONTROL in an earlier command.
    bool shift = GetAsyncKeyState(VK_SHIFT) < 0, ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter types a control character: C gives 'C' - 'A' + 1 = 3.
        if (ctrl) return std::string(1, static_cast<char>(vk - 'A' + 1));
        return std::string(1, static_cast<char>(shift ? vk : vk - 'A' + 'a'));
    }
    if (vk >= '0' && vk <= '9' && !ctrl) return std::string(1, static_cast<char>(vk));
    switch (vk) {
    case VK_RETURN: return "\r";
    case VK_ESCAPE: return "\x1b";
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_SPACE: return " ";
    default: return "";
    }
}

// Plays the commands from the idle callback. Each call runs commands until one gives the program
// input, then returns so that the program can take it; the next call comes when the program waits
// again. During a wait it moves the platform clock instead.
class player {
public:
    // The target is borrowed and must outlive the player.
    player(std::vector<probe_command> commands, probe_target* target)
        : commands_(std::move(commands)), target_(target) {}

    // Runs whenever the program waits with nothing to do.
    static void idle(void* p) { static_cast<player*>(p)->step(); }

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // A quit command also makes this true, since it moves next_ to the end.
    bool finished() const { return next_ >= commands_.size() && !waiting_; }
    int line() const { return next_ > 0 ? commands_[next_ - 1].line : 0; }

private:
    // Keeps only the first error and does not stop the script, so the report names the earliest
    // line that failed.
    void fail(const probe_command& c, const std::string& why) {
        if (error_.empty()) error_ = "line " + std::to_string(c.line) + ": " + why;
    }

    void step() {
        // An idle call after quit() means the program is waiting again instead of ending. The
        // first such call posts a quit message and the second exits the process, so a stuck
        // program cannot hang the run.
        if (quitting_) {
            // The program did not end after it was asked to: end it.
            if (++quit_rounds_ == 1) {
                if (error_.empty()) error_ = "the program did not end when asked to quit";
                PostQuitMessage(script_error);
            } else {
                std::fprintf(stderr, "moxprobe: the program keeps running; stopping it\n");
                // Exiting here skips the reporting at the end of main, hence the message above.
                std::exit(script_error);
            }
            return;
        }
        while (true) {
            if (waiting_) {
                // The subtraction is unsigned 32-bit, so it survives the tick count wrapping: from
                // 0xFFFFFFF0 to 0x10 is 32 ms.
                int64_t now = static_cast<int64_t>(GetTickCount() - start_);
                if (now < wait_until_) {
                    // The clock stops at the next timer on the way. With 400 ms left and a timer
                    // due in 30, it moves by 30 and returns, so the timer runs at its own time and
                    // not after the whole wait.
                    int64_t step = wait_until_ - now;
                    int next = platform_next_timer_ms();
                    if (next > 0 && next < step) step = next;
                    platform_clock_advance(static_cast<DWORD>(step));
                    return;
                }
                waiting_ = false;
            }
            // A script without a quit command ends as if it had one.
            if (next_ >= commands_.size()) {
                quit();
                return;
            }
            const probe_command& c = commands_[next_++];
            if (run(c)) return; // input went in: let the program take it
        }
    }

    // Sets quitting_ first, so that the next idle call goes to the forced ending in step(). The
    // message is posted, not sent, so closing runs in the program's own loop and not inside this
    // callback. The close command passes 0 where this passes 1, which lets the window tell them
    // apart.
    void quit() {
        quitting_ = true;
        HWND root = FindWindowA(target_->root_class(), nullptr);
        if (root) {
            PostMessageA(root, WM_CLOSE, 1, 0);
        } else {
            PostQuitMessage(0);
        }
    }

    // Only for commands whose first two numbers are X and Y; touch stores its ID first and reads
    // its own.
    POINT at(const probe_command& c) { return POINT{static_cast<LONG>(c.numbers[0]), static_cast<LONG>(c.numbers[1])}; }

    // True when the command gave the program input to take.
    bool run(const probe_command& c) {
        // Relies on parse_probe_script having checked names and argument counts: the numbers are
        // indexed without a test.
        const std::string& n = c.name;
        if (n == "wait") {
            // Only notes the start and the length; the loop in step() then does the waiting. A
            // wait of 0 ends at once.
            waiting_ = true;
            start_ = GetTickCount();
            wait_until_ = c.numbers[0];
            return false;
        }
        if (n == "move") {
            platform_input_move(at(c).x, at(c).y);
        } else if (n == "down" || n == "up") {
            bool down = n == "down";
            // The pen sample goes in ahead of the button, so the pressure is known when the press
            // arrives.
            if (c.pressure >= 0) platform_input_pen(at(c).x, at(c).y, static_cast<float>(c.pressure), false, down);
            platform_input_button(at(c).x, at(c).y, 0, down);
        } else if (n == "dblclick") {
            // Both clicks go in during one idle call, with no clock advance between them.
            for (int i = 0; i < 2; ++i) {
                platform_input_button(at(c).x, at(c).y, 0, true);
                platform_input_button(at(c).x, at(c).y, 0, false);
            }
        } else if (n == "rdown" || n == "rup") {
            platform_input_button(at(c).x, at(c).y, 1, n == "rdown");
        } else if (n == "wheel") {
            platform_input_wheel(at(c).x, at(c).y, static_cast<int>(c.numbers[2]));
        } else if (n == "pen") {
            bool touching = c.pressure > 0;
            platform_input_pen(at(c).x, at(c).y, static_cast<float>(c.pressure), c.eraser, touching);
            // The button follows changes of contact only: pressures 0, 0.5, 0.8, 0 give a move, a
            // press, a move and a release.
            if (touching != pen_down_) {
                platform_input_button(at(c).x, at(c).y, 0, touching);
                pen_down_ = touching;
            } else {
                platform_input_move(at(c).x, at(c).y);
            }
        } else if (n == "key") {
            int vk = static_cast<int>(c.numbers[0]);
            platform_input_key(vk, true, typed_by(vk).c_str());
        } else if (n == "keyup") {
            platform_input_key(static_cast<int>(c.numbers[0]), false, "");
        } else if (n == "char") {
            platform_input_text(c.text.c_str());
        } else if (n == "touch") {
            // The parser lets through only down, move and up, so the last case is up.
            int phase = c.text == "down" ? 0 : c.text == "move" ? 1 : 2;
            platform_input_touch(static_cast<DWORD>(c.numbers[0]), static_cast<int>(c.numbers[1]),
                                 static_cast<int>(c.numbers[2]), phase);
        } else if (n == "drop") {
            // A drop has no position of its own and lands at the cursor, so a script moves there
            // first.
            POINT p{0, 0};
            GetCursorPos(&p);
            platform_input_drop(p.x, p.y, {c.text});
        } else if (n == "clip-image") {
            int w = 0, h = 0;
            std::vector<uint32_t> pixels;
            std::string why;
            if (!read_png(c.text, &w, &h, &pixels, &why)) {
                fail(c, why);
            } else {
                platform_set_clipboard_image(w, h, pixels);
            }
            return false;
        } else if (n == "answer-file") {
            // Queuing an answer is not input, so the next command runs in the same idle call.
            platform_queue_file_answer(c.text);
            return false;
        } else if (n == "answer-file-filter") {
            platform_queue_file_answer(c.text, static_cast<int>(c.numbers[0]));
            return false;
        } else if (n == "answer-print") {
            // The parser leaves numbers empty when no copy count is given.
            platform_queue_print_answer(c.text, c.numbers.empty() ? 1 : static_cast<int>(c.numbers[0]));
            return false;
        } else if (n == "open-dialog") {
            std::string why;
            // Counts as input even though nothing was typed: the program target opens the dialog
            // from a timer, which needs the message loop to run.
            if (!target_->open_dialog(c.text, &why)) fail(c, why);
        } else if (n == "wait-ads") {
            std::string why;
            // Unlike wait, this and the next two hold up the idle call itself until the work ends
            // or the time is over, and running out of time is a script error.
            if (!target_->wait_background(static_cast<int>(c.numbers[0]), &why)) fail(c, why);
            return false;
        } else if (n == "wait-mail") {
            std::string why;
            if (!target_->wait_mail(static_cast<int>(c.numbers[0]), &why)) fail(c, why);
            return false;
        } else if (n == "wait-download") {
            std::string why;
            if (!target_->wait_download(static_cast<int>(c.numbers[0]), &why)) fail(c, why);
            return false;
        } else if (n == "online") {
            std::string why;
            if (!target_->pretend_online(&why)) fail(c, why);
            return false;
        } else if (n == "answer-dialog") {
            platform_queue_dialog_answer(static_cast<int>(c.numbers[0]));
            return false;
        } else if (n == "shot") {
            // Step returned after the last input, so the picture shows the screen once the program
            // has dealt with it and waits again.
            SIZE s = platform_current_backend()->screen_size();
            if (!write_png(c.text, s.cx, s.cy, platform_compose_screen(s.cx, s.cy))) fail(c, "cannot write " + c.text);
            return false;
        } else if (n == "dump") {
            std::string why;
            if (!target_->dump(c.text, &why)) fail(c, why);
            return false;
        } else if (n == "stack") {
            std::string why;
            if (!target_->stack_bytes(c.text, &why)) fail(c, why);
            return false;
        } else if (n == "selection" || n == "layer") {
            std::string why;
            const bool ok = n == "selection" ? target_->selection_picture(c.text, &why)
                                             : target_->layer_picture(c.numbers[0], c.text, &why);
            if (!ok) fail(c, why);
            return false;
        } else if (n == "close") {
            // Leaves quitting_ unset, so the commands behind it still play, for instance to answer
            // a question the program asks on closing.
            if (HWND root = FindWindowA(target_->root_class(), nullptr)) {
                PostMessageA(root, WM_CLOSE, 0, 0);
            } else {
                fail(c, "no window to close");
            }
        } else if (n == "quit") {
            // Skips whatever follows, so that finished() holds when the program ends.
            next_ = commands_.size();
            quit();
        }
        return true;
    }

    std::vector<probe_command> commands_;
    probe_target* target_;
    // Index of the next command to take; it moves on before the command runs, so the one running
    // is at next_ - 1.
    size_t next_ = 0;
    bool waiting_ = false;
    DWORD start_ = 0;
    // Milliseconds counted from start_, not a point in time.
    int64_t wait_until_ = 0;
    // Contact as last sent by a pen command; down and up do not change it.
    bool pen_down_ = false;
    bool quitting_ = false;
    int quit_rounds_ = 0;
    std::string error_;
};

int usage() {
    std::fprintf(stderr, "usage: moxprobe [--screen WxH] [--test-window] SCRIPT [ARGUMENT...]\n");
    return script_error;
}

} // namespace

// Options are accepted only in the order shown in the usage. The script is parsed in full before
// the platform starts, so a mistake in its last line is reported before anything runs.
int main(int argc, char** argv) {
    int width = 1024, height = 768;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--screen") == 0) {
        if (i + 1 >= argc || std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
            width > 32767 || height > 32767) {
            std::fprintf(stderr, "moxprobe: --screen takes WIDTHxHEIGHT\n");
            return script_error;
        }
        i += 2;
    }
    bool test_window = false;
    if (i < argc && std::strcmp(argv[i], "--test-window") == 0) {
        test_window = true;
        ++i;
    }
    if (i >= argc) return usage();
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "moxprobe: cannot read %s\n", argv[i]);
        return script_error;
    }
    std::stringstream source;
    source << in.rdbuf();
    std::vector<probe_command> commands;
    std::string error;
    if (!parse_probe_script(source.str(), &commands, &error)) {
        std::fprintf(stderr, "moxprobe: %s: %s\n", argv[i], error.c_str());
        return script_error;
    }

    // Comes before the pen device, the target and the run, which all work on the headless
    // platform.
    platform_start_headless(width, height);
    // A script that draws with pressure has a pen tablet, there from the start like a real one.
    for (const probe_command& c : commands)
        if (c.name == "pen" || (c.name == "down" && c.pressure >= 0)) {
            platform_input_pen_device("moxprobe pen");
            break;
        }
    std::unique_ptr<probe_target> target = test_window ? make_test_window_target() : make_program_target();
    // Moves the commands away, so the search for pen samples has to come before this.
    player p(std::move(commands), target.get());
    platform_set_idle_driver(&player::idle, &p);
    // The script's path takes the place of the program name: for "moxprobe s.txt a.mox" the target
    // gets two arguments and reads from index 1, a.mox.
    int code = target->run(argc - i, argv + i);
    // Unhooked before the player and the target go out of scope, as the driver holds a bare
    // pointer to the player.
    platform_set_idle_driver(nullptr, nullptr);
    platform_stop();
    if (p.failed() || !target->failure().empty()) {
        std::fprintf(stderr, "moxprobe: %s: %s\n", argv[i], p.failed() ? p.error().c_str() : target->failure().c_str());
        return script_error;
    }
    // Without this, a program that ended early with code 0 would pass as a success although later
    // commands never ran.
    if (!p.finished()) {
        std::fprintf(stderr, "moxprobe: %s: the program ended before the script did (after line %d)\n", argv[i],
                     p.line());
        return script_error;
    }
    return code;
}

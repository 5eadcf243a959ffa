#pragma once
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The seam between the window layer and what shows its windows. The layer keeps windows,
// messages, timers and pictures itself; a backend shows pictures, turns real input into
// layer input (through the platform_input_* calls below) and waits for it.
//
// Two backends exist: headless (a virtual screen and clock; input comes from a driver such as
// moxprobe's script) and GTK (one real window per top-level window without an owner; owned
// windows are composited into their owner's).

struct platform_file_request {
    bool save; // a save box rather than an open box
    HWND owner;
    std::string title;  // empty: the backend's own
    std::string folder; // native path, may be empty
    std::string file;   // proposed file name or path, may be empty
    // Filters as (description, semicolon-separated patterns); the index is 1-based.
    std::vector<std::pair<std::string, std::string>> filters;
    int filter_index;
    bool must_exist;
};

// A print target as the user chose it: the printer, the paper and its printable area (in
// points, as oriented), the resolution of the dots a printer DC counts in, the copies asked
// for, and (for a file target) where the file goes. What the backend needs to print to it is
// kept in state.
struct platform_print_setup {
    std::string printer;
    bool landscape = false;
    int copies = 1;
    int dpi = 300;
    double paper_width = 0, paper_height = 0;
    double left = 0, top = 0, width = 0, height = 0;
    std::string output_path;
    std::shared_ptr<void> state;
};

// One picture of a printed page: 0x00RRGGBB rows, top first, stretched into a rectangle in
// dots from the printable area's top-left corner.
struct platform_print_picture {
    double x = 0, y = 0, width = 0, height = 0;
    int columns = 0, rows = 0;
    std::vector<uint32_t> pixels;
};
using platform_print_page = std::vector<platform_print_picture>;
// Asked while a document is sent; false abandons it.
using platform_print_continue = bool (*)(void* context);

struct _cairo;
// Draws a page's pictures with cairo in points, the origin at the printable area's corner.
void platform_print_draw_page(_cairo* cr, int dpi, const platform_print_page& page);

class platform_backend {
public:
    virtual ~platform_backend() = default;

    // The screen: size in pixels (primary monitor) and the colour depth.
    virtual SIZE screen_size() = 0;
    virtual int screen_depth() = 0;

    // A top-level window appeared, changed place, size, visibility or title, or went away.
    virtual void window_changed(HWND window) = 0;
    virtual void window_destroyed(HWND window) = 0;
    // Pixels of a top-level window's picture changed inside rect (its client coordinates).
    virtual void present(HWND window, const RECT& rect) = 0;
    // Reads the screen as 0x00RRGGBB pixels (for a screen device context); false when unknown.
    virtual bool read_screen(const RECT& rect, uint32_t* pixels) = 0;

    // Waits until input arrives, something is posted, or timeout_ms passes (-1: no limit). The
    // layer calls it only when nothing waits in its queue.
    virtual void wait(int timeout_ms) = 0;
    // Another thread posted a message: end a wait early.
    virtual void wake() = 0;

    // Pointer: warp it (screen coordinates), confine it (null frees), show a cursor shape
    // (stock id of IDC_*, 0 for none while hidden).
    virtual void warp_pointer(POINT screen) = 0;
    virtual void confine_pointer(const RECT* screen) = 0;
    virtual void set_cursor_shape(int stock_id) = 0;
    // Where the input method's candidates go (screen coordinates of the caret).
    virtual void set_caret_rect(const RECT& screen) = 0;

    // Clipboard. Pictures come as 0x00RRGGBB rows, top row first.
    virtual bool clipboard_text(std::string* text) = 0;
    virtual void set_clipboard_text(const std::string& text) = 0;
    virtual bool clipboard_image(int* width, int* height, std::vector<uint32_t>* pixels) = 0;

    // The file chooser; true with the chosen native path and filter index.
    virtual bool choose_file(const platform_file_request& request, std::string* path, int* filter_index) = 0;

    // Keyboard layouts: their number and the active one; activate one by index.
    virtual int keyboard_layout_count() = 0;
    virtual int keyboard_layout_active() = 0;
    virtual void activate_keyboard_layout(int index) = 0;

    // Printing: the default printer (false when there is none), the print dialog (in: the
    // orientation and copies wanted; false when cancelled), and one document sent to the
    // chosen target (true when it was handed over whole; a failed or abandoned document leaves
    // no file behind).
    virtual bool print_default(platform_print_setup* setup) {
        (void)setup;
        return false;
    }
    virtual bool print_dialog(HWND owner, platform_print_setup* setup) {
        (void)owner;
        (void)setup;
        return false;
    }
    virtual bool print_document(const platform_print_setup& setup, const std::string& title,
                                const std::vector<platform_print_page>& pages, platform_print_continue keep_going,
                                void* context) {
        (void)setup;
        (void)title;
        (void)pages;
        (void)keep_going;
        (void)context;
        return false;
    }

    // The native dialogs (the file chooser, the print dialog) run loops of their own, which the
    // program's code waits in. A close asked from outside answers them as Cancel, so that the
    // code that opened them goes back to the program's loop, where the close is then delivered.
    // Whether one is open now; whether one open has not been answered yet.
    virtual bool native_dialog_open() { return false; }
    virtual bool native_dialog_unanswered() { return false; }
    // Answers every open native dialog as Cancel (each at most once); it returns from its run.
    virtual void cancel_native_dialogs() {}

    // True when nobody can answer a modal dialog (the headless backend without a driver): a
    // modal dialog without a queued answer then ends at once as if Escape were pressed.
    virtual bool unattended() { return false; }

    // Lets the display catch up with what the windows hold now (a window just shown is mapped
    // and drawn), without running the program's own messages. Nothing to do by default.
    virtual void flush() {}

    // Makes a picture file (an absolute native path) the desktop's wallpaper; false when the
    // desktop offers no way to.
    virtual bool set_wallpaper(const std::string& path) {
        (void)path;
        return false;
    }

    // Opens a URI (http, https, mailto or file, already checked by ShellExecuteA) with the
    // desktop's default handler; false when the desktop cannot.
    virtual bool open_uri(const std::string& uri) {
        (void)uri;
        return false;
    }
};

// The backend in use, null before one starts.
platform_backend* platform_current_backend();

// Starts the backend that MOX_BACKEND names (headless or gtk; gtk when unset), telling the
// user on stderr and returning false when it cannot start (no display, a display of fewer than
// 16 bits, an unknown name). Declared here, defined with the GTK backend (mox_platform_gtk).
bool platform_start(int* argc, char*** argv);
// The program's main: starts the backend (platform_start; exit code 1 when it cannot), runs
// winmain with the command line as Windows would hand it over (the arguments joined by blanks,
// each one that is not a switch in double quotes), stops the backend and returns winmain's
// result. Defined with the GTK backend.
using platform_winmain = int (*)(HINSTANCE instance, HINSTANCE previous, char* command_line, int show);
int platform_run_program(int argc, char** argv, platform_winmain winmain);
// What the program does when the connection to the display breaks while it runs (the GTK
// backend on X11), before the process ends with exit code 1 and a line on the error output
// saying why: it may write files, and must touch no window, since none can be shown any more.
// Null does nothing more. Defined with the GTK backend.
using platform_display_lost_handler = void (*)();
void platform_on_display_lost(platform_display_lost_handler handler);
// The program's arguments as they were given, without the program's name (whole arguments:
// a path that merely contains a switch is a path).
const std::vector<std::string>& platform_arguments();

// Starts the headless backend with a virtual screen and the virtual clock; the caller's thread
// becomes the UI thread. Calling it again resets the screen size.
void platform_start_headless(int width, int height);
// Destroys every window left and stops the backend.
void platform_stop();

// Lets the display show what the windows hold now, before the program goes on with work that
// keeps it from waiting for input (the splash during start-up).
void platform_flush_display();

// Called once for each top-level window when the display has first been given its picture
// (by the GTK backend, after the window's first draw), with the size drawn: how a developer's
// record notes when a window first showed. Null stops the calls.
using platform_frame_observer = void (*)(HWND window, int width, int height);
void platform_observe_first_frames(platform_frame_observer observer);
// The backend's report of a window's first drawn frame (calls the observer).
void platform_first_frame_drawn(HWND window, int width, int height);

// The module handle the program receives as its instance.
HINSTANCE platform_instance();

// Input, in screen coordinates, from a backend or a test. The layer routes it to windows (the
// top-most visible window under the pointer, or the window holding the capture), turns a
// second press within the double-click time and distance into a double click for classes with
// CS_DBLCLKS, keeps the key state and queues the messages.
void platform_input_move(int x, int y);
// button: 0 left, 1 right, 2 middle.
void platform_input_button(int x, int y, int button, bool down);
void platform_input_wheel(int x, int y, int delta);
// A key (virtual-key code) goes down or up; text is what the press types (UTF-8, may be empty),
// handed to TranslateMessage.
void platform_input_key(int vk, bool down, const char* text);
// Text from the input method: one WM_CHAR per UTF-8 byte to the focused window.
void platform_input_text(const char* utf8);
// Files dropped at a screen point onto the window under it (or its first ancestor that accepts
// files).
void platform_input_drop(int x, int y, const std::vector<std::string>& paths);
void platform_input_pen(int x, int y, float pressure, bool eraser, bool down);
// A pen device is there before its first sample (the backend found it at start), with its name.
void platform_input_pen_device(const char* name);
void platform_input_touch(DWORD id, int x, int y, int phase);
// The application as a whole gained or lost the user's focus (WM_ACTIVATEAPP, WM_ACTIVATE).
void platform_input_app_active(bool active);
// The window lost the keyboard (another window, a grab or a native dialog took it): every key
// and button believed held is released, as its release would be, since its real release will
// go elsewhere.
void platform_input_focus_lost();
// The state read again from the display (focus came back, a nested native dialog returned):
// held[vk] for each virtual-key code down now, buttons as platform_input_button numbers them
// (bit 0 left, 1 right, 2 middle). Keys and buttons believed held that are up are released as
// their releases would be; keys found held are taken as held without a press; buttons found
// held are left to their own press.
void platform_input_resync(const bool held[256], int buttons);
// The screen's size or depth changed: WM_DISPLAYCHANGE to every top-level window.
void platform_input_display_change();

// The picture of a top-level window's client area (0x00RRGGBB rows, top first; stride = width).
bool platform_window_pixels(HWND window, int* width, int* height, const uint32_t** pixels);
// Composes the screen: every visible top-level window at its place (owners below their owned
// windows) over black.
std::vector<uint32_t> platform_compose_screen(int width, int height);
// Composes what a window without an owner shows: its client picture with its visible owned
// windows over it; rect is in the window's client coordinates.
void platform_compose_window(HWND window, const RECT& rect, uint32_t* pixels, int stride);

// The headless backend's driver: called whenever the program waits with nothing to do (no
// posted message, no input, nothing to paint, no due timer). It injects input, advances the
// virtual clock, or ends the program. Without a driver, an idle wait advances the clock to the
// next timer, or, with no timer, posts WM_QUIT so the program cannot hang; and a modal dialog
// given no answer ends at once as if Escape were pressed.
using platform_idle_driver = void (*)(void* context);
void platform_set_idle_driver(platform_idle_driver driver, void* context);
// Headless answers for the next file dialog (a native path; an empty path cancels; a filter
// index above 0 is the filter the user chose, else the box's own stays) and for the next modal
// dialog (the command id it receives, as from Enter or Escape).
void platform_queue_file_answer(const std::string& path, int filter_index = 0);
void platform_queue_dialog_answer(int command_id);
// Takes the answer queued for the next modal dialog (false when none is queued): tests that
// queued answers for questions the program may or may not ask use it to see which were left
// unasked, and to clear them before the next case.
bool platform_take_dialog_answer(int* command_id);
// Headless answers for the next print dialog: the PDF file the job writes and the copies; an
// empty path cancels. Without an answer the print dialog is cancelled.
void platform_queue_print_answer(const std::string& pdf_path, int copies = 1);
// The documents the headless backend printed: title, file and page count, oldest first.
struct platform_print_record {
    std::string title;
    std::string path;
    int pages;
};
std::vector<platform_print_record> platform_headless_print_jobs();
// The headless backend's count of file boxes asked for so far, and the last one's request.
int platform_headless_file_request(platform_file_request* out);
// Headless clipboard contents.
void platform_set_clipboard_image(int width, int height, const std::vector<uint32_t>& pixels);
void platform_headless_set_screen(int width, int height);
// The number of keyboard layouts the headless backend offers (1 to 16; the first is active).
void platform_headless_set_keyboard_layouts(int count);
// The picture the program last asked the headless backend to make the wallpaper (it records the
// request and never touches the real desktop); empty when none was asked for.
std::string platform_headless_wallpaper();
// What the program asked the headless backend to open with the desktop's default handler, in
// order (the launch log; it never opens anything).
std::vector<std::string> platform_headless_launches();
// The cursor shape the headless backend shows now: a stock id of IDC_*, or 0 while the
// program hides the cursor.
int platform_headless_cursor_shape();
// The GTK backend's wallpaper: the desktop's background setting (GSettings
// "org.gnome.desktop.background", "picture-uri" and, where the schema has it,
// "picture-uri-dark") set to the file's URI; false, touching nothing, where that schema is not
// installed or the key cannot be written. Defined with the GTK backend (mox_platform_gtk).
bool platform_gsettings_set_wallpaper(const std::string& path);

// Milliseconds until the next timer is due (0 when one is due, -1 without timers).
int platform_next_timer_ms();
// Whether anything waits in the queue (posted, input, quit, paint, due timer).
bool platform_queue_has_work();

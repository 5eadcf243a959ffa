// The GTK backend: one real window for each top-level window without an owner, showing its
// picture with its owned windows (dialogs) composited over it; GDK input turned into layer
// input; the layer's queue served as a GLib source while a GLib loop other than ours runs (the
// file chooser), so the program keeps painting and ticking then.
#include "platform/backends/backend.h"

#include "platform/backends/gtk_display_loss.h"
#include "platform/backends/gtk_keys.h"
#include "platform/system/close_signals.h"
#include "platform/system/platform_clock.h"
#include "platform/utf8_text.h"
#include "platform/window/win_input.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <unistd.h>

namespace {

// Maps the layer's window handles to GTK widgets and carries traffic both ways. Outgoing calls
// such as window_changed and present update or invalidate a widget, and on_draw later fetches the
// pixels. Incoming GDK events reach on_event, which turns them into platform_input_* calls, with
// keys first passing through g_modifiers, g_pressed and the input method. The flags waiting_,
// held_ and dispatching_ decide together whether the GLib source may deliver the layer's messages.
// platform_run_program starts the backend, which needs GTK initialised first, then runs winmain
// and stops the backend.
class gtk_backend;
// Set by start_gtk once the object is built and cleared first thing in its destructor. The source
// callbacks and the idle callback queued on focus loss test it, because GLib may still call them
// when no backend is there.
gtk_backend* g_gtk = nullptr;

// GLib allocates the size handed to g_source_new and treats the block as a GSource, so base has to
// stay the first member if fields are ever added.
struct queue_source {
    GSource base;
};

// Ctrl and Alt as the Ctrl, Alt and AltGr keys hold them.
gtk_modifier_keys g_modifiers;
// The code each held key went down with.
gtk_pressed_keys g_pressed;

// The virtual key of a key event: a release gives the code of its key's press.
int vk_of(const GdkEventKey* e, bool down) {
    const unsigned code = e->hardware_keycode;
    // The translation depends on the keyval and the active layout, and both can change while a key
    // is held (Shift let go before the letter, say). The hardware code stays the same from press
    // to release, which is why g_pressed is given it too.
    return g_pressed.code(code, gtk_virtual_key(e->keyval, gtk_base_keyval(code), code, gtk_current_layout()), down);
}

// The text a key gives where the input method gives none: the editing keys' control
// characters, and Ctrl with a letter the letter's.
std::string key_text(int vk, guint state) {
    if (vk == VK_RETURN) return "\r";
    if (vk == VK_ESCAPE) return "\x1b";
    if (vk == VK_BACK) return "\b";
    if (vk == VK_TAB) return "\t";
    // Letter key codes equal the capital's ASCII code, so Shift makes no difference here: Ctrl+A
    // gives 65 - 65 + 1 = 1, Ctrl+C gives 3 and Ctrl+Z gives 26.
    if ((state & GDK_CONTROL_MASK) && vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(vk - 'A' + 1));
    return "";
}

// Tells the layer of a key's press or release; AltGr becomes Ctrl and Alt, and the first key
// the layer is told of carries the typed text.
void tell_key(int vk, bool down, const char* text) {
    // Room for two, since one AltGr event can turn into a Ctrl and an Alt change.
    gtk_modifier_keys::change changes[2];
    const int n = g_modifiers.key(vk, down, changes);
    // Only index 0 gets the text, so a key that expands into two changes still types once. With n
    // of 0 the layer hears nothing.
    for (int i = 0; i < n; ++i) platform_input_key(changes[i].vk, changes[i].down, i == 0 ? text : "");
}

// Only windows without an owner have an entry in widgets_; other top-level windows are first
// turned into their host with host_of. The GLib and GTK callbacks are static members that find
// their way back through the user data, the widget's "mox-window" data or g_gtk.
class gtk_backend : public platform_backend {
public:
    // Needs an open default display, which start_gtk has made sure of with gtk_init_check. It
    // reports touch and pen devices to the layer, creates the input method context, and attaches
    // the queue source and the close-request watch; the destructor releases those last three.
    gtk_backend() {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GList* touch = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_TOUCH);
        platform_set_touch_capacity(touch ? 10 : 0);
        // Only the list belongs to the caller; the devices in it stay the seat's, so they are not
        // released.
        g_list_free(touch);
        GList* tablets = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_TABLET_STYLUS);
        for (GList* l = tablets; l; l = l->next) {
            GdkInputSource s = gdk_device_get_source(GDK_DEVICE(l->data));
            // The stylus capability can list devices of other kinds; only pens and erasers count.
            // The first one found gives the layer its name, and pen_seen_ keeps later ones from
            // reporting again.
            if (s != GDK_SOURCE_PEN && s != GDK_SOURCE_ERASER) continue;
            // Known from the start, so that the program attaches the tablet before the first stroke.
            if (!pen_seen_) platform_input_pen_device(gdk_device_get_name(GDK_DEVICE(l->data)));
            pen_seen_ = true;
        }
        g_list_free(tablets);
        im_ = gtk_im_multicontext_new();
        // With preedit off, the input method may show unfinished text in a way of its own; this
        // backend connects only to "commit" and handles finished text.
        gtk_im_context_set_use_preedit(im_, FALSE);
        g_signal_connect(im_, "commit", G_CALLBACK(on_commit), this);

        // Static because GLib keeps the pointer to this table for as long as the source lives,
        // well past the end of the constructor.
        static GSourceFuncs funcs = {source_prepare, source_check, source_dispatch, nullptr, nullptr, nullptr};
        source_ = g_source_new(&funcs, sizeof(queue_source));
        // Idle priority lets GDK's input events and GTK's redraws go first, so a busy message
        // queue does not starve the dialog whose loop is running.
        g_source_set_priority(source_, G_PRIORITY_DEFAULT_IDLE);
        // Null means the default context. Attaching takes a reference of its own, which is why the
        // destructor both destroys the source and drops the reference from g_source_new.
        g_source_attach(source_, nullptr);
        // A signal's close request ends a wait; the queue source then finds it as work.
        if (const int fd = platform_close_request_fd(); fd >= 0)
            close_watch_ = g_unix_fd_add(fd, G_IO_IN, on_close_request, nullptr);
    }

    ~gtk_backend() override {
        // Comes before anything is torn down, so the callbacks that test g_gtk do nothing from
        // here on.
        if (g_gtk == this) g_gtk = nullptr;
        for (auto& [w, widget] : widgets_) gtk_widget_destroy(widget);
        widgets_.clear();
        g_source_destroy(source_);
        g_source_unref(source_);
        // An id of 0 means no watch was made, because there was no close-request descriptor at
        // construction.
        if (close_watch_) g_source_remove(close_watch_);
        g_object_unref(im_);
    }

    SIZE screen_size() override {
        GdkDisplay* d = gdk_display_get_default();
        GdkMonitor* m = gdk_display_get_primary_monitor(d);
        // A display may name no primary monitor; the first monitor stands in then, and 1024 by 768
        // is the answer when there is no monitor at all.
        if (!m) m = gdk_display_get_monitor(d, 0);
        GdkRectangle r{0, 0, 1024, 768};
        if (m) gdk_monitor_get_geometry(m, &r);
        return SIZE{r.width, r.height};
    }

    int screen_depth() override {
        GdkVisual* v = gdk_screen_get_system_visual(gdk_screen_get_default());
        return v ? gdk_visual_get_depth(v) : 0;
    }

    // Brings the real window in line with the layer's record, whatever changed: it makes the
    // widget on first show, then sets title, place, size, visibility and iconic state each time.
    // Child windows are ignored. An owned window has no widget, so its host is redrawn whole,
    // which also paints over the place the owned window has left.
    void window_changed(HWND w) override {
        if (!IsWindow(w) || (w->style & WS_CHILD)) return;
        HWND host = host_of(w);
        if (host != w) {
            // An owned window: its owner's real window shows it.
            if (GtkWidget* widget = find(host)) gtk_widget_queue_draw(widget);
            return;
        }
        GtkWidget* widget = find(w);
        bool visible = IsWindowVisible(w) != FALSE;
        if (!widget) {
            // A window gets its widget only when it first becomes visible. From then on hiding
            // keeps the widget, and window_destroyed is what removes it.
            if (!visible) return;
            widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            widgets_[w] = widget;
            // Keeps GTK from painting its theme background, since on_draw supplies the picture.
            gtk_widget_set_app_paintable(widget, TRUE);
            // WS_CAPTION is made of two bits, so the whole mask is compared: a window with only
            // the border bit gets no decoration.
            gtk_window_set_decorated(GTK_WINDOW(widget), (w->style & WS_CAPTION) == WS_CAPTION);
            // The window manager takes the type hint into account when the window is mapped, so it
            // is set here, before gtk_widget_show.
            if (w->is_dialog) gtk_window_set_type_hint(GTK_WINDOW(widget), GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
            gtk_widget_add_events(widget, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                              GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                              GDK_FOCUS_CHANGE_MASK | GDK_TOUCH_MASK | GDK_STRUCTURE_MASK);
            // The way back from widget to handle for the static callbacks. It is a plain pointer
            // that owns nothing, so on_draw, on_event, on_delete and on_drop each test it with
            // IsWindow before using the window.
            g_object_set_data(G_OBJECT(widget), "mox-window", w);
            g_signal_connect(widget, "draw", G_CALLBACK(on_draw), this);
            g_signal_connect(widget, "event", G_CALLBACK(on_event), this);
            g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), this);
            g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_drop), this);
            static GtkTargetEntry uris = {const_cast<char*>("text/uri-list"), 0, 0};
            // GTK_DEST_DEFAULT_ALL lets GTK handle the drag's motion, highlight and data request
            // itself, so "drag-data-received" is the only drag signal needed here.
            gtk_drag_dest_set(widget, GTK_DEST_DEFAULT_ALL, &uris, 1, GDK_ACTION_COPY);
        }
        gtk_window_set_title(GTK_WINDOW(widget), w->text.c_str());
        RECT r = w->rect;
        gtk_window_move(GTK_WINDOW(widget), r.left, r.top);
        // GTK wants sizes above zero, so an empty rectangle becomes 1 by 1. The size request on
        // the next line also sets the window's minimum, which keeps the user from shrinking it
        // below the layer's size.
        gtk_window_resize(GTK_WINDOW(widget), std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top));
        gtk_widget_set_size_request(widget, std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top));
        // The GdkWindow exists only once the widget is realized, and both the compression setting
        // and the cursor need it. That is why they follow show and realize.
        if (visible && !gtk_widget_get_visible(widget)) {
            gtk_widget_show(widget);
            gtk_widget_realize(widget);
            // Every pointer and pen sample reaches the program: GDK would otherwise merge the
            // motions of one frame into the last, and a quick stroke would lose its turns and
            // its pressure changes.
            gdk_window_set_event_compression(gtk_widget_get_window(widget), FALSE);
            // Cursor shapes chosen before this window had a GdkWindow were only noted in cursor_,
            // so the current one is applied now.
            apply_cursor(widget);
        } else if (!visible && gtk_widget_get_visible(widget)) {
            gtk_widget_hide(widget);
        }
        // The resulting state change comes back as GDK_WINDOW_STATE, where on_event compares it
        // with w->iconic and, finding them equal, does not call ShowWindow again.
        if (visible && w->iconic) gtk_window_iconify(GTK_WINDOW(widget));
        if (visible && !w->iconic) gtk_window_deiconify(GTK_WINDOW(widget));
        gtk_widget_queue_draw(widget);
    }

    // The entry leaves the map before the widget is destroyed, so anything that runs during the
    // destruction no longer finds it. For an owned window the host is redrawn instead; host_of
    // reads w's owner, so w must still be readable at this call.
    void window_destroyed(HWND w) override {
        auto it = widgets_.find(w);
        if (it != widgets_.end()) {
            GtkWidget* widget = it->second;
            widgets_.erase(it);
            gtk_widget_destroy(widget);
            return;
        }
        HWND host = host_of(w);
        if (GtkWidget* widget = find(host)) gtk_widget_queue_draw(widget);
    }

    // Only marks an area as stale; the pixels are fetched when GTK next calls on_draw. Without a
    // widget, because the host was never shown, there is nothing to do.
    void present(HWND w, const RECT& rect) override {
        HWND host = host_of(w);
        GtkWidget* widget = find(host);
        if (!widget) return;
        RECT hc = platform_internal::client_screen_rect(host);
        RECT wc = platform_internal::client_screen_rect(w);
        int b = platform_internal::border_of(host);
        // Goes from w's client coordinates through the screen to the host's widget. With rect.left
        // 10, w's client area at 150, the host's at 100 and a border of 1, x is 10 + 150 - 100 + 1
        // = 61.
        int x = rect.left + wc.left - hc.left + b, y = rect.top + wc.top - hc.top + b;
        gtk_widget_queue_draw_area(widget, x, y, rect.right - rect.left, rect.bottom - rect.top);
    }

    // The caller's buffer must hold width times height pixels. If the captured picture is smaller
    // than asked for, the pixels beyond it are left as they were; if there is no picture, the
    // buffer is untouched.
    bool read_screen(const RECT& rect, uint32_t* pixels) override {
        int w = rect.right - rect.left, h = rect.bottom - rect.top;
        GdkWindow* root = gdk_get_default_root_window();
        GdkPixbuf* shot = root ? gdk_pixbuf_get_from_window(root, rect.left, rect.top, w, h) : nullptr;
        if (!shot) return false;
        int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
        const guchar* data = gdk_pixbuf_get_pixels(shot);
        for (int y = 0; y < h && y < gdk_pixbuf_get_height(shot); ++y) {
            for (int x = 0; x < w && x < gdk_pixbuf_get_width(shot); ++x) {
                // Rows can be padded, so they are stepped by the stride, and pixels by 3 or 4
                // bytes with any alpha ignored. The bytes 0x12, 0x34, 0x56 become 0x00123456.
                const guchar* p = data + static_cast<size_t>(y) * stride + x * channels;
                pixels[static_cast<size_t>(y) * w + x] = (static_cast<uint32_t>(p[0]) << 16) |
                                                         (static_cast<uint32_t>(p[1]) << 8) | p[2];
            }
        }
        g_object_unref(shot);
        return true;
    }

    void wait(int timeout_ms) override {
        // Saved and restored rather than reset, because a wait can run inside another one. While
        // waiting_ is set the queue source stays silent, so messages are left for the program's
        // own loop instead of being dispatched in here.
        bool saved = waiting_;
        waiting_ = true;
        bool expired = false;
        guint timer = 0;
        // A negative timeout sets no timer, so only work in the queue ends the loop. A timeout of
        // 0 still turns the GLib loop until the timer has fired.
        if (timeout_ms >= 0) {
            timer = g_timeout_add(
                static_cast<guint>(timeout_ms),
                [](gpointer p) -> gboolean {
                    *static_cast<bool*>(p) = true;
                    // Removes the timer as it fires, so its id is no longer valid when the loop
                    // ends through expired.
                    return G_SOURCE_REMOVE;
                },
                &expired);
        }
        while (!expired && !platform_queue_has_work()) g_main_context_iteration(nullptr, TRUE);
        // A timer that has not fired must go before this function returns, because it holds the
        // address of the local variable expired. One that has fired is already removed, and
        // removing it again would draw a GLib warning.
        if (timer && !expired) g_source_remove(timer);
        waiting_ = saved;
    }

    // May be called from another thread: g_main_context_wakeup is thread-safe and makes the
    // blocking iteration in wait return, after which the loop looks at the queue again.
    void wake() override { g_main_context_wakeup(nullptr); }

    // Finds the real window that shows the point and moves the pointer relative to it; with no
    // realized widget there, the pointer stays where it is.
    void warp_pointer(POINT screen) override {
        HWND w = platform_internal::top_level_of(platform_internal::window_from_point(screen));
        GtkWidget* widget = find(host_of(w));
        if (!widget || !gtk_widget_get_window(widget)) return;
        HWND host = host_of(w);
        int ox, oy;
        gdk_window_get_origin(gtk_widget_get_window(widget), &ox, &oy);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        // The real window may stand elsewhere than the layer's rectangle says, so the point is
        // taken relative to that rectangle and added to the true origin. With rect.left 100, a
        // true origin of 108 and screen.x 150, the pointer goes to 158.
        gdk_device_warp(pointer, gdk_screen_get_default(), ox + screen.x - host->rect.left,
                        oy + screen.y - host->rect.top);
    }

    void confine_pointer(const RECT* screen) override {
        // gdk_pointer_grab is deprecated in GTK 3, but the newer seat grab has no argument for a
        // window to confine the pointer to.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (!screen) {
            // Ungrabs only when a grab of ours succeeded, as confined_ records; freeing an
            // unconfined pointer is then harmless to repeat.
            if (confined_) gdk_pointer_ungrab(GDK_CURRENT_TIME);
            confined_ = false;
            return;
        }
        // The rectangle's centre picks the window: from 100 to 300 it is 200. The grab then
        // confines the pointer to the whole real window that shows this point.
        POINT centre{(screen->left + screen->right) / 2, (screen->top + screen->bottom) / 2};
        HWND host = host_of(platform_internal::top_level_of(platform_internal::window_from_point(centre)));
        GtkWidget* widget = find(host);
        if (!widget || !gtk_widget_get_window(widget)) return;
        GdkWindow* gw = gtk_widget_get_window(widget);
        auto mask = static_cast<GdkEventMask>(GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        confined_ = gdk_pointer_grab(gw, TRUE, mask, gw, nullptr, GDK_CURRENT_TIME) == GDK_GRAB_SUCCESS;
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    void set_cursor_shape(int stock_id) override {
        // Kept as well as applied, so that windows shown later start with the same shape.
        cursor_ = stock_id;
        for (auto& [w, widget] : widgets_) apply_cursor(widget);
    }

    void set_caret_rect(const RECT& screen) override {
        HWND host = host_of(platform_internal::top_level_of(GetFocus()));
        if (!host) return;
        // GTK expects the caret relative to the client window set on focus-in, so the host's
        // position is taken off the screen coordinates.
        GdkRectangle r{screen.left - host->rect.left, screen.top - host->rect.top, screen.right - screen.left,
                       screen.bottom - screen.top};
        gtk_im_context_set_cursor_location(im_, &r);
    }

    bool clipboard_text(std::string* text) override {
        // gtk_clipboard_wait_for_text runs a GLib loop until the owner of the clipboard answers.
        // The hold keeps the queue source from delivering messages to the program while it is
        // still inside this call.
        hold_dispatch hold(this);
        gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        if (!t) return false;
        *text = t;
        g_free(t);
        return true;
    }

    void set_clipboard_text(const std::string& text) override {
        // The length is given in bytes, and GTK makes its own copy, so text may go away after the
        // call.
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), static_cast<gint>(text.size()));
    }

    bool clipboard_image(int* width, int* height, std::vector<uint32_t>* pixels) override {
        // Waits in a nested loop just as clipboard_text does, so the queue is held here too.
        hold_dispatch hold(this);
        GdkPixbuf* image = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        if (!image) return false;
        int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
        // The picture comes from another program, so its size is bounded before memory is taken.
        // 16384 by 16384 is exactly 2^28 pixels and passes; 32767 by 32767 passes the side limits
        // but not this one. The product is formed in 64 bits, so it cannot overflow. On refusal
        // the outputs are left alone.
        bool ok = w > 0 && h > 0 && w <= 32767 && h <= 32767 && static_cast<uint64_t>(w) * h <= (uint64_t(1) << 28) &&
                  gdk_pixbuf_get_bits_per_sample(image) == 8 && gdk_pixbuf_get_n_channels(image) >= 3;
        if (ok) {
            int stride = gdk_pixbuf_get_rowstride(image), channels = gdk_pixbuf_get_n_channels(image);
            const guchar* data = gdk_pixbuf_read_pixels(image);
            pixels->assign(static_cast<size_t>(w) * h, 0);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const guchar* p = data + static_cast<size_t>(y) * stride + x * channels;
                    (*pixels)[static_cast<size_t>(y) * w + x] = (static_cast<uint32_t>(p[0]) << 16) |
                                                                (static_cast<uint32_t>(p[1]) << 8) | p[2];
                }
            }
            *width = w;
            *height = h;
        }
        g_object_unref(image);
        return ok;
    }

    // Builds the chooser, runs it in a nested loop during which the queue source keeps serving the
    // program, and then reads the result. The chooser must live until the chosen name and filter
    // have been read, so it is released last.
    bool choose_file(const platform_file_request& request, std::string* path, int* filter_index) override {
        GtkWindow* parent = nullptr;
        if (GtkWidget* widget = find(host_of(platform_internal::top_level_of(request.owner))))
            parent = GTK_WINDOW(widget);
        // The native chooser: the desktop's file dialog through its portal where one runs,
        // GTK's own chooser otherwise.
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            request.title.empty() ? nullptr : request.title.c_str(), parent,
            request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
        std::vector<GtkFileFilter*> filters;
        for (const auto& [description, patterns] : request.filters) {
            GtkFileFilter* f = gtk_file_filter_new();
            gtk_file_filter_set_name(f, description.c_str());
            // Glob patterns (portals take no custom filters), spelled to match either case.
            size_t start = 0;
            // Splits at semicolons: "*.bmp;*.dib" gives "*.bmp" and then "*.dib". Empty pieces, as
            // left by a trailing or doubled semicolon, are skipped, and the piece without a
            // semicolon after it ends the loop.
            while (start <= patterns.size()) {
                size_t end = patterns.find(';', start);
                std::string one = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (!one.empty()) gtk_file_filter_add_pattern(f, caseless_pattern(one).c_str());
                if (end == std::string::npos) break;
                start = end + 1;
            }
            // The chooser takes over the new filter's floating reference. The pointers collected
            // in filters are therefore borrowed, and serve below only while the chooser exists.
            gtk_file_chooser_add_filter(fc, f);
            filters.push_back(f);
        }
        // An index outside 1 to the number of filters is ignored, which leaves the choice of
        // filter to the chooser.
        if (request.filter_index >= 1 && request.filter_index <= static_cast<int>(filters.size())) {
            gtk_file_chooser_set_filter(fc, filters[static_cast<size_t>(request.filter_index - 1)]);
        }
        if (!request.folder.empty()) gtk_file_chooser_set_current_folder(fc, request.folder.c_str());
        if (!request.file.empty()) {
            // A file to be saved need not exist, so its name is only proposed. A file to be opened
            // is preselected when it is an existing regular file in the given folder; without a
            // folder the name is not used.
            if (request.save) {
                gtk_file_chooser_set_current_name(fc, request.file.c_str());
            } else if (!request.folder.empty()) {
                std::string full = request.folder + "/" + request.file;
                if (g_file_test(full.c_str(), G_FILE_TEST_IS_REGULAR)) gtk_file_chooser_set_filename(fc, full.c_str());
            }
        }
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        bool ok = false;
        {
            // Registered in a scope of its own, so the entry is gone as soon as the run has ended
            // and before anything else happens.
            open_native_dialog open(this, G_OBJECT(chooser));
            // A dialog answered by cancel_native_dialogs counts as cancelled, whatever response
            // the run returned.
            ok = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT && !open.answered();
        }
        // The chooser's loop kept the releases of keys and buttons (the click that opened it
        // among them) from the program's window.
        resync_input();
        if (ok) {
            gchar* name = gtk_file_chooser_get_filename(fc);
            // GTK gives no name when the choice has no local path; this then counts as no choice,
            // and path keeps its value.
            ok = name != nullptr;
            if (name) *path = name;
            g_free(name);
            GtkFileFilter* chosen = gtk_file_chooser_get_filter(fc);
            // Compares pointers to find which of our filters was active, and counts from 1 like
            // the request. If none matches, filter_index keeps the caller's value.
            for (size_t i = 0; i < filters.size(); ++i) {
                if (filters[i] == chosen) *filter_index = static_cast<int>(i) + 1;
            }
        }
        g_object_unref(chooser);
        return ok;
    }

    bool print_default(platform_print_setup* setup) override {
        // Any printer will do, GTK's print-to-file target among them, so that printing is
        // offered on every machine; the first one found ends the search.
        hold_dispatch hold(this);
        std::string found;
        // The last argument makes the call wait until the printers have been listed, which runs a
        // GLib loop; hence the hold above.
        gtk_enumerate_printers(
            [](GtkPrinter* printer, gpointer data) -> gboolean {
                *static_cast<std::string*>(data) = gtk_printer_get_name(printer);
                return TRUE;
            },
            &found, nullptr, TRUE);
        if (found.empty()) return false;
        // Only the name and the number of copies are filled in. The state that print_document
        // needs comes from print_dialog.
        setup->printer = found;
        setup->copies = 1;
        return true;
    }

    // Fills setup only when the user accepted and a printer is selected; otherwise it returns
    // false and setup keeps what it had. Everything is read from the dialog before it is
    // destroyed.
    bool print_dialog(HWND owner, platform_print_setup* setup) override {
        GtkWindow* parent = nullptr;
        if (GtkWidget* widget = find(host_of(platform_internal::top_level_of(owner)))) parent = GTK_WINDOW(widget);
        GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
        GtkPrintUnixDialog* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
        GtkPageSetup* page_setup = gtk_page_setup_new();
        gtk_page_setup_set_orientation(page_setup, setup->landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                    : GTK_PAGE_ORIENTATION_PORTRAIT);
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_n_copies(settings, std::max(setup->copies, 1));
        gtk_print_settings_set_orientation(settings, gtk_page_setup_get_orientation(page_setup));
        gtk_print_unix_dialog_set_page_setup(unix_dialog, page_setup);
        gtk_print_unix_dialog_set_settings(unix_dialog, settings);
        // Copies are printed as separate jobs by the program itself.
        gtk_print_unix_dialog_set_manual_capabilities(unix_dialog, static_cast<GtkPrintCapabilities>(
                                                                       GTK_PRINT_CAPABILITY_COPIES |
                                                                       GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                                                       GTK_PRINT_CAPABILITY_GENERATE_PS));
        // The dialog holds references of its own to both objects, so these can be dropped here.
        g_object_unref(page_setup);
        g_object_unref(settings);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        bool chosen = false;
        {
            open_native_dialog open(this, G_OBJECT(dialog));
            chosen = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK && !open.answered();
        }
        resync_input();
        GtkPrinter* printer = chosen ? gtk_print_unix_dialog_get_selected_printer(unix_dialog) : nullptr;
        if (printer) {
            auto* job = new print_target;
            job->printer = GTK_PRINTER(g_object_ref(printer));
            // This getter hands over a reference, unlike those for the printer and the page setup,
            // which return borrowed objects and so need g_object_ref. print_target's destructor
            // releases all three alike.
            job->settings = gtk_print_unix_dialog_get_settings(unix_dialog);
            job->page_setup = GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(unix_dialog)));
            setup->printer = gtk_printer_get_name(printer);
            setup->copies = std::max(gtk_print_settings_get_n_copies(job->settings), 1);
            setup->landscape = gtk_page_setup_get_orientation(job->page_setup) == GTK_PAGE_ORIENTATION_LANDSCAPE ||
                               gtk_page_setup_get_orientation(job->page_setup) == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE;
            // A resolution of 0 means the settings name none: 300 is used then, 600 stays 600, and
            // 2400 is cut to 1200.
            const int resolution = gtk_print_settings_get_resolution(job->settings);
            setup->dpi = resolution > 0 ? std::min(resolution, 1200) : 300;
            // GTK's paper and page sizes already take the orientation into account, so landscape
            // A4 gives a width of about 842 points and a height of about 595.
            setup->paper_width = gtk_page_setup_get_paper_width(job->page_setup, GTK_UNIT_POINTS);
            setup->paper_height = gtk_page_setup_get_paper_height(job->page_setup, GTK_UNIT_POINTS);
            setup->left = gtk_page_setup_get_left_margin(job->page_setup, GTK_UNIT_POINTS);
            setup->top = gtk_page_setup_get_top_margin(job->page_setup, GTK_UNIT_POINTS);
            setup->width = gtk_page_setup_get_page_width(job->page_setup, GTK_UNIT_POINTS);
            setup->height = gtk_page_setup_get_page_height(job->page_setup, GTK_UNIT_POINTS);
            // Present when the job goes to a file. A URI that is no local file name yields null,
            // and output_path then stays as it was.
            if (const char* uri = gtk_print_settings_get(job->settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
                if (gchar* file = g_filename_from_uri(uri, nullptr, nullptr)) {
                    setup->output_path = file;
                    g_free(file);
                }
            }
            // The header cannot name print_target, so the pointer is held as void with a deleter
            // that knows the type. Copies of setup share the one target, which is released with
            // the last of them.
            setup->state = std::shared_ptr<void>(job, [](void* p) { delete static_cast<print_target*>(p); });
        }
        gtk_widget_destroy(dialog);
        return printer != nullptr;
    }

    // A job's surface is made at the paper's portrait size: each page of a landscape job is
    // given the turned size first, as the page's layout was made for it.
    static void start_oriented_page(cairo_surface_t* surface, GtkPageSetup* page_setup) {
        // Both sizes come already turned, so a landscape A4 page sets about 842 by 595 on a
        // surface made at 595 by 842. cairo accepts a new size only before anything is drawn on
        // the page, so this has to run at the top of each page.
        const double width = gtk_page_setup_get_paper_width(page_setup, GTK_UNIT_POINTS);
        const double height = gtk_page_setup_get_paper_height(page_setup, GTK_UNIT_POINTS);
        const GtkPageOrientation orientation = gtk_page_setup_get_orientation(page_setup);
        const bool portrait = orientation == GTK_PAGE_ORIENTATION_PORTRAIT ||
                              orientation == GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT;
        switch (cairo_surface_get_type(surface)) {
        case CAIRO_SURFACE_TYPE_PDF: cairo_pdf_surface_set_size(surface, width, height); break;
        case CAIRO_SURFACE_TYPE_PS:
            cairo_ps_surface_set_size(surface, width, height);
            // Puts the comment that follows into this page's setup section instead of the
            // document's header, so each page states its own orientation.
            cairo_ps_surface_dsc_begin_page_setup(surface);
            cairo_ps_surface_dsc_comment(surface,
                                         portrait ? "%%PageOrientation: Portrait" : "%%PageOrientation: Landscape");
            break;
        default: break;
        }
    }

    bool print_document(const platform_print_setup& setup, const std::string& title,
                        const std::vector<platform_print_page>& pages, platform_print_continue keep_going,
                        void* context) override {
        auto* target = static_cast<print_target*>(setup.state.get());
        // A setup without a target or a document without pages fails here, before a job exists or
        // a file is opened.
        if (!target || pages.empty()) return false;
        // One copy a job: the program asks for each copy itself.
        GtkPrintSettings* settings = gtk_print_settings_copy(target->settings);
        // Changed on a copy, since the target's own settings are shared by every job printed from
        // the same setup.
        gtk_print_settings_set_n_copies(settings, 1);
        GtkPrintJob* job = gtk_print_job_new(title.c_str(), target->printer, settings, target->page_setup);
        g_object_unref(settings);
        GError* error = nullptr;
        cairo_surface_t* surface = gtk_print_job_get_surface(job, &error);
        // From here a file target has been opened for this document.
        const bool file_started = surface != nullptr;
        // Having a surface is not enough: an error reported along with it also fails the document,
        // and the file already begun is then removed at the end.
        bool ok = surface && !error;
        if (error) g_error_free(error);
        if (ok) {
            cairo_t* cr = cairo_create(surface);
            for (const platform_print_page& page : pages) {
                start_oriented_page(surface, target->page_setup);
                // Saved and restored around each page; otherwise the shifts by left and top would
                // add up from page to page.
                cairo_save(cr);
                cairo_translate(cr, setup.left, setup.top);
                platform_print_draw_page(cr, setup.dpi, page);
                cairo_restore(cr);
                cairo_show_page(cr);
            }
            // A cairo context keeps its first error and ignores later drawing, so one test after
            // the loop covers every page.
            ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
            cairo_destroy(cr);
            // Finishing writes out what is still buffered, so a write failure may show only now;
            // the surface's status is therefore read after it. The surface is the job's and is not
            // destroyed here.
            cairo_surface_finish(surface);
            ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        }
        if (ok) {
            // Sent in the background; meanwhile the program's windows keep painting through the
            // abort procedure and this loop's own dispatch.
            struct sending {
                bool done = false;
                bool ok = false;
            } state;
            // The callback writes to state on this function's stack, so the function must not
            // return before done is set; the loop below sees to that.
            gtk_print_job_send(
                job,
                [](GtkPrintJob*, gpointer data, const GError* failure) {
                    auto* s = static_cast<sending*>(data);
                    s->ok = failure == nullptr;
                    s->done = true;
                },
                &state, nullptr);
            // A job handed to the printer cannot be called back: the wait lasts until it is
            // delivered or refused.
            while (!state.done) {
                // Does not block, so that keep_going gets its turn on each round; the 2 ms sleep
                // keeps the loop from using a whole processor.
                g_main_context_iteration(nullptr, FALSE);
                if (keep_going) keep_going(context);
                if (!state.done) g_usleep(2000);
            }
            ok = state.ok;
        }
        g_object_unref(job);
        // A file target that did not receive the whole document keeps nothing of it.
        if (!ok && file_started && !setup.output_path.empty()) ::unlink(setup.output_path.c_str());
        return ok;
    }

    void flush() override {
        // Let GDK map and draw the windows shown so far: a few rounds of pending events,
        // without dispatching the program's own queue in between.
        hold_dispatch hold(this);
        GdkDisplay* display = gdk_display_get_default();
        // Bounded on both sides. A quiet display ends it in the third round after two sleeps of 5
        // ms; a display that never falls quiet is left after 20 rounds of at most 200 events each,
        // so an endless animation cannot hold the program here.
        for (int round = 0; round < 20; ++round) {
            // Waits until the X server has handled the requests sent so far, so the events they
            // cause can be picked up in this round.
            if (display) gdk_display_sync(display);
            bool any = false;
            for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) {
                g_main_context_iteration(nullptr, FALSE);
                any = true;
            }
            if (!any && round >= 2) break;
            g_usleep(5000);
        }
    }

    // Asks XKB for the number of groups. Without an X11 display, or when the query fails, the
    // answer is 1, so there is always a layout 0 to be active.
    int keyboard_layout_count() override {
        Display* d = x_display();
        if (!d) return 1;
        XkbDescPtr k = XkbGetKeyboard(d, XkbControlsMask, XkbUseCoreKbd);
        int n = (k && k->ctrls) ? std::max<int>(1, k->ctrls->num_groups) : 1;
        if (k) XkbFreeKeyboard(k, 0, True);
        return n;
    }

    int keyboard_layout_active() override {
        Display* d = x_display();
        XkbStateRec state;
        // Falls back to the first layout when there is no X11 display or XKB does not answer.
        if (!d || XkbGetState(d, XkbUseCoreKbd, &state) != Success) return 0;
        return state.group;
    }

    void activate_keyboard_layout(int index) override {
        if (Display* d = x_display()) {
            XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned>(index));
            // Xlib buffers requests; without the flush the switch could wait until some later call
            // sends the buffer.
            XFlush(d);
        }
    }

    bool set_wallpaper(const std::string& path) override { return platform_gsettings_set_wallpaper(path); }

    bool open_uri(const std::string& uri) override {
        GError* error = nullptr;
        const gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
        if (error) g_error_free(error);
        return ok != FALSE;
    }

    bool native_dialog_open() override { return !native_dialogs_.empty(); }

    // Differs from native_dialog_open between an answer and the end of the run: the dialog is then
    // still listed but marked answered, so this is false while the other is true.
    bool native_dialog_unanswered() override {
        for (const native_dialog& d : native_dialogs_)
            if (!d.answered) return true;
        return false;
    }

    // Ends each dialog through its response, so its run returns in the ordinary way and the code
    // that opened it cleans up. GtkFileChooserNative is no GtkDialog, so its "response" signal is
    // emitted directly.
    void cancel_native_dialogs() override {
        // Innermost first: an outer dialog's loop can only end once the inner one's has.
        for (auto it = native_dialogs_.rbegin(); it != native_dialogs_.rend(); ++it) {
            if (it->answered) continue;
            // Marked before the response is sent, so that code run by the response which asks for
            // another cancel passes this dialog over.
            it->answered = true;
            // The dialog's own answer: its run returns with it and hides the dialog.
            if (GTK_IS_DIALOG(it->object))
                gtk_dialog_response(GTK_DIALOG(it->object), GTK_RESPONSE_CANCEL);
            else
                g_signal_emit_by_name(it->object, "response", GTK_RESPONSE_CANCEL);
        }
    }

    // True once a pen or eraser was found at start or has sent a sample. The constructor uses it
    // to report just the first device.
    bool pen_seen_ = false;

private:
    // A native dialog while its run lasts, and whether a close from outside answered it.
    struct native_dialog {
        // Borrowed: choose_file and print_dialog keep the object alive for longer than its entry.
        GObject* object;
        bool answered;
    };
    // Lists a dialog for exactly as long as the object's scope. Scopes nest as the dialogs do, so
    // the last entry is the innermost dialog.
    struct open_native_dialog {
        gtk_backend* b;
        size_t index;
        // Remembers an index rather than a pointer, because a dialog opened inside this one can
        // make the vector move its entries.
        open_native_dialog(gtk_backend* backend, GObject* object) : b(backend), index(backend->native_dialogs_.size()) {
            b->native_dialogs_.push_back(native_dialog{object, false});
        }
        // Cuts the list back to its length before this dialog was added.
        ~open_native_dialog() { b->native_dialogs_.resize(index); }
        bool answered() const { return b->native_dialogs_[index].answered; }
    };

    // What a chosen print target holds for its jobs.
    struct print_target {
        GtkPrinter* printer = nullptr;
        GtkPrintSettings* settings = nullptr;
        GtkPageSetup* page_setup = nullptr;
        ~print_target() {
            if (printer) g_object_unref(printer);
            if (settings) g_object_unref(settings);
            if (page_setup) g_object_unref(page_setup);
        }
    };

    // While one of these exists, source_prepare and source_check report nothing to do, so a nested
    // GLib loop delivers none of the program's messages. It counts rather than sets a flag, so
    // holds can nest.
    struct hold_dispatch {
        gtk_backend* b;
        explicit hold_dispatch(gtk_backend* backend) : b(backend) { b->held_++; }
        ~hold_dispatch() { b->held_--; }
    };

    static Display* x_display() {
        // Null when GDK runs on something other than X11; the keyboard layout methods then fall
        // back to a single layout or do nothing.
        GdkDisplay* d = gdk_display_get_default();
        return (d && GDK_IS_X11_DISPLAY(d)) ? gdk_x11_display_get_xdisplay(d) : nullptr;
    }

    // "*.mox" as "*.[mM][oO][xX]": letters match in either case.
    static std::string caseless_pattern(const std::string& pattern) {
        std::string out;
        for (char c : pattern) {
            // tolower and toupper are undefined for negative values other than EOF, so the char,
            // which may be signed, goes through unsigned char first.
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (lower != upper) {
                out += '[';
                out += lower;
                out += upper;
                out += ']';
            } else {
                out += c;
            }
        }
        return out;
    }

    // The window whose real window shows w: the end of its owner chain.
    static HWND host_of(HWND w) {
        while (w && w->owner) w = w->owner;
        return w;
    }

    GtkWidget* find(HWND w) {
        // Null for a window that was never shown, for an owned window and for a null handle, so
        // callers test the result before using it.
        auto it = widgets_.find(w);
        return it == widgets_.end() ? nullptr : it->second;
    }

    void apply_cursor(GtkWidget* widget) {
        GdkWindow* gw = gtk_widget_get_window(widget);
        // Not realized yet; window_changed applies the cursor again once the window exists.
        if (!gw) return;
        const char* name = "default";
        // An id not listed here, such as the initial 32512, shows the desktop's default cursor.
        switch (cursor_) {
        case 0: name = "none"; break;
        case 32513: name = "text"; break;
        case 32514: name = "wait"; break;
        case 32515: name = "crosshair"; break;
        case 32646: name = "move"; break;
        case 32649: name = "pointer"; break;
        default: break;
        }
        GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(gw), name);
        gdk_window_set_cursor(gw, c);
        // The GdkWindow keeps a reference of its own. The lookup gives null where the cursor theme
        // lacks the name, hence the test.
        if (c) g_object_unref(c);
    }

    // Paints just the part GTK asks for: it turns the clip into client coordinates, has the layer
    // compose the host and its owned windows there, and copies the result to the widget. Returning
    // TRUE keeps GTK's own drawing from following.
    static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer) {
        HWND w = static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "mox-window"));
        if (!IsWindow(w)) return TRUE;
        int b = platform_internal::border_of(w);
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        RECT client;
        GetClientRect(w, &client);
        // Rounds the far edges up so that a partly covered pixel is drawn too: 50.2 gives 51,
        // while a whole 50 stays 50. The border is then taken off, because the client area starts
        // b pixels inside the widget.
        RECT want{static_cast<LONG>(x1) - b, static_cast<LONG>(y1) - b, static_cast<LONG>(x2 + 0.999) - b,
                  static_cast<LONG>(y2 + 0.999) - b};
        if (b) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
        }
        RECT r;
        // The clip may touch only the border; nothing is composed then, and the window does not
        // yet count as drawn.
        if (!IntersectRect(&r, &want, &client)) return TRUE;
        int width = r.right - r.left, height = r.bottom - r.top;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
        platform_compose_window(w, r, pixels.data(), width);
        // RGB24 keeps each pixel in 32 bits as 0x00RRGGBB, the layer's own format, so no
        // conversion is needed and a row is width * 4 bytes. The surface uses the vector's memory
        // directly, so pixels has to live through the fill.
        cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                 CAIRO_FORMAT_RGB24, width, height, width * 4);
        cairo_set_source_surface(cr, s, r.left + b, r.top + b);
        cairo_rectangle(cr, r.left + b, r.top + b, width, height);
        cairo_fill(cr);
        cairo_surface_destroy(s);
        // A mark on the widget that lets the first frame be reported once; any value other than
        // null serves.
        if (!g_object_get_data(G_OBJECT(widget), "mox-drawn")) {
            g_object_set_data(G_OBJECT(widget), "mox-drawn", widget);
            platform_first_frame_drawn(w, width, height);
        }
        return TRUE;
    }

    static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer) {
        HWND w = static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "mox-window"));
        // Posted rather than handled on the spot, so the close goes through the program's message
        // loop like any other message.
        if (IsWindow(w)) PostMessageA(w, WM_CLOSE, 0, 0);
        return TRUE; // the program decides
    }

    static void on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint,
                        guint time, gpointer) {
        HWND w = static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "mox-window"));
        gchar** uris = gtk_selection_data_get_uris(data);
        std::vector<std::string> paths;
        // The list is null when the data holds no URIs. A URI that is no local file converts to
        // null and is left out, and g_free accepts that null.
        for (gchar** u = uris; u && *u; ++u) {
            gchar* file = g_filename_from_uri(*u, nullptr, nullptr);
            if (file) paths.emplace_back(file);
            g_free(file);
        }
        g_strfreev(uris);
        if (IsWindow(w) && !paths.empty()) platform_input_drop(w->rect.left + x, w->rect.top + y, paths);
        // The drop succeeds when at least one path came out of it. The FALSE tells the source not
        // to delete its files, since this is a copy.
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
    }

    // Text can arrive in two ways. During gtk_im_context_filter_keypress it is gathered in
    // committed_, appended because one key may commit several pieces, and on_event sends it with
    // that key. At any other time no key event is there to carry it, so it goes straight to the
    // layer and ends the pending sequence.
    static void on_commit(GtkIMContext*, const gchar* text, gpointer p) {
        auto* self = static_cast<gtk_backend*>(p);
        if (self->filtering_) {
            self->committed_ += text;
        } else {
            self->sequence_.end();
            platform_input_text(text);
        }
    }

    // Handles the widget's events before GTK's own handlers see them. TRUE ends the handling;
    // FALSE lets GTK go on, which it must for focus and window state changes. Positions are built
    // on the layer's w->rect, so input agrees with the layer's idea of where the window is: left
    // 100 and x 20.7 give 120.
    static gboolean on_event(GtkWidget* widget, GdkEvent* e, gpointer p) {
        auto* self = static_cast<gtk_backend*>(p);
        HWND w = static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "mox-window"));
        if (!IsWindow(w)) return FALSE;
        int b = platform_internal::border_of(w);
        auto to_screen = [&](double x, double y, int* sx, int* sy) {
            *sx = w->rect.left + static_cast<int>(x);
            *sy = w->rect.top + static_cast<int>(y);
            (void)b;
        };
        int sx = 0, sy = 0;
        switch (e->type) {
        case GDK_MOTION_NOTIFY:
            to_screen(e->motion.x, e->motion.y, &sx, &sy);
            // The pen's sample goes ahead of the move, so the layer already knows the pressure
            // when the move for the same point arrives. The button press below keeps the same
            // order.
            self->pen_sample(e, sx, sy, (e->motion.state & GDK_BUTTON1_MASK) != 0);
            platform_input_move(sx, sy);
            gdk_event_request_motions(&e->motion);
            return TRUE;
        case GDK_BUTTON_PRESS:
        case GDK_BUTTON_RELEASE: {
            to_screen(e->button.x, e->button.y, &sx, &sy);
            // GDK counts 1 left, 2 middle, 3 right, while the layer counts 0 left, 1 right, 2
            // middle. Further buttons become -1 and are dropped. GDK's extra double-press events
            // fall to the default case, since the layer works out double clicks itself.
            int button = e->button.button == 1 ? 0 : e->button.button == 3 ? 1 : e->button.button == 2 ? 2 : -1;
            bool down = e->type == GDK_BUTTON_PRESS;
            if (button == 0) self->pen_sample(e, sx, sy, down);
            if (button >= 0) platform_input_button(sx, sy, button, down);
            return TRUE;
        }
        case GDK_SCROLL: {
            to_screen(e->scroll.x, e->scroll.y, &sx, &sy);
            int delta = 0;
            if (e->scroll.direction == GDK_SCROLL_UP) delta = WHEEL_DELTA;
            if (e->scroll.direction == GDK_SCROLL_DOWN) delta = -WHEEL_DELTA;
            // GDK's delta_y grows downwards and the wheel's delta upwards, hence the minus. With
            // WHEEL_DELTA at 120, a delta_y of 0.5 gives -60; a movement too small to make a whole
            // unit gives 0 and is not sent.
            if (e->scroll.direction == GDK_SCROLL_SMOOTH) delta = static_cast<int>(-e->scroll.delta_y * WHEEL_DELTA);
            if (delta) platform_input_wheel(sx, sy, delta);
            return TRUE;
        }
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE: {
            const bool down = e->type == GDK_KEY_PRESS;
            // Worked out before the input method sees the event, so g_pressed learns of each
            // press, even one the input method keeps.
            const int vk = vk_of(&e->key, down);
            const guint state = e->key.state;
            if (down && self->sequence_.pending() &&
                gtk_shortcut_press(e->key.keyval, (state & GDK_CONTROL_MASK) != 0, (state & GDK_MOD1_MASK) != 0,
                                   g_modifiers.altgr())) {
                // A shortcut drops the dead key left pending, as on the keyboards the program
                // was made for, and is told as ever. (Otherwise the input method sees it first,
                // so that a desktop input method keeps its own Ctrl+Space.)
                gtk_im_context_reset(self->im_);
                self->sequence_.end();
                if (vk) tell_key(vk, true, key_text(vk, state).c_str());
                return TRUE;
            }
            // Tells on_commit that text arriving now belongs to this key; committed_ is emptied
            // first so that nothing from an earlier key is sent again.
            self->filtering_ = true;
            self->committed_.clear();
            gboolean eaten = gtk_im_context_filter_keypress(self->im_, &e->key);
            self->filtering_ = false;
            if (down) {
                // A key that was eaten without giving text means the input method is in the middle
                // of composing.
                self->sequence_.press(e->key.keyval, eaten && self->committed_.empty());
                if (eaten && self->committed_.empty()) {
                    // The input method is composing. A dead key is still a key-down (it may be
                    // bound), with no text: its character comes with the key that ends the
                    // sequence.
                    if (vk && gtk_dead_key(e->key.keyval)) tell_key(vk, true, "");
                    return TRUE;
                }
                std::string text = self->committed_;
                // The control characters step in only when the input method left the key alone; a
                // key it consumed has given whatever text it had.
                if (text.empty() && !eaten) text = key_text(vk, state);
                if (vk) {
                    // Key and text travel together where there is a key code. A key without one,
                    // such as a character with no matching virtual key, still gets its text
                    // through.
                    tell_key(vk, true, text.c_str());
                } else if (!text.empty()) {
                    platform_input_text(text.c_str());
                }
            } else if (vk) {
                // Sent even if the input method ate the release; otherwise the layer would go on
                // believing the key held.
                tell_key(vk, false, "");
            }
            return TRUE;
        }
        case GDK_FOCUS_CHANGE:
            if (e->focus_change.in) {
                // The input method needs to know its window before it is told of the focus.
                gtk_im_context_set_client_window(self->im_, gtk_widget_get_window(widget));
                gtk_im_context_focus_in(self->im_);
                // What was pressed or let go while another window had the keyboard.
                resync_input();
                platform_input_app_active(true);
            } else {
                gtk_im_context_focus_out(self->im_);
                // The releases of what is held now go to whoever took the keyboard.
                g_modifiers.resync(false, false, false);
                g_pressed.forget();
                platform_input_focus_lost();
                // The application loses the user only when none of its windows (the file
                // chooser among them) has the focus once the change has settled.
                g_idle_add(
                    [](gpointer) -> gboolean {
                        // The list is ours to free, but the windows in it are not.
                        GList* all = gtk_window_list_toplevels();
                        bool any = false;
                        for (GList* l = all; l; l = l->next) any = any || gtk_window_is_active(GTK_WINDOW(l->data));
                        g_list_free(all);
                        // The idle callback may run after the backend has stopped, so g_gtk is
                        // tested as well.
                        if (!any && g_gtk) platform_input_app_active(false);
                        return G_SOURCE_REMOVE;
                    },
                    nullptr);
            }
            // GTK has to see the event as well: it keeps the active state that
            // gtk_window_is_active reads above.
            return FALSE;
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL: {
            to_screen(e->touch.x, e->touch.y, &sx, &sy);
            DWORD id = self->touch_id(e->touch.sequence);
            // Phase 0 begins a touch, 1 moves it and 2 ends it; a cancelled touch ends like a
            // lifted one.
            int phase = e->type == GDK_TOUCH_BEGIN ? 0 : e->type == GDK_TOUCH_UPDATE ? 1 : 2;
            platform_input_touch(id, sx, sy, phase);
            // Dropped after the last report, since GDK may use the same sequence pointer for a
            // later touch, which must get a new id.
            if (phase == 2) self->touch_ids_.erase(e->touch.sequence);
            return TRUE;
        }
        case GDK_WINDOW_STATE: {
            bool iconic = (e->window_state.new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
            // Acts only on a change made from outside, by the window manager or the user. One that
            // window_changed asked for already matches w->iconic, and passing it on would go round
            // in a circle.
            if (iconic != w->iconic) ShowWindow(w, iconic ? SW_MINIMIZE : SW_RESTORE);
            return FALSE;
        }
        default: return FALSE;
        }
    }

    // Reads the keys and buttons held now from the display and lets the layer release what it
    // still believes held.
    static void resync_input() {
        bool held[256];
        bool altgr = false;
        // If the display's key state cannot be read, everything believed held stays as it was.
        if (!gtk_held_keys(held, &altgr)) return;
        // Runs before AltGr is folded into held, because g_modifiers tracks the AltGr key apart
        // from the Ctrl and Alt keys. The layer knows AltGr only as Ctrl and Alt together, so held
        // is adjusted for it afterwards.
        g_modifiers.resync(held[VK_CONTROL], held[VK_MENU], altgr);
        g_pressed.forget();
        held[VK_CONTROL] = held[VK_CONTROL] || altgr;
        held[VK_MENU] = held[VK_MENU] || altgr;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        GdkWindow* root = gdk_get_default_root_window();
        if (!pointer || !root) return;
        GdkModifierType mask = static_cast<GdkModifierType>(0);
        gdk_device_get_state(pointer, root, nullptr, &mask);
        // GDK's button 3 is the right one and becomes bit 1, and its button 2, the middle one,
        // becomes bit 2. Left and right held together give 1 | 2 = 3.
        const int buttons = ((mask & GDK_BUTTON1_MASK) ? 1 : 0) | ((mask & GDK_BUTTON3_MASK) ? 2 : 0) |
                            ((mask & GDK_BUTTON2_MASK) ? 4 : 0);
        platform_input_resync(held, buttons);
    }

    void pen_sample(GdkEvent* e, int sx, int sy, bool down) {
        // The source device is the physical one; the event's own device may be the seat's shared
        // pointer, which would hide that a pen is in use.
        GdkDevice* device = gdk_event_get_source_device(e);
        if (!device) return;
        GdkInputSource source = gdk_device_get_source(device);
        GdkDeviceTool* tool = gdk_event_get_device_tool(e);
        // An eraser shows up either as a device of its own or as a tool on a pen device, so both
        // are tested.
        bool eraser = source == GDK_SOURCE_ERASER ||
                      (tool && gdk_device_tool_get_tool_type(tool) == GDK_DEVICE_TOOL_TYPE_ERASER);
        if (source != GDK_SOURCE_PEN && !eraser) return;
        double pressure = 0;
        // A device without a pressure axis counts as full pressure while down and none otherwise.
        if (!gdk_event_get_axis(e, GDK_AXIS_PRESSURE, &pressure)) pressure = down ? 1 : 0;
        pen_seen_ = true;
        platform_input_pen(sx, sy, static_cast<float>(pressure), eraser, down);
    }

    DWORD touch_id(GdkEventSequence* sequence) {
        auto it = touch_ids_.find(sequence);
        if (it != touch_ids_.end()) return it->second;
        // Ids start at 1 and go up with each new touch; a touch keeps its id until on_event erases
        // the entry.
        DWORD id = ++next_touch_id_;
        touch_ids_[sequence] = id;
        return id;
    }

    static gboolean on_close_request(gint, GIOCondition, gpointer) {
        // Left undrained, the descriptor would stay readable and this watch would fire without
        // end.
        platform_drain_close_request_fd();
        return G_SOURCE_CONTINUE;
    }

    static gboolean source_prepare(GSource*, gint* timeout) {
        *timeout = -1;
        // Silent in three cases: during wait the program's own loop takes the messages, under a
        // hold nobody may, and during a dispatch a nested loop must not start a second one.
        if (!g_gtk || g_gtk->waiting_ || g_gtk->held_ || g_gtk->dispatching_) return FALSE;
        *timeout = platform_next_timer_ms();
        // The timeout set above limits GLib's sleep to the next timer, so a timer that comes due
        // wakes the loop and is found by source_check.
        return platform_queue_has_work();
    }

    static gboolean source_check(GSource*) {
        // The same conditions again, because other sources and threads may have changed the state
        // or queued work since prepare.
        if (!g_gtk || g_gtk->waiting_ || g_gtk->held_ || g_gtk->dispatching_) return FALSE;
        return platform_queue_has_work();
    }

    // A GLib loop other than ours runs (the file chooser): serve the queue as the program's
    // loop would.
    static gboolean source_dispatch(GSource*, GSourceFunc, gpointer) {
        if (!g_gtk) return G_SOURCE_CONTINUE;
        g_gtk->dispatching_ = true;
        MSG msg;
        // At most 64 messages a turn, so that a program which keeps posting to itself still leaves
        // the running dialog time for its own events.
        for (int i = 0; i < 64 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (msg.message == WM_QUIT) {
                // The quit is meant for the program's own loop, which is waiting further out. It
                // was taken from the queue here, so it is posted again with its exit code.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // A dispatched message may have stopped the backend, so the pointer is tested again before
        // it is written through.
        if (g_gtk) g_gtk->dispatching_ = false;
        return G_SOURCE_CONTINUE;
    }

    // Keyed by windows without an owner. The widgets are destroyed by window_destroyed, or by the
    // destructor for those still left.
    std::map<HWND, GtkWidget*> widgets_;
    // Outermost first. cancel_native_dialogs walks it backwards to start with the innermost.
    std::vector<native_dialog> native_dialogs_;
    GSource* source_ = nullptr;
    guint close_watch_ = 0;
    GtkIMContext* im_ = nullptr;
    gtk_compose_sequence sequence_;
    bool waiting_ = false;
    bool dispatching_ = false;
    // The number of hold_dispatch objects alive; the queue source may dispatch only at 0.
    int held_ = 0;
    bool filtering_ = false;
    // What the input method committed during the current key event; it means something only
    // between clearing it and sending the key in on_event.
    std::string committed_;
    bool confined_ = false;
    int cursor_ = 32512;
    std::map<GdkEventSequence*, DWORD> touch_ids_;
    DWORD next_touch_id_ = 0;
};

// Checks come first and changes after: a display that cannot be opened or has too few colours
// returns false before platform_stop, so a backend already running is left in place.
bool start_gtk(int* argc, char*** argv) {
    // X11 through GDK (XWayland on Wayland): pointer confinement, warping and keyboard groups
    // need it. A user's own choice stands.
    setenv("GDK_BACKEND", "x11", 0);
    // Everything is drawn with cairo; GDK's OpenGL probe would only load the GL driver, which
    // costs some 50 MB of memory and start-up time.
    setenv("GDK_GL", "disable", 0);
    // Reports failure instead of ending the process as gtk_init would, and takes GTK's own options
    // out of argc and argv.
    if (!gtk_init_check(argc, argv)) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "mox: cannot open a display (DISPLAY is %s); start it on a desktop, or set MOX_BACKEND=headless\n",
                     display && *display ? display : "not set");
        return false;
    }
    platform_watch_display_loss();
    GdkVisual* visual = gdk_screen_get_system_visual(gdk_screen_get_default());
    int depth = visual ? gdk_visual_get_depth(visual) : 0;
    if (depth < 16) {
        std::fprintf(stderr, "mox: the display has %d bits per pixel; at least 16 are needed\n", depth);
        return false;
    }
    // Clears away a backend from an earlier start before the new one registers its sources and
    // devices.
    platform_stop();
    auto* backend = new gtk_backend;
    g_gtk = backend;
    platform_internal::set_backend(backend);
    platform_clock_set_ui_thread();
    platform_internal::install_builtin_classes();
    return true;
}

} // namespace

bool platform_start(int* argc, char*** argv) {
    const char* which = std::getenv("MOX_BACKEND");
    platform_enable_hand_over(true);
    // Unset and empty both mean GTK. The names are compared exactly, so "GTK" in capitals is
    // reported as unknown.
    if (!which || !*which || std::strcmp(which, "gtk") == 0) return start_gtk(argc, argv);
    if (std::strcmp(which, "headless") == 0) {
        platform_start_headless(1024, 768);
        return true;
    }
    std::fprintf(stderr, "mox: unknown MOX_BACKEND \"%s\" (use headless or gtk)\n", which);
    return false;
}

namespace {
// Filled by platform_run_program and empty until then.
std::vector<std::string> g_arguments;
}

const std::vector<std::string>& platform_arguments() { return g_arguments; }

int platform_run_program(int argc, char** argv, platform_winmain winmain) {
    if (!platform_start(&argc, &argv)) return 1;
    // Taken after platform_start, so options GTK has removed do not appear. With an argc of 0
    // there is no program name to skip, and the list comes out empty.
    g_arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string line;
    for (const std::string& a : g_arguments) {
        if (!line.empty()) line += ' ';
        // The arguments -x and my file.mox give the line: -x "my file.mox". An empty argument is
        // kept as a pair of quotes, so it does not vanish from the line.
        if (!a.empty() && a[0] == '-') {
            line += a;
        } else {
            line += '"' + a + '"';
        }
    }
    // winmain takes a writable char pointer, hence line.data(); the buffer lives until winmain has
    // returned. A null winmain gives exit code 1.
    int code = winmain ? winmain(platform_instance(), nullptr, line.data(), SW_SHOW) : 1;
    platform_stop();
    return code;
}

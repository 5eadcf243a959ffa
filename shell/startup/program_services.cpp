// The program's services as the running program answers them: the shell's own entries and the
// dialogs' boxes, each handed on to its definition.
#include "shell/startup/program_services.h"

#include "dialogs/dialog_services.h"
#include "shell/services/shell_services.h"

namespace {

// Joins the program_services interface to the functions that do the work: calls about the
// document, panels, cursor and failure messages go to shell_services, the dialogs and file
// choosers to dialog_boxes. It holds no state and passes arguments and results through unchanged,
// so checks and side effects belong in the definitions. With override on each method, a signature
// that drifts from the interface stops the build.
class shell_program_services final : public program_services {
public:
    // The qualifier is needed in each of these bodies: a bare set_tool_mode(mode) would find this
    // member first and call itself without end.
    int set_tool_mode(int mode) override { return shell_services::set_tool_mode(mode); }
    void release_cursor_clip() override { shell_services::release_cursor_clip(); }
    void clip_cursor_to_client() override { shell_services::clip_cursor_to_client(); }
    void show_system_cursor() override { shell_services::show_system_cursor(); }
    void show_board_cursor(int row) override { shell_services::show_board_cursor(row); }
    int image_cursor_live() override { return shell_services::image_cursor_live(); }
    int ui_is_idle() override { return shell_services::ui_is_idle(); }
    // The bitmap handle is passed on as received; nothing here keeps or frees it.
    HBITMAP desktop_backdrop() override { return shell_services::desktop_backdrop(); }
    int menu_command_available(int command) override { return shell_services::menu_command_available(command); }
    mox_info* get_info_line() override { return shell_services::get_info_line(); }
    void set_status_text(const char* key) override { shell_services::set_status_text(key); }
    mox_tool_recent* get_recent_strip() override { return shell_services::get_recent_strip(); }
    // kind, group and item are all int, so the compiler would not notice if two of them changed
    // places; the order must match the definition.
    void add_recent_tool(const char* caption_key, int kind, int group, int item) override {
        shell_services::add_recent_tool(caption_key, kind, group, item);
    }
    int confirm_exit(HWND owner) override { return shell_services::confirm_exit(owner); }
    int save_document(HWND owner, int ask) override { return shell_services::save_document(owner, ask); }
    // Has the same signature as save_document, so swapping the two targets would still compile.
    // Each must keep to its own name.
    int save_document_checked(HWND owner, int ask) override {
        return shell_services::save_document_checked(owner, ask);
    }
    int offer_to_save(HWND owner) override { return shell_services::offer_to_save(owner); }
    int undo_document() override { return shell_services::undo_document(); }
    int save_document_as(HWND owner) override { return shell_services::save_document_as(owner); }
    int export_layer_image(HWND owner) override { return shell_services::export_layer_image(owner); }
    int export_movie(HWND owner) override { return shell_services::export_movie(owner); }
    int confirm_overwrite(const char* path, HWND owner) override {
        return shell_services::confirm_overwrite(path, owner);
    }
    int scanner_start(HWND window, int mode) override { return shell_services::scanner_start(window, mode); }
    void scan_finished() override { shell_services::scan_finished(); }
    void reset_input_state() override { shell_services::reset_input_state(); }
    // x and y go on as they come: no conversion between screen, window and canvas coordinates
    // happens at this level.
    void set_cursor_position(int x, int y) override { shell_services::set_cursor_position(x, y); }
    void reposition_root_window() override { shell_services::reposition_root_window(); }
    // The rectangle pointer is handed on unexamined, null included, so what a null means is
    // settled by the definition.
    void invalidate_canvas_rect(HWND window, const RECT* rect) override {
        shell_services::invalidate_canvas_rect(window, rect);
    }
    void invalidate_document() override { shell_services::invalidate_document(); }
    int point_on_document(int x, int y, int exclude_panels) override {
        return shell_services::point_on_document(x, y, exclude_panels);
    }
    // Works on the caller's own RECT, as the pointer goes straight through and no copy is made.
    void expand_handle_rect(RECT* rect, int n) override { shell_services::expand_handle_rect(rect, n); }
    // The panel getters ask the shell on each call and cache nothing, so a panel made or closed in
    // the meantime cannot leave an old pointer here. A null result reaches the caller, as
    // snapshot_board_selection expects when it tests the board.
    mox_tool* get_tool_panel() override { return shell_services::get_tool_panel(); }
    mox_layer* get_layer_panel() override { return shell_services::get_layer_panel(); }
    mox_macro* get_macro_panel() override { return shell_services::get_macro_panel(); }
    mox_board* get_board_panel() override { return shell_services::get_board_panel(); }
    mox_ad* get_ad_panel() override { return shell_services::get_ad_panel(); }
    void close_ad_popup(HWND window) override { shell_services::close_ad_popup(window); }
    void tell_write_failure(HWND owner, const char* path) override { shell_services::tell_write_failure(owner, path); }
    // error is an errno value, as the parameter store also gives it to strerror. at_quit is 0 for
    // the warning at start and 1 for a failed write at quit. The store passes file from a local
    // string, so the pointer must not be kept after the call.
    void tell_settings_not_kept(HWND owner, const char* file, int error, int at_quit) override {
        shell_services::tell_settings_not_kept(owner, file, error, at_quit);
    }
    void tell_open_failure(HWND owner) override { shell_services::tell_open_failure(owner); }
    void tell_path_too_long(HWND owner) override { shell_services::tell_path_too_long(owner); }
    void tell_layers_left_out(HWND owner, int left_out) override {
        shell_services::tell_layers_left_out(owner, left_out);
    }
    void tell_open_result(HWND owner, int opened) override { shell_services::tell_open_result(owner, opened); }
    void tell_print_failure(HWND owner) override { shell_services::tell_print_failure(owner); }
    void tell_wallpaper_refused(HWND owner) override { shell_services::tell_wallpaper_refused(owner); }
    void tell_scan_unused(HWND owner) override { shell_services::tell_scan_unused(owner); }
    void tell_help_unopened(HWND owner, const char* path) override { shell_services::tell_help_unopened(owner, path); }
    // The picture is const along the whole way, so printing takes it as input only.
    int print_picture(const dib* picture, HWND owner) override { return shell_services::print_picture(picture, owner); }
    // From here to the end of the class the target is dialog_boxes. Moving a box to another place
    // means changing its forward here, while callers of the interface stay as they are.
    int show_message_box(const char* text, HWND parent, int buttons) override {
        return dialog_boxes::show_message_box(text, parent, buttons);
    }
    int show_save_question(const char* text, HWND parent) override {
        return dialog_boxes::show_save_question(text, parent);
    }
    int show_new_dialog(canvas_size_record* size, HWND parent) override {
        return dialog_boxes::show_new_dialog(size, parent);
    }
    // address carries no length, so the caller has to provide a buffer as large as the dialog's
    // definition expects; nothing here can check it. The same holds for name in
    // show_layername_dialog.
    int show_internet_dialog(HWND parent, char* address) override {
        return dialog_boxes::show_internet_dialog(parent, address);
    }
    int show_download_dialog(HWND parent, const app_download_job* job) override {
        return dialog_boxes::show_download_dialog(parent, job);
    }
    int show_mail_dialog(HWND parent, const char* attachment) override {
        return dialog_boxes::show_mail_dialog(parent, attachment);
    }
    int show_about_dialog(HWND parent) override { return dialog_boxes::show_about_dialog(parent); }
    int show_audiorec_dialog(HWND parent) override { return dialog_boxes::show_audiorec_dialog(parent); }
    int show_movie_dialog(movie_options* options, HWND owner) override {
        return dialog_boxes::show_movie_dialog(options, owner);
    }
    int show_color_dialog(colour_dialog_record* record, HWND parent) override {
        return dialog_boxes::show_color_dialog(record, parent);
    }
    int show_layername_dialog(char* name, HWND parent) override {
        return dialog_boxes::show_layername_dialog(name, parent);
    }
    int show_pentype_dialog(pen_type_choice* choice, HWND parent) override {
        return dialog_boxes::show_pentype_dialog(choice, parent);
    }
    // The window returned here is what close_print_window takes back. print_window_continue has no
    // window argument, so the state it answers from has to live behind dialog_boxes.
    HWND open_print_window(HWND owner) override { return dialog_boxes::open_print_window(owner); }
    void close_print_window(HWND window) override { dialog_boxes::close_print_window(window); }
    int print_window_continue() override { return dialog_boxes::print_window_continue(); }
    // This and the choosers that follow share one shape, a path buffer without its size and an
    // owner window. As their signatures are identical, a forward to the wrong chooser would
    // compile and show the wrong box.
    int choose_document_to_open(char* path, HWND owner) override {
        return dialog_boxes::choose_document_to_open(path, owner);
    }
    int choose_save_as(char* path, HWND owner) override { return dialog_boxes::choose_save_as(path, owner); }
    int choose_document_to_save(char* path, HWND owner) override {
        return dialog_boxes::choose_document_to_save(path, owner);
    }
    int choose_movie_to_save(char* path, HWND owner) override {
        return dialog_boxes::choose_movie_to_save(path, owner);
    }
    int choose_image_to_export(char* path, HWND owner) override {
        return dialog_boxes::choose_image_to_export(path, owner);
    }
    int choose_macro_to_open(char* path, HWND owner) override {
        return dialog_boxes::choose_macro_to_open(path, owner);
    }
    int choose_macro_to_save(char* path, HWND owner) override {
        return dialog_boxes::choose_macro_to_save(path, owner);
    }
    // Hands over two pictures, one as the result and one through alpha. This layer keeps neither,
    // so releasing them is a matter between the caller and dialog_boxes.
    dib* pick_image(HWND owner, dib** alpha) override { return dialog_boxes::pick_image(owner, alpha); }
};

// Lives as long as the program, so the pointer given out below does not dangle while code runs.
// Having no data members, it needs no setting up before use.
shell_program_services g_program_services;

} // namespace

// The object is hidden in the unnamed namespace, which makes this function the way to reach it
// from other files. It has to run before code that relies on these answers; calling it again hands
// over the same address.
void install_program_services() { program_set_services(&g_program_services); }

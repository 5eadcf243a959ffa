#pragma once
#include "framework/app_win.h"
#include "paint/pen/pen_type.h"
#include "shell/startup/app_parameters.h"
#include "platform/win_types.h"

#include <string>

// What the shell needs of the dialogs, the splash and the ad panel. The dialogs' library
// (mox_dialogs) fills these declarations.

struct dib;
struct movie_options;

// Splash and start-up helpers.
int start_splash();
void stop_splash();
// Empties the temporary folder (through delete_temporary_files, app_environment.h) and sets
// the file dialogs' first folders.
void init_file_dialog_folders();
void free_dialog_skin_cache();
int find_wavein_device();

// The skinned dialogs. Buttons of the message box: 0 OK alone, 4 Yes and No. The answer is 1
// for OK or Yes and 0 for No (also for an empty text, which shows nothing); a box with a text
// that could not be put to the user answers MESSAGE_BOX_CANCEL, which is neither: the caller
// stops what it was about to do. Callers therefore test for 1, never for non-zero.
constexpr int MESSAGE_BOX_OK = 0;
constexpr int MESSAGE_BOX_YES_NO = 4;
constexpr int MESSAGE_BOX_CANCEL = -1;
int show_message_box(const char* text, HWND parent, int buttons);
// The question whether to save the picture first: a Yes/No box whose buttons' hints say what
// they do ("dlg_msg_save", "dlg_msg_nosave"); it answers as show_message_box does.
int show_save_question(const char* text, HWND parent);

struct canvas_size_record {
    int32_t width;
    int32_t height;
    int32_t title_flag; // 0 new canvas, 1 canvas size
};
int show_new_dialog(canvas_size_record* size, HWND parent);
int show_internet_dialog(HWND parent, char* address); // 512 bytes in and out
// The download box over a download running on its worker: the bytes received so far, and a
// close button that stops it. 1 once the download has ended by itself; 0 when the user closed
// the box (or the program closed it, quitting), and the caller then cancels the download; -1
// when the box could not be shown.
class app_download_job;
int show_download_dialog(HWND parent, const app_download_job* job);
int show_mail_dialog(HWND parent, const char* attachment);
int show_about_dialog(HWND parent);
int show_audiorec_dialog(HWND parent);
int show_movie_dialog(movie_options* options, HWND owner);
// The colour picker beside the board's swatches: which (0 foreground, else background), where
// its top-left corner goes, and the colour in and out. 1 when the user confirmed.
struct colour_dialog_record {
    int32_t which;
    app_anchor anchor_x;
    app_anchor anchor_y;
    colour_record colour;
};
int show_color_dialog(colour_dialog_record* record, HWND parent);
// A layer's name (65 bytes in and out); 1 on OK.
int show_layername_dialog(char* name, HWND parent);
// The pen-type chooser of a pen page's picker: a popup of the list's icons at the anchors.
// chosen comes back as the entry clicked, or the list's own chosen entry when the user clicked
// elsewhere. 1 when an entry was clicked. The pen pages' pickers ask it through
// pen_set_type_chooser (paint/pen/pen_type.h), where pen_type_choice is declared.
int show_pentype_dialog(pen_type_choice* choice, HWND parent);
// The modeless print progress window around one print job (the owner is modal meanwhile);
// closing it leaves the modal state. print_window_continue is 0 while the window is open and
// 1 once it is gone: the printing loop stops at 1.
HWND open_print_window(HWND owner);
void close_print_window(HWND window);
int print_window_continue();

// Prints the picture (24-bit, the caller's) on one page of the printer the user chooses; 1
// when the job ran (also when cancelled), 0 when nothing was printed, -1 when the printer
// refused the job. Menu command 103.
int print_picture(const dib* picture, HWND owner);

// The standard file boxes; paths of 512 bytes.
int choose_document_to_open(char* path, HWND owner);
int choose_save_as(char* path, HWND owner);
int choose_document_to_save(char* path, HWND owner);
int choose_movie_to_save(char* path, HWND owner);
int choose_image_to_export(char* path, HWND owner);
// The macro panel's boxes: the path (512 bytes) proposes a name and receives the choice; 1 when
// the user chose a file.
int choose_macro_to_open(char* path, HWND owner);
int choose_macro_to_save(char* path, HWND owner);
dib* pick_image(HWND owner, dib** alpha);

// For the developer tools (moxprobe's "open-dialog"): runs one dialog by name, with its caller's
// record made from the words after the name, and describes the answer and the record it
// handed back in report. 0 with the reason in report for an unknown name or bad words.
int open_dialog_by_name(const char* request, HWND parent, std::string* report);
// The open skinned dialogs for the state dump: their ids, places, titles and edit fields.
std::string dialogs_state_json();

class app_queue;
class app_common_button_simple;
class mox_ad_one;
class ad_picture_cache;

// The ad panel: content of PANEL_AD, created once the ad list is ready (dialogs/ads/). It
// rotates through the entries of the ad list, one item on show at a time, on timer 1.
class mox_ad : public app_win_class {
public:
    mox_ad();
    ~mox_ad() override;
    int is_enabled() override;
    int create(app_win* window, app_win_body* body) override;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed, app_win* window) override;
    int on_mouse_down(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_up(HWND hwnd, int px, int py, app_win* window) override;
    int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) override;
    void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;

    // Shows the entry at the current index (the item before it is deleted).
    void load_current();
    // Starts again from the first entry and runs the rotation (the popup buttons open it).
    void restart();
    // The next entry becomes current; 1 when another entry did.
    int advance();
    // Deletes the item on show and clears the clocks.
    void drop_item();

    int32_t initialised = 0;
    int32_t paused = 1;                        // 1 until the popup buttons restart the rotation
    app_common_button_simple* exit_button = nullptr;
    app_queue* entries = nullptr;              // the ad list's entries (ad_entry)
    int32_t current_index = 0;
    int32_t entry_count = 0;
    mox_ad_one* current_item = nullptr;        // the item on show, or null
    uint32_t entry_start = 0;                  // ticks when the entry appeared
    int32_t current_total = 0;                 // how long it stays, ms
    uint32_t last_animation = 0;
    int32_t current_act = 0;                   // its animation interval, ms
    ad_picture_cache* pictures = nullptr;      // the pictures decoded so far

private:
    void release();
};

// The ad panel's state for the state dump: its entries, the one on show and its item.
std::string ad_panel_state_json();

#pragma once
#include "framework/app_ui.h"
#include "platform/win_types.h"
#include "platform/window/win_dialog.h"

struct dib;
struct dib_strip;
class app_queue;

// Skinned dialogs. Every dialog is a dialog window built from a template whose whole surface
// is one child window, the content window, that paints the dialog's skin and controls itself.
// app_dlg_class holds what all of them share: the skin (picture and mask), its place on the
// root window, the title, the cached background (backdrop + skin + title) and back buffer, and
// the handling of the content window's paint, pointer and timer messages around eight virtual
// operations. app_dlg_manager keeps the dialogs that are open, one per dialog id, and puts the
// root window into and out of its modal state.

// Posted by a dialog window to its content window for Enter (wParam 1) and Escape (0) when the
// content decides how the dialog ends.
constexpr UINT MSG_DIALOG_CLOSE = WM_USER + 201;
// Control id of a dialog's content window: this plus the dialog id.
constexpr int DIALOG_CONTENT_ID_BASE = 100;
constexpr size_t DIALOG_TITLE_SIZE = 128;

class app_dlg_class {
public:
    app_dlg_class();
    // Frees the skin (when the dialog owns it), deletes both bitmaps and clears every field.
    virtual ~app_dlg_class();
    app_dlg_class(const app_dlg_class&) = delete;
    app_dlg_class& operator=(const app_dlg_class&) = delete;

    // The picture that shows through the transparent parts of the skin (every dialog of the
    // program: the root window's finished frame); null by default.
    virtual HBITMAP get_backdrop();
    // 1 when a hint applies at the point (key of the hint texts in key, 512 bytes).
    virtual int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed);
    // Each 1 when a repaint is needed; on_mouse_up is where buttons end the dialog.
    virtual int on_mouse_down(HWND hwnd, int px, int py);
    virtual int on_mouse_move(HWND hwnd, int px, int py);
    virtual int on_mouse_up(HWND hwnd, int px, int py);
    virtual int on_timer(HWND hwnd);
    // Draws the controls over the background into the back buffer's DC.
    virtual void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect);

    void reset_fields();
    void release();
    // width and height from the skin; a missing anchor centres the dialog on that axis.
    void set_placement(const app_anchor* ax, const app_anchor* ay, HWND parent_window, int id);
    void set_title(const char* text, int left, int top, int right, int bottom);
    // Loads the skin picture and its one-frame mask (short names, with the interface language's
    // folder unless with_language is 0); 1 when both loaded and match.
    int load_skin(const char* picture_name, const char* mask_name, int with_language = 1);

    void on_init_dialog(HWND dialog_window, int content);
    void get_rect(RECT* out) const;
    void place();

    // The content window's handlers; each does nothing (0) while the dialog is inactive or has
    // no window.
    int handle_mouse_down(HWND hwnd, int px, int py);
    int handle_mouse_move(HWND hwnd, int px, int py);
    int handle_mouse_up(HWND hwnd, int px, int py);
    int handle_timer(HWND hwnd);
    void handle_paint(const RECT& paint_rect, HDC window_dc);

    int32_t active = 0;
    HWND parent = nullptr;
    HWND dialog = nullptr;
    int32_t content_id = 0;
    int32_t dialog_id = 0;
    int32_t skinned = 0;
    dib* back = nullptr;
    dib_strip* back_mask = nullptr;
    app_anchor anchor_x{0, 0};
    app_anchor anchor_y{0, 0};
    int32_t width = 0, height = 0;
    int32_t centre_x = 0, centre_y = 0;
    char title[DIALOG_TITLE_SIZE] = {};
    RECT title_rect{0, 0, 0, 0};
    HBITMAP background = nullptr;
    HBITMAP back_buffer = nullptr;
    int32_t background_dirty = 0;
    // How the content window runs it: the period of its timer 1 (0 for none), and whether
    // Enter and Escape go to the content (MSG_DIALOG_CLOSE) instead of ending the dialog.
    UINT timer_period = 0;
    int32_t content_decides = 0;

private:
    void rebuild_background();
};

class app_dlg_manager {
public:
    app_dlg_manager();
    // Deletes the dialogs still listed.
    virtual ~app_dlg_manager();
    app_dlg_manager(const app_dlg_manager&) = delete;
    app_dlg_manager& operator=(const app_dlg_manager&) = delete;

    // The first open dialog with that id and its place in the list, or null.
    app_dlg_class* find(int id, int* index) const;
    // Appends the dialog and puts its parent into the modal state; 0 (nothing changes, the
    // caller keeps its object) for null or when a dialog of that id is open.
    int add(app_dlg_class* dialog_object);
    // Takes the parent out of the modal state, deletes the dialog object and unlists it; 0 when
    // no dialog of that id is open.
    int remove(int id);
    // Every open, active dialog with a window takes the new parent, is marked dirty and placed
    // again.
    void set_parent(HWND window);
    int hint_hit_test(int id, int px, int py, int* hint_x, int* hint_y, char* key, int* greyed) const;
    int count() const;

    app_queue* dialogs = nullptr;
    HWND parent = nullptr;
};

// Runs a skinned modal dialog the way every dialog does: registers its content class, lists
// it (a dialog whose id is open already is refused: it never runs, the caller's object is
// deleted and the open one is left alone), runs template dialog_id with the root window as
// owner, then unregisters the class and unlists the dialog (deleting it). The dialog's result,
// or 0 when it did not run. The content window runs content_procedure (a dialog's own, which
// passes what it does not handle to dialog_content_procedure); before_remove, when given, runs
// after the dialog ended and before its object is deleted, so the runner can copy its results;
// the dialog window runs window_procedure (dialog_window_procedure when null).
using dialog_results_copier = void (*)(app_dlg_class* dialog_object, void* context);
INT_PTR run_modal_dialog(app_dlg_class* dialog_object, const char* content_class, WNDPROC content_procedure = nullptr,
                         dialog_results_copier before_remove = nullptr, void* context = nullptr,
                         DLGPROC window_procedure = nullptr);

// The generic procedures a dialog can use: the dialog window's (Enter and Escape end it, or go
// to the content when the content decides) and the content window's (the handlers above).
INT_PTR dialog_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT dialog_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Registers the template of a skinned dialog: a 1 x 1 popup holding one 1 x 1 child of the
// content class with control id 100 + dialog_id.
void register_dialog_template(int dialog_id, const char* content_class);
// The pointer is freed from any confinement and the tooltip's hint hidden (the content window
// calls it when it goes away).
void release_dialog_pointer();
// Registers (1) or unregisters the content window class of a skinned dialog: CS_HREDRAW and
// CS_VREDRAW, the arrow cursor, the null brush and the procedure (dialog_content_procedure
// when null). 0 when the class could not be registered.
int register_dialog_content_class(const char* content_class, WNDPROC content_procedure);
void unregister_dialog_content_class(const char* content_class);

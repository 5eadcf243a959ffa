#pragma once
#include "platform/win_types.h"
#include "platform/window/win_message.h"

#include <string>
#include <vector>

// Dialogs and the edit field. A dialog is a top-level window owned by its parent's top-level
// window; the backends composite it over its owner (an overlay inside the root window). A modal
// dialog runs its own message loop, which keeps dispatching every window's messages (the root
// window still paints and runs its timers), and holds its owner disabled until it ends: modal
// loops count, so nested dialogs over one owner keep it disabled until the last one ends.

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr UINT BN_CLICKED = 0;

// A dialog template, in dialog units (one unit is two pixels here). Templates take the place
// of dialog resources: the program registers each under its id.
struct dialog_item_template {
    std::string class_name;
    std::string text;
    DWORD style;
    int x, y, cx, cy;
    int id;
};

struct dialog_template {
    DWORD style;
    int x, y, cx, cy;
    std::string title;
    std::vector<dialog_item_template> items;
};

void platform_register_dialog_template(int id, const dialog_template& dialog);

// The template name is MAKEINTRESOURCEA(id) of a registered template.
INT_PTR DialogBoxParamA(HINSTANCE instance, const char* template_name, HWND parent, DLGPROC procedure, LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, const char* template_name, HWND parent, DLGPROC procedure, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const dialog_template* dialog, HWND parent, DLGPROC procedure,
                                LPARAM param);
HWND CreateDialogIndirectParamA(HINSTANCE instance, const dialog_template* dialog, HWND parent, DLGPROC procedure,
                                LPARAM param);
// Ends a modal dialog's loop with the result; the dialog is destroyed when its loop returns.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Handles the dialog keys of a message for the dialog (Tab moves the focus among its controls,
// Enter sends WM_COMMAND IDOK and Escape IDCANCEL, with a null lParam) and dispatches the
// dialog's other messages; false when the message is not for the dialog.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
UINT GetDlgItemTextA(HWND dialog, int id, char* text, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);

// WM_GETDLGCODE results.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// The edit field: class "edit", one line of UTF-8 text with a caret, a selection (mouse, Shift
// with the arrows, Home and End, Ctrl+A), clipboard copy, cut and paste, and input method text
// through WM_CHAR. With ES_MULTILINE it holds lines separated by "\r\n" (Up and Down move
// between them, pasted line breaks stay), and with ES_WANTRETURN Enter breaks the line instead
// of reaching the dialog. Its parent receives WM_COMMAND with EN_UPDATE and then EN_CHANGE after each
// change (also after WM_SETTEXT), and WM_CTLCOLOREDIT when it paints (the brush it returns fills
// the field; the text colour and background mode it sets on the DC are used).
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;

constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_MAXTEXT = 0x0501;

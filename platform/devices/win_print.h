#pragma once
#include "platform/system/win_system.h"
#include "platform/win_types.h"

// Printing. PrintDlgA asks for the printer (or names the default one); with PD_RETURNDC it hands
// back a printer device context. Pictures drawn on it with StretchDIBits between StartPage and
// EndPage are kept page by page, and EndDoc sends the document to the printer the user chose
// (GTK print over CUPS, or GTK's print-to-file target; the headless backend writes a PDF file).
// AbortDoc drops what was kept, so a job that is abandoned leaves nothing behind. The abort
// procedure is called while pages are made and while the job is sent, so that the program can
// keep its windows painted; when it returns FALSE the job is abandoned.

struct DEVMODEA {
    char dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
};

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;  // a DEVMODEA, in and out
    HGLOBAL hDevNames; // the printer's name (zero-ended), out
    HDC hDC;           // out with PD_RETURNDC
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies; // out: the copies asked for
    HINSTANCE hInstance;
};

constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;

// TRUE when a printer was chosen (or, with PD_RETURNDEFAULT, a default one exists: its device
// mode and name are returned without asking). FALSE when cancelled or when there is none.
BOOL PrintDlgA(PRINTDLGA* request);

struct DOCINFOA {
    int cbSize;
    const char* lpszDocName;
    const char* lpszOutput;
    const char* lpszDatatype;
    DWORD fwType;
};

using ABORTPROC = BOOL (*)(HDC dc, int error);
constexpr int SP_ERROR = -1;

// Each > 0 on success, SP_ERROR (or 0) on failure.
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC procedure);

// GetDeviceCaps of a printer DC: HORZRES and VERTRES give the printable area in dots, LOGPIXELSX
// and LOGPIXELSY the dots per inch. DeleteDC ends a printer DC (dropping an unfinished job).

#pragma once
#include "platform/win_types.h"

struct dib;

// Printing the flattened picture (menu command 103, print_picture in program/services.h): one
// landscape page of the printer the user chooses, the picture fitted to the printable area
// with its proportions kept and centred, once per copy asked for, while the print progress
// window keeps the main window waiting.

// The job itself, without the menu's check: 1 when the job ran (every copy sent, or the user
// cancelled it in the progress window), 0 when no job started (no printer, the print dialog
// cancelled, no progress window), -1 when the printer or the file it prints into refused a
// copy (the caller tells the user).
int print_picture_job(const dib* picture, HWND owner);
// The fitted rectangle (x, y, width, height) of a picture of W x H on a page of the size given,
// in page dots.
RECT fit_picture_on_page(int page_width, int page_height, int picture_width, int picture_height);
// 1 when the progress window is gone or reports cancellation.
int print_cancelled();

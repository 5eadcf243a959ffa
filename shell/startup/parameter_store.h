#pragma once
#include "platform/win_types.h"
#include "program/records/parameter_record.h"

// Loading and saving the parameter record (program/records/parameter_record.h) and what the
// settings store tells the user.

// Fills the record: probes, stored values and start values (see the .cpp).
void load_parameters();
// Writes "Para_FirstRun" = "0", the background index, the recent count and paths, the colours
// and the opacity, then zeroes the record. The values go to the settings store as one batch: one
// write of the settings file, none when nothing changed.
void save_parameters();

// The board's remembered tab, item and sub-item from the open board (-1 when none).
void snapshot_board_selection();
// At start: tells the user of each settings file that was found damaged (the readable settings
// were kept) and where its damaged copy is, or that none could be kept; and, when the settings
// cannot be written at all (the settings folder cannot be made, or nothing can be written in
// it), why, since no change to them will be kept.
void tell_settings_store_problems(HWND window);
// As the program quits (closed_from_outside 0: the user quit it; 1: "-close" or another
// program closed it): the parameters are written while a message can still be shown, and a
// write that fails is told, unless the user heard at start that the settings cannot be written.
// Closed from outside, nothing may hold the quit up: the failure goes to the error output.
void keep_settings_at_quit(HWND window, int closed_from_outside);
// The display went away while the program runs: the parameters are written as at a quit from
// outside, with no window to tell anything in. Before start-up has loaded them, or once
// shutdown has begun, there is nothing to write.
void keep_settings_without_display();

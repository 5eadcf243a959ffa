#pragma once
#include "platform/win_types.h"

// What the panel family asks of the shell's chrome: the info line's status texts, the tool
// strip's recent tools and the image cursor shown over the document. The family calls only
// these, so that each joins the shell's own part in one place.

// Pushes the text of a key of the language section "INFO" onto the info line; null or ""
// pops the top text.
void panel_status_text(const char* key);
// A tool was used: its display name (a key of the section "board"), tab, group and item.
void panel_add_recent_tool(const char* name, int tab, int group, int item);
// The open leaf's row of the cursor table becomes the image cursor over the document;
// panel_cursor_release hides it and shows the system cursor.
void panel_cursor_show(int row);
void panel_cursor_release();
// Shows the system cursor when a detached group or leaf left it hidden.
void panel_show_system_cursor();

// What the family handed over, for the state dump and tests: the cursor row shown (-1 none),
// the status texts pushed and not popped, and the last tool offered to the recent tools
// (name of 128 bytes; tab -1 when none was).
int panel_cursor_row();
int panel_status_depth();
void panel_last_recent_tool(char* name, int* tab, int* group, int* item);

// The family's links to the shell's chrome: the info line's status texts, the image cursor of
// the open leaf, and the tool strip's recent tools. What the family handed over is also kept
// here for the state dump and tests.
#include "panels/family/shell_links.h"

#include "framework/system/app_system.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"

namespace {

int g_cursor_row = -1;
int g_status_depth = 0;
char g_recent_name[128] = {};
int g_recent_tab = -1, g_recent_group = -1, g_recent_item = -1;

} // namespace

void panel_status_text(const char* key) {
    if (key && key[0]) {
        ++g_status_depth;
    } else if (g_status_depth > 0) {
        --g_status_depth;
    }
    set_status_text(key);
}

// The recent-tools strip is the tool strip's; the last tool offered is also kept here.
void panel_add_recent_tool(const char* name, int tab, int group, int item) {
    copy_bounded(g_recent_name, sizeof g_recent_name, name ? name : "");
    g_recent_tab = tab;
    g_recent_group = group;
    g_recent_item = item;
    add_recent_tool(name, tab, group, item);
}

void panel_cursor_show(int row) {
    g_cursor_row = row;
    show_board_cursor(row);
}

void panel_cursor_release() {
    g_cursor_row = -1;
    show_board_cursor(-1);
    show_system_cursor();
}

void panel_show_system_cursor() { show_system_cursor(); }

int panel_cursor_row() { return g_cursor_row; }
int panel_status_depth() { return g_status_depth; }

void panel_last_recent_tool(char* name, int* tab, int* group, int* item) {
    if (name) copy_bounded(name, 128, g_recent_name);
    if (tab) *tab = g_recent_tab;
    if (group) *group = g_recent_group;
    if (item) *item = g_recent_item;
}

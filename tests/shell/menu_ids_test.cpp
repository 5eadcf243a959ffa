// The menu files and the menu's command ids agree: every id the menu file of either language
// names is one of program/menu_commands.h (a command, a popup, or inside one of its ranges) or
// a painting tool's of the tool-id table, and both files offer every id the header names.
#include "panels/tabs/tool_id_table.h"
#include "program/menu_commands.h"
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every enumerator of the header, one case each: with no default, the compiler (-Wswitch, an
// error in every build) stops the build when the header gains an id this list lacks.
bool enumerated(menu_command id) {
    switch (id) {
    case MENU_POPUP_FILE:
    case MENU_POPUP_EDIT:
    case MENU_POPUP_LAYER:
    case MENU_POPUP_SETUP:
    case MENU_POPUP_HELP:
    case MENU_POPUP_RECENT:
    case MENU_POPUP_BACKGROUND:
    case MENU_POPUP_TOOLS_FIRST:
    case MENU_POPUP_TOOLS_LAST:
    case MENU_NEW:
    case MENU_OPEN:
    case MENU_SAVE:
    case MENU_SAVE_AS:
    case MENU_QUIT:
    case MENU_EXPORT_MOVIE:
    case MENU_OPEN_ADDRESS:
    case MENU_SCAN:
    case MENU_PRINT:
    case MENU_MAIL:
    case MENU_WALLPAPER:
    case MENU_RECENT_FIRST:
    case MENU_RECENT_LAST:
    case MENU_UNDO:
    case MENU_REDO:
    case MENU_CUT:
    case MENU_COPY:
    case MENU_PASTE:
    case MENU_PASTE_CLIPBOARD:
    case MENU_SELECT_ALL:
    case MENU_INVERT_SELECTION:
    case MENU_DESELECT:
    case MENU_FILL_BACKGROUND:
    case MENU_CANVAS_SIZE:
    case MENU_RESET_TOOL:
    case MENU_LAYER_NEW:
    case MENU_LAYER_DELETE:
    case MENU_LAYER_UP:
    case MENU_LAYER_DOWN:
    case MENU_LAYER_DUPLICATE:
    case MENU_LAYER_MERGE_DOWN:
    case MENU_LAYER_PLACE_PICTURE:
    case MENU_LAYER_SAVE_PICTURE:
    case MENU_LAYER_SCAN:
    case MENU_BACKGROUND_FIRST:
    case MENU_BACKGROUND_OWN:
    case MENU_SOUND:
    case MENU_HELP:
    case MENU_ABOUT: return true;
    }
    return false;
}

// An id the header gives: an enumerator, or one inside the ranges it gives by their ends.
bool in_header(int id) {
    struct range {
        int first, last;
    };
    for (const range& r :
         {range{MENU_POPUP_TOOLS_FIRST, MENU_POPUP_TOOLS_LAST}, range{MENU_RECENT_FIRST, MENU_RECENT_LAST},
          range{MENU_BACKGROUND_FIRST, MENU_BACKGROUND_OWN}})
        if (id >= r.first && id <= r.last) return true;
    return enumerated(static_cast<menu_command>(id));
}

// The ids the rows of a menu file name ("caption,id[,popup section][,&key]"; an empty row is a
// separator).
std::set<int> ids_of_menu_file(const std::string& path) {
    const std::string text = read_file(path);
    std::set<int> ids;
    const std::string row("<i[0-9]+>([^,<]*),([0-9]+)[^<]*</i[0-9]+>");
    for (const text_match& m : text_search_all(text, row)) ids.insert(std::stoi(m[2]));
    return ids;
}

TEST(menu_ids, every_id_of_the_menu_files_is_named_and_every_named_id_is_offered) {
    for (const char* language : {"enu", "chs"}) {
        SCOPED_TRACE(language);
        const std::set<int> ids = ids_of_menu_file(source_dir() + "/resources/tree/LAN/" + language + "/menu.xml");
        ASSERT_GT(ids.size(), 100u) << "the rows were not read";
        for (int id : ids) EXPECT_TRUE(in_header(id) || tool_id_by_command(id)) << id << " is named nowhere";
        for (int id = 0; id <= 2000; ++id)
            EXPECT_TRUE(!in_header(id) || ids.count(id)) << id << " is in no row of the menu";
    }
}

} // namespace

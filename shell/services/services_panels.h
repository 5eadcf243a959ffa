#pragma once
// What the shell needs of the panel family, the board and the layer panel (the panels'
// library, mox_panels, always linked):
//
// - the board (content of PANEL_BOARD) with its open tab list, the colour part's notification
//   receiver and the four entries of the canvas chain (press, move, timer 1, canvas paint);
// - the open tab's dispatchers of every other canvas event (release, double click, right
//   button, keys, characters, hints), of the notifications and of the screen paint, and the
//   open group's screen paint;
// - the layer panel (content of PANEL_LAYER): its created flag, sync, select_layer, on_key and
//   on_notify;
// - the tool-id table and toollist_item_disabled, and the leaf options.
//
// Every canvas event the shell receives runs down one chain: the open tab (mox_list_class),
// its open group (mox_fun_class, the content of PANEL_FUN) and that group's open leaf
// (mox_enum_class, the content of PANEL_ENUM). Presses, releases, keys, characters and hints go
// to the first level that takes them; moves, timer ticks, notifications and the two paint
// passes reach every level. Mouse coordinates are client coordinates of the root window.
#include "panels/board/mox_board.h"
#include "panels/family/mox_enum_class.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/panel_dump.h"
#include "panels/layer/mox_layer.h"
#include "panels/tabs/board_tabs.h"
#include "panels/tabs/tool_id_table.h"

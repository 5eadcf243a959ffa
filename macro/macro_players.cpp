// The players of the record kinds.
#include "macro/macro_player.h"

mox_macro_one* macro_player_create(int, mox_macro_data*) { return nullptr; }

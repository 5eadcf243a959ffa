// Stands in for the macro panel while its library is not part of the build: no macro ever
// plays.
#include "shell/app_core.h"
#include "shell/services_library.h"

mox_macro::mox_macro() = default;
mox_macro::~mox_macro() = default;
int mox_macro::is_enabled() { return g_core.running ? 1 : 0; }
int mox_macro::stop_on_input(HWND) { return 0; }
int mox_macro::on_play_timer(UINT_PTR, HWND) { return 0; }
mox_macro_data* mox_macro::get_macro_data() { return nullptr; }

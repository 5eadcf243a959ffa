// Stands in for the mail dialog, the sound recorder and the ad panel until they are built:
// each dialog answers as one the user cancelled, no microphone is found, and the ad panel
// shows nothing.
#include "shell/services_dialogs.h"

int find_wavein_device() { return -1; }
int show_mail_dialog(HWND, const char*) { return 0; }
int show_audiorec_dialog(HWND) { return 0; }

mox_ad::mox_ad() = default;
mox_ad::~mox_ad() = default;
int mox_ad::is_enabled() { return 1; }
void mox_ad::load_current() {}
void mox_ad::restart() { paused = 0; }

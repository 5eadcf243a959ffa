// Stands in for the mail dialog and the sound recorder until they are built: each dialog
// answers as one the user cancelled, and no microphone is found.
#include "shell/services_dialogs.h"

int find_wavein_device() { return -1; }
int show_mail_dialog(HWND, const char*) { return 0; }
int show_audiorec_dialog(HWND) { return 0; }

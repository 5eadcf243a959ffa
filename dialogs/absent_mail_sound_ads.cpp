// Stands in for the mail dialog until it is built: it answers as one the user cancelled.
#include "shell/services/services_dialogs.h"

int show_mail_dialog(HWND, const char*) { return 0; }

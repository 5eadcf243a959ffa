// Stands in for the library scans while the library pages are not part of the build: no
// numbered library folder is recorded.
#include "shell/services/services_library.h"

void scan_back_library() {}
void scan_role_library() {}
void scan_anim_library() {}

#include "setup/m_setup.h"

#include "platform/window/win_window.h"
#include "xml/app_xmlobj.h"

namespace {
constexpr int moved_window_x = 30;
constexpr int moved_window_y = 180;
} // namespace

extern "C" void xml_insert(const char* target_path, const char* source_path, const char* encoding) {
    app_xmlobj target;
    app_xmlobj source;
    if (!target.load_file(target_path) || !source.load_file(source_path)) return;
    // A file read only up to a line that fits no level is left as it is: rewriting the target
    // would drop what follows that line, and merging a source would take only part of it.
    if (!target.complete || !source.complete) return;
    source.merge_into(&target);
    target.save_file(target_path, encoding);
}

extern "C" int win_move(HWND window) {
    if (!IsWindow(window)) return 0;
    return SetWindowPos(window, nullptr, moved_window_x, moved_window_y, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER);
}

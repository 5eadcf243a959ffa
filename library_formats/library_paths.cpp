/*
 * Turns resource names into paths through two installed callbacks, both run by one wrapper that
 * leaves an empty string when the callback or the name is missing.
 */
#include "library_formats/library_paths.h"

#include "platform/system/win_file.h"

#include <sys/stat.h>

namespace {
library_path_function g_resolve = nullptr;
library_path_function g_build = nullptr;

void call(library_path_function f, char* out, const char* name) {
    if (!out) return;
    out[0] = 0;
    if (f && name) f(out, name);
    // Ends the string even if a callback filled the whole buffer, which must hold
    // LIBRARY_PATH_SIZE bytes.
    out[LIBRARY_PATH_SIZE - 1] = 0;
}
} // namespace

void library_set_paths(library_path_function resolve, library_path_function build) {
    g_resolve = resolve;
    g_build = build;
}

void library_resolve_path(char* out, const char* short_name) { call(g_resolve, out, short_name); }

void library_build_path(char* out, const char* code) { call(g_build, out, code); }

bool library_file_exists(const char* path) {
    if (!path || !path[0]) return false;
    struct stat info;
    return stat(native_path(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

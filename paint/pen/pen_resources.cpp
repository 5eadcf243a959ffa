/*
 * Hands short names to one replaceable callback; the buffer starts empty, so a callback that
 * writes nothing yields an empty path.
 */
#include "paint/pen/pen_resources.h"

namespace {
pen_resource_resolver g_resolver = nullptr;
}

void pen_set_resource_resolver(pen_resource_resolver resolver) { g_resolver = resolver; }

void pen_resource_path(char* out, const char* short_name) {
    if (!out) return;
    out[0] = 0;
    if (g_resolver && short_name) g_resolver(out, short_name);
    out[PEN_PATH_SIZE - 1] = 0;
}

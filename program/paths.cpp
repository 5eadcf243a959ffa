/*
 * Turns a packed version number into dotted text and builds the path of the user's background
 * picture.
 */
#include "program/paths.h"

#include "framework/system/app_system.h"
#include "platform/text_format.h"
#include "program/records/env_record.h"

void version_text(int version, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    char text[32];
    if (version < 0 || version >= 1000) return;
    // The decimal digits are the parts: 7 gives "0.7" and 105 gives "1.0.5".
    if (version < 100)
        format_bounded(text, sizeof text, "%d.%d", {version / 10, version % 10});
    else
        format_bounded(text, sizeof text, "%d.%d.%d", {version / 100, (version % 100) / 10, version % 10});
    copy_bounded(out, size, text);
}

const char* custom_background_path(char* out) {
    // A result in the shared buffer lasts only until another lookup overwrites it.
    char* target = out ? out : g_env.path_buffer;
    build_resource_path(g_env.cd_path, target, g_env.install_path, nullptr, "HTcust\\{background}.jpg");
    return target;
}

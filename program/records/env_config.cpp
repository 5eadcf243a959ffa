/*
 * Reads texts from the parsed language file and builds web addresses from the configured host,
 * with an empty text when the source is absent.
 */
#include "framework/system/app_system.h"
#include "platform/text_format.h"
#include "program/records/env_record.h"
#include "xml/app_xmlobj.h"

#include <cstring>

void config_text(size_t size, char* out, const char* section, const char* key) {
    if (!out || !size) return;
    std::memset(out, 0, size);
    // get_value takes an int, so a size beyond its range skips the lookup.
    if (g_env.config && size <= 0x7FFFFFFF) g_env.config->get_value(section, key, out, static_cast<int>(size));
}

int board_text(char* out, const char* key) {
    if (!out) return 0;
    // All 128 bytes are cleared even without a language file, so out must be that large.
    std::memset(out, 0, 128);
    return g_env.config ? g_env.config->get_value("board", key, out, 128) : 0;
}

void web_address(char* out, const char* kind) {
    if (!out) return;
    out[0] = 0;
    if (!kind || !g_env.ready || !g_env.web_host[0]) return;
    if (std::strcmp(kind, "oururl") == 0) {
        format_bounded(out, 512, "http://%s", {g_env.web_host});
    } else if (std::strcmp(kind, "adurl") == 0) {
        format_bounded(out, 512, "http://%s/%s/%s", {g_env.web_host, "appw", "ad.aspx"});
    }
}

/*
 * Turns failures into message boxes with a single OK button. Each notice fetches its wording by
 * key from section "msg", and where the wording has a place for a file name, cause or count,
 * text_format fills it in before the box is shown. Causes of failed writes become keys first, so
 * their wording comes from the same section. Nothing is kept between calls: the texts live in
 * stack buffers, and only the open result reads shared state, the current document.
 */
#include "document/mox_file.h"
#include "framework/app_list.h"
#include "platform/system/win_file.h"
#include "platform/system/write_failure.h"
#include "platform/text_format.h"
#include "program/services.h"
#include "shell/core/core_startup.h"
#include "shell/services/shell_services.h"
#include "shell/startup/env_init.h"

#include <string>

namespace {

// Bytes for one fetched text; the finished message gets twice that, 1024, to leave room for the
// values put into the pattern.
constexpr size_t text_size = 512;

// Gives a key, not text to show: disk_full becomes "why_full", which the caller still looks up in
// "msg". The default keeps the result non-null for a cause that has no case here.
const char* cause_key(write_failure_cause cause) {
    switch (cause) {
    case write_failure_cause::no_folder: return "why_folder";
    case write_failure_cause::not_allowed: return "why_denied";
    case write_failure_cause::disk_full: return "why_full";
    case write_failure_cause::name_too_long: return "why_long";
    case write_failure_cause::folder_in_way: return "why_isfolder";
    default: return "why_unknown";
    }
}

void tell(const char* text, HWND owner) { show_message_box(text, owner, MESSAGE_BOX_OK); }

void tell_key(const char* key, HWND owner) {
    char text[text_size];
    config_text(sizeof text, text, "msg", key);
    tell(text, owner);
}

} // namespace

void shell_services::tell_write_failure(HWND owner, const char* path) {
    char pattern[text_size], cause[text_size], text[text_size * 2];
    config_text(sizeof pattern, pattern, "msg", "nowrite");
    // No error code comes in, so the cause is worked out from the path after the write has failed.
    config_text(sizeof cause, cause, "msg", cause_key(diagnose_write_failure(path)));
    app_filename parts(path ? path : "");
    text_format(text, sizeof text, pattern, {parts.name_ext, cause});
    tell(text, owner);
}

void shell_services::tell_settings_not_kept(HWND owner, const char* file, int error, int at_quit) {
    char pattern[text_size], cause[text_size], text[text_size * 2];
    config_text(sizeof pattern, pattern, "msg", at_quit ? "settings_lost" : "settings_nowrite");
    // Here the caller hands over the error number, so the cause comes from that and not from the
    // file's path.
    config_text(sizeof cause, cause, "msg", cause_key(cause_of_write_error(error)));
    text_format(text, sizeof text, pattern, {file ? file : "", cause});
    tell(text, owner);
}

void shell_services::tell_open_failure(HWND owner) { tell_key("noopen", owner); }

void shell_services::tell_path_too_long(HWND owner) { tell_key("longpath", owner); }

void shell_services::tell_layers_left_out(HWND owner, int left_out) {
    char pattern[text_size], text[text_size * 2];
    config_text(sizeof pattern, pattern, "msg", "layers_left");
    text_format(text, sizeof text, pattern, {left_out});
    tell(text, owner);
}

// Call it before another open, since the reason and the layer count are read from the current
// document. With no document a failure gets the general notice and a success shows nothing.
void shell_services::tell_open_result(HWND owner, int opened) {
    const mox_file* doc = g_core.document;
    if (!opened) {
        // A file that only wanted more memory than there is is no damaged file.
        if (doc && doc->last_open_failure() == open_failure::no_memory)
            tell_key("noopen_memory", owner);
        else
            shell_services::tell_open_failure(owner);
        return;
    }
    if (doc && doc->layers_left_out() > 0) shell_services::tell_layers_left_out(owner, int(doc->layers_left_out()));
}

void shell_services::tell_print_failure(HWND owner) { tell_key("noprint", owner); }

void shell_services::tell_wallpaper_refused(HWND owner) { tell_key("nowall", owner); }

void shell_services::tell_scan_unused(HWND owner) { tell_key("scan_nouse", owner); }

void shell_services::tell_help_unopened(HWND owner, const char* path) {
    char pattern[text_size], text[text_size * 2];
    config_text(sizeof pattern, pattern, "msg", "nohelp");
    // The local string keeps the pointer from c_str valid while the text is built.
    const std::string shown = native_path(path ? path : "");
    text_format(text, sizeof text, pattern, {shown.c_str()});
    tell(text, owner);
}

/*
 * Carries the user's settings from one run to the next. Loading zeroes g_params, sets start values
 * and lets a stored value replace one only when it passes its checks; saving writes the same names
 * back as one batch. Both go through read_value and write_value, which need g_env.product_key, so
 * the environment has to be set up first. At quit, keep_settings_at_quit writes the record while a
 * failure can still be told, and save_parameters writes and then zeroes it, so that order matters.
 * g_told_unwritable links the message at start to the one at quit.
 */
#include "shell/startup/parameter_store.h"

#include "adapters/device/mm_device.h"
#include "framework/system/app_system.h"
#include "framework/system/app_touch.h"
#include "platform/system/win_inet.h"
#include "platform/system/win_registry.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_library.h"
#include "shell/services/services_panels.h"
#include "shell/startup/device_probes.h"
#include "shell/startup/env_init.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

namespace {

// The user heard at start that the settings cannot be written: a failure at quit is no news.
bool g_told_unwritable = false;

// Reading stops after this many recent entries whatever the stored count says.
constexpr int recent_read_limit = 100;

// Empties out before anything else, so a caller sees "" when there is no product key. No size is
// passed: the callers here all give 1023 bytes.
bool read_value(const char* name, char* out) {
    out[0] = 0;
    if (!g_env.product_key[0]) return false;
    registry_set_root(HKEY_LOCAL_MACHINE);
    return registry_read_string(name, out, g_env.product_key) != 0;
}

// Returns nothing and does nothing without a product key. Inside write_parameters a failed write
// shows up only in the result of platform_settings_end_batch.
void write_value(const char* name, const char* value) {
    if (!g_env.product_key[0]) return;
    registry_set_root(HKEY_LOCAL_MACHINE);
    registry_write_string(value, name, g_env.product_key);
}

void write_number(const char* name, int value) {
    char text[32];
    format_bounded(text, sizeof text, "%d", {value});
    write_value(name, text);
}

// The value initialisation leaves the four picker numbers at 0; only the COLORREF is set.
colour_record plain_colour(COLORREF colour) {
    colour_record c{};
    c.colour = colour;
    return c;
}

// A colour record as five decimal numbers separated by commas, the COLORREF last.
void write_colour(const char* name, const colour_record& c) {
    char text[128];
    // The mask keeps the last number within the 0 to 0xFFFFFF that read_colour accepts. A plain
    // 0x0000FF is stored as "0,0,0,0,255".
    format_bounded(text, sizeof text, "%d,%d,%d,%d,%u",
                   {c.picker[0], c.picker[1], c.picker[2], c.picker[3], static_cast<unsigned>(c.colour & 0xFFFFFF)});
    write_value(name, text);
}

// Parses into a local array and touches out only after the whole text has passed, so a false
// result leaves the caller's start value in place.
bool read_colour(const char* name, colour_record* out) {
    char value[1023];
    if (!read_value(name, value)) return false;
    long numbers[5];
    const char* p = value;
    for (int i = 0; i < 5; ++i) {
        char* end = nullptr;
        numbers[i] = std::strtol(p, &end, 10);
        // Each of the first four numbers must end at a comma and the fifth at the end of the text:
        // "0,0,0,0,255" passes, while "0,0,0,255" and "0,0,0,0,255," are refused.
        if (end == p || (i < 4 && *end != ',') || (i == 4 && *end != 0)) return false;
        if (numbers[i] < -0x7FFFFFFFL || numbers[i] > 0x7FFFFFFFL) return false;
        // Steps over the comma. After the fifth number p lies past the terminator, but the loop
        // ends without reading it.
        p = end + 1;
    }
    if (numbers[4] < 0 || numbers[4] > 0xFFFFFF) return false;
    for (int i = 0; i < 4; ++i) out->picker[i] = static_cast<int32_t>(numbers[i]);
    out->colour = static_cast<COLORREF>(numbers[4]);
    return true;
}

// Writes the clamped count under the prefix plus "Num", then the entries from 0, such as
// "Para_ForeRecent0". Entries left from a longer list are not removed; the count keeps the reader
// from looking at them.
void write_recent_colours(const char* prefix, int32_t count, const colour_record* list) {
    char name[64];
    if (count < 0) count = 0;
    if (count > RECENT_COLOURS) count = RECENT_COLOURS;
    format_bounded(name, sizeof name, "%sNum", {prefix});
    write_number(name, count);
    for (int i = 0; i < count; ++i) {
        format_bounded(name, sizeof name, "%s%d", {prefix, i});
        write_colour(name, list[i]);
    }
}

// A stored list replaces the start list only when every entry it names reads back.
void read_recent_colours(const char* prefix, int32_t* count, colour_record* list) {
    char name[64], value[1023];
    format_bounded(name, sizeof name, "%sNum", {prefix});
    if (!read_value(name, value)) return;
    long stored = std::strtol(value, nullptr, 10);
    if (stored < 0 || stored > RECENT_COLOURS) return;
    // Entries collect here first, so a bad one leaves both the list and its count as they were.
    // Slots beyond the stored count stay zero and are copied as such.
    colour_record read[RECENT_COLOURS] = {};
    for (int i = 0; i < stored; ++i) {
        format_bounded(name, sizeof name, "%s%d", {prefix, i});
        if (!read_colour(name, &read[i])) return;
    }
    *count = static_cast<int32_t>(stored);
    for (int i = 0; i < RECENT_COLOURS; ++i) list[i] = read[i];
}

} // namespace

// Needs g_env filled, for the product key and the language. Start values go in before the stored
// ones are read, because a failed read changes nothing.
void load_parameters() {
    std::memset(&g_params, 0, sizeof g_params);
    char value[1023];
    g_params.first_run = 1;
    // write_parameters stores "0", so a later start finds 0 here; with nothing stored the 1 above
    // stands.
    if (read_value("Para_FirstRun", value)) g_params.first_run = std::atoi(value) != 0 ? 1 : 0;

    DWORD flags = 0;
    g_params.internet_connected = InternetGetConnectedState(&flags, 0) ? 1 : 0;
    g_params.printer_present = printer_probe();
    g_params.scanner_present = scanner_probe_answer();
    g_params.audio_input_present = audio_input_probe_answer();
    // Needs the touch API bound, at least one bit of 0xC0 set and two or more touches; a device
    // reporting a single touch gives 0.
    g_params.multi_touch = touch_api_bound() && (GetSystemMetrics(SM_DIGITIZER) & 0xC0) &&
                                   (GetSystemMetrics(SM_MAXIMUMTOUCHES) & 0xFF) > 1
                               ? 1
                               : 0;

    g_params.reserved = 1;
    g_params.show_hints = 1;
    g_params.ads_enabled = strcasecmp(g_env.language, "chs") == 0 ? 1 : 0;

    g_params.background_index = 3;
    if (read_value("Para_BackGroundSeq_1", value)) {
        int index = std::atoi(value);
        // "5" stays 5, "0" or text without a number becomes 0, and "12" becomes BACKGROUND_USER.
        g_params.background_index = index < 1 ? 0 : (index > 9 ? BACKGROUND_USER : index);
    }

    if (read_value("Para_FileRecentNum", value)) {
        long stored = std::strtol(value, nullptr, 10);
        // j walks the stored entries while recent_count counts the kept ones, so gaps close up:
        // with three stored and the file of entry 1 gone, entries 0 and 2 land in slots 0 and 1.
        for (long j = 0; j < stored && j < recent_read_limit && g_params.recent_count < RECENT_DOCUMENTS; ++j) {
            char name[64];
            format_bounded(name, sizeof name, "Para_FileRecent%d", {static_cast<int>(j)});
            if (!read_value(name, value)) break;
            // An empty, overlong or vanished path is skipped and the search goes on, whereas a
            // missing value above ends it. The length test means the copy below never cuts a path
            // short.
            if (!value[0] || std::strlen(value) >= RECENT_PATH_LENGTH || !file_exists(value)) continue;
            copy_bounded(g_params.recent_paths[g_params.recent_count++], RECENT_PATH_LENGTH, value);
        }
    }

    g_params.opacity = 1.0f;
    copy_bounded(g_params.last_address, sizeof g_params.last_address, "http://");
    copy_bounded(g_params.mail_address, sizeof g_params.mail_address, "@");
    g_params.movie_speed = 100;
    g_params.gif_loop = 1;
    g_params.fore_colour = plain_colour(0x000000);
    g_params.back_colour = plain_colour(0xFFFFFF);
    // A COLORREF holds red in its low byte, so these are red, green and blue.
    const COLORREF recent[RECENT_COLOURS] = {0x0000FF, 0x00FF00, 0xFF0000};
    g_params.fore_recent_count = RECENT_COLOURS;
    g_params.back_recent_count = RECENT_COLOURS;
    for (int i = 0; i < RECENT_COLOURS; ++i) {
        g_params.fore_recent[i] = plain_colour(recent[i]);
        g_params.back_recent[i] = plain_colour(recent[i]);
    }
    std::memset(&g_params.board_selection, 0, sizeof g_params.board_selection);

    // The colours and the opacity the user left, when they were stored and read back whole.
    read_colour("Para_ForeColour", &g_params.fore_colour);
    read_colour("Para_BackColour", &g_params.back_colour);
    read_recent_colours("Para_ForeRecent", &g_params.fore_recent_count, g_params.fore_recent);
    read_recent_colours("Para_BackRecent", &g_params.back_recent_count, g_params.back_recent);
    if (read_value("Para_Opacity", value)) {
        char* end = nullptr;
        long stored = std::strtol(value, &end, 10);
        // The whole text must be a number from 0 to 255; "128" gives about 0.502, and anything
        // else keeps the 1.0 set above.
        if (end != value && *end == 0 && stored >= 0 && stored <= 255)
            g_params.opacity = static_cast<float>(stored) / 255.0f;
    }

    scan_back_library();
    scan_role_library();
    scan_anim_library();
}

namespace {

// The values the shutdown keeps, written as one batch: the settings file is replaced once.
settings_write_failure write_parameters() {
    platform_settings_begin_batch();
    // The product key is made at start; made again here when that failed, so that a store that
    // cannot be written is found by the write rather than skipped.
    if (g_env.product_key[0]) {
        registry_set_root(HKEY_LOCAL_MACHINE);
        registry_create_key(g_env.product_key);
    }
    write_value("Para_FirstRun", "0");
    write_number("Para_BackGroundSeq_1", g_params.background_index);
    // The clamp keeps the loop below inside recent_paths whatever the record holds.
    int count = g_params.recent_count < 0
                    ? 0
                    : (g_params.recent_count > RECENT_DOCUMENTS ? RECENT_DOCUMENTS : g_params.recent_count);
    write_number("Para_FileRecentNum", count);
    for (int i = 0; i < count; ++i) {
        char name[64];
        format_bounded(name, sizeof name, "Para_FileRecent%d", {i});
        char path[RECENT_PATH_LENGTH];
        copy_bounded(path, sizeof path, g_params.recent_paths[i]);
        write_value(name, path);
    }
    write_colour("Para_ForeColour", g_params.fore_colour);
    write_colour("Para_BackColour", g_params.back_colour);
    write_recent_colours("Para_ForeRecent", g_params.fore_recent_count, g_params.fore_recent);
    write_recent_colours("Para_BackRecent", g_params.back_recent_count, g_params.back_recent);
    // Clamped, then rounded rather than truncated, so that an opacity loaded from 128 is stored as
    // 128 again and does not creep down by a step.
    float opacity = g_params.opacity < 0.0f ? 0.0f : (g_params.opacity > 1.0f ? 1.0f : g_params.opacity);
    write_number("Para_Opacity", static_cast<int>(std::lround(opacity * 255.0f)));
    return platform_settings_end_batch();
}

} // namespace

// Drops the write result; telling the user is left to keep_settings_at_quit. Once the record is
// zeroed, another write would store an empty recent list and an opacity of 0.
void save_parameters() {
    write_parameters();
    std::memset(&g_params, 0, sizeof g_params);
}

void snapshot_board_selection() {
    board_selection_record& s = g_params.board_selection;
    // Set before the checks, so each early return leaves "none". sub_item also stays -1 when the
    // list has no open group.
    s.tab = s.item = s.sub_item = -1;
    mox_board* board = get_board_panel();
    if (!board || !board->active || !board->list || !board->list->alive) return;
    s.tab = board->list->tab_id;
    s.item = board->list->selected_group;
    if (board->list->open_group) s.sub_item = board->list->open_group->selected_item;
}

void tell_settings_store_problems(HWND window) {
    for (const settings_damage& damage : platform_settings_damage()) {
        char pattern[512], text[1024];
        // Without a readable copy the message names the damaged file itself; otherwise it names
        // the copy.
        config_text(sizeof pattern, pattern, "msg", damage.copy.empty() ? "settings_nocopy" : "settings_damaged");
        text_format(text, sizeof text, pattern, {damage.copy.empty() ? damage.file.c_str() : damage.copy.c_str()});
        show_message_box(text, window, MESSAGE_BOX_OK);
    }
    const settings_write_failure unwritable = platform_settings_check_writable();
    if (unwritable.error) {
        // Remembered so that keep_settings_at_quit does not repeat the same news.
        g_told_unwritable = true;
        tell_settings_not_kept(window, unwritable.file.c_str(), unwritable.error, 0);
    }
}

// Leaves the record filled, so save_parameters can still run afterwards.
void keep_settings_at_quit(HWND window, int closed_from_outside) {
    const settings_write_failure failed = write_parameters();
    if (!failed.error || g_told_unwritable) return;
    if (closed_from_outside) {
        std::fprintf(stderr, "mox: the settings file %s could not be written: %s\n", failed.file.c_str(),
                     std::strerror(failed.error));
        return;
    }
    tell_settings_not_kept(window, failed.file.c_str(), failed.error, 1);
}

void keep_settings_without_display() {
    // While the program is not running the record may be zeroed, and writing it would replace the
    // stored settings. The null window is never used for a message, since the 1 sends a failure to
    // stderr.
    if (g_core.running) keep_settings_at_quit(nullptr, 1);
}

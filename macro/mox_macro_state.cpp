// The macro panel's part of the running program's state dump.
#include "macro/mox_macro.h"

#include "macro_records/mox_macro_data.h"
#include "platform/json_text.h"
#include "program/records/core_record.h"
#include "program/services.h"

// Builds one JSON object from the panel's state and its macro store, giving the bare word null
// when either is absent, so a reader must accept null as well as an object.
std::string macro_panel_state_json() {
    mox_macro* panel = get_macro_panel();
    const mox_macro_data* store = panel ? panel->get_macro_data() : nullptr;
    if (!store) return "null";
    auto number = [](long long v) { return std::to_string(v); };
    std::string buttons = "[";
    // The separator goes before each entry but the first, so the array has no trailing comma.
    for (int i = 0; i < mox_macro::button_count; ++i) buttons += (i ? ", " : "") + number(panel->buttons[i].state);
    return "{\"state\": " + number(panel->state) + ", \"position\": " + number(store->position) +
           ", \"count\": " + number(store->count) + ", \"recording\": " + number(store->recording) +
           ", \"name\": " + json_text(store->file_name) + ", \"status\": " + json_text(store->status) +
           ", \"buttons\": " + buttons + "]}";
}

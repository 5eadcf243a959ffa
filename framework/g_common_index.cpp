/*
 * Probes the disk once for each candidate number and records the ones whose file exists. build
 * stores the name parts, then calls name_of for every number, turns the short name into a full
 * path and tests it, so found ends up in ascending order with count valid entries. Files added or
 * removed later show only after another build.
 */
#include "framework/g_common_index.h"

#include "framework/host/app_host.h"
#include "framework/host/resource_paths.h"
#include "framework/system/app_system.h"
#include "platform/text_format.h"

#include <cstring>

g_common_index::g_common_index() = default;
g_common_index::~g_common_index() { clear(); }

void g_common_index::clear() {
    current = count = maximum = page_size = width_code = base_flag = 0;
    std::memset(found, 0, sizeof found);
    folder[0] = prefix[0] = suffix[0] = 0;
}

void g_common_index::name_of(int number, char* out, int size) const {
    if (!out || size < 1) return;
    out[0] = 0;
    const char* pattern = nullptr;
    switch (width_code) {
    case 0: pattern = "%s\\%s%d%s"; break;
    case 1: pattern = "%s\\%s%01d%s"; break;
    case 2: pattern = "%s\\%s%02d%s"; break;
    case 3: pattern = "%s\\%s%03d%s"; break;
    default: return;
    }
    // A name cut short would name another file: it is dropped instead.
    char name[3 * text_size];
    const size_t length = text_format(name, sizeof name, pattern, {folder, prefix, number, suffix});
    // The terminator needs a byte too, so a name of exactly size characters is dropped and out
    // stays empty, which build takes as a number to skip.
    if (length + 1 > size_t(size)) return;
    std::memcpy(out, name, length + 1);
}

void g_common_index::build(int start, int entries_per_page, int maximum_number, const char* folder_name,
                           const char* prefix_text, const char* suffix_text, int digits_code, int base) {
    clear();
    copy_bounded(folder, sizeof folder, folder_name ? folder_name : "");
    copy_bounded(prefix, sizeof prefix, prefix_text ? prefix_text : "");
    copy_bounded(suffix, sizeof suffix, suffix_text ? suffix_text : "");
    // The table holds at most capacity numbers, and a page shows at least one entry.
    maximum = maximum_number < 0 ? 0 : (maximum_number > capacity ? capacity : maximum_number);
    page_size = entries_per_page < 1 ? 1 : entries_per_page;
    width_code = digits_code;
    base_flag = base;
    app_host& host = app_get_host();
    for (int i = 0; i < maximum; ++i) {
        char name[RESOURCE_PATH_SIZE];
        name_of(i, name, sizeof name);
        if (!name[0]) continue;
        char path[RESOURCE_PATH_SIZE] = {};
        if (base_flag) {
            char code[RESOURCE_PATH_SIZE + 1];
            // The prefixed H makes build_resource_path use the install base, so there is no
            // fallback to the stock tree on this branch.
            if (text_format(code, sizeof code, "H%s", {name}) + 1 >= sizeof code) continue;
            build_resource_path(host.stock_base(), path, host.install_base(), nullptr, code);
        } else {
            resolve_resource_path(host.install_base(), nullptr, path, name, host.stock_base());
        }
        if (path[0] && file_exists(path)) found[count++] = i;
    }
    if (count > 0) {
        // start is a position in found, not a file number. With 23 files, pages of 10 and start
        // 25, it is clamped to 22 and rounded down to 20, the first entry of the last page.
        int c = start < 0 ? 0 : start;
        if (c > count - 1) c = count - 1;
        c = page_size * (c / page_size);
        current = c > count - 1 ? count - 1 : c;
    } else {
        current = 0;
    }
}

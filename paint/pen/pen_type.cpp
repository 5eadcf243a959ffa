/*
 * Loads the pens of one category from a list file with an icon for each, keeps track of the chosen
 * entry, and draws and hit-tests the single icon that shows it. Loading fills the keys first, then
 * the icons, and sets loaded last; painting, clicking and reading the current key check that flag
 * and the range of chosen before they index the arrays. Positions are relative to the page body,
 * so callers pass the body's offset with each query. A click only reports the entry the chooser
 * left, and the choice changes when the caller hands that entry to choose().
 */
#include "paint/pen/pen_type.h"

#include "framework/windows/app_win.h"
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "paint/pen/pen_resources.h"
#include "paint/pen/pen_table.h"
#include "platform/system/win_file.h"
#include "platform/text_format.h"
#include "platform/utf8_text.h"
#include "xml/app_xmlobj.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int value_size = 64;
// One chooser serves all pickers. While it is null, on_click still returns 1 and reports the entry
// already chosen.
pen_type_chooser g_chooser = nullptr;

// A whole decimal number of the list file; false for anything else.
bool read_number(const app_xmlobj& list, const char* section, const char* key, long* out) {
    char text[value_size];
    if (!list.get_value(section, key, text, sizeof text)) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // strtol leaves end at the start of the text when it finds no digits, which tells a missing
    // number from a real 0.
    if (end == text) return false;
    *out = v;
    return true;
}

} // namespace

mox_pen_type::mox_pen_type() = default;

mox_pen_type::~mox_pen_type() { clear(); }

void mox_pen_type::clear() {
    // Goes through the whole array and not just count entries, since load_icon accepts any index
    // below max_entries.
    for (dib*& icon : icons) {
        dib_free(icon);
        icon = nullptr;
    }
    loaded = count = chosen = 0;
    std::memset(keys, 0, sizeof keys);
    icon_x = icon_y = icon_width = icon_height = 0;
}

int mox_pen_type::load(const char* category, int remembered) {
    clear();
    // The rectangle is set before the early returns, so hint_at, which does not look at loaded,
    // still has an icon area when the list fails to load.
    icon_x = 49;
    icon_y = 26;
    icon_width = icon_height = icon_size;
    if (!category) return 0;
    char name[PEN_PATH_SIZE], path[PEN_PATH_SIZE];
    text_format(name, sizeof name, "Gtex\\pentype\\%s.xml", {category});
    pen_resource_path(path, name);
    app_xmlobj list;
    if (!path[0] || !list.load_file(path)) return 0;
    long wanted = 0;
    if (!read_number(list, "info", "num", &wanted)) wanted = 0;
    // Keeps the loop inside keys and icons. A negative number runs it zero times and leaves a
    // loaded but empty picker.
    if (wanted > max_entries) wanted = max_entries;
    for (int i = 0; i < wanted; ++i) {
        char section[16];
        text_format(section, sizeof section, "i%d", {i});
        long key = 0;
        // The list ends at the first entry that is missing.
        if (!read_number(list, section, "type", &key)) break;
        keys[count++] = static_cast<int32_t>(key < INT32_MIN ? INT32_MIN : key > INT32_MAX ? INT32_MAX : key);
    }
    for (int i = 0; i < count; ++i) load_icon(i);
    // With 5 entries a remembered 7 becomes 4 and a remembered -1 becomes 0.
    chosen = count == 0 || remembered < 0 ? 0 : remembered >= count ? count - 1 : remembered;
    loaded = 1;
    return 1;
}

void mox_pen_type::load_icon(int entry) {
    if (entry < 0 || entry >= max_entries) return;
    dib_free(icons[entry]);
    icons[entry] = nullptr;
    const pen_table_row* row = pen_table_find(keys[entry]);
    if (!row) return;
    char name[PEN_PATH_SIZE], path[PEN_PATH_SIZE];
    text_format(name, sizeof name, "Gtex\\pentype\\%s.jpg", {row->icon});
    pen_resource_path(path, name);
    if (path[0] && crt_access(path, 0) == 0) icons[entry] = dib_load_file(path);
    if (!icons[entry]) icons[entry] = dib_create(icon_size, icon_size, true, 0x00FFFFFF);
}

int32_t mox_pen_type::current_key() const {
    if (!loaded || count <= 0 || chosen < 0 || chosen >= count) return -1;
    return keys[chosen];
}

void mox_pen_type::icon_rect(RECT* out, POINT body_offset) const {
    *out = RECT{icon_x + body_offset.x, icon_y + body_offset.y, icon_x + icon_width + body_offset.x,
                icon_y + icon_height + body_offset.y};
}

int mox_pen_type::hint_at(POINT point, POINT body_offset, char* key, size_t key_size, POINT* anchor) const {
    RECT r;
    icon_rect(&r, body_offset);
    // Right and bottom edges lie outside: with no offset, x from 49 to 98 hits and 99 misses.
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) return 0;
    if (key && key_size) utf8_copy_bounded(key, "enum_pentype", key_size);
    if (anchor) *anchor = POINT{(r.left + r.right) / 2, r.bottom + 2};
    return 1;
}

void mox_pen_type::paint(HDC back_buffer, const RECT& clip, POINT body_offset) const {
    if (!loaded || chosen < 0 || chosen >= count || !icons[chosen]) return;
    RECT r;
    icon_rect(&r, body_offset);
    if (r.left >= clip.right || r.right <= clip.left || r.top >= clip.bottom || r.bottom <= clip.top) return;
    dib_draw(icons[chosen], back_buffer, r.left, r.top);
}

int mox_pen_type::on_click(POINT press, HWND hwnd, app_win* window, int* entry) {
    if (!loaded || count <= 0 || !window || !window->body) return 0;
    // An empty rectangle moved by the window comes back holding the body's offset in its left and
    // top.
    RECT r{0, 0, 0, 0};
    window->offset_to_body(&r);
    const POINT offset{r.left, r.top};
    icon_rect(&r, offset);
    if (press.x < r.left || press.x >= r.right || press.y < r.top || press.y >= r.bottom) return 0;
    int32_t open[4];
    window->body->get_open_anchor(open);
    pen_type_choice choice{};
    choice.anchor_x = app_anchor{open[0], open[1] + 30};
    choice.anchor_y = app_anchor{open[2], open[3] - 60};
    choice.list = this;
    choice.chosen = chosen;
    if (g_chooser) g_chooser(&choice, hwnd);
    // Reads the local choice and not a member, because the picker may be gone by now.
    if (entry) *entry = choice.chosen;
    return 1;
}

void pen_set_type_chooser(pen_type_chooser chooser) { g_chooser = chooser; }

int mox_pen_type::choose(int entry) {
    if (!loaded || entry < 0 || entry >= count || entry == chosen) return 0;
    chosen = entry;
    return 1;
}

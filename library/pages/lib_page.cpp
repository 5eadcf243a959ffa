// The thumbnail pages of the library tab: building, paging, thumbnails, the add button of the
// user's own pages and the drag outline.
#include "library/pages/lib_page.h"

#include "document/view/dib_preview.h"
#include "document/view/mox_file_canvas.h"
#include "framework/g_common_index.h"
#include "framework/widgets/app_common.h"
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "library/pages/lib_scans.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_page.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_file.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/paths.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Runs one page of the library: a row of numbered thumbnails that can be paged, with an add button
// on the user's own page. build creates the list and sets built, which the input and paint methods
// test before they use the list. A press is kept in pressed_item or in the add button's state and
// acted on at release. The bitmaps in thumbs are indexed by visible slot, so they must be reloaded
// whenever the list pages or gains an entry. teardown remembers the first visible entry for the
// next build.
constexpr POINT add_button_at{400, 36};
// A hint shown greyed (the add button of a full library).
constexpr int hint_greyed = 1;

} // namespace

// ---- group ----

int lib_group::item_count() { return LIB_ITEMS; }
fun_item* lib_group::item_table() { return lib_group_items(group_index); }

// ---- page ----

lib_page::lib_page(int item, mox_fun_class* group, int lib_group, int library_number)
    : mox_enum_class(item, group), lib_group_id(lib_group), library(library_number) {
    lib_folder_name(lib_group, library_number, folder, sizeof folder);
}

// The token is cleared before anything is freed, so a method that is still waiting on a message
// box finds 0 in its own copy and stops.
lib_page::~lib_page() {
    *alive_ = 0;
    teardown();
}

bool lib_page::own() const { return library == LIB_OWN_ITEM; }

// The position is saved before the list is deleted, and only from a page that was fully built, so
// a failed build does not overwrite the remembered one.
void lib_page::teardown() {
    if (built && list && list->index) {
        if (lib_page_memory_entry* m = lib_page_memory(lib_group_id, library)) m->first_visible = list->index->current;
    }
    free_thumbnails();
    delete list;
    list = nullptr;
    delete add_button;
    add_button = nullptr;
    built = 0;
    pressed_item = -1;
    drag_state = 0;
    thumb_width = thumb_height = 0;
}

void lib_page::reset_defaults(app_win_body* body) {
    if (lib_page_memory_entry* m = lib_page_memory(lib_group_id, library)) *m = {1, 0};
    teardown();
    build(body);
}

std::string lib_page::state_json() const {
    // The add button (own sub-libraries only): its state, 2 while it is disabled.
    const int add = add_button && add_button->live ? add_button->state : -1;
    return "{\"page\": \"library\", \"group\": " + std::to_string(lib_group_id) +
           ", \"library\": " + std::to_string(library) + ", \"add_button\": " + std::to_string(add) + "}";
}

// Each failure returns with built still 0, so the input and paint methods ignore the page.
// Whatever was created by then stays in the members until the next teardown frees it.
int lib_page::build(app_win_body* body) {
    teardown();
    lib_page_memory_entry* memory = lib_page_memory(lib_group_id, library);
    if (!memory || !folder[0]) return 0;
    if (!memory->set) *memory = {1, 0};
    if (!background || !background->load("blank")) return 0;
    list = new (std::nothrow) mox_enum_page(this);
    if (!list) return 0;
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "Glib\\%s", folder);
    // An own page asks for 5 slots and the others for 6. load_thumbnails and panel_paint use the
    // same limits, and thumbs has 6 places, so these numbers must change together.
    if (!list->create(memory->first_visible, scan_limit, own() ? 5 : 6, pattern, "", "i.jpg", 3, own() ? 1 : 0, body))
        return 0;
    if (own()) {
        add_button = new (std::nothrow) app_common_button(body);
        if (!add_button ||
            !add_button->load("Rsame\\badd.jpg", "Rsame\\badda.bmp", 0, add_button_at.x, add_button_at.y, 3))
            return 0;
        thumb_width = own_thumb_width;
        thumb_height = own_thumb_height;
    }
    built = 1;
    load_thumbnails();
    if (own()) update_add_button();
    return 1;
}

void lib_page::free_thumbnails() {
    for (HBITMAP& t : thumbs) {
        if (t) DeleteObject(t);
        t = nullptr;
    }
    // After a reload a slot can show another item, so a press still held is dropped and its
    // release does nothing.
    pressed_item = -1;
}

void lib_page::load_thumbnails() {
    free_thumbnails();
    if (!built || !list) return;
    const int shown = std::min(list->visible_count(), own() ? 5 : 6);
    for (int slot = 0; slot < shown; ++slot) {
        char name[96];
        item_name(list->entry_number(slot), "%03di.jpg", name, sizeof name);
        dib* picture = dib_load_file(resource_path(name, 0));
        // A thumbnail that cannot be loaded leaves its slot null, and the remaining slots are
        // still filled.
        if (!picture) continue;
        // The other libraries take their thumbnail size from the first picture that loads. An own
        // page had its fixed size set in build.
        if (!own() && thumb_width == 0) {
            thumb_width = dib_width(picture);
            thumb_height = dib_height(picture);
        }
        thumbs[slot] = dib_to_hbitmap(picture);
        dib_free(picture);
    }
}

// Entry indexes are positions in the list, not file numbers: when found holds 0, 1 and 4, entry 2
// gives 4. Use this before building a file name from pressed_item.
int lib_page::file_number(int entry) const {
    if (!list || !list->index || entry < 0 || entry >= list->index->count) return -1;
    return list->index->found[entry];
}

// Number 7 with the pattern "%03di.jpg" gives the file part "007i.jpg".
void lib_page::item_name(int number, const char* pattern, char* out, int size) const {
    char file[32];
    std::snprintf(file, sizeof file, pattern, number);
    std::snprintf(out, size_t(size), "Glib\\%s\\%s", folder, file);
}

void lib_page::own_item_path(int number, const char* pattern, char* out, int size) const {
    char name[96], code[100];
    item_name(number, pattern, name, sizeof name);
    std::snprintf(code, sizeof code, "H%s", name);
    char path[RESOURCE_PATH_SIZE];
    build_resource_path(g_env.cd_path, path, g_env.install_path, nullptr, code);
    std::snprintf(out, size_t(size), "%s", path);
}

// Only the last found number decides what comes next; gaps are not filled. With a maximum of 200,
// a list that ends at 199 has no room even if it holds just a few entries.
bool lib_page::has_room() const {
    if (!list || !list->index) return false;
    const g_common_index& index = *list->index;
    if (index.count >= index.maximum) return false;
    // The next number must be one the start-up scan looks for again (0 to maximum - 1).
    return index.count == 0 || (index.found[index.count - 1] >= 0 && index.found[index.count - 1] + 1 < index.maximum);
}

int lib_page::next_number() const {
    if (!has_room()) return -1;
    return list->index->count == 0 ? 0 : list->index->found[list->index->count - 1] + 1;
}

// BUTTON_PRESSED serves as the disabled state here: panel_mouse_down accepts the button only in
// BUTTON_NORMAL, so a full library ignores clicks on it.
void lib_page::update_add_button() {
    if (!add_button || !add_button->live) return;
    if (has_room()) {
        add_button->state = BUTTON_NORMAL;
        add_button->frame = 0;
    } else {
        add_button->state = BUTTON_PRESSED;
        // The frame is limited to the last one the button has, in case it holds fewer than three.
        add_button->frame = std::min(2, add_button->frames - 1);
    }
}

int lib_page::canvas_key_down(HWND hwnd, int key) {
    if (!built || drag_state != 0 || !list) return 0;
    if (!list->on_key(hwnd, key)) return 0;
    // The key may have moved the list to other entries, so the bitmaps are reloaded before the
    // repaint is requested.
    load_thumbnails();
    if (app_win* w = panel_window(PANEL_ENUM)) w->body->invalidate();
    return 1;
}

int lib_page::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    if (!built || !list) return 0;
    if (list->tooltip(x, y, hint_x, hint_y, text, style)) return 1;
    if (add_button && add_button->live && add_button->hit_test(x, y)) {
        RECT r;
        add_button->get_rect(&r);
        hint_below(r, hint_x, hint_y);
        set_hint_text(text, "lib_add");
        if (style) *style = add_button->state == BUTTON_PRESSED ? hint_greyed : 0;
        return 1;
    }
    return 0;
}

int lib_page::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    // The page takes a press only where one of its own controls lies, and only in the normal tool
    // mode: the rows of the group beside it, a placement's handles and the canvas get the rest.
    if (!built || !list || drag_state != 0 || g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    if (add_button && add_button->live && add_button->state == BUTTON_NORMAL && add_button->hit_test(x, y)) {
        pressed_item = -1;
        // The press only marks the button; adding starts in panel_mouse_up, which looks for this
        // state.
        add_button->state = BUTTON_PRESSING;
        add_button->frame = std::min(1, add_button->frames - 1);
        invalidate_button(hwnd, *add_button);
        return 1;
    }
    // The list's own controls are tried before the thumbnails. A press they take must not leave an
    // item pressed, or the release could be taken for a pick.
    if (list->on_mouse_down(hwnd, x, y)) {
        pressed_item = -1;
        return 1;
    }
    for (int slot = 0; slot < list->visible_count(); ++slot) {
        RECT r;
        list->slot_rect(slot, &r);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        // This is an entry index, the first visible entry plus the slot: slot 2 with entry 10
        // first gives 12. It is set before item_pressed because the subclass reads it there.
        pressed_item = list->index->current + slot;
        item_pressed(x, y);
        if (window && window->body) window->body->invalidate();
        return 1;
    }
    return 0;
}

int lib_page::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    if (!built || !list || drag_state != 0) return 0;
    if (add_button && add_button->state == BUTTON_PRESSING) {
        // The button goes back to normal before add_item opens its boxes, so a release that
        // arrives meanwhile does not start a second add.
        add_button->state = BUTTON_NORMAL;
        add_button->frame = 0;
        // The copy keeps the flag alive after the page is deleted; reading alive_ itself would
        // then touch freed memory.
        const std::shared_ptr<int> token = alive_;
        add_item(hwnd);
        if (!*token) return 1; // closed while a box was up
        load_thumbnails();
        update_add_button();
    } else if (list->on_mouse_up(hwnd)) {
        load_thumbnails();
    } else if (pressed_item >= 0) {
        // pressed_item is cleared only after the call, because item_released needs it to know
        // which item was picked.
        item_released();
        pressed_item = -1;
    } else {
        // Nothing of the page was pressed: the release belongs to whatever took the press.
        return 0;
    }
    if (window && window->body) window->body->invalidate();
    return 1;
}

void lib_page::panel_paint(HDC target, HDC reference, const RECT& clip, app_win*) {
    if (!built || !list) return;
    if (add_button && add_button->live) add_button->draw(reference, clip, target, add_button->frame);
    list->paint(target, reference, clip);
    const int shown = std::min(list->visible_count(), own() ? 5 : 6);
    // The pressed look is found by entry index, the same value panel_mouse_down stored, and not by
    // slot alone.
    for (int slot = 0; slot < shown; ++slot)
        list->paint_slot(thumbs[slot], slot, target, reference, list->index->current + slot == pressed_item,
                         thumb_width, thumb_height);
}

// The rectangle is larger than the outline so that the repaint covers its edges. A drag point of
// (100, 80) with size 40 x 20 gives 79, 69, 121, 91, then 77, 67, 123, 93 after the inflation,
// before the canvas area's origin is added.
void lib_page::drag_outline_rect(RECT* out) const {
    *out = RECT{drag_x - drag_width / 2 - 1, drag_y - drag_height / 2 - 1, drag_x + drag_width / 2 + 1,
                drag_y + drag_height / 2 + 1};
    InflateRect(out, 2, 2);
    const RECT area = canvas_area_rect();
    OffsetRect(out, area.left, area.top);
}

void lib_page::paint_drag_outline(dib* area, const RECT* update) const {
    if (!area || drag_width <= 0 || drag_height <= 0) return;
    const RECT r{drag_x - drag_width / 2, drag_y - drag_height / 2, drag_x + drag_width / 2, drag_y + drag_height / 2};
    if (update && (r.right < update->left || r.left > update->right || r.bottom < update->top || r.top > update->bottom))
        return;
    // Inverting the same pixels twice restores them, so the outline must be drawn once for each
    // fresh picture of the area.
    dib_draw_rect_outline_inverted(area, r.left, r.top, r.right, r.bottom);
}

void lib_page::follow_drag(HWND hwnd, int x, int y) {
    RECT r;
    drag_outline_rect(&r);
    // The old outline is invalidated before the drag point changes; afterwards its place could no
    // longer be computed.
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
    LONG ax = x, ay = y;
    if (tool_document())
        canvas_area_from_screen(&ax, &ay);
    else
        ax = ay = 0;
    drag_x = ax;
    drag_y = ay;
    drag_outline_rect(&r);
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
}

void lib_report(HWND owner, const char* key) {
    char text[512];
    config_text(sizeof text, text, "msg", key);
    // A key without a text shows no box.
    if (text[0]) show_message_box(text, owner, MESSAGE_BOX_OK);
}

// CreateDirectoryA makes one level at a time, so the parents come first. Its result is not used
// because it also fails for a folder that already exists; the attributes of the last path decide
// the answer.
int lib_make_own_folder(const char* folder_name) {
    char path[RESOURCE_PATH_SIZE];
    for (int level = 0; level < 3; ++level) {
        char name[64];
        if (level == 0)
            std::snprintf(name, sizeof name, "HG");
        else if (level == 1)
            std::snprintf(name, sizeof name, "HGlib");
        else
            std::snprintf(name, sizeof name, "HGlib\\%s", folder_name);
        build_resource_path(g_env.cd_path, path, g_env.install_path, nullptr, name);
        if (path[0]) CreateDirectoryA(path, nullptr);
    }
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

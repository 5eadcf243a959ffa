/*
 * Builds the bodies of the side panels from a table of skins and makes the board's body pull two
 * other bodies along as it slides. new_panel_body() picks the class, its constructor binds the
 * table row, and create() loads the images and anchors from that row. For the board,
 * on_state_changed() records the starting corners when a slide begins, and on_animation_step()
 * places the other two bodies relative to them until the board is open again.
 */
#include "shell/window/mox_winbody.h"

#include "platform/window/win_window.h"
#include "program/constants.h"
#include "shell/core/core_startup.h"
#include "shell/startup/shell_entry.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// Shared by the three rows that also have drag bounds; the remaining rows carry only the hide
// button flag or no flag.
constexpr uint16_t k_fixed_flags = BODY_HIDE_BUTTON | BODY_DRAGGABLE | BODY_ALWAYS_DRAWN; // 0xB

// Where each panel sits: anchors {mode, offset}; the tool strip runs along the top edge, the
// layer and macro panels stand at the right edge, the board in the bottom-left corner with the
// group panel above it and the leaf panel beside it, the ad panel in the bottom-right corner.
const body_skin k_skins[] = {
    {PANEL_TOOL,
     k_fixed_flags,
     "Rwin\\tool\\",
     "back.jpg",
     {{2, -470}, {0, 0}},
     {{2, -470}, {0, -25}},
     true,
     {{0, 0}, {0, 0}, {1, -940}, {0, 0}},
     true,
     908,
     23},
    {PANEL_LAYER,
     k_fixed_flags,
     "Rwin\\layer\\",
     "back.jpg",
     {{1, -145}, {2, -326}},
     {{1, -16}, {2, -326}},
     true,
     {{1, -145}, {2, -336}, {1, -145}, {2, -316}},
     true,
     3,
     108},
    {PANEL_MACRO,
     k_fixed_flags,
     "Rwin\\macro\\",
     "back.jpg",
     {{1, -144}, {1, -415}},
     {{1, -16}, {1, -415}},
     true,
     {{1, -144}, {1, -420}, {1, -144}, {1, -410}},
     true,
     3,
     60},
    {PANEL_BOARD,
     BODY_HIDE_BUTTON,
     "Rwin\\board\\",
     "back0.jpg",
     {{0, 0}, {1, -263}},
     {{0, -110}, {1, -125}},
     false,
     {},
     true,
     120,
     83},
    {PANEL_FUN,
     BODY_HIDE_BUTTON,
     "Rwin\\fun\\",
     "back.jpg",
     {{0, -2}, {1, -564}},
     {{0, -2}, {1, -245}},
     false,
     {},
     true,
     59,
     10},
    {PANEL_ENUM,
     BODY_HIDE_BUTTON,
     "Rwin\\enum\\",
     "back.jpg",
     {{0, 255}, {1, -90}},
     {{0, -210}, {1, -90}},
     false,
     {},
     true,
     479,
     59},
    {PANEL_AD, 0, "Rwin\\ad\\", "back.jpg", {{1, -201}, {1, -201}}, {{1, -201}, {1, -201}}, false, {}, false, 0, 0},
};

// Plain joining, so the folder must end in its separator: "Rwin\tool\" and "back.jpg" give
// "Rwin\tool\back.jpg".
std::string in_folder(const body_skin& skin, const char* name) { return std::string(skin.folder) + name; }

// Looked up afresh on each call rather than cached, so callers must expect null when the manager,
// the panel or its body does not exist.
app_win_body* body_of(int panel_id) {
    if (!g_core.win_manager) return nullptr;
    app_win* w = g_core.win_manager->find(panel_id);
    return w ? w->body : nullptr;
}

// Called once before and once after a body changes, so the union covers both the area it left and
// the one it now takes.
void collect(RECT* into, app_win_body* body) {
    if (!body || !into) return;
    RECT r{0, 0, 0, 0};
    body->get_update_rect(&r);
    rect_union_into(into, &r);
}

} // namespace

// The pointer leads into the static table, so it stays valid for the whole run and must not be
// freed.
const body_skin* body_skin_of(int panel_id) {
    for (const body_skin& s : k_skins)
        if (s.panel_id == panel_id) return &s;
    return nullptr;
}

// The row is kept by reference, not copied, so a skin passed here must outlive the body.
mox_winbody::mox_winbody(const body_skin& skin)
    : app_win_body(static_cast<uint16_t>(skin.panel_id), skin.flags, BODY_STATE_OPEN), skin_(skin) {}

// A skin that fails to load ends creation before any anchor is set. The hide button is different:
// its load result is not looked at and create() still returns 1.
int mox_winbody::create() {
    std::string zone = in_folder(skin_, "zone.bmp"), back = in_folder(skin_, skin_.background),
                mask = in_folder(skin_, "mask.bmp");
    if (!load_skin(zone.c_str(), back.c_str(), mask.c_str())) return 0;
    // For a client area 1000 high, the board's open anchor {1, -263} means y 737 and its closed
    // anchor {1, -125} means y 875.
    open_anchor[0] = skin_.open[0];
    open_anchor[1] = skin_.open[1];
    closed_anchor[0] = skin_.closed[0];
    closed_anchor[1] = skin_.closed[1];
    bounds_given = skin_.has_bounds ? 1 : 0;
    if (skin_.has_bounds) std::copy(skin_.bounds, skin_.bounds + 4, bounds);
    // Both the body's flag and the row's setting are needed; the ad panel has neither and so gets
    // no button.
    if ((flags & BODY_HIDE_BUTTON) && skin_.has_hide_button) {
        std::string image = in_folder(skin_, "hide.jpg"), image_mask = in_folder(skin_, "hidea.bmp");
        load_hide_button(image.c_str(), image_mask.c_str(), skin_.hide_x, skin_.hide_y);
    }
    return 1;
}

// The passing states, opening and closing, are skipped, so a slide is logged by where it ends.
void mox_winbody::on_state_changed() {
    if (state != BODY_STATE_OPEN && state != BODY_STATE_CLOSED) return;
    developer_log("panel", (std::to_string(skin_.panel_id) + (state == BODY_STATE_OPEN ? " open" : " closed")).c_str());
}

// These constructors dereference the lookup without a check, so an id used here must keep its row
// in k_skins.
mox_winbody_tool::mox_winbody_tool() : mox_winbody(*body_skin_of(PANEL_TOOL)) {}
mox_winbody_layer::mox_winbody_layer() : mox_winbody(*body_skin_of(PANEL_LAYER)) {}
mox_winbody_macro::mox_winbody_macro() : mox_winbody(*body_skin_of(PANEL_MACRO)) {}
mox_winbody_fun::mox_winbody_fun() : mox_winbody(*body_skin_of(PANEL_FUN)) {}
mox_winbody_enum::mox_winbody_enum() : mox_winbody(*body_skin_of(PANEL_ENUM)) {}
mox_winbody_ad::mox_winbody_ad() : mox_winbody(*body_skin_of(PANEL_AD)) {}
mox_winbody_board::mox_winbody_board() : mox_winbody(*body_skin_of(PANEL_BOARD)) {}

mox_winbody_board::~mox_winbody_board() {
    carries = 0;
    board_x = board_y = fun_x = fun_y = enum_x = enum_y = 0;
}

// carries is raised only once the skin has loaded; until then the board's own handling in the
// callbacks below does nothing.
int mox_winbody_board::create() {
    if (!mox_winbody::create()) return 0;
    carries = 1;
    return 1;
}

// A missing body is recorded at 0, 0, which does no harm while it stays missing, because
// on_animation_step() skips null bodies.
void mox_winbody_board::remember_corners(app_win_body* fun, app_win_body* leaf) {
    board_x = x;
    board_y = y;
    fun_x = fun ? fun->x : 0;
    fun_y = fun ? fun->y : 0;
    enum_x = leaf ? leaf->x : 0;
    enum_y = leaf ? leaf->y : 0;
}

void mox_winbody_board::on_reattached() {
    if (!carries || !parent || !live) return;
    const uint16_t was = state;
    // A board that is already open needs no correction and is left alone, along with its two
    // companions.
    if (was != BODY_STATE_CLOSED && was != BODY_STATE_CLOSING && was != BODY_STATE_OPENING) return;
    // A relayout never leaves the board away: it comes back open, the group and leaf closed.
    open(1);
    for (int id : {PANEL_FUN, PANEL_ENUM}) {
        if (app_win_body* b = body_of(id)) b->close();
    }
}

void mox_winbody_board::on_state_changed() {
    mox_winbody::on_state_changed();
    if (!carries || !parent) return;
    app_win_body* fun = body_of(PANEL_FUN);
    app_win_body* leaf = body_of(PANEL_ENUM);
    if (state == BODY_STATE_CLOSING) {
        // Each companion is closed before the board moves off, and invalidated on both sides of
        // close() so that its area before and after the change is marked for repainting.
        for (app_win_body* b : {fun, leaf}) {
            if (!b) continue;
            b->invalidate();
            b->close();
            b->invalidate();
        }
        // The corners are taken after close(), so any move it makes is part of the starting point,
        // and before the states are reset.
        remember_corners(fun, leaf);
        for (app_win_body* b : {fun, leaf})
            if (b) b->reset_state();
    } else if (state == BODY_STATE_OPENING) {
        // Here the reset comes first and the corners are recorded last, so the slide back starts
        // from wherever the reset leaves the bodies.
        for (app_win_body* b : {fun, leaf}) {
            if (!b) continue;
            b->reset_state();
            b->invalidate();
        }
        remember_corners(fun, leaf);
    }
}

// Returns 1 when the step was handled, with the area to repaint in out; a return of 0 leaves out
// empty or, if null, untouched.
int mox_winbody_board::on_animation_step(RECT* out) {
    if (!out) return 0;
    *out = RECT{0, 0, 0, 0};
    if (!carries || !parent) return 0;
    app_win_body* fun = body_of(PANEL_FUN);
    app_win_body* leaf = body_of(PANEL_ENUM);
    if (state == BODY_STATE_OPENING || state == BODY_STATE_CLOSING) {
        // The shift is measured from the remembered corner, not from the previous step, so errors
        // cannot add up. If the board started at 0, 737 and is now at -55, 806, the shift is -55,
        // 69, and a group body remembered at -2, 755 goes to -57, 824.
        const int dx = x - board_x, dy = y - board_y;
        struct carried {
            app_win_body* body;
            int32_t from_x, from_y;
        };
        for (const carried& c : {carried{fun, fun_x, fun_y}, carried{leaf, enum_x, enum_y}}) {
            if (!c.body) continue;
            collect(out, c.body);
            c.body->x = c.from_x + dx;
            c.body->y = c.from_y + dy;
            collect(out, c.body);
        }
        return 1;
    }
    // The board has arrived: the companions are closed at their own places and the corners are
    // cleared, ready for the next slide to record new ones.
    if (state == BODY_STATE_OPEN) {
        for (app_win_body* b : {fun, leaf}) {
            if (!b) continue;
            collect(out, b);
            b->close();
            collect(out, b);
        }
        board_x = board_y = fun_x = fun_y = enum_x = enum_y = 0;
        return 1;
    }
    return 0;
}

// The caller owns the new body and must still call create(), since construction loads no images.
// Null also means that memory ran out, because the allocation does not throw.
app_win_body* new_panel_body(int panel_id) {
    switch (panel_id) {
    case PANEL_TOOL: return new (std::nothrow) mox_winbody_tool;
    case PANEL_LAYER: return new (std::nothrow) mox_winbody_layer;
    case PANEL_MACRO: return new (std::nothrow) mox_winbody_macro;
    case PANEL_BOARD: return new (std::nothrow) mox_winbody_board;
    case PANEL_FUN: return new (std::nothrow) mox_winbody_fun;
    case PANEL_ENUM: return new (std::nothrow) mox_winbody_enum;
    case PANEL_AD: return new (std::nothrow) mox_winbody_ad;
    default: return nullptr;
    }
}

/*
 * Describes the open tool page as one JSON object, built by plain string concatenation. The page's
 * concrete type is found by a chain of dynamic_cast tests, and each branch writes a "page" name
 * followed by the fields of that type. The four draw branches splice in a common fragment for pen,
 * size, width and texture. A type that no branch knows supplies its own text through state_json.
 */
#include "panels/board/tool_page_dump.h"

#include "library_formats/girl_instance.h"
#include "panels/draw/draw_common.h"
#include "panels/draw/mox_paint_draw_enum0.h"
#include "panels/draw/mox_paint_draw_enum12.h"
#include "panels/draw/mox_paint_draw_enum2.h"
#include "panels/draw/mox_paint_draw_m2.h"
#include "panels/effect/effect_page.h"
#include "panels/family/mox_enum_class.h"
#include "panels/fill/fill_page.h"
#include "panels/girl/mox_paint_girl_enum.h"
#include "panels/text/mox_paint_font_enum.h"
#include "panels/widgets/mox_pen_size.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/json_text.h"

namespace {

// Takes the widest signed integer, so int, LONG and flag values all go through one function. A
// fraction would be cut off, so floats must be scaled before the call.
std::string number(long long v) { return std::to_string(v); }

std::string rect(const RECT& r) {
    return "[" + number(r.left) + ", " + number(r.top) + ", " + number(r.right) + ", " + number(r.bottom) + "]";
}

// The points (1, 2) and (3, 4) give [[1, 2], [3, 4]]; a count of 0 gives [].
std::string points(const POINT* p, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) out += (i ? ", [" : "[") + number(p[i].x) + ", " + number(p[i].y) + "]";
    return out + "]";
}

// Returns members without the enclosing braces, so that the caller can place them inside its own
// object. For a missing or unbuilt part only "pen": -1 is written, and readers must expect size,
// width and texture to be absent.
std::string draw_common_state(const mox_paint_draw_common* c) {
    if (!c || !c->built) return "\"pen\": -1";
    // The slider fraction is written as a rounded percentage: 0.126 becomes 12.6, plus 0.5 is
    // 13.1, cut to 13.
    return "\"pen\": " + number(c->pen_key()) + ", \"size\": " + number(long(c->size->get_value() * 100 + 0.5f)) +
           ", \"width\": " + number(c->line_width()) + ", \"texture\": " + number(c->texture_index());
}

} // namespace

std::string tool_page_state_json(mox_enum_class* leaf) {
    // The result is the bare JSON literal null, not a quoted string. A page that exists but is not
    // created yet counts as no page.
    if (!leaf || !leaf->created) return "null";
    // The first matching cast wins. A type derived from one of those tested here needs its own
    // test placed before that of its base, or it is reported as the base.
    if (auto* p = dynamic_cast<mox_paint_draw_enum0*>(leaf)) {
        // Fetched once into a local, so the points and their count come from the same shape.
        const draw_shape s = p->current_shape();
        return "{\"page\": \"shape\", \"shape\": " + number(p->item_index) + ", " + draw_common_state(p->common) +
               ", \"dragging\": " + number(p->dragging) + ", \"points\": " + points(s.points, s.count) + "}";
    }
    if (auto* p = dynamic_cast<mox_paint_draw_enum2*>(leaf))
        return "{\"page\": \"polygon\", " + draw_common_state(p->common) + ", \"state\": " + number(p->state) +
               ", \"points\": " + points(p->points, p->count) + "}";
    if (auto* p = dynamic_cast<mox_paint_draw_enum12*>(leaf))
        return "{\"page\": \"bezier\", " + draw_common_state(p->common) + ", \"mode\": " + number(p->curve.mode) +
               ", \"current\": " + number(p->curve.current) +
               ", \"points\": " + points(p->curve.points, p->curve.count) + "}";
    if (auto* p = dynamic_cast<mox_paint_draw_m2*>(leaf))
        return "{\"page\": \"recognised\", " + draw_common_state(p->common) + "}";
    if (auto* p = dynamic_cast<mox_paint_fill_page*>(leaf))
        return "{\"page\": \"fill\", \"mode\": " + number(p->mode()) + ", \"tolerance\": " + number(p->tolerance()) +
               ", \"dragging\": " + number(p->dragging) + "}";
    if (auto* p = dynamic_cast<mox_paint_effect_page*>(leaf)) {
        std::string positions = "[";
        // The separator goes before every entry but the first. The closing bracket is added in the
        // return below, so no rolls gives [].
        for (int i = 0; i < p->roll_count; ++i) positions += (i ? ", " : "") + number(p->rolls[i]->position());
        return "{\"page\": \"effect\", \"item\": " + number(p->item_index) + ", \"positions\": " + positions + "]}";
    }
    if (auto* p = dynamic_cast<mox_paint_font_enum*>(leaf)) {
        // Both lists are opened here and closed in the return statement; a change to one end needs
        // the other.
        std::string toggles = "[", names = "[";
        for (int i = 0; i < TEXT_TOGGLES; ++i) toggles += (i ? ", " : "") + number(p->toggle_on[i]);
        for (int i = 0; i < p->fonts.count; ++i) names += (i ? ", " : "") + json_text(p->fonts.name(i));
        // json_text results go in without added quotes, unlike the fixed names, so the function
        // has to supply the quotes itself.
        return "{\"page\": \"text\", \"font\": " + json_text(p->fonts.name(p->current_font)) +
               ", \"font_index\": " + number(p->current_font) + ", \"fonts\": " + number(p->fonts.count) +
               ", \"size\": " + number(p->text_size()) + ", \"active\": " + number(p->entry.active) +
               ", \"text\": " + json_text(p->entry.text) + ", \"origin\": [" + number(p->origin.x) + ", " +
               number(p->origin.y) + "], \"bounds\": " + rect(p->text_bounds()) +
               ", \"list_open\": " + number(p->list_open) + ", \"toggles\": " + toggles +
               "], \"font_names\": " + names + "]}";
    }
    if (auto* p = dynamic_cast<mox_paint_girl_enum*>(leaf)) {
        int running = 0;
        // Counts by walking the linked list to its null end; an empty list gives 0.
        for (const girl_instance* g = p->animations; g; g = g->next) running++;
        return "{\"page\": \"stamp\", \"folder\": " + number(p->item_index) +
               ", \"characters\": " + number(p->entry_count()) + ", \"character\": " + number(p->selected_number()) +
               ", \"action\": " + number(p->set ? p->set->current_action : -1) +
               ", \"state\": " + number(p->stroke_state) + ", \"animations\": " + number(running) + "}";
    }
    // Reached for every page type not tested above, so a new page needs a branch here only if its
    // own state_json does not suffice.
    return leaf->state_json();
}

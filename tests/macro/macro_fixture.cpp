/*
 * Paints a stroke straight through the pen engine and, after each engine call, passes the same
 * point, key and size to the recorder. The painted layer and the recorded events thus describe one
 * stroke.
 */
#include "tests/macro/macro_fixture.h"

#include "macro_records/macro_recorder.h"
#include "paint/pen/pen_engine.h"
#include "shell/startup/parameter_store.h"

namespace macro_test {

// The points must not be empty. Three points give a down, two moves and an up, with the clock 30
// ms further on.
void paint_and_record(macro_doc& m, mox_pen_engine& engine, int key, float size, const std::vector<stroke_point>& pts) {
    ASSERT_TRUE(engine.select_pen(key, 0));
    engine.set_size_px(size);
    layer_bitmap* layer = m.doc.current_layer_bitmap();
    const COLORREF colour = g_params.fore_colour.colour;
    engine.begin_stroke(layer, float(pts[0].x), float(pts[0].y), 1, pts[0].pressure);
    macro_record_engine(m.store.get(), MACRO_PEN_DOWN, pts[0].x, pts[0].y, pts[0].pressure, 1, 0, 0, key, 0, size, 0);
    for (size_t i = 1; i < pts.size(); i++) {
        platform_clock_advance(10);
        RECT dirty;
        engine.stroke_segment(1, layer, float(pts[i].x), float(pts[i].y), colour, g_params.opacity, pts[i].pressure, 0,
                              0, nullptr, nullptr, &dirty);
        macro_record_engine(m.store.get(), MACRO_PEN_MOVE, pts[i].x, pts[i].y, pts[i].pressure, 1, 0, 0, key, 0, size,
                            0);
    }
    platform_clock_advance(10);
    engine.end_stroke();
    // The up repeats the last point with pressure 0, so a one-point stroke is a down and an up in
    // the same place.
    macro_record_engine(m.store.get(), MACRO_PEN_UP, pts.back().x, pts.back().y, 0, 1, 0, 0, key, 0, size, 0);
}

} // namespace macro_test

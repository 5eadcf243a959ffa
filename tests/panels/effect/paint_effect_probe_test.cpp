// The effect pages' actions: the lens, the water drop and the point light at a click, the push
// along a drag and the wide light dragged out from a point equal moxtool fx of the same
// parameters.
#include "tests/panels/paint_action_probe.h"

namespace {

const action_case effect_cases[] = {
    {"lens", effect_group, 1, true, 0, {}, {}, "0", 0},
    {"drop", effect_group, 2, true, 0, {}, {}, "0", 0},
    {"light", effect_group, 4, true, 0, {}, {}, "0", 0},
    {"push", effect_group, 0, true, 1, {250, 200}, {330, 200}, "0", 0},
    {"wide", effect_group, 5, true, 1, {300, 200}, {400, 200}, "0", 0},
};

INSTANTIATE_TEST_SUITE_P(effects, action_probe, ::testing::ValuesIn(effect_cases), action_case_name);

} // namespace

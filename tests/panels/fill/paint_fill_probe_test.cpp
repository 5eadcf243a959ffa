// The fill pages' actions: a flood fill with a tolerance against ImageMagick's fuzzy flood fill,
// linear and radial gradients against ImageMagick's -fx of the gradients' description.
#include "tests/panels/paint_action_probe.h"

namespace {

const action_case fill_cases[] = {
    {"flood", fill_group, 1, false, 2, {}, {}, "0", 0},
    {"linear", fill_group, 4, false, 1, {100, 200}, {500, 200}, "2%", 2400},
    {"radial", fill_group, 5, false, 1, {300, 200}, {450, 200}, "2%", 2400},
};

INSTANTIATE_TEST_SUITE_P(fills, action_probe, ::testing::ValuesIn(fill_cases), action_case_name);

} // namespace

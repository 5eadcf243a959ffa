#pragma once
// The fill and effect tools in the running program: each action done through its page equals an
// outside result (ImageMagick's flood fill with a fuzz, gradients computed by ImageMagick's -fx
// from the fills' description, and moxtool fx for the effects with the same parameters), and is
// one undo step: Ctrl+Z gives back the picture exactly. The test is one; the fills and the
// effects are its two tables of cases, each in a program of its own.
#include "tests/panels/paint_probe.h"

#include <gtest/gtest.h>

constexpr int fill_group = 1, effect_group = 7;

struct action_case {
    const char* name;
    int group, item;
    bool striped; // the effects' picture, else the framed one
    int kind;     // 0 a click at (300, 200), 1 a drag from `from` to `to`, 2 a flood with tolerance
    probe_point from, to;
    const char* fuzz; // how near the oracle must come (ImageMagick compare fuzz)
    long allowed;     // pixels that may differ beyond it
};

class action_probe : public ::testing::TestWithParam<action_case> {};

inline std::string action_case_name(const ::testing::TestParamInfo<action_case>& i) { return i.param.name; }

#pragma once
#include <cstdint>
#include <vector>

// The drawn tips of the installation: coverage pictures (0 empty .. 255 full), square, rows
// top-down. Each is made from its own seeded generator, so a build always draws the same tips.

// The watercolour ("wa"), bristle ("br") and calligraphy ("ca") series tips of one even size.
std::vector<uint8_t> draw_series_tip(const char* prefix, int side);

// The bitmap tip sets: set 0..CUST_SET_COUNT-1, one picture per size step.
constexpr int CUST_SET_COUNT = 13;
constexpr int CUST_STEP_COUNT = 20;
int cust_step_side(int step);
std::vector<uint8_t> draw_cust_tip(int set, int side);

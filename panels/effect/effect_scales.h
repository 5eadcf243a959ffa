#pragma once

// The effect pages' sliders: each holds positions 0..count-1, and these turn a position into
// the effect's value and a remembered value back into a position. Positions from values are
// rounded to the nearest and kept within the slider, so reopening a page shows the value it
// was left at.
constexpr int EFFECT_PERCENT_POSITIONS = 101; // 0..100
constexpr int EFFECT_WATER_POSITIONS = 50;    // 0..49
constexpr int EFFECT_WRAP_POSITIONS = 33;     // 0..32
constexpr int EFFECT_SPREAD_POSITIONS = 361;  // 0..360 degrees
constexpr float EFFECT_PI = 3.1415925f;

// Radius of the push, lens and lights: the position, at least 1.
int effect_radius_value(int p);
int effect_radius_position(int radius);
// The push's rate: position / 10, at least 0.1.
float plug_rate_value(int p);
int plug_rate_position(float rate);
// The lens's rate: position / 50 within 0.2..1.8.
float zoom_rate_value(int p);
int zoom_rate_position(float rate);
// The water drop's radius: position + 2.
int water_radius_value(int p);
int water_radius_position(int radius);
// The mesh's strength: position x 8, at least 8.
int wrap_strength_value(int p);
// A light's intensity: position / 100 + 0.5.
float light_intensity_value(int p);
int light_intensity_position(float intensity);
// The wide light's spread: the position in degrees, as radians.
float spread_value(int p);
int spread_position(float spread);

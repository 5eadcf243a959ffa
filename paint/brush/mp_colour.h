#pragma once

// Colour conversions of the raster brush model. Every component is 0..1; inputs are clamped to
// 0..1 first and a hue is taken modulo 1. Each converts its three arguments in place.
void mp_rgb_to_hsv(float* r_h, float* g_s, float* b_v);
void mp_hsv_to_rgb(float* h_r, float* s_g, float* v_b);
void mp_rgb_to_hsl(float* r_h, float* g_s, float* b_l);
void mp_hsl_to_rgb(float* h_r, float* s_g, float* l_b);

#pragma once
#include <string>

// Fixture files that outside tools make quickly for the tests.

// An animated GIF of the size and frame count (support/gif_frames.py, written by PIL): each
// frame whole, of its own colour with a white square moving across, without transparency,
// looping; the delay in milliseconds. True when it was written.
bool make_animated_gif(const std::string& path, int width, int height, int frames, int delay_ms);

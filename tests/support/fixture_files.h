#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Fixture files that outside tools make quickly for the tests.

// An animated GIF of the size and frame count (support/gif_frames.py, written by PIL): each
// frame whole, of its own colour with a white square moving across, without transparency,
// looping; the delay in milliseconds. True when it was written.
bool make_animated_gif(const std::string& path, int width, int height, int frames, int delay_ms);
// The same, each frame one flat colour alone, the frames taking turns between two colours (red,
// green, blue: the first 30 60 C0, the second C0 60 30, as FLAT_GIF_FIRST_HEX and _SECOND_HEX
// spell them the way ImageMagick's %[hex:] does): many large frames quickly, a few kilobytes
// each on disk.
bool make_flat_animated_gif(const std::string& path, int width, int height, int frames, int delay_ms);
constexpr const char* FLAT_GIF_FIRST_HEX = "3060C0";
constexpr const char* FLAT_GIF_SECOND_HEX = "C06030";

// A GIF of a small logical screen whose frames each state 65535 x 65535 pixels at (0, 0), their
// data the LZW codes that expand the most (some 2,700 pixel indices a data byte, all of colour
// 0, black): each frame's data expand to its `indices` (at most the 65535 x 65535 it states) and
// end there, stored row after row or interlaced. A frame of the whole 65535 x 65535 takes 1.6 MB.
struct expanding_frame {
    uint64_t indices;
    bool interlaced;
};
constexpr uint64_t EXPANDING_FRAME_SIDE = 65535;
bool make_expanding_gif(const std::string& path, int screen_width, int screen_height,
                        const std::vector<expanding_frame>& frames);

// An 8-bit RGB PSD of the canvas with layers "LEFT,TOP,WIDTH,HEIGHT", bottom first, that may
// reach far past it (support/psd_canvas_layers.py): ZIP channels holding a pattern where the
// layer meets the canvas and zeros elsewhere, so that a layer of 16000 x 16000 takes some
// 250 KB a channel; "LEFT,TOP,WIDTH,HEIGHT/LEFT,TOP,WIDTH,HEIGHT" gives the layer a mask of the
// second rectangle, made alike. With cut, each layer and mask cut to the canvas first. True when
// it was written.
bool make_canvas_psd(const std::string& path, int width, int height, const std::vector<std::string>& layers,
                     bool cut = false);

// What scanimage, SANE's own frontend, reads from the device of the SANE configuration folder,
// written to pnm as a binary PNM; its exit status. Now and then scanimage never ends: SANE's
// test device cancels its reader thread asynchronously, and a cancel that lands while the
// thread holds the loader's lock leaves scanimage waiting for that lock at its exit. Such a run
// is ended after 30 s and the device read again, at most three times.
int scanimage_reads_into(const std::string& sane_config, const std::string& pnm, std::string* out = nullptr);

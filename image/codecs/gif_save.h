#pragma once
#include "image/dib_core.h"

#include <cstdint>

class LZARI_BUF;

// GIF89a writer: single pictures exported as GIF and animated GIFs made from a document's
// layers. Every frame is mapped onto one fixed palette with 8 x 8 ordered dithering (a 6 x 6 x 6
// cube of 64..224 per channel, then black 253, white 254 and the transparent colour 255) and
// coded with an LZW coder whose codes stay 9 bits wide: the table is cleared at every row and
// after 253 new strings.
//
// The file is collected in memory and only replaces the target once `close` has it complete, so
// a failed or abandoned export never costs the old file.
class _gifsave {
public:
    _gifsave() = default;
    virtual ~_gifsave(); // drops an unfinished file; the target stays as it was
    _gifsave(const _gifsave&) = delete;
    _gifsave& operator=(const _gifsave&) = delete;

    // Starts a file of frames of this size. 0 for sizes outside 1..65535 or beyond the picture
    // limits, an empty or unusable path (no such folder, or a folder itself), or no memory.
    // Nothing is written yet.
    int open(int height, const char* path, int width, int transparency, int loop);
    // Appends one frame: a 24-bit dib of exactly the writer's size. The first frame also writes
    // the header and fixes the transparent colour (its top-left pixel). 0 when no file is open,
    // the frame does not fit, or memory runs out.
    int add_frame(const dib* frame);
    // Writes the trailer and replaces the target with the complete file. 0 when no file is open
    // or the file cannot be written (the old one then stays).
    int close();

    // A delay in hundredths of a second for the frames added from now on (0, the default, writes
    // none unless transparency needs the control block anyway).
    void set_delay(int centiseconds);

    // The palette index a pixel of this colour at (x, y) gets: exposed for tests and tools.
    int map_colour(int x, int y, BYTE r, BYTE g, BYTE b) const;

private:
    void write_header();
    void write_palette(uint8_t* out) const;
    void compress_frame();
    void write_code(int code);
    void flush_sub_block();
    void put(const void* bytes, size_t count);
    void put_byte(uint8_t byte) { put(&byte, 1); }
    void put16(int value) {
        put_byte(static_cast<uint8_t>(value & 0xFF));
        put_byte(static_cast<uint8_t>((value >> 8) & 0xFF));
    }

    char* target = nullptr;    // counted copy of the path
    LZARI_BUF* file = nullptr; // the file being built; null when none is open
    int width = 0;
    int height = 0;
    int index_stride = 0;
    int loop = 0;
    int transparency = 0;
    COLORREF transparent_colour = 0;
    int header_written = 0;
    int delay = 0;
    bool failed = false;
    uint8_t* indexes = nullptr;  // one palette index per pixel, height x index_stride
    uint8_t sub_block[256] = {}; // [0] is the length
    int bit_position = 8;
};

// One-frame GIF: no transparency, the loop flag set. 0 for a null dib or path or a failure.
int dib_save_gif(const dib* picture, const char* path);

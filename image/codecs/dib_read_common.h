#pragma once
#include "image/dib_core.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the PCX, TGA, TIFF and PSD readers share: a new picture of a file's own depth, a
// buffered byte source that never reads past the stretch of the file it was given, row
// mirroring and byte-order helpers.

// A new picture of 1, 4, 8 or 24 bits per pixel: header (planes 1, compression 0, image size
// stride x height, colours used = the palette length), the palette from `count` R, G, B triples
// (may be null: all black), zeroed rows. Null for a size beyond the limits or no memory.
dib* reader_new_picture(int width, int height, int bits, const uint8_t* rgb_palette, int count);

// Reads a stretch of a file through a 32 KiB buffer.
class byte_source {
public:
    // From the file's current position, at most `limit` bytes (SIZE_MAX: to the end).
    byte_source(FILE* file, size_t limit = SIZE_MAX) : file_(file), left_(limit) {}
    byte_source(const byte_source&) = delete;
    byte_source& operator=(const byte_source&) = delete;

    // The next byte, or -1 at the end of the stretch or the file.
    int get() {
        if (position_ == length_ && !refill()) return -1;
        return buffer_[position_++];
    }
    // Up to n bytes into out; the number read.
    size_t read(uint8_t* out, size_t n);
    // Skips n bytes; false when the stretch ends first.
    bool skip(size_t n);

private:
    bool refill();

    FILE* file_;
    size_t left_; // bytes of the stretch not yet buffered
    uint8_t buffer_[32768];
    size_t position_ = 0;
    size_t length_ = 0;
};

// Big-endian reads; 0 on a short read (callers that must tell use the checked form).
uint16_t read_be16(FILE* file);
uint32_t read_be32(FILE* file);
bool read_be16_checked(FILE* file, uint16_t* value);
bool read_be32_checked(FILE* file, uint32_t* value);

// Reverses the pixel order of one row of 1, 4, 8 or 24 bits per pixel; other depths stay.
void row_mirror(uint8_t* row, int bits, int width);
void row_mirror_1bit(uint8_t* row, int width);
void row_mirror_4bit(uint8_t* row, int width);

void swap16_array(uint16_t* values, size_t count);
void swap32_array(uint32_t* values, size_t count);

// Turns the picture upside down in place (rows swapped).
void reader_flip_rows(dib* picture);

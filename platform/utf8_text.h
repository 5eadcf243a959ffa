#pragma once
#include <cstddef>

// Text is UTF-8 in fixed-size byte buffers. Cutting a text to fit one never splits a sequence.

// The longest prefix of text[0..length) of at most limit bytes that ends on a character boundary.
size_t utf8_fit_length(const char* text, size_t length, size_t limit);

// Copies at most size - 1 bytes of src (whole characters only) into dst, zero-fills the rest of
// the size bytes and returns the number of bytes copied. A null src copies nothing.
size_t utf8_copy_bounded(char* dst, const char* src, size_t size);

// True when the bytes form valid UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool utf8_is_valid(const char* text, size_t length);

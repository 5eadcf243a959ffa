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

// Text from a file made elsewhere (a document, macro or animation written on Windows): bytes
// that are valid UTF-8 are kept; anything else is read as GBK and converted. The result is
// copied as utf8_copy_bounded does (whole characters, zero-filled) and its length returned.
// Bytes that are neither are dropped one at a time, so the result is always valid UTF-8.
size_t utf8_from_legacy(char* dst, size_t size, const char* src, size_t length);

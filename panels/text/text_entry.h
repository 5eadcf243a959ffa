#pragma once
#include <cstdint>

// The text being typed on the canvas: UTF-8 in a fixed buffer of at most 255 bytes. Characters
// arrive one byte at a time (the input method's text comes as one WM_CHAR per byte); a
// character is stored only once it is complete, and only whole: one that would not fit is
// dropped, so the text never holds half a character.
constexpr int TEXT_ENTRY_MAX_BYTES = 255;
constexpr int TEXT_ENTRY_CHARACTER_SIZE = 5; // a character's bytes and the terminator

class text_entry {
public:
    // Empty, and taking bytes (active) or not.
    void start();
    void stop();
    // Drops the text and any character still arriving.
    void empty();
    // A typed byte other than Backspace and Enter: 1 when taken (stored, part of a character
    // still arriving, or ignored at the limit or as a broken sequence), 0 for a control byte
    // below 32, which is not text.
    int type_byte(unsigned char byte);
    // Drops the last whole character (and a character still arriving); 1 when the text
    // changed.
    int backspace();
    // The characters of the text in order, each NUL-terminated; returns how many (at most max).
    int characters(char out[][TEXT_ENTRY_CHARACTER_SIZE], int max) const;
    bool is_empty() const { return length == 0; }

    int32_t active = 0;
    int32_t length = 0;
    char text[TEXT_ENTRY_MAX_BYTES + 1] = {};

private:
    unsigned char partial_[4] = {};
    int32_t partial_length_ = 0;
    int32_t partial_expected_ = 0;
};

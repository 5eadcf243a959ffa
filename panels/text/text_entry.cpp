#include "panels/text/text_entry.h"

#include <cstring>

namespace {

// The length of the sequence a lead byte starts, 0 for a byte that starts none.
int sequence_length(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

} // namespace

void text_entry::start() {
    empty();
    active = 1;
}

void text_entry::stop() {
    empty();
    active = 0;
}

void text_entry::empty() {
    length = 0;
    std::memset(text, 0, sizeof text);
    partial_length_ = partial_expected_ = 0;
}

int text_entry::type_byte(unsigned char byte) {
    if (partial_expected_ > 0) {
        if (is_continuation(byte)) {
            partial_[partial_length_++] = byte;
            if (partial_length_ < partial_expected_) return 1;
            // Complete: stored whole when it fits, else dropped whole.
            if (length + partial_length_ <= TEXT_ENTRY_MAX_BYTES) {
                std::memcpy(text + length, partial_, size_t(partial_length_));
                length += partial_length_;
                text[length] = 0;
            }
            partial_length_ = partial_expected_ = 0;
            return 1;
        }
        // A sequence broken off: what arrived of it is dropped; the byte stands on its own.
        partial_length_ = partial_expected_ = 0;
    }
    if (byte < 0x20) return 0;
    const int n = sequence_length(byte);
    if (n == 0) return 1; // a stray continuation byte or one that is never valid
    if (n > 1) {
        partial_[0] = byte;
        partial_length_ = 1;
        partial_expected_ = n;
        return 1;
    }
    if (length < TEXT_ENTRY_MAX_BYTES) {
        text[length++] = char(byte);
        text[length] = 0;
    }
    return 1;
}

int text_entry::backspace() {
    const bool had_partial = partial_expected_ > 0;
    partial_length_ = partial_expected_ = 0;
    if (length <= 0) return had_partial ? 1 : 0;
    int cut = length - 1;
    while (cut > 0 && is_continuation(static_cast<unsigned char>(text[cut]))) --cut;
    std::memset(text + cut, 0, size_t(length - cut));
    length = cut;
    return 1;
}

int text_entry::characters(char out[][TEXT_ENTRY_CHARACTER_SIZE], int max) const {
    int n = 0, i = 0;
    while (i < length && n < max) {
        int size = sequence_length(static_cast<unsigned char>(text[i]));
        if (size <= 0 || i + size > length) size = 1;
        std::memcpy(out[n], text + i, size_t(size));
        out[n][size] = 0;
        ++n;
        i += size;
    }
    return n;
}

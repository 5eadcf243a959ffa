#include "platform/utf8_text.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <iconv.h>

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the sequence a lead byte announces; 1 for anything that is not a lead byte, so
// stray bytes are treated as characters of their own.
size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

} // namespace

size_t utf8_fit_length(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t cut = limit;
    // A continuation byte just past the cut means a character straddles it: step back to its
    // lead byte (at most three steps) and cut before that character.
    size_t lead = cut;
    for (int steps = 0; steps < 3 && lead > 0 && is_continuation(static_cast<unsigned char>(text[lead])); ++steps)
        --lead;
    if (lead < cut && !is_continuation(static_cast<unsigned char>(text[lead])) &&
        lead + sequence_length(static_cast<unsigned char>(text[lead])) > cut)
        return lead;
    return cut;
}

size_t utf8_copy_bounded(char* dst, const char* src, size_t size) {
    if (size == 0) return 0;
    std::memset(dst, 0, size);
    if (!src) return 0;
    size_t n = utf8_fit_length(src, std::strlen(src), size - 1);
    std::memcpy(dst, src, n);
    return n;
}

bool utf8_is_valid(const char* text, size_t length) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = sequence_length(c);
        if (n == 1 || i + n > length) return false;
        for (size_t k = 1; k < n; ++k)
            if (!is_continuation(s[i + k])) return false;
        if (c == 0xE0 && s[i + 1] < 0xA0) return false;  // overlong
        if (c == 0xED && s[i + 1] >= 0xA0) return false; // surrogate
        if (c == 0xF0 && s[i + 1] < 0x90) return false;  // overlong
        if (c == 0xF4 && s[i + 1] >= 0x90) return false; // above U+10FFFF
        i += n;
    }
    return true;
}

size_t utf8_from_legacy(char* dst, size_t size, const char* src, size_t length) {
    if (size == 0) return 0;
    if (!src) return utf8_copy_bounded(dst, nullptr, size);
    length = ::strnlen(src, length);
    std::string text(src, length);
    if (!utf8_is_valid(text.data(), text.size())) {
        std::string converted;
        iconv_t cd = ::iconv_open("UTF-8", "GBK");
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char* in = text.data();
            size_t in_left = text.size();
            char out_chunk[256];
            while (in_left > 0) {
                char* out = out_chunk;
                size_t out_left = sizeof out_chunk;
                size_t r = ::iconv(cd, &in, &in_left, &out, &out_left);
                converted.append(out_chunk, sizeof out_chunk - out_left);
                if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                    // An invalid or cut-off sequence: drop one byte and go on.
                    ++in;
                    --in_left;
                    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
                }
            }
            ::iconv_close(cd);
        }
        text = utf8_is_valid(converted.data(), converted.size()) ? converted : std::string();
    }
    return utf8_copy_bounded(dst, text.c_str(), size);
}

/*
 * Bounded copying, replacing and comparing of C strings in fixed buffers. Cuts are made on whole
 * UTF-8 characters, and xml_replace_all also sends its result through xml_entity_safe_length so
 * that no entity is split. The comparisons accept null and answer false for it.
 */
#include "xml/xml_string.h"

#include "platform/utf8_text.h"

#include <cstring>
#include <string>

#include <strings.h>

int xml_copy_bounded(char* dst, const char* src, int size) {
    if (!dst || size <= 0) return 0;
    return static_cast<int>(utf8_copy_bounded(dst, src, static_cast<size_t>(size)));
}

// For "ab&lt;" with limit 4 the cut falls inside the entity, so the result is 2. Only the four
// listed entities are recognised.
int xml_entity_safe_length(const char* text, int length, int limit) {
    if (length <= limit) return length;
    int cut = static_cast<int>(utf8_fit_length(text, static_cast<size_t>(length), static_cast<size_t>(limit)));
    // An entity that starts before the cut and ends after it goes whole; the encoded line break
    // counts as one entity.
    static const char* const entities[] = {"&lt;br&gt;", "&amp;", "&lt;", "&gt;"};
    // The longest entity has 10 bytes, so one that crosses the cut starts at most 9 bytes before
    // it. Scanning forward finds the start of an encoded line break before its inner "&gt;".
    for (int i = cut > 9 ? cut - 9 : 0; i < cut; ++i) {
        if (text[i] != '&') continue;
        for (const char* entity : entities) {
            int n = static_cast<int>(std::strlen(entity));
            if (i + n > cut && i + n <= length && std::memcmp(text + i, entity, static_cast<size_t>(n)) == 0) return i;
        }
    }
    return cut;
}

void xml_replace_all(char* text, int size, const char* pattern, const char* replacement) {
    if (xml_is_empty(text) || xml_is_empty(pattern) || !replacement || size <= 0) return;
    const size_t pattern_length = std::strlen(pattern);
    const size_t replacement_length = std::strlen(replacement);
    const size_t text_length = strnlen(text, static_cast<size_t>(size));

    // Build the whole result first, then cut it where a cut splits nothing.
    std::string work;
    // The scan moves past each match and never looks at inserted text, so replacing "&" with
    // "&amp;" ends.
    for (size_t i = 0; i < text_length;) {
        if (i + pattern_length <= text_length && std::memcmp(text + i, pattern, pattern_length) == 0) {
            work.append(replacement, replacement_length);
            i += pattern_length;
        } else {
            work += text[i++];
        }
    }
    int length = xml_entity_safe_length(work.data(), static_cast<int>(work.size()), size - 1);
    // Zeroing the whole buffer supplies the terminator, as length is at most size - 1, and clears
    // leftovers of a longer old text.
    std::memset(text, 0, static_cast<size_t>(size));
    std::memcpy(text, work.data(), static_cast<size_t>(length));
}

bool xml_is_empty(const char* text) { return !text || !*text; }

bool xml_equal_nocase(const char* a, const char* b) {
    if (!a || !b) return false;
    return std::strlen(a) == std::strlen(b) && ::strcasecmp(a, b) == 0;
}

bool xml_prefix_nocase(const char* text, const char* prefix, int n) {
    if (!text || !prefix || n < 0) return false;
    return ::strncasecmp(text, prefix, static_cast<size_t>(n)) == 0;
}

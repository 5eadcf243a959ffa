#pragma once

// String helpers of the settings reader and writer. Sizes are buffer sizes in bytes.

// Zero-fills size bytes of dst and copies at most size - 1 bytes of src, whole UTF-8 characters
// only. Returns the number copied; 0 for a null source.
int xml_copy_bounded(char* dst, const char* src, int size);

// Replaces every occurrence of pattern in text (a buffer of size bytes) through a work buffer of
// the same size. Nothing happens when the text or pattern is empty, the replacement is null or
// size <= 0. When the result would not fit, it is cut before the first piece that does not fit
// whole, and a cut never leaves a partial entity or UTF-8 character at the end.
void xml_replace_all(char* text, int size, const char* pattern, const char* replacement);

bool xml_is_empty(const char* text);

// Both non-null, the same length and equal ignoring ASCII case.
bool xml_equal_nocase(const char* a, const char* b);

// The first n characters of text equal prefix ignoring ASCII case.
bool xml_prefix_nocase(const char* text, const char* prefix, int n);

// The longest prefix of text[0..length) of at most limit bytes that ends neither inside a UTF-8
// character nor inside an entity ("&...;").
int xml_entity_safe_length(const char* text, int length, int limit);

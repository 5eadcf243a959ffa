#pragma once
// The argument readers every moxtool command uses: whole numbers in a range, finite real
// numbers and RRGGBB colours. Each reads the whole text and refuses anything left over.
#include "platform/win_types.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

// Coordinates and offsets the commands take on the command line stay within this.
constexpr long moxtool_coordinate_limit = 1000000;

// A whole decimal number from low to high (a sign and leading spaces allowed).
template <typename T> bool moxtool_parse_whole(const char* text, long long low, long long high, T* out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || errno == ERANGE || v < low || v > high) return false;
    *out = static_cast<T>(v);
    return true;
}

// A coordinate-sized whole number: -1000000 to 1000000.
template <typename T> bool moxtool_parse_coordinate(const char* text, T* out) {
    return moxtool_parse_whole(text, -moxtool_coordinate_limit, moxtool_coordinate_limit, out);
}

// A finite real number, read as float or double as the output is.
template <typename T> bool moxtool_parse_real(const char* text, T* out) {
    static_assert(std::is_floating_point_v<T>);
    char* end = nullptr;
    T v;
    if constexpr (std::is_same_v<T, float>)
        v = std::strtof(text, &end);
    else
        v = std::strtod(text, &end);
    if (!*text || *end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// The same from a string that may hold a NUL of its own (then it is refused).
template <typename T> bool moxtool_parse_real(const std::string& text, T* out) {
    return text.find('\0') == std::string::npos && moxtool_parse_real(text.c_str(), out);
}

// Six hex digits RRGGBB as a COLORREF (0x00BBGGRR); nothing else (no sign, space or 0x).
inline bool moxtool_parse_rrggbb(const char* text, COLORREF* out) {
    if (std::strlen(text) != 6) return false;
    for (int i = 0; i < 6; i++)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    const unsigned long v = std::strtoul(text, nullptr, 16);
    *out = COLORREF((v >> 16) & 0xFF) | COLORREF(v & 0xFF00) | COLORREF(v & 0xFF) << 16;
    return true;
}

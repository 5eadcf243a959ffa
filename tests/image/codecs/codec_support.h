#pragma once
// Helpers shared by the codec, reader and filter tests.
#include "platform/crt_random.h"
#include "tests/support/test_paths.h"

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
inline std::string string_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Seeded noise from the program's own generator, so every run sees the same bytes.
inline std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    crt_random_state random;
    random.seed(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(random.next() >> 3);
    return out;
}

inline std::string moxtool_path() { return build_dir() + "/bin/moxtool"; }

// Single-quoted for the shell.
inline std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The system's python, which has the oracle modules the tests use.
inline std::string python() { return file_exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Damaged copies of a file for the robustness loops: truncations at spread-out lengths and
// copies with a few bytes flipped. Deterministic for a seed.
inline std::vector<std::vector<uint8_t>> damaged_copies(const std::vector<uint8_t>& original, int count,
                                                        uint32_t seed) {
    std::vector<std::vector<uint8_t>> copies;
    crt_random_state random;
    random.seed(seed);
    const size_t n = original.size();
    for (int i = 0; i < count; i++) {
        std::vector<uint8_t> copy = original;
        if (i % 3 == 0 && n > 1) {
            copy.resize(static_cast<size_t>(random.next()) * 32768u % n);
        } else {
            int flips = 1 + random.next() % 4;
            for (int f = 0; f < flips && n; f++) {
                size_t at = (static_cast<size_t>(random.next()) << 15 | static_cast<size_t>(random.next())) % n;
                copy[at] ^= static_cast<uint8_t>(1 + random.next() % 255);
            }
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

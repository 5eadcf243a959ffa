/*
 * Looks up one key in a section of a small text file and turns its value into a positive tick
 * count. The file is read into memory, then scanned line by line while a flag tracks whether the
 * wanted section is open. The first matching key wins, and its text is cut to the caller's length
 * before the number is parsed. Nothing is cached, so a call opens and reads the file again.
 */
#include "library_formats/timing_file.h"

#include "platform/system/win_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <strings.h>

namespace {

// The longest timing file read; the files hold a few lines.
constexpr long max_file_bytes = 64 * 1024;

std::string trimmed(const std::string& s) {
    size_t first = 0, last = s.size();
    while (first < last && std::isspace(static_cast<unsigned char>(s[first]))) first++;
    while (last > first && std::isspace(static_cast<unsigned char>(s[last - 1]))) last--;
    return s.substr(first, last - first);
}

// The value of the key in the section; false when either is missing.
bool find_value(const char* path, const char* section, const char* key, std::string* value) {
    FILE* file = path && path[0] ? crt_fopen(path, "rb") : nullptr;
    if (!file) return false;
    std::string text;
    char buffer[4096];
    size_t got;
    // Reading stops once 64 KB are held; a key beyond that point counts as missing.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < size_t(max_file_bytes))
        text.append(buffer, got);
    std::fclose(file);
    bool in_section = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A header without its closing bracket also ends the current section, so keys below it
            // are not matched.
            in_section = close != std::string::npos &&
                         strcasecmp(trimmed(line.substr(1, close - 1)).c_str(), section) == 0;
            continue;
        }
        const size_t equals = line.find('=');
        if (!in_section || equals == std::string::npos) continue;
        if (strcasecmp(trimmed(line.substr(0, equals)).c_str(), key) != 0) continue;
        *value = trimmed(line.substr(equals + 1));
        return true;
    }
    return false;
}

} // namespace

int timing_file_delay(const char* path, const char* section, const char* key, size_t max_chars) {
    std::string value;
    if (!section || !key || !find_value(path, section, key, &value)) return 1;
    // The cut comes before parsing and can change the number: "1500" with max_chars 3 gives 150.
    if (value.size() > max_chars) value.resize(max_chars);
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    // No digits were consumed; trailing text is accepted, so "12 ticks" gives 12.
    if (end == begin) return 1;
    if (errno == ERANGE || number > INT_MAX) return INT_MAX;
    return number <= 1 ? 1 : int(number);
}

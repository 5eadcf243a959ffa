/*
 * Formats text from a pattern that is not trusted to match its arguments. The pattern is scanned
 * once: each '%' is parsed into a conversion record, checked against the kind of the next
 * argument, and only then rendered. The printf pattern handed to snprintf is rebuilt from the
 * checked record, so the caller's text never reaches it. The result is gathered in a string and
 * cut to the buffer at a character boundary.
 */
#include "platform/text_format.h"

#include "platform/utf8_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct conversion {
    size_t length = 0;  // bytes of the pattern it spans, "%" included
    std::string flags;  // any of "-+ 0#"
    int width = -1;     // -1 when not given
    int precision = -1; // -1 when not given
    char letter = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads at most two digits; false when a third follows (wider fields are not a conversion).
bool read_number(const char* pattern, size_t& i, int& value) {
    value = 0;
    for (int digits = 0; is_digit(pattern[i]); ++digits) {
        if (digits == 2) return false;
        value = value * 10 + (pattern[i++] - '0');
    }
    return true;
}

// Reads a conversion at pattern (which starts with '%'); false when it is not well formed.
bool parse_conversion(const char* pattern, conversion& out) {
    // Flags are taken before the width, so in "%05d" the 0 is a flag and the width is 5.
    size_t i = 1;
    while (pattern[i] && std::strchr("-+ 0#", pattern[i]) && out.flags.size() < 5) out.flags += pattern[i++];
    if (is_digit(pattern[i]) && !read_number(pattern, i, out.width)) return false;
    if (pattern[i] == '.') {
        ++i;
        // A '.' without digits leaves the precision at 0, as printf reads it.
        if (!read_number(pattern, i, out.precision)) return false;
    }
    while (pattern[i] == 'h' || pattern[i] == 'l') ++i; // the argument decides the width
    // A pattern that ends here has no letter. It must be refused, because strchr in accepts would
    // find a zero letter at the terminator of its list.
    if (!pattern[i]) return false;
    out.letter = pattern[i];
    // "%-5.2lf" spans 7 bytes; the caller skips that many once the conversion is printed.
    out.length = i + 1;
    return true;
}

bool accepts(char letter, text_arg::kind type) {
    switch (type) {
    case text_arg::kind::integer: return std::strchr("diuxXoc", letter) != nullptr;
    case text_arg::kind::real: return std::strchr("feEgG", letter) != nullptr;
    case text_arg::kind::text: return letter == 's';
    }
    return false;
}

// The printf pattern of a checked conversion, with the given length modifier.
std::string printf_pattern(const conversion& c, const char* length_modifier) {
    std::string pattern = "%";
    pattern += c.flags;
    if (c.width >= 0) pattern += std::to_string(c.width);
    if (c.precision >= 0) {
        pattern += '.';
        pattern += std::to_string(c.precision);
    }
    pattern += length_modifier;
    pattern += c.letter;
    return pattern;
}

std::string render(const conversion& c, const text_arg& arg) {
    char piece[256];
    switch (arg.type) {
    case text_arg::kind::integer:
        if (c.letter == 'c')
            std::snprintf(piece, sizeof piece, printf_pattern(c, "").c_str(),
                          static_cast<int>(arg.integer_value & 0xFF));
        else if (c.letter == 'd' || c.letter == 'i')
            std::snprintf(piece, sizeof piece, printf_pattern(c, "ll").c_str(), arg.integer_value);
        else
            std::snprintf(piece, sizeof piece, printf_pattern(c, "ll").c_str(),
                          static_cast<unsigned long long>(arg.integer_value));
        return piece;
    case text_arg::kind::real:
        std::snprintf(piece, sizeof piece, printf_pattern(c, "").c_str(), arg.real_value);
        return piece;
    case text_arg::kind::text: {
        // Width and precision of %s count bytes; apply them without cutting a character.
        std::string value = arg.text_value ? arg.text_value : "";
        // "%.2s" of "aé" (3 bytes) gives "a", since a cut at 2 would split the é.
        if (c.precision >= 0) value.resize(utf8_fit_length(value.data(), value.size(), c.precision));
        if (c.width > 0 && value.size() < static_cast<size_t>(c.width)) {
            // Text is padded with spaces even under the 0 flag; '-' puts them on the right.
            std::string pad(c.width - value.size(), ' ');
            value = c.flags.find('-') != std::string::npos ? value + pad : pad + value;
        }
        return value;
    }
    }
    return {};
}

} // namespace

size_t text_format(char* dst, size_t size, const char* pattern, std::initializer_list<text_arg> args) {
    if (!dst || size == 0) return 0;
    std::string out;
    auto next_arg = args.begin();
    for (const char* p = pattern ? pattern : ""; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        conversion c;
        // The argument is used up only on a match. With the single argument "x", "%d %s" prints
        // "%d x": the %d stays as it stands and the %s takes the text.
        if (next_arg != args.end() && parse_conversion(p, c) && accepts(c.letter, next_arg->type)) {
            out += render(c, *next_arg++);
            p += c.length;
        } else {
            // Only the '%' is copied; the bytes after it are scanned again as ordinary pattern.
            out += *p++;
        }
        // Stops once the buffer is sure to be full. The test is size and not size - 1, because
        // utf8_fit_length needs the byte just past the cut to see that a character straddles it.
        if (out.size() >= size) break;
    }
    size_t n = utf8_fit_length(out.data(), out.size(), size - 1);
    std::memcpy(dst, out.data(), n);
    dst[n] = 0;
    return n;
}

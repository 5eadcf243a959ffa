// Brush files (.myb): one setting a line, "name base | input (x y), (x y) | input ...", or the
// older "name base | input x y x y" form. Numbers are read without the locale, so a brush reads
// alike whatever the user's decimal separator.
#include "paint/brush/mp_engine.h"
#include "platform/system/win_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr size_t line_size = 256; // 255 characters a line piece
constexpr size_t piece_size = 64; // list pieces are cut to 63 characters
constexpr int max_value_parts = 10;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Copies at most size - 1 characters of [begin, end).
void copy_piece(char* out, size_t size, const char* begin, const char* end) {
    size_t n = static_cast<size_t>(end - begin);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, begin, n);
    out[n] = 0;
}

// A decimal number at the start of the text (after blanks and an optional '+'), as far as it
// reads; 0 when none. Non-finite or huge values are kept within the brush value limit.
float read_number(const char* text) {
    while (is_blank(*text)) ++text;
    if (*text == '+') ++text;
    float v = 0.0f;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, v, std::chars_format::general);
    if (ec != std::errc() || ptr == text || std::isnan(v)) return 0.0f;
    return mp_clamp(v, -MP_VALUE_LIMIT, MP_VALUE_LIMIT);
}

// Splits [begin, end) at every separator into at most max pieces; returns the number found.
int split(const char* begin, const char* end, char separator, const char** starts, const char** ends, int max) {
    int n = 0;
    const char* p = begin;
    while (n < max) {
        const char* q = p;
        while (q < end && *q != separator) ++q;
        starts[n] = p;
        ends[n] = q;
        ++n;
        if (q >= end) break;
        p = q + 1;
    }
    return n;
}

void trim(const char** begin, const char** end) {
    while (*begin < *end && is_blank(**begin)) ++*begin;
    while (*end > *begin && is_blank((*end)[-1])) --*end;
}

// The curve of one input part. The current form is a ","-separated list of "(x y)" points; a
// text of fewer than two pieces is the older form of space-separated numbers taken in pairs.
int read_points(const char* begin, const char* end, float* xy) {
    const char* starts[MP_CURVE_POINTS];
    const char* ends[MP_CURVE_POINTS];
    const int pieces = split(begin, end, ',', starts, ends, MP_CURVE_POINTS);
    int count = 0;
    if (pieces >= 2) {
        for (int i = 0; i < pieces; ++i) {
            char piece[piece_size];
            copy_piece(piece, sizeof piece, starts[i], ends[i]);
            const char* open = std::strchr(piece, '(');
            if (!open) continue;
            const char* space = std::strchr(open + 1, ' ');
            if (!space) continue;
            const char* close = std::strchr(space + 1, ')');
            if (!close) continue;
            char x[piece_size], y[piece_size];
            copy_piece(x, sizeof x, open + 1, space);
            copy_piece(y, sizeof y, space + 1, close);
            xy[2 * count] = read_number(x);
            xy[2 * count + 1] = read_number(y);
            ++count;
        }
        return count;
    }
    const char* nstarts[MP_CURVE_POINTS];
    const char* nends[MP_CURVE_POINTS];
    const int numbers = split(begin, end, ' ', nstarts, nends, MP_CURVE_POINTS);
    if (numbers < 2) return -1;
    float value[MP_CURVE_POINTS];
    for (int i = 0; i < numbers; ++i) {
        char piece[piece_size];
        copy_piece(piece, sizeof piece, nstarts[i], nends[i]);
        value[i] = read_number(piece);
    }
    for (int i = 0; i + 1 < numbers; i += 2) {
        if (value[i] == 0.0f && value[i + 1] == 0.0f) continue;
        xy[2 * count] = value[i];
        xy[2 * count + 1] = value[i + 1];
        ++count;
    }
    for (int i = count; i < 2; ++i) xy[2 * i] = xy[2 * i + 1] = 0.0f;
    return count < 2 ? 2 : count;
}

} // namespace

mp_buf::~mp_buf() { delete[] text; }

int mp_buf::load_text(const char* data, size_t size) {
    delete[] text;
    text = nullptr;
    position = length = 0;
    if (!data || size > static_cast<size_t>(MP_BRUSH_FILE_MAX)) return 0;
    text = new (std::nothrow) char[size + 1];
    if (!text) return 0;
    std::memcpy(text, data, size);
    text[size] = 0;
    length = static_cast<int>(size);
    return 1;
}

int mp_buf::load_file(const char* path) {
    if (!path || !*path) return 0;
    FILE* f = crt_fopen(path, "rb");
    if (!f) return 0;
    char* data = new (std::nothrow) char[MP_BRUSH_FILE_MAX + 1];
    size_t n = data ? std::fread(data, 1, MP_BRUSH_FILE_MAX + 1, f) : 0;
    const bool failed = !data || std::ferror(f) || n > static_cast<size_t>(MP_BRUSH_FILE_MAX);
    std::fclose(f);
    const int ok = failed ? 0 : load_text(data, n);
    delete[] data;
    return ok;
}

int mp_buf::read_line(char* line, size_t size) {
    if (!text || !line || size == 0 || position >= length) return 0;
    size_t n = 0;
    const size_t cap = (size < line_size ? size : line_size) - 1;
    while (position < length && n < cap) {
        const char c = text[position];
        if (c == '\r' || c == '\n') break;
        line[n++] = c;
        ++position;
    }
    line[n] = 0;
    if (position < length && n < cap) {
        // A line end: CR LF counts once.
        if (text[position] == '\r' && position + 1 < length && text[position + 1] == '\n') ++position;
        ++position;
    }
    return 1;
}

void mp_engine_setting::parse(const char* value_text) {
    if (!value_text) return;
    const char* end = value_text + std::strlen(value_text);
    const char* starts[max_value_parts];
    const char* ends[max_value_parts];
    const int parts = split(value_text, end, '|', starts, ends, max_value_parts);
    {
        char number[line_size];
        copy_piece(number, sizeof number, starts[0], ends[0]);
        set_base(read_number(number));
    }
    for (int i = 0; i < MP_INPUT_COUNT; ++i) set_points(i, nullptr, 0);
    for (int p = 1; p < parts; ++p) {
        const char* b = starts[p];
        const char* e = ends[p];
        trim(&b, &e);
        const char* space = b;
        while (space < e && *space != ' ') ++space;
        char name[piece_size];
        copy_piece(name, sizeof name, b, space);
        const int input = mp_find_input(name);
        if (input < 0 || space >= e) continue;
        float xy[2 * MP_CURVE_POINTS];
        const int count = read_points(space + 1, e, xy);
        if (count >= 0) set_points(input, xy, count);
    }
}

int mp_engine::parse_brush(mp_buf* buffer) {
    if (!ready || !buffer) return 0;
    for (mp_engine_setting* s : settings) s->reset();
    int named = 0;
    char line[line_size];
    while (buffer->read_line(line, sizeof line)) {
        const char* b = line;
        const char* e = line + std::strlen(line);
        while (b < e && is_blank(*b)) ++b;
        while (e > b && (is_blank(e[-1]) || e[-1] == '\r' || e[-1] == '\n')) --e;
        if (b == e || *b == '#') continue;
        const char* space = b;
        while (space < e && *space != ' ') ++space;
        char name[line_size];
        copy_piece(name, sizeof name, b, space);
        const int setting = mp_find_setting(name);
        if (setting < 0) continue;
        char value[line_size];
        copy_piece(value, sizeof value, space < e ? space + 1 : e, e);
        settings[setting]->parse(value);
        named = 1;
    }
    return named;
}

int mp_engine::load_brush_text(const char* data, size_t size) {
    mp_buf buffer;
    if (!buffer.load_text(data, size)) return 0;
    return parse_brush(&buffer);
}

int mp_engine::load_brush(const char* name, const char* folder) {
    if (!ready || !name || !*name || !folder) return 0;
    // The pack sits beside the brush folder: "<folder up to its last separator>mp".
    std::string base(folder);
    const size_t cut = base.find_last_of("\\/:");
    base = (cut == std::string::npos ? std::string() : base.substr(0, cut + 1)) + "mp";
    int length = 0;
    if (char* data = mp_pack_find(base.c_str(), name, &length)) {
        const int ok = load_brush_text(data, static_cast<size_t>(length));
        delete[] data;
        return ok;
    }
    const std::string path = std::string(folder) + "\\" + name + ".myb";
    mp_buf buffer;
    if (!buffer.load_file(path.c_str())) return 0;
    return parse_brush(&buffer);
}

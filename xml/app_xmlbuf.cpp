#include "xml/app_xmlbuf.h"

#include "platform/utf8_text.h"
#include "platform/system/win_file.h"
#include "xml/xml_mem.h"

#include <cstdio>
#include <cstring>

namespace {
// Settings, language and menu files are small; anything larger is not one of them.
constexpr long max_file_size = 64L << 20;
} // namespace

app_xmlbuf::~app_xmlbuf() { free_text(); }

void app_xmlbuf::reset() {
    grow_step = 1024;
    text = nullptr;
    capacity = 0;
    read_offset = 0;
}

void app_xmlbuf::free_text() {
    xml_mem_free(text);
    reset();
}

void app_xmlbuf::clear() {
    free_text();
    reserve(grow_step);
}

int app_xmlbuf::length() const { return text ? static_cast<int>(std::strlen(text)) : 0; }

int app_xmlbuf::reserve(int n) {
    if (n <= 0) return 0;
    if (!text) {
        text = static_cast<char*>(xml_mem_alloc(static_cast<size_t>(n) + 1));
        if (!text) return 0;
        capacity = n;
        read_offset = 0;
        return 1;
    }
    const long long need = static_cast<long long>(length()) + n;
    if (need <= capacity) return 1;
    long long rounded = need % grow_step ? (need / grow_step + 1) * grow_step : need;
    if (rounded > max_file_size * 2) return 0;
    auto* bigger = static_cast<char*>(xml_mem_alloc(static_cast<size_t>(rounded) + 1));
    if (!bigger) return 0;
    std::memcpy(bigger, text, static_cast<size_t>(length()));
    xml_mem_free(text);
    text = bigger;
    capacity = static_cast<int>(rounded);
    return 1;
}

bool app_xmlbuf::at_end() const {
    return !text || capacity == 0 || text[0] == 0 || read_offset >= length();
}

int app_xmlbuf::read_line(char* dst, int size) {
    if (at_end() || size < 2) return 0;
    std::memset(dst, 0, static_cast<size_t>(size));
    const char* rest = text + read_offset;

    // The separator is searched in the whole rest of the text: CR LF first, then a lone CR,
    // then a lone LF.
    const char* found = std::strstr(rest, "\r\n");
    int separator = 2;
    if (!found) {
        found = std::strchr(rest, '\r');
        separator = 1;
    }
    if (!found) found = std::strchr(rest, '\n');

    int take;
    if (found) {
        int distance = static_cast<int>(found - rest);
        if (distance > size - 1) {
            // Too long: the rest of this line becomes the next line, cut between characters.
            take = static_cast<int>(utf8_fit_length(rest, static_cast<size_t>(distance), static_cast<size_t>(size - 1)));
            if (take == 0) take = size - 1;
            separator = 0;
        } else {
            take = distance;
        }
    } else {
        int remaining = static_cast<int>(std::strlen(rest));
        take = remaining > size - 1 ? size - 1 : remaining;
        separator = 0;
    }
    std::memcpy(dst, rest, static_cast<size_t>(take));
    read_offset += take + separator;
    return take;
}

void app_xmlbuf::append(const char* more) {
    if (!text || !more) return;
    int n = static_cast<int>(std::strlen(more));
    if (n == 0 || !reserve(n)) return;
    std::memcpy(text + length(), more, static_cast<size_t>(n) + 1);
}

void app_xmlbuf::append_newline() { append("\r\n"); }

int app_xmlbuf::load_file(const char* path) {
    clear();
    FILE* file = crt_fopen(path, "rb");
    if (!file) return 0;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size <= 0 || size > max_file_size || std::fseek(file, 0, SEEK_SET) != 0 || !reserve(static_cast<int>(size))) {
        std::fclose(file);
        return 0;
    }
    size_t got = std::fread(text, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    text[got] = 0;
    return got == static_cast<size_t>(size) ? 1 : 0;
}

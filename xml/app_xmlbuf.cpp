#include "xml/app_xmlbuf.h"

#include "platform/system/win_file.h"
#include "platform/utf8_text.h"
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
    used_ = 0;
    incomplete = false;
    forget_separators();
}

void app_xmlbuf::forget_separators() { next_crlf_ = next_cr_ = next_lf_ = -2; }

int app_xmlbuf::find_separator(int* cached, const char* separator) const {
    if (*cached == -1 || *cached >= read_offset) return *cached;
    // Searched within the known length, never to a terminator, so that no search runs over
    // the whole rest of the text again.
    const char* at = text + read_offset;
    const char* end = text + used_;
    const char* found = nullptr;
    while (at < end && (found = static_cast<const char*>(std::memchr(at, separator[0], static_cast<size_t>(end - at))))) {
        if (!separator[1] || (found + 1 < end && found[1] == separator[1])) break;
        at = found + 1;
        found = nullptr;
    }
    *cached = found ? static_cast<int>(found - text) : -1;
    return *cached;
}

void app_xmlbuf::free_text() {
    xml_mem_free(text);
    reset();
}

void app_xmlbuf::clear() {
    free_text();
    reserve(grow_step);
}

int app_xmlbuf::reserve(int n) {
    if (n <= 0) return 0;
    if (!text) {
        text = static_cast<char*>(xml_mem_alloc(static_cast<size_t>(n) + 1));
        if (!text) return 0;
        capacity = n;
        read_offset = 0;
        used_ = 0;
        forget_separators();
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

bool app_xmlbuf::at_end() const { return !text || capacity == 0 || text[0] == 0 || read_offset >= length(); }

int app_xmlbuf::read_line(char* dst, int size) {
    if (at_end() || size < 2) return 0;
    std::memset(dst, 0, static_cast<size_t>(size));
    const char* rest = text + read_offset;

    // The separator is searched in the whole rest of the text: CR LF first, then a lone CR,
    // then a lone LF.
    int at = find_separator(&next_crlf_, "\r\n");
    int separator = 2;
    if (at < 0) {
        at = find_separator(&next_cr_, "\r");
        separator = 1;
    }
    if (at < 0) at = find_separator(&next_lf_, "\n");
    const char* found = at < 0 ? nullptr : text + at;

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
        int remaining = used_ - read_offset;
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
    if (n == 0) return;
    if (!reserve(n)) {
        incomplete = true;
        return;
    }
    std::memcpy(text + used_, more, static_cast<size_t>(n) + 1);
    used_ += n;
    forget_separators();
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
    // The text ends at its first zero byte, as a C text does.
    used_ = static_cast<int>(std::strlen(text));
    forget_separators();
    return got == static_cast<size_t>(size) ? 1 : 0;
}

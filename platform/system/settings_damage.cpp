#include "platform/system/settings_damage.h"

#include "platform/system/staged_file.h"

#include <cerrno>
#include <string>
#include <vector>

#include <glib.h>
#include <sys/stat.h>

namespace {

// One line of a file: its text without the line end, and the line end as read ("\r\n", "\n",
// "\r" before the end of the file, or nothing).
struct file_line {
    std::string text;
    std::string end;
};

std::vector<file_line> lines_of(const std::string& data) {
    std::vector<file_line> lines;
    for (size_t pos = 0; pos < data.size();) {
        size_t stop = data.find('\n', pos);
        const bool has_newline = stop != std::string::npos;
        if (!has_newline) stop = data.size();
        file_line line{data.substr(pos, stop - pos), has_newline ? "\n" : ""};
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end.insert(0, "\r");
        }
        lines.push_back(std::move(line));
        pos = stop + 1;
    }
    return lines;
}

bool is_header(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == '[';
}

bool has_control(const std::string& line) {
    for (char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

// A group header whose brackets or characters are damaged, mended when a name remains: the
// text after "[" up to "]" without control characters, brackets or bytes that are not UTF-8.
// Empty when nothing readable remains.
std::string mended_header(const std::string& line) {
    const size_t open = line.find('[');
    const size_t close = line.find(']', open + 1);
    const std::string inside = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    std::string name;
    for (size_t i = 0; i < inside.size();) {
        const unsigned char c = static_cast<unsigned char>(inside[i]);
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7F && c != '[' && c != ']') name += static_cast<char>(c);
            ++i;
            continue;
        }
        const char* at = inside.c_str() + i;
        const gunichar u = g_utf8_get_char_validated(at, static_cast<gssize>(inside.size() - i));
        if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) {
            ++i;
            continue;
        }
        const size_t length = static_cast<size_t>(g_utf8_next_char(at) - at);
        name.append(at, length);
        i += length;
    }
    const size_t first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
    if (first == std::string::npos) return std::string();
    const std::string header = "[" + name.substr(first, last - first + 1) + "]";
    return reads_as_key_file(header + "\n") ? header : std::string();
}

// Writes a new file that must not exist yet; false when it exists or cannot be written.
bool write_new_file(const std::string& path, const std::string& data) {
    staged_file staged;
    if (!staged_open(&staged, path)) return false;
    if (staged_write(&staged, data.data(), data.size()) && staged_sync(&staged))
        return staged_commit(&staged, true); // errno EEXIST when the name is taken
    staged_discard(&staged);
    return false;
}

} // namespace

bool reads_as_key_file(const std::string& text) {
    GKeyFile* probe = g_key_file_new();
    const bool ok = g_key_file_load_from_data(probe, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    g_key_file_free(probe);
    return ok;
}

bool is_damaged(const std::string& data) {
    if (!g_utf8_validate(data.data(), static_cast<gssize>(data.size()), nullptr)) return true;
    for (const file_line& line : lines_of(data))
        if (is_header(line.text) && has_control(line.text)) return true;
    return false;
}

// Every line kept is kept as read, its line end included (the last one may have none); a mended
// header keeps the line end of the line it mends.
std::string readable_lines(const std::string& data) {
    std::string out;
    bool in_group = false;
    for (const file_line& read : lines_of(data)) {
        const std::string& line = read.text;
        const bool text = line.find('\0') == std::string::npos &&
                          g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            if (text) out += line + read.end;
            continue;
        }
        if (is_header(line)) {
            const std::string header = text && !has_control(line) && reads_as_key_file(line + "\n")
                                           ? line
                                           : mended_header(line);
            in_group = !header.empty();
            if (in_group) out += header + read.end;
            continue;
        }
        if (in_group && text && reads_as_key_file("[g]\n" + line + "\n")) out += line + read.end;
    }
    return out;
}

std::string damaged_copy_name(const std::string& path, int n) {
    return path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
}

std::string keep_damaged_copy(const std::string& path, const std::string& data) {
    for (int n = 1; n <= most_damaged_copies; ++n) {
        const std::string copy = damaged_copy_name(path, n);
        struct stat taken {};
        if (::lstat(copy.c_str(), &taken) == 0) continue;
        if (write_new_file(copy, data)) return copy;
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

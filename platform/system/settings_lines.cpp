/*
 * Edits a key file as a list of raw lines, so that whatever is not changed is written back byte
 * for byte. Reading splits the data into lines and tags each with its key and the index of its
 * group in groups_; lookups and edits work on those tags, and text() joins the lines again. The
 * tags must stay in step with groups_: each group there has at least one header line, and removing
 * a group renumbers the later ones. Values go in and out in their escaped form, with no unescaping
 * here.
 */
#include "platform/system/settings_lines.h"

#include <strings.h>

namespace {

// GLib's blanks around names and values.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The line's text as GLib reads it: without "\n", and without a "\r" just before it.
std::string content_of(const std::string& text) {
    std::string content = text;
    if (!content.empty() && content.back() == '\n') {
        content.pop_back();
        // Only a "\r" followed by "\n" is a line end; one that closes a file without "\n" stays in
        // the text.
        if (!content.empty() && content.back() == '\r') content.pop_back();
    }
    return content;
}

// The line end a changed line keeps: its own, or "\n" for a last line that had none.
std::string line_end_of(const std::string& text) {
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) return "\r\n";
    return "\n";
}

bool same_nocase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A group header: "[name]" after blanks, with only spaces and tabs after it.
bool header_name(const std::string& content, std::string* name) {
    size_t start = 0;
    while (start < content.size() && is_blank(content[start])) ++start;
    if (start == content.size() || content[start] != '[') return false;
    const size_t close = content.find(']', start + 1);
    if (close == std::string::npos) return false;
    // "[a] x" is therefore no header, and the line is tried as an entry instead.
    for (size_t i = close + 1; i < content.size(); ++i)
        if (content[i] != ' ' && content[i] != '\t') return false;
    *name = content.substr(start + 1, close - start - 1);
    return true;
}

// An entry "key=value": the key without blanks around it; false for comments and blank lines.
bool entry_key(const std::string& content, std::string* key, size_t* value_at) {
    size_t start = 0;
    while (start < content.size() && is_blank(content[start])) ++start;
    if (start == content.size() || content[start] == '#') return false;
    const size_t equal = content.find('=', start);
    if (equal == std::string::npos) return false;
    size_t end = equal;
    while (end > start && is_blank(content[end - 1])) --end;
    *key = content.substr(start, end - start);
    // For "a = 1" the key is "a" and value_at is 4, the place of the "1"; blanks after the value
    // stay part of it.
    size_t value = equal + 1;
    while (value < content.size() && is_blank(content[value])) ++value;
    if (value_at) *value_at = value;
    return !key->empty();
}

} // namespace

void settings_lines::read(const std::string& data) {
    lines_.clear();
    groups_.clear();
    // Lines before the first header keep this marker, so no lookup by group name reaches them.
    size_t group = no_group;
    for (size_t pos = 0; pos < data.size();) {
        size_t end = data.find('\n', pos);
        end = end == std::string::npos ? data.size() : end + 1;
        line l;
        l.text = data.substr(pos, end - pos);
        pos = end;
        const std::string content = content_of(l.text);
        std::string name;
        if (header_name(content, &name)) {
            // A header that repeats an earlier name gets that group's index, so one group may be
            // spread over several places in lines_ while groups_ lists its name once.
            group = group_index(name);
            if (group == no_group) {
                group = groups_.size();
                groups_.push_back(name);
            }
            l.header = true;
        } else {
            // The result is not needed: comments, blank lines and lines without "=" leave l.key
            // empty, which marks them as no entry.
            entry_key(content, &l.key, nullptr);
        }
        l.group = group;
        lines_.push_back(std::move(l));
    }
}

std::string settings_lines::text() const {
    size_t size = 0;
    for (const line& l : lines_) size += l.text.size();
    std::string out;
    out.reserve(size);
    for (const line& l : lines_) out += l.text;
    return out;
}

std::vector<std::string> settings_lines::group_names() const { return groups_; }

bool settings_lines::has_group(const std::string& group) const { return group_index(group) != no_group; }

size_t settings_lines::group_index(const std::string& group) const {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i] == group) return i;
    return no_group;
}

// Searches from the end, so of duplicate keys the last one counts, also across repeated headers.
// lines_.size() means not found.
size_t settings_lines::last_line_of(size_t group, const std::string& key) const {
    for (size_t i = lines_.size(); i-- > 0;)
        if (lines_[i].group == group && !lines_[i].header && lines_[i].key == key) return i;
    return lines_.size();
}

// Returns the spelling found in the file, the first match from the top, or an empty string.
std::string settings_lines::key_ignoring_case(const std::string& group, const std::string& key) const {
    const size_t g = group_index(group);
    if (g == no_group) return std::string();
    for (const line& l : lines_)
        if (l.group == g && !l.header && !l.key.empty() && same_nocase(l.key, key)) return l.key;
    return std::string();
}

bool settings_lines::value(const std::string& group, const std::string& key, std::string* escaped) const {
    const size_t g = group_index(group);
    // An empty key is refused because comments and blank lines carry an empty key too and would
    // match.
    if (g == no_group || key.empty()) return false;
    const size_t at = last_line_of(g, key);
    if (at == lines_.size()) return false;
    const std::string content = content_of(lines_[at].text);
    std::string found;
    size_t value_at = 0;
    // Parsed again only for the value's offset, since a line stores its text and key but not where
    // the value starts.
    entry_key(content, &found, &value_at);
    *escaped = content.substr(value_at);
    return true;
}

// Without this, a line added after a last line that lacks "\n" would run into it.
void settings_lines::end_last_line() {
    if (!lines_.empty() && (lines_.back().text.empty() || lines_.back().text.back() != '\n'))
        lines_.back().text += '\n';
}

bool settings_lines::add_group(const std::string& group) {
    if (has_group(group)) return false;
    end_last_line();
    // Groups stand apart by a blank line, as GLib writes them.
    if (!lines_.empty() && !content_of(lines_.back().text).empty()) {
        line blank;
        blank.text = "\n";
        // The blank line belongs to the group before it, so removing the new group later leaves it
        // in place.
        blank.group = lines_.back().group;
        lines_.push_back(blank);
    }
    line header;
    header.text = "[" + group + "]\n";
    header.header = true;
    // The index is taken before the name is pushed, so it is the place the name then gets.
    header.group = groups_.size();
    groups_.push_back(group);
    lines_.push_back(header);
    return true;
}

bool settings_lines::set_value(const std::string& group, const std::string& key, const std::string& escaped) {
    size_t g = group_index(group);
    if (g == no_group) {
        add_group(group);
        g = group_index(group);
    }
    const size_t at = last_line_of(g, key);
    if (at != lines_.size()) {
        std::string old;
        // An equal value leaves the line untouched, its spacing included, and false tells that
        // nothing changed.
        if (value(group, key, &old) && old == escaped) return false;
        // Blanks around "=" are lost here, but the line end stays: "a = 1\r\n" set to 2 becomes
        // "a=2\r\n".
        lines_[at].text = key + "=" + escaped + line_end_of(lines_[at].text);
        return true;
    }
    // After the group's last entry (or its last header), before the blank lines and comments
    // that part it from the next group.
    size_t after = lines_.size();
    // With "[g]", "a=1", a blank line and "[h]" at 0 to 3, the search for g stops at 1 and the
    // entry goes in at 2, above the blank line. The group's header guarantees a match.
    for (size_t i = lines_.size(); i-- > 0;) {
        if (lines_[i].group == g && (lines_[i].header || !lines_[i].key.empty())) {
            after = i;
            break;
        }
    }
    if (!lines_[after].text.empty() && lines_[after].text.back() != '\n') lines_[after].text += '\n';
    line entry;
    entry.text = key + "=" + escaped + "\n";
    entry.key = key;
    entry.group = g;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), std::move(entry));
    return true;
}

bool settings_lines::remove_key(const std::string& group, const std::string& key) {
    const size_t g = group_index(group);
    if (g == no_group) return false;
    const size_t before = lines_.size();
    // All duplicates go at once; if only the last went, the one before it would become the value.
    std::erase_if(lines_, [&](const line& l) { return l.group == g && !l.header && l.key == key; });
    return lines_.size() != before;
}

bool settings_lines::remove_group(const std::string& group) {
    const size_t g = group_index(group);
    if (g == no_group) return false;
    // Takes the comments and blank lines tagged with the group too, and its parts under repeated
    // headers.
    std::erase_if(lines_, [&](const line& l) { return l.group == g; });
    // The names after it move up by one.
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(g));
    // With group 1 of 0, 1, 2 removed, lines tagged 2 become 1. no_group is a marker, not an
    // index, and must not be shifted.
    for (line& l : lines_)
        if (l.group != no_group && l.group > g) --l.group;
    return true;
}

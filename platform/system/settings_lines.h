#pragma once
#include <string>
#include <vector>

// A settings file (a GLib key file) held as the lines it was read from, each with its own line
// end, so that a rewrite gives back every line the store did not change exactly as it was read:
// a hand-edited line keeps its spacing, its comments and a stray carriage return. Lines are
// read as GLib reads them: a "\r" before a line's "\n" belongs to the line end; a group header
// is "[name]" with only blanks after it; an entry is "key=value", the key without its
// surrounding blanks and the value without the blanks before it. Values are kept escaped as
// GLib writes them; group and key names as they stand in the file.
//
// Names are compared exactly here; the store above finds them ignoring case.
class settings_lines {
public:
    // The lines of data, which GLib has read as a key file (or which the store mended so).
    void read(const std::string& data);
    // The whole file: every line as read, or as changed.
    std::string text() const;

    // The group names in file order, each once.
    std::vector<std::string> group_names() const;
    bool has_group(const std::string& group) const;
    // The first key of the group that equals key ignoring case; empty when none does.
    std::string key_ignoring_case(const std::string& group, const std::string& key) const;
    // The escaped value of the key's last line in the group; false when there is none.
    bool value(const std::string& group, const std::string& key, std::string* escaped) const;

    // Each returns whether the file changed.
    // Adds an empty group at the end, after a blank line.
    bool add_group(const std::string& group);
    // Replaces the key's last line in the group (keeping its line end), or adds one after the
    // group's last entry.
    bool set_value(const std::string& group, const std::string& key, const std::string& escaped);
    bool remove_key(const std::string& group, const std::string& key);
    // Removes every header of the group with the lines below it.
    bool remove_group(const std::string& group);

private:
    static constexpr size_t no_group = static_cast<size_t>(-1);
    struct line {
        std::string text; // as read, with its line end
        std::string key;  // the entry's key; empty for a comment, a blank line or a header
        bool header = false;
        size_t group = no_group; // the index of the line's group name (its own for a header)
    };
    size_t group_index(const std::string& group) const;
    // The index of the key's last line in the group, or lines_.size().
    size_t last_line_of(size_t group, const std::string& key) const;
    // Gives the last line a line end, so that another can follow it.
    void end_last_line();

    std::vector<line> lines_;
    std::vector<std::string> groups_; // names in the order they first appear
};

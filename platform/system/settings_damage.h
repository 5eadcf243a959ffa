#pragma once
#include <string>

// Damaged settings files: what the store finds in one, what of it can still be read, and the
// copy of the damaged original it keeps beside it. A file is damaged when it holds what the
// store never writes: lines GLib cannot read as a key file, text that is not UTF-8, or a group
// header with control characters.

// Whether GLib reads the text as a key file.
bool reads_as_key_file(const std::string& text);
bool is_damaged(const std::string& data);
// The lines of a damaged settings file that can still be read: blank lines and comments, group
// headers (mended where they can be) and each entry that reads on its own under a readable
// header. The entries under a header that cannot be mended go with it, since their key is not
// known.
std::string readable_lines(const std::string& data);

// The names a damaged settings file is kept under: "<file>.unreadable", "<file>.unreadable-2",
// ... up to most_damaged_copies. The first free one is taken, so an earlier copy is never
// replaced.
constexpr int most_damaged_copies = 1000;
std::string damaged_copy_name(const std::string& path, int n);
// Keeps the damaged bytes under the first free name; the name, or "" when none could be kept.
std::string keep_damaged_copy(const std::string& path, const std::string& data);

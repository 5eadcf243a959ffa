#pragma once
// Shared by the tests of writing, opening and placing files in the running program.
#include "tests/support/test_paths.h"
#include "tests/support/text_match.h"

#include <cstdint>
#include <string>
#include <vector>

namespace files_probe {

inline std::string bin(const char* name) { return build_dir() + "/bin/" + name; }

// OK (and Yes) of the next message box, queued before what shows it.
inline const std::string answer_ok = "answer-dialog 1\n";

// The message boxes the program showed, in order (its developer's record, MOX_DEVELOPER_LOG).
inline std::vector<std::string> asked(const temp_folder& t) {
    std::vector<std::string> lines;
    const std::string record = read_file(t.file("data/mox/TEMP/developer.log"));
    static const std::string ask("(^|\n)ask ([^\n]*)");
    for (const text_match& m : text_search_all(record, ask)) lines.push_back(m[2]);
    return lines;
}

inline int number_field(const std::string& json, const std::string& name) {
    text_match m;
    return text_search(json, m, "\"" + name + "\": (-?\\d+)") ? std::stoi(m[1]) : -100;
}

// Little-endian fields of the files the tests write byte by byte.
inline std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(uint16_t(v & 0xFFFF)) + le16(uint16_t(v >> 16)); }

} // namespace files_probe

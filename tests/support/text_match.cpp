/*
 * Answers the tests' pattern questions with std::regex, taking each compiled pattern from one
 * locked map shared by the callers. Matches are copied out as plain strings, so a result stays
 * good after the searched text is gone.
 */
#include "tests/support/text_match.h"

#include <map>
#include <mutex>
#include <regex>

namespace {

// Each pattern is compiled once a program: tests read the same fields of many dumps.
const std::regex& compiled(const std::string& pattern) {
    static std::mutex lock;
    static std::map<std::string, std::regex> patterns;
    const std::lock_guard<std::mutex> hold(lock);
    auto found = patterns.find(pattern);
    // The regex is built before the insertion, so a malformed pattern throws std::regex_error and
    // leaves no entry behind.
    if (found == patterns.end()) found = patterns.emplace(pattern, std::regex(pattern)).first;
    // The reference is used after the lock is let go: map nodes stay where they are as others are
    // added, and none is erased.
    return found->second;
}

text_match groups_of(const std::smatch& m) {
    text_match match;
    for (const auto& group : m) match.groups.push_back(group.str());
    return match;
}

} // namespace

bool text_search(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, compiled(pattern));
}

bool text_search(const std::string& text, text_match& match, const std::string& pattern) {
    std::smatch m;
    const bool found = std::regex_search(text, m, compiled(pattern));
    match = found ? groups_of(m) : text_match{};
    return found;
}

bool text_full_match(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, compiled(pattern));
}

std::vector<text_match> text_search_all(const std::string& text, const std::string& pattern) {
    std::vector<text_match> matches;
    const std::regex& re = compiled(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) matches.push_back(groups_of(*it));
    return matches;
}

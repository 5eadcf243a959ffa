#pragma once
// Pattern matching for the tests' reading of the program's dumps and logs, compiled once here so
// that no test source pays for the regular expression templates (ten seconds a source in the
// sanitizer build). Patterns are ECMAScript regular expressions, as std::regex reads them by
// default.
#include <cstddef>
#include <string>
#include <vector>

// One match: [0] the whole matched text, [n] the text of group n (empty where the group took no
// part, and for a group the pattern does not have); empty when nothing matched.
struct text_match {
    std::vector<std::string> groups;

    bool empty() const { return groups.empty(); }
    std::size_t size() const { return groups.size(); }
    const std::string& operator[](std::size_t n) const {
        static const std::string none;
        return n < groups.size() ? groups[n] : none;
    }
};

// Whether `pattern` matches somewhere in `text`.
bool text_search(const std::string& text, const std::string& pattern);
// As above, keeping the first match and its groups in `match` (emptied when nothing matches).
bool text_search(const std::string& text, text_match& match, const std::string& pattern);
// Whether `pattern` matches the whole of `text`.
bool text_full_match(const std::string& text, const std::string& pattern);
// Every match of `pattern` in `text`, in order, each searched for after the end of the one before.
std::vector<text_match> text_search_all(const std::string& text, const std::string& pattern);

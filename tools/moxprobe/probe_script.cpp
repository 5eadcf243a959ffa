/*
 * Turns the text of a probe script into a list of commands, one for each line that is neither
 * blank nor a comment. A line is split into words, and the first word selects the check for the
 * rest. Numbers, key codes, pressures and text are stored in the command, so the player can use
 * them without checking again. The first bad line ends the parse with a message that starts with
 * its line number. Commands whose text may hold blanks take it from the raw line and not from the
 * split words.
 */
#include "tools/moxprobe/probe_script.h"

#include "platform/window/win_input.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// The whole word must be a number, so 12px is refused. Base 0 takes C prefixes: 0x10 is 16 and 010
// is 8. The result is left alone on failure.
bool to_number(const std::string& word, long* out) {
    if (word.empty()) return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 0);
    if (errno || *end) return false;
    *out = v;
    return true;
}

// The same checks as to_number, for fractions such as 0.5; the callers check the range.
bool to_real(const std::string& word, double* out) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (errno || *end) return false;
    *out = v;
    return true;
}

// Returns the line behind its first words, blanks included: "char  a b" with two blanks after char
// gives " a b". A carriage return left by Windows line ends is cut off.
std::string rest_of(const std::string& line, size_t words) {
    size_t i = 0;
    for (size_t w = 0; w < words; ++w) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    if (i < line.size()) ++i; // one separating blank; the rest is verbatim
    std::string rest = line.substr(std::min(i, line.size()));
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
    return rest;
}

} // namespace

// Tries names first, then a single letter or digit, then F1 to F12, then a plain number. So 5 is
// the digit key and not code 5, which can be written as 0x5. Returns -1 when nothing fits.
int probe_key_code(const std::string& given) {
    std::string word = given;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word.rfind("VK_", 0) == 0) word = word.substr(3);
    static const std::map<std::string, int> names = {
        {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE},   {"TAB", VK_TAB},   {"BACK", VK_BACK},
        {"SPACE", VK_SPACE},   {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},     {"UP", VK_UP},     {"DOWN", VK_DOWN},
        {"HOME", VK_HOME},     {"END", VK_END},      {"PRIOR", VK_PRIOR},     {"NEXT", VK_NEXT}, {"INSERT", VK_INSERT},
        {"DELETE", VK_DELETE}, {"SHIFT", VK_SHIFT},  {"CONTROL", VK_CONTROL}, {"MENU", VK_MENU}, {"ALT", VK_MENU},
    };
    auto it = names.find(word);
    if (it != names.end()) return it->second;
    // Virtual key codes of letters and digits equal their ASCII capitals and digits, so the
    // character is the code.
    if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]))) return word[0];
    if (word.size() >= 2 && word[0] == 'F' && std::isdigit(static_cast<unsigned char>(word[1]))) {
        // F12 gives VK_F1 + 11. F13 fails here and also as a number below, so it ends as -1.
        long n;
        if (to_number(word.substr(1), &n) && n >= 1 && n <= 12) return VK_F1 + static_cast<int>(n) - 1;
    }
    long n;
    // Reads the word as given, without the prefix removed, so VK_65 is refused while 65 is taken.
    if (to_number(given, &n) && n > 0 && n < 256) return static_cast<int>(n);
    return -1;
}

// Appends to the list, and on failure the commands before the bad line stay in it, so the result
// must be checked first.
bool parse_probe_script(const std::string& source, std::vector<probe_command>* commands, std::string* error) {
    std::istringstream in(source);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        probe_command c;
        c.line = number;
        c.name = w[0];
        const std::string& n = c.name;
        // Appends words to c.numbers in order, so the first one read is at index 0 wherever it
        // stood in the line. It checks the word count before reading.
        auto numbers = [&](size_t from, size_t count) {
            if (w.size() < from + count) return false;
            for (size_t i = from; i < from + count; ++i) {
                long v;
                if (!to_number(w[i], &v)) return false;
                c.numbers.push_back(v);
            }
            return true;
        };
        if (n == "wait") {
            // The order of the tests matters: c.numbers[0] exists only once numbers() has
            // succeeded. The branches below depend on the same order.
            if (w.size() != 2 || !numbers(1, 1) || c.numbers[0] < 0) return fail("wait takes milliseconds");
        } else if (n == "move" || n == "up" || n == "dblclick" || n == "rdown" || n == "rup") {
            if (w.size() != 3 || !numbers(1, 2)) return fail(n + " takes X Y");
        } else if (n == "down") {
            if ((w.size() != 3 && w.size() != 4) || !numbers(1, 2)) return fail("down takes X Y [PRESSURE]");
            if (w.size() == 4 && (!to_real(w[3], &c.pressure) || c.pressure < 0 || c.pressure > 1)) {
                return fail("a pressure is between 0 and 1");
            }
        } else if (n == "wheel") {
            if (w.size() != 4 || !numbers(1, 3)) return fail("wheel takes X Y DELTA");
        } else if (n == "pen") {
            if ((w.size() != 4 && w.size() != 5) || !numbers(1, 2) || !to_real(w[3], &c.pressure) || c.pressure < 0 ||
                c.pressure > 1) {
                return fail("pen takes X Y PRESSURE [eraser]");
            }
            if (w.size() == 5) {
                if (w[4] != "eraser") return fail("pen's last word can only be eraser");
                c.eraser = true;
            }
        } else if (n == "key" || n == "keyup") {
            if (w.size() != 2 || probe_key_code(w[1]) < 0) return fail(n + " takes a key code or name");
            // Stores the code and not the name, so the player needs no key table.
            c.numbers.push_back(probe_key_code(w[1]));
        } else if (n == "touch") {
            if (w.size() != 5 || !numbers(1, 3) || (w[4] != "down" && w[4] != "move" && w[4] != "up")) {
                return fail("touch takes ID X Y down|move|up");
            }
            c.text = w[4];
        } else if (n == "answer-file-filter") {
            if (w.size() < 3 || !numbers(1, 1) || c.numbers[0] < 1) return fail("answer-file-filter takes N PATH");
            c.text = rest_of(line, 2);
        } else if (n == "answer-print") {
            // Both words may be absent. Without a count the numbers stay empty, and the player
            // then asks for one copy.
            c.text = w.size() >= 2 ? w[1] : "";
            if (w.size() == 3 && !numbers(2, 1)) return fail("answer-print takes PDF-PATH [COPIES]");
            if (w.size() > 3 || (w.size() == 3 && c.numbers[0] < 1))
                return fail("answer-print takes PDF-PATH [COPIES]");
        } else if (n == "open-dialog") {
            c.text = rest_of(line, 1);
            if (c.text.empty()) return fail("open-dialog needs a dialog name");
        } else if (n == "wait-ads" || n == "wait-mail" || n == "wait-download") {
            if (w.size() != 2 || !numbers(1, 1) || c.numbers[0] < 0) return fail(n + " takes milliseconds");
        } else if (n == "answer-dialog") {
            if (w.size() != 2 || !numbers(1, 1)) return fail("answer-dialog takes a command id");
        } else if (n == "layer") {
            if (w.size() < 3 || !numbers(1, 1) || c.numbers[0] < 0) return fail("layer takes N FILE.png");
            c.text = rest_of(line, 2);
        } else if (n == "char" || n == "drop" || n == "clip-image" || n == "answer-file" || n == "shot" ||
                   n == "dump" || n == "selection" || n == "stack") {
            c.text = rest_of(line, 1);
            // Of these commands, only answer-file may stand without text.
            if (c.text.empty() && n != "answer-file") return fail(n + " needs its text");
        } else if (n == "quit" || n == "close" || n == "online") {
            if (w.size() != 1) return fail(n + " takes nothing");
        } else {
            return fail("unknown command " + n);
        }
        commands->push_back(c);
    }
    // A script with no commands is valid; the player then asks the program to quit the first time
    // it waits.
    return true;
}

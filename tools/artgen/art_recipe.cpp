/*
 * Splits line-based text into blocks and turns the palette's blocks into named colours and
 * materials. read_recipe_file cuts each line into words through split_line and uses indentation
 * alone to tell a block's head from its steps. read_palette runs on top of it and resolves colours
 * as it goes, so a name must be defined above the line that uses it. Errors go to stderr with path
 * and line number, and reading stops at the first one.
 */
#include "tools/artgen/art_recipe.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Sorts the words of one line: the first becomes op, key=value words become options, the rest are
// args in order. For "text "Hi there" 10 20 12 bold=1" that gives op "text", text "Hi there", args
// 10, 20, 12 and the option bold.
bool split_line(const std::string& line, int number, art_line& out) {
    out = art_line{};
    out.number = number;
    size_t i = 0;
    bool first = true;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            // Quoted text stays out of args, so it does not shift the positions of the numbers. A
            // second quoted string on the line replaces the first.
            out.text = line.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        const std::string word = line.substr(i, end - i);
        i = end;
        if (first) {
            out.op = word;
            first = false;
            continue;
        }
        const size_t eq = word.find('=');
        // A word that begins with "=" has no key and stays positional.
        if (eq != std::string::npos && eq > 0) {
            out.options[word.substr(0, eq)] = word.substr(eq + 1);
        } else {
            out.args.push_back(word);
        }
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool read_recipe_file(const std::string& path, std::vector<art_block>& blocks) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "artgen: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Files with CRLF line ends leave a carriage return that would otherwise stick to the last
        // word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        art_line parsed;
        if (!split_line(line, number, parsed)) {
            std::fprintf(stderr, "%s:%d: unterminated quote\n", path.c_str(), number);
            return false;
        }
        // The blocks are appended to whatever the caller's vector already holds, and those read
        // before an error stay in it.
        if (start == 0) {
            blocks.push_back(art_block{parsed, {}});
        } else if (blocks.empty()) {
            std::fprintf(stderr, "%s:%d: step outside a block\n", path.c_str(), number);
            return false;
        } else {
            blocks.back().steps.push_back(parsed);
        }
    }
    return true;
}

bool parse_colour(const art_palette& palette, const std::string& text, art_colour& out) {
    if (text.size() == 7 && text[0] == '#') {
        int v[6];
        for (int i = 0; i < 6; ++i) {
            v[i] = hex_digit(text[i + 1]);
            if (v[i] < 0) return false;
        }
        // Two hex digits make one channel in 0..1: "80" is 8 * 16 + 0 = 128, stored as 128 / 255,
        // about 0.502.
        out.r = (v[0] * 16 + v[1]) / 255.0;
        out.g = (v[2] * 16 + v[3]) / 255.0;
        out.b = (v[4] * 16 + v[5]) / 255.0;
        return true;
    }
    auto it = palette.colours.find(text);
    if (it == palette.colours.end()) return false;
    out = it->second;
    return true;
}

bool read_palette(const std::string& path, art_palette& palette) {
    std::vector<art_block> blocks;
    if (!read_recipe_file(path, blocks)) return false;
    for (const art_block& block : blocks) {
        const art_line& l = block.head;
        if (l.op == "color" && l.args.size() == 2) {
            art_colour c;
            if (!parse_colour(palette, l.args[1], c)) {
                std::fprintf(stderr, "%s:%d: bad colour\n", path.c_str(), l.number);
                return false;
            }
            palette.colours[l.args[0]] = c;
        } else if (l.op == "material" && l.args.size() == 1) {
            art_material m;
            const char* keys[] = {"top", "bottom", "edge", "light", "well"};
            art_colour* slots[] = {&m.top, &m.bottom, &m.edge, &m.light, &m.well};
            // The keys and slots arrays run in parallel, so a new material colour needs an entry
            // at the same position in both, and a larger loop bound.
            for (int i = 0; i < 5; ++i) {
                auto it = l.options.find(keys[i]);
                if (it == l.options.end() || !parse_colour(palette, it->second, *slots[i])) {
                    std::fprintf(stderr, "%s:%d: material needs %s\n", path.c_str(), l.number, keys[i]);
                    return false;
                }
            }
            if (l.options.count("grain")) m.grain = std::stod(l.options.at("grain"));
            m.wood = l.options.count("kind") && l.options.at("kind") == "wood";
            palette.materials[l.args[0]] = m;
        } else {
            std::fprintf(stderr, "%s:%d: unknown palette line\n", path.c_str(), l.number);
            return false;
        }
    }
    return true;
}

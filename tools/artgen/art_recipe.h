#pragma once
#include <map>
#include <string>
#include <vector>

// A recipe file describes pictures, one block each. A block starts with a line that is not
// indented ("picture NAME W H [frames=N]" or "backdrop NAME W H [seed=N]"); its indented lines
// are the steps that draw it and the files it is written to. The palette file holds the named
// colours and materials every recipe shares ("color NAME #rrggbb", "material NAME key=value...").
// Blank lines and lines starting with "#" are ignored.

struct art_line {
    int number = 0;                             // line number, for messages
    std::string op;                             // first word
    std::vector<std::string> args;              // positional words
    std::map<std::string, std::string> options; // key=value words
    std::string text;                           // a quoted "..." argument, when present
};

struct art_block {
    art_line head;
    std::vector<art_line> steps;
};

struct art_colour {
    double r = 0, g = 0, b = 0;
};

struct art_material {
    art_colour top, bottom, edge, light, well;
    double grain = 0.05;
    bool wood = false;
};

struct art_palette {
    std::map<std::string, art_colour> colours;
    std::map<std::string, art_material> materials;
};

// Reads a recipe or palette file into blocks; false with a message on stderr for a line that
// cannot be split (an unterminated quote).
bool read_recipe_file(const std::string& path, std::vector<art_block>& blocks);
bool read_palette(const std::string& path, art_palette& palette);

// "#rrggbb" or a palette name; false when neither.
bool parse_colour(const art_palette& palette, const std::string& text, art_colour& out);

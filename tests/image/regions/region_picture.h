#pragma once
// Regions written as small pictures, one character a cell: '.' outside, '#' RGN_CELL_INSIDE,
// '1'..'9' the coverage code of n/9 (so '9' is the full-coverage code), '?' any other code.
// After an outline recomputation every cell is one of these, the digit being the number of set
// cells in its 3 x 3 window.
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_outline.h"
#include "image/regions/rgn_record.h"

#include <string>
#include <vector>

namespace region_test {

inline DWORD coverage_code(int ninths) {
    return rgn_encode_border_cell(rgn_border_values{1, 0, 0, 0, 0, 0, float(255 * ninths / 9) / 255.0f + 1e-4f});
}

// A region at (x, y) from rows of characters, its border list built from the cells.
inline rgn* make_region(LONG x, LONG y, const std::vector<std::string>& rows) {
    rgn* r = rgn_create(LONG(rows[0].size()), LONG(rows.size()), x, y);
    for (size_t row = 0; row < rows.size(); ++row)
        for (size_t col = 0; col < rows[row].size(); ++col) {
            char c = rows[row][col];
            DWORD v = c == '#' ? RGN_CELL_INSIDE : c >= '1' && c <= '9' ? coverage_code(c - '0') : 0;
            r->cells[row * r->width + col] = v;
        }
    rgn_build_border(r);
    return r;
}

inline char cell_char(DWORD v) {
    if (v == 0) return '.';
    if (v == RGN_CELL_INSIDE) return '#';
    for (int n = 1; n <= 9; ++n)
        if (v == coverage_code(n)) return char('0' + n);
    return '?';
}

inline std::vector<std::string> picture(const rgn* r) {
    std::vector<std::string> rows;
    if (!r) return rows;
    for (LONG row = 0; row < r->height; ++row) {
        std::string line;
        for (LONG col = 0; col < r->width; ++col) line += cell_char(r->cells[size_t(row) * r->width + col]);
        rows.push_back(line);
    }
    return rows;
}

// Whether the border list holds exactly the cells that are neither 0 nor inside, row-major.
inline bool border_matches_cells(const rgn* r) {
    LONG n = 0;
    for (LONG row = 0; row < r->height; ++row)
        for (LONG col = 0; col < r->width; ++col) {
            DWORD v = r->cells[size_t(row) * r->width + col];
            if (v == 0 || v == RGN_CELL_INSIDE) continue;
            if (n >= r->border_count) return false;
            const rgn_border_cell& b = r->border[n++];
            if (b.x != col || b.y != row || b.code != v) return false;
        }
    return n == r->border_count;
}

// Whether the border list holds exactly those cells, in any order (mirrors and flips keep the
// list's order while the cells move).
inline bool border_lists_cells(const rgn* r) {
    LONG codes = 0;
    for (LONG i = 0; i < r->width * r->height; ++i) codes += r->cells[i] != 0 && r->cells[i] != RGN_CELL_INSIDE;
    if (codes != r->border_count) return false;
    for (LONG i = 0; i < r->border_count; ++i) {
        const rgn_border_cell& b = r->border[i];
        if (b.x < 0 || b.y < 0 || b.x >= r->width || b.y >= r->height) return false;
        if (r->cells[size_t(b.y) * r->width + b.x] != b.code) return false;
    }
    return true;
}

} // namespace region_test

#pragma once
#include "platform/win_types.h"

#include <cstdint>

struct dib;

// Textured tips: the thirteen tip kinds of the textured-tip pens, and the tip set one kind builds
// for one tip size: the tips (chosen by sub-pixel position, or one tip, or a series by pressure),
// the dab mask a dab is cut into and the tone table of pressure-dependent tone curves. The
// files a set reads lie in the tip folder ("Gpenpat"): first as entries of the picture archive
// named after the kind's two-letter prefix, else as loose BMPs in its "bmp" subfolder.

constexpr int TEX_KIND_FIRST = 1;
constexpr int TEX_KIND_LAST = 13;
constexpr int TEX_KIND_CLONE = 13; // the soft round tip the clone brush shares
constexpr int TEX_MAX_TIPS = 100;
constexpr int TEX_TONE_SIDE = 512; // rows (pressure scales) and bytes per row (two curves)
constexpr int TEX_TONE_CURVE = 256;
// Tip sides beyond this are never made: the largest pen asks for 160.
constexpr int TEX_MAX_TIP_SIDE = 1024;

constexpr int16_t TEX_MODE_GRID = 0;   // 10 x 10 sub-pixel variants
constexpr int16_t TEX_MODE_SINGLE = 1; // one tip
constexpr int16_t TEX_MODE_SERIES = 2; // up to 100 tips, tip i for the size T - i

enum tex_dab_rule { TEX_RULE_NORMAL, TEX_RULE_WATERCOLOUR, TEX_RULE_MULTIPLY, TEX_RULE_SHADING };

// What a kind is: its file prefix, how its tip size follows the pen size, its mode, spacing,
// pressure response and dab rule, and the values its generated tips and tone curves use.
struct tex_kind_info {
    const char* prefix;
    int size_factor; // T = size_factor x pen size
    int16_t mode;
    double spacing_numerator; // spacing = numerator / T within lo..hi (lo 0: only capped)
    double spacing_lo;
    double spacing_hi;
    double min_scale; // smallest pressure scale
    double factor;    // multiplies pressure
    tex_dab_rule rule;
    bool uses_paper;
    double k1;           // radius fraction of generated tips
    double k2;           // falloff of generated tips
    double output_scale; // scale of generated tip bytes
    double tone_a;       // tone curve parameters
    double tone_b;
    int tone_height; // height N of the exponential tone curves (0: the kind has none)
};

// The kind's row, or null outside 1..13.
const tex_kind_info* tex_kind(int kind);
const char* tex_kind_prefix(int kind); // "" outside 1..13
// The tip size T for a pen size (at least 2), and the dab spacing as a fraction of T - 1.
int tex_tip_size(int kind, int pen_size);
double tex_spacing(int kind, int tip_size);
// How many tips a set of this mode and size holds.
int tex_tip_count(int16_t mode, int tip_size);
// A dab's pressure scale: the pressure times the kind's factor, within its minimum and 1.
double tex_pressure_scale(int kind, double pressure);
// Kind 10's shading radius.
int tex_shading_radius(int tip_size);

struct tex_tip_set {
    int16_t mode;
    int32_t size;             // T
    BYTE* tips[TEX_MAX_TIPS]; // T x T bytes each, rows top-down
    BYTE* mask;               // the dab mask, T x T
    BYTE* tone;               // TEX_TONE_SIDE rows of TEX_TONE_SIDE bytes
};

// Allocates the tips of a mode, the mask and the tone table, all zero; 0 (the set cleared) for
// a size outside 1..TEX_MAX_TIP_SIDE, an unknown mode or no memory.
int tex_tip_set_alloc(tex_tip_set* set, int16_t mode, int tip_size);
// Frees everything and zeroes the set; a zeroed set is fine.
void tex_tip_set_free(tex_tip_set* set);

// The tone table "<prefix>$pre.bmp": an 8-bit 512 x 512 picture. 0 (the table unchanged) when
// it is missing or of another size or depth.
int tex_tone_load(tex_tip_set* set, const char* folder, const char* prefix);
// Zeroes the table and, for grid kinds, fills every row with tex_tone_row_build. Kinds 4 and 9
// draw from the shared random generator.
void tex_tone_build(tex_tip_set* set, int kind);
// One row (512 bytes: curve 1, then curve 2) of a kind for the pressure scale r (0..1).
void tex_tone_row_build(BYTE* row, int kind, double r);

// The tip-set picture "<prefix>$<T>.bmp" of the set's mode: a 10 x 10 grid of T x T tips (grid),
// one T x T tip (single), or up to 100 tips side by side (series). 0 (tips unchanged) when it
// is missing, of another depth, or of a size that does not hold the tips whole.
int tex_tips_load(tex_tip_set* set, const char* folder, const char* prefix);
// Generated tips of a kind: sub-pixel variants of the kind's round profile (grid), a cone, a
// soft disc or a solid tip (single), or the series pictures "<prefix><S>.bmp" of even sizes S
// centred in their slots (series; a missing or bad picture leaves its tip empty). Kinds 4 and
// 9 draw from the shared random generator.
int tex_tips_generate(tex_tip_set* set, int kind, const char* folder);
// A kind's whole set for a tip size: the random generator seeded from the clock, the tone
// table loaded or built, the tips loaded (kind 13, and grid kinds from T = 12) or generated.
// 0 (the set freed) when memory runs out.
int tex_tip_set_build(tex_tip_set* set, int kind, int tip_size, const char* folder);

// A picture of the tip folder: the archive "<folder>\<prefix>" first, then the loose file
// "<folder>\bmp\<name>". Null when neither holds a readable picture.
dib* tex_picture_load(const char* folder, const char* prefix, const char* name);
// The pixels of an 8-bit picture as top-down rows into out (width x height bytes): 0 unless the
// picture is a valid 8-bit one of exactly that size.
int tex_picture_grey(const dib* picture, int width, int height, BYTE* out);

#pragma once
#include <cstdint>
#include <cstring>

// One recorded drawing action: a fixed 208-byte record whose first byte is its kind. The record
// is both the element of the macro store and the element of the ".mxm" file, so its bytes are
// kept exactly as the file holds them: little-endian fields at fixed offsets, no padding, every
// byte a recorder does not write zero. Fields are read and written through the accessors below,
// never by casting the bytes to a structure.

constexpr int MACRO_RECORD_SIZE = 208;
constexpr int MACRO_OLD_RECORD_SIZE = 212;
constexpr int MACRO_MAX_RECORDS = 50000;
constexpr int MACRO_MAX_OLD_RECORDS = 15000;
constexpr uint16_t MACRO_MAGIC = 0x0429;
constexpr uint16_t MACRO_MAGIC_OLD = 0x0428;

// Kinds (byte 0). Any other value is kept as it is and plays as nothing.
constexpr uint8_t MACRO_KIND_ENGINE = 1;    // a point of a pen stroke
constexpr uint8_t MACRO_KIND_RUB = 2;       // a point of an eraser stroke
constexpr uint8_t MACRO_KIND_CLONE = 3;     // a point of a clone-brush stroke
constexpr uint8_t MACRO_KIND_FILL = 4;      // a fill at a point (sub-kind: the fill mode)
constexpr uint8_t MACRO_KIND_DRAW = 5;      // a drawn shape outline
constexpr uint8_t MACRO_KIND_FONT = 6;      // a text placed with a font
constexpr uint8_t MACRO_KIND_GIRL = 7;      // a character frame stamped
constexpr uint8_t MACRO_KIND_EFFECT = 8;    // one step of a painting effect
constexpr uint8_t MACRO_KIND_ADJUST = 10;   // a colour adjustment
constexpr uint8_t MACRO_KIND_FILTER = 11;   // a filter applied a number of times
constexpr uint8_t MACRO_KIND_EDGE = 12;     // an edge kernel applied a number of times
constexpr uint8_t MACRO_KIND_GRADIENT = 13; // a gradient map
constexpr uint8_t MACRO_KIND_NOISE = 14;    // a noise texture
constexpr uint8_t MACRO_KIND_SHADE = 15;    // a drop shadow
constexpr uint8_t MACRO_KIND_MOTION = 16;   // a motion or spin blur
constexpr int MACRO_KIND_LAST = 16;

// Sub-kinds of the stroke kinds 1..3.
constexpr uint8_t MACRO_PEN_DOWN = 1;
constexpr uint8_t MACRO_PEN_MOVE = 2;
constexpr uint8_t MACRO_PEN_UP = 3;
// Sub-kinds of kind 5.
constexpr uint8_t MACRO_DRAW_POLYLINE = 1;
constexpr uint8_t MACRO_DRAW_SEGMENTS = 2;
constexpr uint8_t MACRO_DRAW_BEZIER = 3;
constexpr uint8_t MACRO_DRAW_ELLIPSE = 4;
constexpr uint8_t MACRO_DRAW_ROUND_RECT = 5;
// Sub-kinds of kind 8.
constexpr uint8_t MACRO_EFFECT_PLUG = 1;
constexpr uint8_t MACRO_EFFECT_ZOOM = 2;
constexpr uint8_t MACRO_EFFECT_WATER = 3;
constexpr uint8_t MACRO_EFFECT_WRAP = 4;
constexpr uint8_t MACRO_EFFECT_PLIGHT = 5;
constexpr uint8_t MACRO_EFFECT_WLIGHT = 6;

// Field offsets. The 20-byte header is common to every kind.
namespace macro_at {
constexpr int kind = 0;
constexpr int sub_kind = 1;
constexpr int doc_width = 2;   // int16
constexpr int doc_height = 4;  // int16
constexpr int fore_colour = 8; // COLORREF
constexpr int back_colour = 12;
constexpr int opacity = 16; // float
constexpr int payload = 20;
// Kinds 1-3 (pen, eraser, clone points).
constexpr int x = 20;
constexpr int y = 24;
constexpr int source_x = 28; // clone
constexpr int source_y = 32; // clone
constexpr int pressure = 36; // float
constexpr int has_pressure = 40;
constexpr int event_index = 44;
constexpr int event_count = 48;
constexpr int pen_key = 52;
constexpr int erasing = 56;
constexpr int size = 60; // float
constexpr int texture = 64;
// Kind 4 (fill).
constexpr int fill_dx = 28;
constexpr int fill_dy = 32;
constexpr int fill_tolerance = 36;
constexpr int fill_zero = 40;
constexpr int fill_strength = 44; // float
constexpr int fill_texture = 48;
// Kind 5 (shapes).
constexpr int draw_xs = 20;  // int16[43]
constexpr int draw_ys = 106; // int16[43]
constexpr int draw_count = 192;
constexpr int draw_pen_key = 196;
constexpr int draw_width = 200;
constexpr int draw_texture = 204;
constexpr int draw_max_points = 43;
// Kind 6 (text).
constexpr int font_text = 28; // char[64]
constexpr int font_face = 92; // char[64]
constexpr int font_field_size = 64;
constexpr int font_height = 156;
constexpr int font_bold = 160;
constexpr int font_italic = 164;
constexpr int font_underline = 168;
constexpr int font_strike = 172;
constexpr int font_zero = 176;
constexpr int font_mirror = 180;
constexpr int font_flip = 184;
constexpr int font_fade = 188;
constexpr int font_shadow = 192;
constexpr int font_outline = 196;
constexpr int font_texture = 200;
// Kind 7 (character frame).
constexpr int girl_set = 28;
constexpr int girl_index = 32;
constexpr int girl_action = 36;
constexpr int girl_frame = 40;
// Kind 8 (effects).
constexpr int fx_x0 = 20;
constexpr int fx_y0 = 24;
constexpr int fx_x1 = 28;
constexpr int fx_y1 = 32;
constexpr int fx_radius = 36;
constexpr int fx_strength = 40; // float
constexpr int fx_width = 44;    // float, angular width
// Kinds 10-16: three int32 values.
constexpr int value0 = 20;
constexpr int value1 = 24;
constexpr int value2 = 28;
} // namespace macro_at

struct macro_record {
    uint8_t bytes[MACRO_RECORD_SIZE];

    uint8_t kind() const { return bytes[macro_at::kind]; }
    uint8_t sub_kind() const { return bytes[macro_at::sub_kind]; }

    int16_t i16(int at) const { return static_cast<int16_t>(u16(at)); }
    uint16_t u16(int at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
    uint32_t u32(int at) const {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
    int32_t i32(int at) const { return static_cast<int32_t>(u32(at)); }
    float f32(int at) const {
        const uint32_t v = u32(at);
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }

    void set_u8(int at, uint8_t v) { bytes[at] = v; }
    void set_i16(int at, int16_t v) {
        const uint16_t u = static_cast<uint16_t>(v);
        bytes[at] = uint8_t(u);
        bytes[at + 1] = uint8_t(u >> 8);
    }
    void set_u32(int at, uint32_t v) {
        for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(v >> (8 * i));
    }
    void set_i32(int at, int32_t v) { set_u32(at, static_cast<uint32_t>(v)); }
    void set_f32(int at, float f) {
        uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        set_u32(at, v);
    }
    void clear() { std::memset(bytes, 0, sizeof bytes); }
};
static_assert(sizeof(macro_record) == MACRO_RECORD_SIZE);

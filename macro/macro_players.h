#pragma once
#include "macro/macro_player.h"
#include "paint/tips/clone_brush.h"

struct girl_set;

struct dib;
class mox_pen_engine;

// The players of the record kinds (see macro_player.h). Each keeps the resources that
// consecutive records of its kind share and frees them when it goes.

// A texture picture kept for the records that name the same texture number.
class macro_texture {
public:
    macro_texture() = default;
    ~macro_texture();
    macro_texture(const macro_texture&) = delete;
    macro_texture& operator=(const macro_texture&) = delete;
    // The picture of a drawing texture number (0 or less: none), reloaded when it changed.
    const dib* use(int32_t number);

    int32_t number = -1;
    dib* picture = nullptr;
};

// Kind 1: pen points through the pen engine. A stroke begun by a down record is continued by
// the move records that follow it and ended by its up record.
class mox_macro_penengine : public mox_macro_one {
public:
    explicit mox_macro_penengine(mox_macro_data* owner) : mox_macro_one(owner) {}
    ~mox_macro_penengine() override;
    const char* kind_name() const override { return "engine"; }
    int stroke_start(const macro_record* records, int position, int count) override;
    int execute(HWND window, const macro_record* record) override;

    mox_pen_engine* engine = nullptr;
    macro_texture texture;

protected:
    // Selects the pen and size of the record; 0 when the record cannot be played.
    int prepare(const macro_record* record);
    virtual bool erases() const { return false; }
    int32_t stroke_open = 0;
};

// Kind 2: eraser points; the pen erases, in white, without texture.
class mox_macro_penrub : public mox_macro_penengine {
public:
    explicit mox_macro_penrub(mox_macro_data* owner) : mox_macro_penengine(owner) {}
    const char* kind_name() const override { return "rub"; }

protected:
    bool erases() const override { return true; }
};

// Kind 3: clone-brush points, copying from the current layer onto itself.
class mox_macro_penclone : public mox_macro_one {
public:
    explicit mox_macro_penclone(mox_macro_data* owner);
    ~mox_macro_penclone() override;
    const char* kind_name() const override { return "clone"; }
    int stroke_start(const macro_record* records, int position, int count) override;
    int execute(HWND window, const macro_record* record) override;

    int32_t brush_size = 0;
    clone_brush brush;

private:
    int prepare(const macro_record* record);
    int32_t stroke_open = 0;
};

// Kind 4: a fill at a point.
class mox_macro_fill : public mox_macro_one {
public:
    explicit mox_macro_fill(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "fill"; }
    int execute(HWND window, const macro_record* record) override;

    macro_texture texture;
};

// Kind 5: lines, segments, Bezier paths, ellipses and rounded rectangles drawn with a pen.
class mox_macro_draw : public mox_macro_one {
public:
    explicit mox_macro_draw(mox_macro_data* owner) : mox_macro_one(owner) {}
    ~mox_macro_draw() override;
    const char* kind_name() const override { return "draw"; }
    int execute(HWND window, const macro_record* record) override;

    mox_pen_engine* engine = nullptr;
    int32_t line_width = 0;
    macro_texture texture;

private:
    int prepare(const macro_record* record);
};

// Kind 6: a text written with a font.
class mox_macro_font : public mox_macro_one {
public:
    explicit mox_macro_font(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "font"; }
    int execute(HWND window, const macro_record* record) override;

    macro_texture texture;
};

// Kind 7: a character frame stamped again, from the character set the record names (kept
// loaded while the following records use the same set).
class mox_macro_girl : public mox_macro_one {
public:
    explicit mox_macro_girl(mox_macro_data* owner) : mox_macro_one(owner) {}
    ~mox_macro_girl() override;
    const char* kind_name() const override { return "girl"; }
    int execute(HWND window, const macro_record* record) override;

    int32_t set_number = -1;
    int32_t set_index = -1;
    girl_set* set = nullptr;
};

// Kind 8: the six painting effects.
class mox_macro_effect : public mox_macro_one {
public:
    explicit mox_macro_effect(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "effect"; }
    int execute(HWND window, const macro_record* record) override;
};

// Kinds 10-16: the adjustment tab's operations on the whole current layer.
class mox_macro_adjust : public mox_macro_one {
public:
    explicit mox_macro_adjust(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "adjust"; }
    int execute(HWND window, const macro_record* record) override;
};

class mox_macro_filter : public mox_macro_one {
public:
    explicit mox_macro_filter(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "filter"; }
    int execute(HWND window, const macro_record* record) override;
};

class mox_macro_edge : public mox_macro_one {
public:
    explicit mox_macro_edge(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "edge"; }
    int execute(HWND window, const macro_record* record) override;
};

class mox_macro_gradient : public mox_macro_one {
public:
    explicit mox_macro_gradient(mox_macro_data* owner) : mox_macro_one(owner) {}
    ~mox_macro_gradient() override;
    const char* kind_name() const override { return "gradient"; }
    int execute(HWND window, const macro_record* record) override;
    // A 256 x 1 palette: black, then the range start..end from the foreground to the
    // background colour (gradient 0) or from the top row of a gradient texture.
    void build_palette(const macro_record* record, int start, int end);

    dib* palette = nullptr;
};

class mox_macro_noise : public mox_macro_one {
public:
    explicit mox_macro_noise(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "noise"; }
    int execute(HWND window, const macro_record* record) override;

    macro_texture texture;
};

class mox_macro_shade : public mox_macro_one {
public:
    explicit mox_macro_shade(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "shade"; }
    int execute(HWND window, const macro_record* record) override;
};

class mox_macro_motion : public mox_macro_one {
public:
    explicit mox_macro_motion(mox_macro_data* owner) : mox_macro_one(owner) {}
    const char* kind_name() const override { return "motion"; }
    int execute(HWND window, const macro_record* record) override;
};

// The checks every player applies to the fields of a record read from a file.
namespace macro_check {
// Points beyond this distance from the origin (after the shift) are not played: a stroke
// reaching them would walk millions of dabs off the picture.
constexpr LONG max_coordinate = 65536;
// Lengths of recorded shapes: a shape recorded at zoom 1 fits on a screen.
constexpr LONG max_shape_length = 4096;
constexpr int max_line_width = 1024;
constexpr int max_font_height = 1024;
// The adjustment tab repeats a filter at most this many times.
constexpr int max_repeat = 5;
constexpr int max_event_count = 1024;

bool coordinate_ok(LONG v);
// The value within lo..hi; NaN gives lo.
float clamp_float(float v, float lo, float hi);
int32_t clamp_int(int32_t v, int32_t lo, int32_t hi);
// The header's opacity within 0..1.
float opacity(const macro_record* record);
} // namespace macro_check

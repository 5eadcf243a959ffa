#pragma once
#include "paint/brush/mp_brush.h"
#include "paint/brush/mp_tables.h"
#include "platform/win_types.h"

#include <cstddef>

struct dib;
struct layer_bitmap;
struct rgn;
class mp_surface;

// A brush file held in memory while it is parsed.
class mp_buf {
public:
    mp_buf() = default;
    virtual ~mp_buf();
    mp_buf(const mp_buf&) = delete;
    mp_buf& operator=(const mp_buf&) = delete;

    // Reads a whole file (at most MP_BRUSH_FILE_MAX bytes; a larger one is refused); 0 when it
    // cannot be read.
    int load_file(const char* path);
    // Takes a copy of text in memory.
    int load_text(const char* data, size_t length);
    // The next line without its line end (CR LF, CR or LF), cut into pieces of at most 255
    // characters; 0 at the end of the text.
    int read_line(char* line, size_t size);

    char* text = nullptr; // owned, NUL-terminated
    int position = 0;
    int length = 0;
};

// No brush file or pack entry is larger than this.
constexpr int MP_BRUSH_FILE_MAX = 1 << 20;
// Numbers read from brush files are kept within this magnitude, so that no curve or base value
// turns into an infinity.
constexpr float MP_VALUE_LIMIT = 1e6f;

// One setting of the engine's brush: its row, the base value it last gave the brush and its own
// copy of each input curve.
class mp_engine_setting {
public:
    mp_engine_setting(mp_brush* owner, const mp_setting_info& row);
    virtual ~mp_engine_setting() = default;

    // The row's default base value and no curves, but "opaque_multiply" follows pressure.
    void reset();
    // Sets the base value; the brush sees a change only when it differs from the last one.
    void set_base(float value);
    // Replaces one input curve (count points as x, y pairs, at most 8; 0 clears it).
    void set_points(int input, const float* xy, int count);
    // Reads a value text of a brush file line: the base value, then "|"-separated input parts.
    void parse(const char* value_text);

    mp_brush* brush;
    mp_setting_info info;
    float base;
    float points[MP_INPUT_COUNT][2 * MP_CURVE_POINTS];
    int counts[MP_INPUT_COUNT];
};

// The raster brush engine the pen engine holds for a raster pen.
class mp_engine {
public:
    mp_engine();
    virtual ~mp_engine();
    mp_engine(const mp_engine&) = delete;
    mp_engine& operator=(const mp_engine&) = delete;

    // Creates the brush, its settings and the surface; 1 on success (the engine is ready).
    int init();
    // Loads a brush by name (set$name) from the brush pack beside the folder, or else from the
    // loose file "<folder>\<name>.myb"; 1 when at least one line named a setting.
    int load_brush(const char* name, const char* folder);
    // Parses brush text: every setting back to its default, then the lines in order.
    int load_brush_text(const char* text, size_t length);
    int parse_brush(mp_buf* buffer);

    // The pen's paint for the next steps: colour, opacity (bounds every dab), radius in pixels,
    // texture, paper grain and surface mode. Nothing when not ready.
    void set_paint(COLORREF colour, float opacity, float radius, const dib* texture, const dib* grain, int mode);
    void set_colour(COLORREF colour);
    void set_hsv(float h, float s, float v);
    void set_opaque(float opacity);
    // A radius that is not a positive number keeps the brush's own radius.
    void set_radius(float radius);

    // Starts a stroke at (x, y): the brush state starts over there.
    int begin_stroke(float x, float y, float pressure);
    // Moves the brush, painting into the layer inside the selection; 1 and the changed
    // rectangle when something was painted.
    int stroke_to(layer_bitmap* layer, float x, float y, float pressure, float dtime, const rgn* selection, RECT* dirty);
    // The mark of the stroke begun there standing still at (x, y) (dabs_in_place of the
    // brush); 1 and the changed rectangle when something was painted.
    int dabs_at(layer_bitmap* layer, float x, float y, float pressure, const rgn* selection, RECT* dirty);
    // Whether the points of the following moves are exact positions (a drawn shape's outline)
    // that the brush goes through, or a hand's, which its slow tracking smooths.
    void follow_points_exactly(bool exact);

    int ready = 0;
    mp_brush* brush = nullptr;
    mp_engine_setting* settings[MP_SETTING_COUNT] = {};
    mp_surface* surface = nullptr;
    int stroke_started = 0;

private:
    void release();
};

// The brush pack: "<base>.zzi" (index) and "<base>.zzd" (data), every name and data byte
// masked with MP_PACK_MASK.
constexpr uint16_t MP_PACK_MAGIC = 9985;
constexpr int MP_PACK_ENTRIES = 200;
constexpr int MP_PACK_ENTRY_SIZE = 72;
constexpr int MP_PACK_NAME_SIZE = 64;
constexpr int MP_PACK_INDEX_SIZE = 8 + MP_PACK_ENTRIES * MP_PACK_ENTRY_SIZE; // 14408
constexpr unsigned char MP_PACK_MASK = 0xA7;

// The unmasked file of "<brush name>.myb" (lower-cased) from the pack at base, in a new buffer
// the caller frees with delete[]; null when the pack is missing or bad or holds no such entry,
// or when the entry's length or offset does not fit the data file.
char* mp_pack_find(const char* base, const char* name, int* length);

// Writes a pack of the given files (name with extension, bytes) at base; at most 200 files,
// names of at most 63 characters (stored lower-case). Both files are replaced only when every
// write succeeded. 0 on bad input or a failed write.
struct mp_pack_file {
    const char* name;
    const char* data;
    int length;
};
int mp_pack_write(const char* base, const mp_pack_file* files, int count);

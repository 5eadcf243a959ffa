// The factory of players, the texture they share and the checks of recorded fields.
#include "macro/macro_players.h"

#include "image/dib_core.h"
#include "panels/widgets/mox_enum_tex.h"

#include <cmath>
#include <new>

// Allocation does not throw, so lack of memory comes back as null, which macro_play_current tests
// before seeking. The store is handed to the player as a plain pointer and must outlive it.
mox_macro_one* macro_player_create(int kind, mox_macro_data* store) {
    switch (kind) {
    case MACRO_KIND_ENGINE: return new (std::nothrow) mox_macro_penengine(store);
    case MACRO_KIND_RUB: return new (std::nothrow) mox_macro_penrub(store);
    case MACRO_KIND_CLONE: return new (std::nothrow) mox_macro_penclone(store);
    case MACRO_KIND_FILL: return new (std::nothrow) mox_macro_fill(store);
    case MACRO_KIND_DRAW: return new (std::nothrow) mox_macro_draw(store);
    case MACRO_KIND_FONT: return new (std::nothrow) mox_macro_font(store);
    case MACRO_KIND_GIRL: return new (std::nothrow) mox_macro_girl(store);
    case MACRO_KIND_EFFECT: return new (std::nothrow) mox_macro_effect(store);
    case MACRO_KIND_ADJUST: return new (std::nothrow) mox_macro_adjust(store);
    case MACRO_KIND_FILTER: return new (std::nothrow) mox_macro_filter(store);
    case MACRO_KIND_EDGE: return new (std::nothrow) mox_macro_edge(store);
    case MACRO_KIND_GRADIENT: return new (std::nothrow) mox_macro_gradient(store);
    case MACRO_KIND_NOISE: return new (std::nothrow) mox_macro_noise(store);
    case MACRO_KIND_SHADE: return new (std::nothrow) mox_macro_shade(store);
    case MACRO_KIND_MOTION: return new (std::nothrow) mox_macro_motion(store);
    default: return new (std::nothrow) mox_macro_one(store);
    }
}

macro_texture::~macro_texture() { dib_free(picture); }

// The picture stays owned by this object, and the returned pointer holds only until a call with
// another number. The number is remembered even when loading gives null, so a failed load is not
// repeated for the following records that name it.
const dib* macro_texture::use(int32_t wanted) {
    if (wanted != number) {
        dib_free(picture);
        picture = mox_enum_tex::load_draw_texture(wanted);
        number = wanted;
    }
    return picture;
}

namespace macro_check {

bool coordinate_ok(LONG v) { return v >= -max_coordinate && v <= max_coordinate; }

float clamp_float(float v, float lo, float hi) {
    // Written as a negated comparison because NaN fails every ordering test; v < lo would let it
    // through to the result.
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

int32_t clamp_int(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A recorded 1.5 gives 1, and a negative value or NaN gives 0.
float opacity(const macro_record* record) { return clamp_float(record->f32(macro_at::opacity), 0.0f, 1.0f); }

} // namespace macro_check

// Rows of pixels painted over others: eight pixels a step in AVX2 float lanes, their 24 colour
// bytes in three vectors of eight floats, each pixel's values spread over its three bytes. The
// operations are those of pixel_paint_over in the same order, and IEEE float arithmetic gives
// the same result in a lane as in a scalar register (a byte divided by 255 is the one quotient
// worked out without a division, to the same float). Without AVX2 and FMA, pixel by pixel.
#include "image/pixel_layer_rows.h"

#include "image/pixel_layer.h"
#include "image/regions/rgn_border.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The 32-byte vectors below live only inside the AVX2 loops, where every helper is inlined, so
// GCC's note that passing them changes the ABI without AVX concerns no call that is made.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PAINT_ROWS_HAVE_WIDE 1
#endif

namespace {

// What changed over a row: the first and last pixel (first -1 while none has).
struct row_changes {
    LONG first = -1, last = -1;
    void add(LONG from, LONG to) {
        if (first < 0) first = from;
        last = to;
    }
};

// The pixels from..count - 1, one at a time.
void paint_pixels(const paint_over_rows* rows, BYTE* d, BYTE* da, const BYTE* s, const BYTE* sa, LONG from, LONG count,
                  row_changes* changes) {
    for (LONG i = from; i < count; i++) {
        const float o = (sa ? opacity_of(sa[i]) : 1.0f) * rows->opacity;
        if (o <= 0.0f && !rows->paint_all) continue;
        BYTE* p = d + 3 * i;
        BYTE* a = da ? da + i : nullptr;
        const BYTE before[4] = {p[0], p[1], p[2], BYTE(a ? *a : 0)};
        pixel_paint_over(p, a, s[3 * i + 2], s[3 * i + 1], s[3 * i], o, nullptr);
        if (!changes || (before[0] == p[0] && before[1] == p[1] && before[2] == p[2] && (!a || before[3] == *a)))
            continue;
        changes->add(i, i);
    }
}

#ifdef PAINT_ROWS_HAVE_WIDE

// The first and last pixel of a step whose colour bytes (three words) and alpha bytes (one word)
// differ by the bits given.
LONG first_of_step(const uint64_t* bits) {
    BYTE x[32];
    std::memcpy(x, bits, 32);
    for (LONG i = 0; i < 8; i++)
        if (x[3 * i] | x[3 * i + 1] | x[3 * i + 2] | x[24 + i]) return i;
    return 0;
}

LONG last_of_step(const uint64_t* bits) {
    BYTE x[32];
    std::memcpy(x, bits, 32);
    for (LONG i = 7; i > 0; i--)
        if (x[3 * i] | x[3 * i + 1] | x[3 * i + 2] | x[24 + i]) return i;
    return 0;
}

// Whole numbers 0..255 divided by 255, without a division: the product with the reciprocal,
// corrected once by its remainder. For each of the 256 values this is the quotient rounded
// exactly as the division rounds it (the row tests paint with every alpha byte).
__attribute__((target("avx2,fma"), always_inline)) inline __m256 over_255(__m256 x) {
    const __m256 reciprocal = _mm256_set1_ps(1.0f / 255.0f), full = _mm256_set1_ps(255.0f);
    const __m256 q = _mm256_mul_ps(x, reciprocal);
    return _mm256_fmadd_ps(_mm256_fnmadd_ps(q, full, x), reciprocal, q);
}

// pixel_alpha_over in eight lanes, on the alpha bytes before and after as floats and the
// opacities o: where a pixel was opaque, or is painted at full opacity, it is opaque.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 alpha_over_lanes(__m256 before, __m256 o,
                                                                                  __m256 after) {
    const __m256 full = _mm256_set1_ps(255.0f);
    const __m256 opaque = _mm256_or_ps(_mm256_cmp_ps(before, full, _CMP_EQ_OQ),
                                       _mm256_cmp_ps(o, _mm256_set1_ps(1.0f), _CMP_GE_OQ));
    return _mm256_blendv_ps(after, full, opaque);
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256 floats_of(const BYTE* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// Three vectors of eight values (0..255 after truncation) stored as 24 bytes.
__attribute__((target("avx2,fma"), always_inline)) inline void store_24(BYTE* out, __m256 v0, __m256 v1, __m256 v2) {
    const __m256i words01 = _mm256_packus_epi32(_mm256_cvttps_epi32(v0), _mm256_cvttps_epi32(v1));
    const __m256i i2 = _mm256_cvttps_epi32(v2);
    const __m256i words2 = _mm256_packus_epi32(i2, i2);
    // Per 16-byte half: four bytes of v0, of v1, of v2 twice; put the halves' groups in order.
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words01, words2),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
}

__attribute__((target("avx2,fma"), always_inline)) inline void store_8(BYTE* out, __m256 v) {
    const __m256i i = _mm256_cvttps_epi32(v);
    const __m256i words = _mm256_packus_epi32(i, i);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

// The source colours of a step of eight pixels: 24 bytes from memory, or one colour whose bytes
// repeat every three, held as three vectors of eight floats (bytes 0-7, 8-15, 16-23).
struct row_source {
    const BYTE* bytes;
    __m256 colour[3];
};

__attribute__((target("avx2,fma"), always_inline)) inline row_source one_colour(BYTE r, BYTE g, BYTE b) {
    BYTE pattern[24];
    for (int i = 0; i < 8; i++) pattern[3 * i] = b, pattern[3 * i + 1] = g, pattern[3 * i + 2] = r;
    return row_source{nullptr, {floats_of(pattern), floats_of(pattern + 8), floats_of(pattern + 16)}};
}

// Bytes k..k + 7 of the step's source as floats.
template <bool OneColour>
__attribute__((target("avx2,fma"), always_inline)) inline __m256 source_floats(const row_source& s, const BYTE* sp,
                                                                               int k) {
    if (OneColour) return s.colour[k];
    return floats_of(sp + 8 * k);
}

// One vector of colour bytes over an opaque destination: o (s - d) + d, the difference exact in
// floats (as it is in integers).
template <bool OneColour>
__attribute__((target("avx2,fma"), always_inline)) inline __m256 blend(const BYTE* dc, const row_source& s,
                                                                       const BYTE* sp, int k, __m256 o) {
    const __m256 dv = floats_of(dc);
    return _mm256_add_ps(_mm256_mul_ps(o, _mm256_sub_ps(source_floats<OneColour>(s, sp, k), dv)), dv);
}

// One vector of colour bytes over a destination with alpha: (1 - o) (d ka) + kn s where the
// pixel changes, else d; the pixel values spread over the bytes.
template <bool OneColour>
__attribute__((target("avx2,fma"), always_inline)) inline __m256
over_alpha(const BYTE* dc, const row_source& s, const BYTE* sp, int k, __m256i spread, __m256 keep, __m256 ka,
           __m256 kn, __m256 changes) {
    const __m256 dv = floats_of(dc), sv = source_floats<OneColour>(s, sp, k);
    const __m256 value = _mm256_add_ps(_mm256_mul_ps(_mm256_permutevar8x32_ps(keep, spread),
                                                     _mm256_mul_ps(dv, _mm256_permutevar8x32_ps(ka, spread))),
                                       _mm256_mul_ps(_mm256_permutevar8x32_ps(kn, spread), sv));
    return _mm256_blendv_ps(dv, value, _mm256_permutevar8x32_ps(changes, spread));
}

// One step of eight pixels of the source (sp, or the one colour) over d at opacities o (within
// 0..1); with an alpha plane, only the pixels whose lanes of `paints` are set change.
// Each pixel's value spread over its three bytes; with Uniform every lane holds the same value,
// which then needs no spreading.
template <bool Uniform>
__attribute__((target("avx2,fma"), always_inline)) inline __m256 spread_of(__m256 v, __m256i lanes) {
    return Uniform ? v : _mm256_permutevar8x32_ps(v, lanes);
}

template <bool DestAlpha, bool OneColour = false, bool Uniform = false>
__attribute__((target("avx2,fma"), always_inline)) inline void paint_step(BYTE* dp, BYTE* dap, const row_source& s,
                                                                          const BYTE* sp, __m256 o, __m256i paints) {
    const __m256i spread0 = _mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2);
    const __m256i spread1 = _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5);
    const __m256i spread2 = _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), full = _mm256_set1_ps(255.0f);
    if (!DestAlpha) {
        // o (s - d) + d: an opacity of 0 gives d back exactly, so nothing needs masking, and
        // the value lies between d and s, so nothing needs clamping.
        store_24(dp, blend<OneColour>(dp, s, sp, 0, spread_of<Uniform>(o, spread0)),
                 blend<OneColour>(dp + 8, s, sp, 1, spread_of<Uniform>(o, spread1)),
                 blend<OneColour>(dp + 16, s, sp, 2, spread_of<Uniform>(o, spread2)));
    } else {
        const __m256i alpha_index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dap)));
        // The alpha byte as an opacity: byte / 255, as opacity_of gives it.
        const __m256 old_alpha = _mm256_cvtepi32_ps(alpha_index);
        const __m256 a = over_255(old_alpha);
        const __m256 merged = _mm256_sub_ps(_mm256_add_ps(a, o), _mm256_mul_ps(a, o));
        const __m256 changes_mask = _mm256_and_ps(_mm256_castsi256_ps(paints), _mm256_cmp_ps(merged, zero, _CMP_GT_OQ));
        const __m256 ka = _mm256_div_ps(a, merged), kn = _mm256_div_ps(o, merged), keep = _mm256_sub_ps(one, o);
        const __m256 v0 = over_alpha<OneColour>(dp, s, sp, 0, spread0, keep, ka, kn, changes_mask),
                     v1 = over_alpha<OneColour>(dp + 8, s, sp, 1, spread1, keep, ka, kn, changes_mask),
                     v2 = over_alpha<OneColour>(dp + 16, s, sp, 2, spread2, keep, ka, kn, changes_mask);
        store_24(dp, v0, v1, v2);
        // The alpha: trunc(merged x 255), at most 255 (the packing saturates); opaque stays opaque.
        const __m256 new_alpha = alpha_over_lanes(old_alpha, o, _mm256_min_ps(_mm256_mul_ps(merged, full), full));
        store_8(dap, _mm256_blendv_ps(old_alpha, new_alpha, changes_mask));
    }
}

// The whole steps of eight pixels; returns the pixels done.
template <bool DestAlpha, bool Track>
__attribute__((target("avx2,fma"), always_inline)) inline LONG paint_steps(const paint_over_rows* rows, BYTE* d,
                                                                           BYTE* da, const BYTE* s, const BYTE* sa,
                                                                           LONG count, row_changes* changes) {
    // Source alpha 0 paints nothing unless the opacity makes 0 x opacity NaN (then it paints at
    // 0); full source alpha at full opacity takes the source colour unchanged.
    const bool zero_skips = rows->paints[0] == 0;
    const bool full_copies = rows->of_alpha[255] == 1.0f;
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256i paint_all = _mm256_set1_epi32(rows->paint_all ? -1 : 0);
    LONG last_step = -1;
    uint64_t last_bits[4] = {0, 0, 0, 0};
    LONG i = 0;
    for (; i + 8 <= count; i += 8) {
        BYTE* dp = d + 3 * i;
        const BYTE* sp = s + 3 * i;
        BYTE* dap = DestAlpha ? da + i : nullptr;
        uint64_t before[4] = {0, 0, 0, 0};
        if (Track) {
            std::memcpy(before, dp, 24);
            if (DestAlpha) std::memcpy(&before[3], dap, 8);
        }
        __m256 o;
        __m256i paints = _mm256_set1_epi32(rows->paints[255]);
        bool copies = full_copies;
        if (sa) {
            const __m128i alpha = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sa + i));
            const uint64_t word = uint64_t(_mm_cvtsi128_si64(alpha));
            if (zero_skips && word == 0) continue;
            copies = copies && word == ~uint64_t(0);
            // (alpha / 255) x opacity, within 0..1 (NaN gives 0, and paints).
            const __m256 raw = _mm256_mul_ps(over_255(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(alpha))),
                                             _mm256_set1_ps(rows->opacity));
            o = _mm256_min_ps(_mm256_max_ps(raw, zero), one);
            if (DestAlpha)
                paints = _mm256_or_si256(_mm256_castps_si256(_mm256_cmp_ps(raw, zero, _CMP_NLE_UQ)), paint_all);
        } else {
            o = _mm256_set1_ps(rows->of_alpha[255]);
        }
        if (!DestAlpha && copies)
            std::memcpy(dp, sp, 24);
        else
            paint_step<DestAlpha>(dp, dap, row_source{}, sp, o, paints);
        if (Track) {
            uint64_t bits[4] = {0, 0, 0, 0};
            std::memcpy(bits, dp, 24);
            if (DestAlpha) std::memcpy(&bits[3], dap, 8);
            for (int w = 0; w < 4; w++) bits[w] ^= before[w];
            if ((bits[0] | bits[1] | bits[2] | bits[3]) == 0) continue;
            if (changes->first < 0) changes->first = i + first_of_step(bits);
            last_step = i;
            std::memcpy(last_bits, bits, sizeof bits);
        }
    }
    if (Track && last_step >= 0) changes->last = last_step + last_of_step(last_bits);
    return i;
}

template <bool Track>
__attribute__((target("avx2,fma"))) LONG paint_steps_wide(const paint_over_rows* rows, BYTE* d, BYTE* da, const BYTE* s,
                                                          const BYTE* sa, LONG count, row_changes* changes) {
    return da ? paint_steps<true, Track>(rows, d, da, s, sa, count, changes)
              : paint_steps<false, Track>(rows, d, da, s, sa, count, changes);
}

// All bits set in the last `left` lanes of eight, none in the others.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 tail_lanes(LONG left) {
    return _mm256_castsi256_ps(
        _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int(7 - left))));
}

// Pixels in steps of eight at their own opacities, from s or in one colour; returns the pixels
// done (all of them). Steps where no pixel paints are skipped.
template <bool DestAlpha, bool OneColour>
__attribute__((target("avx2,fma"), always_inline)) inline LONG
paint_steps_at(BYTE* d, BYTE* da, const row_source& source, const BYTE* s, const float* o, LONG count) {
    const __m256 zero = _mm256_setzero_ps();
    LONG i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 ov = _mm256_loadu_ps(o + i);
        const __m256 paints = _mm256_cmp_ps(ov, zero, _CMP_GT_OQ);
        if (_mm256_movemask_ps(paints) == 0) continue;
        paint_step<DestAlpha, OneColour>(d + 3 * i, DestAlpha ? da + i : nullptr, source,
                                         OneColour ? nullptr : s + 3 * i, ov, _mm256_castps_si256(paints));
    }
    const LONG left = count - i;
    if (left > 0 && count >= 8) {
        // The last few pixels as the last eight of the row, those painted already at opacity 0
        // (which leaves them as they are).
        const LONG base = count - 8;
        const __m256 ov = _mm256_and_ps(_mm256_loadu_ps(o + base), tail_lanes(left));
        paint_step<DestAlpha, OneColour>(d + 3 * base, DestAlpha ? da + base : nullptr, source,
                                         OneColour ? nullptr : s + 3 * base, ov,
                                         _mm256_castps_si256(_mm256_cmp_ps(ov, zero, _CMP_GT_OQ)));
        i = count;
    } else if (left > 0) {
        // A row shorter than a step, on copies, the missing pixels at opacity 0.
        BYTE dc[24] = {}, sc[24] = {}, ac[8] = {};
        float oc[8] = {};
        std::memcpy(dc, d + 3 * i, size_t(3 * left));
        if (!OneColour) std::memcpy(sc, s + 3 * i, size_t(3 * left));
        std::memcpy(oc, o + i, sizeof(float) * size_t(left));
        if (DestAlpha) std::memcpy(ac, da + i, size_t(left));
        const __m256 ov = _mm256_loadu_ps(oc);
        paint_step<DestAlpha, OneColour>(dc, ac, source, sc, ov,
                                         _mm256_castps_si256(_mm256_cmp_ps(ov, zero, _CMP_GT_OQ)));
        std::memcpy(d + 3 * i, dc, size_t(3 * left));
        if (DestAlpha) std::memcpy(da + i, ac, size_t(left));
        i = count;
    }
    return i;
}

__attribute__((target("avx2,fma"))) LONG paint_steps_at_wide(BYTE* d, BYTE* da, const BYTE* s, const float* o,
                                                             LONG count) {
    const row_source none{};
    return da ? paint_steps_at<true, false>(d, da, none, s, o, count)
              : paint_steps_at<false, false>(d, da, none, s, o, count);
}

__attribute__((target("avx2,fma"))) LONG paint_colour_steps_at_wide(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b,
                                                                    const float* o, LONG count) {
    const row_source colour = one_colour(r, g, b);
    return da ? paint_steps_at<true, true>(d, da, colour, nullptr, o, count)
              : paint_steps_at<false, true>(d, da, colour, nullptr, o, count);
}

// 32 pixels of one colour (its bytes as floats, a vector for every 8 of the 24 bytes in which
// it repeats) at one opacity over an opaque row: o (s - d) + d as paint_step works it out, the
// 96 bytes packed and stored in three vectors.
__attribute__((target("avx2,fma"), always_inline)) inline void paint_uniform_opaque_32(BYTE* dp, const __m256* colour,
                                                                                       __m256 o) {
    __m256i words[6];
    for (int k = 0; k < 6; k++) {
        const __m256 dv0 = floats_of(dp + 16 * k), dv1 = floats_of(dp + 16 * k + 8);
        const __m256 v0 = _mm256_add_ps(_mm256_mul_ps(o, _mm256_sub_ps(colour[(2 * k) % 3], dv0)), dv0);
        const __m256 v1 = _mm256_add_ps(_mm256_mul_ps(o, _mm256_sub_ps(colour[(2 * k + 1) % 3], dv1)), dv1);
        words[k] = _mm256_packus_epi32(_mm256_cvttps_epi32(v0), _mm256_cvttps_epi32(v1));
    }
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int k = 0; k < 3; k++)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 32 * k),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words[2 * k], words[2 * k + 1]), order));
}

// Pixels in steps of eight in one colour at one opacity (above 0, at most 1); returns the pixels
// done (all of them).
template <bool DestAlpha>
__attribute__((target("avx2,fma"), always_inline)) inline LONG
paint_uniform_steps(BYTE* d, BYTE* da, const row_source& colour, float opacity, LONG count) {
    const __m256 o = _mm256_set1_ps(opacity);
    const __m256i paints = _mm256_set1_epi32(-1);
    LONG i = 0;
    if (!DestAlpha)
        for (; i + 32 <= count; i += 32) paint_uniform_opaque_32(d + 3 * i, colour.colour, o);
    for (; i + 8 <= count; i += 8)
        paint_step<DestAlpha, true, true>(d + 3 * i, DestAlpha ? da + i : nullptr, colour, nullptr, o, paints);
    const LONG left = count - i;
    if (left > 0 && count >= 8) {
        // The last few pixels as the last eight of the row, those painted already at opacity 0.
        const LONG base = count - 8;
        const __m256 lanes = tail_lanes(left);
        paint_step<DestAlpha, true>(d + 3 * base, DestAlpha ? da + base : nullptr, colour, nullptr,
                                    _mm256_and_ps(o, lanes), _mm256_castps_si256(lanes));
        i = count;
    } else if (left > 0) {
        // A row shorter than a step, on copies; the missing pixels are thrown away.
        BYTE dc[24] = {}, ac[8] = {};
        std::memcpy(dc, d + 3 * i, size_t(3 * left));
        if (DestAlpha) std::memcpy(ac, da + i, size_t(left));
        paint_step<DestAlpha, true, true>(dc, ac, colour, nullptr, o, paints);
        std::memcpy(d + 3 * i, dc, size_t(3 * left));
        if (DestAlpha) std::memcpy(da + i, ac, size_t(left));
        i = count;
    }
    return i;
}

__attribute__((target("avx2,fma"))) LONG paint_uniform_steps_wide(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b,
                                                                  float opacity, LONG count) {
    const row_source colour = one_colour(r, g, b);
    return da ? paint_uniform_steps<true>(d, da, colour, opacity, count)
              : paint_uniform_steps<false>(d, da, colour, opacity, count);
}

// A row in three parts: first_n pixels at their own opacities, middle_n at one, last_n at their
// own; first_n and middle_n are whole steps.
template <bool DestAlpha>
__attribute__((target("avx2,fma"), always_inline)) inline void
paint_parts(BYTE* d, BYTE* da, const row_source& colour, const float* first_o, LONG first_n, float middle,
            LONG middle_n, const float* last_o, LONG last_n) {
    paint_steps_at<DestAlpha, true>(d, da, colour, nullptr, first_o, first_n);
    LONG done = first_n;
    if (middle > 0.0f)
        paint_uniform_steps<DestAlpha>(d + 3 * done, DestAlpha ? da + done : nullptr, colour, middle, middle_n);
    done += middle_n;
    const LONG whole = last_n / 8 * 8, left = last_n - whole;
    paint_steps_at<DestAlpha, true>(d + 3 * done, DestAlpha ? da + done : nullptr, colour, nullptr, last_o, whole);
    done += whole;
    if (left == 0) return;
    if (done + left < 8) {
        paint_steps_at<DestAlpha, true>(d + 3 * done, DestAlpha ? da + done : nullptr, colour, nullptr, last_o + whole,
                                        left);
        return;
    }
    // The last few pixels as the last eight of the row, those painted already at opacity 0.
    alignas(32) float window[8] = {};
    for (LONG j = 0; j < left; j++) window[8 - left + j] = last_o[whole + j];
    const LONG base = done + left - 8;
    const __m256 ov = _mm256_load_ps(window);
    paint_step<DestAlpha, true>(d + 3 * base, DestAlpha ? da + base : nullptr, colour, nullptr, ov,
                                _mm256_castps_si256(_mm256_cmp_ps(ov, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

__attribute__((target("avx2,fma"))) void paint_parts_wide(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b,
                                                          const float* first_o, LONG first_n, float middle,
                                                          LONG middle_n, const float* last_o, LONG last_n) {
    const row_source colour = one_colour(r, g, b);
    if (da)
        paint_parts<true>(d, da, colour, first_o, first_n, middle, middle_n, last_o, last_n);
    else
        paint_parts<false>(d, da, colour, first_o, first_n, middle, middle_n, last_o, last_n);
}

// ---- several sources over the same pixels --------------------------------------------------

// Eight destination pixels held as floats while every source passes over them: the colour
// bytes in three vectors (spread as in memory), the alpha bytes in one. Each value is a whole
// number 0..255 between the sources, as the bytes would hold it.
struct held_pixels {
    __m256 c[3];
    __m256 a;
    bool opaque; // every held alpha byte is 255
};

__attribute__((target("avx2,fma"), always_inline)) inline __m256 spread_lanes(__m256 v, int k) {
    const __m256i spread[3] = {_mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2), _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5),
                               _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7)};
    return _mm256_permutevar8x32_ps(v, spread[k]);
}

__attribute__((target("avx2,fma"), always_inline)) inline __m256 truncated(__m256 v) {
    return _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// One source's eight pixels (sp, alpha bytes sap or null) over the held pixels, in the lanes
// `inside` has set: what paint_step does to the bytes, on the held values.
template <bool DestAlpha>
__attribute__((target("avx2,fma"), always_inline)) inline void
paint_held(const paint_over_rows* rows, held_pixels* h, const BYTE* sp, const BYTE* sap, __m256 inside, bool whole) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), full = _mm256_set1_ps(255.0f);
    __m256 o;
    __m256 paints = _mm256_castsi256_ps(_mm256_set1_epi32(rows->paints[255]));
    bool copies = whole && rows->of_alpha[255] == 1.0f;
    if (sap) {
        const __m128i alpha = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sap));
        const uint64_t word = uint64_t(_mm_cvtsi128_si64(alpha));
        // Source alpha 0 paints nothing unless the opacity makes 0 x opacity NaN.
        if (rows->paints[0] == 0 && word == 0) return;
        copies = copies && word == ~uint64_t(0);
        // (alpha / 255) x opacity, within 0..1 (NaN gives 0, and paints).
        const __m256 raw = _mm256_mul_ps(over_255(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(alpha))),
                                         _mm256_set1_ps(rows->opacity));
        o = _mm256_min_ps(_mm256_max_ps(raw, zero), one);
        paints = _mm256_or_ps(_mm256_cmp_ps(raw, zero, _CMP_NLE_UQ),
                              _mm256_castsi256_ps(_mm256_set1_epi32(rows->paint_all ? -1 : 0)));
    } else {
        o = _mm256_set1_ps(rows->of_alpha[255]);
    }
    if (!DestAlpha) {
        if (copies) {
            for (int k = 0; k < 3; k++) h->c[k] = floats_of(sp + 8 * k);
            return;
        }
        // o (s - d) + d, which lies between d and s; opacity 0 (and the lanes outside) give d.
        o = _mm256_and_ps(o, inside);
        for (int k = 0; k < 3; k++) {
            const __m256 difference = _mm256_sub_ps(floats_of(sp + 8 * k), h->c[k]);
            h->c[k] = truncated(_mm256_add_ps(_mm256_mul_ps(spread_lanes(o, k), difference), h->c[k]));
        }
        return;
    }
    o = _mm256_and_ps(o, inside);
    paints = _mm256_and_ps(paints, inside);
    if (h->opaque) {
        // Over alpha 1: merged = (1 + o) - o, which is 1 for most opacities; then ka = 1,
        // kn = o, the alpha stays 255 and the colour is (1 - o) d + o s. Lanes that do not
        // paint have o = 0 and keep d.
        const __m256 merged = _mm256_sub_ps(_mm256_add_ps(one, o), o);
        if (_mm256_movemask_ps(_mm256_cmp_ps(merged, one, _CMP_NEQ_UQ)) == 0) {
            const __m256 keep = _mm256_sub_ps(one, o);
            for (int k = 0; k < 3; k++) {
                const __m256 value = _mm256_add_ps(_mm256_mul_ps(spread_lanes(keep, k), h->c[k]),
                                                   _mm256_mul_ps(spread_lanes(o, k), floats_of(sp + 8 * k)));
                h->c[k] = truncated(_mm256_min_ps(value, full));
            }
            return;
        }
    }
    // (1 - o) (d ka) + kn s where the pixel changes, else d; the alpha trunc(merged x 255).
    const __m256 a = over_255(h->a);
    const __m256 merged = _mm256_sub_ps(_mm256_add_ps(a, o), _mm256_mul_ps(a, o));
    const __m256 changes = _mm256_and_ps(paints, _mm256_cmp_ps(merged, zero, _CMP_GT_OQ));
    const __m256 ka = _mm256_div_ps(a, merged), kn = _mm256_div_ps(o, merged), keep = _mm256_sub_ps(one, o);
    // Where the pixel changes every factor is at least 0 and finite, so channel() only needs to
    // keep the value within 255 before truncating it.
    const bool all_change = _mm256_movemask_ps(changes) == 0xff;
    for (int k = 0; k < 3; k++) {
        const __m256 value = _mm256_add_ps(_mm256_mul_ps(spread_lanes(keep, k),
                                                         _mm256_mul_ps(h->c[k], spread_lanes(ka, k))),
                                           _mm256_mul_ps(spread_lanes(kn, k), floats_of(sp + 8 * k)));
        const __m256 byte = truncated(_mm256_min_ps(value, full));
        h->c[k] = all_change ? byte : _mm256_blendv_ps(h->c[k], byte, spread_lanes(changes, k));
    }
    const __m256 alpha = alpha_over_lanes(h->a, o, truncated(_mm256_min_ps(_mm256_mul_ps(merged, full), full)));
    h->a = all_change ? alpha : _mm256_blendv_ps(h->a, alpha, changes);
}

// The sources over count pixels of d a chunk at a time: the chunk's bytes as floats, every
// source over each step of the chunk in turn (the steps of one source are independent, so they
// overlap in the processor), then the bytes stored back. With changes, the first and last pixel
// whose bytes differ from before.
template <bool DestAlpha>
__attribute__((target("avx2,fma"), always_inline)) inline void
paint_layers_steps(BYTE* d, BYTE* da, const paint_over_layer* layers, int n, LONG count, row_changes* changes) {
    constexpr LONG chunk = 256;
    alignas(32) float colour[3 * chunk], alpha[chunk];
    alignas(32) BYTE bytes[3 * chunk + 24], alpha_bytes[chunk + 8];
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1)), full = _mm256_set1_ps(255.0f);
    for (LONG start = 0; start < count; start += chunk) {
        const LONG size = std::min(chunk, count - start), steps = (size + 7) / 8;
        BYTE* dp = d + 3 * start;
        BYTE* ap = DestAlpha ? da + start : nullptr;
        std::memcpy(bytes, dp, size_t(3 * size));
        std::memset(bytes + 3 * size, 0, size_t(3 * (8 * steps - size)));
        if (DestAlpha) {
            std::memcpy(alpha_bytes, ap, size_t(size));
            std::memset(alpha_bytes + size, 0, size_t(8 * steps - size));
        }
        for (LONG j = 0; j < 3 * 8 * steps; j += 8) _mm256_store_ps(colour + j, floats_of(bytes + j));
        if (DestAlpha)
            for (LONG j = 0; j < 8 * steps; j += 8) _mm256_store_ps(alpha + j, floats_of(alpha_bytes + j));
        for (int l = 0; l < n; l++) {
            const paint_over_layer& layer = layers[l];
            const LONG first = std::max(layer.from, start), end = std::min(layer.to, start + size);
            if (first >= end) continue;
            // The source's pixels of the next chunk are fetched while this one is painted: the
            // processor's own fetching ahead loses track of so many rows read side by side.
            for (LONG x = end; x < std::min(layer.to, end + chunk); x += 64) {
                const BYTE* next = layer.s + 3 * (x - layer.from);
                __builtin_prefetch(next);
                __builtin_prefetch(next + 64);
                __builtin_prefetch(next + 128);
                if (layer.sa) __builtin_prefetch(layer.sa + (x - layer.from));
            }
            for (LONG i = (first - start) / 8 * 8; start + i < end; i += 8) {
                held_pixels h;
                for (int k = 0; k < 3; k++) h.c[k] = _mm256_load_ps(colour + 3 * i + 8 * k);
                if (DestAlpha) {
                    h.a = _mm256_load_ps(alpha + i);
                    h.opaque = _mm256_movemask_ps(_mm256_cmp_ps(h.a, full, _CMP_NEQ_UQ)) == 0;
                }
                const LONG x = start + i, from = std::max(first, x), to = std::min(end, x + 8);
                if (from == x && to == x + 8) {
                    const LONG at = x - layer.from;
                    paint_held<DestAlpha>(layer.rows, &h, layer.s + 3 * at, layer.sa ? layer.sa + at : nullptr, all,
                                          true);
                } else {
                    // Part of the step: the source's pixels on copies, the lanes outside left alone.
                    BYTE sc[24] = {}, sac[8] = {};
                    std::memcpy(sc + 3 * (from - x), layer.s + 3 * (from - layer.from), size_t(3 * (to - from)));
                    if (layer.sa) std::memcpy(sac + (from - x), layer.sa + (from - layer.from), size_t(to - from));
                    const __m256i index = _mm256_add_epi32(lane, _mm256_set1_epi32(x));
                    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(index, _mm256_set1_epi32(from - 1)),
                                                            _mm256_cmpgt_epi32(_mm256_set1_epi32(to), index));
                    paint_held<DestAlpha>(layer.rows, &h, sc, layer.sa ? sac : nullptr, _mm256_castsi256_ps(inside),
                                          false);
                }
                for (int k = 0; k < 3; k++) _mm256_store_ps(colour + 3 * i + 8 * k, h.c[k]);
                if (DestAlpha) _mm256_store_ps(alpha + i, h.a);
            }
        }
        for (LONG j = 0; j < 8 * steps; j += 8)
            store_24(bytes + 3 * j, _mm256_load_ps(colour + 3 * j), _mm256_load_ps(colour + 3 * j + 8),
                     _mm256_load_ps(colour + 3 * j + 16));
        if (DestAlpha)
            for (LONG j = 0; j < 8 * steps; j += 8) store_8(alpha_bytes + j, _mm256_load_ps(alpha + j));
        if (changes) {
            for (LONG j = 0; j < size; j++)
                if (std::memcmp(bytes + 3 * j, dp + 3 * j, 3) != 0 || (DestAlpha && alpha_bytes[j] != ap[j])) {
                    changes->add(start + j, start + j);
                    break;
                }
            for (LONG j = size - 1; j >= 0; j--)
                if (std::memcmp(bytes + 3 * j, dp + 3 * j, 3) != 0 || (DestAlpha && alpha_bytes[j] != ap[j])) {
                    changes->add(start + j, start + j);
                    break;
                }
        }
        std::memcpy(dp, bytes, size_t(3 * size));
        if (DestAlpha) std::memcpy(ap, alpha_bytes, size_t(size));
    }
}

__attribute__((target("avx2,fma"))) void paint_layers_wide(BYTE* d, BYTE* da, const paint_over_layer* layers, int n,
                                                           LONG count, row_changes* changes) {
    if (da)
        paint_layers_steps<true>(d, da, layers, n, count, changes);
    else
        paint_layers_steps<false>(d, da, layers, n, count, changes);
}

bool has_wide() {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

#endif

} // namespace

void paint_over_rows_prepare(paint_over_rows* out, float opacity, paint_row_loops loops, bool paint_all) {
    if (!out) return;
    out->opacity = opacity;
    out->loops = loops;
    out->paint_all = paint_all;
    for (int i = 0; i < 256; i++) {
        const float raw = opacity_of(BYTE(i)) * opacity;
        out->paints[i] = raw <= 0.0f && !paint_all ? 0 : -1;
        out->of_alpha[i] = opacity_within_range(raw);
        out->alpha_value[i] = opacity_of(BYTE(i));
    }
}

LONG pixel_paint_over_row(const paint_over_rows* rows, BYTE* d, BYTE* da, const BYTE* s, const BYTE* sa, LONG count,
                          LONG* last) {
    if (!rows || !d || !s || count <= 0) return -1;
    row_changes changes;
    row_changes* tracked = last ? &changes : nullptr;
    LONG done = 0;
#ifdef PAINT_ROWS_HAVE_WIDE
    if (rows->loops == paint_row_loops::best && has_wide())
        done = tracked ? paint_steps_wide<true>(rows, d, da, s, sa, count, tracked)
                       : paint_steps_wide<false>(rows, d, da, s, sa, count, nullptr);
#endif
    // The pixels after the last whole step (every pixel without the wide loops).
    row_changes tail;
    paint_pixels(rows, d, da, s, sa, done, count, tracked ? &tail : nullptr);
    if (!tracked) return -1;
    if (tail.first >= 0) changes.add(changes.first >= 0 ? changes.first : tail.first, tail.last);
    if (changes.first >= 0) *last = changes.last;
    return changes.first;
}

void pixel_paint_over_row_at(BYTE* d, BYTE* da, const BYTE* s, const float* o, LONG count, paint_row_loops loops) {
    if (!d || !s || !o || count <= 0) return;
    LONG done = 0;
#ifdef PAINT_ROWS_HAVE_WIDE
    if (loops == paint_row_loops::best && has_wide()) done = paint_steps_at_wide(d, da, s, o, count);
#else
    (void)loops;
#endif
    for (LONG i = done; i < count; i++)
        if (o[i] > 0.0f)
            pixel_paint_over(d + 3 * i, da ? da + i : nullptr, s[3 * i + 2], s[3 * i + 1], s[3 * i], o[i], nullptr);
}

LONG pixel_paint_over_layers(BYTE* d, BYTE* da, const paint_over_layer* layers, int n, LONG count, LONG* last,
                             paint_row_loops loops) {
    if (!d || !layers || n <= 0 || count <= 0) return -1;
    row_changes changes;
    row_changes* tracked = last ? &changes : nullptr;
#ifdef PAINT_ROWS_HAVE_WIDE
    if (loops == paint_row_loops::best && has_wide()) {
        paint_layers_wide(d, da, layers, n, count, tracked);
        if (tracked && changes.first >= 0) *last = changes.last;
        return tracked ? changes.first : -1;
    }
#else
    (void)loops;
#endif
    // Source after source over chunks of the row, each chunk beside a copy of it as it was.
    constexpr LONG chunk = 256;
    BYTE before[3 * chunk], before_alpha[chunk];
    for (LONG start = 0; start < count; start += chunk) {
        const LONG end = std::min(count, start + chunk);
        if (tracked) {
            std::memcpy(before, d + 3 * start, size_t(3 * (end - start)));
            if (da) std::memcpy(before_alpha, da + start, size_t(end - start));
        }
        for (int l = 0; l < n; l++) {
            const paint_over_layer& layer = layers[l];
            const LONG from = std::max(layer.from, start), to = std::min(layer.to, end);
            if (from >= to) continue;
            const LONG at = from - layer.from;
            paint_pixels(layer.rows, d + 3 * from, da ? da + from : nullptr, layer.s + 3 * at,
                         layer.sa ? layer.sa + at : nullptr, 0, to - from, nullptr);
        }
        if (!tracked) continue;
        for (LONG i = start; i < end; i++) {
            const BYTE* p = d + 3 * i;
            const BYTE* b = before + 3 * (i - start);
            if (p[0] != b[0] || p[1] != b[1] || p[2] != b[2] || (da && da[i] != before_alpha[i - start]))
                changes.add(i, i);
        }
    }
    if (tracked && changes.first >= 0) *last = changes.last;
    return tracked ? changes.first : -1;
}

void pixel_paint_colour_over_row_at(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b, const float* o, LONG count,
                                    paint_row_loops loops) {
    if (!d || !o || count <= 0) return;
    LONG done = 0;
#ifdef PAINT_ROWS_HAVE_WIDE
    if (loops == paint_row_loops::best && has_wide()) done = paint_colour_steps_at_wide(d, da, r, g, b, o, count);
#else
    (void)loops;
#endif
    for (LONG i = done; i < count; i++)
        if (o[i] > 0.0f) pixel_paint_over(d + 3 * i, da ? da + i : nullptr, r, g, b, o[i], nullptr);
}

void pixel_paint_colour_over_row(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b, float opacity, LONG count,
                                 paint_row_loops loops) {
    if (!d || count <= 0 || !(opacity > 0.0f)) return;
    opacity = opacity < 1.0f ? opacity : 1.0f;
    LONG done = 0;
#ifdef PAINT_ROWS_HAVE_WIDE
    if (loops == paint_row_loops::best && has_wide()) done = paint_uniform_steps_wide(d, da, r, g, b, opacity, count);
#else
    (void)loops;
#endif
    for (LONG i = done; i < count; i++) pixel_paint_over(d + 3 * i, da ? da + i : nullptr, r, g, b, opacity, nullptr);
}

void pixel_paint_colour_over_row_parts(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b, const float* first_o, LONG first_n,
                                       float middle, LONG middle_n, const float* last_o, LONG last_n,
                                       paint_row_loops loops) {
    if (!d || first_n < 0 || middle_n < 0 || last_n < 0) return;
#ifdef PAINT_ROWS_HAVE_WIDE
    if (loops == paint_row_loops::best && has_wide() && first_n % 8 == 0 && middle_n % 8 == 0) {
        paint_parts_wide(d, da, r, g, b, first_o, first_n, middle > 0.0f ? std::min(middle, 1.0f) : 0.0f, middle_n,
                         last_o, last_n);
        return;
    }
#endif
    pixel_paint_colour_over_row_at(d, da, r, g, b, first_o, first_n, loops);
    LONG done = first_n;
    pixel_paint_colour_over_row(d + 3 * done, da ? da + done : nullptr, r, g, b, middle, middle_n, loops);
    done += middle_n;
    pixel_paint_colour_over_row_at(d + 3 * done, da ? da + done : nullptr, r, g, b, last_o, last_n, loops);
}

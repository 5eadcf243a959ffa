#include "paint/tips/tip_opacity_rows.h"

#include "image/regions/rgn_border.h"

#include <algorithm>

// The 32-byte vectors below live only inside the AVX2 loops, where every helper is inlined, so
// GCC's note that passing them changes the ABI without AVX concerns no call that is made.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TIP_OPACITY_HAVE_WIDE 1
#endif

namespace {

float within_range(float o) { return std::min(std::max(0.0f, o), 1.0f); } // not a number gives 0

void cover(tip_opacity_span* span, LONG i, BYTE m, float o) {
    if (m == 0) return;
    if (span->first < 0) span->first = i;
    span->last = i;
    span->painted_zero = span->painted_zero || !(o > 0.0f);
}

float opacity_at(BYTE mask, const float* paper, LONG i, double opacity) {
    if (mask == 0) return 0.0f;
    return within_range(
        static_cast<float>(paper ? opacity_of(mask) * opacity * double(paper[i]) : opacity_of(mask) * opacity));
}

// Pixels from `from` on, one at a time.
void opacity_pixels(const BYTE* mask, const float* paper, double opacity, LONG from, LONG count, float* out,
                    BYTE* painted, tip_opacity_span* span) {
    for (LONG i = from; i < count; ++i) {
        out[i] = opacity_at(mask[i], paper, i, opacity);
        if (painted) painted[i] = mask[i] != 0;
        cover(span, i, mask[i], out[i]);
    }
}

#ifdef TIP_OPACITY_HAVE_WIDE
bool has_wide() {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

#define WIDE __attribute__((target("avx2,fma"), always_inline)) inline

// Eight bytes at p as 32-bit lanes.
WIDE __m256i lanes_of(const BYTE* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Eight bytes' opacities, byte / 255 in float as opacity_of gives it: the product with the
// reciprocal, corrected by one fused step, is the rounded quotient for every byte (the tests
// check all 256).
WIDE __m256 opacities_of(__m256i bytes) {
    const __m256 b = _mm256_cvtepi32_ps(bytes), reciprocal = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 q = _mm256_mul_ps(b, reciprocal);
    return _mm256_fmadd_ps(_mm256_fnmadd_ps(q, _mm256_set1_ps(255.0f), b), reciprocal, q);
}

// a x pen (x b) in double, rounded to float.
template <bool Paper> WIDE __m256 times_pen(__m256 a, __m256 b, __m256d pen) {
    __m256d low = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(a)), pen);
    __m256d high = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)), pen);
    if (Paper) {
        low = _mm256_mul_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(b)));
        high = _mm256_mul_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(b, 1)));
    }
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// Steps of eight pixels; returns the pixels done. With a pen opacity of 1 the double product
// of two floats is exact, so its rounding to float is the float product.
template <bool Paper, bool FullPen>
WIDE LONG opacity_steps(const BYTE* mask, const float* paper, double opacity, LONG count, float* out, BYTE* painted,
                        tip_opacity_span* span) {
    const __m256d pen = _mm256_set1_pd(opacity);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    __m256 zeros = zero;
    LONG i = 0, first = -1, last = -1;
    for (; i + 8 <= count; i += 8) {
        const __m256i m = lanes_of(mask + i);
        const __m256 a = opacities_of(m), b = Paper ? _mm256_loadu_ps(paper + i) : one;
        __m256 o = FullPen ? (Paper ? _mm256_mul_ps(a, b) : a) : times_pen<Paper>(a, b, pen);
        // Within 0..1 (max gives its second operand for not a number), 0 where not covered.
        const __m256 covered = _mm256_castsi256_ps(
            _mm256_xor_si256(_mm256_cmpeq_epi32(m, _mm256_setzero_si256()), _mm256_set1_epi32(-1)));
        if (!FullPen) o = _mm256_min_ps(_mm256_max_ps(o, zero), one);
        o = _mm256_and_ps(o, covered);
        _mm256_storeu_ps(out + i, o);
        if (painted)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(painted + i),
                             _mm_min_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i)),
                                          _mm_set1_epi8(1)));
        const int bits = _mm256_movemask_ps(covered);
        if (bits == 0) continue;
        if (first < 0) first = i + __builtin_ctz(unsigned(bits));
        last = i + 31 - __builtin_clz(unsigned(bits));
        zeros = _mm256_or_ps(zeros, _mm256_and_ps(covered, _mm256_cmp_ps(o, zero, _CMP_NGT_UQ)));
    }
    // Kept in registers through the loop: painted may alias the span.
    span->first = first;
    span->last = last;
    span->painted_zero = _mm256_movemask_ps(zeros) != 0;
    return i;
}

// The whole row: its steps of eight, then the pixels left one at a time.
__attribute__((target("avx2,fma"))) void opacity_row_wide(const BYTE* mask, const float* paper, double opacity,
                                                          LONG count, float* out, BYTE* painted,
                                                          tip_opacity_span* span) {
    LONG i;
    if (opacity == 1.0)
        i = paper ? opacity_steps<true, true>(mask, paper, opacity, count, out, painted, span)
                  : opacity_steps<false, true>(mask, paper, opacity, count, out, painted, span);
    else
        i = paper ? opacity_steps<true, false>(mask, paper, opacity, count, out, painted, span)
                  : opacity_steps<false, false>(mask, paper, opacity, count, out, painted, span);
    opacity_pixels(mask, paper, opacity, i, count, out, painted, span);
}

__attribute__((target("avx2,fma"))) LONG scale_steps_wide(const BYTE* in, double scale, LONG count, BYTE* out) {
    const __m256d s = _mm256_set1_pd(scale);
    LONG i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i v = lanes_of(in + i);
        const __m128i low = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), s));
        const __m128i high = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), s));
        const __m128i words = _mm_packus_epi32(low, high);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
    return i;
}
#undef WIDE
#endif

} // namespace

tip_opacity_span tip_opacity_row(const BYTE* mask, const float* paper, double opacity, LONG count, float* out,
                                 BYTE* painted) {
    tip_opacity_span span;
    if (!mask || !out || count <= 0) return span;
#ifdef TIP_OPACITY_HAVE_WIDE
    if (has_wide()) {
        opacity_row_wide(mask, paper, opacity, count, out, painted, &span);
        return span;
    }
#endif
    opacity_pixels(mask, paper, opacity, 0, count, out, painted, &span);
    return span;
}

void tip_painted_row(const BYTE* mask, LONG count, BYTE* painted) {
    for (LONG i = 0; i < count; ++i) painted[i] = mask[i] != 0;
}

void tip_scale_bytes(const BYTE* in, double scale, LONG count, BYTE* out) {
    if (!in || !out || count <= 0) return;
    LONG i = 0;
#ifdef TIP_OPACITY_HAVE_WIDE
    if (has_wide()) i = scale_steps_wide(in, scale, count, out);
#endif
    for (; i < count; ++i) out[i] = static_cast<BYTE>(in[i] * scale);
}

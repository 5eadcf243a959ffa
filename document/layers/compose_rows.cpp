// The inner loops of the layer composition, written on the compiler's vector types: sixteen
// pixels a step on every processor, thirty-two on an x86-64 with AVX2.
#include "document/layers/compose_rows.h"

#include "image/dib_geometry.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

typedef uint8_t u8x16 __attribute__((vector_size(16)));
typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef uint32_t u32x4 __attribute__((vector_size(16)));
typedef uint8_t u8x32 __attribute__((vector_size(32)));
typedef uint16_t u16x16 __attribute__((vector_size(32)));

template <int N> struct lanes;
template <> struct lanes<16> {
    using bytes = u8x16;
    using words = u16x8;
};
template <> struct lanes<32> {
    using bytes = u8x32;
    using words = u16x16;
};

// Byte r of n bytes of 16-bit lanes holding the bytes of a vector v zero-extended: the low or
// the high eight bytes of each 16-byte half of v, as the unpack instructions take them (indices
// from n on pick the zero vector beside v).
constexpr int unpack_index(int n, bool high, int r) {
    const int lane = r / 2, from_second = r % 2;
    const int in_half = lane % 8, half = lane / 8;
    const int position = half * 16 + (high ? 8 : 0) + in_half;
    return from_second ? n + position : position;
}

// Byte r of the bytes made of the high bytes of two lane vectors a, b (a's lanes before b's
// within each 16-byte half): the inverse of the unpacking above.
constexpr int pack_index(int n, int r) {
    const int half = r / 16, in_half = r % 16;
    const int from_b = in_half >= 8 ? 1 : 0;
    const int lane = half * 8 + in_half % 8;
    return (from_b ? n : 0) + 2 * lane + 1;
}

// Byte r of the c-th n-byte vector of a run of 3-byte pixels: the pixel it belongs to.
constexpr int pixel_index(int n, int c, int r) { return (n * c + r) / 3; }

// One vector of pixel bytes: d = (d + (t >> 8)) mod 256 with t = w * (s - d) + (s < d ? 255 : 0)
// in 16-bit lanes (mod 2^16), which is the high byte of (d << 8) + t: that sum lies in
// [0, 65535], so nothing is lost to the wrap of the lanes.
template <int N, size_t... R>
__attribute__((always_inline)) inline void blend_vector(BYTE* d, const BYTE* s, const typename lanes<N>::words* low,
                                                        const typename lanes<N>::words* high,
                                                        std::index_sequence<R...>) {
    using bytes = typename lanes<N>::bytes;
    using words = typename lanes<N>::words;
    const bytes zero{};
    bytes dv, sv;
    std::memcpy(&dv, d, N);
    std::memcpy(&sv, s, N);
    const words dl = (words)__builtin_shufflevector(dv, zero, unpack_index(N, false, R)...);
    const words dh = (words)__builtin_shufflevector(dv, zero, unpack_index(N, true, R)...);
    const words sl = (words)__builtin_shufflevector(sv, zero, unpack_index(N, false, R)...);
    const words sh = (words)__builtin_shufflevector(sv, zero, unpack_index(N, true, R)...);
    const words el = sl - dl, eh = sh - dh;
    // (s - d) >> 8 is 255 exactly where s < d: the lanes hold s - d + 65536 there.
    const words tl = *low * el + (el >> 8), th = *high * eh + (eh >> 8);
    const bytes out = dv + __builtin_shufflevector((bytes)tl, (bytes)th, pack_index(N, R)...);
    std::memcpy(d, &out, N);
}

// The weights of 8 pixels spread over the 24 lanes of their bytes: [0 0 0 1 1 1 2 2],
// [2 3 3 3 4 4 4 5], [5 5 6 6 6 7 7 7], each in two steps the baseline instructions have.
__attribute__((always_inline)) inline void spread_eight(u16x8 w, u16x8* out) {
    const u16x8 low = (u16x8)__builtin_shufflevector((u32x4)w, (u32x4)w, 0, 1, 0, 1);
    const u16x8 high = (u16x8)__builtin_shufflevector((u32x4)w, (u32x4)w, 2, 3, 2, 3);
    out[0] = __builtin_shufflevector(low, low, 0, 0, 0, 1, 5, 5, 6, 6);
    out[1] = __builtin_shufflevector(w, w, 2, 3, 3, 3, 4, 4, 4, 5);
    out[2] = __builtin_shufflevector(high, high, 1, 1, 2, 2, 6, 7, 7, 7);
}

// 16 pixels in 16-byte vectors: the weights widened to 16 bits (255 counting as 256), spread
// over the pixel bytes, three vectors of bytes blended.
template <size_t... R>
__attribute__((always_inline)) inline void blend_sixteen(BYTE* d, const BYTE* s, const BYTE* k,
                                                         std::index_sequence<R...> sequence) {
    const u8x16 zero{};
    u8x16 kb;
    std::memcpy(&kb, k, 16);
    u16x8 wa = (u16x8)__builtin_shufflevector(kb, zero, unpack_index(16, false, R)...);
    u16x8 wb = (u16x8)__builtin_shufflevector(kb, zero, unpack_index(16, true, R)...);
    wa -= (u16x8)(wa == 255);
    wb -= (u16x8)(wb == 255);
    u16x8 w[6];
    spread_eight(wa, w);
    spread_eight(wb, w + 3);
    blend_vector<16>(d, s, &w[0], &w[1], sequence);
    blend_vector<16>(d + 16, s + 16, &w[2], &w[3], sequence);
    blend_vector<16>(d + 32, s + 32, &w[4], &w[5], sequence);
}

// One 32-byte vector of the bytes of 32 pixels: its weights taken from the weight bytes (255
// stored as 0 with a high byte of 1, so that the 16-bit lanes hold 256 there).
template <int C, size_t... R>
__attribute__((always_inline)) inline void blend_thirty_two_part(BYTE* d, const BYTE* s, const u8x32* low_bytes,
                                                                 const u8x32* high_bytes,
                                                                 std::index_sequence<R...> sequence) {
    const u8x32 kl = __builtin_shufflevector(*low_bytes, *low_bytes, pixel_index(32, C, R)...);
    const u8x32 kh = __builtin_shufflevector(*high_bytes, *high_bytes, pixel_index(32, C, R)...);
    const u16x16 wl = (u16x16)__builtin_shufflevector(kl, kh, unpack_index(32, false, R)...);
    const u16x16 wh = (u16x16)__builtin_shufflevector(kl, kh, unpack_index(32, true, R)...);
    blend_vector<32>(d + 32 * C, s + 32 * C, &wl, &wh, sequence);
}

template <size_t... R>
__attribute__((always_inline)) inline void blend_thirty_two(BYTE* d, const BYTE* s, const BYTE* k,
                                                            std::index_sequence<R...> sequence) {
    u8x32 kb;
    std::memcpy(&kb, k, 32);
    const u8x32 full = (u8x32)(kb == 255);
    const u8x32 low = kb - full, high = full & 1;
    blend_thirty_two_part<0>(d, s, &low, &high, sequence);
    blend_thirty_two_part<1>(d, s, &low, &high, sequence);
    blend_thirty_two_part<2>(d, s, &low, &high, sequence);
}

// A run of n weights: 0 when all are 0, 1 when all are 255, 2 otherwise (n a multiple of 8).
__attribute__((always_inline)) inline int run_kind(const BYTE* k, int n) {
    uint64_t any = 0, all = ~uint64_t(0);
    for (int i = 0; i < n; i += 8) {
        uint64_t part;
        std::memcpy(&part, k + i, 8);
        any |= part;
        all &= part;
    }
    return any == 0 ? 0 : all == ~uint64_t(0) ? 1 : 2;
}

// The same arithmetic one pixel at a time, for the pixels after the last whole step.
void blend_pixels(BYTE* d, const BYTE* s, const BYTE* k, LONG count) {
    for (LONG i = 0; i < count; i++, d += 3, s += 3) {
        const uint32_t w = k[i] + (k[i] == 255 ? 1u : 0u);
        for (int c = 0; c < 3; c++) {
            const uint32_t e = uint16_t(s[c] - d[c]);
            d[c] = BYTE(((uint32_t(d[c]) << 8) + w * e + (e >> 8)) >> 8);
        }
    }
}

// The whole steps of a row, 16 pixels each in 16-byte vectors or 32 in 32-byte ones; returns the
// pixels done. Runs of weight 0 are skipped and runs of weight 255 copied. With a row to fetch
// ahead (the same row of the layer blended next), each step asks for its cache lines there.
template <int Step>
__attribute__((always_inline)) inline LONG blend_steps(BYTE* d, const BYTE* s, const BYTE* k, LONG count,
                                                       const BYTE* ahead_s, const BYTE* ahead_k) {
    LONG i = 0;
    for (; i + Step <= count; i += Step, d += 3 * Step, s += 3 * Step, k += Step) {
        if (ahead_s) {
            // Every cache line the step's 3 * Step bytes touch, wherever the row starts.
            for (int o = 0; o < 3 * Step; o += 64) __builtin_prefetch(ahead_s + 3 * i + o);
            __builtin_prefetch(ahead_s + 3 * i + 3 * Step - 1);
            __builtin_prefetch(ahead_k + i);
            __builtin_prefetch(ahead_k + i + Step - 1);
        }
        const int kind = run_kind(k, Step);
        if (kind == 0) continue;
        if (kind == 1)
            std::memcpy(d, s, 3 * Step);
        else if constexpr (Step == 16)
            blend_sixteen(d, s, k, std::make_index_sequence<16>());
        else
            blend_thirty_two(d, s, k, std::make_index_sequence<32>());
    }
    return i;
}

void blend_row_baseline(BYTE* d, const BYTE* s, const BYTE* k, LONG count, const BYTE* ahead_s, const BYTE* ahead_k) {
    const LONG done = blend_steps<16>(d, s, k, count, ahead_s, ahead_k);
    blend_pixels(d + 3 * done, s + 3 * done, k + done, count - done);
}

#if defined(__x86_64__) || defined(__i386__)
#define COMPOSE_HAS_WIDE 1
// The 32-pixel steps for processors with AVX2. It calls nothing, so that the compiler clears the
// upper halves of the vector registers on the way out (GCC 12 leaves them dirty before a tail
// call, which slows every baseline loop run after it).
__attribute__((target("avx2"))) LONG blend_steps_wide(BYTE* d, const BYTE* s, const BYTE* k, LONG count,
                                                      const BYTE* ahead_s, const BYTE* ahead_k) {
    return blend_steps<32>(d, s, k, count, ahead_s, ahead_k);
}

bool has_wide() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

// Weights mapped through a table a chunk at a time, on the stack.
constexpr LONG weight_chunk = 512;

} // namespace

void compose_weights_for(compose_weights* out, float opacity) {
    if (!out) return;
    out->identity = true;
    for (int m = 0; m < 256; ++m) {
        out->of[m] = BYTE(std::clamp(round_nearest(float(m) * opacity), 0, 255));
        if (out->of[m] != m) out->identity = false;
    }
}

void compose_row_masked(BYTE* d, const BYTE* s, const BYTE* alpha, LONG count, const compose_weights* weights,
                        compose_loops loops, const BYTE* ahead_image, const BYTE* ahead_alpha) {
    if (!d || !s || !alpha || !weights || count <= 0) return;
    bool wide = false;
#ifdef COMPOSE_HAS_WIDE
    wide = loops == compose_loops::best && has_wide();
#else
    (void)loops;
#endif
    // One run of pixels with its weights and the matching part of the row fetched ahead.
    auto row = [wide](BYTE* dd, const BYTE* ss, const BYTE* kk, LONG n, const BYTE* as, const BYTE* ak) {
        LONG done = 0;
#ifdef COMPOSE_HAS_WIDE
        if (wide) done = blend_steps_wide(dd, ss, kk, n, as, ak);
#endif
        blend_row_baseline(dd + 3 * done, ss + 3 * done, kk + done, n - done, as ? as + 3 * done : nullptr,
                           ak ? ak + done : nullptr);
    };
    if (!ahead_image || !ahead_alpha) ahead_image = ahead_alpha = nullptr;
    if (weights->identity) {
        row(d, s, alpha, count, ahead_image, ahead_alpha);
        return;
    }
    BYTE k[weight_chunk];
    for (LONG start = 0; start < count; start += weight_chunk) {
        const LONG n = std::min(weight_chunk, count - start);
        for (LONG j = 0; j < n; ++j) k[j] = weights->of[alpha[start + j]];
        row(d + 3 * start, s + 3 * start, k, n, ahead_image ? ahead_image + 3 * start : nullptr,
            ahead_alpha ? ahead_alpha + start : nullptr);
    }
}

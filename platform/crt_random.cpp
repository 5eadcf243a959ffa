#include "platform/crt_random.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CRT_RANDOM_HAVE_WIDE 1
#endif

namespace {

crt_random_state shared_generator;

constexpr uint32_t multiplier = 214013u, increment = 2531011u;

// state after k steps = a x state + c, for k = 1 .. 8, worked out by stepping the pair.
struct jump {
    uint32_t a[9], c[9];
    constexpr jump() : a{}, c{} {
        a[0] = 1, c[0] = 0;
        for (int k = 1; k <= 8; ++k) a[k] = a[k - 1] * multiplier, c[k] = c[k - 1] * multiplier + increment;
    }
};
constexpr jump jumps;

#ifdef CRT_RANDOM_HAVE_WIDE
bool has_wide() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// Steps of eight values: lane k holds the state k + 1 steps on, and every lane moves eight steps
// at a time. Returns the values done; the generator is left after them.
__attribute__((target("avx2"))) size_t fill_wide(crt_random_state& g, uint16_t* out, size_t n) {
    const __m256i a8 = _mm256_set1_epi32(int(jumps.a[8])), c8 = _mm256_set1_epi32(int(jumps.c[8]));
    const __m256i s0 = _mm256_set1_epi32(int(g.state));
    const __m256i ak = _mm256_setr_epi32(int(jumps.a[1]), int(jumps.a[2]), int(jumps.a[3]), int(jumps.a[4]),
                                         int(jumps.a[5]), int(jumps.a[6]), int(jumps.a[7]), int(jumps.a[8]));
    const __m256i ck = _mm256_setr_epi32(int(jumps.c[1]), int(jumps.c[2]), int(jumps.c[3]), int(jumps.c[4]),
                                         int(jumps.c[5]), int(jumps.c[6]), int(jumps.c[7]), int(jumps.c[8]));
    __m256i state = _mm256_add_epi32(_mm256_mullo_epi32(s0, ak), ck);
    const __m256i low15 = _mm256_set1_epi32(0x7FFF);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_and_si256(_mm256_srli_epi32(state, 16), low15);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
        if (i + 16 > n) {
            // The generator ends on the last lane's state.
            g.state = uint32_t(_mm256_extract_epi32(state, 7));
            i += 8;
            break;
        }
        state = _mm256_add_epi32(_mm256_mullo_epi32(state, a8), c8);
    }
    return i;
}
#endif

} // namespace

void crt_srand(uint32_t seed) { shared_generator.seed(seed); }

int crt_rand() { return shared_generator.next(); }

void crt_rand_fill(uint16_t* out, size_t n) {
    if (!out) return;
    size_t i = 0;
#ifdef CRT_RANDOM_HAVE_WIDE
    if (n >= 8 && has_wide()) i = fill_wide(shared_generator, out, n);
#endif
    for (; i < n; ++i) out[i] = static_cast<uint16_t>(shared_generator.next());
}

#pragma once
#include <cstddef>
#include <cstdint>

// The program's one source of randomness: the classic Windows C runtime sequence, so that
// recorded macros, brush strokes and tests replay alike for the same seed.
//   state = state * 214013 + 2531011; value = (state >> 16) & 0x7FFF

constexpr int CRT_RAND_MAX = 0x7FFF;

// A generator of its own, for code that must not disturb the shared one.
struct crt_random_state {
    uint32_t state = 1;

    void seed(uint32_t s) { state = s; }
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// The shared generator that stands in for srand() and rand() (UI thread only, as on Windows).
void crt_srand(uint32_t seed);
int crt_rand();
// n values of the shared generator into out, as n calls of crt_rand() give them (eight at a
// time in vector lanes where the processor has them).
void crt_rand_fill(uint16_t* out, size_t n);

#include "platform/crt_random.h"

#include <gtest/gtest.h>

namespace {

TEST(crt_random, follows_the_classic_runtime_sequence) {
    // The first values of the Windows C runtime after srand(1) and srand(42).
    crt_srand(1);
    const int after_seed_1[] = {41, 18467, 6334, 26500, 19169};
    for (int expected : after_seed_1) EXPECT_EQ(crt_rand(), expected);
    crt_srand(42);
    const int after_seed_42[] = {175, 400, 17869, 30056, 16083};
    for (int expected : after_seed_42) EXPECT_EQ(crt_rand(), expected);
}

TEST(crt_random, own_generators_do_not_disturb_the_shared_one) {
    crt_srand(7);
    int first = crt_rand();
    crt_random_state mine;
    mine.seed(7);
    EXPECT_EQ(mine.next(), first);
    crt_srand(7);
    mine.next();
    EXPECT_EQ(crt_rand(), first);
    for (int i = 0; i < 1000; ++i) {
        int v = mine.next();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, CRT_RAND_MAX);
    }
}

} // namespace

/*
 * Checks the random generator against fixed values of the Windows C runtime, then checks its two
 * forms against each other: the shared generator behind crt_srand, crt_rand and crt_rand_fill, and
 * separate crt_random_state objects. Each test seeds before it draws, so none depends on the state
 * an earlier one left behind.
 */
#include "platform/crt_random.h"

#include <gtest/gtest.h>

#include <vector>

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
    // Drawn between the seed and the shared draw: if both used one state, crt_rand would give its
    // second value here.
    mine.next();
    EXPECT_EQ(crt_rand(), first);
    for (int i = 0; i < 1000; ++i) {
        int v = mine.next();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, CRT_RAND_MAX);
    }
}

TEST(crt_random, a_fill_draws_what_as_many_calls_draw_and_leaves_the_generator_after_them) {
    // Lengths around the eight lanes and a long run, from a seed and from where the last ended.
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(17),
                     size_t(24), size_t(1000), size_t(1027)}) {
        SCOPED_TRACE(n);
        crt_random_state expected;
        expected.seed(uint32_t(12345 + n));
        crt_srand(uint32_t(12345 + n));
        // The second round is not seeded again, so for n = 7 it must yield values 8 to 14.
        for (int round = 0; round < 2; ++round) {
            // The extra last element keeps 0xBEEF unless the fill writes too far.
            std::vector<uint16_t> got(n + 1, 0xBEEF);
            crt_rand_fill(got.data(), n);
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], expected.next()) << "value " << i << " of round " << round;
            EXPECT_EQ(got[n], 0xBEEF) << "nothing past the end";
        }
        EXPECT_EQ(crt_rand(), expected.next());
    }
}

} // namespace

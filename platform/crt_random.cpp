#include "platform/crt_random.h"

namespace {
crt_random_state shared_generator;
}

void crt_srand(uint32_t seed) { shared_generator.seed(seed); }

int crt_rand() { return shared_generator.next(); }

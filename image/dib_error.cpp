/*
 * Keeps one message per thread, cut to 199 characters; the getter returns the buffer itself.
 */
#include "image/dib_error.h"

#include <cstring>

namespace {
thread_local char last_error[200];
}

void dib_set_error(const char* text) {
    if (!text) text = "";
    std::strncpy(last_error, text, sizeof last_error - 1);
    last_error[sizeof last_error - 1] = 0;
}

const char* dib_last_error() { return last_error; }

#pragma once

// The readers and writers fail by returning null or 0 and tell nothing to the user; the reason
// of the latest failure on this thread is kept here for tools and tests that want to say why.
void dib_set_error(const char* text);
const char* dib_last_error(); // "" when nothing failed yet

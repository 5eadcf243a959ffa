#pragma once
// The short resource names and their two trees are the toolkit's (framework/host/resource_paths.h);
// the environment resolves them against its own install and stock trees.
#include "framework/host/resource_paths.h"

#include <cstddef>

// "1.2.3" for 123, "1.2" for 12, "" for 1000 and above (and below 0).
void version_text(int version, char* out, size_t size);

// "HTcust\{background}.jpg": the user's background picture in the install tree's temporary
// folder, built into out (512 bytes) or, for null, into the shared path buffer; returns it.
const char* custom_background_path(char* out);

#pragma once
#include <string>

// The running program's state as JSON, for moxprobe's "dump": the core record, the panels in
// z-order, the environment's language and folders, the parameters and the paths this copy was
// asked to open from outside.
std::string shell_state_json();

// A text as a JSON string (quoted, with quotes, backslashes and control characters escaped).
std::string json_text(const char* t);

#pragma once
#include <string>

// A text as a JSON string, for the state dumps the probes read: quoted, with quotes,
// backslashes and control characters escaped; other bytes (UTF-8 included) as they are. A null
// text is the empty string.
std::string json_text(const char* text);

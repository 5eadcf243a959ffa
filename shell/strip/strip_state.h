#pragma once
#include <string>

// The tool strip's parts as JSON for the state dump ("null" while the strip is not created).
std::string strip_state_json();

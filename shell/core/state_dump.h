#pragma once
#include <string>

// The running program's state as JSON, for moxprobe's "dump": the core record, the panels in
// z-order, the environment's language and folders, the parameters and the paths this copy was
// asked to open from outside.
std::string shell_state_json();

// Pictures of the document for moxprobe, of the document's size: the selection (outside black,
// fully selected white, border cells grey 128; all black without a selection), or the pixels
// of a layer with its alpha plane. False with a reason.
bool shell_selection_picture(const char* path, std::string* error);
bool shell_layer_picture(int index, const char* path, std::string* error);

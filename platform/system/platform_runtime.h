#pragma once
#include <string>

// The per-user runtime folder of the platform layer: "$XDG_RUNTIME_DIR/mox", or, without
// that variable, "/tmp/mox-<uid>". The folder is created with mode 0700 when missing and used
// only when it is a real folder (not a link) owned by this user that nobody else can write;
// "" otherwise. Instance locks and the hand-over socket live there.
std::string platform_runtime_folder();

// A name reduced to letters, digits, '_', '-' and '.', other characters becoming '_', at most
// 64 characters, so that it can become one file name in that folder ("" for a null or empty name).
std::string platform_runtime_name(const char* name);

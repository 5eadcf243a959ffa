#pragma once
#include <cstddef>

// Short resource names and the two folder trees they resolve against: the install base (H,
// the user's writable tree) and the CD base (C, the read-only stock tree). A short name's
// first letter picks a folder (A MACRO, B BIN, F FILE, G GLIB, M MEDIA, R RES, T TEMP,
// W WORK; anything else none); a built name carries the base letter first. Paths are built
// with '\' and every output holds at most 511 characters.

constexpr size_t RESOURCE_PATH_SIZE = 512;

// Reduces a language code to lower-case letters (at most 15), so that it can only ever name
// one folder; "" when nothing is left.
void sanitise_language(char* language);

// code = base letter (H or C, either case), folder letter, rest of the name. Writes the base,
// "LAN\<language>\" when a language is given, the folder and the rest into out (512 bytes);
// returns the length, 0 (out empty) for an unknown base or a result that does not fit.
size_t build_resource_path(const char* cd_base, char* out, const char* install_base, const char* language,
                           const char* code);

// The install tree's file or folder when it exists, else the stock tree's (whether it exists
// or not). A name whose last part holds no '.' is a folder and resolves without a trailing
// separator.
void resolve_resource_path(const char* install_base, const char* language, char* out, const char* short_name,
                           const char* cd_base);
// The stock tree's file or folder of a short name, whether it exists or not: what a file of the
// install tree that cannot be read falls back to.
void resolve_stock_resource_path(const char* install_base, const char* language, char* out, const char* short_name,
                                 const char* cd_base);

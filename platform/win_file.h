#pragma once
#include "platform/win_types.h"

#include <cstdio>
#include <string>

// Files as the program names them: paths are built with '\' and turned into '/' here, at the
// file system boundary. A path that misses is looked up again ignoring case, component by
// component, because stock trees and documents made on Windows do not keep case.

// The native spelling of a program path: '\' becomes '/'; when that path does not exist, the
// case-insensitive match of each missing component, when there is exactly one.
std::string native_path(const char* path);

// fopen over native_path.
FILE* crt_fopen(const char* path, const char* mode);

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Read-only is the absence of the owner's write permission; every other attribute is accepted
// and has no effect.
BOOL SetFileAttributesA(const char* path, DWORD attributes);
DWORD GetFileAttributesA(const char* path);

// Writes the bytes to a temporary file in the target's folder, checks every write and renames
// it over the target. On any failure the old file stays as it was and false is returned.
bool write_file_replacing(const char* path, const void* data, size_t size);

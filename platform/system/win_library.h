#pragma once
#include "platform/win_types.h"

// Shared libraries, loaded with dlopen from absolute paths only.
//
// LoadLibraryA accepts:
// - an absolute path (after native_path): that file, nothing else;
// - a bare name of one of our own libraries, which maps into the program's lib folder
//   "<folder of the program>/../lib/": a trailing ".dll" (any case) is dropped, the rest is
//   lower-cased and becomes "lib<name>.so" ("m_file.dll" -> "libm_file.so"); a name already
//   spelled "lib<name>.so" is taken as it is. Bare names hold only letters, digits, '_', '-'
//   and '.';
// - a platform library name ("twain_32.dll", "WINTAB32.DLL", "MAPI32.DLL", "User32.DLL",
//   any case): the built-in provider registered under that name (below), or failure exactly as
//   for a missing library when none is registered.
// Relative paths, names with a folder that is not absolute, and anything else fail with
// ERROR_MOD_NOT_FOUND; the search path of the system is never used.

// The generic function type: callers cast it to the entry point's real type.
using FARPROC = void (*)();

HMODULE LoadLibraryA(const char* name);
// An exported function by name, or by ordinal when the "name" is a number below 0x10000
// (MAKEINTRESOURCEA); null with ERROR_PROC_NOT_FOUND when there is none.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

// An ordinal passed where a name goes (the same macro as in win_input.h, so that both headers
// can be included in either order).
#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(id) reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<WORD>(id)))
#endif

// Built-in providers: the layer's stand-ins for the platform libraries the device adapters
// load by name. A provider registers its name and a table of entry points (each found by name,
// or by ordinal when ordinal is not 0); the table must outlive the registration. Registering a
// name again replaces its table. Modules already loaded keep the table they were loaded with.
// A provider whose service may be missing on this machine gives a presence check: while it
// answers false, loading the name fails exactly as for a missing library.
struct platform_library_entry {
    const char* name; // may be null for an entry found only by ordinal
    WORD ordinal;     // 0: none
    FARPROC function;
};

// false for a name that is not a platform library name.
bool platform_library_register(const char* name, const platform_library_entry* entries, size_t count,
                               bool (*present)() = nullptr);
void platform_library_unregister(const char* name);

// Whether LoadLibraryA would find a provider for this platform library name now, its presence
// check included (the adapters ask this where a library file would be looked for).
bool platform_library_available(const char* name);

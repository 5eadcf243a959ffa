#pragma once
#include "platform/win_types.h"

#include <string>

// Opening a link or a file with the desktop's default handler, as the program asks with
// ShellExecuteA. Only three kinds of target are handed on, and never through a shell:
//   - an http or https link, and a mailto link (printable ASCII without spaces, at most 2047
//     bytes; a bare "mailto:" opens a new message);
//   - a file that exists and lies inside one of the folders the program allowed (its own stock
//     tree), after every link and ".." is resolved; it is handed on as a file:// URI.
// Anything else is refused. The GTK backend launches through GIO; the headless backend only
// records what it would open (platform_headless_launches).

constexpr int SW_SHOW_DEFAULT = 5;

// Results of at most 32 are failures, as the program tests them.
constexpr intptr_t SE_ERR_FNF = 2;          // the file does not exist
constexpr intptr_t SE_ERR_ACCESSDENIED = 5; // the target is not one that may be opened
constexpr intptr_t SE_ERR_NOASSOC = 31;     // the desktop could not open it
constexpr intptr_t SE_OPENED = 42;

// verb "open" (or null), file the link or path; parameters and directory must be null or empty.
HINSTANCE ShellExecuteA(HWND window, const char* verb, const char* file, const char* parameters, const char* directory,
                        int show);

// Adds a folder inside which files may be opened (resolved once here; a missing folder adds
// nothing). platform_shell_clear_folders forgets them all.
void platform_shell_allow_folder(const char* folder);
void platform_shell_clear_folders();

// The URI ShellExecuteA would hand to the desktop for the target, or "" when it refuses it
// (*reason, when given, receives one of the SE_ERR_ values).
std::string platform_shell_target_uri(const char* file, intptr_t* reason);

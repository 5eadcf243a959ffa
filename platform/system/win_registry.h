#pragma once
#include "platform/system/win_error.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

// The settings store, shaped like the registry the program was written for.
//
// Each root is one key file (GLib GKeyFile) in "$XDG_CONFIG_HOME/mox/" (default
// "~/.config/mox/"): HKEY_LOCAL_MACHINE in "machine.ini", HKEY_CURRENT_USER in "user.ini",
// HKEY_CLASSES_ROOT in "classes.ini". A key is a group named by its path below the root
// ("SOFTWARE\Varno Software\Mox"); its values are entries of that group. Key and value names
// are compared ignoring case, as on Windows. The store keeps each file as the lines it read and
// reads it again only when the file changed on the disk (so two processes see each other's
// changes); a change writes the whole file back atomically (a temporary file renamed over the
// old one, through a link to where it points), so a crash never leaves half a file. Every line
// the store did not change is written back exactly as it was read. Changes made within a batch
// (platform_settings_begin_batch) are written once, when it ends.
//
// A damaged file (a line that is not an entry, a group header or a comment, text that is not
// UTF-8) is read line by line: every entry that reads on its own is kept, a group header with
// damaged brackets or characters is mended where a name remains, and only what cannot be read
// is dropped. The damaged original is first kept beside it under a name of its own
// ("<name>.unreadable", then "<name>.unreadable-2", ...; an earlier copy is never replaced),
// then the file is written again with what was read. When no copy can be kept the file is read
// the same way but never written over.
//
// Values are stored by type: REG_SZ and REG_EXPAND_SZ as text (read back with their
// terminating zero), REG_DWORD as a decimal number, anything else (and text that is not UTF-8)
// as hexadecimal bytes.
//
// The system language (HKEY_CURRENT_USER "Control Panel\International", value "sLanguage")
// is not stored: it is answered from the locale, see platform_system_language().

struct platform_registry_key;
using HKEY = platform_registry_key*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

struct SECURITY_ATTRIBUTES;

// Every call returns ERROR_SUCCESS (0) or a Windows error code: ERROR_FILE_NOT_FOUND for a
// missing key or value, ERROR_MORE_DATA when the buffer is too small (the size then says how
// much is needed), ERROR_INVALID_HANDLE for a handle that is not open, ERROR_ACCESS_DENIED when
// the settings file cannot be written or a key to delete still has subkeys.

// Opens an existing key below an open key or a root. An empty or null sub key opens the key
// itself again.
LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD options, REGSAM access, HKEY* result);

// Opens the key, creating it and every missing key above it.
LONG RegCreateKeyExA(HKEY key, const char* sub_key, DWORD reserved, char* key_class, DWORD options, REGSAM access,
                     SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition);

LONG RegCloseKey(HKEY key);

// Reads a value (null or "" names the key's default value). With data null only the type and
// size are answered.
LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_size);

// Writes a value. REG_SZ and REG_EXPAND_SZ data end at their first zero byte or after size
// bytes; REG_DWORD needs 4 bytes.
LONG RegSetValueExA(HKEY key, const char* value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_size);

LONG RegDeleteValueA(HKEY key, const char* value_name);

// Deletes one key with its values. A key that still has subkeys is not deleted
// (ERROR_ACCESS_DENIED), as the system's single-key deletion does.
LONG RegDeleteKeyA(HKEY key, const char* sub_key);

// The settings files found damaged since the program started and not yet reported, each with
// where its damaged copy was kept (empty when none could be kept). Reads every settings file
// first, so that damage anywhere is found now.
struct settings_damage {
    std::string file;
    std::string copy;
};
std::vector<settings_damage> platform_settings_damage();

// A settings file that could not be written, with the error of the call that failed.
struct settings_write_failure {
    std::string file;
    int error = 0; // 0: nothing failed
};

// Changes made until the matching end are kept in memory (later reads see them) and each
// changed settings file is written once, when the outermost batch ends; a change then answers
// ERROR_SUCCESS and a write that fails is told by the end. A file in which nothing changed is
// not written.
void platform_settings_begin_batch();
settings_write_failure platform_settings_end_batch();

// Whether settings can be written: the settings folder is made when missing, and a temporary
// file is made and removed where the settings file is written.
settings_write_failure platform_settings_check_writable();

// The system language code the program asks for, from the locale (LC_ALL, then LC_MESSAGES,
// then LANG; the first one set and not empty): zh_CN and zh_SG give "chs", zh_TW, zh_HK and
// zh_MO give "cht", everything else (C and unset included) "enu". Written with its terminator
// into out when it fits; returns the length.
size_t platform_system_language(char* out, size_t size);

#pragma once
#include "platform/system/staged_file.h"
#include "platform/win_types.h"

#include <cstdio>
#include <string>
#include <vector>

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
// it over the target. On any failure the old file stays as it was and false is returned. The
// temporary file is one the user never sees (staged_file.h): a save killed at any moment leaves
// the old or the new file and nothing else in sight. `durable`: the bytes reach the disk before
// the rename (fsync); a scratch file read back at once goes without.
bool write_file_replacing(const char* path, const void* data, size_t size, bool durable = true);

// The same for a file written piece by piece: open() makes the temporary file beside the
// target and hands out a stream; commit() checks that every write reached it, syncs, closes and
// renames it over the target; anything else (a failed commit, or destruction without one)
// removes the temporary file and leaves the old target as it was.
class replacing_file {
public:
    replacing_file() = default;
    ~replacing_file();
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;

    FILE* open(const char* path);
    bool commit();
    void abandon();

private:
    FILE* file_ = nullptr;
    staged_file staged_;
};

// Several files written as one (a numbered sequence): each is written whole to a temporary file
// beside its target as it is added, and only once every one is complete are they all put in
// place. A failed add, or destruction without commit(), leaves every target as it was.
class replacing_file_set {
public:
    replacing_file_set() = default;
    ~replacing_file_set();
    replacing_file_set(const replacing_file_set&) = delete;
    replacing_file_set& operator=(const replacing_file_set&) = delete;

    bool add(const char* path, const void* data, size_t size);
    bool commit();
    void abandon();

private:
    std::vector<staged_file> staged_;
};

// Folders, files and listings. Paths go through native_path; failures return FALSE (or
// INVALID_HANDLE_VALUE) and set the last error (win_error.h).

struct SECURITY_ATTRIBUTES;

constexpr DWORD MAX_PATH = 260;

// A new folder (the folder above must exist); ERROR_ALREADY_EXISTS when something is there.
BOOL CreateDirectoryA(const char* path, SECURITY_ATTRIBUTES* attributes);
// Removes an empty folder.
BOOL RemoveDirectoryA(const char* path);
// Deletes a file (not a folder). A read-only file is not deleted (ERROR_ACCESS_DENIED).
BOOL DeleteFileA(const char* path);

// Renames a file or folder; fails when the target exists, unless MOVEFILE_REPLACE_EXISTING
// is given (for a file target).
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
BOOL MoveFileA(const char* from, const char* to);
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);

// Copies a file's bytes into a temporary file beside the target and renames it into place, so
// the old target stays whole when the copy fails. With fail_if_exists an existing target is
// left alone (ERROR_FILE_EXISTS). A read-only target is not replaced (ERROR_ACCESS_DENIED).
BOOL CopyFileA(const char* from, const char* to, BOOL fail_if_exists);

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime; // 100 ns units since 1601, as on Windows
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

// Lists the entries of a folder whose names match the last part of the pattern
// ("folder\*.*", "folder\wacom*.sys"): '*' any run of characters, '?' one character, letters
// matched ignoring case, and "*.*" everything. "." and ".." are never listed, nor names of
// MAX_PATH bytes or more. The entries come in name order.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// The system's temporary folder with a trailing '/' ($TMPDIR, else /tmp); returns its length,
// or the size needed (terminator included) when the buffer is too small.
DWORD GetTempPathA(DWORD size, char* buffer);

// Creates a new empty file "<folder>/<up to 3 characters of prefix><hex>.tmp" that did not
// exist and writes its path to out (MAX_PATH bytes); returns the number used, 0 on failure.
// A non-zero unique number is used as given and the file is not created, as on Windows.
UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* out);

DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
BOOL SetCurrentDirectoryA(const char* path);

// The file of a module: the program itself for null, else the file of a loaded library. Returns
// the length written; when the buffer is too small the path is cut (and terminated), the result
// is size and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);

// access() over native_path: 0 when the file exists (mode 0) or allows the access, else -1.
int crt_access(const char* path, int mode);

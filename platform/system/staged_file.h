#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// The temporary file a save writes before it replaces its target, kept where the user never
// sees it: an unnamed file in the target's folder (O_TMPFILE), given a hidden name only once it
// is complete and then renamed over the target. Where the folder's file system has no unnamed
// files, it is a hidden file (".NAME.moxsave-XXXXXX") from the start. Either way a save killed
// at any moment leaves at most such a hidden file, and the next save of the same target
// removes it.
//
// A target that is a symbolic link is saved through: the file it points at (followed link by
// link, also when it does not exist yet) is the one replaced, with the temporary file staged
// beside it, and the link stays.
//
// Every failing call notes its own error with the target (staged_failure_error), since the
// cause of a failure can no longer be seen on the disk once the temporary file is gone.
struct staged_file {
    int fd = -1;
    bool unnamed = false;
    std::string target; // the file replaced: the given path with its links followed
    std::string asked;  // the path as given
    std::string temp;   // the hidden name, once there is one
    int writes = 0;     // write calls made so far
};

// Opens the temporary file for a native target path, with the permissions the target has (or
// a new file would get); removes what earlier killed saves of the target left. False (errno
// set) when it cannot be made.
bool staged_open(staged_file* s, const std::string& target);
// Writes every byte (in pieces). False (errno set) when any piece fails.
bool staged_write(staged_file* s, const void* data, size_t size);
// Makes the written bytes reach the disk. False (errno set) when they did not.
bool staged_sync(staged_file* s);
// A stream over the temporary file whose every write goes through staged_write; closing it
// leaves the temporary file open for staged_commit. It can seek. Null when it cannot be made.
FILE* staged_stream(staged_file* s);
// Puts the complete file in place: over the target, or with keep_existing only where no target
// exists (errno EEXIST otherwise). The file must still be open; it is closed here. False (errno
// set) when it could not be put in place; the temporary file is then gone.
bool staged_commit(staged_file* s, bool keep_existing);
// Closes and removes the temporary file; the target stays as it was.
void staged_discard(staged_file* s);

// The file a save of the native path replaces: the path with its symbolic links followed, also
// to a file that does not exist yet; the path itself when it is no link (or the links loop).
std::string staged_target_of(const std::string& path);

// The error of the last staged write of this thread that failed for the native path (given as
// asked, or the file it replaces), noted when the failing call returned; 0 when the last
// staged write of the path did not fail.
int staged_failure_error(const std::string& path);

// For tests: behaves as on a file system without unnamed files.
void staged_files_without_unnamed(bool without);

// For developers: the nth write call of every staged file fails with the error, as if the disk
// said so (0 ends it). MOX_STAGED_WRITE_FAULT="N:ENOSPC" (or ENAMETOOLONG, EACCES, EROFS, EIO,
// EDQUOT) sets it for a whole run of the program.
void staged_files_fail_write(int nth, int error);

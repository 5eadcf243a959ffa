#pragma once
#include <string>

// The temporary file a save writes before it replaces its target, kept where the user never
// sees it: an unnamed file in the target's folder (O_TMPFILE), given a hidden name only once it
// is complete and then renamed over the target. Where the folder's file system has no unnamed
// files, it is a hidden file (".NAME.moxsave-XXXXXX") from the start. Either way a save killed
// at any moment leaves at most such a hidden file, and the next save of the same target
// removes it.
struct staged_file {
    int fd = -1;
    bool unnamed = false;
    std::string target;
    std::string temp; // the hidden name, once there is one
};

// Opens the temporary file for a native target path, with the permissions the target has (or
// a new file would get); removes what earlier killed saves of the target left. False (errno
// set) when it cannot be made.
bool staged_open(staged_file* s, const std::string& target);
// Puts the complete file in place: over the target, or with keep_existing only where no target
// exists (errno EEXIST otherwise). The file must still be open; it is closed here. False (errno
// set) when it could not be put in place; the temporary file is then gone.
bool staged_commit(staged_file* s, bool keep_existing);
// Closes and removes the temporary file; the target stays as it was.
void staged_discard(staged_file* s);

// For tests: behaves as on a file system without unnamed files.
void staged_files_without_unnamed(bool without);

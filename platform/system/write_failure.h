#pragma once

// Why a file could not be written: what a message to the user names. Writers report only that
// they failed; the cause is the error the failing call of the staged write gave when it failed
// (staged_file.h), and where there is none (the write ran in another library, or failed before
// it began) it is read from the target's folder, which is where it lies in every case a user
// can mend.
enum class write_failure_cause {
    unknown,       // nothing found: the write itself failed
    no_folder,     // the folder does not exist, or a part of its path is a file
    not_allowed,   // no permission to write into the folder (or it is on a read-only disk)
    disk_full,     // the folder's disk has (almost) no room left
    name_too_long, // the name or the whole path is longer than the file system takes
    folder_in_way, // a folder has the file's name
};

// The cause an error of a failing call (an errno value) names; unknown for one a user cannot
// act on.
write_failure_cause cause_of_write_error(int error);

// Looks at a program path (with '\' or '/') that a write failed for.
write_failure_cause diagnose_write_failure(const char* path);

#pragma once
// A folder on a file system of its own, so small that writes into it fail as on a full disk,
// for every user, root included: a tmpfs mounted in a private mount namespace around one
// command line.
#include "tests/support/test_paths.h"

#include <string>

// What run_with_small_folder answers where this machine cannot make a mount namespace.
constexpr int NO_MOUNT_NAMESPACE = -100;

// Runs the command line with `folder` (made when missing) on a file system of `kib` KiB, mode
// 0700; the command's exit status, or NO_MOUNT_NAMESPACE. The command line must not hold a
// double quote.
inline int run_with_small_folder(const std::string& folder, int kib, const std::string& command, std::string* out) {
    if (run_command("mkdir -p '" + folder + "' && unshare -rm true") != 0) return NO_MOUNT_NAMESPACE;
    return run_command("unshare -rm sh -c \"mount -t tmpfs -o size=" + std::to_string(kib) + "k,mode=0700 mox-small '" +
                           folder + "' && exec " + command + "\"",
                       out);
}

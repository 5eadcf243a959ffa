/*
 * Shares short texts between processes as one file per key in the folder MOX_RUN_CACHE names;
 * without that folder, writes do nothing and reads give an empty string, just as for a key not
 * kept yet.
 */
#include "tests/support/run_cache.h"

#include "tests/support/test_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string folder() {
    const char* dir = std::getenv("MOX_RUN_CACHE");
    return dir ? dir : "";
}

} // namespace

std::string run_cache_read(const std::string& key) {
    const std::string dir = folder();
    if (dir.empty() || !file_exists(dir + "/" + key)) return "";
    return read_file(dir + "/" + key);
}

void run_cache_write(const std::string& key, const std::string& text) {
    const std::string dir = folder();
    if (dir.empty() || text.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    // Written beside the key under a name of this process, then renamed over it.
    const std::string part = dir + "/." + key + "." + std::to_string(::getpid());
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream remembers a failed open, write or close, so an incomplete copy is removed here
    // instead of replacing the key's file.
    if (!out || std::rename(part.c_str(), (dir + "/" + key).c_str()) != 0) std::filesystem::remove(part, ignored);
}

#include "tests/support/test_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string build_dir() {
    // Every test program lives in <build>/bin, so the build is the folder above its own.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().parent_path().string();
}

std::string source_dir() { return MOX_TEST_SOURCE_TREE; }

namespace {

// The commands tests start find the tests' own tools first (support/bin: an xvfb-run that lets
// programs started at once share the machine), and SANE sees no scanner unless a test names a
// configuration of its own, however the test program itself was started. The outside tools run
// single-threaded (their threads only wait for each other on a machine running tests side by
// side), and in a ctest run the programs share GStreamer's plugin registry, which each start in
// a home of its own would otherwise build anew.
bool prepare_environment() {
    const std::string tools = source_dir() + "/tests/support/bin";
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (tools + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    ::setenv("SANE_CONFIG_DIR", (source_dir() + "/tests/support/sane/none").c_str(), 1);
    ::setenv("OMP_NUM_THREADS", "1", 0);
    if (const char* run_cache = std::getenv("MOX_RUN_CACHE")) {
        std::error_code ignored;
        std::filesystem::create_directories(run_cache, ignored);
        ::setenv("GST_REGISTRY", (std::string(run_cache) + "/gstreamer-registry.bin").c_str(), 0);
    }
    return true;
}

[[maybe_unused]] const bool environment_prepared = prepare_environment();

} // namespace

int run_command(const std::string& command, std::string* output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    int status = ::pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

temp_folder::temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mox-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? made : "";
}

temp_folder::~temp_folder() {
    // MOX_KEEP_TEMP=1 keeps the folder for a developer to look at (screenshots, saved files).
    const char* keep = std::getenv("MOX_KEEP_TEMP");
    if (keep && *keep == '1') {
        std::fprintf(stderr, "kept %s\n", path_.c_str());
        return;
    }
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

size_t distinct_contents(const std::vector<std::string>& paths) {
    std::set<std::string> contents;
    for (const std::string& path : paths) contents.insert(read_file(path));
    return contents.size();
}

std::string private_world(const temp_folder& folder) {
    ::mkdir(folder.file("run").c_str(), 0700);
    return "env HOME='" + folder.path() + "' XDG_DATA_HOME='" + folder.file("data") + "' XDG_CONFIG_HOME='" +
           folder.file("config") + "' XDG_RUNTIME_DIR='" + folder.file("run") + "' SANE_CONFIG_DIR='" + source_dir() +
           "/tests/support/sane/none' ";
}

std::string developer_events(const std::string& record) {
    std::string kept;
    size_t at = 0;
    while (at < record.size()) {
        size_t end = record.find('\n', at);
        end = end == std::string::npos ? record.size() : end + 1;
        const std::string line = record.substr(at, end - at);
        if (line.rfind("splash ", 0) != 0 && line.rfind("frame ", 0) != 0 && line.rfind("key ", 0) != 0 &&
            line.rfind("panel ", 0) != 0)
            kept += line;
        at = end;
    }
    return kept;
}

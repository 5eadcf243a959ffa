#pragma once
#include <string>
#include <vector>

// Where tests find things, and a scratch folder of their own.

// The build folder (holding bin/, lib/, share/mox/), found from the test program's own place in
// its bin/, and the source tree the build was made from; neither depends on the working folder.
std::string build_dir();
std::string source_dir();

// Runs a shell command line (stderr joined to stdout) and returns its exit status, -1 when it
// could not run or was killed; the output is kept when asked for.
int run_command(const std::string& command, std::string* output = nullptr);

// A fresh empty folder under the system's temporary folder, removed when the object goes.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string& path);
// A developer's record (MOX_DEVELOPER_LOG) without the lines that follow the display's pace
// ("splash ..." and "frame ..."), whose place among the others is not fixed, and without the
// keys received ("key ...") and the panels' comings and goings ("panel ..."), which tests that
// want them read from the whole record.
std::string developer_events(const std::string& record);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// How many different contents the files hold (a missing file counts as empty).
size_t distinct_contents(const std::vector<std::string>& paths);

// The start of a command line ("env HOME=... XDG_...=... ") that puts every folder the
// program uses (data, settings, runtime) into the folder's own subfolders, and gives it a SANE
// configuration without any scanner (a later SANE_CONFIG_DIR word on the line overrides it).
std::string private_world(const temp_folder& folder);

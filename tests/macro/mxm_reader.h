#pragma once
// The independent python reader of macro files (mxm_reader.py), as the macro tests call it.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace macro_test {

inline std::string reader_script() { return source_dir() + "/tests/macro/mxm_reader.py"; }

// The python reader's words of every record of a file: one map per record; [0] is the header.
inline std::vector<std::map<std::string, std::string>> read_with_python(const std::string& path) {
    std::string output;
    EXPECT_EQ(run_command("python3 " + reader_script() + " lines " + path, &output), 0) << output;
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::map<std::string, std::string> row;
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            const size_t eq = w.find('=');
            if (eq != std::string::npos) row[w.substr(0, eq)] = w.substr(eq + 1);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace macro_test

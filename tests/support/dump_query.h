#pragma once
// Reading the program's state dump (moxprobe's "dump FILE.json") in a test.
#include "tests/support/test_paths.h"

#include <string>

// A value of a dump, by a python expression over it (d), as python prints it; empty when the
// expression fails. The expression must not hold a double quote.
inline std::string dump_value(const std::string& dump, const std::string& expression) {
    std::string out;
    run_command("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' '" + dump +
                    "' \"" + expression + "\"",
                &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

/*
 * Takes the first argument as a noun and hands the rest to the registered command of that name,
 * whose return value becomes the exit code; a missing or unknown noun exits with 2.
 */
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        moxtool_print_usage();
        return argc < 2 ? 2 : 0;
    }
    const moxtool_command* command = moxtool_find(argv[1]);
    if (!command) {
        std::fprintf(stderr, "moxtool: unknown noun \"%s\"\n", argv[1]);
        moxtool_print_usage();
        return 2;
    }
    if (argc < 3) return moxtool_usage(*command);
    return command->run(argc - 2, argv + 2);
}

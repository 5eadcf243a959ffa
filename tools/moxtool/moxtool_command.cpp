#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
std::vector<const moxtool_command*>& registry() {
    static std::vector<const moxtool_command*> commands;
    return commands;
}
} // namespace

moxtool_command::moxtool_command(const char* n, const char* u, handler r) : noun(n), usage(u), run(r) {
    registry().push_back(this);
}

const moxtool_command* moxtool_find(const char* noun) {
    for (const moxtool_command* command : registry())
        if (std::strcmp(command->noun, noun) == 0) return command;
    return nullptr;
}

void moxtool_print_usage() {
    std::fprintf(stderr, "usage: moxtool NOUN VERB ...\n");
    for (const moxtool_command* command : registry()) std::fprintf(stderr, "%s", command->usage);
}

int moxtool_fail(const char* message) {
    std::fprintf(stderr, "moxtool: %s\n", message);
    return 1;
}

int moxtool_usage(const moxtool_command& command) {
    std::fprintf(stderr, "usage:\n%s", command.usage);
    return 2;
}

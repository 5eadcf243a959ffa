/*
 * Keeps the list of commands, which their constructors fill and which lookup and help walk in
 * order of registration. The rest is shared by the commands: messages go to stderr and come back
 * as exit codes, 1 for a failure and 2 for wrong usage, and pictures are saved by extension.
 */
#include "tools/moxtool/moxtool_command.h"

#include "image/codecs/dib_bmp.h"
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/gif_save.h"
#include "image/dib_error.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// A local static is built on first use, so a command constructed during another source file's
// static initialisation still finds a list to join.
std::vector<const moxtool_command*>& registry() {
    static std::vector<const moxtool_command*> commands;
    return commands;
}
} // namespace

// The list holds the object's address, so a command must outlive every lookup.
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

int moxtool_fail_with_reason(const char* what) {
    std::string text = what;
    if (*dib_last_error()) text += std::string(": ") + dib_last_error();
    return moxtool_fail(text.c_str());
}

std::string moxtool_upper_extension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    std::string out;
    if (dot)
        for (const char* p = dot + 1; *p; ++p) out += char(std::toupper(static_cast<unsigned char>(*p)));
    return out;
}

// Nonzero means success here, unlike the exit codes above. After a 0, moxtool_fail_with_reason can
// append the error text.
int moxtool_save_by_extension(const char* path, const dib* picture, const dib* alpha, bool with_gif) {
    const std::string ext = moxtool_upper_extension(path);
    if (ext == "BMP") return dib_save_bmp(path, picture);
    if (ext == "PNG") return dib_save_png(path, picture, alpha);
    if (ext == "JPG" || ext == "JPEG") return dib_save_jpeg(path, picture);
    if (with_gif && ext == "GIF") return dib_save_gif(picture, path);
    dib_set_error(with_gif ? "unknown picture file type to write (BMP, PNG, JPEG, GIF)"
                           : "unknown picture file type to write (BMP, PNG, JPEG)");
    return 0;
}

#pragma once
#include <string>

// A moxtool noun: `moxtool NOUN VERB ...`. Each command file defines one static
// moxtool_command, which registers itself; main() finds it by noun.
struct moxtool_command {
    using handler = int (*)(int argc, char** argv); // argv[0] is the verb; returns the exit code

    const char* noun;
    const char* usage; // one line per verb, shown by `moxtool help`
    handler run;

    moxtool_command(const char* noun, const char* usage, handler run);
};

const moxtool_command* moxtool_find(const char* noun);
void moxtool_print_usage();

// Prints "moxtool: <message>" on stderr and returns the failure exit code.
int moxtool_fail(const char* message);
// Prints the usage line of a noun on stderr and returns the usage exit code.
int moxtool_usage(const moxtool_command& command);

// moxtool_fail with the image library's last error, if any, after the message.
int moxtool_fail_with_reason(const char* what);
// The file name's extension after its last dot, in capitals ("" without one).
std::string moxtool_upper_extension(const char* path);

struct dib;
// Writes a picture as the output's extension asks: BMP, PNG (through the alpha when given),
// JPEG and, when with_gif, GIF. 0 with the image library's error set for any other extension
// or a failed write.
int moxtool_save_by_extension(const char* path, const dib* picture, const dib* alpha, bool with_gif);

/*
 * Appends one line per call to TEMP/developer.log under the install path when the environment
 * variable asks for it. The detail and GIF variants end in developer_log, which does the writing;
 * no file handle is kept between calls.
 */
#include "program/developer_log.h"

#include "image/codecs/gif_read.h"
#include "program/constants.h"
#include "program/records/env_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void developer_log(const char* line_start, const char* text, int width, int height) {
    const char* wanted = std::getenv("MOX_DEVELOPER_LOG");
    if (!wanted || !*wanted || g_env.install_path[0] != '/') return;
    std::string log = std::string(g_env.install_path) + "TEMP/developer.log";
    if (FILE* f = std::fopen(log.c_str(), "ab")) {
        // The default width of -1 selects the form without a size; height is not tested.
        if (width >= 0)
            std::fprintf(f, "%s %s %dx%d\n", line_start, text, width, height);
        else
            std::fprintf(f, "%s %s\n", line_start, text);
        std::fclose(f);
    }
}

void developer_log_detail(const char* line_start, const char* text) {
    const char* wanted = std::getenv("MOX_DEVELOPER_LOG");
    if (wanted && std::strcmp(wanted, "detail") == 0) developer_log(line_start, text);
}

void developer_log_gif_cut(const char* path, int frames_kept) {
    char text[SHELL_PATH_SIZE + 96];
    // A path too long for the buffer is cut, and the frame counts after it are lost with it.
    std::snprintf(text, sizeof text, "%s %d frames within %zu frame pixels", path ? path : "", frames_kept,
                  gif_frame_pixel_budget());
    developer_log("gif cut", text);
}

// moxtool qa build|info: alpha strips (".qa" files) built from a coverage picture and shown.
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "image/dib_strip.h"
#include "platform/system/win_file.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds a strip file from a coverage picture, or reads one back and prints its measurements. In a
// build the picture is loaded, turned into a dib_strip and freed before anything is written; the
// strip then goes to a temporary file that takes the final name only when complete. Each branch
// owns its strip and frees it before returning.
int run_qa(int argc, char** argv);

const moxtool_command qa_command{
    "qa",
    "  moxtool qa build MASK FRAMES OUT         strip of an 8-bit coverage picture (BMP or grey PNG)\n"
    "  moxtool qa info FILE                     frames, sizes, box and runs of a .qa file\n",
    run_qa};

int run_qa(int argc, char** argv) {
    if (std::strcmp(argv[0], "build") == 0 && argc == 4) {
        char* end = nullptr;
        long frames = std::strtol(argv[2], &end, 10);
        // An empty argument and trailing characters are refused along with numbers out of range. A
        // number too big for long is clamped by strtol and so fails the upper limit.
        if (!*argv[2] || *end || frames < 1 || frames > STRIP_MAX_FRAMES) return moxtool_fail("FRAMES must be 1 to 30");
        dib* mask = dib_load_file_native(argv[1], nullptr);
        if (!mask) return moxtool_fail((std::string("cannot read the mask: ") + dib_last_error()).c_str());
        dib_strip* strip = dib_strip_build(mask, int(frames));
        dib_free(mask);
        if (!strip) return moxtool_fail("the mask must be an 8-bit picture at least FRAMES pixels wide");
        std::string out = argv[3];
        // Written through a temporary file so that a failed write leaves the old one.
        std::string temp = out + ".partial";
        FILE* file = std::fopen(temp.c_str(), "wb");
        int ok = file && dib_strip_write(strip, file);
        // Buffered data may reach the disk only at fclose, so its result counts as part of the
        // write. It stands on the left of && so that the file is closed even after a failed write.
        if (file) ok = (std::fclose(file) == 0) && ok;
        // The temporary file lies beside the target, so rename can replace the old file in one
        // step without copying between file systems.
        ok = ok && std::rename(temp.c_str(), out.c_str()) == 0;
        if (!ok) std::remove(temp.c_str());
        dib_strip_free(strip);
        return ok ? 0 : moxtool_fail("cannot write the strip");
    }
    if (std::strcmp(argv[0], "info") == 0 && argc == 2) {
        FILE* file = crt_fopen(argv[1], "rb");
        if (!file) return moxtool_fail("cannot open the file");
        dib_strip* strip = dib_strip_read(file);
        std::fclose(file);
        if (!strip) return moxtool_fail((std::string("not a valid strip: ") + dib_last_error()).c_str());
        std::printf("frames %d\nframe %dx%d\noffset %d %d\nbox %d %d %d %d\ncovered %d\n", int(strip->frame_count),
                    int(strip->frame_width), int(strip->height), int(strip->x_offset), int(strip->y_offset),
                    int(strip->box_left), int(strip->box_top), int(strip->box_right), int(strip->box_bottom),
                    int(strip->total));
        // One line a frame, numbered from 0.
        for (int f = 0; f < strip->frame_count; ++f) std::printf("runs %d %d\n", f, int(strip->frames[f].run_count));
        dib_strip_free(strip);
        return 0;
    }
    return moxtool_usage(qa_command);
}

} // namespace

// moxtool gif write|frames: animated GIFs written by the program's GIF writer from pictures, and
// GIF files taken apart by its reader, one PNG per frame.
#include "image/codecs/dib_load.h"
#include "image/codecs/dib_png.h"
#include "image/codecs/gif_read.h"
#include "image/codecs/gif_save.h"
#include "image/dib_core.h"
#include "image/dib_error.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds an animated GIF from still pictures, or takes one apart into numbered PNG files. run_gif
// picks the direction from argv[0] and the argument count. Writing loads one picture at a time,
// hands it to a single _gifsave and frees it before the next; reading steps a gif_anim through its
// frames. The first failure ends either job with an error code, and frames already split off stay
// on disk.
int run_gif(int argc, char** argv);

const moxtool_command gif_command{
    "gif",
    "  moxtool gif write OUT.gif DELAY_CS IN... animated GIF from pictures of one size (looping)\n"
    "  moxtool gif frames IN.gif OUTDIR         each frame as OUTDIR/frame_NNN.png (with its mask as\n"
    "                                           alpha); prints one line per frame: file, delay in ms\n",
    run_gif};

int write_gif(int argc, char** argv) {
    char* end = nullptr;
    long delay = std::strtol(argv[2], &end, 10);
    // strtol alone would take an empty text as 0 and "12x" as 12; the tests on argv[2] and end
    // refuse both. The upper limit is the largest value that the 16-bit delay field of a GIF can
    // hold.
    if (!*argv[2] || *end || delay < 0 || delay > 65535) return moxtool_fail("the delay must be 0..65535 hundredths");
    _gifsave writer;
    writer.set_delay(static_cast<int>(delay));
    for (int i = 3; i < argc; i++) {
        dib* frame = dib_load_file(argv[i]);
        if (!frame) return moxtool_fail_with_reason((std::string("cannot read ") + argv[i]).c_str());
        // The first picture sets the size of the animation, so the writer can be opened only once
        // that picture is loaded.
        if (i == 3 && !writer.open(dib_height(frame), argv[1], dib_width(frame), 0, 1)) {
            dib_free(frame);
            return moxtool_fail_with_reason("cannot start the GIF");
        }
        int added = writer.add_frame(frame);
        dib_free(frame);
        if (!added) return moxtool_fail_with_reason((std::string("cannot add ") + argv[i]).c_str());
    }
    return writer.close() ? 0 : moxtool_fail_with_reason("cannot write the GIF");
}

int split_frames(const char* path, const char* folder) {
    gif_anim* gif = gif_open(path);
    if (!gif) return moxtool_fail_with_reason("cannot read the GIF");
    // A cut file is only reported on stderr: the frames that could be read are still written, and
    // the exit code does not change.
    if (gif->cut) std::fprintf(stderr, "moxtool: %s\n", dib_last_error());
    int result = 0;
    for (int i = 0; i < gif_frame_count(gif) && result == 0; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%03d.png", i + 1);
        std::string out = std::string(folder) + "/" + name;
        dib* picture = gif_frame_to_dib(gif);
        dib* mask = gif_frame_mask(gif);
        if (!picture || !dib_save_png(out.c_str(), picture, mask))
            result = moxtool_fail_with_reason("cannot write a frame");
        else
            std::printf("%s %d\n", name, gif->current->delay_ms);
        dib_free(picture);
        dib_free(mask);
        gif_next_frame(gif);
    }
    gif_close(gif);
    return result;
}

int run_gif(int argc, char** argv) {
    if (std::strcmp(argv[0], "write") == 0 && argc >= 4) return write_gif(argc, argv);
    if (std::strcmp(argv[0], "frames") == 0 && argc == 3) return split_frames(argv[1], argv[2]);
    return moxtool_usage(gif_command);
}

} // namespace

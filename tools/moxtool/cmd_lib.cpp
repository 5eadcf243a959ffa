// moxtool lib: the library's files. Lists a library folder, shows, builds and unpacks ".pam"
// animations and ".gir" character sets, imports a GIF as an animation and makes thumbnails.
//
// Unpacked forms are the source forms the program builds from:
//   animation NNN: NNN$FF.png (RGBA frames, the alpha is the mask) and NNN.ini, section "TIMER"
//     key "DELAY", and section "PLACE" with the stored tick, current frame and position;
//   character set II: IIAAFF.png (RGBA full frames per action and frame) and II.ini, section
//     "TIMER" with each action's delay under its number.
// Building the unpacked form again gives the same file byte for byte. NNN and II are the
// digits of the file's name (0 when it has none).
#include "image/codecs/dib_jpeg.h"
#include "image/codecs/dib_png.h"
#include "image/dib_composite.h"
#include "image/dib_error.h"
#include "image/dib_geometry.h"
#include "library_formats/anim_gif.h"
#include "library_formats/anim_stock.h"
#include "library_formats/girl_set.h"
#include "library_formats/timing_file.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Inspects, unpacks, rebuilds and lists animation and character set files, and makes thumbnails of
// them. run_lib checks the verb and argument count, then mostly chooses between an anim_node path
// and a girl_set path by the file's extension. Unpacking writes one PNG per frame plus an ini
// file, and building reads the same names back, so the name patterns and ini keys on the two sides
// have to stay equal. The number in those names comes from the name of the .pam or .gir file, not
// from the folder.
int run_lib(int argc, char** argv);

const moxtool_command lib_command{
    "lib",
    "  moxtool lib list FOLDER                  the animations, character sets and thumbnails of a library folder\n"
    "  moxtool lib info FILE                    what a .pam or .gir file holds\n"
    "  moxtool lib unpack FILE DIR              a .pam or .gir as frame pictures and a timing file\n"
    "  moxtool lib build DIR OUT                a .pam or .gir (by OUT's extension) from its unpacked form\n"
    "  moxtool lib import-gif GIF OUT.pam [THUMB.jpg]  a GIF as an animation (thumbnail 61 x 46)\n"
    "  moxtool lib thumb FILE OUT.jpg W H       frame 0 of a .pam or .gir through its mask on white\n",
    run_lib};

// Size of the optional thumbnail that import-gif writes; the thumb verb takes its size from the
// command line instead.
constexpr int own_thumb_width = 61;
constexpr int own_thumb_height = 46;

// Compares the end of s without regard to case. Only the characters of s are lowered, so a suffix
// with capital letters would not match.
bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

// The digits of a file's name (before its extension); 0 without any.
int number_of(const std::string& path) {
    size_t start = path.find_last_of('/');
    start = start == std::string::npos ? 0 : start + 1;
    int n = 0;
    bool any = false;
    // Only the digits that open the name count: dir/012i.jpg gives 12 and cat7.pam gives 0. The
    // test n < 100000 lets at most one more digit in after 99999, so the result stays at or below
    // 999999 and cannot overflow an int.
    for (size_t i = start; i < path.size() && std::isdigit(static_cast<unsigned char>(path[i])) && n < 100000; i++) {
        n = n * 10 + (path[i] - '0');
        any = true;
    }
    return any ? n : 0;
}

// Fills pattern with up to three integers. Patterns with fewer fields are fine, since printf
// ignores extra arguments; text beyond 63 characters would be cut off.
std::string format(const char* pattern, int a, int b = 0, int c = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

bool write_text(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered bytes may fail to reach the disk only at that point.
    return (std::fclose(file) == 0) && ok;
}

// An integer key of a timing file's section, or the fallback.
long ini_integer(const std::string& path, const char* section, const char* key, long fallback) {
    // The whole file is read on every call, and a key that occurs twice in its section yields the
    // last value. Names must match exactly, with no blanks before the key or the equals sign. With
    // [PLACE] followed by TICK=3, asking for PLACE and TICK gives 3; a key whose value has no
    // digits gives 0, not the fallback.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return fallback;
    char line[256];
    bool in_section = false;
    long value = fallback;
    while (std::fgets(line, sizeof line, file)) {
        std::string s = line;
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
        if (!s.empty() && s[0] == '[') {
            in_section = s == std::string("[") + section + "]";
        } else if (in_section && s.rfind(std::string(key) + "=", 0) == 0) {
            value = std::strtol(s.c_str() + std::strlen(key) + 1, nullptr, 10);
        }
    }
    std::fclose(file);
    return value;
}

// ---- animations ----

void print_pam(const anim_node* n) {
    std::printf("frames %d\ndelay %d\ntick %d\ncurrent frame %d\nposition %d %d\nsize %d x %d\n", int(n->frame_count),
                int(n->delay), int(n->tick), int(n->current_frame), int(n->x), int(n->y), int(n->width), int(n->height));
}

// Writes the frames of animation 12 as 012$00.png, 012$01.png and so on, image and mask together,
// then the ini file. The first failed save ends the loop and also keeps the ini from being
// written.
int unpack_pam(const char* file, const std::string& dir) {
    anim_node* node = anim_read_pam_file(file);
    if (!node) return moxtool_fail_with_reason("not a valid animation");
    const int number = number_of(file);
    int ok = 1;
    for (LONG f = 0; ok && f < node->frame_count; f++) {
        const std::string path = dir + "/" + format("%03d$%02d.png", number, int(f));
        ok = dib_save_png(path.c_str(), node->images[f], node->masks[f]);
    }
    // build_pam looks these sections and keys up by name. The PLACE values are stored so that
    // rebuilding restores the playing state and position, not just the pictures and the delay.
    const std::string ini = "[TIMER]\nDELAY=" + std::to_string(node->delay) +
                            "\n[PLACE]\nTICK=" + std::to_string(node->tick) +
                            "\nFRAME=" + std::to_string(node->current_frame) + "\nX=" + std::to_string(node->x) +
                            "\nY=" + std::to_string(node->y) + "\n";
    ok = ok && write_text(dir + "/" + format("%03d.ini", number), ini);
    anim_node_free(node);
    return ok ? 0 : moxtool_fail("cannot write the unpacked animation");
}

int build_pam(const std::string& dir, const char* out) {
    // The number is taken from the output name, so the pictures and the ini in dir must carry that
    // same number: building 012.pam looks for 012$00.png and 012.ini.
    const int number = number_of(out);
    const std::string timing = dir + "/" + format("%03d.ini", number);
    std::string why;
    // The builder gets each frame's path through the lambda and the position as plain values; a
    // missing X or Y falls back to 0. On failure, why supplies the reason for the message.
    anim_node* node = anim_build_from_frames([&](int f) { return dir + "/" + format("%03d$%02d.png", number, f); },
                                             timing, LONG(ini_integer(timing, "PLACE", "X", 0)),
                                             LONG(ini_integer(timing, "PLACE", "Y", 0)), &why);
    if (!node) return moxtool_fail(("cannot build the animation: " + why).c_str());
    const long tick = ini_integer(timing, "PLACE", "TICK", 0), frame = ini_integer(timing, "PLACE", "FRAME", 0);
    // A stored state that does not fit the rebuilt animation restarts at 0. With a delay of 10 the
    // tick may be 0 to 9, and with 5 frames a FRAME of 5 is already out of range.
    node->tick = tick >= 0 && tick < node->delay ? LONG(tick) : 0;
    node->current_frame = frame >= 0 && frame < node->frame_count ? LONG(frame) : 0;
    const int ok = anim_write_pam_file(out, node);
    anim_node_free(node);
    return ok ? 0 : moxtool_fail("cannot write the animation");
}

// ---- character sets ----

void print_gir(const girl_set* s) {
    std::printf("actions %d\nlargest frame %d x %d\n", int(s->action_count), int(s->max_width), int(s->max_height));
    for (int a = 0; a < s->action_count; a++)
        std::printf("action %d: frames %d, frame %d x %d, delay %d\n", a, int(s->frame_counts[a]),
                    int(s->frame_widths[a]), int(s->frame_heights[a]), int(s->delays[a]));
}

int unpack_gir(const char* file, const std::string& dir) {
    girl_set* set = girl_set_read_file(file);
    if (!set) return moxtool_fail_with_reason("not a valid character set");
    const int index = number_of(file);
    bool ok = true;
    std::string ini = "[TIMER]\n";
    for (int a = 0; ok && a < set->action_count; a++) {
        // One line per action, with its number as the key: action 2 with a delay of 8 gives 2=8.
        ini += std::to_string(a) + "=" + std::to_string(set->delays[a]) + "\n";
        for (int f = 0; ok && f < set->frame_counts[a]; f++) {
            // The full frame: the box's colours and mask at their place, the rest white and clear.
            dib* image = dib_create(set->frame_widths[a], set->frame_heights[a], true, RGB(255, 255, 255));
            dib* alpha = dib_create(set->frame_widths[a], set->frame_heights[a], false, 0);
            const dib_strip* strip = set->strips[a][f];
            const dib* mask = girl_frame_mask(set, a, f);
            // In this chain a failed allocation, a missing mask or a failed blit skips the steps
            // after it. Colour and mask go to the same offset, or they would no longer match in
            // the PNG. image and alpha are freed below whether the chain succeeds or not.
            ok = image && alpha && mask &&
                 dib_blit_unscaled(image, strip->x_offset, strip->y_offset, set->images[a][f], 0, 0, strip->frame_width,
                                   strip->height) &&
                 dib_blit_unscaled(alpha, strip->x_offset, strip->y_offset, mask, 0, 0, strip->frame_width,
                                   strip->height) &&
                 dib_save_png((dir + "/" + format("%02d%02d%02d.png", index, a, f)).c_str(), image, alpha);
            dib_free(image);
            dib_free(alpha);
        }
    }
    ok = ok && write_text(dir + "/" + format("%02d.ini", index), ini);
    girl_set_free(set);
    return ok ? 0 : moxtool_fail("cannot write the unpacked character set");
}

int build_gir(const std::string& dir, const char* out) {
    // As in build_pam, the number in the output name selects the source files. The picture
    // callback turns action and frame into a name: set 5, action 3, frame 12 is 050312.png.
    const int index = number_of(out);
    girl_source source;
    source.png = true;
    source.picture = [&](int a, int f) { return dir + "/" + format("%02d%02d%02d.png", index, a, f); };
    source.timing = dir + "/" + format("%02d.ini", index);
    std::string why;
    girl_set* set = girl_set_build(source, &why);
    if (!set) return moxtool_fail(("cannot build the character set: " + why).c_str());
    const int ok = girl_set_write_file(set, out);
    girl_set_free(set);
    return ok ? 0 : moxtool_fail("cannot write the character set");
}

// Frame 0 of action 0 of a set as a node of one frame, for its thumbnail.
dib* gir_thumbnail(const char* path, int width, int height) {
    girl_set* set = girl_set_read_file(path);
    // An unreadable file and a set without a valid first frame both end as null. The check has to
    // come before images[0][0] is touched.
    if (!set || !girl_frame_valid(set, 0, 0)) {
        girl_set_free(set);
        return nullptr;
    }
    // The frame's box, centred on the thumbnail and shrunk to fit it, through its mask on white.
    const dib* image = set->images[0][0];
    const dib* mask = girl_frame_mask(set, 0, 0);
    // The 1.0 keeps small frames at their own size. A box of 122 x 184 for a 61 x 46 thumbnail
    // gives ratios of 0.5 and 0.25; the smaller wins, so w is 30, h is 46 and the box lands at x
    // 15, y 0.
    const double scale = std::min({1.0, double(width) / dib_width(image), double(height) / dib_height(image)});
    // Truncation could bring a very thin frame down to 0, so each side is held at 1 or more.
    const int w = std::max(1, int(dib_width(image) * scale)), h = std::max(1, int(dib_height(image) * scale));
    dib* result = dib_create(width, height, true, RGB(255, 255, 255));
    dib* small_image = dib_create(w, h, true, 0);
    dib* small_mask = dib_create(w, h, false, 0);
    if (result && small_image && small_mask && dib_copy_scaled(small_image, image, true) &&
        dib_copy_scaled(small_mask, mask, true))
        dib_composite(result, (width - w) / 2, (height - h) / 2, w, h, small_image, small_mask, 0, 1.0f);
    dib_free(small_image);
    dib_free(small_mask);
    girl_set_free(set);
    return result;
}

// ---- listing ----

int list_folder(const std::string& folder) {
    // Prints the known entries in name order and keeps going past damaged animations and sets;
    // these are counted, and a single one turns the exit code into 1.
    DIR* d = opendir(folder.c_str());
    if (!d) return moxtool_fail("cannot open the folder");
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    // readdir returns names in no fixed order, so sorting makes the output repeatable.
    std::sort(names.begin(), names.end());
    int bad = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        if (ends_with(name, ".pam")) {
            anim_node* n = anim_read_pam_file(path.c_str());
            if (n)
                std::printf("%s animation: %d frames, %d x %d, delay %d\n", name.c_str(), int(n->frame_count),
                            int(n->width), int(n->height), int(n->delay));
            else
                std::printf("%s damaged: %s\n", name.c_str(), dib_last_error()), bad++;
            anim_node_free(n);
        } else if (ends_with(name, ".gir")) {
            girl_set* s = girl_set_read_file(path.c_str());
            if (s) {
                int frames = 0;
                for (int a = 0; a < s->action_count; a++) frames += s->frame_counts[a];
                std::printf("%s character set: %d actions, %d frames, largest %d x %d\n", name.c_str(),
                            int(s->action_count), frames, int(s->max_width), int(s->max_height));
            } else {
                std::printf("%s damaged: %s\n", name.c_str(), dib_last_error()), bad++;
            }
            girl_set_free(s);
        } else if (ends_with(name, "i.jpg")) {
            dib* t = dib_read_jpeg(path.c_str());
            std::printf("%s thumbnail: %d x %d\n", name.c_str(), dib_width(t), dib_height(t));
            dib_free(t);
        } else {
            // Files of other kinds are passed over silently; among the remaining entries only
            // subfolders get a line.
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) std::printf("%s folder\n", name.c_str());
        }
    }
    return bad ? 1 : 0;
}

bool parse_size(const char* text, int* out) { return moxtool_parse_whole(text, 1, 1024, out); }

int run_lib(int argc, char** argv) {
    const std::string verb = argv[0];
    if (verb == "list" && argc == 2) return list_folder(argv[1]);
    if (verb == "info" && argc == 2) {
        // A name that does not end in .pam is tried as a character set, and it is left to that
        // reader to turn it down.
        if (ends_with(argv[1], ".pam")) {
            anim_node* n = anim_read_pam_file(argv[1]);
            if (!n) return moxtool_fail_with_reason("not a valid animation");
            print_pam(n);
            anim_node_free(n);
            return 0;
        }
        girl_set* s = girl_set_read_file(argv[1]);
        if (!s) return moxtool_fail_with_reason("not a valid character set");
        print_gir(s);
        girl_set_free(s);
        return 0;
    }
    if (verb == "unpack" && argc == 3) {
        // The folder has to exist already; it is not created here.
        struct stat st;
        if (stat(argv[2], &st) != 0 || !S_ISDIR(st.st_mode)) return moxtool_fail("DIR must be a folder");
        return ends_with(argv[1], ".pam") ? unpack_pam(argv[1], argv[2]) : unpack_gir(argv[1], argv[2]);
    }
    if (verb == "build" && argc == 3) {
        if (ends_with(argv[2], ".pam")) return build_pam(argv[1], argv[2]);
        if (ends_with(argv[2], ".gir")) return build_gir(argv[1], argv[2]);
        return moxtool_fail("OUT must end with .pam or .gir");
    }
    if (verb == "import-gif" && (argc == 3 || argc == 4)) {
        anim_node* n = anim_node_from_gif(argv[1]);
        if (!n) return moxtool_fail_with_reason("cannot read the GIF");
        // The animation is written before the thumbnail is tried, so a failed thumbnail leaves the
        // .pam on disk while the command still reports an error.
        int ok = anim_write_pam_file(argv[2], n);
        if (ok && argc == 4) {
            dib* thumb = anim_thumbnail(n, own_thumb_width, own_thumb_height);
            ok = thumb && dib_save_jpeg(argv[3], thumb);
            dib_free(thumb);
        }
        anim_node_free(n);
        return ok ? 0 : moxtool_fail("cannot write the animation");
    }
    if (verb == "thumb" && argc == 5) {
        int w = 0, h = 0;
        if (!parse_size(argv[3], &w) || !parse_size(argv[4], &h)) return moxtool_fail("W and H must be 1 to 1024");
        dib* thumb = nullptr;
        if (ends_with(argv[1], ".pam")) {
            anim_node* n = anim_read_pam_file(argv[1]);
            thumb = anim_thumbnail(n, w, h);
            anim_node_free(n);
        } else {
            thumb = gir_thumbnail(argv[1], w, h);
        }
        if (!thumb) return moxtool_fail_with_reason("cannot read the file");
        const int ok = dib_save_jpeg(argv[2], thumb);
        dib_free(thumb);
        return ok ? 0 : moxtool_fail("cannot write the thumbnail");
    }
    return moxtool_usage(lib_command);
}

} // namespace

// Animation files: the refusals the record reader adds, stock builds from frames, GIF import.
#include "image/codecs/dib_png.h"
#include "image/codecs/gif_read.h"
#include "image/dib_error.h"
#include "library_formats/anim_gif.h"
#include "library_formats/anim_stock.h"
#include "library_formats/library_paths.h"
#include "tests/library_formats/lib_fixture.h"
#include "tests/support/fixture_files.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lib_test;

namespace {

// The bytes go through a real file because the reader takes a path. The error text is copied at
// once, before another call can replace it.
anim_ptr read_pam_bytes(const std::string& bytes, std::string* why = nullptr) {
    temp_folder folder;
    write_file(folder.file("000.pam"), bytes);
    anim_ptr a(anim_read_pam_file(folder.file("000.pam").c_str()));
    if (why) *why = dib_last_error();
    return a;
}

// Eight 32-bit numbers make a head of 32 bytes, so good.substr(32) below keeps the frames and
// drops the old head.
std::string fields(int delay, int tick, int frames, int current, int x, int y, int w, int h) {
    return le32(delay) + le32(tick) + le32(frames) + le32(current) + le32(x) + le32(y) + le32(w) + le32(h);
}

TEST(AnimFile, HostileRecordsAreRefusedWithAReasonLeavingNothing) {
    anim_ptr a(make_animation(2, 6, 5, 1));
    const std::string good = pam_bytes(a.get());
    ASSERT_TRUE(read_pam_bytes(good));
    dib_ptr image = pattern_picture(6, 5, 1);
    dib_ptr other = pattern_picture(7, 5, 1);
    dib_ptr mask = box_mask(6, 5, RECT{0, 0, 6, 5});
    dib_ptr other_mask = box_mask(7, 5, RECT{0, 0, 7, 5});
    const std::string frame = block_of(image.get()) + block_of(mask.get());
    std::string many_frames;
    // All 101 frames are really there, so it is the count that is refused and not a file that ends
    // early.
    for (int i = 0; i < 101; i++) many_frames += frame;
    // The reason is only a part of the error text. The 4000 x 4000 row holds one small frame and
    // must still fail as too large, so the total for 100 frames is judged before the missing ones
    // are noticed.
    struct row {
        const char* what;
        std::string bytes;
        const char* reason;
    } rows[] = {
        {"frame count 0", fields(1, 0, 0, 0, 0, 0, 6, 5) + good.substr(32), "frame count"},
        {"frame count -1", fields(1, 0, -1, 0, 0, 0, 6, 5) + good.substr(32), "frame count"},
        {"frame count 101", fields(1, 0, 101, 0, 0, 0, 6, 5) + many_frames, "frame count"},
        {"frame count past the file", fields(1, 0, 100, 0, 0, 0, 6, 5) + good.substr(32), "frame"},
        {"frames too large together", fields(1, 0, 100, 0, 0, 0, 4000, 4000) + frame, "too large"},
        {"frame of another size than the record",
         fields(1, 0, 1, 0, 0, 0, 6, 5) + block_of(other.get()) + block_of(other_mask.get()), "size"},
        {"mask of another size", fields(1, 0, 1, 0, 0, 0, 6, 5) + block_of(image.get()) + block_of(other_mask.get()),
         "size"},
        {"mask missing", fields(1, 0, 1, 0, 0, 0, 6, 5) + block_of(image.get()), "mask"},
        {"bytes after the record", good + "zz", "bytes follow"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Counted after the shared pictures exist, so a difference at the end of the row comes
        // from what the refused read left allocated.
        const int64_t blocks = mem_live_blocks();
        std::string why;
        EXPECT_FALSE(read_pam_bytes(r.bytes, &why));
        EXPECT_NE(why.find(r.reason), std::string::npos) << why;
        EXPECT_EQ(mem_live_blocks(), blocks);
    }
    // A delay below 1 reads as 1; a current frame or tick out of range as 0.
    anim_ptr b = read_pam_bytes(fields(0, 7, 2, 9, 0, 0, 6, 5) + good.substr(32));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->delay, 1);
    EXPECT_EQ(b->tick, 0);
    EXPECT_EQ(b->current_frame, 0);
}

TEST(AnimFile, WriterNeverBreaksTheRecordItIsIn) {
    // A frame of the wrong size and a missing mask are written as the reader accepts them.
    anim_ptr a(make_animation(2, 6, 5, 2));
    // The node owns its pictures: the old one is freed before its slot is overwritten, and
    // release() hands over the new one. The freed mask's slot is set to null so that it is not
    // freed twice.
    dib_free(a->images[1]);
    a->images[1] = pattern_picture(9, 9, 3).release();
    dib_free(a->masks[0]);
    a->masks[0] = nullptr;
    anim_ptr b = read_pam_bytes(pam_bytes(a.get()));
    ASSERT_TRUE(b);
    EXPECT_EQ(dib_width(b->images[1]), 6);
    EXPECT_EQ(*dib_pixel_ptr(b->masks[0], 2, 2), 255);
}

// The path hooks are plain functions and cannot carry a folder, so they share this one. Only one
// library_root can be in force at a time.
std::string g_root;
// Joins root and name, turns backslashes into slashes and cuts the result to LIBRARY_PATH_SIZE,
// which out must be able to hold.
void test_resolve(char* out, const char* name) {
    std::string path = g_root + "/" + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::snprintf(out, LIBRARY_PATH_SIZE, "%s", path.c_str());
}
// The first character of the code is dropped, so the code must not be empty.
void test_build(char* out, const char* code) { test_resolve(out, code + 1); }

// Points the library at a fresh folder for one test. The destructor's body runs before the folder
// member is destroyed, so the hooks are taken away while the folder still exists.
struct library_root {
    temp_folder folder;
    library_root() {
        g_root = folder.path();
        library_set_paths(test_resolve, test_build);
    }
    ~library_root() { library_set_paths(nullptr, nullptr); }
    void write_frame(const char* name, int w, int h, int seed, bool alpha = true) {
        dib_ptr image = pattern_picture(w, h, seed);
        dib_ptr mask = box_mask(w, h, RECT{1, 1, w - 1, h - 1});
        dib_save_png(folder.file(name).c_str(), image.get(), alpha ? mask.get() : nullptr);
    }
};

TEST(AnimStock, BuildsFromFramesWithTheDelayAndCachesWhenAskedTo) {
    library_root root;
    run_command("mkdir -p " + root.folder.file("Glib/anim0/bmp"));
    root.write_frame("Glib/anim0/bmp/003$00.png", 10, 8, 0);
    root.write_frame("Glib/anim0/bmp/003$01.png", 10, 8, 1);
    root.write_frame("Glib/anim0/bmp/003$03.png", 10, 8, 3); // after a gap: not a frame
    write_file(root.folder.file("Glib/anim0/bmp/003.ini"), "[timer]\ndelay = 4\n");
    LONG w = 0, h = 0;
    EXPECT_EQ(anim_stock_size(&w, &h, "anim0", 3), 1);
    EXPECT_EQ(w, 10);
    // The last argument 1 builds from the frames even if a cache exists; the 0 further down lets
    // the cache answer.
    anim_ptr a(anim_load_stock("anim0", 3, 5, 6, 1));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->frame_count, 2);
    EXPECT_EQ(a->delay, 4);
    EXPECT_EQ(a->x, 5);
    EXPECT_EQ(a->shown, 1);
    // The rebuild wrote the cache, which a later load reads at its own position.
    anim_ptr cached(anim_read_pam_file(root.folder.file("Glib/anim0/003.pam").c_str()));
    ASSERT_TRUE(cached);
    anim_ptr b(anim_load_stock("anim0", 3, 20, 30, 0));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x, 20);
    EXPECT_EQ(b->frame_count, 2);

    // Delay texts: missing, below 2 or not a number give 1.
    const char* texts[] = {"", "[TIMER]\nDELAY=1\n", "[TIMER]\nDELAY=0\n", "[TIMER]\nDELAY=abc\n", "[OTHER]\nDELAY=5\n"};
    // Each pass rebuilds, because the cached record would otherwise keep the delay of an earlier
    // build. The last text does hold a 5, but in another section.
    for (const char* text : texts) {
        write_file(root.folder.file("Glib/anim0/bmp/003.ini"), text);
        anim_ptr c(anim_load_stock("anim0", 3, 0, 0, 1));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->delay, 1) << text;
    }
    // A frame without alpha fails the build.
    root.write_frame("Glib/anim0/bmp/004$00.png", 10, 8, 0, false);
    // Number 004 has a frame without alpha; 005 has neither frames nor a cache.
    EXPECT_FALSE(anim_load_stock("anim0", 4, 0, 0, 0));
    EXPECT_FALSE(anim_load_stock("anim0", 5, 0, 0, 0));
    EXPECT_EQ(anim_stock_size(&w, &h, "anim0", 5), 0);
}

TEST(AnimGif, ImportKeepsAHundredFramesAndWritesRecordAndThumbnail) {
    library_root root;
    run_command("mkdir -p " + root.folder.file("Glib/animme"));
    // 150 frames of 20 x 10 without a delay, made by PIL.
    const std::string gif = root.folder.file("many.gif");
    ASSERT_TRUE(make_animated_gif(gif, 20, 10, 150, 0));
    // Starts at -1, so the 0 expected below must have been written by the import.
    int kept_at_budget = -1;
    // The 7 becomes 007 in both file names, and 61 x 46 is the size of the thumbnail.
    ASSERT_EQ(anim_import_gif(61, 46, 7, gif.c_str(), &kept_at_budget), 1);
    EXPECT_EQ(kept_at_budget, 0) << "a hundred frames of 20 x 10 are far within the budget";
    anim_ptr a(anim_read_pam_file(root.folder.file("Glib/animme/007.pam").c_str()));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->frame_count, ANIM_MAX_FRAMES);
    EXPECT_EQ(a->delay, 1);
    EXPECT_EQ(a->width, 20);
    // No transparency: every mask is opaque.
    EXPECT_EQ(*dib_pixel_ptr(a->masks[5], 3, 3), 255);
    std::string out;
    ASSERT_EQ(run_command("identify -format '%w %h' " + root.folder.file("Glib/animme/007i.jpg"), &out), 0);
    EXPECT_EQ(out, "61 46");
    // Under a budget of 40 such frames the import stops there and says how many it kept.
    gif_set_pixel_limit(20 * 10 * 40);
    anim_ptr cut(anim_node_from_gif(gif.c_str(), &kept_at_budget));
    // The limit outlives the call, so it is put back before the first check that could leave the
    // test.
    gif_set_pixel_limit(0);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->frame_count, 40);
    EXPECT_EQ(kept_at_budget, 40);
    // Not a GIF, or no folder to write into: nothing added, nothing left.
    write_file(root.folder.file("bad.gif"), "GIF89a nonsense");
    EXPECT_EQ(anim_import_gif(61, 46, 8, root.folder.file("bad.gif").c_str()), 0);
    // A plain file takes the folder's name, so writing below it fails whatever rights the user
    // has.
    run_command("rm -rf " + root.folder.file("Glib/animme") + " && touch " + root.folder.file("Glib/animme"));
    EXPECT_EQ(anim_import_gif(61, 46, 9, gif.c_str()), 0);
}

} // namespace

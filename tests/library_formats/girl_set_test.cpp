// Character sets: building from source pictures, the ".gir" file and its refusals, frames and
// stamp instances.
#include "library_formats/girl_set.h"

#include "image/codecs/dib_png.h"
#include "image/dib_error.h"
#include "library_formats/girl_instance.h"
#include "platform/crt_random.h"
#include "tests/library_formats/lib_fixture.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace lib_test;

namespace {

// A picture is one run of memory, so memcmp compares its header and pixels together. The sizes are
// compared first, which keeps memcmp from running past the shorter block.
bool same_block(const dib* a, const dib* b) {
    return dib_total_size(a) == dib_total_size(b) && std::memcmp(a, b, dib_total_size(a)) == 0;
}

girl_ptr read_gir_bytes(const std::string& bytes, std::string* why = nullptr) {
    temp_folder folder;
    write_file(folder.file("00.gir"), bytes);
    girl_ptr set(girl_set_read_file(folder.file("00.gir").c_str()));
    if (why) *why = dib_last_error();
    return set;
}

TEST(GirlSet, BuildsFromPngFramesCroppedToTheirBoxWithDelays) {
    temp_folder folder;
    // The keys are action numbers. The file must be there before make_girl_set runs, as the build
    // reads it.
    write_file(folder.file("00.ini"), "[TIMER]\n0=3\n1=x\n2=0\n");
    girl_ptr set(make_girl_set(folder.path(), 3, 5, 40, 30));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->action_count, 3);
    EXPECT_EQ(set->max_width, 40);
    EXPECT_EQ(set->max_height, 30);
    EXPECT_EQ(set->delays[0], 3);
    EXPECT_EQ(set->delays[1], 1); // not a number
    EXPECT_EQ(set->delays[2], 1); // below 1
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(set->frame_counts[a], 5);
        EXPECT_EQ(set->frame_widths[a], 40);
        // Frame 2 is checked in each action. Its alpha box starts at (a + 2, 2 + 3) and ends at
        // (40 - 4, 30 - 5), so action 1 gives an offset of 3, a width of 33 and a height of 20.
        const dib_strip* s = set->strips[a][2];
        // The alpha covers (a + 2, 5) .. (36, 25): the strip is trimmed to that box.
        EXPECT_EQ(s->x_offset, a + 2);
        EXPECT_EQ(s->y_offset, 5);
        EXPECT_EQ(s->frame_width, 36 - (a + 2));
        EXPECT_EQ(s->height, 20);
        EXPECT_EQ(dib_width(set->images[a][2]), s->frame_width);
        EXPECT_EQ(dib_height(set->images[a][2]), 20);
        // The box's colours are the source picture's at that place.
        dib_ptr source = pattern_picture(40, 30, a * 10 + 2);
        // The seed a * 10 + 2 is the one write_girl_frame used for this frame; three bytes are one
        // pixel.
        EXPECT_EQ(std::memcmp(dib_pixel_ptr(set->images[a][2], 0, 0), dib_pixel_ptr(source.get(), a + 2, 5), 3), 0);
    }
    // A frame centred on (300, 300) covers its box moved by half the frame size.
    RECT r;
    // Left is 300 - 20 + 2 = 282 and top is 300 - 15 + 3 = 288, since frame 0 of action 0 has its
    // box at (2, 3).
    girl_frame_rect(set.get(), 0, 300, 300, 0, &r);
    EXPECT_EQ(r.left, 300 - 20 + 2);
    EXPECT_EQ(r.top, 300 - 15 + 3);
    // Action 3 is one past the last of three and gives a rectangle without width.
    girl_frame_rect(set.get(), 3, 300, 300, 0, &r);
    EXPECT_EQ(r.right - r.left, 0);
}

TEST(GirlSet, KeepsThirtyActionsAndRefusesBrokenSources) {
    temp_folder folder;
    // All 35 actions are on disk, and the surplus five are dropped without failing the build. At
    // 12 pixels wide, actions from 6 on have an empty alpha box, which the build accepts too.
    girl_ptr many(make_girl_set(folder.path(), 35, 1, 12, 12));
    ASSERT_TRUE(many);
    EXPECT_EQ(many->action_count, GIRL_MAX_ACTIONS);

    // A frame without alpha, and frames of one action in two sizes, fail the whole build.
    temp_folder bad;
    girl_ptr first(make_girl_set(bad.path(), 1, 2, 12, 12));
    ASSERT_TRUE(first);
    dib_ptr opaque = pattern_picture(12, 12, 0);
    dib_save_png(bad.file("000001.png").c_str(), opaque.get(), nullptr);
    // The source is filled in by hand because make_girl_set would first write good frames over the
    // broken one.
    girl_source source;
    source.picture = [&](int a, int f) {
        char n[32];
        std::snprintf(n, sizeof n, "00%02d%02d.png", a, f);
        return bad.file(n);
    };
    std::string why;
    const int64_t blocks = mem_live_blocks();
    EXPECT_FALSE(girl_set_build(source, &why));
    EXPECT_NE(why.find("alpha"), std::string::npos) << why;
    // This frame has alpha again but is 14 wide where frame 0 is 12, so only the size can be at
    // fault.
    write_girl_frame(bad.file("000001.png"), 14, 12, 0, 1);
    EXPECT_FALSE(girl_set_build(source, &why));
    EXPECT_NE(why.find("size"), std::string::npos) << why;
    EXPECT_EQ(mem_live_blocks(), blocks);
}

TEST(GirlSet, WrittenAndReadBackTheSameWithMasksBuiltOnDemand) {
    temp_folder folder;
    write_file(folder.file("00.ini"), "[TIMER]\n1=4\n");
    girl_ptr set(make_girl_set(folder.path(), 2, 3, 24, 20));
    ASSERT_TRUE(set);
    ASSERT_TRUE(girl_set_write_file(set.get(), folder.file("00.gir").c_str()));
    girl_ptr back(girl_set_read_file(folder.file("00.gir").c_str()));
    ASSERT_TRUE(back) << dib_last_error();
    EXPECT_EQ(back->action_count, 2);
    EXPECT_EQ(back->delays[1], 4);
    for (int a = 0; a < 2; a++)
        for (int f = 0; f < 3; f++) {
            EXPECT_TRUE(same_block(set->images[a][f], back->images[a][f]));
            EXPECT_EQ(strip_of(set->strips[a][f]), strip_of(back->strips[a][f]));
            // The file carries no masks: the slot is null after reading until girl_frame_mask is
            // asked for that frame, and the mask made then equals the one from the build.
            EXPECT_EQ(back->masks[a][f], nullptr);
            const dib* mask = girl_frame_mask(back.get(), a, f);
            ASSERT_TRUE(mask);
            EXPECT_TRUE(same_block(mask, set->masks[a][f]));
        }
    // Writing the read set gives the same bytes.
    ASSERT_TRUE(girl_set_write_file(back.get(), folder.file("01.gir").c_str()));
    // By now the masks of the read set have been made, so equal bytes also show that masks do not
    // reach the file.
    EXPECT_EQ(read_file(folder.file("00.gir")), read_file(folder.file("01.gir")));
}

TEST(GirlSet, HostileFilesAreRefusedWithAReasonLeavingNothing) {
    temp_folder folder;
    girl_ptr set(make_girl_set(folder.path(), 1, 2, 24, 20));
    ASSERT_TRUE(set);
    // In the file a frame is its picture block followed directly by its strip.
    const std::string frame0 = block_of(set->images[0][0]) + strip_of(set->strips[0][0]);
    const std::string frame1 = block_of(set->images[0][1]) + strip_of(set->strips[0][1]);
    // The head is 2 + 4 + 4 + 4 = 14 bytes, which is why good.substr(14) keeps everything after
    // it.
    auto head = [](int magic, int n, int mw, int mh) { return le16(magic) + le32(n) + le32(mw) + le32(mh); };
    // One number for each of four arrays, enough for a set with a single action. With the head
    // they end at byte 30, so a cut at 20 falls inside them.
    auto arrays = [](int frames, int w, int h, int delay) { return le32(frames) + le32(w) + le32(h) + le32(delay); };
    const std::string good = head(551, 1, 24, 20) + arrays(2, 24, 20, 1) + frame0 + frame1;
    ASSERT_TRUE(read_gir_bytes(good));

    // A strip shifted so that it lies past the frame's right edge.
    dib_strip* shifted = dib_strip_clone(set->strips[0][0]);
    // Frame 0 is 18 wide after trimming, so the offset becomes 24 - 18 + 1 = 7 and the strip ends
    // at 25, one past the edge.
    shifted->x_offset = 24 - shifted->frame_width + 1;
    const std::string past_frame = block_of(set->images[0][0]) + strip_of(shifted);
    dib_strip_free(shifted);
    // A strip of two frames, and an image of another size than its strip.
    dib_strip* two = dib_strip_clone(set->strips[0][0]);
    two->frame_count = 2;
    const std::string two_frames = block_of(set->images[0][0]) + strip_of(two);
    dib_strip_free(two);
    dib_ptr wide = pattern_picture(dib_width(set->images[0][0]) + 1, dib_height(set->images[0][0]), 0);
    const std::string mismatch = block_of(wide.get()) + strip_of(set->strips[0][0]);
    // A run that starts inside the strip and runs past its width.
    std::string run_past = strip_of(set->strips[0][0]);
    run_past[STRIP_HEADER_SIZE + 4] = char(200); // the first run's length
    const std::string long_run = block_of(set->images[0][0]) + run_past;
    // Same size as the right picture, so that only its depth of 8 bits can be refused.
    dib_ptr grey = box_mask(dib_width(set->images[0][0]), dib_height(set->images[0][0]), RECT{0, 0, 1, 1});
    const std::string grey_image = block_of(grey.get()) + strip_of(set->strips[0][0]);

    // The limits are tried one step outside: 31 actions, 0 and 101 frames. A count of 90 is
    // allowed as such and fails because the file holds too few bytes for it.
    struct row {
        const char* what;
        std::string bytes;
        const char* reason;
    } rows[] = {
        {"magic 550", head(550, 1, 24, 20) + arrays(2, 24, 20, 1) + frame0 + frame1, "not a character"},
        {"31 actions", head(551, 31, 24, 20) + good.substr(14), "action count"},
        {"negative action count", head(551, -1, 24, 20) + good.substr(14), "action count"},
        {"frame count 0", head(551, 1, 24, 20) + arrays(0, 24, 20, 1) + frame0, "frame count"},
        {"frame count 101", head(551, 1, 24, 20) + arrays(101, 24, 20, 1) + frame0, "frame count"},
        {"a frame count the file cannot hold", head(551, 1, 24, 20) + arrays(90, 24, 20, 1) + frame0, "cut short"},
        {"frame larger than the set's largest", head(551, 1, 20, 20) + arrays(2, 24, 20, 1) + frame0 + frame1,
         "frame size"},
        {"frame width 0", head(551, 1, 24, 20) + arrays(2, 0, 20, 1) + frame0 + frame1, "frame size"},
        {"cut in the arrays", good.substr(0, 20), "cut short"},
        {"cut inside a strip", good.substr(0, good.size() - 5), "strip"},
        {"cut inside an image", head(551, 1, 24, 20) + arrays(1, 24, 20, 1) + frame0.substr(0, 30), "cut short"},
        {"strip placed past its frame", head(551, 1, 24, 20) + arrays(1, 24, 20, 1) + past_frame, "does not fit"},
        {"strip of two frames", head(551, 1, 24, 20) + arrays(1, 24, 20, 1) + two_frames, "does not fit"},
        {"image wider than its strip", head(551, 1, 24, 20) + arrays(1, 24, 20, 1) + mismatch, "does not fit"},
        {"run past the strip's width", head(551, 1, 24, 20) + arrays(1, 24, 20, 1) + long_run, "strip"},
        {"8-bit image", head(551, 1, 24, 20) + arrays(1, 24, 20, 1) + grey_image, "colour"},
        {"bytes after the last frame", good + "x", "bytes follow"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Taken anew in each row, so one leak does not make the rows after it fail as well.
        const int64_t blocks = mem_live_blocks();
        std::string why;
        EXPECT_FALSE(read_gir_bytes(r.bytes, &why));
        EXPECT_NE(why.find(r.reason), std::string::npos) << why;
        EXPECT_EQ(mem_live_blocks(), blocks);
    }
    // A delay below 1 reads as 1.
    girl_ptr slow = read_gir_bytes(head(551, 1, 24, 20) + arrays(2, 24, 20, -5) + frame0 + frame1);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->delays[0], 1);
}

TEST(GirlInstance, PlaysBetweenTwoAndAllFramesThenWaitsToBeStamped) {
    temp_folder folder;
    write_file(folder.file("00.ini"), "[TIMER]\n0=3\n");
    girl_ptr set(make_girl_set(folder.path(), 1, 6, 20, 20));
    ASSERT_TRUE(set);
    // The fixed seed gives the same 200 draws on each run, so reaching both ends of the range does
    // not depend on luck.
    crt_srand(7);
    std::set<int> counts;
    for (int i = 0; i < 200; i++) {
        girl_instance* g = girl_instance_new(set.get(), 50, 50);
        ASSERT_TRUE(g);
        counts.insert(g->frame_count);
        girl_instance_list_free(g);
    }
    // The set is sorted: its first element is the smallest count drawn and its last the largest.
    EXPECT_EQ(*counts.begin(), 2);
    EXPECT_EQ(*counts.rbegin(), 6);

    girl_instance* list = girl_instance_new(set.get(), 50, 50);
    // Overrides the drawn count, which could be anything from 2 to 6, so that the ticks below can
    // be counted.
    list->frame_count = 2;
    EXPECT_EQ(girl_instance_list_finished(list), 0);
    RECT changed;
    // Delay 3: the frame changes on every third tick; after the last frame it stays, finished.
    for (int t = 1; t <= 2; t++) EXPECT_EQ(girl_instance_list_tick(list, &changed, set.get()), 1);
    EXPECT_EQ(list->current_frame, 0);
    // This third tick moves on to frame 1. Three more use up that frame's delay and finish the
    // instance, six ticks in all for 2 frames of delay 3.
    girl_instance_list_tick(list, &changed, set.get());
    EXPECT_EQ(list->current_frame, 1);
    for (int t = 0; t < 3; t++) girl_instance_list_tick(list, &changed, set.get());
    EXPECT_EQ(list->current_frame, 1);
    EXPECT_EQ(list->state, GIRL_FINISHED);
    EXPECT_EQ(girl_instance_list_finished(list), 1);
    EXPECT_GT(changed.right, changed.left);
    girl_instance_list_free(list);
    EXPECT_EQ(girl_instance_list_finished(nullptr), 1);
    EXPECT_EQ(girl_instance_list_tick(nullptr, &changed, set.get()), 0);

    // A one-frame action plays its frame once.
    temp_folder single;
    girl_ptr one(make_girl_set(single.path(), 1, 1, 20, 20));
    girl_instance* g = girl_instance_new(one.get(), 0, 0);
    EXPECT_EQ(g->frame_count, 1);
    // No 00.ini was written for this set, and a single tick is enough to finish.
    girl_instance_list_tick(g, &changed, one.get());
    EXPECT_EQ(g->state, GIRL_FINISHED);
    EXPECT_EQ(g->current_frame, 0);
    girl_instance_list_free(g);
}

TEST(GirlInstance, StepsComeDueAcrossTheTickCountsWrap) {
    // A step is due from a difference of 50 on; 49 is too early. Across the wrap, 0xFFFFFFF0 to 20
    // is 36 and to 40 is 56, as unsigned subtraction gives. In the last row the difference is
    // 0xFFFFFEF6, which counts as due.
    const struct {
        DWORD last, now;
        bool due;
    } rows[] = {{1000, 1049, false},
                {1000, 1050, true},
                {0xFFFFFFF0u, 20, false},
                {0xFFFFFFF0u, 40, true},
                {0xFFFFFFFFu, 0xFFFFFFFFu, false},
                {10, 0xFFFFFF00u, true}};
    for (const auto& r : rows) EXPECT_EQ(girl_step_due(r.now, r.last), r.due) << r.last << " " << r.now;
}

} // namespace

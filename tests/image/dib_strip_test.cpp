/*
 * Checks strips, which store an 8-bit mask as horizontal runs of equal value, split into frames
 * standing side by side. The tests build strips from masks and compare the runs, draw them onto
 * 24-bit pictures in several ways, and save and reload them as .qa files beside the source
 * picture. Mask values of 20 or less are dropped when a strip is built, and a frame left without
 * runs is refused by drawing. A .qa file that cannot be read must never stop a load, because the
 * strip can be rebuilt from the BMP.
 */
#include "image/dib_strip.h"

#include "image/codecs/dib_bmp.h"
#include "image/dib_core.h"
#include "tests/image/image_oracle.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace image_test;

namespace {

// Cells a row does not mention stay 0. A row must not be longer than w, since x is passed on
// unchecked.
dib* mask_from_rows(int w, const std::vector<std::vector<BYTE>>& rows) {
    dib* d = dib_create(w, int(rows.size()), false, 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) *dib_pixel_ptr(d, int(x), int(y)) = rows[y][x];
    return d;
}

TEST(dib_strip, building) {
    dib* m = mask_from_rows(7, {{0, 0, 50, 50, 50, 10, 255}, {21, 20, 0, 0, 0, 0, 0}});
    dib_strip* s = dib_strip_build(m, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->frames[0].run_count, 3);
    // The three 50s at columns 2 to 4 become one run of length 3. The 10 and the 20 are dropped
    // and the 21 is kept, which fixes the threshold. The fields are x, y, length, value and one
    // more that must be 0.
    const strip_run expected[] = {{2, 0, 3, 50, 0}, {6, 0, 1, 255, 0}, {0, 1, 1, 21, 0}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&s->frames[0].runs[i], &expected[i], sizeof(strip_run)), 0) << i;
    // The total counts covered pixels, not runs: 3 + 1 + 1.
    EXPECT_EQ(s->total, 5);
    EXPECT_EQ(s->box_left, 0);
    // The box edges are inclusive: 6 is the last covered column, not the one after it.
    EXPECT_EQ(s->box_right, 6);
    EXPECT_EQ(s->box_bottom, 1);
    BYTE v = 0;
    EXPECT_EQ(dib_strip_hit(s, 0, 5, 0, &v), 0); // between two runs
    EXPECT_EQ(dib_strip_hit(s, 0, 6, 0, &v), 1);
    EXPECT_EQ(v, 255);
    dib* back = dib_strip_to_dib(s);
    EXPECT_EQ(dib_get_pixel(back, 3, 0), 50u);
    EXPECT_EQ(dib_get_pixel(back, 1, 1), 0u); // 20 is not kept
    dib_free(back);
    dib_strip_free(s);
    dib_free(m);

    struct case_t {
        int width, frames;
        bool is_24bit;
        bool made;
        int frame_width;
    };
    // A remainder is dropped, so 91 columns in 3 frames still give 30 each. Asking for 31 frames,
    // for none, or passing a 24-bit picture gives no strip.
    for (const case_t& c :
         {case_t{90, 3, false, true, 30}, case_t{91, 3, false, true, 30}, case_t{90, 31, false, false, 0},
          case_t{90, 0, false, false, 0}, case_t{90, 3, true, false, 0}}) {
        dib* pic = dib_create(c.width, 10, c.is_24bit, 0);
        dib_strip* st = dib_strip_build(pic, c.frames);
        EXPECT_EQ(st != nullptr, c.made) << c.width << "/" << c.frames;
        if (st) {
            EXPECT_EQ(st->frame_width, c.frame_width);
            EXPECT_EQ(st->box_right, 0); // nothing above 20: empty box
            EXPECT_EQ(st->frames[0].run_count, 0);
            dib* colour = dib_create(c.width, 10, true, 0);
            dib* target = dib_create(100, 20, true, 0);
            // The colour picture has the strip's full size, yet the frame is refused because it
            // has no runs.
            EXPECT_EQ(dib_strip_frame_ok(target, 0, st, colour), 0);
            dib_free(colour);
            dib_free(target);
        }
        // For the refused cases st is null here, so the free function has to accept null.
        dib_strip_free(st);
        dib_free(pic);
    }
}

TEST(dib_strip, drawing) {
    dib* m = mask_from_rows(4, {{128, 255, 0, 0}, {0, 0, 0, 0}});
    for (int y = 0; y < 2; ++y) *dib_pixel_ptr(m, 2, y) = 0;
    // Frame 0 has 128 at (0, 0) and 255 at (1, 0); frame 1 is empty.
    dib_strip* s = dib_strip_build(m, 2); // two frames of 2 x 2
    // Frame 1 needs a run: without one the frame is refused.
    dib* colour = dib_create(4, 2, true, RGB(255, 255, 255));
    dib* target = dib_create(5, 5, true, 0);
    EXPECT_EQ(dib_strip_draw(colour, target, 1, 1, s, 1, nullptr), 0);
    EXPECT_EQ(dib_strip_draw(colour, target, 1, 1, s, 0, nullptr), 1);
    // 255 * 128 / 256 is 127.5, cut to 127. The 255 beside it copies the colour outright; by the
    // same formula it would give 254.
    EXPECT_EQ(dib_get_pixel(target, 1, 1), RGB(127, 127, 127)); // 128 of white over black
    EXPECT_EQ(dib_get_pixel(target, 2, 1), RGB(255, 255, 255));
    EXPECT_EQ(dib_get_pixel(target, 1, 2), 0u);
    // Partly outside the target, and wholly outside.
    EXPECT_EQ(dib_strip_draw(colour, target, 4, -0, s, 0, nullptr), 1);
    EXPECT_EQ(dib_strip_draw(colour, target, 50, 50, s, 0, nullptr), 0);
    // A clip rect keeps the first pixel out.
    dib* clipped = dib_create(5, 5, true, 0);
    RECT clip{2, 0, 5, 5};
    dib_strip_draw(colour, clipped, 1, 1, s, 0, &clip);
    EXPECT_EQ(dib_get_pixel(clipped, 1, 1), 0u);
    EXPECT_EQ(dib_get_pixel(clipped, 2, 1), RGB(255, 255, 255));
    // Fill, part and faded drawing.
    dib* filled = dib_create(5, 5, true, 0);
    EXPECT_EQ(dib_strip_fill(filled, RGB(0, 0, 200), s, 0), 1);
    // 200 * 128 / 256 = 100: the fill colour takes the place of a colour picture.
    EXPECT_EQ(dib_get_pixel(filled, 0, 0), RGB(0, 0, 100));
    dib* part = dib_create(5, 5, true, 0);
    // The part is the single pixel (1, 0) of the frame, so the 255 weight lands at (0, 0) and its
    // neighbour stays black.
    EXPECT_EQ(dib_strip_draw_part(part, 0, 0, colour, s, 0, 1, 0, 1, 1), 1);
    EXPECT_EQ(dib_get_pixel(part, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(dib_get_pixel(part, 1, 0), 0u);
    dib* faded = dib_create(5, 5, true, 0);
    EXPECT_EQ(dib_strip_draw_faded(colour, faded, 0, 0, s, 0.5f), 1);
    // This pixel has mask 255, which would copy at full opacity; at half it is blended instead.
    EXPECT_EQ(dib_get_pixel(faded, 1, 0), RGB(127, 127, 127));
    // Trimming keeps the drawing where it was.
    dib* wide = dib_create(20, 12, false, 0);
    for (int y = 3; y <= 9; ++y)
        for (int x = 5; x <= 14; ++x) *dib_pixel_ptr(wide, x, y) = 200;
    dib_strip* t = dib_strip_build(wide, 1);
    // The block covers columns 5 to 14 and rows 3 to 9, so trimming leaves 10 x 7. The strip
    // remembers the offset it cut away: drawn at (0, 0), its first pixel still lands at (5, 3),
    // while the colour picture needs just the trimmed size.
    ASSERT_EQ(dib_strip_trim(t), 1);
    EXPECT_EQ(t->frame_width, 10);
    EXPECT_EQ(t->height, 7);
    dib* wide_colour = dib_create(10, 7, true, RGB(255, 255, 255));
    dib* on = dib_create(20, 12, true, 0);
    EXPECT_EQ(dib_strip_draw(wide_colour, on, 0, 0, t, 0, nullptr), 1);
    EXPECT_NE(dib_get_pixel(on, 5, 3), 0u);
    EXPECT_EQ(dib_get_pixel(on, 4, 3), 0u);
    for (dib* d : {m, colour, target, clipped, filled, part, faded, wide, wide_colour, on}) dib_free(d);
    dib_strip_free(s);
    dib_strip_free(t);
}

TEST(dib_strip, qa_files) {
    temp_folder folder;
    char path[256];
    // The extension is replaced, or added when there is none. A dot in a folder name does not
    // count as an extension.
    const char* names[][2] = {{"a/b/ok.bmp", "a/b/ok.qa"}, {"a/b/noext", "a/b/noext.qa"}, {"a.d/noext", "a.d/noext.qa"}};
    for (const auto& n : names) {
        dib_strip_cache_path(n[0], path, sizeof path);
        EXPECT_STREQ(path, n[1]);
    }
    // Build a .qa with moxtool from a BMP, read it back, and compare it with a fresh build.
    dib* m = dib_create(60, 9, false, 0);
    // One pixel per column, with values from 30 to 207, all above the threshold, so the strip
    // covers exactly 60 pixels.
    for (int x = 0; x < 60; ++x) *dib_pixel_ptr(m, x, x % 9) = BYTE(30 + x * 3);
    std::string bmp = folder.file("mask.bmp"), qa = folder.file("mask.qa");
    ASSERT_EQ(dib_save_bmp(bmp.c_str(), m), 1);
    std::string info;
    ASSERT_TRUE(shell(moxtool() + " qa build " + bmp + " 3 " + qa));
    ASSERT_TRUE(shell(moxtool() + " qa info " + qa, &info));
    EXPECT_NE(info.find("frames 3\nframe 20x9\n"), std::string::npos) << info;
    EXPECT_NE(info.find("covered 60\n"), std::string::npos) << info;
    dib_strip* cached = dib_strip_load(bmp.c_str(), 3);
    dib_strip* built = dib_strip_build(m, 3);
    ASSERT_NE(cached, nullptr);
    // Equal run counts are required first, so the memcmp below stays inside both arrays.
    ASSERT_EQ(cached->frames[2].run_count, built->frames[2].run_count);
    EXPECT_EQ(std::memcmp(cached->frames[2].runs, built->frames[2].runs,
                          sizeof(strip_run) * size_t(built->frames[2].run_count)),
              0);
    dib_strip* copy = dib_strip_clone(cached);
    // A clone has its own runs, so it and the original can each be freed.
    EXPECT_NE(copy->frames[0].runs, cached->frames[0].runs);

    // Damaged .qa files are refused; the loader then builds from the BMP.
    const std::string good = read_file(qa);
    // One way to spoil the file: a nonzero keep shortens it to that many bytes, otherwise the byte
    // at the given position is overwritten.
    struct damage {
        size_t at;
        char value;
        size_t keep;
    };
    for (const damage& d :
         {damage{0, 0x27, 0}, damage{36, 99, 0}, damage{44, 0x7F, 0}, damage{0, 0, 290}, damage{284, char(0xFF), 0}}) {
        std::string bad = good;
        if (d.keep)
            bad.resize(d.keep);
        else
            bad[d.at] = d.value;
        write_file(qa, bad);
        EXPECT_EQ(dib_strip_read_cached(bmp.c_str()), nullptr) << d.at;
        dib_strip* fallback = dib_strip_load(bmp.c_str(), 3);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->frames[1].run_count, built->frames[1].run_count);
        dib_strip_free(fallback);
    }
    // The last damaged file is still on disk here, as the fallback loads did not repair it.
    EXPECT_NE(run_command(moxtool() + " qa info " + qa), 0);
    EXPECT_EQ(dib_strip_save_cached(built, bmp.c_str()), 1);
    // Saving from the library gives the same bytes as moxtool wrote, so neither may add anything
    // that varies between runs.
    EXPECT_EQ(read_file(qa), good);
    for (dib_strip* s : {cached, built, copy}) dib_strip_free(s);
    dib_free(m);
}

} // namespace

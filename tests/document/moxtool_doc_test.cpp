// moxtool doc run: scripts of document operations, judged by moxtool mox info and ImageMagick.
#include "image/codecs/dib_png.h"
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace doc_test;

namespace {

std::string moxtool() { return build_dir() + "/bin/moxtool"; }

long differing_pixels(const std::string& a, const std::string& b) {
    std::string out;
    run_command("compare -metric AE " + a + " " + b + " null: 2>&1", &out);
    return std::strtol(out.c_str(), nullptr, 10);
}

// ImageMagick's normalised root-mean-square error between two pictures (0 equal, 1 opposite).
double rms_error(const std::string& a, const std::string& b) {
    std::string out;
    run_command("compare -metric RMSE " + a + " " + b + " null: 2>&1", &out);
    const size_t open = out.find('(');
    return open == std::string::npos ? 1.0 : std::strtod(out.c_str() + open + 1, nullptr);
}

class DocRun : public ::testing::Test {
protected:
    bound_shell shell;
    std::string file(const std::string& name) { return shell.temp_file(name); }
    int run(const std::string& script, std::string* out) {
        const std::string path = file("script.txt");
        write_file(path, script);
        return run_command(moxtool() + " doc run " + path + " 2>&1", out);
    }
};

// Import a picture onto a new layer, copy part of it, paste it elsewhere, commit, undo and redo,
// save and export: the saved document and the pictures say what the script did.
TEST_F(DocRun, ImportSelectCopyPasteCommitUndoRedoSaveAndExport) {
    const std::string picture = file("picture.png");
    // Colours within the range of the GIF writer's fixed palette (64..224 a channel).
    dib_ptr pattern(dib_create(60, 40, true, 0));
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 60; x++) {
            BYTE* p = dib_pixel_ptr(pattern.get(), x, y);
            p[0] = BYTE(120 + x + y);
            p[1] = BYTE(100 + 2 * y);
            p[2] = BYTE(64 + 2 * x);
        }
    ASSERT_EQ(dib_save_png(picture.c_str(), pattern.get(), nullptr), 1);
    const std::string saved = file("made.mox");
    std::string out;
    ASSERT_EQ(run("new 120 80\nlayer add\nimport " + picture +
                      "\n# the picture lands centred at (30, 20)\nselect rect 30 20 20 20\ncopy\npaste 60 40\n"
                      "commit\nundo\nredo\nsave " +
                      saved + "\nexport " + file("out.bmp") + "\nexport " + file("out.png") + "\nexport " +
                      file("out.jpg") + "\nexport " + file("out.gif") + "\ninfo\n",
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("layers 2, current 1"), std::string::npos) << out;
    std::string info;
    ASSERT_EQ(run_command(moxtool() + " mox info " + saved, &info), 0) << info;
    EXPECT_NE(info.find("size 120 x 80\n"), std::string::npos) << info;
    EXPECT_NE(info.find("layers 2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("painted box 30,20,110,80\n"), std::string::npos) << info; // placed and pasted

    // What the picture holds at (0, 0, 20, 20) now also lies at (90, 60) and still at (30, 20).
    const std::string source = file("source.png");
    ASSERT_EQ(run_command("convert " + picture + " -crop 20x20+0+0 +repage " + source), 0);
    for (const char* kind : {"bmp", "png", "jpg", "gif"}) {
        SCOPED_TRACE(kind);
        const std::string exported = file(std::string("out.") + kind);
        std::string size;
        ASSERT_EQ(run_command("identify -format '%wx%h' " + exported, &size), 0);
        EXPECT_EQ(size, "120x80");
        // Exact for the lossless formats; JPEG at quality 100 and GIF's palette come close.
        const bool lossless = std::string(kind) == "bmp" || std::string(kind) == "png";
        for (const char* at : {"+90+60", "+30+20"}) {
            const std::string part = file("part.png");
            ASSERT_EQ(run_command("convert " + exported + " -crop 20x20" + at + " +repage -alpha off " + part), 0);
            if (lossless) {
                EXPECT_EQ(differing_pixels(part, source), 0) << at;
            } else if (std::string(kind) == "jpg") {
                EXPECT_LT(rms_error(part, source), 0.04) << at;
            } else {
                // The GIF writer dithers onto a fixed palette: alike on average over small areas.
                const std::string a = file("a.png"), b = file("b.png");
                ASSERT_EQ(run_command("convert " + part + " -scale 4x4! " + a), 0);
                ASSERT_EQ(run_command("convert " + source + " -scale 4x4! " + b), 0);
                EXPECT_LT(rms_error(a, b), 0.04) << at;
            }
        }
        std::string corner;
        run_command("convert " + exported + " -format '%[hex:p{5,5}]' info:", &corner);
        EXPECT_EQ(corner.substr(0, 6), "FFFFFF");
    }

    // Without the redo the paste is gone again.
    ASSERT_EQ(run("new 120 80\nlayer add\nimport " + picture +
                      "\nselect rect 30 20 20 20\ncopy\npaste 60 40\ncommit\nundo\nsave " + saved + "\n",
                  &out),
              0)
        << out;
    ASSERT_EQ(run_command(moxtool() + " mox info " + saved, &info), 0) << info;
    EXPECT_NE(info.find("painted box 30,20,90,60\n"), std::string::npos) << info;
}

// The first failing line stops the script with its number and a message; nothing is written
// for a failed export.
TEST_F(DocRun, FailuresStopTheScript) {
    struct row {
        std::string script, message;
    };
    const std::string bad = file("bad.xyz");
    for (const row& r :
         {row{"new 50 50\nfrobnicate\ninfo\n", "line 2 (frobnicate)"},
          row{"new 50 50\ncommit\n", "line 2 (commit): there is no paste"},
          row{"export " + bad + "\n", "line 1 (export)"},
          row{"open " + file("missing.mox") + "\n", "line 1 (open): cannot open"},
          row{"select rect 0 0 4 100\n", "line 1 (select)"}, row{"undo\n", "line 1 (undo): nothing to undo"}}) {
        std::string out;
        EXPECT_NE(run(r.script, &out), 0) << r.script;
        EXPECT_NE(out.find(r.message), std::string::npos) << out;
        EXPECT_EQ(out.find("size "), std::string::npos) << out; // nothing after the failure ran
    }
    EXPECT_FALSE(file_exists(bad));
}

} // namespace

// moxtool mox: documents made, described, imported and taken apart, judged by ImageMagick.
#include "tests/document/doc_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace doc_test;

namespace {

// Runs the moxtool binary from the build directory as a child process and checks its exit codes,
// its printed text and the PNG files it writes. The first test describes a new document, then
// saves a three-layer one in process and has the tool describe it, split it into layer pictures
// and render it. Those layer pictures also feed the ImageMagick reference for the render, so the
// split has to run first. The second test takes a picture through import and back out, then walks
// a table of failing calls.
std::string moxtool() { return build_dir() + "/bin/moxtool"; }

// The expected "srgba(...)" strings carry a fourth value, so a match also shows that the PNG has
// an alpha channel.
std::string pixel(const std::string& png, int x, int y) {
    std::string out;
    run_command("convert " + png + " -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]' info:",
                &out);
    return out;
}

TEST(MoxtoolMox, NewAndInfoDescribeTheDocument) {
    bound_shell shell;
    const std::string made = shell.temp_file("made.mox");
    ASSERT_EQ(run_command(moxtool() + " mox new 40 30 " + made), 0);
    std::string info;
    ASSERT_EQ(run_command(moxtool() + " mox info " + made, &info), 0) << info;
    EXPECT_EQ(info, "tag 1063\nsize 40 x 30\ncurrent layer 0\nlayers 1\n"
                    "layer 0: visible 1, opacity 1.000, name \"\", kind opaque, painted box 0,0,40,30\n"
                    "animations 0\nsound none\n");

    mox_file doc;
    build_three_layer_document(doc, shell.temp_file("voice.wav"));
    const std::string three = shell.temp_file("three.mox");
    ASSERT_EQ(doc.save(three.c_str()), 1);
    ASSERT_EQ(run_command(moxtool() + " mox info " + three, &info), 0) << info;
    const std::string wav_size = std::to_string(wav_bytes(3000).size());
    // The four box numbers are left, top, right and bottom edges, not a size: layer 2 spans rows
    // 50 to 58 in a document 64 high.
    EXPECT_EQ(info, "tag 1048\nsize 96 x 64\ncurrent layer 1\nlayers 3\n"
                    "layer 0: visible 1, opacity 1.000, name \"Background\", kind opaque, painted box 0,0,96,64\n"
                    "layer 1: visible 0, opacity 0.500, name \"Green square\", kind alpha, painted box 30,10,50,40\n"
                    "layer 2: visible 1, opacity 0.750, name \"Layer 1\", kind alpha, painted box 0,50,96,58\n"
                    "animations 1\n"
                    "animation 0: frames 3, delay 2, tick 1, current frame 1, at 60,8, size 12 x 10\n"
                    "sound " +
                        wav_size + " bytes\n");

    // The layers as RGBA pictures.
    const std::string out = shell.temp_file("layers");
    ASSERT_EQ(run_command(moxtool() + " mox layers " + three + " " + out, &info), 0) << info;
    EXPECT_EQ(pixel(out + "/layer_00.png", 10, 10), "srgba(255,0,0,1)");
    EXPECT_EQ(pixel(out + "/layer_00.png", 50, 50), "srgba(255,255,255,1)");
    // The hidden layer is written out too, and with alpha 1: its opacity of 0.500 is not worked
    // into the pixels.
    EXPECT_EQ(pixel(out + "/layer_01.png", 35, 15), "srgba(0,200,0,1)");
    // Scales alpha from 0..1 to 0..255. int() truncates, so the added 0.5 rounds: a value stored
    // as 179.99 still reads 180.
    auto alpha = [](const std::string& png, int x, int y) {
        std::string out;
        run_command("convert " + png + " -format '%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                        "}.a+0.5)]' info:",
                    &out);
        return out;
    };
    // (5,5) lies outside the layer's painted box 30,10,50,40, so it must be fully transparent.
    EXPECT_EQ(alpha(out + "/layer_01.png", 5, 5), "0");
    EXPECT_EQ(alpha(out + "/layer_02.png", 3, 52), "180");
    EXPECT_FALSE(file_exists(out + "/layer_03.png"));

    // The composite of the visible layers beside ImageMagick's own "over" of the layer pictures
    // (the hidden layer left out, the top layer's alpha scaled by its opacity).
    const std::string render = shell.temp_file("render.png"), reference = shell.temp_file("reference.png");
    ASSERT_EQ(run_command(moxtool() + " mox render " + three + " " + render, &info), 0) << info;
    // Because the layer pictures hold alpha without opacity, layer 2 is scaled here: 180 becomes
    // 180 * 0.75 = 135. "-channel A" keeps the multiply off the colours.
    ASSERT_EQ(run_command("convert " + out + "/layer_00.png \\( " + out +
                              "/layer_02.png -channel A -evaluate multiply 0.75 +channel \\) -composite " + reference,
                          &info),
              0)
        << info;
    std::string ae;
    // The 1% fuzz absorbs rounding differences between the two blends. compare prints its count on
    // stderr, hence the redirect.
    run_command("compare -fuzz 1% -metric AE " + render + " " + reference + " null: 2>&1", &ae);
    EXPECT_EQ(ae, "0");
    EXPECT_EQ(pixel(render, 10, 10), "srgba(255,0,0,1)");
}

TEST(MoxtoolMox, ImportKeepsThePictureAndErrorsAreReported) {
    bound_shell shell;
    const std::string picture = shell.temp_file("picture.png");
    // Forcing 8-bit true colour without alpha lets the comparison below demand equality with no
    // fuzz; a 16-bit gradient would lose bits on import.
    ASSERT_EQ(run_command("convert -size 70x45 gradient:red-blue -depth 8 -type TrueColor PNG24:" + picture), 0);
    const std::string imported = shell.temp_file("imported.mox");
    std::string text;
    ASSERT_EQ(run_command(moxtool() + " mox import " + picture + " " + imported, &text), 0) << text;
    const std::string out = shell.temp_file("imported_layers");
    ASSERT_EQ(run_command(moxtool() + " mox layers " + imported + " " + out, &text), 0) << text;
    std::string ae;
    run_command("compare -metric AE " + picture + " " + out + "/layer_00.png null: 2>&1", &ae);
    EXPECT_EQ(ae, "0");

    struct row {
        std::string args;
        const char* message;
    } rows[] = {
        {"info " + shell.temp_file("missing.mox"), "does not exist"},
        {"info " + picture, "cannot open"},
        {"new 0 10 " + shell.temp_file("x.mox"), "sizes are"},
        {"new 10 10 " + shell.temp_file("no/folder/x.mox"), "cannot save"},
        {"import " + shell.temp_file("missing.png") + " " + imported, "does not exist"},
        {"frobnicate", "moxtool mox"},
    };
    // A PNG is a picture, not a document: "info" opens it as a new document and describes it.
    rows[1].args = "info " + shell.temp_file("not-a-document.mox");
    // Written before the loop so that this row gets as far as "cannot open"; an absent file would
    // stop at "does not exist", as in the first row.
    write_file(shell.temp_file("not-a-document.mox"), "PNG but not really");
    for (const row& r : rows) {
        SCOPED_TRACE(r.args);
        EXPECT_NE(run_command(moxtool() + " mox " + r.args, &text), 0);
        EXPECT_NE(text.find(r.message), std::string::npos) << text;
    }
}

} // namespace

// moxtool psd write|info|layers: the developer tool over libm_file.so, loaded as the main
// program loads it.
#include "tests/imagefile/m_file_api.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

namespace {

std::string moxtool() { return build_dir() + "/bin/moxtool"; }

TEST(moxtool_psd, write_info_and_layers) {
    temp_folder folder;
    std::string bg = folder.file("bg.png"), a = folder.file("a.png"), b = folder.file("b.png");
    std::string psd = folder.file("out.psd"), out;
    // Pictures of any PNG kind: RGB, RGBA and grey.
    ASSERT_EQ(run_command("convert -size 40x30 gradient:red-blue PNG24:" + shell_quoted(bg), &out), 0) << out;
    ASSERT_TRUE(write_png(a, pattern_picture(20, 10, 1, true)));
    ASSERT_EQ(run_command("convert -size 8x8 gradient: -colorspace gray PNG8:" + shell_quoted(b), &out), 0) << out;

    // An option applies to the picture after it and no further: -o 128 sets the first added
    // layer's opacity, -h hides the second, which is back at 255. The 40x30 background gives the
    // canvas its size.
    ASSERT_EQ(run_command(moxtool() + " psd write " + shell_quoted(psd) + " " + shell_quoted(bg) + " -o 128 " +
                              shell_quoted(a) + " -h " + shell_quoted(b),
                          &out),
              0)
        << out;
    ASSERT_EQ(run_command(moxtool() + " psd info " + shell_quoted(psd), &out), 0) << out;
    EXPECT_NE(out.find("size 40x30\n"), std::string::npos) << out;
    EXPECT_NE(out.find("mode RGB, depth 8, channels 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("layers 3\n"), std::string::npos) << out;
    EXPECT_NE(
        out.find(
            "layer 0 \"Background\" pixels box 0,0 40x30 opacity 255 visible blend normal compression raw effects none\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("layer 1 \"Layer 1\" pixels box 0,0 20x10 opacity 128 visible"), std::string::npos) << out;
    EXPECT_NE(out.find("layer 2 \"Layer 2\" pixels box 0,0 8x8 opacity 255 hidden"), std::string::npos) << out;

    std::string layers = folder.file("layers");
    // The && keeps the tool from running when the folder could not be made, so either failure
    // shows in the one status.
    ASSERT_EQ(run_command("mkdir " + shell_quoted(layers) + " && " + moxtool() + " psd layers " + shell_quoted(psd) +
                              " " + shell_quoted(layers),
                          &out),
              0)
        << out;
    EXPECT_NE(out.find("size 40x30, 3 layers, current 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("layer_1.png opacity 128 visible\n"), std::string::npos) << out;
    EXPECT_NE(out.find("layer_2.png opacity 255 hidden\n"), std::string::npos) << out;
    rgba_picture second = read_png(layers + "/layer_1.png");
    // The exported picture has the canvas's width, not the layer's 20. The check stops the test
    // before at() is used on a failed read, whose pixel buffer is empty.
    ASSERT_EQ(second.width, 40);
    rgba_picture expected = pattern_picture(20, 10, 1, true);
    // Seed 1 gives 65, 105, 120 with alpha (1 + 2 + 1) % 4 = 0 at 5,5, so this also demands that
    // colour survives under a fully transparent pixel.
    EXPECT_EQ(std::vector<uint8_t>(second.at(5, 5), second.at(5, 5) + 4),
              std::vector<uint8_t>(expected.at(5, 5), expected.at(5, 5) + 4));
    // x = 30 lies past the layer's 20 columns, where the canvas must be transparent.
    EXPECT_EQ(second.at(30, 5)[3], 0);

    // A file made by ImageMagick, with its compression.
    std::string im = folder.file("im.psd");
    // The doubled backslashes leave \( and \) for the shell, which would otherwise start a
    // subshell. The offset +1+1 is what the box 1,1 below comes from.
    ASSERT_EQ(run_command("convert -size 8x8 xc:red \\( -size 4x4 xc:blue -repage +1+1 \\) -compress RLE " +
                              shell_quoted(im),
                          &out),
              0);
    ASSERT_EQ(run_command(moxtool() + " psd info " + shell_quoted(im), &out), 0) << out;
    EXPECT_NE(out.find("layer 0 \"L1\" pixels box 1,1 4x4 opacity 255 visible blend normal compression RLE"),
              std::string::npos)
        << out;
}

TEST(moxtool_psd, errors_exit_non_zero) {
    temp_folder folder;
    std::string psd = folder.file("x.psd"), out;
    struct error_case {
        std::string arguments;
        int status;
    };
    // Status 1 means the command was well formed but a file could not be read; 2 means the command
    // line itself is wrong: no picture, an opacity above 255, an option with no picture after it,
    // or an unknown word. a.png need not exist, as those cases expect 2 for their options.
    const error_case cases[] = {
        {"psd info " + shell_quoted(folder.file("missing.psd")), 1},
        {"psd layers " + shell_quoted(folder.file("missing.psd")) + " " + shell_quoted(folder.path()), 1},
        {"psd write " + shell_quoted(psd) + " " + shell_quoted(folder.file("missing.png")), 1},
        {"psd write " + shell_quoted(psd), 2},
        {"psd write " + shell_quoted(psd) + " -o 300 a.png", 2},
        {"psd write " + shell_quoted(psd) + " a.png -h", 2},
        {"psd frob", 2},
    };
    for (const error_case& c : cases) {
        EXPECT_EQ(run_command(moxtool() + " " + c.arguments, &out), c.status) << c.arguments << "\n" << out;
        if (c.status == 1) {
            // rfind from position 0 can match only at the start, so the message must begin with
            // the prefix.
            EXPECT_EQ(out.rfind("moxtool: ", 0), 0u) << out;
        }
    }
    // The write cases all name this same path, so one check after the loop shows that none of them
    // left a file.
    EXPECT_FALSE(file_exists(psd));
}

} // namespace

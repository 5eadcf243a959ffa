// Printing from the running program: File > Print on a two-layer document, the print dialog
// answered with a PDF file. pdfinfo reads one landscape A4 page, and pdftoppm renders the
// flattened document on it, fitted to the printable area and centred.
#include "tests/dialogs/dialog_probe_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace dialog_test;

// The File menu at (250, 17) on a 1280 x 800 screen; its row k centred at y = 48 + 22 k, Print
// being row 10.
const std::string print_command = click(250, 17) + click(290, 48 + 22 * 10);

TEST(printing, a_two_layer_document_prints_to_a_pdf_page_holding_its_picture) {
    temp_folder t;
    const std::string doc = t.file("two.mox");
    // A document of two layers made by moxtool: a picture, and a piece of another picture pasted
    // onto a layer of its own.
    ASSERT_EQ(run_command("convert -size 200x100 xc:'#F0C020' -fill '#C02020' -draw 'circle 50,50 50,20' -type TrueColor "
                          "PNG24:'" + t.file("top.png") + "' && convert -size 300x200 xc:'#2050C0' -type TrueColor PNG24:'" +
                          t.file("bg.png") + "'"),
              0);
    write_file(t.file("doc.txt"), "import " + t.file("top.png") + "\nselect rect 30 10 160 80\ncopy\nimport " + t.file("bg.png") +
                                      "\nlayer add\npaste\ncommit\nsave " + doc + "\n");
    std::string out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t.file("doc.txt") + "' && '" + bin("moxtool") + "' mox info '" +
                              doc + "'",
                          &out),
              0)
        << out;
    ASSERT_NE(out.find("layers 2"), std::string::npos) << out;
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox render '" + doc + "' '" + t.file("flat.png") + "'"), 0);

    const std::string pdf = t.file("printed.pdf");
    ASSERT_EQ(probe(t, "wait 2000\nanswer-print " + pdf + "\n" + print_command + "wait 1000\nquit\n", &out, "'" + doc + "'"), 0)
        << out;
    std::string info;
    ASSERT_EQ(run_command("pdfinfo '" + pdf + "'", &info), 0) << info;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("841.89 x 595.28 pts"), std::string::npos) << info;  // A4, landscape

    // At 72 dots an inch the page is 842 x 595 points with a margin of 18. The document's size
    // is read back, and fitted: the full printable height or width, centred on the other axis.
    ASSERT_EQ(run_command("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + t.file("page") + "'"), 0);
    std::string size;
    ASSERT_EQ(run_command("identify -format '%w %h' '" + t.file("flat.png") + "'", &size), 0);
    const double w = std::atof(size.c_str()), h = std::atof(size.substr(size.find(' ')).c_str());
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const double area_w = 841.89 - 36, area_h = 595.28 - 36;
    double fit_w = area_w, fit_h = area_h, x = 18, y = 18;
    if (area_w / area_h > w / h) {
        fit_w = area_h * w / h;
        x += (area_w - fit_w) / 2;
    } else {
        fit_h = area_w * h / w;
        y += (area_h - fit_h) / 2;
    }
    const std::string geometry = std::to_string(static_cast<int>(fit_w)) + "x" + std::to_string(static_cast<int>(fit_h));
    const std::string placed = "[" + geometry + "+" + std::to_string(static_cast<int>(x + 0.5)) + "+" +
                               std::to_string(static_cast<int>(y + 0.5)) + "]";
    ASSERT_EQ(run_command("convert '" + t.file("flat.png") + "' -alpha off -resize " + geometry + "\\! '" + t.file("fit.png") + "'"),
              0);
    auto rmse = [&](const std::string& region) {
        std::string r;
        run_command("compare -metric RMSE '" + t.file("page.png") + region + "' '" + t.file("fit.png") + "' null: 2>&1", &r);
        const size_t open = r.find('(');
        return open == std::string::npos ? 1.0 : std::atof(r.c_str() + open + 1);
    };
    // Close to the fitted picture where it belongs (edges blur a little), far from it 8 points off.
    EXPECT_LT(rmse(placed), 0.03);
    EXPECT_GT(rmse("[" + geometry + "+" + std::to_string(static_cast<int>(x + 0.5) - 8) + "+" +
                   std::to_string(static_cast<int>(y + 0.5)) + "]"),
              0.03);
}

// A print dialog that is cancelled prints nothing and leaves no file behind.
TEST(printing, a_cancelled_print_dialog_leaves_nothing) {
    temp_folder t;
    const std::string doc = t.file("doc.mox");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 120 80 '" + doc + "'"), 0);
    std::string out;
    ASSERT_EQ(probe(t, "wait 2000\n" + print_command + "wait 1000\nquit\n", &out, "'" + doc + "'"), 0) << out;
    std::string listing;
    run_command("ls -A '" + t.path() + "'", &listing);
    EXPECT_EQ(listing.find(".pdf"), std::string::npos) << listing;
}

// A print job that cannot be written (its folder is a plain file, which fails for every user,
// root included) leaves no file and no print window behind; the program goes on, and a later
// job prints.
TEST(printing, a_failed_print_job_leaves_nothing_and_the_program_goes_on) {
    temp_folder t;
    const std::string doc = t.file("doc.mox"), locked = t.file("locked"), pdf = t.file("later.pdf");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 120 80 '" + doc + "'"), 0);
    write_file(locked, "not a folder");
    std::string out;
    ASSERT_EQ(probe(t,
                    "wait 2000\nanswer-print " + locked + "/out.pdf\n" + print_command + "wait 1000\ndump " +
                        t.file("after.json") + "\nanswer-print " + pdf + "\n" + print_command + "wait 1000\nquit\n",
                    &out, "'" + doc + "'"),
              0)
        << out;
    EXPECT_EQ(read_file(locked), "not a folder");
    const std::string after = read_file(t.file("after.json"));
    EXPECT_NE(after.find("\"running\": 1"), std::string::npos) << after;
    EXPECT_NE(after.find("\"dialogs\": []"), std::string::npos) << "the print window is closed\n" << after;
    std::string info;
    EXPECT_EQ(run_command("pdfinfo '" + pdf + "'", &info), 0) << info;
}

} // namespace

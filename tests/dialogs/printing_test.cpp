// Printing from the running program: File > Print on a two-layer document, the print dialog
// answered with a PDF file. pdfinfo reads one landscape A4 page, and pdftoppm renders the
// flattened document on it, fitted to the printable area and centred.
#include "tests/dialogs/dialog_probe_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace dialog_test;

// The File menu at (250, 17) on a 1280 x 800 screen; its row k centred at y = 48 + 22 k, Print
// being row 10.
const std::string print_command = click(250, 17) + click(290, 48 + 22 * 10);

TEST(printing, a_two_layer_document_prints_to_a_pdf_page_holding_its_picture) {
    temp_folder t;
    const std::string doc = t.file("two.mox");
    std::string out;
    ASSERT_TRUE(make_two_layer_document(t, &out)) << out;

    const std::string pdf = t.file("printed.pdf");
    ASSERT_EQ(probe(t, "wait 2000\nanswer-print " + pdf + "\n" + print_command + "wait 1000\nquit\n", &out,
                    "'" + doc + "'"),
              0)
        << out;
    std::string info;
    ASSERT_EQ(run_command("pdfinfo '" + pdf + "'", &info), 0) << info;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("841.89 x 595.28 pts"), std::string::npos) << info; // A4, landscape

    // Close to the fitted picture where it belongs (edges blur a little), far from it 8 points off.
    double placed = 1, shifted = 0;
    ASSERT_TRUE(page_against_document(t, pdf, &placed, &shifted));
    EXPECT_LT(placed, 0.03);
    EXPECT_GT(shifted, 0.03);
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
// root included) is told in a message box and leaves no file and no print window behind; the
// program goes on, and a later job prints without a word.
TEST(printing, a_failed_print_job_is_told_leaves_nothing_and_the_program_goes_on) {
    temp_folder t;
    const std::string doc = t.file("doc.mox"), locked = t.file("locked"), pdf = t.file("later.pdf");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 120 80 '" + doc + "'"), 0);
    write_file(locked, "not a folder");
    std::string out;
    ::setenv("MOX_DEVELOPER_LOG", "1", 1);
    const int status = probe(t,
                             "wait 2000\nanswer-print " + locked + "/out.pdf\nanswer-dialog 1\n" + print_command +
                                 "wait 1000\ndump " + t.file("after.json") + "\nanswer-print " + pdf + "\n" +
                                 print_command + "wait 1000\nquit\n",
                             &out, "'" + doc + "'");
    ::unsetenv("MOX_DEVELOPER_LOG");
    ASSERT_EQ(status, 0) << out;
    const std::string record = read_file(t.file("data/mox/TEMP/developer.log"));
    const std::string told =
        "ask The picture could not be printed: the printer, or the file it prints into, refused the job.\nanswer 1\n";
    EXPECT_NE(record.find(told), std::string::npos) << record;
    EXPECT_EQ(record.find("ask "), record.rfind("ask ")) << "only the failed job is told\n" << record;
    EXPECT_EQ(read_file(locked), "not a folder");
    const std::string after = read_file(t.file("after.json"));
    EXPECT_NE(after.find("\"running\": 1"), std::string::npos) << after;
    EXPECT_NE(after.find("\"dialogs\": []"), std::string::npos) << "the print window is closed\n" << after;
    std::string info;
    EXPECT_EQ(run_command("pdfinfo '" + pdf + "'", &info), 0) << info;
}

} // namespace

// Under Xvfb with the GTK backend, driven by xdotool: Ctrl+P on a two-layer document opens GTK's
// own print dialog, on a machine without CUPS printers (the CUPS server named is a socket that
// does not exist). Its print-to-file target is chosen with the keyboard and printed; the PDF is
// written to its default name in the user's documents folder; pdfinfo reads one landscape A4
// page, and pdftoppm renders the picture on it. The screenshot stays in the test's folder
// (print.png).
#include "tests/dialogs/real_window_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace dialog_test;

TEST(print_window, ctrl_p_prints_a_two_layer_document_through_the_gtk_print_dialog_to_a_pdf) {
    temp_folder t;
    std::string out;
    ASSERT_TRUE(make_two_layer_document(t, &out)) << out;
    // The documents folder, where GTK's print-to-file target names its output.
    ASSERT_EQ(run_command("mkdir -p '" + t.file("config") + "' '" + t.file("Documents") + "'"), 0);
    write_file(t.file("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    const std::string pdf = t.file("Documents/output.pdf");
    const std::string script =
        real_window_start("export LC_ALL=C LANGUAGE=C CUPS_SERVER='" + t.file("no-cups.sock") + "'\n",
                          " '" + t.file("two.mox") + "'") +
        real_window_wait() + "xdotool mousemove 960 20\nxdotool windowfocus $win 2>/dev/null\nxdotool key ctrl+p\n" +
        wait_for_window("Print", "dialog", 200) +
        // The printer list has the focus: Down chooses its only row (once GTK has listed it),
        // Return prints to it. Each try waits up to 2 s for the dialog to go.
        "for try in $(seq 10); do xdotool key Down; sleep 0.3; [ $try = 1 ] && import -window root '" +
        t.file("print.png") +
        "'\n  xdotool key Return\n"
        "  for i in $(seq 20); do xdotool search --onlyvisible --name '^Print$' >/dev/null 2>&1 || break; sleep 0.1; done\n"
        "  xdotool search --onlyvisible --name '^Print$' >/dev/null 2>&1 || break\ndone\n"
        "echo \"print-tries=$try\"\n"
        // The job is written in the background: up to 30 s for a whole PDF.
        "for i in $(seq 300); do pdfinfo '" +
        pdf + "' >/dev/null 2>&1 && break; sleep 0.1; done\n" + real_window_close();
    ASSERT_EQ(run_real_window(t, script, 180, &out), 0) << out;
    for (const char* line : {"dialog=found", "close=0", "exit=0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    std::string info;
    ASSERT_EQ(run_command("pdfinfo '" + pdf + "'", &info), 0) << info << "\n" << out;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // A4 turned to landscape, as the program asks (GTK's own job surface is portrait).
    EXPECT_NE(info.find("841.89 x 595.2"), std::string::npos) << info;
    // The page holds the picture: the document's blue covers about a tenth of it (its 300 x 200
    // points at the fitted scale of 0.93 on the 842 x 595 page). Where it lies depends on the
    // margins GTK's page setup gives; the layout itself is checked on the headless backend.
    std::string blue;
    ASSERT_EQ(run_command("pdftoppm -r 36 -png -singlefile '" + pdf + "' '" + t.file("page") + "' && convert '" +
                              t.file("page.png") +
                              "' -alpha off -fuzz 10% -fill white +opaque '#2050C0' -fill black -opaque "
                              "'#2050C0' -format '%[fx:1-mean]' info:",
                          &blue),
              0)
        << blue;
    EXPECT_GT(std::atof(blue.c_str()), 0.08) << blue;
    EXPECT_LT(std::atof(blue.c_str()), 0.13) << blue;
}

} // namespace

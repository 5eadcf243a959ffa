// Sending the picture by mail from the running program (File > Send by mail): a stub xdg-email
// first on the PATH logs each call's arguments (and, when asked, waits for a file to appear
// before it ends). A sent picture gives one call with the typed subject and text, the
// attachment (an existing copy of the picture in the user's private temporary folder) and the
// typed address; every address it is not handed is told and keeps the dialog open with nothing
// sent; the window
// stays live while the mail program runs, and a mail program that fails is told, the fields
// remembered for the next try; without xdg-email the desktop's mail program is opened on
// "mailto:" instead.
#include "tests/media/media_probe_support.h"
#include "tests/support/dump_query.h"
#include "tests/support/small_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace media_test;

class mail_probe : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = t_.file("sky.mox");
        ASSERT_EQ(run_command("'" + bin("moxtool") + "' mox new 120 80 '" + doc_ + "'"), 0);
        ::mkdir(t_.file("bin").c_str(), 0700);
        log_ = t_.file("xdg-email.log");
        // With a file "wait-for" naming a path, the stub ends only once that path exists (within
        // 30 s).
        write_file(t_.file("bin/xdg-email"),
                   "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo end; } >> '" + log_ +
                       "'\nif [ -f '" + t_.file("wait-for") + "' ]; then read marker < '" + t_.file("wait-for") +
                       "'; n=0; while [ ! -e \"$marker\" ] && [ $n -lt 600 ]; "
                       "do /bin/sleep 0.05; n=$((n+1)); done; fi\ncode=0\n[ -f '" +
                       t_.file("exit") + "' ] && read code < '" + t_.file("exit") + "'\nexit $code\n");
        ::chmod(t_.file("bin/xdg-email").c_str(), 0755);
    }
    // Runs the script with the stub on the PATH (or, with_mailer false, an empty PATH); before
    // quitting it waits for every mail program it started to end.
    int run(const std::string& script, std::string* out, bool with_mailer = true) {
        const std::string path = with_mailer ? t_.file("bin") : t_.file("nothing");
        return probe(t_, "PATH='" + path + "'", "wait 1500\n" + script + "wait-mail 30000\nquit\n", out,
                     "'" + doc_ + "'");
    }
    // The arguments of each call the stub logged.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> all(1);
        const std::string log = read_file(log_);
        size_t at = 0;
        bool inside = false; // within an argument of several lines
        while (at < log.size()) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            std::string line = log.substr(at, end - at);
            at = end + 1;
            if (!inside && line == "end") {
                all.emplace_back();
                continue;
            }
            const bool closes = !line.empty() && line.back() == ']';
            if (closes) line.pop_back();
            if (!inside && !line.empty() && line.front() == '[') {
                all.back().push_back(line.substr(1));
            } else if (inside && !all.back().empty()) {
                all.back().back() += "\n" + line;
            }
            inside = !closes;
        }
        all.pop_back();
        return all;
    }
    temp_folder t_;
    std::string doc_, log_;
};

// The address is typed as pasted, with blanks around it: they are not part of it.
TEST_F(mail_probe, a_sent_picture_reaches_xdg_email_as_one_call_and_the_fields_are_remembered) {
    // A temporary folder left open to others is closed before the picture goes into it.
    ASSERT_EQ(run_command("mkdir -p '" + t_.file("data/mox/TEMP") + "' && chmod 0777 '" + t_.file("data/mox/TEMP") +
                          "'"),
              0);
    std::string out;
    const std::string script = mail_command + "dump " + t_.file("open.json") + "\n" +
                               type_into(0, "  friend@example.org ") + type_into(1, "Blue sky") +
                               type_into(2, "Look at this") + mail_send + "wait 300\ndump " + t_.file("sent.json") +
                               "\n" + mail_command + "dump " + t_.file("again.json") + "\n" + mail_no;
    ASSERT_EQ(run(script, &out), 0) << out;
    const std::string opened = read_file(t_.file("open.json"));
    EXPECT_EQ(open_dialogs(opened), "8");
    EXPECT_EQ(edit_text(opened, 1), "@");
    EXPECT_EQ(open_dialogs(read_file(t_.file("sent.json"))), "");

    const auto c = calls();
    ASSERT_EQ(c.size(), 1u) << read_file(log_);
    const std::vector<std::string>& a = c[0];
    ASSERT_EQ(a.size(), 8u) << read_file(log_);
    EXPECT_EQ(a[0], "--utf8");
    EXPECT_EQ(a[1], "--subject");
    EXPECT_EQ(a[2], "Blue sky");
    EXPECT_EQ(a[3], "--body");
    EXPECT_EQ(a[4], "Look at this");
    EXPECT_EQ(a[5], "--attach");
    EXPECT_EQ(a[7], "friend@example.org");
    // The attachment is a copy of the picture in the user's own temporary folder, which no one
    // else may enter.
    const std::string attachment = a[6];
    const std::string temporary = t_.file("data/mox/TEMP/");
    EXPECT_EQ(attachment.compare(0, temporary.size(), temporary), 0) << attachment;
    EXPECT_TRUE(file_exists(attachment)) << attachment;
    std::string info;
    EXPECT_EQ(run_command("'" + bin("moxtool") + "' mox info '" + attachment + "'", &info), 0) << info;
    struct stat folder {};
    ASSERT_EQ(::stat(temporary.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // Opened again, the dialog shows what was sent.
    const std::string again = read_file(t_.file("again.json"));
    EXPECT_EQ(open_dialogs(again), "8");
    EXPECT_EQ(edit_text(again, 1), "friend@example.org");
    EXPECT_EQ(edit_text(again, 2), "Blue sky");
    EXPECT_EQ(edit_text(again, 3), "Look at this");
}

// Every address the mail program is not handed, typed in turn into one open dialog: each is
// told as not being a mail address (a message box over the dialog), and once the box is
// answered the dialog is still open with the address to mend; No closes it. Nothing reaches the
// mail program.
TEST_F(mail_probe, every_refused_address_is_told_and_nothing_reaches_the_mail_program) {
    const std::vector<std::string> refused = {
        "nobody",                     // no "@"
        "a@b.c --attach /etc/passwd", // an option after a real address
        "--attach=/etc/passwd",       // an option alone, without "@"
        "-x@example.org",             // reads as an option
        "a@b@example.org",            // two "@"
        "a b@example.org",            // a blank inside
    };
    std::string script = mail_command;
    for (size_t i = 0; i < refused.size(); ++i) {
        const std::string n = std::to_string(i);
        script += type_into(0, refused[i]) + mail_send + "dump " + t_.file("told" + n + ".json") +
                  "\nkey RETURN\nkeyup RETURN\nwait 200\ndump " + t_.file("kept" + n + ".json") + "\n";
    }
    script += mail_no + "dump " + t_.file("closed.json") + "\n";
    std::string out;
    ASSERT_EQ(run(script, &out), 0) << out;
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i]);
        const std::string n = std::to_string(i);
        const std::string told = t_.file("told" + n + ".json");
        EXPECT_EQ(open_dialogs(read_file(told)), "3 8") << "a message box over the mail dialog";
        EXPECT_EQ(dump_value(told, "[x['text'] for x in d['dialogs'] if x['id'] == 3]"),
                  "['\u201c" + refused[i] +
                      "\u201d is not a mail address: type one such as name@example.org. Nothing was sent.']");
        const std::string kept = read_file(t_.file("kept" + n + ".json"));
        EXPECT_EQ(open_dialogs(kept), "8");
        EXPECT_EQ(edit_text(kept, 1), refused[i]);
    }
    EXPECT_EQ(open_dialogs(read_file(t_.file("closed.json"))), "");
    EXPECT_FALSE(file_exists(log_)) << read_file(log_);
}

// A mail program that fails after the dialog has closed is told in a message box; the fields
// are there again for the next try.
TEST_F(mail_probe, a_mail_program_that_fails_is_told_and_the_fields_are_kept_for_another_try) {
    write_file(t_.file("exit"), "1\n");
    std::string out;
    const std::string script = mail_command + type_into(0, "friend@example.org") + type_into(1, "Kept") + mail_send +
                               "wait-mail 30000\nwait 500\ndump " + t_.file("error.json") +
                               "\nkey RETURN\nkeyup RETURN\nwait 300\n" + mail_command + "dump " +
                               t_.file("again.json") + "\n" + mail_no;
    ASSERT_EQ(run(script, &out), 0) << out;
    const std::string error = read_file(t_.file("error.json"));
    EXPECT_EQ(open_dialogs(error), "3") << "the message box over the window";
    EXPECT_NE(error.find("could not be handed to your mail program"), std::string::npos) << error;
    const std::string again = read_file(t_.file("again.json"));
    EXPECT_EQ(open_dialogs(again), "8");
    EXPECT_EQ(edit_text(again, 1), "friend@example.org");
    EXPECT_EQ(edit_text(again, 2), "Kept");
    EXPECT_EQ(calls().size(), 1u);
}

// While the mail program runs (the stub waits until the picture is saved as go.mox) the window
// is live: a stroke on the picture paints and Save as writes the file. When the program then
// fails, the user is told.
TEST_F(mail_probe, the_window_stays_live_while_the_mail_program_runs_and_its_failure_is_told) {
    write_file(t_.file("exit"), "1\n");
    const std::string marker = t_.file("go.mox");
    write_file(t_.file("wait-for"), marker + "\n");
    const std::string stroke = "move 620 390\ndown 620 390\nmove 640 400\nmove 660 410\nup 660 410\nwait 300\n";
    std::string out;
    const std::string script = mail_command + type_into(0, "friend@example.org") + mail_send + "wait 300\ndump " +
                               t_.file("sent.json") + "\nlayer 0 " + t_.file("before.png") + "\n" + stroke + "layer 0 " +
                               t_.file("painted.png") + "\ndump " + t_.file("painted.json") + "\nanswer-file " +
                               marker + "\n" + save_as_command + "wait 300\nwait-mail 30000\nwait 500\ndump " +
                               t_.file("told.json") + "\nkey RETURN\nkeyup RETURN\nwait 300\n";
    ASSERT_EQ(run(script, &out), 0) << out;
    const std::string sent = read_file(t_.file("sent.json"));
    EXPECT_EQ(open_dialogs(sent), "") << "the dialog closed once the mail program had it\n"
                                      << sent.substr(sent.find("\"dialogs\""), 600);
    EXPECT_NE(read_file(t_.file("painted.json")).find("\"modified\": 1"), std::string::npos);
    std::string differ;
    run_command("compare -metric AE '" + t_.file("before.png") + "' '" + t_.file("painted.png") + "' null: 2>&1",
                &differ);
    EXPECT_NE(differ, "0") << "the stroke painted";
    EXPECT_TRUE(file_exists(marker));
    const std::string told = read_file(t_.file("told.json"));
    EXPECT_EQ(open_dialogs(told), "3");
    EXPECT_NE(told.find("could not be handed to your mail program"), std::string::npos) << told;
    EXPECT_EQ(calls().size(), 1u);
}

// The picture's copy for the mail cannot be written, its temporary folder full: the user is
// told, nothing is mailed, and the document is as it was.
TEST_F(mail_probe, a_copy_for_the_mail_that_cannot_be_written_is_told) {
    // A picture of noise, whose document file needs far more than the folder's 16 KiB.
    ASSERT_EQ(run_command("convert -size 300x200 xc: +noise Random -type TrueColor PNG24:'" + t_.file("noise.png") +
                          "'"),
              0);
    write_file(t_.file("doc.txt"), "import " + t_.file("noise.png") + "\nsave " + doc_ + "\n");
    ASSERT_EQ(run_command("'" + bin("moxtool") + "' doc run '" + t_.file("doc.txt") + "'"), 0);
    const std::string before = read_file(doc_);
    write_file(t_.file("script.txt"), "wait 1500\n" + mail_command + "dump " + t_.file("told.json") +
                                          "\nkey RETURN\nkeyup RETURN\nwait 300\ndump " + t_.file("after.json") +
                                          "\nquit\n");
    std::string out;
    const int status = run_with_small_folder(t_.file("data/mox/TEMP"), 16,
                                             private_world(t_) + "PATH='" + t_.file("bin") + "' '" + bin("moxprobe") +
                                                 "' --screen 1280x800 '" + t_.file("script.txt") + "' '" + doc_ + "'",
                                             &out);
    if (status == NO_MOUNT_NAMESPACE) GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(status, 0) << out;
    const std::string told = read_file(t_.file("told.json"));
    EXPECT_EQ(open_dialogs(told), "3");
    EXPECT_NE(told.find("could not be written for the mail"), std::string::npos) << told;
    const std::string after = read_file(t_.file("after.json"));
    EXPECT_EQ(open_dialogs(after), "");
    EXPECT_NE(after.find("\"modified\": 0"), std::string::npos);
    EXPECT_FALSE(file_exists(log_)) << "nothing was mailed";
    EXPECT_EQ(read_file(doc_), before);
}

// Enter in the text field starts a new line of the text; Enter in the subject field sends.
TEST_F(mail_probe, enter_breaks_the_line_in_the_text_and_sends_from_the_subject) {
    std::string out;
    const std::string script = mail_command + type_into(0, "friend@example.org") + type_into(1, "Two lines") +
                               type_into(2, "first") + "key RETURN\nkeyup RETURN\nchar second\nwait 100\ndump " +
                               t_.file("kept.json") + "\n" + mail_field(1) +
                               "key RETURN\nkeyup RETURN\nwait 300\ndump " + t_.file("sent.json") + "\n";
    ASSERT_EQ(run(script, &out), 0) << out;
    const std::string kept = read_file(t_.file("kept.json"));
    EXPECT_EQ(open_dialogs(kept), "8");
    EXPECT_EQ(edit_text(kept, 3), "first\\u000d\\u000asecond");
    EXPECT_EQ(open_dialogs(read_file(t_.file("sent.json"))), "");
    // One call: the Enter in the text sent nothing.
    const auto c = calls();
    ASSERT_EQ(c.size(), 1u) << read_file(log_);
    ASSERT_EQ(c[0].size(), 8u) << read_file(log_);
    EXPECT_EQ(c[0][2], "Two lines");
    EXPECT_EQ(c[0][4], "first\nsecond");
    EXPECT_EQ(c[0][7], "friend@example.org");
}

// A temporary folder that is a link to somewhere else is not the user's private folder: no copy
// of the picture is written there, nothing is mailed, and the user is told.
TEST_F(mail_probe, no_picture_goes_through_a_temporary_folder_that_is_a_link) {
    ASSERT_EQ(run_command("mkdir -p '" + t_.file("data/mox") + "' '" + t_.file("elsewhere") + "' && ln -s '" +
                          t_.file("elsewhere") + "' '" + t_.file("data/mox/TEMP") + "'"),
              0);
    std::string out;
    ASSERT_EQ(run(mail_command + "dump " + t_.file("d.json") + "\nkey RETURN\nkeyup RETURN\nwait 300\n", &out), 0)
        << out;
    const std::string told = read_file(t_.file("d.json"));
    EXPECT_EQ(open_dialogs(told), "3");
    EXPECT_NE(told.find("could not be written for the mail"), std::string::npos) << told;
    std::string listing;
    run_command("find '" + t_.file("elsewhere") + "' -name '*.mox'", &listing);
    EXPECT_EQ(listing, "");
    EXPECT_FALSE(file_exists(log_));
}

TEST_F(mail_probe, without_xdg_email_the_desktop_opens_a_mailto_address) {
    std::string out;
    ASSERT_EQ(run(mail_command + "dump " + t_.file("d.json") + "\n", &out, false), 0) << out;
    const std::string json = read_file(t_.file("d.json"));
    EXPECT_EQ(open_dialogs(json), "");
    EXPECT_NE(json.find("\"launched\": [\"mailto:\"]"), std::string::npos) << json.substr(json.find("\"launched\""));
}

} // namespace

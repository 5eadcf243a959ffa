// The message box in the running program: opened by name with moxprobe, answered by its
// buttons and keys; its frame holds the buttons where they belong.
#include "tests/dialogs/dialog_probe_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dialog_test;

constexpr int box_w = 410, box_h = 190;
const int box_x = centred_x(box_w), box_y = centred_y(box_h);
// Buttons of 32 x 26 (a strip of four frames 128 wide): Yes at (336, 5), No and OK at (371, 5).
constexpr int button_w = 32, button_h = 26;
int yes_x() { return box_x + 336 + button_w / 2; }
int no_x() { return box_x + 371 + button_w / 2; }
int button_y() { return box_y + 5 + button_h / 2; }

TEST(message_box, each_style_answers_as_its_buttons_and_keys_say) {
    struct answer_case {
        const char* name;
        const char* style;    // "question" (Yes and No) or "message" (OK)
        std::string input;    // after the box opened
        const char* expected; // moxprobe's line
    };
    const std::vector<answer_case> cases = {
        {"yes clicked", "question", click(yes_x(), button_y()), "question 1"},
        {"no clicked", "question", click(no_x(), button_y()), "question 0"},
        {"return", "question", "key RETURN\n", "question 1"},
        {"escape cancels", "question", "key ESCAPE\n", "question -1"},
        {"yes pressed, released away", "question",
         "move " + at(yes_x(), button_y()) + "\ndown " + at(yes_x(), button_y()) + "\nmove 100 100\nup 100 100\n",
         "question 1"},
        {"no pressed, released over yes", "question",
         "move " + at(no_x(), button_y()) + "\ndown " + at(no_x(), button_y()) + "\nmove " + at(yes_x(), button_y()) +
             "\nup " + at(yes_x(), button_y()) + "\n",
         "question 0"},
        {"a click beside the buttons does nothing", "question", click(box_x + 200, box_y + 100) + "key RETURN\n",
         "question 1"},
        {"ok clicked", "message", click(no_x(), button_y()), "message 1"},
        {"ok by return", "message", "key RETURN\n", "message 1"},
        {"ok style, escape", "message", "key ESCAPE\n", "message -1"},
        {"the answer of a command id: yes", "question", "", "question 1"},
    };
    std::string script = "wait 1500\n", expected;
    for (const answer_case& c : cases) {
        if (std::string(c.name) == "the answer of a command id: yes") script += "answer-dialog 6\n";
        script += std::string("open-dialog ") + c.style + " Keep the " + c.name + "?\nwait 300\n" + c.input +
                  "wait 300\n";
        expected += std::string(c.expected) + "\n";
    }
    // An empty text shows nothing and answers No at once.
    script += "open-dialog question\nwait 300\nquit\n";
    expected += "question 0\n";
    temp_folder t;
    std::string out;
    ASSERT_EQ(probe(t, script, &out), 0) << out;
    EXPECT_EQ(dialog_lines(out), expected) << out;
}

// The buttons' hints say what they do: Yes and No on a plain question; Save and Don't save on
// the question whether to save the picture first (asked here by File > New over a changed
// picture), in both languages. Escape cancels that question: the changed picture stays open.
TEST(message_box, the_save_questions_buttons_are_hinted_save_and_dont_save) {
    struct language_case {
        const char* locale;
        const char* yes;
        const char* no;
        const char* save;
        const char* dont_save;
    };
    const auto hover = [](int x, const std::string& dump) {
        return "move " + at(x - 1, button_y()) + "\nmove " + at(x, button_y()) + "\nwait 800\ndump " + dump + "\n";
    };
    for (const language_case& c : {language_case{"en_GB.UTF-8", "Yes", "No", "Save", "Don't save"},
                                   language_case{"zh_CN.UTF-8", "是", "否", "保存", "不保存"}}) {
        SCOPED_TRACE(c.locale);
        temp_folder t;
        std::string script = "wait 1500\nopen-dialog question Go on?\nwait 300\n" + hover(yes_x(), t.file("yes.json")) +
                             hover(no_x(), t.file("no.json")) + "key ESCAPE\nwait 300\n";
        script += "move 400 400\ndown 400 400\nmove 450 420\nup 450 420\nwait 300\n"
                  "key CONTROL\nkey N\nkeyup N\nkeyup CONTROL\nwait 300\n" +
                  hover(yes_x(), t.file("save.json")) + hover(no_x(), t.file("dont.json")) +
                  "key ESCAPE\nwait 300\ndump " + t.file("after.json") + "\nquit\n";
        write_file(t.file("script.txt"), script);
        std::string out;
        ASSERT_EQ(run_command(private_world(t) + "LC_ALL=" + c.locale + " '" + bin("moxprobe") +
                                  "' --screen 1280x800 '" + t.file("script.txt") + "'",
                              &out),
                  0)
            << out;
        auto tooltip = [&](const char* dump) {
            const std::string j = read_file(t.file(dump));
            const size_t at_tip = j.find("\"tooltip\": {\"text\": \"");
            if (at_tip == std::string::npos) return std::string("(none)");
            const size_t from = at_tip + 21;
            return j.substr(from, j.find('"', from) - from);
        };
        EXPECT_EQ(tooltip("yes.json"), c.yes);
        EXPECT_EQ(tooltip("no.json"), c.no);
        EXPECT_EQ(tooltip("save.json"), c.save);
        EXPECT_EQ(tooltip("dont.json"), c.dont_save);
        const std::string after = read_file(t.file("after.json"));
        EXPECT_NE(after.find("\"modified\": 1"), std::string::npos) << after;
        EXPECT_EQ(after.find("\"dialogs\": [{"), std::string::npos) << after;
    }
}

// The box's frame: centred on the screen, its title and text drawn, the buttons of its style
// at their places, each the first frame of its strip in the stock tree; the dump lists it.
TEST(message_box, its_frame_has_the_buttons_of_its_style_in_place) {
    temp_folder t;
    std::string script = "wait 1500\nmove 5 5\n";
    for (const char* style : {"question", "message"}) {
        script += std::string("open-dialog ") + style + " The picture has changed. Save it first?\nwait 300\nshot " +
                  t.file(std::string(style) + ".png") + "\ndump " + t.file(std::string(style) + ".json") +
                  "\nkey RETURN\nwait 300\n";
    }
    script += "quit\n";
    std::string out;
    ASSERT_EQ(probe(t, script, &out), 0) << out;
    const std::string q = read_file(t.file("question.json"));
    EXPECT_NE(q.find("\"dialogs\": [{\"id\": 3, \"rect\": {\"x\": " + std::to_string(box_x) +
                     ", \"y\": " + std::to_string(box_y) + ", \"width\": 410, \"height\": 190}"),
              std::string::npos)
        << q;
    struct button_case {
        const char* shot;
        const char* strip;
        int x;
    };
    for (const button_case& b :
         {button_case{"question", "yes", 336}, button_case{"question", "no", 371}, button_case{"message", "ok", 371}}) {
        SCOPED_TRACE(std::string(b.shot) + " " + b.strip);
        const std::string frame = t.file(std::string(b.shot) + "_" + b.strip + ".png");
        const std::string crop = t.file(std::string(b.shot) + "_" + b.strip + "_shot.png");
        ASSERT_EQ(run_command("convert '" + stock(std::string("RES/dlg/msg/") + b.strip + ".jpg") +
                              "' -crop 32x26+0+0 +repage '" + frame + "'"),
                  0);
        ASSERT_EQ(run_command("convert '" + t.file(std::string(b.shot) + ".png") + "' -crop 32x26+" +
                              std::to_string(box_x + b.x) + "+" + std::to_string(box_y + 5) + " +repage '" + crop + "'"),
                  0);
        // JPEG decoders may round a little apart.
        EXPECT_EQ(differing(frame, crop, 3), 0);
    }
    // The message box of the OK style has nothing at Yes's place: what is there differs from Yes.
    const std::string yes_frame = t.file("question_yes.png"), other = t.file("message_at_yes.png");
    ASSERT_EQ(run_command("convert '" + t.file("message.png") + "' -crop 32x26+" + std::to_string(box_x + 336) + "+" +
                          std::to_string(box_y + 5) + " +repage '" + other + "'"),
              0);
    EXPECT_GT(differing(yes_frame, other, 3), 100);
}

} // namespace

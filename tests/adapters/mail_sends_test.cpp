// Which sends reach the mail program: through the mail adapter and the layer's provider to a stub
// xdg-email that logs the address it was given. Plain addresses and refused ones (option-like,
// query parts, spaces, two "@", quotes, a line break) are sent in turn, with a missing
// attachment among them; the log must hold exactly the accepted sends, in order. A send returns
// as soon as the mail program started, so each accepted send is awaited in the log before the
// next is made: two mail programs running at once may log in either order. A provider that
// sends nothing at all, or one that lets a refused address through, fails here.
#include "tests/adapters/stub_mailer.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class MailSends : public stub_mailer_test {
protected:
    // The address is the last argument.
    std::string mailer_script() const override {
        return "for a in \"$@\"; do last=\"$a\"; done\nprintf '%s\\n' \"$last\" >> '" + log_ + "'\nexit 0\n";
    }
};

TEST_F(MailSends, OnlyTheAcceptedSendsReachTheMailProgramInOrder) {
    ASSERT_EQ(Mail_Init(nullptr), 1);
    write_file(t_.file("p.mox"), "p");
    struct send {
        const char* address;
        bool attachment_exists;
        bool accepted;
    };
    const send sends[] = {
        {"friend@example.org", true, true},
        {"nobody", true, false},
        {"-oProxyCommand=x@y", true, false},
        {"first.last+tag@mail.example.co.uk", true, true},
        {"a@b?attach=/etc/passwd", true, false},
        {"a@b&x", true, false},
        {"a b@c", true, false},
        {"@b.c", true, false},
        {"a@", true, false},
        {"a@b@c", true, false},
        {"a%40b@c", true, false},
        {"\"a\"@b", true, false},
        {"a@b\n", true, false},
        {"", true, false},
        {"under_score-dash@x.y", true, true},
        {"friend@example.org", false, false}, // the attachment is gone
        {"last@example.org", true, true},
    };
    std::vector<std::string> expected;
    for (const send& s : sends) {
        char path[512] = {};
        std::strcpy(path, t_.file(s.attachment_exists ? "p.mox" : "gone.mox").c_str());
        EXPECT_EQ(Mail_SendMail("s", "t", s.address, 1, 512, path), s.accepted ? 1 : 0) << s.address;
        if (!s.accepted) continue;
        expected.push_back(s.address);
        EXPECT_EQ(logged(expected.size()), expected) << s.address;
    }
    EXPECT_EQ(logged(expected.size()), expected);
}

} // namespace

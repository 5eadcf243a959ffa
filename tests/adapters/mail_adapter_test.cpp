// The mail adapter: its message against a scripted mail interface (note text, attachment
// places and names, the recipient), and the whole road through the layer's provider to a stub
// xdg-email that logs the arguments it was started with.
#include "adapters/mail/mm_mail.h"
#include "platform/backends/backend.h"
#include "platform/devices/win_mapi.h"
#include "platform/system/win_library.h"
#include "tests/adapters/stub_mailer.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// A scripted mail interface: what it was asked to send.
struct scripted_mail {
    // Read when the logon entry is called, so a test sets it after SetUp, which replaces the whole
    // record.
    bool logon_refused = false;
    // Set by the logon, resolve and send entries alone; while it is false, none of those three has
    // been reached.
    bool touched = false;
    std::string resolved;
    std::string note;
    std::string subject;
    ULONG flags = 0;
    std::vector<ULONG> positions;
    std::vector<std::string> paths;
    std::vector<std::string> names; // "(none)" for a null file name
    // Counts calls to the free entry whatever pointer they pass.
    int freed = 0;
    ULONG send_answer = MAPI_SUCCESS;
} g_mail;

// Static storage, so the pointer the resolve entry hands out stays valid after it returns and
// needs no real release.
mapi_recipient g_recipient;

// The session is written even when the logon is refused, so only the returned code tells the two
// cases apart.
ULONG s_logon(uintptr_t, const char*, const char*, ULONG, ULONG, mapi_session* session) {
    g_mail.touched = true;
    *session = 7;
    return g_mail.logon_refused ? MAPI_E_LOGON_FAILURE : MAPI_SUCCESS;
}
ULONG s_logoff(mapi_session, uintptr_t, ULONG, ULONG) { return MAPI_SUCCESS; }
ULONG s_free(void*) {
    ++g_mail.freed;
    return MAPI_SUCCESS;
}
ULONG s_find(mapi_session, uintptr_t, const char*, const char*, ULONG, ULONG, char*) { return MAPI_E_NO_MESSAGES; }
ULONG s_read(mapi_session, uintptr_t, const char*, ULONG, ULONG, mapi_message**) { return MAPI_E_INVALID_MESSAGE; }
// Clears the shared recipient before handing it out, so nothing written into it during an earlier
// send carries over.
ULONG s_resolve(mapi_session, uintptr_t, const char* name, ULONG, ULONG, mapi_recipient** out) {
    g_mail.touched = true;
    g_mail.resolved = name;
    g_recipient = mapi_recipient{};
    *out = &g_recipient;
    return MAPI_SUCCESS;
}
// Copies the texts into strings, because the message belongs to the caller and the tests look at
// it after Mail_SendMail has returned. The lists are appended to, so a second send in one test
// would add to the first one's entries. The checks are EXPECT, as gtest's ASSERT cannot be used in
// a function that returns a value.
ULONG s_send(mapi_session, uintptr_t, mapi_message* m, ULONG, ULONG) {
    g_mail.touched = true;
    g_mail.note = m->note_text;
    g_mail.subject = m->subject;
    g_mail.flags = m->flags;
    EXPECT_EQ(m->recipient_count, 1u);
    EXPECT_EQ(m->recipients->recipient_class, MAPI_TO);
    for (ULONG i = 0; i < m->file_count; ++i) {
        g_mail.positions.push_back(m->files[i].position);
        g_mail.paths.push_back(m->files[i].path_name);
        // A std::string cannot be built from a null pointer, so a null name is recorded as a
        // marker the tests can compare.
        g_mail.names.push_back(m->files[i].file_name ? m->files[i].file_name : "(none)");
    }
    return g_mail.send_answer;
}

// The cast drops the signature, so the compiler no longer notices when a scripted function differs
// from the type its caller casts back to.
template <typename F> FARPROC as_entry(F f) { return reinterpret_cast<FARPROC>(f); }
const platform_library_entry scripted_entries[] = {
    {"MAPILogon", 0, as_entry(&s_logon)},         {"MAPILogoff", 0, as_entry(&s_logoff)},
    {"MAPIFreeBuffer", 0, as_entry(&s_free)},     {"MAPIFindNext", 0, as_entry(&s_find)},
    {"MAPIReadMail", 0, as_entry(&s_read)},       {"MAPISendMail", 0, as_entry(&s_send)},
    {"MAPIResolveName", 0, as_entry(&s_resolve)},
};

class ScriptedMail : public ::testing::Test {
protected:
    void SetUp() override {
        platform_start_headless(640, 480);
        // The record is a global shared by the tests, so each one starts from a fresh copy.
        g_mail = scripted_mail{};
        platform_library_register("MAPI32.DLL", scripted_entries, std::size(scripted_entries));
    }
    void TearDown() override {
        // Mail_Quit comes before the platform stops, and also runs after tests whose Mail_Init was
        // refused.
        Mail_Quit();
        platform_stop();
    }
};

TEST_F(ScriptedMail, TheNoteHoldsABlankWhereEachAttachmentSits) {
    ASSERT_EQ(Mail_Init(nullptr), 1);
    EXPECT_EQ(Mail_InUse(), 1);
    char paths[2][512] = {};
    std::strcpy(paths[0], "C:\\pictures\\a.png");
    std::strcpy(paths[1], "plain.mox");
    // Paths are passed as one block of fixed-width slots: with a width of 512 the second path
    // starts 512 bytes after the first, which is why the row size and the argument must agree.
    ASSERT_EQ(Mail_SendMail("subject", "hi", "friend@example.org", 2, 512, paths[0]), 1);
    EXPECT_EQ(g_mail.note, "hi  ");
    EXPECT_EQ(g_mail.subject, "subject");
    EXPECT_EQ(g_mail.resolved, "friend@example.org");
    EXPECT_EQ(g_mail.flags, MAPI_SENT);
    // "hi" fills positions 0 and 1, so the two blanks added for the attachments sit at 2 and 3.
    EXPECT_EQ(g_mail.positions, (std::vector<ULONG>{2, 3}));
    EXPECT_EQ(g_mail.paths, (std::vector<std::string>{"C:\\pictures\\a.png", "plain.mox"}));
    // The name is the part after the last backslash; a path without a folder gets a null name.
    EXPECT_EQ(g_mail.names, (std::vector<std::string>{"a.png", "(none)"}));
    EXPECT_EQ(g_mail.freed, 1) << "the resolved recipient is released";
}

TEST_F(ScriptedMail, CountZeroSendsTheTextAlone) {
    ASSERT_EQ(Mail_Init(nullptr), 1);
    ASSERT_EQ(Mail_SendMail("s", "text", "a@b.c", 0, 512, nullptr), 1);
    EXPECT_EQ(g_mail.note, "text");
    EXPECT_TRUE(g_mail.positions.empty());
}

TEST_F(ScriptedMail, ARefusedSendIsAFailureAndStillReleasesTheRecipient) {
    ASSERT_EQ(Mail_Init(nullptr), 1);
    g_mail.send_answer = MAPI_E_FAILURE;
    char path[512] = "/tmp/x.png";
    EXPECT_EQ(Mail_SendMail("s", "t", "a@b.c", 1, 512, path), 0);
    EXPECT_EQ(g_mail.freed, 1);
}

TEST_F(ScriptedMail, NothingIsSentBeforeInitOrAfterARefusedLogon) {
    char path[512] = "/tmp/x.png";
    EXPECT_EQ(Mail_SendMail("s", "t", "a@b.c", 1, 512, path), 0);
    // Checked before Mail_Init is called, since even a refused logon sets the flag.
    EXPECT_FALSE(g_mail.touched);
    g_mail.logon_refused = true;
    EXPECT_EQ(Mail_Init(nullptr), 0);
    EXPECT_EQ(Mail_InUse(), 0);
    EXPECT_EQ(Mail_SendMail("s", "t", "a@b.c", 1, 512, path), 0);
    EXPECT_EQ(Mail_ReadMail(0), nullptr);
    EXPECT_EQ(Mail_FreeMail(nullptr), 0);
}

// The layer's own provider, with a stub xdg-email first on a PATH of its own. A send returns
// once xdg-email has started; how it ended is collected afterwards.
class StubMailer : public stub_mailer_test {
protected:
    // Each argument in brackets, then "end"; the exit code is the one in the file "exit" (0
    // without it).
    std::string mailer_script() const override {
        // The quoted "$@" keeps an argument with blanks or line breaks in one pair of brackets,
        // and appending makes a second start show up as a second "end".
        return "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" + log_ + "'\necho end >> '" + log_ +
               "'\ncode=0\n[ -f '" + t_.file("exit") + "' ] && read code < '" + t_.file("exit") + "'\nexit $code\n";
    }
};

TEST_F(StubMailer, OneCallWithTheSubjectBodyAttachmentAndAddress) {
    ASSERT_EQ(Mail_IsSupport(), 1);
    ASSERT_EQ(Mail_Init(nullptr), 1);
    write_file(t_.file("picture.mox"), "picture");
    char path[512] = {};
    std::strcpy(path, t_.file("picture.mox").c_str());
    // The body proves two things: CR LF reaches the mailer as a single line feed, and "; rm -rf
    // $HOME" arrives as plain text, with no shell expanding it.
    ASSERT_EQ(Mail_SendMail("My picture", "Look:\r\nit is blue; rm -rf $HOME", "friend@example.org", 1, 512, path), 1);
    // The send returns while the mailer may still be running, so the log is complete only after
    // this wait.
    ASSERT_TRUE(mapi_settle_sends(30000));
    const mapi_send_outcome outcome = mapi_take_send_outcome();
    EXPECT_EQ(outcome.running, 0);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(read_file(log_), "[--utf8]\n[--subject]\n[My picture]\n[--body]\n[Look:\nit is blue; rm -rf $HOME]\n"
                               "[--attach]\n[" +
                                   t_.file("picture.mox") + "]\n[friend@example.org]\nend\n");
}

TEST_F(StubMailer, RefusedAddressesAndMissingAttachmentsStartNothing) {
    ASSERT_EQ(Mail_Init(nullptr), 1);
    write_file(t_.file("p.mox"), "p");
    char path[512] = {};
    std::strcpy(path, t_.file("p.mox").c_str());
    // The attachment exists here, so the address alone causes each refusal. Among them are a
    // leading hyphen, which a command line would take for an option, a "?attach=" query, and
    // "%40", an encoded second "@".
    for (const char* address : {"nobody", "-oProxyCommand=x@y", "a@b?attach=/etc/passwd", "a@b&x", "a b@c", "@b.c",
                                "a@", "a@b@c", "a%40b@c", "\"a\"@b", "a@b\n", ""}) {
        EXPECT_EQ(Mail_SendMail("s", "t", address, 1, 512, path), 0) << address;
    }
    char missing[512] = {};
    std::strcpy(missing, t_.file("gone.mox").c_str());
    EXPECT_EQ(Mail_SendMail("s", "t", "a@b.c", 1, 512, missing), 0);
    EXPECT_FALSE(file_exists(log_));
}

// xdg-email that fails after it started: the send went out, and its failure is counted once.
TEST_F(StubMailer, AMailerThatFailsIsCountedAsAFailedSendOnce) {
    ASSERT_EQ(Mail_Init(nullptr), 1);
    write_file(t_.file("exit"), "3\n");
    char path[512] = {};
    write_file(t_.file("p.mox"), "p");
    std::strcpy(path, t_.file("p.mox").c_str());
    EXPECT_EQ(Mail_SendMail("s", "t", "a@b.c", 1, 512, path), 1);
    ASSERT_TRUE(mapi_settle_sends(30000));
    const mapi_send_outcome outcome = mapi_take_send_outcome();
    EXPECT_EQ(outcome.running, 0);
    EXPECT_EQ(outcome.failed, 1);
    // Taking the outcome clears the failure count, so the same failure is not reported twice.
    EXPECT_EQ(mapi_take_send_outcome().failed, 0);
    EXPECT_NE(read_file(log_).find("end"), std::string::npos);
}

TEST_F(StubMailer, WithoutXdgEmailThereIsNoMailSystem) {
    // Replaces the whole PATH, putting the stub out of reach.
    setenv("PATH", t_.file("empty").c_str(), 1);
    EXPECT_EQ(Mail_IsSupport(), 0);
    EXPECT_EQ(Mail_Init(nullptr), 0);
    EXPECT_EQ(LoadLibraryA("MAPI32.DLL"), nullptr);
}

TEST(MailAddresses, OnlyPlainAddressesAreHandedOn) {
    for (const char* good : {"a@b.c", "first.last+tag@mail-host.example.org", "x_y@z"})
        EXPECT_TRUE(mapi_address_acceptable(good)) << good;
    // The cast gives the list one element type, as a bare nullptr beside string literals would not
    // deduce. Null is refused like any bad address, as are the separators ";" and ",".
    for (const char* bad : {static_cast<const char*>(nullptr), "ab", "-a@b.c", "a@b;c@d", "a@b,c", "a<b>@c", "a@b/c"})
        EXPECT_FALSE(mapi_address_acceptable(bad)) << (bad ? bad : "null");
}

} // namespace

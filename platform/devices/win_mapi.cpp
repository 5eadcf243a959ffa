/*
 * Offers mail entry points through a table of names, and turns a send into one argument list for
 * the desktop's mailer. A caller logs on for a session number, may resolve an address into a
 * record that it frees later, and sends with that session, which is checked before the message is
 * looked at. Sessions, resolved records and started runs are globals under one lock. A started run
 * stays listed until a later poll collects its exit status, so a failure shows only when someone
 * asks for it.
 */
#include "platform/devices/win_mapi.h"

#include "platform/system/win_file.h"
#include "platform/system/win_library.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glib.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

// Each send runs xdg-email once with the subject, the body, every attachment and the address
// as separate arguments, and returns as soon as it started: xdg-email may take seconds, and the
// mail program it starts may keep running, while the caller's window stays live. How each run
// ended is collected later (mapi_take_send_outcome), without waiting.

namespace {

constexpr const char* mailer = "xdg-email";
constexpr size_t longest_address = 254;
constexpr size_t longest_text = 64 * 1024;
constexpr ULONG most_attachments = 32;
constexpr int settle_poll_ms = 10;

// Guards the sessions, the resolved buffers and the run list with its failure count. It is not
// recursive: session_valid takes it itself and must be called without it held, while reap_ended
// needs it held already.
std::mutex g_lock;
mapi_session g_next_session = 0;
std::vector<mapi_session> g_sessions;

// Buffers handed out by MAPIResolveName, until MAPIFreeBuffer.
struct resolved_recipient {
    // Its name and address point into the two strings below. The object must stay where it was
    // made, since a short string may keep its characters inside itself; holding it by unique_ptr
    // ensures that.
    mapi_recipient record{};
    std::string name;
    std::string address;
};
std::map<void*, std::unique_ptr<resolved_recipient>> g_buffers;

// The xdg-email runs not yet reaped, and how many ended in failure since the last take.
std::vector<GPid> g_running;
int g_failed = 0;

// Reaps the runs that ended (under g_lock).
void reap_ended() {
    // The index moves on only past a run still going, because erase shifts the next run into the
    // same place. With A running, B ended with 0 and C with 1, A stays, B and C are both dropped
    // at index 1, and the failure count grows by one.
    for (size_t i = 0; i < g_running.size();) {
        int status = 0;
        const pid_t done = ::waitpid(g_running[i], &status, WNOHANG);
        if (done == 0) {
            ++i;
            continue;
        }
        // A wait that itself fails counts as a failure too, and the run is dropped, so it cannot
        // keep the list from emptying.
        if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++g_failed;
        g_running.erase(g_running.begin() + long(i));
    }
}

// Searches the PATH afresh at each call. It serves both as the logon check and as the presence
// test given to the library table.
bool mailer_present() {
    gchar* found = g_find_program_in_path(mailer);
    const bool present = found != nullptr;
    g_free(found);
    return present;
}

bool session_valid(mapi_session session) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (mapi_session s : g_sessions)
        if (s == session) return true;
    return false;
}

// Asking for an absolute path also means the argument cannot start with '-' and be read as an
// option. stat follows links, so a link to a regular file passes and a directory does not.
bool regular_file(const std::string& path) {
    struct stat info {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The note text as a body: line breaks as "\n", and the blanks that only mark where the
// attachments sit at its end dropped.
std::string body_of(const mapi_message& message) {
    std::string text = message.note_text ? message.note_text : "";
    if (text.size() > longest_text) text.resize(longest_text);
    std::string body;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the '\r' of a "\r\n" pair goes; a lone one stays. "Hi\r\n  " ends as "Hi\n", since
        // the trimming below stops at the line break.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        body += text[i];
    }
    while (!body.empty() && body.back() == ' ') body.pop_back();
    return body;
}

// Starts the argument list without waiting for it; true when it started.
bool hand_over(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    GPid child = 0;
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would collect the exit status itself, and reap_ended
    // could not learn how the run ended.
    const GSpawnFlags flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL);
    if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &child, &error)) {
        if (error) g_error_free(error);
        return false;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_running.push_back(child);
    return true;
}

ULONG MAPILogon(uintptr_t, const char*, const char*, ULONG, ULONG, mapi_session* session) {
    if (!session) return MAPI_E_FAILURE;
    *session = 0;
    if (!mailer_present()) return MAPI_E_LOGON_FAILURE;
    std::lock_guard<std::mutex> hold(g_lock);
    *session = ++g_next_session;
    g_sessions.push_back(*session);
    return MAPI_SUCCESS;
}

ULONG MAPILogoff(mapi_session session, uintptr_t, ULONG, ULONG) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (size_t i = 0; i < g_sessions.size(); ++i) {
        if (g_sessions[i] == session) {
            g_sessions.erase(g_sessions.begin() + long(i));
            return MAPI_SUCCESS;
        }
    }
    return MAPI_E_INVALID_SESSION;
}

ULONG MAPIFreeBuffer(void* buffer) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Null or an unknown pointer is accepted quietly. Erasing the entry frees the record together
    // with the strings it points into.
    if (buffer) g_buffers.erase(buffer);
    return MAPI_SUCCESS;
}

ULONG MAPIFindNext(mapi_session session, uintptr_t, const char*, const char*, ULONG, ULONG, char* message_id) {
    if (message_id) message_id[0] = 0;
    // The session is checked even though there is no mail, so that a stale session is told apart
    // from an empty mailbox.
    return session_valid(session) ? MAPI_E_NO_MESSAGES : MAPI_E_INVALID_SESSION;
}

ULONG MAPIReadMail(mapi_session session, uintptr_t, const char*, ULONG, ULONG, mapi_message** message) {
    if (message) *message = nullptr;
    return session_valid(session) ? MAPI_E_INVALID_MESSAGE : MAPI_E_INVALID_SESSION;
}

ULONG MAPIResolveName(mapi_session session, uintptr_t, const char* name, ULONG, ULONG, mapi_recipient** recipient) {
    if (!recipient) return MAPI_E_FAILURE;
    *recipient = nullptr;
    if (!session_valid(session)) return MAPI_E_INVALID_SESSION;
    // Resolving only checks the form; no address book is asked. "a@b" gives the name "a@b" and the
    // address "SMTP:a@b", whose prefix MAPISendMail takes off again.
    if (!mapi_address_acceptable(name)) return MAPI_E_UNKNOWN_RECIPIENT;
    auto resolved = std::make_unique<resolved_recipient>();
    resolved->name = name;
    resolved->address = std::string("SMTP:") + name;
    resolved->record.recipient_class = MAPI_TO;
    resolved->record.name = resolved->name.data();
    resolved->record.address = resolved->address.data();
    *recipient = &resolved->record;
    std::lock_guard<std::mutex> hold(g_lock);
    // The key is the pointer the caller holds, which is what MAPIFreeBuffer gets back. std::move
    // is only a cast, so the key is still read from a live object before ownership passes.
    g_buffers[&resolved->record] = std::move(resolved);
    return MAPI_SUCCESS;
}

ULONG MAPISendMail(mapi_session session, uintptr_t, mapi_message* message, ULONG, ULONG) {
    if (!session_valid(session)) return MAPI_E_INVALID_SESSION;
    if (!message || message->recipient_count != 1 || !message->recipients) return MAPI_E_INVALID_RECIPS;
    if (message->file_count > most_attachments || (message->file_count && !message->files))
        return MAPI_E_ATTACHMENT_NOT_FOUND;
    // A record without an address may carry it in the name. It is checked again below, since the
    // caller may have filled the record without MAPIResolveName.
    const char* address = message->recipients[0].address ? message->recipients[0].address : message->recipients[0].name;
    if (address && ::strncasecmp(address, "SMTP:", 5) == 0) address += 5;
    if (!mapi_address_acceptable(address)) return MAPI_E_UNKNOWN_RECIPIENT;

    std::vector<std::string> arguments{mailer, "--utf8"};
    if (message->subject && message->subject[0]) {
        std::string subject = message->subject;
        if (subject.size() > longest_text) subject.resize(longest_text);
        arguments.insert(arguments.end(), {"--subject", subject});
    }
    const std::string body = body_of(*message);
    if (!body.empty()) arguments.insert(arguments.end(), {"--body", body});
    for (ULONG i = 0; i < message->file_count; ++i) {
        const char* path = message->files[i].path_name;
        const std::string file = path ? native_path(path) : std::string();
        // Nothing has been started yet, so one missing attachment stops the whole message instead
        // of sending it incomplete.
        if (!regular_file(file)) return MAPI_E_ATTACHMENT_NOT_FOUND;
        arguments.insert(arguments.end(), {"--attach", file});
    }
    arguments.push_back(address);
    return hand_over(arguments) ? MAPI_SUCCESS : MAPI_E_FAILURE;
}

// The cast drops the signature, so a caller must cast back to the matching function type in the
// header; change the two together.
template <typename F> FARPROC entry(F f) { return reinterpret_cast<FARPROC>(f); }

const platform_library_entry k_entries[] = {
    {"MAPILogon", 0, entry(&MAPILogon)},
    {"MAPILogoff", 0, entry(&MAPILogoff)},
    {"MAPIFreeBuffer", 0, entry(&MAPIFreeBuffer)},
    {"MAPIFindNext", 0, entry(&MAPIFindNext)},
    {"MAPIReadMail", 0, entry(&MAPIReadMail)},
    {"MAPISendMail", 0, entry(&MAPISendMail)},
    {"MAPIResolveName", 0, entry(&MAPIResolveName)},
};

} // namespace

mapi_send_outcome mapi_take_send_outcome() {
    std::lock_guard<std::mutex> hold(g_lock);
    // Reaping first makes the running count cover live runs only. The failures are read and
    // cleared under the same lock, so none is lost between.
    reap_ended();
    const mapi_send_outcome outcome{static_cast<int>(g_running.size()), g_failed};
    g_failed = 0;
    return outcome;
}

bool mapi_settle_sends(int ms) {
    // With ms = 20 it looks at 0, 10 and 20 and gives up after two sleeps; with 0 it looks once.
    // The lock is released before each sleep, and failures stay counted for the next take.
    for (int waited = 0;; waited += settle_poll_ms) {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            reap_ended();
            if (g_running.empty()) return true;
        }
        if (waited >= ms) return false;
        g_usleep(settle_poll_ms * 1000);
    }
}

bool mapi_address_acceptable(const char* address) {
    if (!address) return false;
    const size_t n = std::strlen(address);
    if (n < 3 || n > longest_address || address[0] == '-') return false;
    const char* at = std::strchr(address, '@');
    // Needs exactly one '@' with something on each side: "a@b" passes, "ab@" and "a@b@c" do not.
    if (!at || at == address || at[1] == 0 || std::strchr(at + 1, '@')) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_' || c == '+' || c == '@';
        if (!plain) return false;
    }
    return true;
}

void platform_mapi_register() {
    platform_library_register("MAPI32.DLL", k_entries, sizeof k_entries / sizeof k_entries[0], &mailer_present);
}

#pragma once
#include "platform/win_types.h"

#include <cstdint>

// The mail interface that the built-in "MAPI32.DLL" provider offers: a message with file
// attachments for one recipient is handed to the desktop's mail program with xdg-email
// (started with an argument list, never through a shell), which opens it ready to send.
// MAPISendMail succeeds once xdg-email has started; whether it then took the message is told
// later by mapi_take_send_outcome, so the caller never waits for it. The
// provider is present only while an xdg-email program is on the PATH; without one,
// LoadLibraryA("MAPI32.DLL") fails as it would without a mail system. There is no mailbox to
// read: looking for a message finds none.

// Results: 0 is success, anything else a failure.
constexpr ULONG MAPI_SUCCESS = 0;
constexpr ULONG MAPI_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_LOGON_FAILURE = 3;
constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;
constexpr ULONG MAPI_E_NO_MESSAGES = 16;
constexpr ULONG MAPI_E_INVALID_MESSAGE = 17;
constexpr ULONG MAPI_E_INVALID_SESSION = 19;
constexpr ULONG MAPI_E_INVALID_RECIPS = 25;

// Recipient classes and flags.
constexpr ULONG MAPI_TO = 1;
constexpr ULONG MAPI_RECEIPT_REQUESTED = 0x00000002;
constexpr ULONG MAPI_SENT = 0x00000004;
constexpr ULONG MAPI_SUPPRESS_ATTACH = 0x00000800;
constexpr ULONG MAPI_LONG_MSGID = 0x00004000;
constexpr ULONG MAPI_UNREAD_ONLY = 0x00000020;

using mapi_session = uintptr_t;

struct mapi_recipient {
    ULONG reserved;
    ULONG recipient_class; // MAPI_TO
    char* name;
    char* address; // "SMTP:<address>" as resolved
    ULONG entry_id_size;
    void* entry_id;
};

struct mapi_file {
    ULONG reserved;
    ULONG flags;
    ULONG position;  // where the attachment sits in the note text
    char* path_name; // the file to attach
    char* file_name; // the name it is shown under, null for the path's own
    void* file_type;
};

struct mapi_message {
    ULONG reserved;
    char* subject;
    char* note_text;
    char* message_type;
    char* date_received;
    char* conversation_id;
    ULONG flags;
    mapi_recipient* originator;
    ULONG recipient_count;
    mapi_recipient* recipients;
    ULONG file_count;
    mapi_file* files;
};

// The entry points, as the mail adapter calls them; ui is the parent window of any dialog.
using mapi_logon_fn = ULONG (*)(uintptr_t ui, const char* profile, const char* password, ULONG flags, ULONG reserved,
                                mapi_session* session);
using mapi_logoff_fn = ULONG (*)(mapi_session session, uintptr_t ui, ULONG flags, ULONG reserved);
using mapi_free_buffer_fn = ULONG (*)(void* buffer);
using mapi_find_next_fn = ULONG (*)(mapi_session session, uintptr_t ui, const char* message_type, const char* seed,
                                    ULONG flags, ULONG reserved, char* message_id);
using mapi_read_mail_fn = ULONG (*)(mapi_session session, uintptr_t ui, const char* message_id, ULONG flags,
                                    ULONG reserved, mapi_message** message);
using mapi_send_mail_fn = ULONG (*)(mapi_session session, uintptr_t ui, mapi_message* message, ULONG flags,
                                    ULONG reserved);
using mapi_resolve_name_fn = ULONG (*)(mapi_session session, uintptr_t ui, const char* name, ULONG flags,
                                       ULONG reserved, mapi_recipient** recipient);

// What became of the messages handed to xdg-email, without waiting: how many runs are still
// going, and how many ended in failure (a non-zero exit, a signal) since the last call; each
// failure is counted once.
struct mapi_send_outcome {
    int running;
    int failed;
};
mapi_send_outcome mapi_take_send_outcome();
// For tests: waits in real time, at most ms, until no xdg-email run is going; true when none is.
bool mapi_settle_sends(int ms);

// Registers the provider under "MAPI32.DLL" (the backends do it when they start).
void platform_mapi_register();

// Whether an address is one the provider hands on: user@host of letters, digits and ".-_+"
// only (nothing that could change a mailto address or read as an option), not starting with
// '-', at most 254 bytes.
bool mapi_address_acceptable(const char* address);

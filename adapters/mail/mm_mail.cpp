// The mail adapter: binds the mail interface at run time and sends the program's picture as an
// attachment to one address.
#include "adapters/mail/mm_mail.h"

#include "platform/devices/win_mapi.h"
#include "platform/system/win_library.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Sends and reads mail through Simple MAPI, with one session and its bound functions kept in
// g_mail. Mail_Init loads the library, binds the entries and logs on; if a step fails it undoes
// the rest through Mail_Quit, so the other calls take a non-null library as the sign of a session.
// Memory that MAPI hands out goes back through its own free function: Mail_SendMail does this
// itself, while a message from Mail_ReadMail is the caller's to return through Mail_FreeMail.
constexpr const char* library_name = "MAPI32.DLL";
// MAPI requires room for 512 characters when long message ids are asked for, as Mail_ReadMail
// does.
constexpr size_t message_id_size = 512;

struct mail_module {
    HMODULE library = nullptr;
    mapi_logon_fn logon = nullptr;
    mapi_logoff_fn logoff = nullptr;
    mapi_free_buffer_fn free_buffer = nullptr;
    mapi_find_next_fn find_next = nullptr;
    mapi_read_mail_fn read_mail = nullptr;
    mapi_send_mail_fn send_mail = nullptr;
    mapi_resolve_name_fn resolve_name = nullptr;
    mapi_session session = 0;
    HWND parent = nullptr;
};

mail_module g_mail;

template <typename F> bool bind(F* out, const char* name) {
    *out = reinterpret_cast<F>(GetProcAddress(g_mail.library, name));
    return *out != nullptr;
}

uintptr_t ui() { return reinterpret_cast<uintptr_t>(g_mail.parent); }

// The part of a path after its last separator, or null when it has none.
const char* file_name_of(const char* path) {
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p;
    // "C:\pics\a.bmp" gives "a.bmp", while a bare "a.bmp" gives null.
    return cut ? cut + 1 : nullptr;
}

} // namespace

extern "C" {

int Mail_Init(HWND parent) {
    if (g_mail.library) Mail_Quit();
    g_mail.library = LoadLibraryA(library_name);
    if (!g_mail.library) return 0;
    const bool bound = bind(&g_mail.logon, "MAPILogon") && bind(&g_mail.logoff, "MAPILogoff") &&
                       bind(&g_mail.free_buffer, "MAPIFreeBuffer") && bind(&g_mail.find_next, "MAPIFindNext") &&
                       bind(&g_mail.read_mail, "MAPIReadMail") && bind(&g_mail.send_mail, "MAPISendMail") &&
                       bind(&g_mail.resolve_name, "MAPIResolveName");
    g_mail.parent = parent;
    if (bound && g_mail.logon(ui(), nullptr, nullptr, 0, 0, &g_mail.session) == MAPI_SUCCESS) return 1;
    // A zero session makes Mail_Quit skip the logoff after a failed logon.
    g_mail.session = 0;
    Mail_Quit();
    return 0;
}

int Mail_Quit() {
    if (!g_mail.library) return 0;
    if (g_mail.session && g_mail.logoff) g_mail.logoff(g_mail.session, ui(), 0, 0);
    FreeLibrary(g_mail.library);
    g_mail = mail_module{};
    return 1;
}

// Loads the library just to see that it is there; no logon is tried, so Mail_Init can still fail
// after a 1.
int Mail_IsSupport() {
    if (g_mail.library) return 1;
    HMODULE library = LoadLibraryA(library_name);
    if (!library) return 0;
    FreeLibrary(library);
    return 1;
}

int Mail_InUse() { return g_mail.library ? 1 : 0; }

int Mail_SendMail(const char* subject, const char* text, const char* address, int count, int stride,
                  const char* first_path) {
    if (!g_mail.library || !address) return 0;
    if (count < 0 || (count > 0 && (!first_path || stride <= 0))) return 0;
    // The note holds the text and one blank for each attachment, which sits at that blank.
    const std::string base = text ? text : "";
    // With the text "Hello" and two attachments the note is 7 characters long, and the attachments
    // take positions 5 and 6.
    std::string note = base + std::string(size_t(count), ' ');

    mapi_recipient* recipient = nullptr;
    // Flags of 0 allow no dialog, so an address that matches several entries fails instead of
    // asking the user.
    if (g_mail.resolve_name(g_mail.session, ui(), address, 0, 0, &recipient) != MAPI_SUCCESS || !recipient) {
        if (recipient) g_mail.free_buffer(recipient);
        return 0;
    }
    recipient->recipient_class = MAPI_TO;

    std::vector<mapi_file> files(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The paths lie in one block at fixed steps: with a stride of 260 the third starts at byte
        // 520.
        char* path = const_cast<char*>(first_path + size_t(i) * size_t(stride));
        mapi_file& f = files[size_t(i)];
        f.position = static_cast<ULONG>(base.size() + size_t(i));
        f.path_name = path;
        // A null name makes MAPI take the name from path_name.
        f.file_name = const_cast<char*>(file_name_of(path));
    }
    mapi_message message{};
    message.subject = const_cast<char*>(subject ? subject : "");
    message.note_text = note.data();
    message.flags = MAPI_SENT;
    message.recipient_count = 1;
    message.recipients = recipient;
    message.file_count = static_cast<ULONG>(count);
    message.files = count ? files.data() : nullptr;
    const ULONG sent = g_mail.send_mail(g_mail.session, ui(), &message, 0, 0);
    // Freed only after sending, because the message points at this recipient.
    g_mail.free_buffer(recipient);
    return sent == MAPI_SUCCESS ? 1 : 0;
}

void* Mail_ReadMail(int suppress_attachments) {
    if (!g_mail.library) return nullptr;
    char id[message_id_size] = {};
    // The null seed starts a new search on each call. Reading without MAPI_PEEK marks the message
    // as read, so the next call moves on to another.
    if (g_mail.find_next(g_mail.session, ui(), nullptr, nullptr, MAPI_LONG_MSGID | MAPI_UNREAD_ONLY, 0, id) !=
        MAPI_SUCCESS)
        return nullptr;
    mapi_message* message = nullptr;
    const ULONG flags = suppress_attachments ? MAPI_SUPPRESS_ATTACH : 0;
    if (g_mail.read_mail(g_mail.session, ui(), id, flags, 0, &message) != MAPI_SUCCESS) return nullptr;
    return message;
}

// Messages have to be freed before Mail_Quit, since without the library this returns 0 and frees
// nothing.
int Mail_FreeMail(void* message) {
    if (!g_mail.library) return 0;
    if (message) g_mail.free_buffer(message);
    return 1;
}

} // extern "C"

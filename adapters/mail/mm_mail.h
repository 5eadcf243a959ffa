#pragma once
#include "platform/win_types.h"

// The exports of mm_mail: a message with file attachments sent to one address through the
// mail interface ("MAPI32.DLL"), without the mail program's own dialog, and the first unread
// message. The library stays logged on from Mail_Init to Mail_Quit; every call runs on the
// caller's thread. Every failure is a 0 result; nothing is shown.

// The library is built with its own names hidden; these are its interface.
#pragma GCC visibility push(default)
extern "C" {

// Binds the mail interface, resolves its entry points and logs on (parent: the window of any
// dialog the mail system shows, may be null). 1 on success; on any failure Mail_Quit and 0.
int Mail_Init(HWND parent);
// Logs off when logged on and unbinds the interface.
int Mail_Quit();
// 1 when the mail interface can be bound (it is unbound again at once).
int Mail_IsSupport();
// 1 while the interface is bound.
int Mail_InUse();
// Sends subject and text to address with count attachments: paths laid out stride bytes apart
// from first_path. 1 when the message was handed over.
int Mail_SendMail(const char* subject, const char* text, const char* address, int count, int stride,
                  const char* first_path);
// The first unread message (owned by the mail system; release it with Mail_FreeMail), or null.
void* Mail_ReadMail(int suppress_attachments);
// Releases a message of Mail_ReadMail (nothing for null): 1; 0 while the interface is unbound.
int Mail_FreeMail(void* message);

} // extern "C"
#pragma GCC visibility pop

#pragma once
#include "document/doc_notify_keys.h"
#include "platform/win_types.h"

struct dib;

#include <cstddef>
#include <cstdint>

// The recent documents as the shell keeps them among its parameters, saved and loaded with them:
// the number of entries in use (0..5) and five entries, newest first, each a path of 512 bytes
// followed by its menu label of 128 bytes.
constexpr int DOC_RECENT_ENTRIES = 5;
constexpr int DOC_RECENT_PATH = 512;
constexpr int DOC_RECENT_LABEL = 128;
constexpr int DOC_RECENT_ENTRY = DOC_RECENT_PATH + DOC_RECENT_LABEL;
struct doc_recent_list {
    int32_t* count;
    char (*entries)[DOC_RECENT_ENTRY];
};

// What the document asks of the shell: whether the application runs, the notification queue,
// texts of the language file, the configured document sizes, where built resource names lead
// and the desktop the view draws into. The shell binds these once at start-up; a tool or a test that runs the document on its
// own binds what it needs. Unbound, the application does not run (nothing is posted and nothing
// marks a document modified), every text is empty, a new document is 800 x 600 without a cap,
// temporary files ("HT..." names) go to the system's temporary folder and there is no desktop.
struct document_shell {
    // The application's running flag.
    int (*running)() = nullptr;
    // Queues a notification (the keys of doc_notify_keys.h).
    void (*notify_post)(DWORD key, DWORD value) = nullptr;
    // Zeroes size bytes of out and copies the text of section/key of the language file.
    void (*config_text)(size_t size, char* out, const char* section, const char* key) = nullptr;
    // Builds a resource name that carries its base letter ("HT{audiofile}.wav") into out
    // (512 bytes); out is empty when it cannot.
    void (*build_path)(char* out, const char* code) = nullptr;
    // Plays a WAV file without waiting; null stops whatever plays.
    void (*play_sound)(const char* path) = nullptr;
    // The canvas area is the desktop: its rectangle in client coordinates (1 while the desktop
    // is live and attached to the root window), its back buffer (null when there is none), and
    // the restoring of a rectangle of the back buffer from the desktop background.
    int (*desktop_rect)(RECT* out) = nullptr;
    dib* (*desktop_back_buffer)() = nullptr;
    void (*desktop_fill_area)(const RECT* rect) = nullptr;
    // Shows the hourglass while a long operation runs (when the system cursor is in use).
    void (*wait_cursor)() = nullptr;
    // 1 while the pointer is free: no button held on the canvas, no panel body holding the
    // pointer and no menu open.
    int (*pointer_free)() = nullptr;
    // The recent documents list (unbound: there is none, and nothing is added to it).
    doc_recent_list (*recent_list)() = nullptr;
    int default_width = 800;
    int default_height = 600;
    int max_width = 0; // 0: no cap
    int max_height = 0;
};

extern document_shell g_document_shell;

// The calls the document makes, each safe while the shell is unbound.
bool doc_running();
void doc_notify(DWORD key, DWORD value = 0);
void doc_config_text(size_t size, char* out, const char* section, const char* key);
void doc_build_path(char* out, const char* code);
void doc_wait_cursor();
// Unbound: free whenever the application runs.
bool doc_pointer_free();
// Both pointers null while unbound.
doc_recent_list doc_recent();

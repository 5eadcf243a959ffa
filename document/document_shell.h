#pragma once
#include "platform/win_types.h"
#include "shell/notify_keys.h"

#include <cstddef>

// What the document asks of the shell: whether the application runs, the notification queue,
// texts of the language file, the configured document sizes and where built resource names
// lead. The shell binds these once at start-up; a tool or a test that runs the document on its
// own binds what it needs. Unbound, the application does not run (nothing is posted and nothing
// marks a document modified), every text is empty, a new document is 800 x 600 without a cap,
// and temporary files ("HT..." names) go to the system's temporary folder.
struct document_shell {
    // The application's running flag.
    int (*running)() = nullptr;
    // Queues a notification (the keys of shell/notify_keys.h).
    void (*notify_post)(DWORD key, DWORD value) = nullptr;
    // Zeroes size bytes of out and copies the text of section/key of the language file.
    void (*config_text)(size_t size, char* out, const char* section, const char* key) = nullptr;
    // Builds a resource name that carries its base letter ("HT{audiofile}.wav") into out
    // (512 bytes); out is empty when it cannot.
    void (*build_path)(char* out, const char* code) = nullptr;
    // Plays a WAV file without waiting; null stops whatever plays.
    void (*play_sound)(const char* path) = nullptr;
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

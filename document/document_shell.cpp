/*
 * Forwards the document's requests to the function pointers in g_document_shell. Each wrapper
 * tests its pointer first and uses a plain default when it is null. doc_notify and
 * doc_pointer_free also depend on doc_running: until the application runs, nothing is queued and
 * the pointer does not count as free.
 */
#include "document/document_shell.h"

#include "platform/system/win_file.h"
#include "platform/utf8_text.h"

#include <cstring>
#include <string>

document_shell g_document_shell;

bool doc_running() { return g_document_shell.running && g_document_shell.running() != 0; }

void doc_notify(DWORD key, DWORD value) {
    if (doc_running() && g_document_shell.notify_post) g_document_shell.notify_post(key, value);
}

void doc_config_text(size_t size, char* out, const char* section, const char* key) {
    if (!out || size == 0) return;
    std::memset(out, 0, size);
    if (g_document_shell.config_text) g_document_shell.config_text(size, out, section, key);
    out[size - 1] = 0;
}

void doc_build_path(char* out, const char* code) {
    if (!out) return;
    out[0] = 0;
    if (!code || !code[0]) return;
    if (g_document_shell.build_path) {
        g_document_shell.build_path(out, code);
        return;
    }
    // Unbound: the temporary folder of the system stands in for the program's own ("HT" names);
    // other names have nowhere to go.
    if ((code[0] != 'H' && code[0] != 'h') || (code[1] != 'T' && code[1] != 't')) return;
    char folder[512];
    DWORD length = GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns 0 on failure and the needed size when the buffer is too small; both
    // leave out empty.
    if (length == 0 || length >= sizeof folder) return;
    std::string path = std::string(folder) + (code + 2);
    // "HT{psdload}" becomes the folder followed by "{psdload}". A path of 512 bytes or more gives
    // an empty text, not a cut one.
    utf8_copy_bounded(out, path.size() < 512 ? path.c_str() : "", 512);
}

void doc_wait_cursor() {
    if (g_document_shell.wait_cursor) g_document_shell.wait_cursor();
}

bool doc_pointer_free() {
    if (!doc_running()) return false;
    return !g_document_shell.pointer_free || g_document_shell.pointer_free() != 0;
}

doc_recent_list doc_recent() {
    if (!g_document_shell.recent_list) return doc_recent_list{nullptr, nullptr};
    const doc_recent_list list = g_document_shell.recent_list();
    if (!list.count || !list.entries) return doc_recent_list{nullptr, nullptr};
    return list;
}

#pragma once
#include "platform/system/win_registry.h"
#include "platform/win_types.h"

#include <cstdio>
#include <initializer_list>

// The thin layer between the framework and the platform: registry access under a current
// root, the lock, event and thread records of the worker threads, the packed file record, and
// small text, rectangle and file helpers.

// Registry under one process-wide current root (UI thread only). Every call opens the key
// with full access and closes it before returning; 1 on success, 0 on failure.
void registry_set_root(HKEY root);
HKEY registry_root();
int registry_create_key(const char* key_path);
int registry_key_exists(const char* key_path);
int registry_write_string(const char* value, const char* value_name, const char* key_path);
int registry_write_expand_string(const char* value, const char* key_path);
// Reads a text value of at most 1022 characters into out (which must hold 1023 bytes); a
// longer or missing value, or one that is not text, fails and leaves out empty.
int registry_read_string(const char* value_name, char* out, const char* key_path);

// Document file types in the settings store (HKEY_CLASSES_ROOT); the desktop's own file-type
// registration is the shell's. Unregistering removes the prog id's subkeys too.
int register_file_type(const char* icon_path, const char* extension, const char* prog_id, const char* program_path);
void unregister_file_type(const char* prog_id, const char* extension);

// Lock objects shared between threads.
class app_syncobject {
public:
    virtual ~app_syncobject();
    virtual int lock(DWORD timeout_ms) = 0; // 1 when acquired
    virtual void unlock() = 0;
};

class app_criticalsection : public app_syncobject {
public:
    app_criticalsection();
    ~app_criticalsection() override;
    int lock(DWORD timeout_ms) override; // waits without limit; always 1
    void unlock() override;

private:
    struct impl;
    impl* section_;
};

// Holds an event made by its owner; lock waits on it (1 when it ended signalled).
class app_event : public app_syncobject {
public:
    app_event(bool manual_reset, bool initial_state);
    ~app_event() override;
    int lock(DWORD timeout_ms) override;
    void unlock() override;

    HANDLE handle = nullptr;
};

// The record of one worker thread; the owner starts it, waits for it and closes the handle.
class app_thread {
public:
    app_thread();
    virtual ~app_thread();

    HANDLE handle = nullptr;
    uint32_t id = 0;
    char thread_name[64];
};

// The packed file record: a whole file inside another stream (flag 1 = LZARI, length, data).
// append writes the record and returns 1 when the file's data was written, 0 for a missing,
// empty or unreadable file (an empty record: flag 1, length 0). extract deletes the target,
// reads one record and writes the file; 0 (no file left) for an empty, short or undecodable
// record. A record longer than the stream holds is refused before anything is allocated.
int append_packed_file(FILE* out, const char* path);
int extract_packed_file(FILE* in, const char* path);

// Small helpers.
int32_t round_to_int(float x);
int point_in_rect(const RECT* rect, int x, int y);
// Copies whole UTF-8 characters of source that fit size - 1 bytes; zero-fills the rest.
void copy_bounded(char* destination, size_t size, const char* source);
// The text formatted by the checked formatter (at most 1023 characters), copied only when it
// is shorter than size; the destination is empty otherwise.
struct text_arg;
void format_bounded(char* destination, uint16_t size, const char* format, std::initializer_list<text_arg> values);
int is_empty_string(const char* text);
int is_http_url(const char* text);
int equals_nocase(const char* a, const char* b);
int ends_with_nocase(const char* suffix, const char* text);
int has_picture_extension(const char* path);
float vector_angle(float dx, float dy);
void rect_bottom_center(const RECT* rect, int* x, int* y);

int file_exists(const char* path);
int file_is_nonempty(const char* path);
int copy_file_over(const char* source, const char* destination);
void delete_file_if_exists(const char* path);
// Deletes every plain file directly in the folder; sub-folders and their contents stay.
void delete_folder_files(const char* folder);

// Plays the WAV file without waiting, stopping the sound that plays; a null or empty path only
// stops it.
void play_sound(const char* path);

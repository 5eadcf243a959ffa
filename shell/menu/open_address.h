#pragma once
#include <cstddef>

// Opening a picture from an internet address (menu command 101). The address is outside input:
// the temporary file's name is made from its last path segment reduced to letters, digits, '.',
// '_' and '-' (query and fragment dropped; an empty segment, "." and ".." give a fixed name), and
// always lies in the user's temporary folder; the download is capped in size and time; what
// arrives is opened by what its bytes are, through the picture readers, whatever the address or
// the server call it.

// The most a picture download may bring and how long it may take.
constexpr unsigned long long ADDRESS_MAX_BYTES = 128ull << 20;
constexpr unsigned ADDRESS_MAX_MS = 120000;

// The file name the address gives (at most size - 1 bytes, at most 64).
void address_file_name(const char* url, char* out, size_t size);

// ".png", ".jpg", ".gif", ".bmp", ".tif" or ".psd" by the file's first bytes; "" for anything
// else (including a file that cannot be read).
const char* picture_extension_by_content(const char* path);

// Downloads the picture into the temporary folder and opens it as a new untitled document; 1
// when it was opened. Nothing of the open document changes on failure.
int open_picture_from_address(const char* url, unsigned long long max_bytes = ADDRESS_MAX_BYTES,
                              unsigned max_ms = ADDRESS_MAX_MS);

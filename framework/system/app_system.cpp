/*
 * Puts small registry, locking, file, text and geometry helpers over the platform's Win32-style
 * calls. The registry functions open keys below one shared current root, which the file type
 * functions switch to HKEY_CLASSES_ROOT and leave there. The packed record functions are a pair:
 * extract reads at the stream's position what append wrote. Text made by format_bounded is empty
 * when it does not fit, and the code that builds keys, commands and paths tests for that before
 * using them.
 */
#include "framework/system/app_system.h"

#include "image/codecs/codec_io.h"
#include "image/codecs/lzari.h"
#include "image/dib_core.h"
#include "platform/devices/win_sound.h"
#include "platform/system/win_file.h"
#include "platform/system/win_sync.h"
#include "platform/text_format.h"
#include "platform/utf8_text.h"

#include <cmath>
#include <cstring>
#include <string>

#include <strings.h>
#include <sys/stat.h>

namespace {
// Shared by every registry function here. After a file type call it stays HKEY_CLASSES_ROOT until
// registry_set_root changes it.
HKEY g_root = HKEY_LOCAL_MACHINE;

int write_value(const char* value, const char* value_name, const char* key_path, DWORD type) {
    if (!value || !key_path) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(g_root, key_path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    // The stored size counts the terminating zero, so "abc" is written as 4 bytes. A null value
    // name sets the key's default value.
    LONG result = RegSetValueExA(key, value_name, 0, type, reinterpret_cast<const BYTE*>(value),
                                 static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

// Deletes a prog id with the subkeys the program makes below it, deepest first; a key that
// still holds anything else stays, as the single-key deletion leaves it.
void delete_prog_id(const std::string& path) {
    RegDeleteKeyA(g_root, (path + "\\DefaultIcon").c_str());
    RegDeleteKeyA(g_root, (path + "\\shell\\open\\command").c_str());
    RegDeleteKeyA(g_root, (path + "\\shell\\open").c_str());
    RegDeleteKeyA(g_root, (path + "\\shell").c_str());
    RegDeleteKeyA(g_root, path.c_str());
}
} // namespace

void registry_set_root(HKEY root) { g_root = root; }
HKEY registry_root() { return g_root; }

int registry_create_key(const char* key_path) {
    if (!key_path) return 0;
    HKEY key = nullptr;
    // This call opens the key when it already exists, so creating a key twice also succeeds.
    if (RegCreateKeyExA(g_root, key_path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    return 1;
}

int registry_key_exists(const char* key_path) {
    if (!key_path) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(g_root, key_path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    RegCloseKey(key);
    return 1;
}

int registry_write_string(const char* value, const char* value_name, const char* key_path) {
    return write_value(value, value_name, key_path, REG_SZ);
}

int registry_write_expand_string(const char* value, const char* key_path) {
    return write_value(value, nullptr, key_path, REG_EXPAND_SZ);
}

int registry_read_string(const char* value_name, char* out, const char* key_path) {
    if (!out) return 0;
    out[0] = 0;
    if (!key_path) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(g_root, key_path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    char buffer[1023] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, value_name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return 0;
    // Registry text may be stored without a terminating zero. The zeroed buffer ends a shorter
    // value, and this line ends one that fills all 1023 bytes.
    buffer[sizeof buffer - 1] = 0;
    std::memcpy(out, buffer, std::strlen(buffer) + 1);
    return 1;
}

int register_file_type(const char* icon_path, const char* extension, const char* prog_id, const char* program_path) {
    if (!extension || !prog_id || extension[0] != '.') return 0;
    // Clears the earlier registration first, so no old icon or command survives when the new call
    // passes null for it. The steps below stop at the first failure and leave the keys already
    // made.
    unregister_file_type(prog_id, extension);
    g_root = HKEY_CLASSES_ROOT;
    if (!registry_create_key(extension) || !registry_write_string(prog_id, nullptr, extension)) return 0;
    char type[1024];
    // Skips the dot: ".png" gives "image/png".
    format_bounded(type, sizeof type, "image/%s", {extension + 1});
    if (!registry_write_string(type, "Content Type", extension)) return 0;
    if (!registry_create_key(prog_id)) return 0;
    char key[1024];
    char value[1024];
    if (icon_path) {
        format_bounded(key, sizeof key, "%s\\DefaultIcon", {prog_id});
        format_bounded(value, sizeof value, "\"%s\"", {icon_path});
        // An empty key or value means the formatted text did not fit, so nothing is written under
        // a cut-off name.
        if (!key[0] || !value[0] || !registry_create_key(key) || !registry_write_expand_string(value, key)) return 0;
    }
    if (program_path) {
        format_bounded(key, sizeof key, "%s\\shell\\open\\command", {prog_id});
        // Both parts are quoted so that paths with spaces stay single arguments; the doubled
        // percent sign leaves a literal %1, which stands for the opened file.
        format_bounded(value, sizeof value, "\"%s\" \"%%1\"", {program_path});
        if (!key[0] || !value[0] || !registry_create_key(key) || !registry_write_string(value, nullptr, key)) return 0;
    }
    return 1;
}

void unregister_file_type(const char* prog_id, const char* extension) {
    g_root = HKEY_CLASSES_ROOT;
    if (extension && extension[0]) RegDeleteKeyA(g_root, extension);
    if (prog_id && prog_id[0]) delete_prog_id(prog_id);
}

app_syncobject::~app_syncobject() = default;

struct app_criticalsection::impl {
    CRITICAL_SECTION section;
};

app_criticalsection::app_criticalsection() : section_(new impl) { InitializeCriticalSection(&section_->section); }
app_criticalsection::~app_criticalsection() {
    DeleteCriticalSection(&section_->section);
    delete section_;
}
int app_criticalsection::lock(DWORD) {
    // The owning thread may enter again without blocking, but must call unlock() once for each
    // lock().
    EnterCriticalSection(&section_->section);
    return 1;
}
void app_criticalsection::unlock() { LeaveCriticalSection(&section_->section); }

app_event::app_event(bool manual_reset, bool initial_state)
    : handle(CreateEventA(nullptr, manual_reset ? TRUE : FALSE, initial_state ? TRUE : FALSE, nullptr)) {}
app_event::~app_event() {
    if (handle) CloseHandle(handle);
}
int app_event::lock(DWORD timeout_ms) {
    return handle && WaitForSingleObject(handle, timeout_ms) == WAIT_OBJECT_0 ? 1 : 0;
}
// Nothing to give back: a successful wait already resets an auto-reset event, and a manual-reset
// one stays signalled.
void app_event::unlock() {}

app_thread::app_thread() { copy_bounded(thread_name, sizeof thread_name, "undefined"); }
app_thread::~app_thread() = default;

// Reads the whole file into memory before packing, because the packed length has to be written
// ahead of the data.
int append_packed_file(FILE* out, const char* path) {
    if (!out) return 0;
    std::string data;
    if (FILE* in = path ? crt_fopen(path, "rb") : nullptr) {
        char chunk[65536];
        size_t n;
        bool ok = true;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            data.append(chunk, n);
            if (data.size() > 0x7FFFFFFFu) { // larger than a record can carry
                ok = false;
                break;
            }
        }
        ok = ok && !std::ferror(in);
        std::fclose(in);
        // A partly read file is dropped, so a record never carries a truncated copy.
        if (!ok) data.clear();
    }
    if (!data.empty()) {
        LZARI coder;
        uint8_t* packed = nullptr;
        size_t packed_size = 0;
        if (coder.encode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &packed, &packed_size) && packed &&
            packed_size <= 0xFFFFFFFFu) {
            // Two 32-bit little-endian numbers precede the data, so 300 packed bytes make a record
            // of 308 bytes.
            return io_write_le32(out, 1) && io_write_le32(out, static_cast<uint32_t>(packed_size)) &&
                           io_write_bytes(out, packed, packed_size)
                       ? 1
                       : 0;
        }
    }
    // Missing, empty, unreadable or not packable: an empty record that readers skip.
    io_write_le32(out, 1);
    io_write_le32(out, 0);
    return 0;
}

int extract_packed_file(FILE* in, const char* path) {
    if (!in || !path || !path[0]) return 0;
    delete_file_if_exists(path);
    uint32_t flag = 0, length = 0;
    // For an empty record the stream has moved past its 8 bytes and stands at whatever follows.
    if (!io_read_le32(in, &flag) || !io_read_le32(in, &length) || length == 0) return 0;
    if (length > io_bytes_left(in)) return 0; // claims more than the stream holds
    std::string data(length, '\0');
    if (!io_read_bytes(in, data.data(), length)) return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    size_t size = length;
    LZARI coder;
    uint8_t* decoded = nullptr;
    // A flag of 0 means the bytes are stored unpacked and are written as they are. Otherwise size
    // goes in as the packed length and comes back as the decoded one.
    if (flag != 0) {
        if (!coder.decode(bytes, size, &decoded, &size) || !decoded) return 0;
        bytes = decoded;
    }
    return write_file_replacing(path, bytes, size) ? 1 : 0;
}

// The cast cuts toward zero, so adding or subtracting a half first rounds halves away from zero:
// 2.5 gives 3 and -2.5 gives -3.
int32_t round_to_int(float x) { return x >= 0 ? static_cast<int32_t>(x + 0.5f) : static_cast<int32_t>(x - 0.5f); }

// The left and top edges belong to the rectangle, the right and bottom edges do not: with left 0
// and right 10, x = 9 is inside and x = 10 is outside.
int point_in_rect(const RECT* r, int x, int y) {
    return r && r->left <= x && x < r->right && r->top <= y && y < r->bottom ? 1 : 0;
}

void copy_bounded(char* destination, size_t size, const char* source) {
    if (!destination || size == 0) return;
    utf8_copy_bounded(destination, source, size);
}

void format_bounded(char* destination, uint16_t size, const char* format, std::initializer_list<text_arg> values) {
    if (!destination || size == 0) return;
    destination[0] = 0;
    if (!format || !format[0]) return;
    char text[1024];
    size_t length = text_format(text, sizeof text, format, values);
    // The terminating zero must fit too: a size of 8 takes at most 7 characters. A longer text is
    // dropped whole, because a cut path or key could name something else.
    if (length < size) std::memcpy(destination, text, length + 1);
}

int is_empty_string(const char* text) { return !text || !text[0] ? 1 : 0; }

// Tests the prefix only; what follows it is not checked.
int is_http_url(const char* text) {
    return text && (::strncasecmp(text, "http://", 7) == 0 || ::strncasecmp(text, "https://", 8) == 0) ? 1 : 0;
}

int equals_nocase(const char* a, const char* b) {
    return a && b && std::strlen(a) == std::strlen(b) && ::strcasecmp(a, b) == 0 ? 1 : 0;
}

int ends_with_nocase(const char* suffix, const char* text) {
    if (!suffix || !text) return 0;
    size_t s = std::strlen(suffix), t = std::strlen(text);
    // The length test keeps the start of the comparison inside the text. For ".png" and "a.PNG"
    // the lengths are 4 and 5, so comparing starts at index 1 and matches.
    return t >= s && ::strcasecmp(text + t - s, suffix) == 0 ? 1 : 0;
}

int has_picture_extension(const char* path) {
    for (const char* e : {".mox", ".bmp", ".rle", ".gif", ".jpg", ".jpeg", ".tif", ".tga", ".psd", ".png"})
        if (ends_with_nocase(e, path)) return 1;
    return 0;
}

// Gives the angle in radians from the positive x axis toward positive y, from 0 up to a full turn;
// a zero vector gives 0. The axes are answered first, so no division below has a zero divisor.
float vector_angle(float dx, float dy) {
    const float half_pi = 1.5707963f, pi = 3.1415925f, three_half_pi = 4.712389f, two_pi = 6.283185f;
    if (dx == 0 && dy == 0) return 0;
    if (dy == 0) return dx > 0 ? 0 : pi;
    if (dx == 0) return dy > 0 ? half_pi : three_half_pi;
    if (dx > 0) {
        float a = std::atan(dy / dx);
        // The arctangent is negative here when dy is, and a full turn brings it into range: (1,
        // -1) gives -0.785 + 6.283 = 5.498.
        return dy < 0 ? a + two_pi : a;
    }
    // With dx negative, the angle is built from the quarter or half turn before it: (-1, 1) gives
    // 1.571 + 0.785 = 2.356, and (-1, -1) gives 0.785 + 3.142 = 3.927.
    if (dy > 0) return half_pi + std::atan(-dx / dy);
    return std::atan(dy / dx) + pi;
}

// The point lies 2 units below the bottom edge: left 10, right 20 and bottom 30 give (15, 32).
// Either output may be null.
void rect_bottom_center(const RECT* r, int* x, int* y) {
    if (!r) return;
    if (x) *x = (r->left + r->right) / 2;
    if (y) *y = r->bottom + 2;
}

// Mode 0 asks only whether the path exists, so a folder counts as well.
int file_exists(const char* path) { return path && path[0] && crt_access(path, 0) == 0 ? 1 : 0; }

int file_is_nonempty(const char* path) {
    if (!file_exists(path)) return 0;
    struct stat st;
    return ::stat(native_path(path).c_str(), &st) == 0 && st.st_size != 0 ? 1 : 0;
}

int copy_file_over(const char* source, const char* destination) {
    if (!file_exists(source) || !destination) return 0;
    // The old destination stays until the copy has been written whole.
    if (file_exists(destination)) SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
    // FALSE allows overwriting, but a read-only target would still refuse it, hence the attribute
    // change before. The copy takes on the source's attributes, so they are reset again
    // afterwards.
    BOOL ok = CopyFileA(source, destination, FALSE);
    SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
    return ok ? 1 : 0;
}

void delete_file_if_exists(const char* path) {
    if (!file_exists(path)) return;
    // A read-only file cannot be deleted until that attribute is cleared.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
}

void delete_folder_files(const char* folder) {
    if (!folder || !folder[0]) return;
    char pattern[1024];
    format_bounded(pattern, sizeof pattern, "%s\\*.*", {folder});
    if (!pattern[0]) return;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // This also passes over the "." and ".." entries. In a do-while loop, continue still runs
        // the condition, so the search moves on to the next entry.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char path[1024];
        format_bounded(path, sizeof path, "%s\\%s", {folder, data.cFileName});
        if (path[0]) delete_file_if_exists(path);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

void play_sound(const char* path) {
    if (!path || !path[0]) {
        sndPlaySoundA(nullptr, 0);
        return;
    }
    // SND_NODEFAULT keeps a missing file silent instead of playing the system's default sound.
    sndPlaySoundA(path, SND_ASYNC | SND_NODEFAULT);
}

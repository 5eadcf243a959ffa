#include "platform/system/win_registry.h"

#include "platform/system/settings_damage.h"
#include "platform/system/settings_lines.h"
#include "platform/system/staged_file.h"
#include "platform/system/win_error.h"
#include "platform/system/win_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <glib.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

struct platform_registry_key {
    int root; // 0 classes, 1 current user, 2 local machine
    std::string path;
};

namespace {

std::mutex g_lock;

std::unordered_set<const platform_registry_key*>& open_keys() {
    static auto* keys = new std::unordered_set<const platform_registry_key*>; // lives until exit
    return *keys;
}

const char* const k_root_files[3] = {"classes.ini", "user.ini", "machine.ini"};

// Which root a handle is, and the key path it names; false for a handle that is not open.
bool resolve_handle(HKEY key, int* root, std::string* path) {
    uintptr_t value = reinterpret_cast<uintptr_t>(key);
    if (value >= 0x80000000u && value <= 0x80000002u) {
        *root = static_cast<int>(value - 0x80000000u);
        path->clear();
        return true;
    }
    if (!open_keys().count(key)) return false;
    *root = key->root;
    *path = key->path;
    return true;
}

// "a\\b\" and "\a\b" both become "a\b": empty components are dropped.
std::string join_path(const std::string& base, const char* sub) {
    std::string out;
    auto add = [&out](const std::string& text) {
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t end = text.find('\\', pos);
            if (end == std::string::npos) end = text.size();
            if (end > pos) {
                if (!out.empty()) out += '\\';
                out.append(text, pos, end - pos);
            }
            pos = end + 1;
        }
    };
    add(base);
    if (sub) add(sub);
    return out;
}

bool same_nocase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool is_below(const std::string& child, const std::string& parent) {
    if (parent.empty()) return !child.empty();
    return child.size() > parent.size() + 1 && child[parent.size()] == '\\' &&
           ::strncasecmp(child.c_str(), parent.c_str(), parent.size()) == 0;
}

// Group and entry names of a key file may not hold every character: anything but letters,
// digits and a few harmless marks is written as %XX. Spaces stay, except at the ends.
std::string encode_name(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::strchr("\\_-.{}()/,+!$&'~", c) != nullptr || (c == ' ' && i != 0 && i + 1 != name.size());
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decode_name(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        if (*p == '%' && hex_digit(p[1]) >= 0 && hex_digit(p[2]) >= 0) {
            out += static_cast<char>(hex_digit(p[1]) * 16 + hex_digit(p[2]));
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

// The entry name of a value: "@" for the default (unnamed) value.
std::string value_entry(const char* value_name) {
    if (!value_name || !value_name[0]) return "@";
    return encode_name(value_name);
}

std::string config_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/mox";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.config/mox";
}

std::string root_file(int root) { return config_folder() + "/" + k_root_files[root]; }

struct key_file {
    settings_lines lines;
    // The file exists but could not be read at all: it is moved aside before the store writes.
    bool unreadable = false;
    // The file was damaged and no copy of it could be kept: the store never writes over it.
    bool locked = false;
};

// Damaged settings files found since the program started, with where their copies went; one
// note per root for the last damaged content seen, so that reading the same damage again makes
// no second copy.
struct damage_note {
    std::string file;
    std::string copy;
    size_t content_hash = 0;
    bool told = false;
};
damage_note g_damage[3];

bool make_folders(const std::string& folder) {
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == '/') {
            std::string part = folder.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// A damaged file: the readable lines are taken and the damaged original is kept under a name
// of its own (once for the same damage), then the file is written again with what was read.
// When no copy can be kept the file is never written over. True when it was written again.
bool take_damaged(int root, const std::string& path, const std::string& data, key_file& kf) {
    const std::string readable = readable_lines(data);
    kf.lines.read(readable);
    damage_note& note = g_damage[root];
    const size_t hash = std::hash<std::string>{}(data);
    if (note.file != path || note.content_hash != hash) {
        note = damage_note{path, make_folders(config_folder()) ? keep_damaged_copy(path, data) : std::string(), hash,
                           false};
    }
    if (note.copy.empty()) {
        kf.locked = true;
        return false;
    }
    return write_file_replacing(path.c_str(), readable.data(), readable.size());
}

// What the store holds of one root's file: its lines as last read or written, and what the file
// looked like then, so that it is read again only when it changed.
struct file_identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified_ns = 0, changed_ns = 0;
    bool operator==(const file_identity&) const = default;
};

struct root_cache {
    std::string path;
    bool loaded = false;
    key_file kf;
    file_identity seen;
    size_t content_hash = 0;
    // The file was older than its reading by more than the clock's step (or is too large to be
    // read again to be sure), so an unchanged identity means unchanged bytes.
    bool trusted = false;
    // Changes of an open batch not yet written.
    bool changed = false;
};
root_cache g_cache[3];
int g_batch_depth = 0;
settings_write_failure g_batch_failure;

// Files are stamped from a clock that steps in ticks of a few milliseconds: a file changed
// within this long of its reading may change again under the same stamp. Such a file is read
// again to be sure, unless it is too large for that to be cheap: the store's own writes and
// other programs' atomic ones give a new file, and an edit by hand comes seconds later.
constexpr long long stamp_step_ns = 50'000'000;
constexpr off_t reread_limit_bytes = 1 << 20;

long long ns_of(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

long long now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return ns_of(now);
}

file_identity identity_of(const std::string& path) {
    file_identity id;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return id;
    id = file_identity{true, st.st_dev, st.st_ino, st.st_size, ns_of(st.st_mtim), ns_of(st.st_ctim)};
    return id;
}

bool settled(const file_identity& id, long long read_at) {
    return !id.exists || id.size > reread_limit_bytes ||
           std::max(id.modified_ns, id.changed_ns) + stamp_step_ns < read_at;
}

// The root's file as it is now: the lines held when the file did not change since, else read
// again. The changes of an open batch stand until they are written.
key_file& current(int root) {
    root_cache& c = g_cache[root];
    const std::string path = root_file(root);
    const bool same_file = c.loaded && c.path == path;
    if (same_file && c.changed) return c.kf;
    const long long read_at = now_ns();
    const file_identity id = identity_of(path);
    if (same_file && id == c.seen && (c.trusted || !id.exists)) return c.kf;

    std::string data;
    bool unreadable = false;
    if (id.exists) {
        gchar* bytes = nullptr;
        gsize length = 0;
        GError* error = nullptr;
        if (g_file_get_contents(path.c_str(), &bytes, &length, &error)) {
            data.assign(bytes, length);
            g_free(bytes);
        } else {
            unreadable = !g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
            g_error_free(error);
        }
    }
    const size_t hash = std::hash<std::string>{}(data);
    if (same_file && id == c.seen && !unreadable && hash == c.content_hash) {
        c.trusted = settled(id, read_at);
        return c.kf;
    }

    c = root_cache{};
    c.path = path;
    c.loaded = true;
    c.kf.unreadable = unreadable;
    c.seen = id;
    c.content_hash = hash;
    c.trusted = settled(id, read_at);
    if (!is_damaged(data) && reads_as_key_file(data)) {
        c.kf.lines.read(data);
    } else if (take_damaged(root, path, data, c.kf)) {
        c.seen = identity_of(path);
        c.content_hash = std::hash<std::string>{}(c.kf.lines.text());
        c.trusted = settled(c.seen, now_ns());
    }
    return c.kf;
}

// Writes the root's file back atomically, unless it holds nothing new. A file that could not
// be read at all is moved aside under a name of its own first; a damaged one whose copy could
// not be kept is not written. False (errno set) when it could not be written; the store then
// reads the file again next time, so that it never tells what is not stored.
bool write_root(int root) {
    root_cache& c = g_cache[root];
    c.changed = false;
    if (c.kf.locked) {
        errno = EACCES;
        return false;
    }
    bool ok = make_folders(config_folder());
    const std::string path = c.path;
    if (ok && c.kf.unreadable) {
        const std::string target = staged_target_of(path);
        bool moved = false;
        for (int n = 1; n <= most_damaged_copies && !moved; ++n) {
            if (::link(target.c_str(), damaged_copy_name(target, n).c_str()) == 0)
                moved = ::unlink(target.c_str()) == 0;
            else if (errno != EEXIST)
                break;
        }
        ok = moved;
        if (moved) c.kf.unreadable = false;
    }
    const std::string data = c.kf.lines.text();
    ok = ok && write_file_replacing(path.c_str(), data.data(), data.size());
    if (!ok) {
        const int error = errno;
        c = root_cache{};
        errno = error;
        return false;
    }
    c.seen = identity_of(path);
    c.content_hash = std::hash<std::string>{}(data);
    c.trusted = settled(c.seen, now_ns());
    return true;
}

// Runs a change of a root's file: at once, or at the end of the open batch. The change gives
// ERROR_SUCCESS or its error and says whether it changed anything.
template <typename change_fn> LONG change_root(int root, change_fn change) {
    key_file& kf = current(root);
    if (kf.locked) return ERROR_ACCESS_DENIED;
    bool changed = false;
    const LONG result = change(kf, &changed);
    if (result != ERROR_SUCCESS || !changed) return result;
    g_cache[root].changed = true;
    if (g_batch_depth > 0) return ERROR_SUCCESS;
    if (write_root(root)) return ERROR_SUCCESS;
    g_batch_failure = settings_write_failure{root_file(root), errno};
    return ERROR_ACCESS_DENIED;
}

// The stored group name of a key (its first spelling wins), or "" when the key has no group.
std::string find_group(const key_file& kf, const std::string& path) {
    for (const std::string& group : kf.lines.group_names())
        if (same_nocase(decode_name(group.c_str()), path)) return group;
    return std::string();
}

bool has_subkeys(const key_file& kf, const std::string& path) {
    for (const std::string& group : kf.lines.group_names())
        if (is_below(decode_name(group.c_str()), path)) return true;
    return false;
}

bool is_language_key(int root, const std::string& path) {
    return root == 1 && (same_nocase(path, "Control Panel\\International") || same_nocase(path, "Control Panel"));
}

bool key_exists(const key_file& kf, int root, const std::string& path) {
    return path.empty() || is_language_key(root, path) || !find_group(kf, path).empty() || has_subkeys(kf, path);
}

// The stored entry name of a value in a group, or "".
std::string find_entry(const key_file& kf, const std::string& group, const std::string& entry) {
    return kf.lines.key_ignoring_case(group, entry);
}

bool create_group(key_file& kf, const std::string& path) {
    if (!find_group(kf, path).empty()) return false;
    return kf.lines.add_group(encode_name(path));
}

// A value as the key file holds it (escaped as GLib writes it), and back.
std::string escaped(const std::string& value) {
    GKeyFile* scratch = g_key_file_new();
    g_key_file_set_string(scratch, "g", "k", value.c_str());
    gchar* raw = g_key_file_get_value(scratch, "g", "k", nullptr);
    std::string out = raw ? raw : "";
    g_free(raw);
    g_key_file_free(scratch);
    return out;
}

bool unescaped(const std::string& raw, std::string* value) {
    GKeyFile* scratch = g_key_file_new();
    g_key_file_set_value(scratch, "g", "k", raw.c_str());
    gchar* text = g_key_file_get_string(scratch, "g", "k", nullptr);
    if (text) *value = text;
    g_free(text);
    g_key_file_free(scratch);
    return text != nullptr;
}

HKEY new_handle(int root, const std::string& path) {
    auto* key = new platform_registry_key{root, path};
    open_keys().insert(key);
    return key;
}

std::string to_hex(const BYTE* data, size_t size) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += hex[data[i] >> 4];
        out += hex[data[i] & 15];
    }
    return out;
}

// Decodes a stored value into its type and bytes; false when it is not a value we wrote.
bool decode_value(const char* stored, DWORD* type, std::vector<BYTE>* bytes) {
    bytes->clear();
    if (stored[0] == 's' || stored[0] == 'e') {
        if (stored[1] != ':') return false;
        *type = stored[0] == 's' ? REG_SZ : REG_EXPAND_SZ;
        bytes->assign(stored + 2, stored + 2 + std::strlen(stored + 2));
        bytes->push_back(0);
        return true;
    }
    if (stored[0] == 'd' && stored[1] == ':') {
        char* end = nullptr;
        errno = 0;
        unsigned long long value = std::strtoull(stored + 2, &end, 10);
        if (end == stored + 2 || *end || errno || value > 0xFFFFFFFFull) return false;
        *type = REG_DWORD;
        for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<BYTE>(value >> (8 * i)));
        return true;
    }
    if (stored[0] == 'x') {
        char* end = nullptr;
        unsigned long value = std::strtoul(stored + 1, &end, 10);
        if (end == stored + 1 || *end != ':' || value > 0xFFFFFFFFul) return false;
        *type = static_cast<DWORD>(value);
        for (const char* p = end + 1; *p; p += 2) {
            if (hex_digit(p[0]) < 0 || hex_digit(p[1]) < 0) return false;
            bytes->push_back(static_cast<BYTE>(hex_digit(p[0]) * 16 + hex_digit(p[1])));
        }
        if (*type == REG_SZ || *type == REG_EXPAND_SZ) bytes->push_back(0); // text that is not UTF-8
        return true;
    }
    return false;
}

LONG answer(const std::vector<BYTE>& bytes, DWORD stored_type, DWORD* type, BYTE* data, DWORD* data_size) {
    if (type) *type = stored_type;
    DWORD needed = static_cast<DWORD>(bytes.size());
    if (!data) {
        if (data_size) *data_size = needed;
        return ERROR_SUCCESS;
    }
    if (!data_size) return ERROR_INVALID_PARAMETER;
    if (*data_size < needed) {
        *data_size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, bytes.data(), needed);
    *data_size = needed;
    return ERROR_SUCCESS;
}

} // namespace

size_t platform_system_language(char* out, size_t size) {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0]) {
            locale = value;
            break;
        }
    }
    std::string tag;
    for (const char* p = locale; p && *p && *p != '.' && *p != '@'; ++p) tag += *p == '-' ? '_' : *p;
    const char* code = "enu";
    for (const char* chs : {"zh_CN", "zh_SG"})
        if (same_nocase(tag, chs)) code = "chs";
    for (const char* cht : {"zh_TW", "zh_HK", "zh_MO"})
        if (same_nocase(tag, cht)) code = "cht";
    size_t length = std::strlen(code);
    if (out && size > length)
        std::memcpy(out, code, length + 1);
    else if (out && size)
        out[0] = 0;
    return length;
}

std::vector<settings_damage> platform_settings_damage() {
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<settings_damage> found;
    for (int root = 0; root < 3; ++root) {
        current(root);
        damage_note& note = g_damage[root];
        if (note.file != root_file(root) || note.told) continue;
        note.told = true;
        found.push_back(settings_damage{note.file, note.copy});
    }
    return found;
}

settings_write_failure platform_settings_check_writable() {
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string file = root_file(2);
    if (!make_folders(config_folder())) return settings_write_failure{file, errno};
    // A temporary file where the settings file is written, made and removed at once.
    staged_file probe;
    if (!staged_open(&probe, file)) return settings_write_failure{file, errno};
    staged_discard(&probe);
    return settings_write_failure{};
}

void platform_settings_begin_batch() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_batch_depth++ == 0) g_batch_failure = settings_write_failure{};
}

settings_write_failure platform_settings_end_batch() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_batch_depth == 0 || --g_batch_depth > 0) return settings_write_failure{};
    for (int root = 0; root < 3; ++root) {
        if (!g_cache[root].changed) continue;
        if (!write_root(root) && !g_batch_failure.error)
            g_batch_failure = settings_write_failure{root_file(root), errno};
    }
    return g_batch_failure;
}

LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD, REGSAM, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string base;
    if (!resolve_handle(key, &root, &base)) return ERROR_INVALID_HANDLE;
    std::string path = join_path(base, sub_key);
    if (!key_exists(current(root), root, path)) return ERROR_FILE_NOT_FOUND;
    *result = new_handle(root, path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* sub_key, DWORD, char*, DWORD, REGSAM, SECURITY_ATTRIBUTES*, HKEY* result,
                     DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string base;
    if (!resolve_handle(key, &root, &base)) return ERROR_INVALID_HANDLE;
    std::string path = join_path(base, sub_key);
    const bool existed = key_exists(current(root), root, path);
    if (!path.empty() && find_group(current(root), path).empty()) {
        const LONG made = change_root(root, [&](key_file& kf, bool* changed) {
            // The key and every key above it get a group of their own.
            for (size_t pos = 0; pos <= path.size(); ++pos)
                if (pos == path.size() || path[pos] == '\\')
                    *changed = create_group(kf, path.substr(0, pos)) || *changed;
            return ERROR_SUCCESS;
        });
        if (made != ERROR_SUCCESS) return made;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = new_handle(root, path);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    std::lock_guard<std::mutex> guard(g_lock);
    uintptr_t value = reinterpret_cast<uintptr_t>(key);
    if (value >= 0x80000000u && value <= 0x80000002u) return ERROR_SUCCESS;
    if (!open_keys().erase(key)) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD*, DWORD* type, BYTE* data, DWORD* data_size) {
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string path;
    if (!resolve_handle(key, &root, &path)) return ERROR_INVALID_HANDLE;
    if (root == 1 && same_nocase(path, "Control Panel\\International") && value_name &&
        ::strcasecmp(value_name, "sLanguage") == 0) {
        char language[8];
        size_t length = platform_system_language(language, sizeof language);
        std::vector<BYTE> bytes(language, language + length + 1);
        return answer(bytes, REG_SZ, type, data, data_size);
    }
    const key_file& kf = current(root);
    std::string group = find_group(kf, path);
    if (group.empty()) return ERROR_FILE_NOT_FOUND;
    std::string entry = find_entry(kf, group, value_entry(value_name));
    std::string raw, stored_text;
    if (entry.empty() || !kf.lines.value(group, entry, &raw) || !unescaped(raw, &stored_text))
        return ERROR_FILE_NOT_FOUND;
    const char* stored = stored_text.c_str();
    DWORD stored_type = REG_NONE;
    std::vector<BYTE> bytes;
    bool ok = decode_value(stored, &stored_type, &bytes);
    if (!ok) return ERROR_FILE_NOT_FOUND; // a hand-edited entry we cannot read counts as absent
    return answer(bytes, stored_type, type, data, data_size);
}

LONG RegSetValueExA(HKEY key, const char* value_name, DWORD, DWORD type, const BYTE* data, DWORD data_size) {
    if (!data && data_size) return ERROR_INVALID_PARAMETER;
    std::string stored;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        const char* text = reinterpret_cast<const char*>(data);
        size_t length = text ? ::strnlen(text, data_size) : 0;
        std::string value(text ? text : "", length);
        if (g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr))
            stored = std::string(type == REG_SZ ? "s:" : "e:") + value;
        else
            stored = std::string("x")
                         .append(std::to_string(type))
                         .append(":")
                         .append(to_hex(reinterpret_cast<const BYTE*>(value.data()), length));
    } else if (type == REG_DWORD) {
        if (data_size != 4) return ERROR_INVALID_PARAMETER;
        DWORD value = static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                         (static_cast<DWORD>(data[3]) << 24));
        stored = "d:" + std::to_string(value);
    } else {
        stored = std::string("x").append(std::to_string(type)).append(":").append(to_hex(data, data_size));
    }

    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string path;
    if (!resolve_handle(key, &root, &path)) return ERROR_INVALID_HANDLE;
    if (path.empty()) return ERROR_ACCESS_DENIED; // values live in keys, not on a root
    return change_root(root, [&](key_file& kf, bool* changed) {
        std::string group = find_group(kf, path);
        if (group.empty()) {
            if (!key_exists(kf, root, path)) return ERROR_FILE_NOT_FOUND;
            create_group(kf, path);
            group = find_group(kf, path);
        }
        std::string entry = find_entry(kf, group, value_entry(value_name));
        if (entry.empty()) entry = value_entry(value_name);
        *changed = kf.lines.set_value(group, entry, escaped(stored));
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY key, const char* value_name) {
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string path;
    if (!resolve_handle(key, &root, &path)) return ERROR_INVALID_HANDLE;
    return change_root(root, [&](key_file& kf, bool* changed) {
        std::string group = find_group(kf, path);
        std::string entry = group.empty() ? std::string() : find_entry(kf, group, value_entry(value_name));
        if (entry.empty()) return ERROR_FILE_NOT_FOUND;
        *changed = kf.lines.remove_key(group, entry);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyA(HKEY key, const char* sub_key) {
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string base;
    if (!resolve_handle(key, &root, &base)) return ERROR_INVALID_HANDLE;
    std::string path = join_path(base, sub_key);
    if (path.empty() || !sub_key || !sub_key[0]) return ERROR_ACCESS_DENIED;
    return change_root(root, [&](key_file& kf, bool* changed) {
        if (has_subkeys(kf, path)) return ERROR_ACCESS_DENIED;
        std::string group = find_group(kf, path);
        if (group.empty()) return ERROR_FILE_NOT_FOUND;
        *changed = kf.lines.remove_group(group);
        return ERROR_SUCCESS;
    });
}

#include "platform/system/win_registry.h"
#include "platform/system/win_error.h"
#include "platform/system/win_file.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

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
                    std::strchr("\\_-.{}()/,+!$&'~", c) != nullptr ||
                    (c == ' ' && i != 0 && i + 1 != name.size());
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
    GKeyFile* file = g_key_file_new();
    bool unreadable = false; // exists but is not a key file
    ~key_file() { g_key_file_free(file); }
};

void load(int root, key_file& kf) {
    GError* error = nullptr;
    std::string path = root_file(root);
    if (!g_key_file_load_from_file(kf.file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
        if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) kf.unreadable = true;
        g_error_free(error);
    }
}

bool make_folders(const std::string& folder) {
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == '/') {
            std::string part = folder.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// Writes the file back atomically. A file that could not be read is kept beside the new one
// ("<name>.unreadable") rather than lost.
bool save(int root, key_file& kf) {
    if (!make_folders(config_folder())) return false;
    std::string path = root_file(root);
    if (kf.unreadable) {
        std::string aside = path + ".unreadable";
        if (::rename(path.c_str(), aside.c_str()) != 0) return false;
        kf.unreadable = false;
    }
    gsize length = 0;
    gchar* data = g_key_file_to_data(kf.file, &length, nullptr);
    bool ok = data && write_file_replacing(path.c_str(), data, length);
    g_free(data);
    return ok;
}

// The stored group name of a key (its first spelling wins), or "" when the key has no group.
std::string find_group(key_file& kf, const std::string& path) {
    gsize count = 0;
    gchar** groups = g_key_file_get_groups(kf.file, &count);
    std::string found;
    for (gsize i = 0; i < count && found.empty(); ++i)
        if (same_nocase(decode_name(groups[i]), path)) found = groups[i];
    g_strfreev(groups);
    return found;
}

bool has_subkeys(key_file& kf, const std::string& path) {
    gsize count = 0;
    gchar** groups = g_key_file_get_groups(kf.file, &count);
    bool any = false;
    for (gsize i = 0; i < count && !any; ++i) any = is_below(decode_name(groups[i]), path);
    g_strfreev(groups);
    return any;
}

bool is_language_key(int root, const std::string& path) {
    return root == 1 && (same_nocase(path, "Control Panel\\International") || same_nocase(path, "Control Panel"));
}

bool key_exists(key_file& kf, int root, const std::string& path) {
    return path.empty() || is_language_key(root, path) || !find_group(kf, path).empty() || has_subkeys(kf, path);
}

// The stored entry name of a value in a group, or "".
std::string find_entry(key_file& kf, const std::string& group, const std::string& entry) {
    gsize count = 0;
    gchar** keys = g_key_file_get_keys(kf.file, group.c_str(), &count, nullptr);
    std::string found;
    for (gsize i = 0; keys && i < count && found.empty(); ++i)
        if (same_nocase(keys[i], entry)) found = keys[i];
    g_strfreev(keys);
    return found;
}

void create_group(key_file& kf, const std::string& path) {
    if (!find_group(kf, path).empty()) return;
    std::string group = encode_name(path);
    g_key_file_set_value(kf.file, group.c_str(), "@placeholder", "");
    g_key_file_remove_key(kf.file, group.c_str(), "@placeholder", nullptr);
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
    for (const char* p = locale; p && *p && *p != '.' && *p != '@'; ++p)
        tag += *p == '-' ? '_' : *p;
    const char* code = "enu";
    for (const char* chs : {"zh_CN", "zh_SG"})
        if (same_nocase(tag, chs)) code = "chs";
    for (const char* cht : {"zh_TW", "zh_HK", "zh_MO"})
        if (same_nocase(tag, cht)) code = "cht";
    size_t length = std::strlen(code);
    if (out && size > length) std::memcpy(out, code, length + 1);
    else if (out && size) out[0] = 0;
    return length;
}

LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD, REGSAM, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string base;
    if (!resolve_handle(key, &root, &base)) return ERROR_INVALID_HANDLE;
    std::string path = join_path(base, sub_key);
    key_file kf;
    load(root, kf);
    if (!key_exists(kf, root, path)) return ERROR_FILE_NOT_FOUND;
    *result = new_handle(root, path);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* sub_key, DWORD, char*, DWORD, REGSAM, SECURITY_ATTRIBUTES*,
                     HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string base;
    if (!resolve_handle(key, &root, &base)) return ERROR_INVALID_HANDLE;
    std::string path = join_path(base, sub_key);
    key_file kf;
    load(root, kf);
    bool existed = key_exists(kf, root, path);
    if (!path.empty() && (find_group(kf, path).empty())) {
        // The key and every key above it get a group of their own.
        for (size_t pos = 0; pos <= path.size(); ++pos)
            if (pos == path.size() || path[pos] == '\\') create_group(kf, path.substr(0, pos));
        if (!save(root, kf)) return ERROR_ACCESS_DENIED;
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
    key_file kf;
    load(root, kf);
    std::string group = find_group(kf, path);
    if (group.empty()) return ERROR_FILE_NOT_FOUND;
    std::string entry = find_entry(kf, group, value_entry(value_name));
    if (entry.empty()) return ERROR_FILE_NOT_FOUND;
    gchar* stored = g_key_file_get_string(kf.file, group.c_str(), entry.c_str(), nullptr);
    if (!stored) return ERROR_FILE_NOT_FOUND;
    DWORD stored_type = REG_NONE;
    std::vector<BYTE> bytes;
    bool ok = decode_value(stored, &stored_type, &bytes);
    g_free(stored);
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
            stored = std::string("x").append(std::to_string(type)).append(":").append(
                to_hex(reinterpret_cast<const BYTE*>(value.data()), length));
    } else if (type == REG_DWORD) {
        if (data_size != 4) return ERROR_INVALID_PARAMETER;
        DWORD value = static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24));
        stored = "d:" + std::to_string(value);
    } else {
        stored = std::string("x").append(std::to_string(type)).append(":").append(to_hex(data, data_size));
    }

    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string path;
    if (!resolve_handle(key, &root, &path)) return ERROR_INVALID_HANDLE;
    if (path.empty()) return ERROR_ACCESS_DENIED; // values live in keys, not on a root
    key_file kf;
    load(root, kf);
    std::string group = find_group(kf, path);
    if (group.empty()) {
        if (!key_exists(kf, root, path)) return ERROR_FILE_NOT_FOUND;
        create_group(kf, path);
        group = find_group(kf, path);
    }
    std::string entry = find_entry(kf, group, value_entry(value_name));
    if (entry.empty()) entry = value_entry(value_name);
    g_key_file_set_string(kf.file, group.c_str(), entry.c_str(), stored.c_str());
    return save(root, kf) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteValueA(HKEY key, const char* value_name) {
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string path;
    if (!resolve_handle(key, &root, &path)) return ERROR_INVALID_HANDLE;
    key_file kf;
    load(root, kf);
    std::string group = find_group(kf, path);
    std::string entry = group.empty() ? std::string() : find_entry(kf, group, value_entry(value_name));
    if (entry.empty()) return ERROR_FILE_NOT_FOUND;
    g_key_file_remove_key(kf.file, group.c_str(), entry.c_str(), nullptr);
    return save(root, kf) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteKeyA(HKEY key, const char* sub_key) {
    std::lock_guard<std::mutex> guard(g_lock);
    int root;
    std::string base;
    if (!resolve_handle(key, &root, &base)) return ERROR_INVALID_HANDLE;
    std::string path = join_path(base, sub_key);
    if (path.empty() || !sub_key || !sub_key[0]) return ERROR_ACCESS_DENIED;
    key_file kf;
    load(root, kf);
    if (has_subkeys(kf, path)) return ERROR_ACCESS_DENIED;
    std::string group = find_group(kf, path);
    if (group.empty()) return ERROR_FILE_NOT_FOUND;
    g_key_file_remove_group(kf.file, group.c_str(), nullptr);
    return save(root, kf) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

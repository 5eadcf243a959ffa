/*
 * Loads libraries through dlopen or through in-process provider tables, and looks up functions in
 * either kind behind one handle type. LoadLibraryA first matches the name against the fixed
 * platform names; a match is answered from the registered provider alone, and another name is
 * turned into a file path for dlopen. Both paths end in add_module, which records the new handle
 * in the live set that later calls check before they touch it. One mutex guards that set and the
 * provider slots, and it is released around presence checks, dlopen and dlclose.
 */
#include "platform/system/win_library.h"

#include "platform/system/win_error.h"
#include "platform/system/win_file.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

// One load of a library. Either library or entries is set, not both, and GetProcAddress picks its
// lookup by testing entries. Each successful load makes a new one, so two loads of a name need two
// FreeLibrary calls.
struct platform_module {
    void* library = nullptr;                         // dlopen handle, or
    const platform_library_entry* entries = nullptr; // a provider's table
    size_t count = 0;
};

namespace {

// The position of a name here is also its slot in g_providers, so both arrays and the loop bound
// in platform_index must change together.
const char* const k_platform_names[] = {"twain_32.dll", "WINTAB32.DLL", "MAPI32.DLL", "User32.DLL"};

struct provider {
    const platform_library_entry* entries = nullptr;
    size_t count = 0;
    bool (*present)() = nullptr;
};

std::mutex g_lock;
provider g_providers[4];

// The handles not yet freed; callers hold g_lock. Looking a handle up compares the pointer only,
// so a stale one is refused without being dereferenced.
std::unordered_set<platform_module*>& modules() {
    static auto* live = new std::unordered_set<platform_module*>; // lives until the process ends
    return *live;
}

int platform_index(const char* name) {
    for (int i = 0; i < 4; ++i)
        if (name && ::strcasecmp(name, k_platform_names[i]) == 0) return i;
    return -1;
}

std::string program_folder() {
    // readlink writes no terminator, so one byte is kept back for it.
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    std::string folder(path);
    size_t cut = folder.rfind('/');
    // "/opt/app/bin/prog" gives "/opt/app/bin". An empty result makes library_file refuse the
    // name.
    return cut == std::string::npos ? std::string() : folder.substr(0, cut);
}

// The file a library name stands for, or "" when the name is not accepted.
std::string library_file(const char* name) {
    if (std::strchr(name, '\\') || std::strchr(name, '/')) {
        std::string path = native_path(name);
        return path[0] == '/' ? path : std::string();
    }
    std::string base(name);
    // Checked before the name is put into a path: "m file" is refused for its space.
    for (char c : base) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.';
        if (!ok) return {};
    }
    if (base.size() > 4 && ::strcasecmp(base.c_str() + base.size() - 4, ".dll") == 0) base.resize(base.size() - 4);
    for (char& c : base) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    // Tested after the suffix is dropped, since "..dll" has become "." by now.
    if (base.empty() || base == "." || base == "..") return {};
    // More than 6 characters means at least one between "lib" and ".so"; a bare "lib.so" is
    // wrapped like other names and becomes "liblib.so.so".
    bool spelled = base.size() > 6 && base.compare(0, 3, "lib") == 0 && base.compare(base.size() - 3, 3, ".so") == 0;
    std::string file = spelled ? base : "lib" + base + ".so";
    std::string folder = program_folder();
    return folder.empty() ? std::string() : folder + "/../lib/" + file;
}

// Takes g_lock itself, and the mutex is not recursive, so the caller must not hold it.
HMODULE add_module(platform_module* module) {
    std::lock_guard<std::mutex> guard(g_lock);
    modules().insert(module);
    return module;
}

} // namespace

HMODULE LoadLibraryA(const char* name) {
    if (!name || !name[0]) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    int index = platform_index(name);
    if (index >= 0) {
        std::unique_lock<std::mutex> guard(g_lock);
        // A copy, so that a provider registered or removed during the presence check does not
        // change what this load uses.
        provider found = g_providers[index];
        guard.unlock();
        // The presence check runs outside the lock: it may take a while (a device search).
        if (!found.entries || (found.present && !found.present())) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        return add_module(new platform_module{nullptr, found.entries, found.count});
    }
    std::string file = library_file(name);
    if (file.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return add_module(new platform_module{library, nullptr, 0});
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    // Held for the whole lookup, so that FreeLibrary on another thread cannot delete the module or
    // close its library meanwhile.
    std::lock_guard<std::mutex> guard(g_lock);
    if (!modules().count(module) || !name) {
        SetLastError(modules().count(module) ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A value below 0x10000 is a number and not an address, so it must be sorted out before strcmp
    // or dlsym reads it as text.
    uintptr_t ordinal = reinterpret_cast<uintptr_t>(name);
    if (module->entries) {
        for (size_t i = 0; i < module->count; ++i) {
            const platform_library_entry& entry = module->entries[i];
            bool match = ordinal < 0x10000 ? entry.ordinal != 0 && entry.ordinal == ordinal
                                           : entry.name && std::strcmp(entry.name, name) == 0;
            // A matching entry without a function does not end the search; a later match can still
            // answer.
            if (match && entry.function) return entry.function;
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (ordinal < 0x10000) { // our own libraries export by name only
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = ::dlsym(module->library, name);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    std::unique_lock<std::mutex> guard(g_lock);
    // Removing the handle first lets only one of two concurrent calls go on to close and delete;
    // the other gets ERROR_INVALID_HANDLE.
    if (!modules().erase(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // dlclose may run the library's destructors, which would deadlock if they called back into
    // these functions with the lock held.
    guard.unlock();
    if (module->library) ::dlclose(module->library);
    delete module;
    return TRUE;
}

bool platform_library_register(const char* name, const platform_library_entry* entries, size_t count,
                               bool (*present)()) {
    int index = platform_index(name);
    if (index < 0 || !entries) return false;
    std::lock_guard<std::mutex> guard(g_lock);
    g_providers[index] = provider{entries, count, present};
    return true;
}

void platform_library_unregister(const char* name) {
    int index = platform_index(name);
    if (index < 0) return;
    std::lock_guard<std::mutex> guard(g_lock);
    // An empty slot has null entries, which LoadLibraryA reports as a missing library.
    g_providers[index] = provider{};
}

bool platform_library_available(const char* name) {
    int index = platform_index(name);
    if (index < 0) return false;
    std::unique_lock<std::mutex> guard(g_lock);
    const provider found = g_providers[index];
    guard.unlock();
    return found.entries && (!found.present || found.present());
}

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path;
    if (!module) {
        char exe[4096];
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) path.assign(exe, static_cast<size_t>(n));
    } else {
        std::lock_guard<std::mutex> guard(g_lock);
        // A module from a provider has no file behind it, so it is refused like an unknown handle.
        if (!modules().count(module) || !module->library) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        link_map* map = nullptr;
        // The name belongs to the loader's record of the library, so it is copied while the lock
        // still keeps the module open.
        if (::dlinfo(module->library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
    }
    if (path.empty()) {
        buffer[0] = 0;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // The terminator must fit too: a 10-character path with size 10 is cut to 9 characters and
    // returns 10, while size 11 holds it whole and also returns 10. Callers tell the two apart by
    // comparing the result with size.
    if (path.size() >= size) {
        std::memcpy(buffer, path.c_str(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

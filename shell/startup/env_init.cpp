/*
 * Fills and releases g_env, the shared record of paths, product settings, language, configuration,
 * fonts and tablet state. env_init clears it, finds the stock and user trees, reads the product
 * key and the registry values below it, seeds the user's tree, then loads the language file and
 * makes the fonts. Later steps read fields set by earlier ones, so the order matters, and a stock
 * tree override must be given before env_init. Without a usable user tree or a language file it
 * calls env_free and returns 0. The image file library is loaded and freed apart from this,
 * through its own globals.
 */
#include "shell/startup/env_init.h"

#include "dialogs/dialog_services.h"
#include "framework/app_list.h"
#include "framework/system/app_font.h"
#include "framework/system/app_system.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_file.h"
#include "platform/system/win_library.h"
#include "platform/system/win_registry.h"
#include "platform/system/win_shell.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/services.h"
#include "shell/startup/toolkit_host.h"
#include "xml/app_xmlobj.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <glib.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The layers below the shell ask the program through what it binds here, as soon as the
// environment's code is part of a program: tools and tests that fill the record without env_init are served
// as the running program is.
[[maybe_unused]] const bool g_lower_layers_bound = (bind_lower_layers(), true);
} // namespace

// Both pointers lead into the library held by g_file_library: load_image_file_library sets them
// together and free_image_file_library clears them, so test them for null before a call.
file_psd_function g_file_psd_export = nullptr;
file_psd_function g_file_psd_import = nullptr;

namespace {

HMODULE g_file_library = nullptr;
// Kept outside g_env because env_init zeroes that record before it reads the override. Empty means
// the tree is looked for beside the program.
std::string g_stock_tree_override;

constexpr const char* product_root = "SOFTWARE\\Varno Software\\";

// Font table: height, weight, and whether the face is the number face.
struct font_row {
    LONG height;
    LONG weight;
    bool number_face;
};
// One row for each font index of g_env.fonts, in the same order. Weight 400 is normal and 700
// bold; the last row alone takes the number face.
constexpr font_row font_rows[ENV_FONT_COUNT] = {
    {12, 400, false}, {12, 400, false}, {13, 400, false}, {12, 400, false}, {12, 400, false},
    {15, 700, false}, {14, 400, false}, {24, 700, false}, {15, 700, true},
};

std::string with_trailing_slash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// lstat does not follow a link, so a symbolic link named without a trailing slash is refused even
// when it leads to a folder.
bool is_real_folder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_folder(const std::string& path) {
    if (is_real_folder(path)) return true;
    // The second check accepts a folder that something else made between the first check and
    // mkdir. Mode 0700 keeps a new folder to its user.
    return mkdir(path.c_str(), 0700) == 0 || is_real_folder(path);
}

// Makes every missing folder of an absolute path.
bool make_folders(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    size_t at = 1;
    // Each pass cuts the path at the next slash and makes that prefix, parents first:
    // "/home/u/mox" gives "/home", "/home/u" and "/home/u/mox". A trailing slash just checks the
    // last folder once more.
    while (at <= path.size()) {
        size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        std::string part = path.substr(0, next);
        if (!part.empty() && !make_folder(part)) return false;
        at = next + 1;
    }
    return true;
}

// The product key's name from "vn_conf.ini" beside the program, else in the stock tree
// (section CONFIG, key INI).
void read_install_config(const char* module_folder, const char* cd_base, char* product_key, size_t size) {
    // The key stays empty when neither file gives a usable name, and read_product_value then
    // returns empty text for any value.
    product_key[0] = 0;
    std::string ini = native_path((std::string(module_folder) + "vn_conf.ini").c_str());
    if (!file_exists(ini.c_str())) ini = native_path((std::string(cd_base) + "vn_conf.ini").c_str());
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_file(file, ini.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* name = g_key_file_get_string(file, "CONFIG", "INI", nullptr);
        if (name) {
            // The name becomes one key below the maker's key: no separators in it.
            std::string clean;
            // Separators and control characters are dropped rather than refused, so "Mox\2"
            // becomes "Mox2". The limit of 200 bytes, with the 24 of product_root, fits easily in
            // key.
            for (const char* p = name; *p && clean.size() < 200; ++p) {
                if (*p != '\\' && *p != '/' && static_cast<unsigned char>(*p) >= 0x20) clean += *p;
            }
            if (!clean.empty()) {
                char key[512];
                format_bounded(key, sizeof key, "%s%s", {product_root, clean.c_str()});
                copy_bounded(product_key, size, key);
            }
            g_free(name);
        }
    }
    g_key_file_free(file);
}

void read_product_value(const char* name, char* out, size_t size) {
    out[0] = 0;
    if (!g_env.product_key[0]) return;
    char value[1023];
    // The registry root is shared state that read_system_language also changes, so it is set again
    // before the read.
    registry_set_root(HKEY_LOCAL_MACHINE);
    if (registry_read_string(name, value, g_env.product_key)) copy_bounded(out, size, value);
}

// The maker's web host is a setting; only what a host name may hold is kept.
void read_web_host() {
    char value[512];
    read_product_value("VNWebHost", value, sizeof value);
    size_t kept = 0;
    for (const char* p = value; *p && kept + 1 < sizeof g_env.web_host; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == ':';
        if (!ok) {
            // One character outside the set empties the whole host instead of cutting it short:
            // "example.org/x" leaves "", not "example.org". A host that is merely too long is cut
            // to fit the field.
            kept = 0;
            break;
        }
        g_env.web_host[kept++] = c;
    }
    g_env.web_host[kept] = 0;
}

void read_system_language() {
    char value[1023];
    registry_set_root(HKEY_CURRENT_USER);
    if (!registry_read_string("sLanguage", value, "Control Panel\\International")) value[0] = 0;
    // The root goes back to the machine's before anything else reads the registry. The empty test
    // comes after sanitise_language, so text it empties also becomes "chs".
    registry_set_root(HKEY_LOCAL_MACHINE);
    sanitise_language(value);
    copy_bounded(g_env.language, sizeof g_env.language, value[0] ? value : "chs");
}

// The language file for the current language; the language falls back to "chs", then "cht".
bool find_language_file(char* out) {
    // The null entry stands for the language already in g_env. Each fallback is written there
    // before its file is sought, so after success the language matches the file found, and after
    // failure it is left as "cht".
    const char* fallbacks[] = {nullptr, "chs", "cht"};
    for (const char* language : fallbacks) {
        if (language) copy_bounded(g_env.language, sizeof g_env.language, language);
        resolve_resource_path(g_env.install_path, g_env.language, out, ".config.xml", g_env.cd_path);
        if (out[0] && file_exists(out)) return true;
    }
    out[0] = 0;
    return false;
}

void make_fonts() {
    char normal_list[512], number_list[512];
    config_text(sizeof normal_list, normal_list, "app", "fontnormal");
    config_text(sizeof number_list, number_list, "app", "fontnumber");
    LOGFONTA normal{}, number{};
    find_first_font_face(&normal, normal_list, g_env.font_face, sizeof g_env.font_face);
    find_first_font_face(&number, number_list, nullptr, 0);
    for (int i = 0; i < ENV_FONT_COUNT; ++i) {
        // Both faces are looked up once and copied for each row, which then sets its own height
        // and weight. A width of 0 lets the font mapper choose one to suit the height.
        LOGFONTA font = font_rows[i].number_face ? number : normal;
        font.lfHeight = font_rows[i].height;
        font.lfWidth = 0;
        font.lfWeight = font_rows[i].weight;
        g_env.fonts[i] = CreateFontIndirectA(&font);
    }
    char flag[64];
    config_text(sizeof flag, flag, "app", "fontsinglechar");
    // An absent setting counts as 1, while text that atoi reads as 0, such as "0" or "no", gives
    // 0.
    g_env.single_char_font = flag[0] ? (std::atoi(flag) != 0 ? 1 : 0) : 1;
    g_env.hint_delay = 500;
}

void setup_tablet() {
    WacomTabletInit();
    WacomTabletDeviceName(g_env.tablet_device);
    g_env.tablet_device[sizeof g_env.tablet_device - 1] = 0;
    g_env.tablet_attached = 0;
    // The probe looks at the device name, so the name must be fetched and terminated first.
    g_env.tablet_driver_ok = tablet_driver_probe();
    std::memset(&g_env.tablet, 0, sizeof g_env.tablet);
    std::memset(&g_env.scanner, 0, sizeof g_env.scanner);
    g_env.scanning = 0;
    g_env.scan_mode = 0;
}

} // namespace

void env_set_stock_tree(const char* cd_base) { g_stock_tree_override = cd_base ? cd_base : ""; }

void find_install_base(char* out, size_t size) {
    if (!out || !size) return;
    out[0] = 0;
    std::string data;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string home_path = home && home[0] == '/' ? home : "";
        if (home_path.empty()) {
            if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home_path = pw->pw_dir;
        }
        if (home_path.empty()) return;
        data = with_trailing_slash(home_path) + ".local/share";
    }
    std::string base = with_trailing_slash(data) + "mox/";
    // A path that does not fit leaves out empty rather than cut short, and env_init takes an empty
    // install path as a failure. With HOME as "/home/u" and no XDG_DATA_HOME the result is
    // "/home/u/.local/share/mox/".
    if (base.size() < size) std::memcpy(out, base.c_str(), base.size() + 1);
}

void find_cd_base(const char* module_folder, char* out, size_t size) {
    if (!out || !size) return;
    out[0] = 0;
    if (!module_folder || module_folder[0] != '/') return;
    std::string base = with_trailing_slash(module_folder) + "../share/mox/";
    // realpath removes the "..": "/opt/bin/" leads to "/opt/share/mox/". It returns null for a
    // folder that does not exist, and the unresolved path is then kept. Its buffer comes from
    // malloc, hence the free.
    char* real = realpath(base.c_str(), nullptr);
    if (real) {
        base = with_trailing_slash(real);
        std::free(real);
    }
    if (base.size() < size) std::memcpy(out, base.c_str(), base.size() + 1);
}

int seed_install_tree(const char* install_base, const char* cd_base) {
    if (!install_base || install_base[0] != '/') return 0;
    std::string h(install_base);
    if (!make_folders(h)) return 0;
    // The own library folders are "Glib\backme" and its siblings: GLIB/lib/ of the user's tree.
    for (const char* folder : {"WORK", "MACRO", "TEMP", "TEMP/ad", "TEMP/cust", "GLIB", "GLIB/lib", "GLIB/lib/backme",
                               "GLIB/lib/roleme", "GLIB/lib/animme", "GLIB/tex", "GLIB/tex/draw"}) {
        make_folder(h + folder);
    }
    std::string list = h + "cd.lst";
    if (!file_exists(list.c_str()) && cd_base && cd_base[0]) {
        std::string stock = std::string(cd_base) + "cd.lst";
        // TRUE makes the copy fail if the target exists, so a list already in the user's tree is
        // not overwritten.
        CopyFileA(stock.c_str(), list.c_str(), TRUE);
    }
    return file_exists(list.c_str());
}

int env_init(HINSTANCE instance, const char* remembered_path) {
    // The old contents are overwritten without being released, so a filled record needs env_free
    // before another env_init.
    std::memset(&g_env, 0, sizeof g_env);
    g_env.ready = 1;
    g_env.instance = instance;

    get_module_folder(g_env.module_path, nullptr);
    if (g_stock_tree_override.empty()) {
        find_cd_base(g_env.module_path, g_env.cd_path, sizeof g_env.cd_path);
    } else {
        copy_bounded(g_env.cd_path, sizeof g_env.cd_path, with_trailing_slash(g_stock_tree_override).c_str());
    }
    find_install_base(g_env.install_path, sizeof g_env.install_path);

    // The product key named by vn_conf.ini exists from now on.
    read_install_config(g_env.module_path, g_env.cd_path, g_env.product_key, sizeof g_env.product_key);
    registry_set_root(HKEY_LOCAL_MACHINE);
    if (g_env.product_key[0] && !registry_key_exists(g_env.product_key)) registry_create_key(g_env.product_key);

    read_system_language();
    char number[1023];
    read_product_value("VNVersion", number, sizeof number);
    g_env.version = std::atoi(number);
    version_text(g_env.version, g_env.version_text, sizeof g_env.version_text);
    read_product_value("VNUpdate", g_env.update_text, sizeof g_env.update_text);
    read_web_host();

    if (!g_env.install_path[0] || !seed_install_tree(g_env.install_path, g_env.cd_path)) {
        env_free();
        return 0;
    }
    char language_file[512];
    if (!find_language_file(language_file)) {
        env_free();
        return 0;
    }
    g_env.config = new app_xmlobj;
    // A file that exists but does not load is not fatal: config stays null and start-up goes on,
    // whereas a missing language file ends it.
    if (!g_env.config->load_file(native_path(language_file).c_str())) {
        delete g_env.config;
        g_env.config = nullptr;
    }

    copy_bounded(g_env.command_path, sizeof g_env.command_path, remembered_path);
    g_env.full_screen = 1;
    g_env.panels_visible = 1;
    g_env.app_active = 1;
    g_env.window_active = 1;
    g_env.system_cursor_shown = 1;
    g_env.window_width = 1024;
    g_env.window_height = 768;
    g_env.default_doc_width = 800;
    g_env.default_doc_height = 600;
    g_env.max_doc_width = 0;
    g_env.max_doc_height = 0;
    g_env.main_hwnd = nullptr;
    g_env.modal_open = g_env.cursor_clipped = g_env.panel_pressed = g_env.menu_open = 0;
    g_env.nudge_step = 2;
    g_env.page_default = 8;
    g_env.handle_width = 50;
    g_env.handle_height = 50;
    g_env.rebuild_masks = 0;

    make_fonts();
    setup_tablet();
    init_file_dialog_folders();
    // Files the program hands to the desktop (its help) come from its own stock tree only.
    platform_shell_clear_folders();
    platform_shell_allow_folder(g_env.cd_path);
    return 1;
}

// Also serves env_init's early exits, where fonts and config are still null and are passed over.
// The final clearing leaves no stale handle behind.
void env_free() {
    if (!g_env.system_cursor_shown && g_env.ready) ShowCursor(TRUE);
    // The tablet's context and packet buffer go before the tablet library does.
    tablet_attach(nullptr);
    if (g_env.ready) WacomTabletQuit();
    for (HFONT& font : g_env.fonts) {
        if (font) DeleteObject(font);
        font = nullptr;
    }
    delete g_env.config;
    platform_shell_clear_folders();
    std::memset(&g_env, 0, sizeof g_env);
}

void get_module_folder(char* out, HMODULE module) {
    if (!out) return;
    out[0] = 0;
    char file[1024] = {};
    DWORD length = GetModuleFileNameA(module, file, 1023);
    // A length that reaches the limit means the path was cut, so out stays empty. Otherwise up to
    // 512 bytes are written, which the caller's buffer must hold.
    if (!length || length >= 1023) return;
    app_filename split(file);
    copy_bounded(out, 512, split.folder);
}

int load_image_file_library() {
    free_image_file_library();
    HMODULE library = LoadLibraryA("m_file.dll");
    if (!library) return 0;
    auto exporter = reinterpret_cast<file_psd_function>(GetProcAddress(library, "FilePsd_Export"));
    auto importer = reinterpret_cast<file_psd_function>(GetProcAddress(library, "FilePsd_Import"));
    // Both functions or neither: the globals are set after this test, so a library lacking one is
    // unloaded and leaves them null.
    if (!exporter || !importer) {
        FreeLibrary(library);
        return 0;
    }
    g_file_library = library;
    g_file_psd_export = exporter;
    g_file_psd_import = importer;
    return 1;
}

void free_image_file_library() {
    if (g_file_library) FreeLibrary(g_file_library);
    g_file_library = nullptr;
    g_file_psd_export = nullptr;
    g_file_psd_import = nullptr;
}

int tablet_driver_probe() {
    // Every pen the desktop reports is driven through the platform's own tablet provider, the
    // same way whoever made it, so a device being there is enough; there are no conflicting
    // drivers to check for.
    return g_env.tablet_device[0] ? 1 : 0;
}

// A null window just detaches. Any earlier attachment is ended first, so the one context in
// g_env.tablet is not attached twice. The window's client origin is taken in screen coordinates at
// this moment.
void tablet_attach(HWND window) {
    if (!g_env.tablet_driver_ok) return;
    if (g_env.tablet_attached) {
        WacomTabletUnAttach(&g_env.tablet);
        g_env.tablet_attached = 0;
    }
    if (!window) return;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    WacomTabletAttach(&g_env.tablet, window, origin.x, origin.y);
    g_env.tablet_attached = 1;
    WacomTabletFocus(&g_env.tablet, 1);
}

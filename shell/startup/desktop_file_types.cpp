#include "shell/startup/desktop_file_types.h"

#include "platform/system/win_file.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const char* const mime_package = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="image/x-mox">
    <comment>Mox picture</comment>
    <icon name="image-x-mox"/>
    <generic-icon name="image-x-generic"/>
    <glob pattern="*.mox"/>
  </mime-type>
  <mime-type type="application/x-mox-macro">
    <comment>Mox macro</comment>
    <icon name="application-x-mox-macro"/>
    <glob pattern="*.mxm"/>
  </mime-type>
</mime-info>
)";

// The icons in the stock tree's "icons/hicolor/" and the user's theme, under the names the
// package and the entry give them: the program's own and its two types'.
struct desktop_icon {
    const char* context;
    const char* name;
};
constexpr desktop_icon k_icons[] = {{"apps", "mox"},
                                    {"mimetypes", "image-x-mox"},
                                    {"mimetypes", "application-x-mox-macro"}};
struct icon_size {
    const char* folder;
    const char* extension;
    bool required; // every icon must come in this size
};
constexpr icon_size k_icon_sizes[] = {{"48x48", ".png", true}, {"scalable", ".svg", false}};

std::string icon_path(const std::string& theme, const icon_size& size, const desktop_icon& icon) {
    return theme + "/" + size.folder + "/" + icon.context + "/" + icon.name + size.extension;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_folders(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    for (size_t at = 1; at <= path.size();) {
        size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        std::string part = path.substr(0, next);
        if (!is_folder(part) && mkdir(part.c_str(), 0755) != 0 && !is_folder(part)) return false;
        at = next + 1;
    }
    return true;
}

bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies each icon the stock tree holds into the user's theme; false when one could not be
// copied or a required one is missing. The theme folder's time is brought forward, so that an
// icon cache older than the icons is not trusted.
bool install_icons(const std::string& stock_tree) {
    const std::string theme = user_icon_theme_folder();
    if (theme.empty() || stock_tree.empty()) return false;
    bool ok = true;
    for (const icon_size& size : k_icon_sizes) {
        for (const desktop_icon& icon : k_icons) {
            const std::string from = icon_path(stock_tree + "icons/hicolor", size, icon);
            if (!is_file(from)) {
                ok = ok && !size.required;
                continue;
            }
            const std::string to = icon_path(theme, size, icon);
            ok = make_folders(to.substr(0, to.rfind('/'))) && CopyFileA(from.c_str(), to.c_str(), FALSE) && ok;
        }
    }
    if (is_folder(theme)) utimes(theme.c_str(), nullptr);
    return ok;
}

void uninstall_icons() {
    const std::string theme = user_icon_theme_folder();
    if (theme.empty()) return;
    for (const icon_size& size : k_icon_sizes)
        for (const desktop_icon& icon : k_icons) unlink(icon_path(theme, size, icon).c_str());
    if (is_folder(theme)) utimes(theme.c_str(), nullptr);
}

// Runs a desktop database tool with an argument list (never a shell); a missing tool or a
// failure only means the desktop notices the change later.
void run_tool(const char* tool, const std::string& folder) {
    gchar* found = g_find_program_in_path(tool);
    if (!found) return;
    gchar* argv[] = {found, const_cast<gchar*>(folder.c_str()), nullptr};
    g_spawn_sync(nullptr, argv, nullptr,
                 static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr);
    g_free(found);
}

// One argument of an Exec line: quoted, with the characters the desktop entry format reserves
// inside quotes escaped, then escaped again as a key file value; '%' doubled. False for text
// that cannot appear there at all.
bool exec_argument(const char* text, std::string* out) {
    std::string quoted = "\"";
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) return false;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += static_cast<char>(c);
    }
    quoted += '"';
    out->clear();
    for (char c : quoted) {
        if (c == '\\') *out += '\\';
        *out += c;
    }
    return g_utf8_validate(text, -1, nullptr);
}

} // namespace

std::string user_data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') base = pw->pw_dir;
    }
    if (base.empty()) return "";
    return base + "/.local/share";
}

std::string mime_package_path() {
    std::string data = user_data_folder();
    return data.empty() ? "" : data + "/mime/packages/mox.xml";
}

std::string desktop_entry_path() {
    std::string data = user_data_folder();
    return data.empty() ? "" : data + "/applications/mox.desktop";
}

std::string user_icon_theme_folder() {
    std::string data = user_data_folder();
    return data.empty() ? "" : data + "/icons/hicolor";
}

int install_desktop_file_types(const char* program_path, const char* stock_tree) {
    std::string data = user_data_folder();
    std::string exec;
    if (data.empty() || !program_path || program_path[0] != '/' || !exec_argument(program_path, &exec)) return 0;
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Mox\n"
                        "GenericName=Painting program\n"
                        "Comment=Paint pictures in layers with pens, brushes and effects\n"
                        "Exec=" +
                        exec +
                        " %f\n"
                        "Icon=" +
                        std::string(k_icons[0].name) +
                        "\n"
                        "Terminal=false\n"
                        "Categories=Graphics;2DGraphics;RasterGraphics;\n"
                        "MimeType=image/x-mox;\n";
    std::string mime_folder = data + "/mime";
    std::string applications = data + "/applications";
    if (!make_folders(mime_folder + "/packages") || !make_folders(applications)) return 0;
    // The icons first: the package and the entry name them.
    const bool icons = install_icons(stock_tree ? stock_tree : "");
    bool ok = write_file_replacing(mime_package_path().c_str(), mime_package, std::strlen(mime_package)) &&
              write_file_replacing(desktop_entry_path().c_str(), entry.data(), entry.size()) && icons;
    run_tool("update-mime-database", mime_folder);
    run_tool("update-desktop-database", applications);
    return ok ? 1 : 0;
}

void uninstall_desktop_file_types() {
    std::string data = user_data_folder();
    if (data.empty()) return;
    unlink(mime_package_path().c_str());
    unlink(desktop_entry_path().c_str());
    uninstall_icons();
    if (is_folder(data + "/mime")) run_tool("update-mime-database", data + "/mime");
    if (is_folder(data + "/applications")) run_tool("update-desktop-database", data + "/applications");
}

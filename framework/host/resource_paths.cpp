/*
 * Turns short resource names into full paths in the install or stock tree. The resolve functions
 * put a base letter before the name and pass it through resolve_in to build_resource_path, which
 * does all the joining and the length check. Only resolve_resource_path looks at the disk, and
 * only for the install tree.
 */
#include "framework/host/resource_paths.h"

#include "framework/system/app_system.h"

#include <cstring>
#include <string>

// Works in place: kept never runs ahead of p, so no unread character is overwritten. Separators,
// dots and digits are dropped, and "En-US" becomes "enus".
void sanitise_language(char* language) {
    if (!language) return;
    size_t kept = 0;
    for (const char* p = language; *p && kept < 15; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c >= 'a' && c <= 'z') language[kept++] = c;
    }
    language[kept] = 0;
}

size_t build_resource_path(const char* cd_base, char* out, const char* install_base, const char* language,
                           const char* code) {
    if (!out) return 0;
    out[0] = 0;
    if (!code || !code[0]) return 0;
    std::string path;
    if (code[0] == 'C' || code[0] == 'c')
        path = cd_base ? cd_base : "";
    else if (code[0] == 'H' || code[0] == 'h')
        path = install_base ? install_base : "";
    else
        return 0;
    if (language && language[0]) {
        char clean[128];
        copy_bounded(clean, sizeof clean, language);
        sanitise_language(clean);
        if (clean[0]) path += std::string("LAN\\") + clean + "\\";
    }
    if (code[1]) {
        switch (code[1]) {
        case 'A':
        case 'a': path += "MACRO\\"; break;
        case 'B':
        case 'b': path += "BIN\\"; break;
        case 'F':
        case 'f': path += "FILE\\"; break;
        case 'G':
        case 'g': path += "GLIB\\"; break;
        case 'M':
        case 'm': path += "MEDIA\\"; break;
        case 'R':
        case 'r': path += "RES\\"; break;
        case 'T':
        case 't': path += "TEMP\\"; break;
        case 'W':
        case 'w': path += "WORK\\"; break;
        default: break;
        }
        // Two characters are skipped even when the second is no known folder letter.
        // "HRmenu\a.jpg" gives the install base, then "RES\menu\a.jpg"; "HXa.jpg" gives the base
        // and "a.jpg".
        path += code + 2;
    }
    if (path.size() >= RESOURCE_PATH_SIZE) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return path.size();
}

namespace {

// The path of a short name in one tree (base 'H' or 'C'); folders without a trailing separator.
void resolve_in(char base, const char* install_base, const char* language, char* out, const std::string& name,
                bool folder, const char* cd_base) {
    std::string code = std::string(1, base) + name;
    // The file name is added only to be cut off again with its separator. It still counts in the
    // length check, so a folder path can hold at most 505 characters.
    if (folder) code += "\\1.bmp";
    size_t length = build_resource_path(cd_base, out, install_base, language, code.c_str());
    if (folder && length) {
        char* last = std::strrchr(out, '\\');
        if (last) *last = 0;
    }
}

bool names_folder(const std::string& name) {
    size_t cut = name.find_last_of("\\/");
    // Only the last part counts: "Gv1.2\set" is a folder although an earlier part has a dot, while
    // "Gset\a.bmp" is a file.
    return name.find('.', cut == std::string::npos ? 0 : cut + 1) == std::string::npos;
}

} // namespace

void resolve_resource_path(const char* install_base, const char* language, char* out, const char* short_name,
                           const char* cd_base) {
    if (!out) return;
    out[0] = 0;
    if (!short_name) return;
    const std::string name(short_name);
    const bool folder = names_folder(name);
    for (char base : {'H', 'C'}) {
        resolve_in(base, install_base, language, out, name, folder, cd_base);
        // The stock pass returns without a disk test, overwriting any install path that was not
        // found.
        if (base == 'C' || (out[0] && file_exists(out))) return;
    }
}

void resolve_stock_resource_path(const char* install_base, const char* language, char* out, const char* short_name,
                                 const char* cd_base) {
    if (!out) return;
    out[0] = 0;
    if (!short_name) return;
    const std::string name(short_name);
    resolve_in('C', install_base, language, out, name, names_folder(name), cd_base);
}

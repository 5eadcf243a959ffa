#include "shell/menu/open_address.h"

#include "document/mox_file.h"
#include "framework/app_download.h"
#include "framework/app_list.h"
#include "framework/app_system.h"
#include "platform/system/win_file.h"
#include "platform/text_format.h"
#include "shell/core/app_core.h"
#include "shell/startup/app_environment.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t max_name = 64;
constexpr const char* fallback_name = "download";

bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// "HT{internet}<name>" in the install tree's temporary folder.
void temporary_path(const char* name, char* out, size_t size) {
    char code[128];
    text_format(code, sizeof code, "HT{internet}%s", {name});
    char built[512];
    build_resource_path(g_env.cd_path, built, g_env.install_path, nullptr, code);
    copy_bounded(out, size, built);
}

} // namespace

void address_file_name(const char* url, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    std::string path = url ? url : "";
    // The part after the scheme and host, up to a query or fragment.
    const size_t scheme = path.find("://");
    path = scheme == std::string::npos ? path : path.substr(scheme + 3);
    const size_t end = path.find_first_of("?#");
    if (end != std::string::npos) path.resize(end);
    const size_t host_end = path.find('/');
    path = host_end == std::string::npos ? std::string() : path.substr(host_end);
    const size_t slash = path.find_last_of("/\\");
    const std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name;
    for (char c : segment) {
        if (name_character(c) && name.size() < max_name) name += c;
    }
    if (name.empty() || name == "." || name == "..") name = fallback_name;
    copy_bounded(out, size, name.c_str());
}

const char* picture_extension_by_content(const char* path) {
    unsigned char head[8] = {};
    FILE* file = path ? crt_fopen(path, "rb") : nullptr;
    if (!file) return "";
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    auto starts = [&](const char* magic, size_t length) { return n >= length && std::memcmp(head, magic, length) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return ".png";
    if (starts("\xff\xd8\xff", 3)) return ".jpg";
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return ".gif";
    if (starts("BM", 2)) return ".bmp";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return ".tif";
    if (starts("8BPS", 4)) return ".psd";
    return "";
}

int open_picture_from_address(const char* url, unsigned long long max_bytes, unsigned max_ms) {
    mox_file* doc = g_core.document;
    if (!doc || !is_http_url(url)) return 0;
    char name[max_name + 1];
    address_file_name(url, name, sizeof name);
    char fetched[512];
    temporary_path(name, fetched, sizeof fetched);
    if (!fetched[0]) return 0;
    delete_file_if_exists(fetched);
    if (!download_url_capped(url, fetched, max_bytes, max_ms)) return 0;
    // The file is named by what it holds, so that the reader that opens it is the right one.
    const char* extension = picture_extension_by_content(fetched);
    char opened[512] = {};
    if (extension[0]) {
        app_filename parts(name);
        char typed[max_name + 16];
        text_format(typed, sizeof typed, "%s%s", {parts.name[0] ? parts.name : fallback_name, extension});
        temporary_path(typed, opened, sizeof opened);
    }
    if (!opened[0]) {
        delete_file_if_exists(fetched);
        return 0;
    }
    if (std::strcmp(opened, fetched) != 0) {
        delete_file_if_exists(opened);
        if (!MoveFileA(fetched, opened)) {
            delete_file_if_exists(fetched);
            return 0;
        }
    }
    return doc->open_as_new(opened);
}

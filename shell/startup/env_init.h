#pragma once
#include "program/records/env_record.h"

#include <cstddef>

struct FilePsdInfo;

// Setting the environment record (program/records/env_record.h) up and releasing it, the
// two folder trees, the image-file library and the tablet.

// Sets the environment up (zeroing it first); 0 when the install tree cannot be made or has no
// "cd.lst", or no language file exists for the system language, "chs" or "cht".
int env_init(HINSTANCE instance, const char* remembered_path);
// Releases the fonts, the language file and the tablet library and zeroes the record.
void env_free();

// The two bases as the program finds them: H from XDG_DATA_HOME (else ~/.local/share) and C
// beside the program. Both with a trailing '/', "" when they cannot be told.
void find_install_base(char* out, size_t size);
void find_cd_base(const char* module_folder, char* out, size_t size);

// For tests: the stock tree env_init uses instead of the one beside the program (null or ""
// restores it).
void env_set_stock_tree(const char* cd_base);

// Makes the install tree when parts of it are missing: the folders the program writes into
// (WORK, MACRO, TEMP and the user's own library folders) and "cd.lst" copied from the stock
// tree. 1 when "cd.lst" is there afterwards.
int seed_install_tree(const char* install_base, const char* cd_base);

// The module file's folder with its trailing separator.
void get_module_folder(char* out, HMODULE module); // 512 bytes

// The layered image-file library, loaded for one PSD exchange and freed after it.
using file_psd_function = int (*)(FilePsdInfo* info, const char* psd_path, const char* png_prefix);
extern file_psd_function g_file_psd_export;
extern file_psd_function g_file_psd_import;
int load_image_file_library();
void free_image_file_library();

// The tablet: whether its context may be attached, and attaching it (null detaches).
int tablet_driver_probe();
void tablet_attach(HWND window);

#include "dialogs/file_dialogs.h"

#include "dialogs/dialog_services.h"
#include "dialogs/dlg_shared.h"
#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "framework/app_list.h"
#include "framework/host/app_host.h"
#include "framework/system/app_system.h"
#include "image/codecs/dib_load.h"
#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "platform/window/win_input.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <cstring>

#include <strings.h>

// Each purpose keeps one record for the whole run: the request handed to the box, the last
// chosen file, the first folder, the custom filter and the title. The chosen filter index and
// the file stay between calls, so the next box opens as the user left the last one.

namespace {

constexpr size_t title_size = 128;
constexpr DWORD open_flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
constexpr DWORD save_flags = OFN_PATHMUSTEXIST;

// Filter lists: description and pattern pairs, each text zero-ended, the list ended by an
// empty text (the literal's own terminator).
constexpr char documents_filter[] =
    "*.*\0*.*\0MOX(*.mox)\0*.mox\0BMP(*.bmp)\0*.bmp\0GIF(*.gif)\0*.gif\0JPG(*.jpg)\0*.jpg\0JPEG(*.jpeg)\0*.jpeg\0"
    "PCX(*.pcx)\0*.pcx\0PNG(*.png)\0*.png\0PSD(*.psd)\0*.psd\0RLE(*.rle)\0*.rle\0TGA(*.tga)\0*.tga\0TIF(*.tif)\0*.tif\0";
constexpr char document_filter[] = "MOX(*.mox)\0*.mox\0";
constexpr char save_as_filter[] =
    "MOX(*.mox)\0*.mox\0BMP(*.bmp)\0*.bmp\0GIF(*.gif)\0*.gif\0JPG(*.jpg)\0*.jpg\0PNG(*.png)\0*.png\0PSD(*.psd)\0*.psd\0";
constexpr char movie_filter[] = "AVI(*.avi)\0*.avi\0Animation GIF(*.gif)\0*.gif\0Sequence PNG(*.png)\0*.png\0";
constexpr char export_filter[] = "BMP(*.bmp)\0*.bmp\0GIF(*.gif)\0*.gif\0JPG(*.jpg)\0*.jpg\0PNG(*.png)\0*.png\0";
constexpr char macro_filter[] = "MXM(*.mxm)\0*.mxm\0";
constexpr char add_image_filter[] =
    "*.*\0*.*\0MOX(*.mox)\0*.mox\0BMP(*.bmp)\0*.bmp\0GIF(*.gif)\0*.gif\0JPG(*.jpg)\0*.jpg\0JPEG(*.jpeg)\0*.jpeg\0"
    "PCX(*.pcx)\0*.pcx\0PNG(*.png)\0*.png\0RLE(*.rle)\0*.rle\0TGA(*.tga)\0*.tga\0TIF(*.tif)\0*.tif\0";
constexpr char add_midi_filter[] = "MID(*.mid)\0*.mid\0";
constexpr char add_wav_filter[] = "WAV(*.wav)\0*.wav\0";
constexpr char add_anim_filter[] = "GIF(*.gif)\0*.gif\0";

struct file_dialog_state {
    OPENFILENAMEA request;
    char file[FILE_DIALOG_PATH_SIZE];
    char folder[FILE_DIALOG_PATH_SIZE];
    char custom[FILE_DIALOG_PATH_SIZE];
    char title[title_size];
};

constexpr int purpose_count = static_cast<int>(file_purpose::add) + 1;
file_dialog_state g_states[purpose_count];

file_dialog_state& state_of(file_purpose p) { return g_states[static_cast<int>(p)]; }

// The extension of a description: from its first '.' up to its ')'. 0 when it has no '.', -1
// when no ')' follows the '.'.
int description_extension(const char* description, char* out, size_t size) {
    const char* dot = std::strchr(description, '.');
    if (!dot) return 0;
    const char* close = std::strchr(dot, ')');
    if (!close) return -1;
    const size_t length = static_cast<size_t>(close - dot);
    if (length + 1 > size) return 0;
    std::memcpy(out, dot, length);
    out[length] = 0;
    return 1;
}

bool ends_with_ignoring_case(const char* text, const char* suffix) {
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    return m > 0 && n >= m && strcasecmp(text + n - m, suffix) == 0;
}

// The purpose's first folder from a path the caller hands in: a name with its extension goes
// to the file buffer, a folder to the first folder.
void take_given_path(file_dialog_state& s, const char* path) {
    if (!path || !path[0]) return;
    app_filename parts(path);
    if (parts.name_ext[0]) copy_bounded(s.file, sizeof s.file, parts.name_ext);
    if (parts.folder[0]) copy_bounded(s.folder, sizeof s.folder, parts.folder);
}

// Runs the purpose's box; on success the chosen path is in the record's file buffer.
int run_box(file_dialog_state& s, const char* filters, DWORD flags, const char* title_key, bool save, HWND owner,
            bool modal) {
    if (modal) app_get_host().enter_modal(owner);
    OPENFILENAMEA& r = s.request;
    r.lStructSize = 88;
    r.hwndOwner = owner;
    r.hInstance = g_env.instance;
    r.lpstrFilter = filters;
    r.lpstrCustomFilter = s.custom;
    r.nMaxCustFilter = sizeof s.custom - 1;
    if (r.nFilterIndex < 2) r.nFilterIndex = 1;
    r.lpstrFile = s.file;
    r.nMaxFile = sizeof s.file - 1;
    r.lpstrInitialDir = s.folder;
    r.Flags = flags;
    r.lpfnHook = nullptr;
    std::memset(s.title, 0, sizeof s.title);
    dialog_text(s.title, sizeof s.title, "dlg", title_key);
    if (s.title[0]) r.lpstrTitle = s.title;
    const BOOL chosen = save ? GetSaveFileNameA(&r) : GetOpenFileNameA(&r);
    if (modal) app_get_host().leave_modal(owner);
    return chosen ? 1 : 0;
}

// A save box's answer: the chosen path with the chosen filter's extension, copied out only
// when it fits whole.
int give_saved_path(file_dialog_state& s, const char* filters, char* path) {
    char chosen[FILE_DIALOG_PATH_SIZE];
    copy_bounded(chosen, sizeof chosen, s.file);
    // A name the extension does not fit would be saved without it, in a format nobody asked
    // for: the choice is refused as a cancelled box is.
    if (append_filter_extension(chosen, sizeof chosen, filters, static_cast<int>(s.request.nFilterIndex)) < 0) return 0;
    copy_bounded(path, FILE_DIALOG_PATH_SIZE, chosen);
    return 1;
}

int choose_open(file_purpose purpose, char* path, HWND owner, const char* filters, const char* title_key) {
    if (!path) return 0;
    file_dialog_state& s = state_of(purpose);
    take_given_path(s, path);
    if (!run_box(s, filters, open_flags, title_key, false, owner, true)) return 0;
    copy_bounded(path, FILE_DIALOG_PATH_SIZE, s.file);
    return 1;
}

int choose_save(file_purpose purpose, char* path, HWND owner, const char* filters, const char* title_key,
                bool takes_path) {
    if (!path) return 0;
    file_dialog_state& s = state_of(purpose);
    if (takes_path) take_given_path(s, path);
    if (!run_box(s, filters, save_flags, title_key, true, owner, true)) return 0;
    return give_saved_path(s, filters, path);
}

} // namespace

int path_has_filter_extension(const char* path, const char* filters) {
    if (!path || !filters) return 0;
    for (const char* p = filters; *p;) {
        char extension[FILE_DIALOG_PATH_SIZE];
        const int found = description_extension(p, extension, sizeof extension);
        if (found < 0) return 0;
        if (found > 0 && ends_with_ignoring_case(path, extension)) return 1;
        p += std::strlen(p) + 1; // the description
        if (!*p) break;
        p += std::strlen(p) + 1; // its patterns
    }
    return 0;
}

int append_filter_extension(char* path, size_t size, const char* filters, int filter_index) {
    if (!path || !filters || size == 0) return 0;
    if (path_has_filter_extension(path, filters)) return 1;
    size_t n = strnlen(path, size);
    if (n > 0 && n < size && path[n - 1] == '.') path[--n] = 0;
    if (filter_index < 1) return 0;
    const char* description = filters;
    for (int i = 1; i < filter_index; ++i) {
        if (!*description) return 0;
        description += std::strlen(description) + 1;
        if (!*description) return 0;
        description += std::strlen(description) + 1;
    }
    if (!*description) return 0;
    char extension[FILE_DIALOG_PATH_SIZE];
    if (description_extension(description, extension, sizeof extension) <= 0) return 0;
    if (ends_with_ignoring_case(path, extension)) return 1;
    const size_t m = std::strlen(extension);
    if (n + m + 1 > size) return -1;
    std::memcpy(path + n, extension, m + 1);
    return 1;
}

void init_file_dialog_folders() {
    delete_temporary_files();
    std::memset(g_states, 0, sizeof g_states);
    char work[FILE_DIALOG_PATH_SIZE] = {}, macro[FILE_DIALOG_PATH_SIZE] = {};
    build_resource_path(g_env.cd_path, work, g_env.install_path, nullptr, "HW");
    build_resource_path(g_env.cd_path, macro, g_env.install_path, nullptr, "HA");
    for (file_purpose p :
         {file_purpose::open_document, file_purpose::save_document, file_purpose::save_as, file_purpose::save_movie})
        copy_bounded(state_of(p).folder, FILE_DIALOG_PATH_SIZE, work);
    for (file_purpose p : {file_purpose::open_macro, file_purpose::save_macro})
        copy_bounded(state_of(p).folder, FILE_DIALOG_PATH_SIZE, macro);
}

int dialog_boxes::choose_document_to_open(char* path, HWND owner) {
    return choose_open(file_purpose::open_document, path, owner, documents_filter, "open");
}

int dialog_boxes::choose_document_to_save(char* path, HWND owner) {
    return choose_save(file_purpose::save_document, path, owner, document_filter, "save", true);
}

int dialog_boxes::choose_save_as(char* path, HWND owner) {
    return choose_save(file_purpose::save_as, path, owner, save_as_filter, "saveas", false);
}

int dialog_boxes::choose_movie_to_save(char* path, HWND owner) {
    return choose_save(file_purpose::save_movie, path, owner, movie_filter, "savemovie", false);
}

int dialog_boxes::choose_image_to_export(char* path, HWND owner) {
    return choose_save(file_purpose::export_image, path, owner, export_filter, "export", false);
}

int dialog_boxes::choose_macro_to_open(char* path, HWND owner) {
    return choose_open(file_purpose::open_macro, path, owner, macro_filter, "open");
}

int dialog_boxes::choose_macro_to_save(char* path, HWND owner) {
    return choose_save(file_purpose::save_macro, path, owner, macro_filter, "save", true);
}

int choose_file_to_add(const char* kind, HWND owner, char* path, int modal) {
    if (!kind || !path) return 0;
    const char* filters = nullptr;
    if (strcasecmp(kind, "img") == 0) filters = add_image_filter;
    if (strcasecmp(kind, "midi") == 0) filters = add_midi_filter;
    if (strcasecmp(kind, "wav") == 0) filters = add_wav_filter;
    if (strcasecmp(kind, "anim") == 0) filters = add_anim_filter;
    if (!filters) return 0;
    file_dialog_state& s = state_of(file_purpose::add);
    std::memset(&s, 0, sizeof s);
    if (!run_box(s, filters, open_flags, "add", false, owner, modal != 0)) return 0;
    copy_bounded(path, FILE_DIALOG_PATH_SIZE, s.file);
    return 1;
}

dib* dialog_boxes::pick_image(HWND owner, dib** alpha) {
    if (alpha) *alpha = nullptr;
    char path[FILE_DIALOG_PATH_SIZE] = {};
    if (!choose_file_to_add("img", owner, path, 1)) return nullptr;
    HCURSOR before = nullptr;
    if (g_env.system_cursor_shown) before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    dib* picture = nullptr;
    if (ends_with_ignoring_case(path, ".mox")) {
        // Each layer is merged into the picture as it is read: a file of many layers takes the
        // memory of two.
        const mox_file* open = g_core.document;
        const bool animations = open && open->has_layers() && open->show_animations;
        picture = mox_compose_file(path, animations, nullptr, nullptr);
    } else {
        picture = dib_load_file_masked(path, alpha);
        if (picture && !dib_is_24bit(picture)) {
            // The placing tools take 24-bit pictures only.
            dib* converted = dib_to_24bit(picture);
            dib_free(picture);
            picture = converted;
        }
        if (!picture && alpha && *alpha) {
            dib_free(*alpha);
            *alpha = nullptr;
        }
    }
    if (g_env.system_cursor_shown) SetCursor(before);
    // A file that was chosen but cannot be read is told, as File > Open tells it.
    if (!picture) tell_open_failure(owner);
    return picture;
}

int file_dialog_filter_index(file_purpose purpose) { return static_cast<int>(state_of(purpose).request.nFilterIndex); }

const char* file_dialog_remembered_file(file_purpose purpose) { return state_of(purpose).file; }

/*
 * Runs the open and save boxes by unpacking the caller's request into a plain one for the current
 * backend and writing the path that comes back into the caller's buffers. Both entry points share
 * one routine and differ only in the save flag. That routine clears the stored error on entry, so
 * CommDlgExtendedError speaks of the latest call alone and reads zero after a cancel.
 */
#include "platform/window/win_filedialog.h"

#include "platform/backends/backend.h"
#include "platform/system/win_file.h"
#include "platform/utf8_text.h"

#include <cstring>

namespace {

DWORD g_error = 0;

BOOL choose(OPENFILENAMEA* r, bool save) {
    g_error = 0;
    platform_backend* b = platform_current_backend();
    if (!r || !r->lpstrFile || r->nMaxFile == 0 || !b) return FALSE;
    platform_file_request q;
    q.save = save;
    q.owner = r->hwndOwner;
    if (r->lpstrTitle) q.title = r->lpstrTitle;
    // A proposed path names the folder the box opens in (as it does on Windows); a bare name
    // opens in the first folder.
    size_t given = strnlen(r->lpstrFile, r->nMaxFile);
    // The length is bounded by nMaxFile, so a buffer without a terminator is not read past its
    // end.
    q.file = native_path(std::string(r->lpstrFile, given).c_str());
    if (size_t slash = q.file.rfind('/'); slash != std::string::npos) {
        q.folder = slash == 0 ? "/" : q.file.substr(0, slash);
        q.file = q.file.substr(slash + 1);
    } else if (r->lpstrInitialDir && *r->lpstrInitialDir) {
        q.folder = native_path(r->lpstrInitialDir);
    }
    // The filter list: pairs of zero-ended texts ending with an empty one, read with a bound.
    for (const char* p = r->lpstrFilter; p && *p;) {
        std::string description = p;
        p += description.size() + 1;
        // A description with no patterns after it ends the list and is dropped.
        if (!*p) break;
        std::string patterns = p;
        p += patterns.size() + 1;
        q.filters.emplace_back(description, patterns);
        if (q.filters.size() > 64) break;
    }
    q.filter_index = r->nFilterIndex < 1 ? 1 : static_cast<int>(r->nFilterIndex);
    q.must_exist = (r->Flags & OFN_FILEMUSTEXIST) != 0;
    std::string path;
    int index = q.filter_index;
    if (!b->choose_file(q, &path, &index)) return FALSE;
    // The extra one is the terminator: a path of 259 bytes needs nMaxFile of 260.
    if (path.size() + 1 > r->nMaxFile) {
        g_error = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(r->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    r->nFileOffset = static_cast<WORD>(name);
    // For "/a/b.txt" the name starts at 3 and the extension at 5. A leading dot, as in "/a/.rc",
    // starts no extension, and the offset is then the path's length.
    r->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > name ? dot + 1 : path.size());
    if (r->lpstrFileTitle && r->nMaxFileTitle)
        utf8_copy_bounded(r->lpstrFileTitle, path.c_str() + name, r->nMaxFileTitle);
    r->nFilterIndex = static_cast<DWORD>(index);
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* request) { return choose(request, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* request) { return choose(request, true); }
DWORD CommDlgExtendedError() { return g_error; }

// For the developer tools: a dialog opened by name with its caller's record made from words,
// and the open dialogs described for the state dump.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_info.h"
#include "dialogs/dlg_input.h"
#include "dialogs/file_dialogs.h"
#include "document/file/movie_options.h"
#include "framework/app_list.h"
#include "paint/pen/pen_type.h"
#include "platform/backends/backend.h"
#include "platform/json_text.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/services.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The print progress window the developer tools opened.
HWND g_print_window = nullptr;

// Words split at whitespace with no quoting, so a path holding a space arrives as several words.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Base 0 lets a word be decimal, 0x hex or, with a leading 0, octal: "0x10" gives 16 and "010"
// gives 8. The whole word has to be a number, so "12px" is refused, and out is written only on
// success.
bool to_int(const std::string& word, int* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 0);
    // Both bounds are 2147483647 in size, so -2147483648 is refused too.
    if (*end || v < -2147483647L || v > 2147483647L) return false;
    *out = static_cast<int>(v);
    return true;
}

// The text after the first word, as given.
std::string rest_after_name(const std::string& request) {
    size_t i = request.find_first_not_of(" \t");
    if (i == std::string::npos) return "";
    i = request.find_first_of(" \t", i);
    // Only the one separator after the name is dropped. Further spaces stay part of the text, so
    // "message  a b" gives " a b"; a name with nothing after it gives an empty string.
    return i == std::string::npos ? "" : request.substr(i + 1);
}

// A RECT's right and bottom lie just outside it, so the plain differences are the width and
// height: left 20 and right 370 give a width of 350.
std::string json_rect(const RECT& r) {
    return "{\"x\": " + std::to_string(r.left) + ", \"y\": " + std::to_string(r.top) +
           ", \"width\": " + std::to_string(r.right - r.left) + ", \"height\": " + std::to_string(r.bottom - r.top) +
           "}";
}

} // namespace

// Each branch fills its caller's record from the words, runs the dialog and writes the name, the
// answer and the record as handed back. The result 1 means that the dialog was run, whatever the
// user answered; the answer itself is only in the report. The report pointer must not be null,
// while a null request counts as an empty one.
int open_dialog_by_name(const char* request_text, HWND parent, std::string* report) {
    const std::string request = request_text ? request_text : "";
    const std::vector<std::string> w = words_of(request);
    std::string& out = *report;
    if (w.empty()) {
        out = "no dialog named";
        return 0;
    }
    const std::string& name = w[0];
    // Words that are not numbers are left out here without an error, so a position in n matches a
    // position in w only after the count check below.
    std::vector<int> n;
    for (size_t i = 1; i < w.size(); ++i) {
        int v = 0;
        if (to_int(w[i], &v)) n.push_back(v);
    }
    // Comparing both sizes demands exactly count words after the name, all of them numbers. "new
    // 640 x480" has three words but one number, so numbers(2) fails and the request falls through
    // to the refusal at the end.
    auto numbers = [&](size_t count) { return n.size() == count && w.size() == count + 1; };
    // The text comes from the raw request and not from the words, which keeps its inner spacing.
    if (name == "message" || name == "question") {
        const std::string text = rest_after_name(request);
        const int answer = show_message_box(text.c_str(), parent,
                                            name == "message" ? MESSAGE_BOX_OK : MESSAGE_BOX_YES_NO);
        out = name + " " + std::to_string(answer);
        return 1;
    }
    if (name == "color" && (numbers(1) || numbers(6))) {
        // which [from-table table-x table-y strip-position 0xBBGGRR]; at (40, 40) in the parent.
        colour_dialog_record r{};
        r.which = n[0];
        r.anchor_x = app_anchor{0, 40};
        r.anchor_y = app_anchor{0, 40};
        // With a single number the colour keeps the value r{} gave it. The six-number form uses
        // the same order as the report: four picker values, then the colour.
        if (n.size() == 6) r.colour = colour_record{{n[1], n[2], n[3], n[4]}, static_cast<COLORREF>(n[5])};
        const int answer = show_color_dialog(&r, parent);
        char colour[16];
        // Two characters of prefix, at most eight hex digits and the terminator make 11 bytes,
        // which fit in the 16.
        std::snprintf(colour, sizeof colour, "0x%06X", static_cast<unsigned>(r.colour.colour));
        out = "color " + std::to_string(answer) + " " + std::to_string(r.colour.picker[0]) + " " +
              std::to_string(r.colour.picker[1]) + " " + std::to_string(r.colour.picker[2]) + " " +
              std::to_string(r.colour.picker[3]) + " " + colour;
        return 1;
    }
    if ((name == "new" || name == "size") && numbers(2)) {
        // Both names run the same dialog; the third field, 0 for new and 1 for size, tells it
        // which was asked for.
        canvas_size_record r{n[0], n[1], name == "new" ? 0 : 1};
        const int answer = run_new_dialog(&r, parent);
        out = name + " " + std::to_string(answer) + " " + std::to_string(r.width) + " " + std::to_string(r.height);
        return 1;
    }
    if (name == "layername") {
        // The dialog edits this buffer in place, so the report shows the name after the dialog.
        // The brackets around it make an empty name or outer spaces visible.
        char layer[LAYER_NAME_SIZE] = {};
        copy_bounded(layer, sizeof layer, rest_after_name(request).c_str());
        const int answer = show_layername_dialog(layer, parent);
        out = "layername " + std::to_string(answer) + " [" + layer + "]";
        return 1;
    }
    if (name == "internet") {
        char address[DIALOG_TEXT_SIZE] = {};
        copy_bounded(address, sizeof address, rest_after_name(request).c_str());
        const int answer = run_internet_dialog(parent, address);
        out = "internet " + std::to_string(answer) + " [" + address + "]";
        return 1;
    }
    if (name == "movie" && numbers(3)) {
        movie_options r{n[0], n[1], n[2]};
        const int answer = show_movie_dialog(&r, parent);
        out = "movie " + std::to_string(answer) + " " + std::to_string(r.kind) + " " + std::to_string(r.speed) + " " +
              std::to_string(r.loop);
        return 1;
    }
    // The category is a word and not a number, so numbers() cannot be used: three words with one
    // number among them are expected. A category that reads as a number makes two and is refused.
    if (name == "pentype" && w.size() == 3 && n.size() == 1) {
        // category remembered-entry; the popup at (100, 100) in the parent.
        mox_pen_type list;
        if (!list.load(w[1].c_str(), n[0])) {
            out = "no pen-type list " + w[1];
            return 0;
        }
        // The choice only points at the list, so the list has to outlive the dialog; both are
        // locals of this block. The chosen entry starts at -1.
        pen_type_choice choice{app_anchor{0, 100}, app_anchor{0, 100}, &list, -1};
        const int answer = show_pentype_dialog(&choice, parent);
        out = "pentype " + std::to_string(answer) + " " + std::to_string(choice.chosen) + " " +
              std::to_string(list.count);
        return 1;
    }
    if (name == "file" && w.size() >= 2 && w.size() <= 3) {
        // A file box of a purpose, with the given path (or the add box's kind); the answer, the
        // path handed back, and the box as the program set it up (or "nobox").
        const std::string& purpose = w[1];
        const std::string given = w.size() == 3 ? w[2] : std::string();
        char path[FILE_DIALOG_PATH_SIZE] = {};
        // Taken before any box can open: comparing it with the value after the call tells whether
        // this request reached a file box at all.
        const int asked_before = platform_headless_file_request(nullptr);
        // Stays -1 when no purpose matches, which the check below turns into the refusal.
        int answer = -1;
        // For add, the third word is the kind handed to the chooser and path starts empty; for the
        // other purposes it is the path the box starts from.
        if (purpose == "add") {
            answer = choose_file_to_add(given.c_str(), parent, path, 1);
        } else {
            copy_bounded(path, sizeof path, given.c_str());
            const struct {
                const char* name;
                int (*choose)(char*, HWND);
            } purposes[] = {{"open", choose_document_to_open},   {"save", choose_document_to_save},
                            {"saveas", choose_save_as},          {"movie", choose_movie_to_save},
                            {"export", choose_image_to_export},  {"macro-open", choose_macro_to_open},
                            {"macro-save", choose_macro_to_save}};
            // The purpose names differ from one another, so at most one chooser runs although the
            // loop does not stop at a match.
            for (const auto& p : purposes)
                if (purpose == p.name) answer = p.choose(path, parent);
        }
        if (answer < 0) {
            out = "no file box " + purpose + " (open, save, saveas, movie, export, macro-open, macro-save, add KIND)";
            return 0;
        }
        out = "file " + purpose + " " + std::to_string(answer) + " [" + path + "]";
        platform_file_request box{};
        // An unchanged count means the chooser returned without asking for a box. The answer and
        // path are still reported, and box is not used.
        if (platform_headless_file_request(&box) == asked_before) {
            out += " nobox";
            return 1;
        }
        std::string filters;
        // Only the first half of each filter pair is listed, joined by commas.
        for (const auto& f : box.filters) filters += (filters.empty() ? "" : ",") + f.first;
        out += std::string(" box ") + (box.save ? "save" : "open") + " [" + box.title + "] folder [" + box.folder +
               "] file [" + box.file + "] filter " + std::to_string(box.filter_index) + " of [" + filters + "]";
        return 1;
    }
    if (name == "print" && numbers(0)) {
        // The print progress window, left open until print-close (a script can look at it).
        if (!g_print_window) g_print_window = open_print_window(parent);
        out = "print " + std::to_string(g_print_window ? 1 : 0) + " " + std::to_string(print_window_continue());
        return 1;
    }
    if (name == "print-close" && numbers(0)) {
        close_print_window(g_print_window);
        // Cleared so that the next print opens a new window; while it is set, print reuses the
        // window already open.
        g_print_window = nullptr;
        out = "print-close " + std::to_string(print_window_continue());
        return 1;
    }
    if (name == "about" && numbers(0)) {
        // Calls run_about_dialog directly, which skips the menu check that show_about_dialog makes
        // first.
        out = "about " + std::to_string(run_about_dialog(parent));
        return 1;
    }
    // A known name with the wrong words ends here too, for example "new 640".
    out = "no dialog " + request +
          " (message TEXT, question TEXT, color WHICH [FROM X Y POSITION BGR], new W H, "
          "size W H, layername NAME, internet ADDRESS, movie KIND SPEED LOOP, pentype LIST "
          "ENTRY, about, file PURPOSE [PATH|KIND], print, print-close)";
    return 0;
}

std::string dialogs_state_json() {
    std::string j = "[";
    app_dlg_manager* m = g_core.dlg_manager;
    // Without a manager the count is 0, which keeps the loop below from running and so from using
    // the null pointer.
    const int count = m ? m->count() : 0;
    int listed = 0;
    for (int id = 1; id <= DIALOG_LAYERNAME && count > 0; ++id) {
        const app_dlg_class* d = m->find(id, nullptr);
        // An entry whose window is already gone is passed over, so the ids listed can have gaps.
        if (!d || !d->dialog || !IsWindow(d->dialog)) continue;
        RECT r{};
        GetWindowRect(d->dialog, &r);
        // The counter is raised as it is tested: the first entry gets no comma and each later one
        // does.
        j += std::string(listed++ ? ", " : "") + "{\"id\": " + std::to_string(id) + ", \"rect\": " + json_rect(r) +
             ", \"title\": " + json_text(d->title) + ", \"edits\": [";
        // The content window's edit fields (control ids 1 to 3), in screen coordinates, with
        // their texts.
        HWND content = GetDlgItem(d->dialog, DIALOG_CONTENT_ID_BASE + id);
        int edits = 0;
        // A missing content window leaves the list of edits empty, but the dialog is still listed.
        for (int control = 1; content && control <= 3; ++control) {
            HWND c = GetDlgItem(content, control);
            if (!c) continue;
            RECT e{};
            GetWindowRect(c, &e);
            char text[DIALOG_TEXT_SIZE] = {};
            GetWindowTextA(c, text, sizeof text);
            DWORD from = 0, to = 0;
            // Start and end of the selection; they are equal when there is only a caret.
            SendMessageA(c, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            j += std::string(edits++ ? ", " : "") + "{\"id\": " + std::to_string(control) +
                 ", \"rect\": " + json_rect(e) + ", \"text\": " + json_text(text) +
                 ", \"focused\": " + (GetFocus() == c ? "1" : "0") + ", \"selection\": [" + std::to_string(from) +
                 ", " + std::to_string(to) + "]}";
        }
        j += "]";
        // The dialog's own members are spliced in just before the closing brace, so state_json
        // must return either nothing or text that starts with a comma, as the About box's does.
        if (const auto* own = dynamic_cast<const dlg_base_class*>(d)) j += own->state_json();
        j += "}";
    }
    return j + "]";
}

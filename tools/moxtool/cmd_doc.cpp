// moxtool doc run SCRIPT: document operations one a line, on the document controller and the
// selection code, as the menu and the panels call them. Stops at the first failure with a
// message naming the line and a non-zero exit.
#include "document/document_shell.h"
#include "document/file/movie_options.h"
#include "document/mox_file.h"
#include "image/codecs/dib_load.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "tools/moxtool/doc_desktop.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs a script of operations against one document held in memory. run_doc sets up the frame, the
// document and its view, then splits each line into words and passes the non-empty ones to
// run_line. That function picks the operation by its first word and the number of words, and
// answers with an empty string or a message. The first message ends the loop and decides the exit
// result. Everything a line changes stays in the document for the next one, so the order of lines
// matters: commit needs a paste laid by an earlier line.
int run_doc(int argc, char** argv);

const moxtool_command doc_command{
    "doc",
    "  moxtool doc run SCRIPT                   one document operation a line:\n"
    "      new W H | open PATH | import PATH | export PATH | export-layer PATH | save PATH\n"
    "      export-movie KIND SPEED LOOP PATH (kind 0 AVI, 1 GIF, 2 PNG files; speed 0..100 or -1)\n"
    "      select rect X Y W H | select none | select invert | select content\n"
    "      copy | cut | paste [DX DY] | commit | cancel | undo | redo | layer add | layer N | info\n"
    "    (# starts a comment; the document starts as a new default document)\n",
    run_doc};

// The background colour a cut leaves on the bottom layer.
constexpr COLORREF cut_background = 0xFFFFFF;
// The frame the view fits the document into.
constexpr LONG frame_width = 1024;
constexpr LONG frame_height = 768;

// Accepts text only if strtol uses all of it, so "12x" fails. The empty test is needed because
// strtol on "" also stops at the terminator. A value too large for long is clamped by strtol and
// then fails the range test. out is written only on success.
bool number(const std::string& text, long low, long high, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

void print_info(const mox_file& doc) {
    const mox_file_data* data = doc.data;
    std::printf("size %d x %d\n", doc.width(), doc.height());
    std::printf("layers %d, current %d\n", data->count, data->current);
    // Layers are numbered from 0, the same numbers that "layer N" takes.
    for (int i = 0; i < data->count; i++) {
        const layer_record* r = data->layer_at(i);
        RECT box;
        layer_bitmap_painted_box(r->bitmap, &box);
        std::printf("layer %d: visible %d, opacity %.3f, name \"%s\", painted box %d,%d,%d,%d\n", i, r->visible,
                    r->opacity, r->name, box.left, box.top, box.right, box.bottom);
    }
    RECT s;
    doc.selection_rect(&s);
    if (doc.selection())
        std::printf("selection %d,%d,%d,%d\n", s.left, s.top, s.right, s.bottom);
    else
        std::printf("selection none\n");
    // A buffer that exists but is not valid counts as empty.
    std::printf("copy buffer %s\n", doc.copy_buffer && doc.copy_buffer->valid ? "full" : "empty");
    std::printf("path \"%s\" (%s)\n", doc.path, doc.path_is_document ? "document" : "from a picture");
    std::printf("modified %d\n", doc.modified);
    std::printf("view zoom %d, rotation %d\n", doc.view->zoom, doc.view->rotation_degrees);
}

// One line; an empty result means it worked.
std::string run_line(mox_file& doc, const std::vector<std::string>& w) {
    const std::string& op = w[0];
    // Adds the document's own reason when there is one, as in "cannot open a.mox: reason".
    // Operations that don't go through this helper report a fixed text.
    auto failed = [&doc](const std::string& what) {
        const std::string why = doc.last_error();
        return why.empty() ? what : what + ": " + why;
    };
    // The word count is part of most tests, so "new 640" matches no branch and ends at the last
    // return. Only select answers a wrong count with its own usage text.
    if (op == "new" && w.size() == 3) {
        long width, height;
        if (!number(w[1], 1, 32767, &width) || !number(w[2], 1, 32767, &height)) return "sizes are 1..32767";
        return doc.new_document(LONG(width), LONG(height)) ? "" : "cannot make the document";
    }
    if (op == "open" && w.size() == 2) return doc.open(w[1].c_str()) ? "" : failed("cannot open " + w[1]);
    if (op == "import" && w.size() == 2) {
        dib* alpha = nullptr;
        dib* picture = dib_load_file_masked(w[1].c_str(), &alpha);
        if (!picture) return "cannot read the picture " + w[1];
        // Pushed before the layer changes, so undo returns to the state before the import, and
        // after the file was read, so an unreadable picture adds no undo step.
        doc.push_undo(UNDO_LAYER_AND_SELECTION);
        const int ok = doc.place_image(picture, alpha);
        // The picture and its alpha plane still belong to this function after place_image, and are
        // freed whether or not placing worked.
        dib_free(picture);
        dib_free(alpha);
        return ok ? "" : "cannot place the picture";
    }
    if (op == "export" && w.size() == 2)
        return doc.export_document(w[1].c_str(), false) ? "" : failed("cannot export " + w[1]);
    if (op == "export-layer" && w.size() == 2)
        return doc.export_layer(w[1].c_str()) ? "" : failed("cannot export the layer to " + w[1]);
    if (op == "export-movie" && w.size() == 5) {
        long kind, speed, loop;
        if (!number(w[1], -1, 2, &kind) || !number(w[2], -1, 100, &speed) || !number(w[3], -1, 1, &loop))
            return "export-movie KIND SPEED LOOP PATH: kind -1..2, speed -1..100, loop -1..1";
        // The range checks above make these narrowing casts lossless.
        const movie_options options{int32_t(kind), int32_t(speed), int32_t(loop)};
        return doc.export_movie(&options, w[4].c_str()) ? "" : failed("cannot export the movie to " + w[4]);
    }
    if (op == "save" && w.size() == 2) return doc.save(w[1].c_str()) ? "" : failed("cannot save " + w[1]);
    if (op == "select" && w.size() >= 2) {
        // One push serves all the select forms, and it has to come before any of them changes the
        // selection.
        doc.push_undo(UNDO_SELECTION);
        if (w[1] == "none" && w.size() == 2) {
            doc.clear_selection();
            return "";
        }
        if (w[1] == "invert" && w.size() == 2) {
            if (!doc.selection()) return "there is no selection to invert";
            doc.invert_selection();
            return "";
        }
        if (w[1] == "content" && w.size() == 2) {
            doc.select_layer_content();
            return "";
        }
        long x, y, width, height;
        if (w[1] == "rect" && w.size() == 6 && number(w[2], -32767, 32767, &x) && number(w[3], -32767, 32767, &y) &&
            number(w[4], 1, 32767, &width) && number(w[5], 1, 32767, &height)) {
            // The order is left, right, top, bottom, not the x, y, width, height of the script:
            // "select rect 10 20 30 40" passes 10, 40, 20, 60.
            rgn* region = rgn_create_rect(LONG(x), LONG(x + width), LONG(y), LONG(y + height));
            if (!region) return "a selection is at least 3 pixels wide and high";
            doc.set_selection(region);
            rgn_free(region);
            // The region is freed here after set_selection, so this function keeps ownership of it
            // throughout. Success is judged by whether the document has a selection afterwards,
            // since a region that was created may still leave none.
            return doc.selection() ? "" : "the selection is too small or lies off the document";
        }
        return "select rect X Y W H | select none | select invert | select content";
    }
    if (op == "copy" && w.size() == 1) return doc.copy() ? "" : "nothing to copy";
    if (op == "cut" && w.size() == 1) {
        doc.push_undo(UNDO_LAYER_AND_SELECTION);
        return doc.cut(cut_background) ? "" : "nothing to cut";
    }
    if (op == "paste" && (w.size() == 1 || w.size() == 3)) {
        long dx = 0, dy = 0;
        if (w.size() == 3 && (!number(w[1], -32767, 32767, &dx) || !number(w[2], -32767, 32767, &dy)))
            return "paste DX DY: offsets in document pixels";
        // Pushed before begin_paste, so the step holds the layers as they were before the paste.
        // This line only starts and lays the paste; committing or cancelling it is left to later
        // lines.
        doc.push_undo(UNDO_ALL_LAYERS);
        if (!doc.begin_paste()) return failed("cannot paste");
        return doc.lay_paste(LONG(dx), LONG(dy)) ? "" : "cannot lay the pasted pixels";
    }
    if (op == "commit" && w.size() == 1) return doc.commit_paste() ? "" : "there is no paste to commit";
    if (op == "cancel" && w.size() == 1) return doc.cancel_working_layer() ? "" : "there is no paste to cancel";
    if (op == "undo" && w.size() == 1) return doc.undo() ? "" : "nothing to undo";
    if (op == "redo" && w.size() == 1) return doc.redo() ? "" : "nothing to redo";
    if (op == "layer" && w.size() == 2) {
        if (w[1] == "add") {
            doc.push_undo(UNDO_ALL_LAYERS);
            // The 20 in the message is typed by hand and has to be changed together with
            // DOCUMENT_MAX_LAYERS.
            if (doc.data->count >= DOCUMENT_MAX_LAYERS) return "the document already holds 20 layers";
            return doc.data->add_layer(false) ? "" : "cannot add a layer";
        }
        long index;
        // With three layers, 0, 1 and 2 are accepted. Changing the current layer pushes no undo
        // step.
        if (!number(w[1], 0, doc.data->count - 1, &index)) return "no such layer";
        doc.data->current = LONG(index);
        return "";
    }
    if (op == "info" && w.size() == 1) {
        print_info(doc);
        return "";
    }
    return "unknown operation or wrong arguments";
}

int run_doc(int argc, char** argv) {
    if (std::string(argv[0]) != "run" || argc != 2) return moxtool_usage(doc_command);
    std::ifstream script(argv[1]);
    if (!script) return moxtool_fail((std::string("cannot read ") + argv[1]).c_str());
    // Declared before the document on purpose of lifetime: locals are destroyed in reverse order,
    // so the frame outlives the document attached to it.
    moxtool_doc::desktop desktop(frame_width, frame_height);
    if (!desktop.ready()) return moxtool_fail("cannot make the frame");
    // The document behaves as in the running program: changes mark it modified.
    g_document_shell.running = []() { return 1; };
    mox_file doc;
    if (!doc.init()) return moxtool_fail("out of memory");
    // Follows init and comes before fit_to_view, which fits the document into the frame attached
    // here.
    desktop.attach(doc);
    doc.view->fit_to_view();
    std::string line;
    int number_of_line = 0;
    int result = 0;
    while (std::getline(script, line)) {
        number_of_line++;
        const size_t hash = line.find('#');
        // The # is honoured anywhere in the line, so "open a#1.mox" is cut to "open a". Paths with
        // spaces don't work either, because the line is split into words at blanks.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // run_line reads w[0] without a check and relies on this test.
        if (w.empty()) continue;
        const std::string error = run_line(doc, w);
        if (!error.empty()) {
            // Blank and comment lines were counted too, so the number matches the line in the
            // script file.
            result = moxtool_fail(("line " + std::to_string(number_of_line) + " (" + w[0] + "): " + error).c_str());
            break;
        }
    }
    // The hook is global and would outlast this call. It is cleared before the document and the
    // frame are destroyed at the return.
    g_document_shell.running = nullptr;
    return result;
}

} // namespace

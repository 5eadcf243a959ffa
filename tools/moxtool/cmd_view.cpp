// moxtool view render: a document drawn through the view into a frame exactly as the desktop
// shows it (background where the document does not cover the area, its one-pixel frame, the
// nearest-pixel copy for the zoom and rotation given).
#include "document/mox_file.h"
#include "image/codecs/dib_png.h"
#include "tools/moxtool/doc_desktop.h"
#include "tools/moxtool/moxtool_args.h"
#include "tools/moxtool/moxtool_command.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Draws a document through its view into an off-screen frame and saves the frame as PNG. The
// arguments are checked first; then the desktop is set up, the document opened and attached to the
// desktop's window, the view's zoom, scroll and rotation set, and the render run. The picture is
// taken from the desktop's back buffer, not from the document.
int run_view(int argc, char** argv);

const moxtool_command view_command{
    "view",
    "  moxtool view render DOC AREA_WxH ZOOM SCROLLX SCROLLY DEGREES OUT.png\n"
    "                                           DOC (.mox or a picture) drawn through the view into a\n"
    "                                           frame of the area's size; ZOOM N >= 1 magnifies N times,\n"
    "                                           -N (N >= 2) shrinks N times; scroll in document pixels\n",
    run_view};

bool parse_area(const char* text, long* w, long* h) {
    const std::string s(text);
    const size_t x = s.find('x');
    if (x == std::string::npos) return false;
    return moxtool_parse_whole(s.substr(0, x).c_str(), 1, 16384, w) &&
           moxtool_parse_whole(s.substr(x + 1).c_str(), 1, 16384, h);
}

int run_view(int argc, char** argv) {
    const std::string verb = argv[0];
    if (verb != "render" || argc != 8) return moxtool_usage(view_command);
    long aw = 0, ah = 0, zoom = 0, sx = 0, sy = 0, degrees = 0;
    if (!parse_area(argv[2], &aw, &ah)) return moxtool_fail("the area is WxH, each 1..16384");
    // The range from VIEW_ZOOM_MIN to VIEW_ZOOM_MAX runs through 0 and -1, which are no zoom steps
    // here: 1 already stands for actual size.
    if (!moxtool_parse_whole(argv[3], VIEW_ZOOM_MIN, VIEW_ZOOM_MAX, &zoom) || zoom == 0 || zoom == -1)
        return moxtool_fail("the zoom is 1..64 (magnified) or -2..-256 (shrunk)");
    if (!moxtool_parse_whole(argv[4], -1000000, 1000000, &sx) || !moxtool_parse_whole(argv[5], -1000000, 1000000, &sy))
        return moxtool_fail("the scroll is a number of document pixels");
    if (!moxtool_parse_whole(argv[6], -100000, 100000, &degrees))
        return moxtool_fail("the rotation is a number of degrees");

    // Must come before the document, which draws through the callbacks and buffer installed here.
    // C++ destroys in reverse order, so the document is gone before they are removed.
    moxtool_doc::desktop desktop{LONG(aw), LONG(ah)};
    if (!desktop.ready()) return moxtool_fail("cannot make the frame");
    mox_file doc;
    if (!doc.init()) return moxtool_fail("out of memory");
    if (!doc.open(argv[1]))
        return moxtool_fail((std::string("cannot open ") + argv[1] + ": " + doc.last_error()).c_str());
    desktop.attach(doc);
    mox_file_canvas* view = doc.view;
    if (!view->usable()) return moxtool_fail("the document is too large for a view");
    view->zoom = LONG(zoom);
    view->scroll_x = LONG(sx);
    view->scroll_y = LONG(sy);
    // Brings the angle into 0..359, as % alone would keep a negative sign. 450 gives 90; -90 gives
    // 359 - 89 = 270; -360 gives 359 - 359 = 0.
    view->rotation_degrees = LONG(degrees >= 0 ? degrees % 360 : 359 - ((-degrees - 1) % 360));
    // Marks the layers as changed before the render, so that it composes the document afresh.
    doc.data->mark_dirty_layer(-1, false);
    doc.render(nullptr);
    if (!dib_save_png(argv[7], desktop.back_buffer(), nullptr))
        return moxtool_fail((std::string("cannot write ") + argv[7]).c_str());
    return 0;
}

} // namespace

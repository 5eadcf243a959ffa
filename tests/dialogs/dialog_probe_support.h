#pragma once
// What the dialog tests share: moxprobe runs on a 1280 x 800 screen, and the places of the
// dialogs on it.
#include "tests/support/test_paths.h"

#include <cstdlib>
#include <string>

namespace dialog_test {

constexpr int screen_w = 1280, screen_h = 800;

inline std::string bin(const char* name) { return build_dir() + "/bin/" + name; }
inline std::string stock(const std::string& name) { return build_dir() + "/share/mox/" + name; }
inline std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// A press and a release at one point, after the pointer moved there.
inline std::string click(int x, int y) {
    return "move " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\nwait 100\n";
}

// Runs a script with moxprobe on its own fresh user tree; its exit status, the output kept.
inline int probe(const temp_folder& t, const std::string& script, std::string* out, const std::string& arguments = "") {
    write_file(t.file("script.txt"), script);
    return run_command(private_world(t) + "'" + bin("moxprobe") + "' --screen " + std::to_string(screen_w) + "x" +
                           std::to_string(screen_h) + " '" + t.file("script.txt") + "' " + arguments,
                       out);
}

// The lines moxprobe printed for the dialogs it opened ("dialog ..."), in order.
inline std::string dialog_lines(const std::string& out) {
    std::string lines;
    size_t at_line = 0;
    while (at_line < out.size()) {
        size_t end = out.find('\n', at_line);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at_line, end - at_line);
        if (line.rfind("dialog ", 0) == 0) lines += line.substr(7) + "\n";
        at_line = end + 1;
    }
    return lines;
}

// The top-left corner of a dialog of that size centred on the screen.
inline int centred_x(int width) { return (screen_w - width) / 2; }
inline int centred_y(int height) { return (screen_h - height) / 2; }

// A document of two layers made by moxtool in the folder (two.mox): a blue picture, and a piece
// of another (yellow with a red circle) pasted onto a layer of its own; flat.png is the document
// flattened. True when both were made.
inline bool make_two_layer_document(const temp_folder& t, std::string* out) {
    if (run_command("convert -size 200x100 xc:'#F0C020' -fill '#C02020' -draw 'circle 50,50 50,20' -type TrueColor "
                    "PNG24:'" +
                        t.file("top.png") + "' && convert -size 300x200 xc:'#2050C0' -type TrueColor PNG24:'" +
                        t.file("bg.png") + "'",
                    out) != 0)
        return false;
    write_file(t.file("doc.txt"), "import " + t.file("top.png") + "\nselect rect 30 10 160 80\ncopy\nimport " +
                                      t.file("bg.png") + "\nlayer add\npaste\ncommit\nsave " + t.file("two.mox") + "\n");
    return run_command("'" + bin("moxtool") + "' doc run '" + t.file("doc.txt") + "' && '" + bin("moxtool") +
                           "' mox info '" + t.file("two.mox") + "' && '" + bin("moxtool") + "' mox render '" +
                           t.file("two.mox") + "' '" + t.file("flat.png") + "'",
                       out) == 0 &&
           out->find("layers 2") != std::string::npos;
}

// The PDF's first page rendered at 72 dots an inch (page.png) against the flattened document
// (flat.png) fitted to the printable area of an A4 landscape page, 842 x 595 points with margins
// of 18, and centred on the other axis: the RMSE where the picture belongs, and 8 points to its
// left of it. False when a tool failed.
inline bool page_against_document(const temp_folder& t, const std::string& pdf, double* placed, double* shifted) {
    std::string size;
    if (run_command("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + t.file("page") + "'") != 0 ||
        run_command("identify -format '%w %h' '" + t.file("flat.png") + "'", &size) != 0)
        return false;
    const double w = std::atof(size.c_str()), h = std::atof(size.substr(size.find(' ')).c_str());
    if (w <= 0 || h <= 0) return false;
    const double area_w = 841.89 - 36, area_h = 595.28 - 36;
    double fit_w = area_w, fit_h = area_h, x = 18, y = 18;
    if (area_w / area_h > w / h) {
        fit_w = area_h * w / h;
        x += (area_w - fit_w) / 2;
    } else {
        fit_h = area_w * h / w;
        y += (area_h - fit_h) / 2;
    }
    const std::string geometry = std::to_string(static_cast<int>(fit_w)) + "x" + std::to_string(static_cast<int>(fit_h));
    if (run_command("convert '" + t.file("flat.png") + "' -alpha off -resize " + geometry + "\\! '" +
                    t.file("fit.png") + "'") != 0)
        return false;
    auto rmse = [&](int left) {
        std::string r;
        run_command("compare -metric RMSE '" + t.file("page.png") + "[" + geometry + "+" + std::to_string(left) + "+" +
                        std::to_string(static_cast<int>(y + 0.5)) + "]' '" + t.file("fit.png") + "' null: 2>&1",
                    &r);
        const size_t open = r.find('(');
        return open == std::string::npos ? 1.0 : std::atof(r.c_str() + open + 1);
    };
    *placed = rmse(static_cast<int>(x + 0.5));
    *shifted = rmse(static_cast<int>(x + 0.5) - 8);
    return true;
}

// Pixels of two pictures (or of the same region of both, "[WxH+X+Y]") that differ by more
// than fuzz percent; -1 when the comparison could not run.
inline long differing(const std::string& a, const std::string& b, int fuzz = 0) {
    std::string out;
    run_command("compare -metric AE -fuzz " + std::to_string(fuzz) + "% '" + a + "' '" + b + "' null: 2>&1", &out);
    char* end = nullptr;
    const double v = std::strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : static_cast<long>(v);
}

} // namespace dialog_test

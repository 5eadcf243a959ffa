/*
 * Turns font requests into Pango descriptions with whole-pixel metrics, measures strings with them
 * and paints text or outlines into a DC. The text calls check the DC, get the font's record
 * through record_of, clean the string with valid_text and build a layout; drawing then goes
 * through render_coverage, which rasterises the visible part, and blend_coverage, which writes the
 * pixels. Outlines take a longer route: BeginPath, TextOutA to collect glyphs, EndPath, then
 * StrokePath or FillPath, which uses the path up. One Pango context and one list of family names
 * are made on first use and shared. The enumeration calls ask Pango for families and faces and
 * fontconfig for their type.
 */
#include "platform/gdi/win_font.h"

#include "platform/gdi/win_gdi_internal.h"
#include "platform/utf8_text.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <strings.h>

// Fonts by face name, text measurement and text drawing through Pango and Cairo. Glyphs are
// rendered as grey coverage and blended into the DC's pixels in the text colour.

using namespace platform_gdi;

// Glyph outlines collected on a DC, in DC coordinates. It owns the Cairo path, which
// free_path_record destroys along with it.
struct platform_path {
    cairo_path_t* path = nullptr;
};

namespace {

// What make_font works out once for a font, so that measuring and drawing need not load metrics
// again. It hangs on the font object's description pointer and is freed by release_record.
struct font_record {
    PangoFontDescription* description = nullptr;
    bool underline = false;
    bool strike_out = false;
    // Whole pixels. Ascent plus descent is the line height used by all the text calls here, and
    // for a positive lfHeight the sum is that height after clamping.
    int ascent = 0;
    int descent = 0;
    int average_width = 0;
    int max_width = 0;
};

PangoContext* g_context = nullptr;
std::vector<std::string> g_families; // installed family names

// Made on the first call and kept. Measuring and drawing share it, so the widths reported are
// those of the glyphs drawn.
PangoContext* context() {
    if (g_context) return g_context;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    g_context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Grey antialiasing gives one coverage value per pixel, which is what the A8 pictures below
    // can hold; subpixel rendering would need three.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(g_context, options);
    // Pango keeps its own copy of the options, so ours can go.
    cairo_font_options_destroy(options);
    return g_context;
}

// Names are copied and sorted once. A font installed after the list is filled is not noticed; an
// empty list is asked for again on the next call.
const std::vector<std::string>& families() {
    if (!g_families.empty()) return g_families;
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_context_get_font_map(context()), &list, &count);
    for (int i = 0; i < count; ++i) g_families.push_back(pango_font_family_get_name(list[i]));
    // The array is ours to free, but the families in it belong to the font map.
    g_free(list);
    std::sort(g_families.begin(), g_families.end());
    return g_families;
}

// Compares without regard to ASCII case and returns the system's own spelling, so "dejavu sans"
// gives "DejaVu Sans". Null or an unknown face gives an empty string, which callers read as not
// installed.
std::string installed_name(const char* face) {
    if (!face) return {};
    for (const std::string& f : families()) {
        if (strcasecmp(f.c_str(), face) == 0) return f;
    }
    return {};
}

// "Sans" is Pango's generic alias and is returned without a look in the list, so a request with no
// face name still gets a family.
std::string default_face() {
    std::string f = installed_name("DejaVu Sans");
    return f.empty() ? "Sans" : f;
}

// Text as valid UTF-8: invalid bytes become U+FFFD so Pango never refuses a string.
std::string valid_text(const char* text, int length) {
    if (!text) return {};
    size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    // A NUL inside the given length ends the text early: length 10 over "abc" and its terminator
    // gives 3 bytes. A negative length means the text is NUL-terminated.
    n = strnlen(text, n);
    if (utf8_is_valid(text, n)) return std::string(text, n);
    gchar* fixed = g_utf8_make_valid(text, static_cast<gssize>(n));
    std::string out = fixed;
    g_free(fixed);
    return out;
}

// Takes an untyped pointer to fit the font object's release callback. The description comes from
// Pango's allocator and needs Pango's own free call before the record goes.
void release_record(void* p) {
    auto* r = static_cast<font_record*>(p);
    if (r->description) pango_font_description_free(r->description);
    delete r;
}

void free_path_record(platform_path* p) {
    if (!p) return;
    if (p->path) cairo_path_destroy(p->path);
    delete p;
}

// Measures d at the size already set on it and returns pixels; Pango counts in units of
// 1/PANGO_SCALE. The widest advance falls back to twice the average width when the font cannot be
// loaded or reports none.
void metrics_at(PangoFontDescription* d, double* ascent, double* descent, double* average, double* max_advance) {
    PangoFont* font = pango_font_map_load_font(pango_context_get_font_map(context()), context(), d);
    PangoFontMetrics* m = pango_context_get_metrics(context(), d, nullptr);
    *ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    *descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    *average = pango_font_metrics_get_approximate_char_width(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    *max_advance = *average * 2;
    if (font) {
        // The scaled font is borrowed from the Pango font, so it must be read before that font is
        // released and is not destroyed here.
        if (cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font))) {
            cairo_font_extents_t e;
            cairo_scaled_font_extents(scaled, &e);
            if (e.max_x_advance > 0) *max_advance = e.max_x_advance;
        }
        g_object_unref(font);
    }
}

// Measures the face twice: first at a large reference size to learn its proportions, then at the
// final size for the metrics kept in the record. Returns null when a named face is not installed.
HFONT make_font(const LOGFONTA& lf) {
    // lfFaceName may fill all LF_FACESIZE bytes with no terminator; the extra zero byte ends the
    // copy in that case.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    std::string family = face[0] ? installed_name(face) : default_face();
    if (family.empty()) return nullptr; // not installed: no silent substitute

    auto* r = new font_record;
    r->description = pango_font_description_new();
    pango_font_description_set_family(r->description, family.c_str());
    // Zero or less means no preference and becomes 400; other values are held to 100 to 1000. The
    // logfont kept below still has the weight as asked.
    LONG weight = lf.lfWeight <= 0 ? 400 : std::clamp<LONG>(lf.lfWeight, 100, 1000);
    pango_font_description_set_weight(r->description, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(r->description, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    r->underline = lf.lfUnderline != 0;
    r->strike_out = lf.lfStrikeOut != 0;

    // Cell height (positive) or character height (negative), as GDI reads lfHeight.
    constexpr double reference = 1000;
    // At 1000 pixels the rounding of hinted metrics is tiny beside the values, so the ratio of
    // cell to character height comes out finely.
    pango_font_description_set_absolute_size(r->description, reference * PANGO_SCALE);
    double a0, d0, w0, m0;
    metrics_at(r->description, &a0, &d0, &w0, &m0);
    LONG h = lf.lfHeight == 0 ? -13 : lf.lfHeight;
    // The bound keeps sizes workable and also makes the negation below safe from overflow for the
    // lowest LONG.
    h = std::clamp<LONG>(h, -4096, 4096);
    double size;
    if (h > 0) {
        // Cell height per pixel of character height. With a0 = 930 and d0 = 240 it is 1.17, so a
        // height of 23 gives a size of about 19.66.
        double cell = (a0 + d0) / reference;
        size = cell > 0 ? h / cell : h;
    } else {
        size = -h;
    }
    // A cell of 1 pixel at the ratio 1.17 would give a size of 0.85, which is raised to 1.
    size = std::max(size, 1.0);
    pango_font_description_set_absolute_size(r->description, size * PANGO_SCALE);
    double a, d, w, m;
    metrics_at(r->description, &a, &d, &w, &m);
    if (h > 0) {
        // The cell keeps its height; its descent is rounded up, so that what reaches down to the
        // font's descent (an underscore) stays inside the cell rather than below it.
        r->descent = std::clamp(static_cast<int>(std::ceil(d0 * size / reference - 0.01)), 0, static_cast<int>(h));
        // Continuing with height 23 and d0 = 240: the descent is 4.72, rounded up to 5, which
        // leaves an ascent of 18. As the descent is clamped to the height, the ascent cannot turn
        // negative.
        r->ascent = static_cast<int>(h) - r->descent;
    } else {
        // Rounded up so that glyphs are not cut; the 0.01 keeps a stray fraction from costing a
        // pixel, so 15.004 gives 15 while 15.2 gives 16.
        r->ascent = static_cast<int>(std::ceil(a - 0.01));
        r->descent = static_cast<int>(std::ceil(d - 0.01));
    }
    r->average_width = std::max(1, static_cast<int>(std::lround(w)));
    r->max_width = std::max(1, static_cast<int>(std::ceil(m - 0.01)));

    auto* font = new platform_font;
    // The request is kept as given, without the clamped height or weight or the resolved family,
    // for GetFontObject to hand back.
    font->logfont = lf;
    font->description = r;
    font->release = &release_record;
    track_object(font);
    return font;
}

// Font for a DC that has no usable one: the default face at 12 pixels character height. It is made
// once and shared; if making it fails, the next call tries again.
HFONT stock_default_font() {
    static HFONT font = nullptr;
    if (!font) {
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        font = make_font(lf);
    }
    return font;
}

// Points the hooks at this code's path destructor and default font. Setting them again changes
// nothing, so the entry points that may come first call it freely.
void install_hooks() {
    free_path = &free_path_record;
    default_font = &stock_default_font;
}

// A DC with no font, or with one that is_object rejects, gets the stock font. The result is null
// only when that font could not be made either, and callers must check for it.
font_record* record_of(HDC dc) {
    install_hooks();
    HFONT f = dc->font && is_object(dc->font) ? dc->font : stock_default_font();
    return f ? static_cast<font_record*>(f->description) : nullptr;
}

// The caller owns the layout and must g_object_unref it. Text has to be valid UTF-8, which
// valid_text ensures. New attributes span the whole text by default, so no ranges are set.
PangoLayout* make_layout(font_record* r, const std::string& text) {
    PangoLayout* layout = pango_layout_new(context());
    pango_layout_set_font_description(layout, r->description);
    PangoAttrList* attrs = pango_attr_list_new();
    if (r->underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (r->strike_out) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list; this drops ours.
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

// Blends colour into the DC through an 8-bit coverage picture whose top-left pixel is at
// (left, top) in DC coordinates.
void blend_coverage(HDC dc, cairo_surface_t* coverage, int left, int top, COLORREF colour) {
    gdi_surface s;
    RECT clip;
    POINT o;
    if (!surface_of(dc, &s, &clip, &o)) return;
    // Cairo may hold back drawing, so pending work must be finished before the bytes are read
    // directly.
    cairo_surface_flush(coverage);
    int w = cairo_image_surface_get_width(coverage), h = cairo_image_surface_get_height(coverage);
    int stride = cairo_image_surface_get_stride(coverage);
    const unsigned char* data = cairo_image_surface_get_data(coverage);
    RECT area{left, top, left + w, top + h}, r;
    // The clip is in DC coordinates like the area; the origin o is added only when a pixel is read
    // or written.
    if (!IntersectRect(&r, &area, &clip)) return;
    uint32_t c = rgb_of(colour);
    int cr = (c >> 16) & 0xFF, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
    for (int y = r.top; y < r.bottom; ++y) {
        // Rows are stride bytes apart, which can be more than the width, and are counted from the
        // picture's top rather than the DC's.
        const unsigned char* row = data + static_cast<ptrdiff_t>(y - top) * stride;
        for (int x = r.left; x < r.right; ++x) {
            int a = row[x - left];
            if (a == 0) continue;
            if (a == 255) {
                s.set(x + o.x, y + o.y, c);
                continue;
            }
            uint32_t v = s.get(x + o.x, y + o.y);
            int vr = (v >> 16) & 0xFF, vg = (v >> 8) & 0xFF, vb = v & 0xFF;
            // Integer division cuts towards zero, so 127 is added with the sign of the difference
            // to round to nearest. From 200 towards 50 at coverage 100: (-15000 - 127) / 255 =
            // -59, giving 141.
            vr += ((cr - vr) * a + (cr > vr ? 127 : -127)) / 255;
            vg += ((cg - vg) * a + (cg > vg ? 127 : -127)) / 255;
            vb += ((cb - vb) * a + (cb > vb ? 127 : -127)) / 255;
            s.set(x + o.x, y + o.y,
                  (static_cast<uint32_t>(vr) << 16) | (static_cast<uint32_t>(vg) << 8) | static_cast<uint32_t>(vb));
        }
    }
    mark_dirty(dc, r);
}

// Coverage of a layout drawn (or a path stroked) inside a box of DC coordinates, clipped to the
// DC; the painter draws in DC coordinates.
template <typename Painter> void render_coverage(HDC dc, RECT box, COLORREF colour, Painter&& paint) {
    gdi_surface s;
    RECT clip;
    POINT o;
    if (!surface_of(dc, &s, &clip, &o)) return;
    RECT r;
    // The picture covers just the visible part of the box, so a long string in a small clip costs
    // little memory, and nothing is rendered when no part shows.
    if (!IntersectRect(&r, &box, &clip)) return;
    int w = r.right - r.left, h = r.bottom - r.top;
    cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(coverage) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(coverage);
        return;
    }
    cairo_t* cr = cairo_create(coverage);
    // Lets the painter use DC coordinates: with r.left = 40, a point at x = 45 falls in column 5
    // of the picture.
    cairo_translate(cr, -r.left, -r.top);
    // An A8 surface keeps alpha alone, so the white is irrelevant; full alpha makes a wholly
    // covered pixel 255. The real colour is applied in the blend.
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    paint(cr);
    cairo_destroy(cr);
    blend_coverage(dc, coverage, r.left, r.top, colour);
    cairo_surface_destroy(coverage);
}

// The brush lives on the stack for this one call, so there is no handle to track or delete.
void fill_rect_colour(HDC dc, const RECT& rect, COLORREF colour) {
    platform_brush b;
    b.colour = colour;
    FillRect(dc, &rect, &b);
}

// Draws a layout with its logical top-left at (x, y).
void draw_layout(HDC dc, PangoLayout* layout, int x, int y) {
    // Ink can reach outside the logical box, as a slanted letter's overhang does, so the drawing
    // box takes in both and adds a pixel on each side for soft edges.
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    RECT box{x + std::min(ink.x, logical.x) - 1, y + std::min(ink.y, logical.y) - 1,
             x + std::max(ink.x + ink.width, logical.x + logical.width) + 1,
             y + std::max(ink.y + ink.height, logical.y + logical.height) + 1};
    render_coverage(dc, box, dc->text_colour, [&](cairo_t* cr) {
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    });
}

// Top of the layout so that its first baseline sits at the font's ascent below y.
int layout_top(PangoLayout* layout, font_record* r, int y) {
    // Pango's own ascent may differ from the record's. With y = 10, ascent 18 and a layout
    // baseline of 19, the top is 9 and the baseline lands on 28, where the font's cell expects it.
    int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
    return y + r->ascent - baseline;
}

} // namespace

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    install_hooks();
    if (!font) return nullptr;
    return make_font(*font);
}

// Packs the arguments into a LOGFONTA. Height, weight, the three style flags and the face shape
// the font; width, angles, precision, quality and pitch are merely stored with it.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Compared with zero before narrowing, since a value such as 256 would become 0 in a byte.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strike_out != 0);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    utf8_copy_bounded(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

// With no buffer it returns the size needed; with one too small it copies nothing and returns 0.
int GetFontObject(HFONT font, int size, void* out) {
    if (!is_object(font)) return 0;
    if (!out) return static_cast<int>(sizeof(LOGFONTA));
    if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
    std::memcpy(out, &font->logfont, sizeof(LOGFONTA));
    return static_cast<int>(sizeof(LOGFONTA));
}

// Width is the advance of the text, so trailing spaces count. Height comes from the font record,
// so empty text still reports a full line with width 0. A negative length is refused here, while
// DrawTextA accepts it.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size) {
    if (!is_dc(dc) || !size || length < 0) return FALSE;
    font_record* r = record_of(dc);
    if (!r) return FALSE;
    std::string t = valid_text(text, length);
    int width = 0;
    if (!t.empty()) {
        PangoLayout* layout = make_layout(r, t);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        width = logical.width;
        g_object_unref(layout);
    }
    size->cx = width;
    size->cy = r->ascent + r->descent;
    return TRUE;
}

BOOL GetTextExtentPointA(HDC dc, const char* text, int length, SIZE* size) {
    return GetTextExtentPoint32A(dc, text, length, size);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
    if (!is_dc(dc) || !tm) return FALSE;
    font_record* r = record_of(dc);
    if (!r) return FALSE;
    // The same choice as in record_of, repeated because the record has no logfont. The two must
    // agree, or the style fields would describe another font than the metrics.
    HFONT f = dc->font && is_object(dc->font) ? dc->font : stock_default_font();
    std::memset(tm, 0, sizeof *tm);
    tm->tmHeight = r->ascent + r->descent;
    tm->tmAscent = r->ascent;
    tm->tmDescent = r->descent;
    // The size was set as absolute, so this is in pixels. A cell of 23 with a size of 19.66 gives
    // 23 - 20 = 3 of internal leading.
    double em = pango_font_description_get_size(r->description) / double(PANGO_SCALE);
    tm->tmInternalLeading = std::max(0, tm->tmHeight - static_cast<int>(std::lround(em)));
    tm->tmAveCharWidth = r->average_width;
    tm->tmMaxCharWidth = r->max_width;
    tm->tmWeight = f->logfont.lfWeight <= 0 ? 400 : f->logfont.lfWeight;
    tm->tmItalic = f->logfont.lfItalic;
    tm->tmUnderlined = f->logfont.lfUnderline;
    tm->tmStruckOut = f->logfont.lfStrikeOut;
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmPitchAndFamily = 0x06; // variable pitch, TrueType
    tm->tmCharSet = f->logfont.lfCharSet;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    return TRUE;
}

// Reports the family actually in use, in the system's spelling, even if the request left the face
// empty. With no buffer it returns the length needed, terminator included.
int GetTextFaceA(HDC dc, int size, char* face) {
    if (!is_dc(dc)) return 0;
    font_record* r = record_of(dc);
    if (!r) return 0;
    const char* family = pango_font_description_get_family(r->description);
    if (!face) return static_cast<int>(std::strlen(family)) + 1;
    if (size <= 0) return 0;
    return static_cast<int>(utf8_copy_bounded(face, family, static_cast<size_t>(size)));
}

// (x, y) is the top left of the character cell. While a path is open the glyph outlines are added
// to it and no pixel changes; otherwise the text is painted at once.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
    if (!is_dc(dc) || length < 0) return FALSE;
    font_record* r = record_of(dc);
    if (!r) return FALSE;
    std::string t = valid_text(text, length);
    if (t.empty()) return TRUE;
    PangoLayout* layout = make_layout(r, t);
    int top = layout_top(layout, r, y);
    if (dc->path_open) {
        // A Cairo context needs a surface to exist, but a path is not bounded by it, so one pixel
        // is enough.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        // Earlier outlines go in first, so several calls build up one path. The combined copy is
        // taken before the old path is destroyed.
        if (dc->path && dc->path->path) cairo_append_path(cr, dc->path->path);
        cairo_move_to(cr, x, top);
        pango_cairo_layout_path(cr, layout);
        cairo_path_t* path = cairo_copy_path(cr);
        if (!dc->path) dc->path = new platform_path;
        if (dc->path->path) cairo_path_destroy(dc->path->path);
        dc->path->path = path;
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
    } else {
        // The background covers the full cell and must be painted before the glyphs, or it would
        // hide them.
        if (dc->back_mode == OPAQUE) {
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            fill_rect_colour(dc, RECT{x, y, x + logical.width, y + r->ascent + r->descent}, dc->back_colour);
        }
        draw_layout(dc, layout, x, top);
    }
    g_object_unref(layout);
    return TRUE;
}

// Strips mnemonics, lays the text out, then either reports its size or places, clips and draws it.
// Returns the text height in pixels, or 0 for a bad argument, no font or empty text. Where
// DT_CENTER and DT_RIGHT are both set, right wins because it is tested last.
int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    if (!is_dc(dc) || !rect) return 0;
    font_record* r = record_of(dc);
    if (!r) return 0;
    std::string raw = valid_text(text, length);
    std::string t;
    if (format & DT_NOPREFIX) {
        t = raw;
    } else {
        // '&' marks a mnemonic and is not shown; "&&" shows one.
        for (size_t i = 0; i < raw.size(); ++i) {
            // "&Save && Exit" becomes "Save & Exit", and a lone '&' at the end is dropped. Going
            // byte by byte is sound because '&' cannot occur inside a multi-byte UTF-8 character.
            if (raw[i] == '&') {
                if (i + 1 < raw.size() && raw[i + 1] == '&') {
                    t += '&';
                    ++i;
                }
                continue;
            }
            t += raw[i];
        }
    }
    if (format & DT_SINGLELINE) {
        // Pango would start a new line at these characters. Each is replaced by itself, so "\r\n"
        // leaves two spaces.
        for (char& c : t) {
            if (c == '\r' || c == '\n') c = ' ';
        }
    }
    int line_height = r->ascent + r->descent;
    if (t.empty()) {
        if (format & DT_CALCRECT) rect->right = rect->left, rect->bottom = rect->top;
        return 0;
    }
    PangoLayout* layout = make_layout(r, t);
    int box_width = rect->right - rect->left;
    if ((format & DT_WORDBREAK) && box_width > 0) {
        // With a width set, Pango aligns each line within the box itself, so x stays at the left
        // edge further down. The wrap mode breaks inside a word when the word alone is too wide.
        pango_layout_set_width(layout, box_width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (format & DT_CENTER) pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        if (format & DT_RIGHT) pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    }
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    int lines = pango_layout_get_line_count(layout);
    // Pango's line height can differ from the font's cell; the larger total is used so that
    // neither is cut short.
    int height = std::max(logical.height, lines * line_height);
    int width = (format & DT_WORDBREAK) && box_width > 0 ? logical.width : logical.width;
    // Measuring only: the left and top edges stay, the right and bottom move to fit the text, and
    // nothing is drawn.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        g_object_unref(layout);
        return height;
    }
    int x = rect->left;
    if (!(format & DT_WORDBREAK) || box_width <= 0) {
        // A box of 100 and text of 61 give an offset of 19. Text wider than the box gives a
        // negative offset and overhangs on both sides.
        if (format & DT_CENTER) x = rect->left + (box_width - logical.width) / 2;
        if (format & DT_RIGHT) x = rect->right - logical.width;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies to single-line text alone and goes by the font's cell height.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - line_height) / 2;
        if (format & DT_BOTTOM) y = rect->bottom - line_height;
    }
    bool clip = !(format & DT_NOCLIP);
    // The clip is narrowed on the DC itself because the drawing helpers read it from there. No
    // return lies between here and the restore, so the caller's clip comes back unchanged.
    RECT old_clip = dc->clip;
    bool old_clipped = dc->clipped;
    if (clip) {
        if (dc->window || dc->clipped) {
            IntersectRect(&dc->clip, &dc->clip, rect);
        } else if (dc->bitmap) {
            // An unclipped bitmap DC starts from the whole bitmap: 100 wide with a rectangle from
            // 80 to 140 leaves 80 to 100.
            RECT all{0, 0, dc->bitmap->width, dc->bitmap->height};
            IntersectRect(&dc->clip, &all, rect);
        }
        dc->clipped = true;
    }
    if (dc->back_mode == OPAQUE) {
        fill_rect_colour(dc, RECT{x, y, x + std::max(width, box_width), y + height}, dc->back_colour);
    }
    draw_layout(dc, layout, x, layout_top(layout, r, y));
    dc->clip = old_clip;
    dc->clipped = old_clipped;
    g_object_unref(layout);
    return height;
}

// Drops any path left from before. The new one is created by the first TextOutA that adds an
// outline, so a bracket with no text leaves none and StrokePath then fails.
BOOL BeginPath(HDC dc) {
    if (!is_dc(dc)) return FALSE;
    install_hooks();
    free_path_record(dc->path);
    dc->path = nullptr;
    dc->path_open = true;
    return TRUE;
}

// Closes collection but keeps the path on the DC for StrokePath or FillPath.
BOOL EndPath(HDC dc) {
    if (!is_dc(dc) || !dc->path_open) return FALSE;
    dc->path_open = false;
    return TRUE;
}

// Works whether the path is still open or already ended.
BOOL AbortPath(HDC dc) {
    if (!is_dc(dc)) return FALSE;
    free_path_record(dc->path);
    dc->path = nullptr;
    dc->path_open = false;
    return TRUE;
}

namespace {

// Paints the DC's ended path and then discards it, so a second call returns FALSE. A missing or
// hollow pen or brush paints nothing, yet the path is still used up and the call succeeds.
BOOL finish_path(HDC dc, bool stroke) {
    if (!is_dc(dc) || dc->path_open) return FALSE;
    if (!dc->path || !dc->path->path) return FALSE;
    cairo_path_t* path = dc->path->path;
    double width = stroke ? std::max(dc->pen ? dc->pen->width : 1, 1) : 0;
    COLORREF colour = stroke ? (dc->pen ? dc->pen->colour : 0) : (dc->brush ? dc->brush->colour : 0);
    bool hollow = stroke ? (!dc->pen || dc->pen->hollow) : (!dc->brush || dc->brush->hollow);
    if (!hollow) {
        // Extents of the path, widened by the pen.
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* probe = cairo_create(scratch);
        cairo_append_path(probe, path);
        double x1, y1, x2, y2;
        cairo_path_extents(probe, &x1, &y1, &x2, &y2);
        cairo_destroy(probe);
        cairo_surface_destroy(scratch);
        // Path extents ignore the line width, so the box is grown to hold it. A width of 3 gives
        // 5, and x from 10.4 to 20.2 becomes 5 to 26.
        int grow = static_cast<int>(std::ceil(width)) + 2;
        RECT box{static_cast<LONG>(std::floor(x1)) - grow, static_cast<LONG>(std::floor(y1)) - grow,
                 static_cast<LONG>(std::ceil(x2)) + grow, static_cast<LONG>(std::ceil(y2)) + grow};
        render_coverage(dc, box, colour, [&](cairo_t* cr) {
            cairo_append_path(cr, path);
            if (stroke) {
                cairo_set_line_width(cr, width);
                // Round joins stay within half a line width of the path, so the grown box holds
                // them; sharp mitred corners could stick out further.
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_stroke(cr);
            } else {
                // An area enclosed twice stays empty, whichever way its outlines run.
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_fill(cr);
            }
        });
    }
    // Must follow the painting, as the painter above reads the path through a plain pointer.
    free_path_record(dc->path);
    dc->path = nullptr;
    return TRUE;
}

} // namespace

BOOL StrokePath(HDC dc) { return finish_path(dc, true); }
BOOL FillPath(HDC dc) { return finish_path(dc, false); }

namespace {

// What fontconfig says of a family's fonts. Its type: TRUETYPE_FONTTYPE when it has an outline
// font of that name, RASTER_FONTTYPE when it has only bitmap fonts, and DEVICE_FONTTYPE for a
// name it holds no font of (Pango's generic families "Sans", "Serif", "Monospace", "System-ui"),
// which stand for whatever the system substitutes. Symbol: a face of the family has a symbol
// character map, as Windows reports SYMBOL_CHARSET for one: fontconfig says it uses the symbol
// encoding, or finds no language its characters can write (a Type 1 font of its own encoding, an
// icon font whose characters all lie in the private use area).
struct fontconfig_family_facts {
    DWORD type = TRUETYPE_FONTTYPE;
    bool symbol = false;
};

// Finding the first language is enough to answer no. A font with no language data at all also
// gives false, so only a set that is present and empty counts. The set belongs to the pattern and
// is not freed here.
bool fontconfig_writes_no_language(FcPattern* font) {
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch || !languages) return false;
    FcStrSet* names = FcLangSetGetLangs(languages);
    if (!names) return false;
    FcStrList* list = FcStrListCreate(names);
    const bool none = !list || !FcStrListNext(list);
    if (list) FcStrListDone(list);
    FcStrSetDestroy(names);
    return none;
}

fontconfig_family_facts fontconfig_family(const char* name) {
    fontconfig_family_facts facts;
    FcPattern* pattern = FcPatternCreate();
    // The fonts listed carry just the properties named here, so one that is read below must be in
    // this set.
    FcObjectSet* objects = FcObjectSetBuild(FC_OUTLINE, FC_SYMBOL, FC_LANG, nullptr);
    if (!pattern || !objects) {
        if (pattern) FcPatternDestroy(pattern);
        if (objects) FcObjectSetDestroy(objects);
        return facts;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    // From here the answer depends on the fonts found: with no match it stays DEVICE_FONTTYPE. The
    // initial TRUETYPE_FONTTYPE is returned only when the query could not be set up.
    facts.type = DEVICE_FONTTYPE;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcBool outline = FcFalse, symbol = FcFalse;
            // One outline font settles the type whatever the order: bitmap then outline moves from
            // raster to TrueType, and outline then bitmap stays TrueType.
            if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline)
                facts.type = TRUETYPE_FONTTYPE;
            else if (facts.type != TRUETYPE_FONTTYPE)
                facts.type = RASTER_FONTTYPE;
            if ((FcPatternGetBool(font, FC_SYMBOL, 0, &symbol) == FcResultMatch && symbol) ||
                fontconfig_writes_no_language(font))
                facts.symbol = true;
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return facts;
}

} // namespace

// Without a family it reports each family once; with one it reports the faces of that family. The
// callback stops the listing by returning 0. The result is its last return value, or 1 if it was
// never called.
int EnumFontFamiliesA(HDC, const char* family, FONTENUMPROCA procedure, LPARAM data) {
    if (!procedure) return 0;
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_context_get_font_map(context()), &list, &count);
    std::vector<PangoFontFamily*> sorted(list, list + count);
    std::sort(sorted.begin(), sorted.end(), [](PangoFontFamily* a, PangoFontFamily* b) {
        return std::strcmp(pango_font_family_get_name(a), pango_font_family_get_name(b)) < 0;
    });
    int result = 1;
    // Builds one callback's data and returns whether to go on. A null face asks for the family as
    // a whole, and its first face then stands in when the type is determined.
    auto report = [&](PangoFontFamily* fam, PangoFontFace* face) -> bool {
        const char* name = pango_font_family_get_name(fam);
        // A face name that does not fit a LOGFONTA could not be asked for again.
        if (std::strlen(name) >= LF_FACESIZE) return true;
        LOGFONTA lf{};
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = ANSI_CHARSET;
        utf8_copy_bounded(lf.lfFaceName, name, LF_FACESIZE);
        DWORD type = 0;
        const fontconfig_family_facts facts = fontconfig_family(name);
        if (facts.symbol) lf.lfCharSet = SYMBOL_CHARSET;
        PangoFontFace* probe = face;
        if (!probe) {
            PangoFontFace** faces = nullptr;
            int n = 0;
            pango_font_family_list_faces(fam, &faces, &n);
            probe = n > 0 ? faces[0] : nullptr;
            if (probe) {
                int* sizes = nullptr;
                int nsizes = 0;
                // Pango gives a size list only for bitmap faces and null for scalable ones, so a
                // non-null list marks a raster font.
                pango_font_face_list_sizes(probe, &sizes, &nsizes);
                type = sizes ? RASTER_FONTTYPE : facts.type;
                g_free(sizes);
            }
            g_free(faces);
        } else {
            PangoFontDescription* d = pango_font_face_describe(face);
            lf.lfWeight = pango_font_description_get_weight(d);
            // Oblique faces count as italic too.
            lf.lfItalic = pango_font_description_get_style(d) != PANGO_STYLE_NORMAL;
            pango_font_description_free(d);
            int* sizes = nullptr;
            int nsizes = 0;
            pango_font_face_list_sizes(face, &sizes, &nsizes);
            type = sizes ? RASTER_FONTTYPE : TRUETYPE_FONTTYPE;
            g_free(sizes);
        }
        TEXTMETRICA tm{};
        // Nominal height matching lfHeight above; apart from weight and italic the other fields
        // stay zero, as no font is loaded for measuring.
        tm.tmHeight = 16;
        tm.tmWeight = lf.lfWeight;
        tm.tmItalic = lf.lfItalic;
        result = procedure(&lf, &tm, type, data);
        return result != 0;
    };
    for (PangoFontFamily* fam : sorted) {
        const char* name = pango_font_family_get_name(fam);
        if (family) {
            if (strcasecmp(name, family) != 0) continue;
            PangoFontFace** faces = nullptr;
            int n = 0;
            pango_font_family_list_faces(fam, &faces, &n);
            for (int i = 0; i < n; ++i) {
                if (!report(fam, faces[i])) break;
            }
            g_free(faces);
            // Names are matched without regard to case, and the first match in sorted order ends
            // the search.
            break;
        }
        if (!report(fam, nullptr)) break;
    }
    g_free(list);
    return result;
}

// The buffer is optional, so a null or zero-sized one makes this a plain test. When the face is
// not installed the buffer is left untouched.
bool platform_font_installed(const char* face, char* installed, size_t size) {
    std::string name = installed_name(face);
    if (name.empty()) return false;
    if (installed && size) utf8_copy_bounded(installed, name.c_str(), size);
    return true;
}

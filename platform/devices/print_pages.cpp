// Drawing a printed page's pictures with cairo, for every backend that prints.
#include "platform/backends/backend.h"

#include <cstring>

#include <cairo.h>

// A picture with no size, or one whose surface can't be made, is skipped, and the rest of the page
// is still drawn.
void platform_print_draw_page(_cairo* cr, int dpi, const platform_print_page& page) {
    if (!cr || dpi <= 0) return;
    for (const platform_print_picture& p : page) {
        if (p.columns <= 0 || p.rows <= 0 || p.width <= 0 || p.height <= 0) continue;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.columns, p.rows);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            continue;
        }
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        // Cairo may pad its rows, so rows are copied singly; p.pixels must hold columns * rows
        // values without padding.
        for (int y = 0; y < p.rows; ++y)
            std::memcpy(data + static_cast<size_t>(y) * stride, p.pixels.data() + static_cast<size_t>(y) * p.columns,
                        sizeof(uint32_t) * static_cast<size_t>(p.columns));
        cairo_surface_mark_dirty(image);
        cairo_save(cr);
        // Picture places are in dots at dpi, cairo's in points: at 300 dpi, x = 600 becomes 600 *
        // 0.24 = 144.
        const double scale = 72.0 / dpi;
        cairo_translate(cr, p.x * scale, p.y * scale);
        // One unit is now one image pixel, so the rectangle of columns by rows fills width by
        // height dots.
        cairo_scale(cr, p.width * scale / p.columns, p.height * scale / p.rows);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_rectangle(cr, 0, 0, p.columns, p.rows);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
    }
}

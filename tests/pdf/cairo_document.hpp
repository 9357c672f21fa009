// PDF files from an independent producer: Cairo's PDF surface (compressed streams, subset
// fonts named like /f-0-0 with ToUnicode maps).
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <vector>

namespace kstv::test {

// Writes `pages` (each a list of lines) to `path` in DejaVu Sans, 12 points.
inline bool write_cairo_pdf(const std::string& path, const std::vector<std::vector<std::string>>& pages,
                            const char* family = "DejaVu Sans") {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    for (const auto& lines : pages) {
        double y = 60;
        for (const std::string& line : lines) {
            cairo_move_to(cr, 50, y);
            cairo_show_text(cr, line.c_str());
            y += 16;
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace kstv::test

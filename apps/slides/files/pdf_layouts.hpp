// The PDF drawing of the print layouts (pdf_export.cpp), apart from the window's dialogs.
#pragma once

#include <cstdint>
#include <vector>

#include "kstv_pdf.h"
#include "presentation.hpp"

namespace kestova::slides {

// 0.75 for 4:3 (kind 1), 0.625 for 16:10 (kind 2), else 0.5625 (16:9).
double aspect_of_kind(int32_t slide_size_kind);

// Full-page slides, 720 x 720·aspect points; empty for a deck without slides.
std::vector<uint8_t> render_slides_pdf(const Presentation& deck, double aspect);
// US Letter handouts (1, 2, 3 with note lines, anything else 6 a page) or notes pages.
std::vector<uint8_t> render_handout_pdf(const Presentation& deck, double aspect, int32_t per_page, bool notes_pages);
// One slide in a box on the open page: frame, shapes and text, no pictures.
void draw_slide_thumbnail_pdf(kstv_pdf* pdf, const Slide& slide, double x, double y, double width, double height);
// Layout 0 to 5 of the print-layout list.
std::vector<uint8_t> render_print_layout(const Presentation& deck, int32_t slide_size_kind, int32_t layout);

}  // namespace kestova::slides

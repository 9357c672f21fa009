// The print layouts' pages (pdf_export.cpp), apart from the window's dialogs: recorded pages drawn
// into a PDF writer, and where a picture's pixels came from.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kstv_pdf.h"
#include "paper/page_recording.hpp"
#include "presentation.hpp"

namespace kestova::slides {

// 0.75 for 4:3 (kind 1), 0.625 for 16:10 (kind 2), else 0.5625 (16:9).
double aspect_of_kind(int32_t slide_size_kind);

// The layouts of the print-layout list, in its order.
enum PrintLayout : int32_t { kFullSlides = 0, kHandout1, kHandout2, kHandout3, kHandout6, kNotesPages, kLayoutCount };

// The pictures of the deck whose pixels came from a JPEG file the writer takes as it is: the
// painter's block of such pixels is placed as the file, clipped to the block (its crop).
paper::PictureSource deck_picture_source(const Presentation& deck);

// Pages into a writer or into PDF bytes, as every paper output does.
using paper::draw_pages;
using paper::pages_pdf;

}  // namespace kestova::slides

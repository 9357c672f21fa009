// The exported writer functions: argument checks, then PdfWriter. No exception leaves here.
#include <cmath>
#include <cstring>
#include <new>

#include "helvetica_widths.hpp"
#include "kstv_pdf.h"
#include "pdf_writer.hpp"
#include "winansi.hpp"

using kstv::pdf::PdfWriter;

struct kstv_pdf {
    PdfWriter writer;
};

namespace {

std::string_view view_or_empty(const char* text) { return text != nullptr ? text : ""; }

// Runs a writer call; a call that runs out of memory leaves the writer as the call found it
// or without the call's drawing.
template <typename F>
void guarded(kstv_pdf* pdf, F&& call) {
    if (pdf == nullptr) return;
    try {
        call(pdf->writer);
    } catch (...) {
    }
}

}  // namespace

KSTV_API kstv_pdf* kstv_pdf_create(double width, double height) {
    if (!(width > 0) || !(height > 0)) return nullptr;
    return new (std::nothrow) kstv_pdf{PdfWriter(width, height)};
}

KSTV_API void kstv_pdf_destroy(kstv_pdf* pdf) { delete pdf; }

KSTV_API void kstv_pdf_begin_page(kstv_pdf* pdf) {
    guarded(pdf, [](PdfWriter& w) { w.begin_page(); });
}

KSTV_API void kstv_pdf_end_page(kstv_pdf* pdf) {
    guarded(pdf, [](PdfWriter& w) { w.end_page(); });
}

KSTV_API void kstv_pdf_set_info(kstv_pdf* pdf, const char* title, const char* producer) {
    guarded(pdf, [&](PdfWriter& w) { w.set_info(view_or_empty(title), view_or_empty(producer)); });
}

KSTV_API int kstv_pdf_finish(kstv_pdf* pdf, void* destination, size_t* length) {
    if (pdf == nullptr || length == nullptr) return 0;
    const std::string* output = nullptr;
    try {
        output = &pdf->writer.finish();
    } catch (...) {
        *length = 0;
        return 1;
    }
    std::size_t n = output->size();
    if (destination != nullptr) {
        n = std::min(n, *length);
        if (n > 0) std::memcpy(destination, output->data(), n);
    }
    *length = n;
    return 1;
}

KSTV_API void kstv_pdf_text(kstv_pdf* pdf, double x, double y, double size, int flags,
                            uint32_t rgb, const char* text) {
    if (text == nullptr) return;
    guarded(pdf, [&](PdfWriter& w) { w.text(x, y, size, flags, rgb, text); });
}

KSTV_API double kstv_pdf_text_width(double size, int flags, const char* text) {
    if (text == nullptr || !(size > 0)) return 0;
    try {
        return kstv::pdf::winansi_text_width(kstv::pdf::to_winansi(text), size, (flags & 1) != 0);
    } catch (...) {
        return 0;
    }
}

KSTV_API void kstv_pdf_line(kstv_pdf* pdf, double x1, double y1, double x2, double y2,
                            double width, uint32_t rgb) {
    guarded(pdf, [&](PdfWriter& w) { w.line(x1, y1, x2, y2, width, rgb); });
}

KSTV_API void kstv_pdf_rect(kstv_pdf* pdf, double x, double y, double width, double height,
                            int fill, uint32_t fill_rgb, int stroke, uint32_t stroke_rgb,
                            double stroke_width) {
    guarded(pdf, [&](PdfWriter& w) {
        w.rect(x, y, width, height, fill != 0, fill_rgb, stroke != 0, stroke_rgb, stroke_width);
    });
}

KSTV_API void kstv_pdf_polygon_fill(kstv_pdf* pdf, const double* xs, const double* ys, int count,
                                    uint32_t rgb) {
    guarded(pdf, [&](PdfWriter& w) { w.polygon_fill(xs, ys, count, rgb); });
}

KSTV_API void kstv_pdf_polygon_stroke(kstv_pdf* pdf, const double* xs, const double* ys,
                                      int count, double width, uint32_t rgb, int closed) {
    guarded(pdf, [&](PdfWriter& w) { w.polygon_stroke(xs, ys, count, width, rgb, closed != 0); });
}

KSTV_API void kstv_pdf_image(kstv_pdf* pdf, double x, double y, double width, double height,
                             const uint32_t* pixels, int pixel_width, int pixel_height) {
    guarded(pdf, [&](PdfWriter& w) {
        w.image(x, y, width, height, pixels, pixel_width, pixel_height);
    });
}

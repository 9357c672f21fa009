// The exported writer functions: argument checks, then PdfWriter. No exception leaves here.
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "kstv_pdf.h"
#include "jpeg_header.hpp"
#include "pdf_writer.hpp"

using kstv::pdf::PdfWriter;

// The handle behind the C functions. It holds the writer by value, so deleting the handle destroys
// the writer too.
struct kstv_pdf {
    PdfWriter writer;
};

namespace {

// A string_view must not be built from a null pointer, so null becomes the empty text.
std::string_view view_or_empty(const char* text) { return text != nullptr ? text : ""; }

// The text of a (text, length) pair: a negative length runs to the NUL. Shaping numbers bytes in
// 32 bits, so longer texts are cut there.
std::string_view text_of(const char* text, int32_t length) {
    if (text == nullptr) return {};
    // With a length of 0 or more no NUL is looked for: the caller must supply that many readable
    // bytes, and a NUL among them is part of the text.
    return length < 0 ? std::string_view(text, std::min<std::size_t>(std::strlen(text), INT32_MAX))
                      : std::string_view(text, static_cast<std::size_t>(length));
}

bool valid_size(double width, double height) {
    // NaN already fails the comparisons with 0; isfinite is needed to refuse infinity.
    return width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
}

// Runs a writer call; a call that runs out of memory leaves the writer as the call found it
// or without the call's drawing.
template <typename F>
void guarded(kstv_pdf* pdf, F&& call) {
    // A null handle makes the call do nothing, which is why the drawing functions below pass pdf
    // on without a test of their own.
    if (pdf == nullptr) return;
    try {
        call(pdf->writer);
    } catch (...) {
    }
}

}  // namespace

KSTV_API kstv_pdf* kstv_pdf_create(double width, double height) {
    // A bad size and a failed construction both give null, so the caller has one result to test.
    if (!valid_size(width, height)) return nullptr;
    try {
        return new kstv_pdf{PdfWriter(width, height)};
    } catch (...) {
        return nullptr;
    }
}

KSTV_API kstv_pdf* kstv_pdf_create_file(const char* path, double width, double height) {
    if (path == nullptr || path[0] == '\0' || !valid_size(width, height)) return nullptr;
    try {
        // The unique_ptr destroys a writer that turns out not to be usable. On success release
        // passes ownership to the caller, who ends it with kstv_pdf_destroy.
        std::unique_ptr<kstv_pdf> pdf(new kstv_pdf{PdfWriter(width, height, path)});
        return pdf->writer.usable() ? pdf.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Null is allowed, as delete ignores it.
KSTV_API void kstv_pdf_destroy(kstv_pdf* pdf) { delete pdf; }

KSTV_API void kstv_pdf_begin_page(kstv_pdf* pdf) {
    guarded(pdf, [](PdfWriter& w) { w.begin_page(); });
}

KSTV_API void kstv_pdf_begin_page_size(kstv_pdf* pdf, double width, double height) {
    guarded(pdf, [&](PdfWriter& w) { w.begin_page(width, height); });
}

KSTV_API void kstv_pdf_end_page(kstv_pdf* pdf) {
    guarded(pdf, [](PdfWriter& w) { w.end_page(); });
}

KSTV_API void kstv_pdf_set_info(kstv_pdf* pdf, const char* title, const char* producer) {
    guarded(pdf, [&](PdfWriter& w) { w.set_info(view_or_empty(title), view_or_empty(producer)); });
}

// Returns 0 only when pdf or length is null. A document that could not be finished still returns
// 1, with a length of 0, so callers must check the length as well.
KSTV_API int kstv_pdf_finish(kstv_pdf* pdf, void* destination, size_t* length) {
    if (pdf == nullptr || length == nullptr) return 0;
    std::uint64_t size = 0;
    try {
        size = pdf->writer.finish();
    } catch (...) {
        size = 0;
    }
    const std::string& bytes = pdf->writer.bytes();
    if (size == 0 || bytes.size() != size) {
        // A file writer, or a file that could not be made.
        *length = static_cast<size_t>(size);
        return 1;
    }
    // Without a destination, n stays the full size and the incoming length is not read. With one,
    // length is first the capacity and then the count copied: 5000 bytes into a capacity of 4096
    // copies 4096 and reports 4096, so a short copy shows only against a size asked for earlier.
    std::size_t n = bytes.size();
    if (destination != nullptr) {
        n = std::min(n, *length);
        if (n > 0) std::memcpy(destination, bytes.data(), n);
    }
    *length = n;
    return 1;
}

KSTV_API void kstv_pdf_text(kstv_pdf* pdf, double x, double y, double size, int flags, uint32_t rgb,
                            const char* text) {
    if (text == nullptr) return;
    // The length of -1 makes text_of run to the NUL.
    guarded(pdf, [&](PdfWriter& w) { w.text(x, y, size, flags, rgb, text_of(text, -1)); });
}

KSTV_API double kstv_pdf_text_width(double size, int flags, const char* text) {
    // Written as a negation so that a NaN size is refused too; size <= 0 would be false for it.
    if (text == nullptr || !(size > 0)) return 0;
    try {
        return kstv::pdf::measure_text(size, flags, nullptr, text_of(text, -1));
    } catch (...) {
        // A failure reads the same as a text without width.
        return 0;
    }
}

KSTV_API void kstv_pdf_draw_text(kstv_pdf* pdf, double x, double baseline, double size, int flags, uint32_t argb,
                                 const char* family, const char* text, int32_t length) {
    // Null text is dropped here whatever the length says, before the writer is reached.
    if (text == nullptr) return;
    guarded(pdf, [&](PdfWriter& w) { w.draw_text(x, baseline, size, flags, argb, family, text_of(text, length)); });
}

KSTV_API double kstv_pdf_measure_text(double size, int flags, const char* family, const char* text,
                                      int32_t length) {
    if (text == nullptr || !(size > 0)) return 0;
    try {
        // The text goes through the same text_of as in kstv_pdf_draw_text, so the same text and
        // length select the same bytes for measuring and drawing.
        return kstv::pdf::measure_text(size, flags, family, text_of(text, length));
    } catch (...) {
        return 0;
    }
}

KSTV_API void kstv_pdf_font_metrics(double size, int flags, const char* family, double* ascent, double* descent) {
    double a = 0, d = 0;
    try {
        kstv::pdf::font_metrics(size, flags, family, a, d);
    } catch (...) {
        // The call fills both values by reference, and an exception could leave just one of them
        // set. Resetting both means the caller never gets half a result.
        a = d = 0;
    }
    // Either pointer may be null when the caller wants only the other value.
    if (ascent != nullptr) *ascent = a;
    if (descent != nullptr) *descent = d;
}

KSTV_API void kstv_pdf_line(kstv_pdf* pdf, double x1, double y1, double x2, double y2, double width, uint32_t rgb) {
    guarded(pdf, [&](PdfWriter& w) { w.line(x1, y1, x2, y2, width, rgb); });
}

KSTV_API void kstv_pdf_rect(kstv_pdf* pdf, double x, double y, double width, double height, int fill,
                            uint32_t fill_rgb, int stroke, uint32_t stroke_rgb, double stroke_width) {
    guarded(pdf, [&](PdfWriter& w) {
        // The C interface passes switches as int; any nonzero value counts as true, here and for
        // closed and even_odd below.
        w.rect(x, y, width, height, fill != 0, fill_rgb, stroke != 0, stroke_rgb, stroke_width);
    });
}

KSTV_API void kstv_pdf_polygon_fill(kstv_pdf* pdf, const double* xs, const double* ys, int count, uint32_t rgb) {
    // The arrays and the count go on as given; nothing in this wrapper checks them.
    guarded(pdf, [&](PdfWriter& w) { w.polygon_fill(xs, ys, count, rgb); });
}

KSTV_API void kstv_pdf_polygon_stroke(kstv_pdf* pdf, const double* xs, const double* ys, int count, double width,
                                      uint32_t rgb, int closed) {
    guarded(pdf, [&](PdfWriter& w) { w.polygon_stroke(xs, ys, count, width, rgb, closed != 0); });
}

KSTV_API void kstv_pdf_fill_path(kstv_pdf* pdf, const uint8_t* verbs, int32_t verb_count, const double* points,
                                 int32_t point_count, uint32_t argb, int even_odd) {
    guarded(pdf, [&](PdfWriter& w) { w.fill_path(verbs, verb_count, points, point_count, argb, even_odd != 0); });
}

KSTV_API void kstv_pdf_stroke_path(kstv_pdf* pdf, const uint8_t* verbs, int32_t verb_count, const double* points,
                                   int32_t point_count, uint32_t argb, double width, int cap, int join) {
    guarded(pdf, [&](PdfWriter& w) { w.stroke_path(verbs, verb_count, points, point_count, argb, width, cap, join); });
}

KSTV_API void kstv_pdf_save(kstv_pdf* pdf) {
    // No depth is tracked here, so matching saves with restores is left to the caller and the
    // writer.
    guarded(pdf, [](PdfWriter& w) { w.save(); });
}

KSTV_API void kstv_pdf_restore(kstv_pdf* pdf) {
    guarded(pdf, [](PdfWriter& w) { w.restore(); });
}

KSTV_API void kstv_pdf_transform(kstv_pdf* pdf, const double* m) {
    guarded(pdf, [&](PdfWriter& w) { w.transform(m); });
}

KSTV_API void kstv_pdf_clip_path(kstv_pdf* pdf, const uint8_t* verbs, int32_t verb_count, const double* points,
                                 int32_t point_count, int even_odd) {
    guarded(pdf, [&](PdfWriter& w) { w.clip_path(verbs, verb_count, points, point_count, even_odd != 0); });
}

KSTV_API void kstv_pdf_image(kstv_pdf* pdf, double x, double y, double width, double height, const uint32_t* pixels,
                             int pixel_width, int pixel_height) {
    // Forwards with a row_bytes of 0, so both image functions share one path and a change to the
    // second also reaches this one.
    kstv_pdf_image_v2(pdf, x, y, width, height, pixels, pixel_width, pixel_height, 0);
}

KSTV_API void kstv_pdf_image_v2(kstv_pdf* pdf, double x, double y, double width, double height,
                                const uint32_t* pixels, int pixel_width, int pixel_height, int row_bytes) {
    guarded(pdf, [&](PdfWriter& w) { w.image(x, y, width, height, pixels, pixel_width, pixel_height, row_bytes); });
}

KSTV_API int kstv_pdf_image_jpeg(kstv_pdf* pdf, double x, double y, double width, double height, const void* data,
                                 size_t length) {
    // Set only once the writer has returned, so a null handle or a swallowed exception leaves 0,
    // the same answer as a picture the writer turned down.
    int placed = 0;
    guarded(pdf, [&](PdfWriter& w) {
        placed = w.image_jpeg(x, y, width, height, static_cast<const std::uint8_t*>(data), length) ? 1 : 0;
    });
    return placed;
}

KSTV_API int kstv_pdf_jpeg_size(const void* data, size_t length, int* width, int* height) {
    const std::optional<kstv::pdf::JpegHeader> header =
        kstv::pdf::read_jpeg_header(static_cast<const std::uint8_t*>(data), length);
    // A header that can be read may still give 0 here, when placeable_size refuses its dimensions.
    // On 0 neither output is touched, so callers must not read them then.
    if (!header || !kstv::pdf::placeable_size(header->width, header->height)) return 0;
    if (width != nullptr) *width = header->width;
    if (height != nullptr) *height = header->height;
    return 1;
}

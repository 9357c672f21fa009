// PDF export in six layouts: full-page slides, handouts of 1, 2, 3 or 6 slides a page, and notes
// pages. A simplified drawing of its own: text boxes, shapes as rectangles or lines, and on full
// pages the pictures.
#include <algorithm>
#include <cstdio>

#include "file_support.hpp"
#include "kstv_pdf.h"
#include "line_breaks.hpp"
#include "main_window.hpp"
#include "pdf_layouts.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

uint32_t rgb(uint32_t argb) { return argb & 0xFFFFFFu; }

uint32_t background_of(const Slide& s) { return s.has_background ? rgb(s.background) : 0xFFFFFF; }

int face_of(const TextBox& b, bool decorations) {
    int f = (b.bold ? 1 : 0) | (b.italic ? 2 : 0);
    if (decorations) f |= (b.underline ? 4 : 0) | (b.strike ? 8 : 0);
    return f;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) return out;
        start = nl + 1;
    }
}

void draw_shapes(kstv_pdf* pdf, const Slide& s, double x0, double y0, double W, double H) {
    for (const Shape& sh : s.shapes) {
        const double lw = sh.line_width > 0 ? sh.line_width : 0.5;
        const double x = x0 + sh.x * W, y = y0 + sh.y * H, w = sh.w * W, h = sh.h * H;
        if (sh.kind == 2 || sh.kind == 3) {
            kstv_pdf_line(pdf, x, y, x + w, y + h, lw, rgb(sh.line));
        } else {
            const bool filled = (sh.fill >> 24) != 0;
            kstv_pdf_rect(pdf, x, y, w, h, filled ? 1 : 0, rgb(sh.fill), 1, rgb(sh.line), lw);
        }
    }
}

std::vector<uint8_t> finish(kstv_pdf* pdf) {
    size_t length = 0;
    std::vector<uint8_t> bytes;
    if (kstv_pdf_finish(pdf, nullptr, &length) == 1 && length > 0) {
        bytes.resize(length);
        if (kstv_pdf_finish(pdf, bytes.data(), &length) != 1) bytes.clear();
        else bytes.resize(length);
    }
    kstv_pdf_destroy(pdf);
    return bytes;
}

}  // namespace

double aspect_of_kind(int32_t slide_size_kind) {
    return slide_size_kind == 1 ? 0.75 : slide_size_kind == 2 ? 0.625 : 0.5625;
}

void draw_slide_thumbnail_pdf(kstv_pdf* pdf, const Slide& slide, double x0, double y0, double W, double H) {
    kstv_pdf_rect(pdf, x0, y0, W, H, 1, background_of(slide), 1, 0xCCCCCC, 0.5);
    draw_shapes(pdf, slide, x0, y0, W, H);
    for (const TextBox& b : slide.boxes) {
        if (b.text.empty()) continue;
        const double size = b.font_size > 0 ? b.font_size * W / 720 : (b.is_title ? 14 : 9);
        const double d = std::min(size, 0.1 * H);
        const uint32_t color = b.has_color ? rgb(b.color) : 0;
        double top = y0 + b.y * H + 1;
        for (const std::string& line : lines_of(b.text)) {
            if (top >= y0 + H) break;
            if (!line.empty()) kstv_pdf_text(pdf, x0 + b.x * W + 1, top, d, face_of(b, false), color, line.c_str());
            top += d * 1.25;
        }
    }
}

std::vector<uint8_t> render_slides_pdf(const Presentation& deck, double aspect) {
    if (deck.slides.empty()) return {};
    const double W = 720, H = 720 * aspect;
    kstv_pdf* pdf = kstv_pdf_create(W, H);
    if (pdf == nullptr) return {};
    const size_t count = deck.slides.size();
    for (size_t i = 0; i < count; ++i) {
        const Slide& s = deck.slides[i];
        kstv_pdf_begin_page(pdf);
        kstv_pdf_rect(pdf, 0, 0, W, H, 1, background_of(s), 0, 0, 0);
        for (const Picture& p : s.pictures)
            if (p.px_width > 0 && p.px_height > 0 &&
                p.pixels.size() == static_cast<size_t>(p.px_width) * static_cast<size_t>(p.px_height))
                kstv_pdf_image(pdf, p.x * W, p.y * H, p.w * W, p.h * H, p.pixels.data(), p.px_width, p.px_height);
        draw_shapes(pdf, s, 0, 0, W, H);
        for (const TextBox& b : s.boxes) {
            std::string text = b.text;
            if (text.empty() && b.is_placeholder && b.placeholder_kind == 3)
                text = std::to_string(i + 1) + " / " + std::to_string(count);
            if (text.empty()) continue;
            const double size = b.font_size > 0 ? b.font_size : (b.is_title ? 28 : 16);
            const int face = face_of(b, true);
            const uint32_t color = b.has_color ? rgb(b.color) : 0;
            const double bx = b.x * W, bw = b.w * W, x0 = bx + 2;
            // Lines wrap at word boundaries within the box, as on the slide.
            const auto width_of = [&](size_t first, size_t end) {
                return static_cast<float>(kstv_pdf_text_width(size, face, text.substr(first, end - first).c_str()));
            };
            const bool wraps = b.wrap && bw > 4;
            const std::vector<TextLine> lines =
                break_lines(text, width_of, [&](size_t, bool) { return wraps ? static_cast<float>(bw - 4) : 0.0f; });
            for (size_t k = 0; k < lines.size(); ++k) {
                const std::string line = text.substr(lines[k].start, lines[k].trimmed_end - lines[k].start);
                if (line.empty()) continue;
                const double top = b.y * H + 2 + static_cast<double>(k) * 1.25 * size;
                double x = x0;
                if (b.align == 1 || b.align == 2) {
                    const double width = kstv_pdf_text_width(size, face, line.c_str());
                    x = b.align == 1 ? std::max(x0, bx + (bw - width) / 2) : std::max(x0, bx + bw - width - 2);
                }
                kstv_pdf_text(pdf, x, top, size, face, color, line.c_str());
            }
        }
        kstv_pdf_end_page(pdf);
    }
    return finish(pdf);
}

std::vector<uint8_t> render_handout_pdf(const Presentation& deck, double aspect, int32_t per_page, bool notes_pages) {
    if (deck.slides.empty()) return {};
    kstv_pdf* pdf = kstv_pdf_create(612, 792);
    if (pdf == nullptr) return {};
    if (notes_pages) {
        const double t = 504 * aspect;
        for (const Slide& s : deck.slides) {
            kstv_pdf_begin_page(pdf);
            draw_slide_thumbnail_pdf(pdf, s, 54, 54, 504, t);
            for (int j = 0; j < 20; ++j) kstv_pdf_line(pdf, 54, t + 78 + 22 * j, 558, t + 78 + 22 * j, 0.4, 0xC8C8C8);
            const std::vector<std::string> lines = lines_of(s.notes);
            for (size_t k = 0; k < lines.size(); ++k) {
                const double top = t + 90 + 22 * static_cast<double>(k);
                if (top >= 738) break;
                if (!lines[k].empty()) kstv_pdf_text(pdf, 54, top, 11, 0, 0x202020, lines[k].c_str());
            }
            kstv_pdf_end_page(pdf);
        }
        return finish(pdf);
    }
    int rows = 3, cols = 2;
    double reserve = 0;
    if (per_page == 1) rows = 1, cols = 1;
    else if (per_page == 2) rows = 2, cols = 1;
    else if (per_page == 3) rows = 3, cols = 1, reserve = 200;
    const double g = 684.0 / rows, m = (504 - reserve) / cols;
    double bw = m - 20, bh = aspect * bw;
    if (bh > g - 20) {
        bh = g - 20;
        bw = bh / aspect;
    }
    const size_t per = static_cast<size_t>(rows * cols);
    for (size_t first = 0; first < deck.slides.size(); first += per) {
        kstv_pdf_begin_page(pdf);
        for (size_t j = 0; j < per && first + j < deck.slides.size(); ++j) {
            const double col = static_cast<double>(j % static_cast<size_t>(cols));
            const double row = static_cast<double>(j / static_cast<size_t>(cols));
            const double x = col * m + 64, y = row * g + 64;
            draw_slide_thumbnail_pdf(pdf, deck.slides[first + j], x, y, bw, bh);
            char number[32];
            std::snprintf(number, sizeof number, "%zu", first + j + 1);
            kstv_pdf_text(pdf, x, y + bh + 12, 9, 0, 0x808080, number);
        }
        if (per_page == 3)
            for (int k = 0; k < 30; ++k) kstv_pdf_line(pdf, 374, 60 + k * 22.8, 558, 60 + k * 22.8, 0.4, 0xC8C8C8);
        kstv_pdf_end_page(pdf);
    }
    return finish(pdf);
}

std::vector<uint8_t> render_print_layout(const Presentation& deck, int32_t slide_size_kind, int32_t layout) {
    const double a = aspect_of_kind(slide_size_kind);
    switch (layout) {
    case 0: return render_slides_pdf(deck, a);
    case 1: return render_handout_pdf(deck, a, 1, false);
    case 2: return render_handout_pdf(deck, a, 2, false);
    case 3: return render_handout_pdf(deck, a, 3, false);
    case 4: return render_handout_pdf(deck, a, 6, false);
    case 5: return render_handout_pdf(deck, a, 6, true);
    default: return {};
    }
}

std::vector<uint8_t> MainWindow::build_print_pdf() {
    if (deck.slides.empty()) return {};
    int32_t layout = 0;
    if (window != nullptr) {
        const char* items[] = {tr("Diapositivas (una por página)", "Slides (one per page)"),
                               tr("Documentos (1 por página)", "Handouts (1 per page)"),
                               tr("Documentos (2 por página)", "Handouts (2 per page)"),
                               tr("Documentos (3 por página)", "Handouts (3 per page)"),
                               tr("Documentos (6 por página)", "Handouts (6 per page)"),
                               tr("Páginas de notas", "Notes pages")};
        layout = kstv_ui_list_dialog(window, tr("Diseño de impresión", "Print Layout"), items, 6, 0, nullptr);
        if (layout < 0) return {};
    }
    return render_print_layout(deck, slide_size_kind, layout);
}

void MainWindow::export_pdf() {
    if (window == nullptr) return;
    const std::vector<uint8_t> bytes = build_print_pdf();
    if (bytes.empty()) {
        slides_log().warn("slides: nothing to export to PDF");
        return;
    }
    const char* filters[] = {"PDF document", "*.pdf", "All files", "*.*"};
    kstv_ui_file_dialog_options options{sizeof(kstv_ui_file_dialog_options), "Export to PDF", nullptr, "pdf",
                                        filters, 2, 0, 1};
    char chosen[1040] = {};
    int32_t length = 0;
    kstv_error err{};
    if (kstv_ui_save_file_dialog(window, &options, chosen, sizeof chosen, &length, &err) != KSTV_OK || length <= 0)
        return;
    const std::string path(chosen, static_cast<size_t>(length));
    if (write_file(path, bytes)) slides_log().info("slides: exported PDF {}", path);
    else slides_log().error("slides: failed to write PDF {}", path);
}

}  // namespace kestova::slides

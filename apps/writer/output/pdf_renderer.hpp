// The one PDF renderer of the word processor: print paragraphs laid out in the standard
// Helvetica faces with their own line breaking, page by page through kstv_pdf. Export, printing,
// preview, the e-mail PDF, the mail merge and the self-test all come out of it. It keeps no state
// and touches no editor, so it may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor_records.hpp"
#include "kstv_pdf.h"

namespace kestova::writer {

using records::PdfDocInfo;
using records::PdfPageSetup;
using records::PrintPara;
using records::PrintRun;

// One output line: consecutive pieces of one source run joined back into a run with its
// attributes, and the offset in points that realises the alignment.
struct PrintLine {
    std::vector<PrintRun> runs;
    double offset = 0;
};

// The kstv_pdf calls the renderer makes, so a benchmark can record and replay them. The default
// entries are the library's own.
struct PdfCalls {
    kstv_pdf* (*create)(double width, double height) = &kstv_pdf_create;
    void (*destroy)(kstv_pdf* pdf) = &kstv_pdf_destroy;
    void (*begin_page)(kstv_pdf* pdf) = &kstv_pdf_begin_page;
    void (*end_page)(kstv_pdf* pdf) = &kstv_pdf_end_page;
    void (*set_info)(kstv_pdf* pdf, const char* title, const char* producer) = &kstv_pdf_set_info;
    int (*finish)(kstv_pdf* pdf, void* destination, size_t* length) = &kstv_pdf_finish;
    void (*text)(kstv_pdf* pdf, double x, double y, double size, int flags, uint32_t rgb, const char* text) =
        &kstv_pdf_text;
    double (*text_width)(double size, int flags, const char* text) = &kstv_pdf_text_width;
    void (*rect)(kstv_pdf* pdf, double x, double y, double width, double height, int fill, uint32_t fill_rgb,
                 int stroke, uint32_t stroke_rgb, double stroke_width) = &kstv_pdf_rect;
};

// One string per character: a lead byte 110xxxxx, 1110xxxx or 11110xxx takes its continuation
// bytes when they are all there; any other byte, and a lead byte whose sequence is cut short or
// broken, is a character of its own.
std::vector<std::string> split_utf8_chars(std::string_view text);

// Greedy line breaking of the runs at size `size` into lines of at most `width` points: a line
// feed ends a line (and is dropped; the next line may be empty), else a line breaks at its last
// space (which is dropped), else between characters, so a line that a width ends holds at least
// one character. Alignment 1 centres, 2 right-aligns, anything else leaves lines at offset 0.
std::vector<PrintLine> wrap_print_runs(const std::vector<PrintRun>& runs, double size, double width, int32_t align,
                                       const PdfCalls& calls = {});

// The finished PDF file; empty when the writer could not be made or assembled nothing.
std::vector<uint8_t> render_pdf_document(const std::vector<PrintPara>& paragraphs, const PdfPageSetup& setup,
                                         const PdfDocInfo& info, const PdfCalls& calls = {});

}  // namespace kestova::writer

// Print paragraphs, page geometry and document information of the current document, and the
// print file: the pages as the page view paints them.
#include <algorithm>
#include <filesystem>

#include "list_labels.hpp"
#include "output_system.hpp"
#include "paper_pages.hpp"
#include "pdf_renderer.hpp"
#include "print_output.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

// Link text gets this colour in place of its own.
constexpr uint32_t kPrintLinkColor = 0xFF0563C1;

}  // namespace

std::vector<TextEditor::PrintPara> build_print_paras(TextEditor& e) {
    std::vector<TextEditor::PrintPara> out;
    if (e.doc == nullptr) return out;
    // Both syncs must come before the loop, which looks formats up by paragraph index and byte
    // position and would otherwise pair them with the wrong text.
    e.sync_para_fmts();
    e.sync_char_fmts();
    const int32_t count = e.paragraph_count();
    out.reserve(static_cast<size_t>(count));
    int32_t section = e.section_of_paragraph(0);
    paint::ListLabels labels;  // counted as the page view counts them
    for (int32_t p = 0; p < count; ++p) {
        const auto index = static_cast<size_t>(p);
        // A paragraph without a stored format gets the default one.
        const TextEditor::ParaFmt fmt = index < e.para_fmts.size() ? e.para_fmts[index] : TextEditor::ParaFmt{};
        TextEditor::PrintPara para;
        para.size = fmt.font_size > 0 ? fmt.font_size : e.default_font_size;
        para.style = fmt.style;
        para.align = fmt.align;
        para.list = fmt.list_kind;
        para.level = fmt.indent_level;
        // next() is given each paragraph's format in document order, list or not, and number() is
        // read after it for the same paragraph.
        para.label = labels.next(fmt);
        para.number = labels.number();
        para.number_format = fmt.number_format;
        para.list_id = fmt.list_kind != 0 && fmt.num_id > 0 ? fmt.num_id : 0;
        para.page_break_before = fmt.page_break_before ? 1 : 0;
        // A section that starts a new page begins with a break.
        if (p > 0 && section < static_cast<int32_t>(e.page_sections.size()) &&
            e.page_sections[static_cast<size_t>(section)].paragraph < p) {
            section = e.section_of_paragraph(p);
            if (e.section_starts_page(section)) para.page_break_before = 1;
        }
        const std::string text = e.read_paragraph(p);
        static const CharRuns kNone;
        const CharRuns& stored = index < e.char_fmts.size() ? e.char_fmts[index] : kNone;
        // Positions are bytes. With 10 bytes of text and stored runs 0-4 and 4-7, the passes yield
        // 0-4, 4-7 and a plain 7-10. An empty paragraph makes no runs but is still added, which
        // keeps one entry per paragraph.
        for (size_t start = 0; start < text.size();) {
            // Bytes beyond the stored formats are plain.
            TextEditor::CharFmt first;
            size_t end = text.size();
            if (start < stored.size()) {
                const size_t run = stored.run_at(start);
                first = stored.runs()[run].fmt;
                // Cut to the text, as a stored run may reach past its end.
                end = std::min(stored.run_end(run), text.size());
            }
            const TextEditor::CharFmt effective = e.resolve_char_fmt(first);
            const bool link = !effective.link.empty();
            TextEditor::PrintRun run;
            run.text = text.substr(start, end - start);
            run.bold = (effective.flags & records::kBold) != 0;
            run.italic = (effective.flags & records::kItalic) != 0;
            run.underline = link || (effective.flags & records::kUnderline) != 0;
            run.strike = (effective.flags & records::kStrike) != 0;
            // A link's colour wins, then the run's own; 0 means none is set and falls back to the
            // paragraph's colour.
            run.color = link ? kPrintLinkColor : effective.color != 0 ? effective.color : fmt.text_color;
            run.highlight = effective.highlight;
            para.runs.push_back(std::move(run));
            start = end;
        }
        out.push_back(std::move(para));
    }
    return out;
}

TextEditor::PdfPageSetup pdf_page_setup(const TextEditor& e) {
    // Page sizes are kept in pixels at 96 dpi.
    TextEditor::PdfPageSetup setup;
    // 72 / 96 = 0.75, so a page 816 pixels wide becomes 612 points.
    setup.width = static_cast<float>(e.page_width()) * 0.75f;
    setup.height = static_cast<float>(e.page_height()) * 0.75f;
    setup.margin_x = e.margin_x_px() * 0.75f;
    setup.margin_y = e.margin_y_px() * 0.75f;
    return setup;
}

std::string suggested_file_name(const TextEditor& e, const char* extension) {
    if (e.path.empty()) return ui_text(e.is_spanish(), "document.default_name") + extension;
    // Drops the folder and swaps the last extension: "report.docx" becomes "report.pdf".
    return std::filesystem::path(e.path).filename().replace_extension(extension).string();
}

TextEditor::PdfDocInfo pdf_doc_info(const TextEditor& e) {
    TextEditor::PdfDocInfo info;
    info.producer = "Kestova Writer";
    if (!e.pdf_title.empty()) info.title = e.pdf_title;
    else if (!e.path.empty()) info.title = e.path.stem().string();
    else info.title = ui_text(e.is_spanish(), "document.default_name");
    return info;
}

std::vector<uint8_t> render_document_pdf(TextEditor& e) {
    if (e.doc == nullptr) return {};
    const TextEditor::PdfDocInfo info = pdf_doc_info(e);
    // The pages come from record_document_pages, as in export_pdf_to, and not from
    // build_print_paras, so the print file and the export start from the same recordings.
    return paper::pages_pdf(record_document_pages(e), info.title, info.producer);
}

std::string write_pdf_file(TextEditor& e) {
    const std::vector<uint8_t> bytes = render_document_pdf(e);
    // Stops here so that a failed rendering leaves no empty file behind.
    if (bytes.empty()) return {};
    return write_private_file("kestova-writer-print", ".pdf", bytes);
}

}  // namespace kestova::writer

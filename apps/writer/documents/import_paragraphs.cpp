// What the RTF, ODT and DOC readers share: the whole-file read, the code-point appender and the
// step that loads their paragraphs into the editor.
#include "import_readers.hpp"

#include "kstv_io.h"
#include "kstv_platform/utf8.hpp"

namespace kestova::writer {

// Reads in two passes. The probe with a null buffer is expected to fail while reporting the size,
// so any other result counts as unreadable, and the cap is checked before memory is reserved. The
// final resize trims the buffer if the second pass delivered less.
bool read_whole_file(const std::string& path, std::string& out, size_t cap) {
    out.clear();
    size_t size = 0;
    const kstv_result probe = kstv_io_read_file(path.c_str(), nullptr, &size, nullptr);
    if (probe != KSTV_ERR_FAILURE || size == 0 || size > cap) return false;
    out.resize(size);
    if (kstv_io_read_file(path.c_str(), reinterpret_cast<uint8_t*>(out.data()), &size, nullptr) != KSTV_OK) {
        out.clear();
        return false;
    }
    out.resize(std::min(size, out.size()));
    return !out.empty();
}

void append_code_point(std::string& out, uint32_t cp) {
    if (cp == 0 || cp == 0x7F || (cp < 0x20 && cp != '\t')) return;
    kstv::platform::append_utf8(out, cp);
}

void replace_with_paragraphs(TextEditor& e, const std::vector<ImportParagraph>& paragraphs) {
    e.new_document();
    if (e.doc == nullptr) return;
    e.begin_edit_group();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const auto last = static_cast<int32_t>(i);
        // The new document supplies paragraph 0; each later one is made by splitting at the end of
        // its predecessor, so three paragraphs take two splits.
        if (i > 0) e.do_split(last - 1, e.paragraph_length(last - 1));
        const std::string& text = paragraphs[i].text;
        if (!text.empty()) e.do_insert(last, 0, text.data(), static_cast<int32_t>(text.size()));
    }
    e.end_edit_group();
    // Brings the formats in step with the new paragraphs before they are indexed below.
    e.sync_para_fmts();
    for (size_t i = 0; i < paragraphs.size() && i < e.para_fmts.size(); ++i) {
        e.para_fmts[i].style = paragraphs[i].style;
        e.para_fmts[i].list_kind = paragraphs[i].list_kind;
    }
    kstv_text_document_set_caret(e.doc, 0, 0);
    e.mark_saved();
    e.repaint();
}

}  // namespace kestova::writer

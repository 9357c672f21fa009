// What the Writer reader harnesses share: one headless editor per process (no window, so no box
// is ever shown), its paragraphs as text, and the promises every reader keeps: valid UTF-8
// without C0 controls other than tab, a bounded paragraph count, and a document left as it was
// when a file is refused.
#pragma once

#include <spdlog/spdlog.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "fuzz_support.hpp"
#include "import_readers.hpp"
#include "text_editor.hpp"

namespace kstv::fuzz {

inline kestova::writer::TextEditor& writer_editor() {
    static kestova::writer::TextEditor* const editor = [] {
        kestova::app::default_log().set_level(spdlog::level::off);
        auto* e = new kestova::writer::TextEditor();
        if (!e->init()) KSTV_FUZZ_FAIL("editor init");
        return e;
    }();
    return *editor;
}

inline std::vector<std::string> writer_paragraphs(const kestova::writer::TextEditor& e) {
    std::vector<std::string> out;
    const int32_t n = e.paragraph_count();
    out.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i) out.push_back(e.read_paragraph(i));
    return out;
}

// Valid UTF-8 (no overlong forms, surrogates or values above U+10FFFF) without C0 controls but
// tab, and without DEL.
inline bool clean_text(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
            ++i;
            continue;
        }
        const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (n == 0 || i + n > text.size()) return false;
        uint32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// Loads through `load` and checks what the editor holds afterwards against the promises.
template <typename Load>
void check_writer_load(Load&& load) {
    kestova::writer::TextEditor& e = writer_editor();
    // A known document first, so a refused file can be seen to leave it alone.
    e.new_document();
    const std::string marker = "kept";
    e.do_insert(0, 0, marker.data(), static_cast<int32_t>(marker.size()));
    const std::vector<std::string> before = writer_paragraphs(e);
    const bool loaded = load(e);
    const std::vector<std::string> after = writer_paragraphs(e);
    if (!loaded) {
        if (after != before) KSTV_FUZZ_FAIL("a refused file changed the document");
        return;
    }
    if (after.empty()) KSTV_FUZZ_FAIL("a loaded document has a paragraph");
    if (after.size() > kestova::writer::kMaxImportParagraphs + 1) KSTV_FUZZ_FAIL("paragraph cap");
    if (after.size() != e.para_fmts.size()) KSTV_FUZZ_FAIL("one format per paragraph");
    for (const std::string& p : after)
        if (!clean_text(p)) KSTV_FUZZ_FAIL("reader text is clean UTF-8");
    for (const auto& f : e.para_fmts) {
        if (f.style < 0 || f.style > 3) KSTV_FUZZ_FAIL("reader styles are Normal or Heading 1-3");
        if (f.list_kind < 0 || f.list_kind > 2) KSTV_FUZZ_FAIL("list kind");
    }
}

}  // namespace kstv::fuzz

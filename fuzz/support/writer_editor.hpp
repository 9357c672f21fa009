// What the Writer reader harnesses share: one headless editor per process (no window, so no box
// is ever shown), its paragraphs as text, and the promises every reader keeps: valid UTF-8
// without C0 controls other than tab and line feed (a break inside a paragraph), a bounded
// paragraph count, and a document left as it was when a file is refused.
#pragma once

#include <spdlog/spdlog.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "fuzz_support.hpp"
#include "support/clean_utf8.hpp"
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
        if (!kstv::test::clean_reader_text(p)) KSTV_FUZZ_FAIL("reader text is clean UTF-8, tab and line feed its only controls");
    for (const auto& f : e.para_fmts) {
        // Normal, Heading 1-6, Title, Subtitle, Quote: the styles a document tree's codes give.
        const bool known = (f.style >= 0 && f.style <= 5) || f.style == 11 || (f.style >= 14 && f.style <= 16);
        if (!known) KSTV_FUZZ_FAIL("reader styles are Normal, a heading or a title");
        if (f.list_kind < 0 || f.list_kind > 2) KSTV_FUZZ_FAIL("list kind");
    }
}

}  // namespace kstv::fuzz

/*
 * Adds content to the end of an editor's document and obtains text from the assistant for it. Both
 * append functions take the last paragraph as their target, so the order of the calls is the order
 * of the document. append_paragraph goes through the editor's own insert and split operations,
 * while append_table just records a table and changes no text; the paragraph appended next fills
 * the one the table is anchored to. assistant_paragraph touches no editor and leaves it to the
 * caller to append what it returns.
 */
#include "paragraph_appender.hpp"

#include "kstv_ai.h"
#include "para_ops.hpp"

namespace kestova::writer::samples {

void append_paragraph(TextEditor& editor, const std::string& text, const ParaSpec& spec) {
    if (editor.doc == nullptr) return;
    const int32_t last = editor.paragraph_count() - 1;
    editor.set_caret(last, editor.paragraph_length(last));
    editor.anchor_para = -1;
    // Empty text skips the insertion alone: the paragraph still gets its format and the split,
    // which gives an empty formatted paragraph.
    if (!text.empty()) editor.do_insert(last, editor.paragraph_length(last), text.data(), static_cast<int32_t>(text.size()));
    // The format list is brought in step with the paragraphs before it is indexed, and again after
    // the split has added one. The reference taken from it is not used past the split, as the list
    // may change there.
    editor.sync_para_fmts();
    TextEditor::ParaFmt& fmt = editor.para_fmts[static_cast<size_t>(last)];
    // The style goes first, so the single settings below have the last word. A style, alignment or
    // font size of 0 leaves the present value; the other fields are written even when they are
    // zero, so no earlier value remains in them.
    if (spec.style != 0) para_ops::set_style(spec.style)(fmt);
    if (spec.align != 0) para_ops::set_align(spec.align)(fmt);
    fmt.list_kind = spec.list_kind;
    fmt.indent_level = spec.level;
    if (spec.font_size > 0) fmt.font_size = spec.font_size;
    fmt.space_before = spec.space_before;
    fmt.space_after = spec.space_after;
    fmt.first_line = spec.first_line;
    fmt.shading = spec.shading;
    fmt.border = spec.border ? 1 : 0;
    fmt.page_break_before = spec.page_break;
    editor.do_split(last, editor.paragraph_length(last));
    editor.sync_para_fmts();
}

void append_table(TextEditor& editor, const std::vector<std::string>& columns,
                  const std::vector<std::vector<std::string>>& rows, const std::vector<float>& widths,
                  int32_t style) {
    TextEditor::Table table;
    table.anchor_para = editor.paragraph_count() - 1;
    table.cols = static_cast<int32_t>(columns.size());
    // The header counts as a row: three data rows give 4.
    table.rows = static_cast<int32_t>(rows.size()) + 1;
    table.cells = columns;
    // The cells lie row by row behind the header. With columns A and B, a row holding just x adds
    // x and an empty cell; cells beyond the last column are dropped, so the list keeps exactly
    // rows times cols entries.
    for (const auto& row : rows)
        for (size_t c = 0; c < columns.size(); ++c) table.cells.push_back(c < row.size() ? row[c] : std::string());
    table.col_widths = widths;
    // Equal shares of 1: four columns get 0.25 each. The test for no columns avoids a division by
    // zero.
    if (widths.size() != columns.size())
        table.col_widths.assign(columns.size(), columns.empty() ? 0.0f : 1.0f / static_cast<float>(columns.size()));
    table.style = style;
    table.header_rows = 1;
    editor.tables.push_back(std::move(table));
}

AssistantParagraph assistant_paragraph(const std::string& instruction, const std::string& fallback) {
    if (kstv_ai_is_initialized() == 0) {
        kstv_ai_options options{};
        options.abi_version = KSTV_AI_ABI_VERSION;
        kstv_ai_init(&options, nullptr);
    }
    // The first call passes no buffer and asks for the length. The second takes the capacity in
    // got and reads the length from it, which is capped at the buffer's size before the string is
    // cut.
    size_t needed = 0;
    kstv_ai_text_op(KSTV_AI_OP_SUMMARY, instruction.c_str(), -1, nullptr, &needed, nullptr);
    std::string text(needed + 1, '\0');
    size_t got = text.size();
    if (kstv_ai_text_op(KSTV_AI_OP_SUMMARY, instruction.c_str(), -1, text.data(), &got, nullptr) == KSTV_OK)
        text.resize(std::min(got, text.size()));
    else
        text.clear();
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!text.empty()) return {text, "kstv_ai_text_op"};
    return {fallback, "fallback"};
}

}  // namespace kestova::writer::samples

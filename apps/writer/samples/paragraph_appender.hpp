// Appending a formatted paragraph, or a table, at the end of the editor's document, the way the
// sample documents are built: text at the end of the last paragraph, its format set, then a split
// so the document always ends in an empty paragraph the next append fills.
#pragma once

#include <string>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer::samples {

struct ParaSpec {
    int32_t style = 0;   // 0 Normal, 1-3 Heading 1-3, 5 Quote, 11 Title, 14-15 Heading 4-5
    int32_t align = 0;   // 0 left, 1 centre
    int32_t list_kind = 0;
    int32_t level = 0;   // left indent in steps of 18 pt
    float font_size = 0;
    float space_before = 0, space_after = 0;
    float first_line = 0;
    uint32_t shading = 0;
    bool border = false;
    bool page_break = false;
};

void append_paragraph(TextEditor& editor, const std::string& text, const ParaSpec& spec);

// A table anchored at the current last paragraph: a header row of `columns`, then the rows (a
// missing cell is empty); widths that do not match the column count become equal ones.
void append_table(TextEditor& editor, const std::vector<std::string>& columns,
                  const std::vector<std::vector<std::string>>& rows, const std::vector<float>& widths,
                  int32_t style);

// The assistant's paragraph: the text operation's answer for the instruction, trimmed, with
// "kstv_ai_text_op" as its source; the fallback text with "fallback" when the answer is empty.
struct AssistantParagraph {
    std::string text, source;
};
AssistantParagraph assistant_paragraph(const std::string& instruction, const std::string& fallback);

}  // namespace kestova::writer::samples

// The paragraph-format operations: each builds the change one command makes to a ParaFmt, to be
// handed to TextEditor::for_each_selected_para (which takes one formatting snapshot for all).
#pragma once

#include <optional>
#include <string>

#include "editor_records.hpp"
#include "text_editor.hpp"

namespace kestova::writer::para_ops {

using ParaFn = TextEditor::ParaFn;

ParaFn grow_font(float default_size);    // min(effective size + 2, 96)
ParaFn shrink_font(float default_size);  // max(effective size - 2, 6)
ParaFn set_font_size(float points);
ParaFn set_align(int32_t align);
ParaFn set_style(int32_t style);         // also clears "No Spacing"
ParaFn set_bullet(const std::string& bullet);
ParaFn set_numbering(int32_t number_format, int32_t number_start);
ParaFn indent_inc();
ParaFn indent_dec();
ParaFn first_line(float points);
ParaFn hanging(float points);            // first_line = -points
ParaFn set_rtl();
ParaFn set_ltr();                        // a right-aligned RTL paragraph becomes left-aligned
ParaFn clear_tab_stops();
ParaFn add_tab_stop(records::TabStop stop);
ParaFn fontwork_info();                  // centred, 36 pt

// The values of the paragraph dialog; each optional one is applied only when given.
struct ParagraphDialogValues {
    int32_t align = 0;
    std::optional<float> line_spacing, space_before, space_after, first_line;
    std::optional<int32_t> indent_level;
};
ParaFn paragraph_dialog(const ParagraphDialogValues& values);

// A stop within 0.5 pt of an existing one replaces it (with its own position); the stops stay
// sorted by position.
void put_tab_stop(records::ParaFmt& fmt, const records::TabStop& stop);

}  // namespace kestova::writer::para_ops

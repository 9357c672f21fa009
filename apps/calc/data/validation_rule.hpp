// ValidationRule: the data-validation rule of one cell, checked when an entry is committed. A
// numeric or length rule is a range with an optional lower and an optional upper bound, both
// inclusive; there is no comparison operator.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::calc {

struct ValidationRule {
    // 0 whole number, 1 decimal, 2 list, 3 text length; 4 a rule read from a workbook that Calc
    // does not check (kept to be written back); others accept everything
    int32_t kind = 0;
    bool has_min = false;
    bool has_max = false;
    double min = 0;
    double max = 0;
    std::string list_items;  // allowed entries of a list rule, separated by ";"
    bool in_cell_dropdown = true;  // a list rule shows its button on the cell
    bool show_input = true;
    std::string input_title;
    std::string input_message;
    bool show_error = true;
    int32_t error_style = 0;  // 0 Stop, 1 Warning, 2 Information
    std::string error_title;    // empty: the default title
    std::string error_message;  // empty: the default message naming the cell
    // Kind 4: the rule as the workbook gave it (its validation type and operator codes, formulas
    // without "="). Every rule keeps whether the workbook allowed blanks.
    int32_t file_type = 0, file_operator = 0;
    std::string formula1, formula2;
    bool allow_blank = true;

    // Whether a typed entry passes. Blanks (space, tab, CR, LF) around it are ignored and an entry
    // made only of them passes. Numbers must be finite decimal text; a whole number must also fit
    // a 64-bit integer exactly. List items compare with ASCII letters folded.
    bool accepts(const std::string& text) const;

    bool operator==(const ValidationRule&) const = default;
};

}  // namespace kestova::calc

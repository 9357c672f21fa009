// What a typed entry means before it reaches the sheet engine. The engine reads plain numbers,
// dates, formulas and texts (the strict forms files and CSV loading rely on); the in-cell commit
// also reads the decorated numbers a user types and gives the cell the format the decoration
// asks for. "." is the decimal mark and "," the thousands mark in both interface languages.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::calc {

// The reading of one typed entry.
struct TypedEntry {
    enum class Kind {
        plain,    // not a decorated number: the engine reads the text itself
        number,   // a decorated number: `value` with the format below
        logical,  // TRUE or FALSE, any letter case: `value` 1 or 0
    };
    Kind kind = Kind::plain;
    double value = 0;
    // For numbers: the NumberFormatKind to give the cell (0 keeps the cell's own) with `decimals`,
    // or a custom code (then `format_kind` is 0).
    int32_t format_kind = 0;
    int32_t decimals = 0;
    std::string custom_code;
};

// Reads the entry (blanks around it allowed):
//   1,234.5   Thousands with 1 decimal (groups of three after the first)
//   15%       Percent, 0.15 (decimals as typed)
//   $12.50    Currency with 2 decimals; -$12.50 and $-12.50 are negative
//   €5        the code "€#,##0" (with ".00" for two typed decimals)
//   (42)      -42, around any of these forms
//   1.5E3     the scientific code "0.0E+00" (one zero after the point per typed decimal)
//   TRUE      a logical value
// Anything else, plain numbers such as 42, -0.5 or 00123 included, is plain.
TypedEntry read_typed_entry(const std::string& text);

}  // namespace kestova::calc

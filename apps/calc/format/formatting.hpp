// Shared pieces of the formatting commands: the size bound of cell-by-cell writes, the names of
// the number-format kinds, the font lists, the built-in cell styles, the themes and AutoFormat
// schemes, and the texts of conditional-format rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_fmt_ooxml.h"

namespace kestova::calc {

// A block (not whole rows, not whole columns) of more than kMaxFormattedCells cells.
bool block_too_large(const CellRect& rect);

// "General", "Number", ... by NumberFormatKind; any other value reads "General".
const char* number_format_name(int32_t kind, bool spanish);

// The eight families of the font menu.
const std::vector<std::string>& common_fonts();
// The families fontconfig lists, each font's first family name.
std::vector<std::string> installed_font_families();
// The More Fonts list from enumerated names: empty names and names beginning with "@" dropped,
// sorted by UTF-16 code units, repeats removed; the common fonts when nothing is left.
std::vector<std::string> font_family_list(std::vector<std::string> names);

// Custom degrees of Text Orientation: a number read in 64 bits (anything else 0), kept within
// -90..90.
int32_t parse_degrees(const std::string& text);

struct BuiltinStyle {
    const char* english;
    const char* spanish;
    int32_t group;      // index into the group names
    bool bold;
    uint32_t font_color;
    uint32_t fill;      // 1..6: that theme accent
    int32_t kind;       // NumberFormatKind
    float font_size;
    uint8_t borders;
};
// The 27 built-in styles in gallery order; `count` receives 27.
const BuiltinStyle* builtin_styles(size_t* count);
const char* builtin_style_group(int32_t group, bool spanish);
// The style a built-in gives with the grid's current accents.
CellStyle builtin_style(const BuiltinStyle& entry, const uint32_t accents[6]);

struct Theme {
    const char* english;
    const char* spanish;
    uint32_t background, grid, header;
    uint32_t accents[6];
};
const Theme* document_themes(size_t* count);

struct AutoFormatScheme {
    const char* english;
    const char* spanish;
    uint32_t header, band;
};
const AutoFormatScheme* autoformat_schemes(size_t* count);

// "Greater than", "Top N", ... by CfRule kind; any other value reads "Rule".
const char* cf_rule_kind_name(int32_t kind, bool spanish);
// The names of the six colour presets as scales and as data bars.
const char* cf_scale_name(int32_t index, bool spanish);
const char* cf_bar_name(int32_t index, bool spanish);
// The manager's row of a rule: kind name, two spaces, range, and the rule's parameter.
std::string cf_rule_text(const CfRule& rule, bool spanish);
// What the rule form's "Value / N" text gives: the value as read (0 when it does not read) and N,
// its integer part when at least 1 (10 below 1 and for NaN, 2147483647 from 2^31 on).
void cf_value_and_n(const std::string& text, double* value, int32_t* n);

// A rule as the .xlsx writer takes it (colours from its preset; `text` left to the caller), and
// back: the preset whose colours match, else 0.
kstv_xlsx_cf_rule cf_rule_to_xlsx(const CfRule& rule, int32_t sheet);
CfRule cf_rule_from_xlsx(const kstv_xlsx_cf_rule& rule);

}  // namespace kestova::calc

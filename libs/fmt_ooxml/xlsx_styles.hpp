// Styles of a workbook: fonts, fills, borders and cell formats from xl/styles.xml, theme colours
// from xl/theme/theme1.xml, and the coarse kind of a number format.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "package_reader.hpp"

namespace kestova::ooxml {

struct XlsxFont {
    std::string name;
    double size = 0;
    uint8_t bold = 0, italic = 0, underline = 0, strike = 0;
    int32_t script = 0;
    uint32_t color = 0;
    int32_t color_theme = 0;  // theme index + 1 the colour names; 0 none
    double color_tint = 0;
};

// A colour as the file names it through the theme: the index + 1 (0 none) and the tint.
struct ThemeRef {
    int32_t theme = 0;
    double tint = 0;
};

// One fill: the colour of a solid one, or a pattern with its colour and background.
struct XlsxFill {
    uint32_t color = 0;
    int32_t pattern = 0;  // the file's pattern types from 2 (mediumGray) to 18 (gray0625)
    uint32_t pattern_color = 0, background = 0;
    ThemeRef color_theme, background_theme;  // of `color` (or `pattern_color`) and `background`
};

// One side of a border: its line style code and colour (0 automatic).
struct XlsxBorderSide {
    int32_t style = 0;
    uint32_t color = 0;
    int32_t theme = 0;  // theme index + 1 the colour names; 0 none
    double tint = 0;
};

struct XlsxCellFormat {
    int32_t num_fmt_id = 0, font_id = 0, fill_id = 0, border_id = 0;
    int32_t h_align = 0, v_align = 0, wrap = 0, indent = 0, rotation = 0;
    int32_t h_align_file = 0, v_align_file = 0, shrink = 0, stacked = 0;
};

// Theme colours 0x00RRGGBB in the order of the `theme` attribute (index 0 is a:lt1).
using ThemeColors = std::array<uint32_t, 12>;

// What a style index resolves to: the number-format kind, its code and the style block.
struct ResolvedStyle {
    int32_t num_fmt = 0;
    const char* num_fmt_code = nullptr;  // into XlsxStyles or the built-in table; null for General
    kstv_xlsx_style style{};
};

struct XlsxStyles {
    bool loaded = false;
    std::unordered_map<int32_t, std::string> custom_formats;
    std::vector<XlsxFont> fonts;
    std::vector<XlsxFill> fills;
    std::vector<std::array<XlsxBorderSide, 4>> borders;  // left, right, top, bottom
    std::vector<XlsxCellFormat> cell_formats;
    // Differential formats (of conditional formats): fill and font colour, 0 none.
    std::vector<std::pair<uint32_t, uint32_t>> differential;
    ThemeColors theme{};
    std::string theme_part;  // the theme part as stored; "" when it does not read
    // Built-in codes a cell format named, as NUL-terminated texts for the cell records.
    std::unordered_map<int32_t, std::string> builtin_codes;
    // One per cell format, resolved once; font names and codes point into the tables above.
    std::vector<ResolvedStyle> resolved;
};

// Reads the style part and the theme; an unreadable part leaves `loaded` false. A refused or
// malformed style part is noted in the package's report.
void read_styles(Package& package, XlsxStyles& out);
// With `part`, the theme part's bytes as stored when it reads as a theme (else left empty).
ThemeColors read_theme_colors(Package& package, std::string* part = nullptr);
// 0xFFRRGGBB, or 0 for no colour (a missing element, "auto", system colours, bad values).
uint32_t parse_color(pugi::xml_node color, const ThemeColors& theme);
// The theme colour an element names (without an rgb of its own); none for any other.
ThemeRef theme_ref(pugi::xml_node color);
uint32_t apply_tint(uint32_t rgb, double tint);
int32_t number_format_kind(int32_t id, const std::unordered_map<int32_t, std::string>& custom_formats);
// The kind a format code falls into (the rules for custom formats).
int32_t classify_format_code(std::string_view code);
// The style of a cell's style index: all zero without styles or for an index outside the list.
ResolvedStyle lookup_style(const XlsxStyles& styles, int64_t style_index);
// The same without a copy; the default style for an index that names none.
const ResolvedStyle& find_style(const XlsxStyles& styles, int64_t style_index);

}  // namespace kestova::ooxml

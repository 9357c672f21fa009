// The style registry of one workbook export: every cell's formatting interned into fonts, fills,
// borders and cell formats, equal entries shared, and written out as xl/styles.xml.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kstv_fmt_ooxml.h"

namespace kestova::ooxml {

struct FontEntry {
    std::string name;
    double size = 0;
    int32_t bold = 0, italic = 0, underline = 0, strike = 0;  // underline: the kinds of kstv_xlsx_style
    uint32_t color = 0;
    int32_t script = 0;
    int32_t color_theme = 0;  // theme index + 1 written in place of `color`; 0 none
    double color_tint = 0;
    bool operator==(const FontEntry&) const = default;
};

// A solid fill of `color`, or a pattern (the kinds of kstv_xlsx_style) with its colour (0
// automatic) and background (0 none); theme colours as in FontEntry.
struct FillEntry {
    int32_t pattern = 0;
    uint32_t color = 0, background = 0;
    int32_t color_theme = 0, background_theme = 0;
    double color_tint = 0, background_tint = 0;
    bool operator==(const FillEntry&) const = default;
};

// Side styles, then side colours (0 automatic), then the sides' theme colours as in FontEntry.
struct BorderEntry {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    uint32_t left_color = 0, right_color = 0, top_color = 0, bottom_color = 0;
    int32_t left_theme = 0, right_theme = 0, top_theme = 0, bottom_theme = 0;
    double left_tint = 0, right_tint = 0, top_tint = 0, bottom_tint = 0;
    bool operator==(const BorderEntry&) const = default;
};

// `num_fmt` is the number format's id as written; alignments by the codes of kstv_xlsx_style's
// file fields (h_align 0 to 7, v_align 0 to 5), `wrap` 2 for shrink to fit, `rotation` 255 for
// stacked letters.
struct CellFormatEntry {
    int32_t num_fmt = 0, font = 0, fill = 0, border = 0, h_align = 0, v_align = 0, wrap = 0, indent = 0, rotation = 0;
    bool operator==(const CellFormatEntry&) const = default;
};

struct FontEntryHash {
    std::size_t operator()(const FontEntry& f) const noexcept;
};
struct FillEntryHash {
    std::size_t operator()(const FillEntry& f) const noexcept;
};
struct BorderEntryHash {
    std::size_t operator()(const BorderEntry& b) const noexcept;
};
struct CellFormatEntryHash {
    std::size_t operator()(const CellFormatEntry& f) const noexcept;
};

// Ids are positions: fonts and borders from 0, fills from 2 (0 and 1 are the two fills every
// styles part reserves), cell formats from 0. The first entry of fonts, borders and cell formats
// is the all-zero default; entries are never removed or reordered. Equal entries are found by
// hash, so the id is always that of the first equal entry.
class StyleRegistry {
public:
    StyleRegistry();

    // 0 for a style without any font attribute; else the id of the equal font entry.
    int32_t intern_font(const kstv_xlsx_style& style);
    // The cell format id of a cell (its `s` attribute; 0 is written without one). A non-empty
    // `code` is the number format in place of the kind `num_fmt`.
    int32_t intern_cell_style(int32_t num_fmt, const kstv_xlsx_style& style, const char* code = nullptr);
    // The workbook's default font, written as font 0 (empty name and size 0: Calibri 11).
    void set_default_font(const char* name, double size);

    // True when more than the default cell format is held, or the default font is not Calibri 11:
    // the package then needs xl/styles.xml.
    bool has_styles() const { return formats_.size() > 1 || fonts_[0] != FontEntry{}; }
    // The workbook's own number formats after the two every styles part declares: id, code.
    const std::vector<std::pair<int32_t, std::string>>& custom_formats() const { return custom_formats_; }

    const std::vector<FontEntry>& fonts() const { return fonts_; }
    const std::vector<FillEntry>& fills() const { return fills_; }
    const std::vector<BorderEntry>& borders() const { return borders_; }
    const std::vector<CellFormatEntry>& formats() const { return formats_; }

private:
    int32_t intern_new_cell_style(int32_t num_fmt, const kstv_xlsx_style& style, const char* code);
    int32_t format_id(int32_t num_fmt, const char* code);

    std::vector<FontEntry> fonts_;
    std::vector<FillEntry> fills_;
    std::vector<BorderEntry> borders_;
    std::vector<CellFormatEntry> formats_;
    std::unordered_map<FontEntry, int32_t, FontEntryHash> font_ids_;
    std::unordered_map<FillEntry, int32_t, FillEntryHash> fill_ids_;
    std::unordered_map<BorderEntry, int32_t, BorderEntryHash> border_ids_;
    std::unordered_map<CellFormatEntry, int32_t, CellFormatEntryHash> format_ids_;
    std::vector<std::pair<int32_t, std::string>> custom_formats_;
    std::unordered_map<std::string, int32_t> custom_format_ids_;
    // The last cell's style and its id: neighbouring cells mostly share one, and then need no
    // lookup. The font name points into the caller's records, which outlive the export.
    bool has_last_ = false;
    int32_t last_num_fmt_ = 0;
    const char* last_code_ = nullptr;
    kstv_xlsx_style last_style_{};
    int32_t last_id_ = 0;
};

// A theme reference as written (index + 1 within 1 to 12, else 0) and a tint within -1 to 1
// (else 0).
int32_t theme_slot(int32_t theme);
double tint_of(double tint);

// Number-format kind to the file's format id: 1 to 2, 2 to 164, 3 to 10, 4 to 165, 5 to 14, 6 to
// 16, anything else 0.
int32_t number_format_id(int32_t kind);
// The first id of the workbook's own codes, after 164 and 165.
inline constexpr int32_t kFirstCustomFormatId = 166;
// "thin" 1, "medium" 2, "thick" 3, "double" 4, "dashed" 5, "dotted" 6, any other non-zero code
// "thin"; "" for 0.
const char* border_style_name(int32_t code);

// The text of xl/styles.xml for everything the registry holds, and `differential_formats` (a
// <dxfs> element, "" none) after the cell styles.
std::string build_xlsx_styles_xml(const StyleRegistry& registry, const std::string& differential_formats = "");

}  // namespace kestova::ooxml

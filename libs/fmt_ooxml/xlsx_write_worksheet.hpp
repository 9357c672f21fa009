// One worksheet part of a workbook export: cells (their styles and texts interned on the way),
// frozen pane, column widths, row heights, merges, page setup and header and footer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "xlsx_conditional_formats.hpp"
#include "xlsx_write_strings.hpp"
#include "xlsx_write_styles.hpp"

namespace kestova::ooxml {

struct SheetAttachments;

// The settings of one sheet as the styled export gathers them from the caller's lists. Lists keep
// the caller's order; the writer checks and settles duplicates.
struct XlsxSheetSettings {
    std::vector<kstv_xlsx_range_ms> merges;
    std::vector<std::pair<int32_t, double>> col_widths;   // column, characters
    std::vector<std::pair<int32_t, double>> row_heights;  // row, points
    bool page_setup_present = false;
    kstv_xlsx_pagesetup_ms page_setup{};
    int32_t freeze_rows = 0;
    int32_t freeze_cols = 0;
    bool header_footer_present = false;
    std::string header_text;
    std::string footer_text;
    // Print options and the headers and footers beside the odd ones above (the caller's record).
    const kstv_xlsx_sheet_print* print = nullptr;
    const kstv_xlsx_sheet_protection* protection = nullptr;  // as a file stated it
    std::vector<kstv_xlsx_cf_rule> cf_rules;  // in list order
    const std::vector<CfLook>* cf_looks = nullptr;  // the workbook's highlight formats; null: format 0
    std::set<int32_t> hidden_rows, hidden_cols;
    uint32_t tab_color = 0;                           // 0 none
    int32_t state = 0;                                // 0 visible, 1 hidden, 2 very hidden
    int32_t paper_size = 0;                           // the format's code; 0 none
    const kstv_xlsx_autofilter* autofilter = nullptr;  // valid and clear of the sheet's tables
    // Formats of whole rows and columns, by line (the caller's records).
    std::map<int32_t, const kstv_xlsx_line_style*> row_styles, col_styles;
    int32_t zoom = 0;  // 10..400; 0 none
    bool hide_grid = false;
    const kstv_xlsx_fit_ms* fit = nullptr;  // fitted to pages; null: the page setup's fit fields
    // The caller's records, read during the export only.
    std::vector<const kstv_xlsx_note*> notes;
    std::vector<const kstv_xlsx_validation*> validations;
    std::vector<const kstv_xlsx_link*> links;
    std::vector<const kstv_xlsx_picture*> pictures;
    std::vector<const kstv_xlsx_chart*> charts;
    std::vector<const kstv_xlsx_shape*> shapes;
};

// What a worksheet's cells ask of the workbook's parts.
struct WorksheetFlags {
    bool has_formula = false;        // the workbook then asks readers to recalculate
    bool has_dynamic_array = false;  // the cell metadata that marks dynamic arrays is needed
    WorksheetFlags& operator|=(const WorksheetFlags& o) {
        has_formula = has_formula || o.has_formula;
        has_dynamic_array = has_dynamic_array || o.has_dynamic_array;
        return *this;
    }
};

struct WorksheetText {
    std::string xml;        // empty when a sink took the text
    WorksheetFlags flags;
    bool refused = false;   // the sink refused a piece; the text is incomplete
};

// Where a worksheet's text goes while it is built, in pieces that end at row ends; false stops the
// building.
using PartSink = std::function<bool(std::string_view)>;

// The size past which the text built so far goes to the sink.
inline constexpr std::size_t kWorksheetPiece = 256 * 1024;

// True when every cell lies at a valid position and the list is in strict row and column order:
// the worksheet then writes it as it is.
bool in_worksheet_order(const std::vector<const kstv_xlsx_cell_ms*>& cells);
// Cells at valid positions in row and column order, the later record of each position kept: the
// order in which the worksheet writes any other list.
std::vector<const kstv_xlsx_cell_ms*> worksheet_cell_order(const std::vector<const kstv_xlsx_cell_ms*>& cells);

// Interns the styles and shared texts of cells already in worksheet order, as build_worksheet_xml
// meets them, so that the styles and shared-strings parts can be made before the worksheet is
// written; what the cells ask of the workbook.
WorksheetFlags intern_worksheet_cells(const std::vector<const kstv_xlsx_cell_ms*>& cells, StyleRegistry& registry,
                            SharedStringTable& strings);

// Interns the formats of the sheet's whole rows and columns (settings may be null).
void intern_line_styles(const XlsxSheetSettings* settings, StyleRegistry& registry);

// The worksheet part of one sheet. `cells` point at the caller's records (their `sheet` is not
// read); `settings` may be null. Cells are written in row and column order, one per position (the
// later record wins), rows with only a height merged in among them. With a `sink` the text goes to
// it as it grows, and the result's text stays empty.
// `attachments` (may be null) names the parts the sheet relates to.
WorksheetText build_worksheet_xml(const std::vector<const kstv_xlsx_cell_ms*>& cells, StyleRegistry& registry,
                                  SharedStringTable& strings, const XlsxSheetSettings* settings,
                                  const PartSink* sink = nullptr, const SheetAttachments* attachments = nullptr);

}  // namespace kestova::ooxml

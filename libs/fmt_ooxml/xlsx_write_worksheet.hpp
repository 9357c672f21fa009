// One worksheet part of a workbook export: cells (their styles and texts interned on the way),
// frozen pane, column widths, row heights, merges, page setup and header and footer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "xlsx_write_strings.hpp"
#include "xlsx_write_styles.hpp"

namespace kestova::ooxml {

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
    std::vector<kstv_xlsx_cf_rule> cf_rules;  // in list order
};

struct WorksheetText {
    std::string xml;
    bool has_formula = false;  // the workbook then asks readers to recalculate
};

// The worksheet part of one sheet. `cells` point at the caller's records (their `sheet` is not
// read); `settings` may be null. Cells are written in row and column order, one per position (the
// later record wins), rows with only a height merged in among them.
WorksheetText build_worksheet_xml(const std::vector<const kstv_xlsx_cell_ms*>& cells, StyleRegistry& registry,
                                  SharedStringTable& strings, const XlsxSheetSettings* settings);

}  // namespace kestova::ooxml

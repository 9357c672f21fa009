#include "xlsx_sheet_settings.hpp"

#include <string_view>

#include "lenient_number.hpp"
#include "xlsx_cell_ref.hpp"

namespace kestova::ooxml {

namespace {

int32_t flag(pugi::xml_node node, const char* name) { return lenient_double(node.attribute(name).value()) != 0 ? 1 : 0; }
double decimal(pugi::xml_node node, const char* name) { return lenient_double(node.attribute(name).value()); }
int64_t integer(pugi::xml_node node, const char* name) { return lenient_int64(node.attribute(name).value()); }

}  // namespace

std::vector<kstv_xlsx_col> read_columns(pugi::xml_node worksheet, double& default_width) {
    default_width = decimal(worksheet.child("sheetFormatPr"), "defaultColWidth");
    std::vector<kstv_xlsx_col> cols;
    for (pugi::xml_node col = worksheet.child("cols").child("col"); col; col = col.next_sibling("col")) {
        const int64_t min = integer(col, "min");
        const int64_t max = integer(col, "max");
        if (min <= 0 || max <= 0) continue;
        kstv_xlsx_col c{};
        c.first = clamp_to(min - 1, 0, INT32_MAX);
        c.last = clamp_to(max - 1, 0, INT32_MAX);
        c.width = decimal(col, "width");
        c.hidden = flag(col, "hidden");
        c.outline_level = lenient_int32(col.attribute("outlineLevel").value());
        cols.push_back(c);
    }
    return cols;
}

std::vector<kstv_xlsx_merge> read_merges(pugi::xml_node worksheet) {
    std::vector<kstv_xlsx_merge> merges;
    for (pugi::xml_node m = worksheet.child("mergeCells").child("mergeCell"); m; m = m.next_sibling("mergeCell")) {
        const std::string_view ref = m.attribute("ref").value();
        if (ref.empty()) continue;
        CellRef first, last;
        const std::size_t colon = ref.find(':');
        if (colon == std::string_view::npos) {
            if (!parse_cell_ref(ref, first)) continue;
            last = first;
        } else if (!parse_cell_ref(ref.substr(0, colon), first) || !parse_cell_ref(ref.substr(colon + 1), last)) {
            continue;
        }
        merges.push_back({first.col, first.row, last.col, last.row});
    }
    return merges;
}

std::vector<kstv_xlsx_row> read_rows(pugi::xml_node worksheet, double& default_height) {
    default_height = decimal(worksheet.child("sheetFormatPr"), "defaultRowHeight");
    std::vector<kstv_xlsx_row> rows;
    for (pugi::xml_node row = worksheet.child("sheetData").child("row"); row; row = row.next_sibling("row")) {
        const pugi::xml_attribute r = row.attribute("r");
        if (!r) continue;
        const int64_t number = lenient_int64(r.value());
        if (number <= 0) continue;
        if (!row.attribute("ht") && !row.attribute("hidden") && !row.attribute("outlineLevel")) continue;
        kstv_xlsx_row out{};
        out.row = clamp_to(number - 1, 0, INT32_MAX);
        out.height = decimal(row, "ht");
        out.hidden = flag(row, "hidden");
        out.custom_height = flag(row, "customHeight");
        out.outline_level = lenient_int32(row.attribute("outlineLevel").value());
        rows.push_back(out);
    }
    return rows;
}

kstv_xlsx_pagesetup read_page_setup(pugi::xml_node worksheet, const XlsxPrintArea& print_area) {
    kstv_xlsx_pagesetup setup{};
    const pugi::xml_node page = worksheet.child("pageSetup");
    const std::string_view orientation = page.attribute("orientation").value();
    setup.orientation = orientation == "portrait" ? 1 : orientation == "landscape" ? 2 : 0;
    const int64_t scale = integer(page, "scale");
    if (scale >= 10 && scale <= 400) setup.scale = static_cast<int32_t>(scale);
    const int64_t paper = integer(page, "paperSize");
    if (paper >= 1 && paper <= 255) setup.paper_size = static_cast<int32_t>(paper);
    if (const pugi::xml_node margins = worksheet.child("pageMargins")) {
        setup.margin_left = decimal(margins, "left");
        setup.margin_right = decimal(margins, "right");
        setup.margin_top = decimal(margins, "top");
        setup.margin_bottom = decimal(margins, "bottom");
        setup.margin_header = decimal(margins, "header");
        setup.margin_footer = decimal(margins, "footer");
    }
    const pugi::xml_node options = worksheet.child("printOptions");
    setup.h_centered = flag(options, "horizontalCentered");
    setup.v_centered = flag(options, "verticalCentered");
    setup.print_first_col = print_area.first_col;
    setup.print_first_row = print_area.first_row;
    setup.print_last_col = print_area.last_col;
    setup.print_last_row = print_area.last_row;
    return setup;
}

}  // namespace kestova::ooxml
